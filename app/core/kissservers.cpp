// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include "thismachine.h"

#include <QMap>
#include <QMutex>

#include <algorithm>
#include <cstring>

namespace KissServers {

namespace {

// The state column's value for a listening socket, as the kernel's tcp_states.h has it.
constexpr char ListenState[] = "0A";

// The kernel prints an address as 32-bit words, each as a hexadecimal number in the machine's own
// byte order; laid out in memory again, the words are the address in network order.
QByteArray addressBytes(const QByteArray &hex)
{
    QByteArray bytes;
    for (qsizetype at = 0; at + 8 <= hex.size(); at += 8) {
        bool isNumber = false;
        const quint32 word = hex.mid(at, 8).toUInt(&isNumber, 16);
        if (!isNumber)
            return QByteArray();
        char raw[sizeof word];
        std::memcpy(raw, &word, sizeof word);
        bytes.append(raw, sizeof word);
    }
    return bytes;
}

// Returns whether the same TNC holds both listeners: the same process, or processes of the same
// program that name the same AGW port, as each relay of the loopback TNC does; false where the
// system does not tell.
bool sameTnc(const QList<Program> &known, const Listener &a, const Listener &b)
{
    if (a.pid != 0 && b.pid == a.pid)
        return true;
    const Program *program = programOf(known, a.executable);
    return program && a.configuredAgwPort.value_or(0) != 0 && b.configuredAgwPort == a.configuredAgwPort
            && programOf(known, b.executable) == program;
}

} // namespace

bool operator==(const UsualPort &a, const UsualPort &b)
{
    return a.port == b.port && a.program == b.program;
}

bool operator==(const Server &a, const Server &b)
{
    return a.port == b.port && a.program == b.program && a.executable == b.executable && a.holder == b.holder
            && a.guessedAgwPort == b.guessedAgwPort;
}

QList<UsualPort> usualPorts()
{
    return {
            {8001, QStringLiteral("Dire Wolf")},
            {8100, QStringLiteral("QtSoundModem or the UZ7HO sound modem")},
            {7342, QStringLiteral("Fldigi")},
    };
}

QList<Program> programs()
{
    // Linux's soundmodem is another program, which takes no KISS over TCP: only the UZ7HO sound
    // modem's Windows name is its own.
    return {
            {QStringLiteral("Dire Wolf"), {QStringLiteral("direwolf"), QStringLiteral("direwolf.exe")}, 8000, 8001},
            {QStringLiteral("QtSoundModem"),
             {QStringLiteral("qtsoundmodem"), QStringLiteral("qtsoundmodem.exe")},
             8000,
             8100},
            {QStringLiteral("the UZ7HO sound modem"), {QStringLiteral("soundmodem.exe")}, 8000, 8100},
            {QStringLiteral("Fldigi"), {QStringLiteral("fldigi"), QStringLiteral("fldigi.exe")}, 0, 7342},
            // The relay from 127.0.0.1 to the loopback TNC's Dire Wolf, which listens in a network of
            // its own; a relay of its own for each port, and no usual port.
            {QStringLiteral("Pelkor Tester's loopback TNC"), {QStringLiteral("loopback-relay")}, 0, 0},
    };
}

const Program *programOf(const QList<Program> &known, const QString &executable)
{
    const QString name = executable.toLower();
    const auto program = std::find_if(known.cbegin(), known.cend(), [&name](const Program &candidate) {
        return candidate.executables.contains(name);
    });
    return program == known.cend() ? nullptr : &*program;
}

bool readsDirewolfConfig(const QString &executable)
{
    // The loopback TNC starts its relays in its Dire Wolf's directory, where they find its
    // configuration as Dire Wolf does.
    return executable == QLatin1String("direwolf") || executable == QLatin1String("loopback-relay");
}

QList<Server> servers(const QList<Listener> &listeners)
{
    const QList<Program> known = programs();
    const QList<UsualPort> usual = usualPorts();
    QMap<quint16, Server> byPort;
    for (const Listener &listener : listeners) {
        Server server;
        server.port = listener.port;
        server.executable = listener.executable;
        if (const Program *program = programOf(known, listener.executable)) {
            if (listener.port == listener.configuredAgwPort.value_or(program->agwPort))
                continue;
            server.program = program->name;
            server.holder = Holder::Program;
            const auto guess = std::find_if(listeners.cbegin(), listeners.cend(), [&listener](const Listener &other) {
                return other.agwPortGuessed && other.pid == listener.pid;
            });
            if (listener.pid != 0 && guess != listeners.cend())
                server.guessedAgwPort = guess->port;
        } else {
            const auto usualPort = std::find_if(usual.cbegin(), usual.cend(), [&listener](const UsualPort &port) {
                return port.port == listener.port;
            });
            if (usualPort == usual.cend())
                continue;
            server.program = usualPort->program;
            server.holder = listener.executable.isEmpty() ? Holder::Unknown : Holder::OtherProgram;
        }
        // A port listened at for IPv4 and IPv6 alike is offered once, by what tells the most.
        const auto same = byPort.constFind(server.port);
        if (same == byPort.cend() || int(server.holder) < int(same->holder))
            byPort.insert(server.port, server);
    }
    return byPort.values();
}

QList<Server> listening()
{
    return servers(localListeners());
}

QStringList withoutKiss(const QList<Listener> &listeners)
{
    const QList<Program> known = programs();
    QStringList found;
    for (const Listener &listener : listeners) {
        const Program *program = programOf(known, listener.executable);
        if (!program || listener.pid == 0 || listener.byOwner || found.contains(program->name))
            continue;
        const bool kissless = std::all_of(listeners.cbegin(), listeners.cend(), [&](const Listener &other) {
            return !sameTnc(known, listener, other) || other.port == other.configuredAgwPort.value_or(program->agwPort);
        });
        if (kissless)
            found.append(program->name);
    }
    return found;
}

std::optional<AgwPort> agwPortIn(const QList<Listener> &listeners, quint16 port)
{
    const QList<Program> known = programs();
    for (const Listener &listener : listeners) {
        const Program *program = programOf(known, listener.executable);
        if (listener.port != port || !program || port != listener.configuredAgwPort.value_or(program->agwPort))
            continue;
        AgwPort agw{program->name, {}, listener.agwPortGuessed};
        for (const Listener &other : listeners) {
            if (sameTnc(known, listener, other) && other.port != port && !agw.kissPorts.contains(other.port))
                agw.kissPorts.append(other.port);
        }
        std::sort(agw.kissPorts.begin(), agw.kissPorts.end());
        return agw;
    }
    return std::nullopt;
}

namespace {

bool reachThisMachine(const QList<QByteArray> &hosts)
{
    const QList<QByteArray> interfaces = ThisMachine::interfaceAddresses();
    return std::any_of(hosts.cbegin(), hosts.cend(),
                       [&interfaces](const QByteArray &host) { return ThisMachine::reaches(host, interfaces); });
}

} // namespace

std::optional<AgwPort> agwPortAt(const QList<QByteArray> &hosts, quint16 port)
{
    const std::optional<AgwPort> known = agwPortIn(lastListeners(), port);
    if (!known || known->guessed || !reachThisMachine(hosts))
        return std::nullopt;
    // The last reading may be old: what listens now has the word.
    const std::optional<AgwPort> agw = agwPortIn(localListeners(), port);
    return agw && !agw->guessed ? agw : std::nullopt;
}

std::optional<AgwPort> guessedAgwPortAt(const QList<QByteArray> &hosts, quint16 port)
{
    const std::optional<AgwPort> known = agwPortIn(lastListeners(), port);
    return known && known->guessed && reachThisMachine(hosts) ? known : std::nullopt;
}

namespace {

// The last listeners found and how many readings there were, for the threads that may read them.
struct LastReading
{
    QMutex lock;
    QList<Listener> listeners;
    int count = 0;
};

LastReading &lastReading()
{
    static LastReading last;
    return last;
}

} // namespace

QList<Listener> lastListeners()
{
    LastReading &last = lastReading();
    const QMutexLocker locked(&last.lock);
    return last.listeners;
}

int readings()
{
    LastReading &last = lastReading();
    const QMutexLocker locked(&last.lock);
    return last.count;
}

QList<Listener> keptAsLast(const QList<Listener> &listeners)
{
    LastReading &last = lastReading();
    const QMutexLocker locked(&last.lock);
    last.listeners = listeners;
    ++last.count;
    return listeners;
}

QString portName(quint16 port)
{
    return QStringLiteral("localhost:%1").arg(port);
}

bool takesLocalConnections(const QByteArray &address)
{
    // 127.0.0.1 and ::1, 0.0.0.0 and ::.
    static const QByteArray loopback4("\x7f\0\0\x01", 4);
    static const QByteArray any4(4, '\0');
    static const QByteArray any6(16, '\0');
    static const QByteArray loopback6 = QByteArray(15, '\0') + '\x01';
    return address == loopback4 || address == any4 || address == loopback6 || address == any6;
}

QList<TableListener> listenersIn(const QByteArray &table)
{
    QList<TableListener> listeners;
    // The first line names the columns; each other line is a socket: its slot, its local address
    // and port, its remote ones, its state, queues, timers, retransmits, its owner's uid, the
    // timeout, its inode, and more.
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QList<QByteArray> fields = lines.at(row).simplified().split(' ');
        if (fields.size() < 10 || fields.at(3) != ListenState)
            continue;
        const QList<QByteArray> local = fields.at(1).split(':');
        bool isNumber = false;
        const uint port = local.value(1).toUInt(&isNumber, 16);
        if (local.size() != 2 || !isNumber || port == 0 || port > 0xffff)
            continue;
        bool isUid = false;
        bool isInode = false;
        const uint uid = fields.at(7).toUInt(&isUid);
        const quint64 inode = fields.at(9).toULongLong(&isInode);
        if (!isUid || !isInode)
            continue;
        if (takesLocalConnections(addressBytes(local.at(0))))
            listeners.append({quint16(port), inode, uid});
    }
    return listeners;
}

} // namespace KissServers
