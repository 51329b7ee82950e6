// SPDX-License-Identifier: GPL-3.0-or-later

// Test equipment, never shipped: the far end of a COM port under Wine, as a device that a Windows
// test steers. It makes a pseudo-terminal, links its slave where Wine looks for the COM port, and
// takes commands from files in a directory, because a Windows program under Wine can read and
// write files of the Unix side but cannot open a pseudo-terminal's master.
//
//   ptypeer DIRECTORY LINK
//
// The test writes DIRECTORY/command-N (N = 1, 2, ...) and waits for DIRECTORY/reply-N; both are
// renamed into place whole. Commands:
//   rate BYTES   read from the line at that many bytes a second from now on; 0 reads nothing
//   take         read at once all that the line holds; the reply is every byte read since the
//                last take
//   send HEX     send these bytes to the port
//   hangup       close the master, as a device that goes away, and link a new pseudo-terminal
//   quit         end
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { TickMs = 10, MaxReceived = 1 << 20 };

static const char *directory;
static const char *portLink;
static int master = -1;
static char received[MaxReceived];
static size_t receivedSize;

static void fail(const char *what)
{
    perror(what);
    exit(1);
}

static void openDevice(void)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        fail("posix_openpt");
    // Raw, as a serial line: no echo, no line discipline between the bytes.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        fail("open slave");
    struct termios line;
    tcgetattr(slave, &line);
    cfmakeraw(&line);
    tcsetattr(slave, TCSANOW, &line);
    close(slave);
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.new", portLink);
    unlink(temporary);
    if (symlink(ptsname(master), temporary) != 0 || rename(temporary, portLink) != 0)
        fail("link");
}

// Reads up to limit bytes of what the line holds now.
static size_t readLine(size_t limit)
{
    size_t total = 0;
    while (total < limit && receivedSize < MaxReceived) {
        size_t wanted = limit - total;
        if (wanted > MaxReceived - receivedSize)
            wanted = MaxReceived - receivedSize;
        const ssize_t got = read(master, received + receivedSize, wanted);
        if (got <= 0)
            break;
        receivedSize += (size_t)got;
        total += (size_t)got;
    }
    return total;
}

static void reply(unsigned number, const char *bytes, size_t size)
{
    char path[4096], temporary[4200];
    snprintf(path, sizeof path, "%s/reply-%u", directory, number);
    snprintf(temporary, sizeof temporary, "%s.new", path);
    FILE *file = fopen(temporary, "wb");
    if (!file || fwrite(bytes, 1, size, file) != size || fclose(file) != 0 || rename(temporary, path) != 0)
        fail("reply");
}

static void sendHex(const char *hex)
{
    char bytes[4096];
    size_t size = 0;
    unsigned value;
    while (size < sizeof bytes && sscanf(hex, "%2x", &value) == 1) {
        bytes[size++] = (char)value;
        hex += 2;
    }
    for (size_t sent = 0; sent < size;) {
        const ssize_t done = write(master, bytes + sent, size - sent);
        if (done > 0)
            sent += (size_t)done;
        else if (errno != EAGAIN)
            fail("send");
        else
            usleep(1000);
    }
}

// Carries out command number if it has come; false once told to quit.
static int runCommand(unsigned number, double *rate)
{
    char path[4096], text[8192] = {0};
    snprintf(path, sizeof path, "%s/command-%u", directory, number);
    FILE *file = fopen(path, "rb");
    if (!file)
        return -1;
    const size_t size = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[size] = 0;
    if (strncmp(text, "rate ", 5) == 0) {
        *rate = atof(text + 5);
    } else if (strncmp(text, "take", 4) == 0) {
        readLine(MaxReceived);
        reply(number, received, receivedSize);
        receivedSize = 0;
        return 1;
    } else if (strncmp(text, "send ", 5) == 0) {
        sendHex(text + 5);
    } else if (strncmp(text, "hangup", 6) == 0) {
        close(master);
        openDevice();
    } else if (strncmp(text, "quit", 4) == 0) {
        reply(number, "", 0);
        return 0;
    }
    reply(number, "", 0);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DIRECTORY LINK\n", argv[0]);
        return 2;
    }
    directory = argv[1];
    portLink = argv[2];
    openDevice();

    unsigned next = 1;
    double rate = 0, owed = 0;
    for (;;) {
        const int result = runCommand(next, &rate);
        if (result == 0)
            break;
        if (result > 0)
            ++next;
        // The bytes this tick allows at the rate, without the fractions lost.
        owed += rate * TickMs / 1000.0;
        if (rate > 0)
            owed -= (double)readLine((size_t)owed);
        if (owed > rate)
            owed = rate;
        struct timespec tick = {0, TickMs * 1000000L};
        nanosleep(&tick, NULL);
    }
    unlink(portLink);
    return 0;
}
