// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef KISSSERVERS_H
#define KISSSERVERS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The TNC programs of this machine that take KISS over TCP, found in the system's table of
// listening sockets and named by the program that holds each socket: nothing is connected to, so
// no program sees a client come and go.
namespace KissServers {

// A port at which a TNC program listens unless its configuration says otherwise.
struct UsualPort
{
    quint16 port;
    // The program that usually listens there, by its own name.
    QString program;
};

bool operator==(const UsualPort &a, const UsualPort &b);

// Dire Wolf's, the QtSoundModem's and UZ7HO sound modem's, and Fldigi's.
QList<UsualPort> usualPorts();

// A TNC program known to take KISS over TCP.
struct Program
{
    QString name;
    // Its executable's names, in lower case, as Linux and Windows give them; a Windows program
    // run by Wine on Linux has its Windows name there too.
    QStringList executables;
    // Its AGW port unless its configuration says otherwise, which takes no KISS; 0 where it has none.
    quint16 agwPort = 0;
    // Its KISS port unless its configuration or settings say otherwise.
    quint16 kissPort = 0;
};

QList<Program> programs();

// Which of the known programs the executable is, by its name as the system gives it; nullptr where
// none is.
const Program *programOf(const QList<Program> &known, const QString &executable);

// Returns whether the executable reads Dire Wolf's configuration, whose AGWPORT line tells its AGW
// port: Dire Wolf, and the loopback TNC's relay; false for any other or an empty name.
bool readsDirewolfConfig(const QString &executable);

// A socket that listens for connections from this machine.
struct Listener
{
    quint16 port = 0;
    // The process that holds it and its executable's name; 0 and empty where the system does not
    // tell, or where it was not asked because no TNC program could be told from it.
    qint64 pid = 0;
    QString executable;
    // The AGW port the holder's own configuration names, where it could be read; 0: none.
    std::optional<quint16> configuredAgwPort;
    // Told by the socket's owner alone: the holder runs as another user, whose file descriptors
    // this user may not see, and the socket is that user's at the program's AGW or usual KISS port.
    bool byOwner = false;
    // Told so at the program's usual AGW port, its configuration unread: the port may be another.
    bool agwPortGuessed = false;
};

// Who holds a port the port list offers.
enum class Holder {
    Program, // the known TNC program named
    OtherProgram, // another program, at a port where the TNC program named usually listens
    Unknown, // the system does not tell, and the TNC program named usually listens there
};

// A port the port list offers.
struct Server
{
    quint16 port = 0;
    QString program; // the TNC program found, or the one that usually listens there
    QString executable; // the executable found holding it; empty for Holder::Unknown
    Holder holder = Holder::Unknown;
    // The same program's AGW port, where it is only its usual one, as Listener::agwPortGuessed;
    // 0 where none is, or it is known.
    quint16 guessedAgwPort = 0;
};

bool operator==(const Server &a, const Server &b);

// Every port of the listeners that a known TNC program holds, but its AGW port, and every usual
// port whoever holds it, each once, by port.
QList<Server> servers(const QList<Listener> &listeners);

// The TNC programs listening on this machine now.
QList<Server> listening();

// Returns the TNC programs, each once, that run here and take KISS at no TCP port, as far as the
// listeners tell: every socket their process holds, or a process of the same program that names the
// same AGW port (the loopback TNC's relays), is its AGW port. A program told by its socket's owner
// is none of them, its other sockets being unseen.
QStringList withoutKiss(const QList<Listener> &listeners);

// A port that is a TNC program's AGW port, which takes no KISS.
struct AgwPort
{
    QString program;
    // The other ports the same process listens at, its KISS ports; empty where none is known.
    QList<quint16> kissPorts;
    // Only its usual AGW port, told by the socket's owner: too weak a fact to refuse an open by.
    bool guessed = false;
};

// Returns the TNC program whose AGW port the port of this machine is, the guessed ones among them,
// with the KISS ports of the same process or of a process of the same program that names the same
// AGW port; nothing where no known program's AGW port it is.
std::optional<AgwPort> agwPortIn(const QList<Listener> &listeners, quint16 port);

// Returns the same for the port of a name's hosts (each as its 4 or 16 bytes in network order)
// where one of them reaches this machine and its AGW port is known and not guessed; nothing for
// any other. No process is read unless the last reading of the listeners found that AGW port:
// then they are read again, so that the refusal is worded, and holds, by what listens now.
std::optional<AgwPort> agwPortAt(const QList<QByteArray> &hosts, quint16 port);

// Returns the AGW port, only guessed, that the port of a name's hosts may be, where one of them
// reaches this machine, by the last reading of the listeners alone: nothing is read now. Nothing
// where that reading found no guessed AGW port there.
std::optional<AgwPort> guessedAgwPortAt(const QList<QByteArray> &hosts, quint16 port);

// The name the port box takes for a server of this machine at the port.
QString portName(quint16 port);

// Whether a socket that listens at the address, given as its 4 or 16 bytes in network order, takes
// connections to localhost: it is a loopback address, or any address at all.
bool takesLocalConnections(const QByteArray &address);

// A listening socket that takes local connections, as a line of Linux's /proc/net/tcp or
// /proc/net/tcp6 gives it.
struct TableListener
{
    quint16 port = 0;
    quint64 inode = 0;
    uint uid = 0;
};

// The sockets listening for local connections, read from the text of Linux's /proc/net/tcp or
// /proc/net/tcp6.
QList<TableListener> listenersIn(const QByteArray &table);

// The sockets listening for local connections, as this platform's table of sockets has them now,
// each named by its holder wherever a TNC program could be told from it; kept as the last ones.
QList<Listener> localListeners();

// Returns what the last localListeners() found, as the port list or a failure's words had it read,
// reading nothing now; empty before the first.
QList<Listener> lastListeners();

// Returns how many times this process has read the listeners and the processes that hold them.
int readings();

// For the platform's localListeners(): keeps the listeners it found as the last ones, counts the
// reading, and returns them.
QList<Listener> keptAsLast(const QList<Listener> &listeners);

} // namespace KissServers

#endif // KISSSERVERS_H
