// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef UARTSAMPLING_H
#define UARTSAMPLING_H

#include <QByteArray>

// What a UART set to readBaud makes of bytes a TNC sends back to back, 8N1, at sentBaud: it finds
// each start bit at 16 times its own rate, samples the middle of each of its own bit times, and,
// as Linux's terminal layer does, passes a byte whose stop bit reads low on as NUL.
inline QByteArray readAtRate(const QByteArray &sent, int sentBaud, int readBaud)
{
    const double sentBit = 1.0 / sentBaud;
    const qsizetype sentBits = sent.size() * 10;
    // Idle, high, before and after the bytes.
    const auto level = [&](double time) {
        const qsizetype bit = time < 0 ? -1 : qsizetype(time / sentBit);
        if (bit < 0 || bit >= sentBits)
            return true;
        const int inByte = int(bit % 10);
        if (inByte == 0)
            return false;
        if (inByte == 9)
            return true;
        return ((uchar(sent.at(bit / 10)) >> (inByte - 1)) & 1) != 0;
    };

    const double readBit = 1.0 / readBaud;
    const double end = double(sentBits + 1) * sentBit;
    QByteArray read;
    bool wasHigh = true;
    for (double time = 0; time < end;) {
        if (level(time) || !wasHigh || level(time + readBit / 2)) {
            wasHigh = level(time);
            time += readBit / 16;
            continue;
        }
        int byte = 0;
        for (int i = 0; i < 8; ++i) {
            if (level(time + (1.5 + i) * readBit))
                byte |= 1 << i;
        }
        const bool stop = level(time + 9.5 * readBit);
        read.append(stop ? char(byte) : '\0');
        // After a framing error the line must go high again before a start bit counts.
        wasHigh = stop;
        time += 9.5 * readBit;
    }
    return read;
}

#endif // UARTSAMPLING_H
