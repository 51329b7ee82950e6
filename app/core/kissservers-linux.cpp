// SPDX-License-Identifier: GPL-3.0-or-later

#include "kissservers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KissServers {

namespace {

// The kernel cuts a process's name to this many characters.
constexpr int CommLength = 15;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // The files of /proc are of the kind whose size reads as 0, so they are read to their end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process's comm, read for every process of the machine each time the list opens, so without
// the file objects of Qt.
QByteArray commOf(const QByteArray &pid)
{
    const QByteArray path = "/proc/" + pid + "/comm";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    char name[CommLength + 2];
    const ssize_t length = ::read(fd, name, sizeof name);
    ::close(fd);
    return length > 0 ? QByteArray(name, int(length)).trimmed() : QByteArray();
}

// The name the process was started by, as comm has it: a program started through a link is named
// by the link, as its user knows it. A cut name is made whole from the executable's path.
QString executableOf(const QByteArray &pid)
{
    const QString comm = QString::fromUtf8(commOf(pid));
    if (comm.size() == CommLength) {
        const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pid);
        const QString exe = QFileInfo(QFile::symLinkTarget(proc + QStringLiteral("/exe"))).fileName();
        if (exe.startsWith(comm))
            return exe;
    }
    return comm;
}

QList<QByteArray> processIds()
{
    QList<QByteArray> pids;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            const QByteArray name(entry->d_name);
            bool isNumber = false;
            name.toUInt(&isNumber);
            if (isNumber)
                pids.append(name);
        }
        ::closedir(proc);
    }
    return pids;
}

// Returns, of the sockets wanted, those the process holds, and takes them out of wanted; nothing
// where its file descriptors are another user's to see. A process may hold thousands, so each link
// is read without building strings for it.
std::optional<QList<quint64>> takeSocketsOf(const QByteArray &pid, QSet<quint64> &wanted)
{
    QList<quint64> held;
    const QByteArray fdDir = "/proc/" + pid + "/fd";
    const int dirFd = ::open(fdDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::nullopt;
    DIR *fds = ::fdopendir(dirFd);
    if (!fds) {
        ::close(dirFd);
        return std::nullopt;
    }
    static const char prefix[] = "socket:[";
    const size_t prefixLength = sizeof prefix - 1;
    while (!wanted.isEmpty()) {
        const dirent *entry = ::readdir(fds);
        if (!entry)
            break;
        char target[64];
        const ssize_t length = ::readlinkat(dirFd, entry->d_name, target, sizeof target - 1);
        if (length <= ssize_t(prefixLength) || std::strncmp(target, prefix, prefixLength) != 0)
            continue;
        target[length] = '\0';
        char *end = nullptr;
        const quint64 inode = std::strtoull(target + prefixLength, &end, 10);
        if (end && *end == ']' && wanted.remove(inode))
            held.append(inode);
    }
    ::closedir(fds);
    return held;
}

// The most read of a file another process names: Dire Wolf's configurations are a few KiB.
constexpr qsizetype MostRead = qsizetype{64} * 1024;

// Returns at most MostRead bytes from the start of the regular file at the path; nothing where the
// path names no regular file or it cannot be read. Another process may name a FIFO, a device or a
// huge file: nothing but a regular file is opened, and then without waiting for a FIFO's writer.
std::optional<QByteArray> regularFileStart(const QByteArray &path)
{
    // Asked first of the file system alone: opening a serial device would raise its lines.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray read(MostRead, Qt::Uninitialized);
        qsizetype length = 0;
        ssize_t got = 0;
        while (length < MostRead && (got = ::read(fd, read.data() + length, size_t(MostRead - length))) > 0)
            length += got;
        if (got >= 0) {
            read.truncate(length);
            text = read;
        }
    }
    ::close(fd);
    return text;
}

// How long a file another process names may take to come: a path into a file system that a user
// runs (FUSE) may never answer, and a FIFO's or a device's open without O_NONBLOCK would wait too.
constexpr std::chrono::milliseconds FileWait(250);
// How many such paths may stay unanswered, each holding a thread of its own, before no more are read.
constexpr int MostUnanswered = 8;

// Returns what regularFileStart returns, read on a thread of its own where it comes within
// FileWait; nothing where it does not, and then the path is not asked again while the tester runs.
std::optional<QByteArray> regularFileStartWithin(const QByteArray &path)
{
    static QMutex lock;
    static QSet<QByteArray> unanswered;
    {
        const QMutexLocker locked(&lock);
        if (unanswered.contains(path) || unanswered.size() >= MostUnanswered)
            return std::nullopt;
    }
    auto promise = std::make_shared<std::promise<std::optional<QByteArray>>>();
    std::future<std::optional<QByteArray>> text = promise->get_future();
    std::thread([promise, path] { promise->set_value(regularFileStart(path)); }).detach();
    if (text.wait_for(FileWait) == std::future_status::ready)
        return text.get();
    const QMutexLocker locked(&lock);
    unanswered.insert(path);
    return std::nullopt;
}

// Returns the value of the variable in the process's environment as it was started; empty where
// the environment is another user's to see or has no such variable.
QByteArray environmentValue(const QByteArray &pid, const QByteArray &name)
{
    const QByteArray prefix = name + '=';
    const QList<QByteArray> variables
            = regularFileStart("/proc/" + pid + "/environ").value_or(QByteArray()).split('\0');
    for (const QByteArray &variable : variables) {
        if (variable.startsWith(prefix))
            return variable.mid(prefix.size());
    }
    return QByteArray();
}

// Dire Wolf's configuration as far as the port list needs it.
struct DirewolfConfiguration
{
    bool read = false; // false where no configuration file could be read
    std::optional<quint16> agwPort; // its AGWPORT line's port; nothing without one
};

// Returns the AGW port of Dire Wolf's configuration file, as the process reads it: the file named
// after -c, or direwolf.conf in the directory it was started in, or else in its home; its AGWPORT
// line moves the AGW port, or with 0 closes it. Where no file can be read, read is false.
DirewolfConfiguration direwolfConfiguration(const QByteArray &pid)
{
    const QByteArray proc = "/proc/" + pid;
    const QList<QByteArray> arguments = regularFileStart(proc + "/cmdline").value_or(QByteArray()).split('\0');
    QByteArray name;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == "-c" && i + 1 < arguments.size())
            name = arguments.at(i + 1);
        else if (arguments.at(i).startsWith("-c") && arguments.at(i).size() > 2)
            name = arguments.at(i).mid(2);
    }
    // A relative name is the process's own, as the link to its working directory resolves it.
    const auto inProcess = [&proc](const QByteArray &path) {
        return path.startsWith('/') ? path : proc + "/cwd/" + path;
    };
    QList<QByteArray> paths;
    if (name.isEmpty()) {
        paths.append(inProcess("direwolf.conf"));
        const QByteArray home = environmentValue(pid, "HOME");
        if (!home.isEmpty())
            paths.append(inProcess(home + "/direwolf.conf"));
    } else {
        paths.append(inProcess(name));
    }
    for (const QByteArray &path : paths) {
        const std::optional<QByteArray> text = regularFileStartWithin(path);
        if (!text)
            continue;
        // Without an AGWPORT line it listens at its usual one.
        DirewolfConfiguration configuration;
        configuration.read = true;
        for (const QByteArray &line : text->split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            bool isNumber = false;
            const uint number = words.value(1).toUInt(&isNumber);
            if (words.first().toUpper() == "AGWPORT" && isNumber && number <= 0xffff)
                configuration.agwPort = quint16(number);
        }
        return configuration;
    }
    return {};
}

// Who holds a socket: the process, its executable's name, and how it was told.
struct Owner
{
    qint64 pid = 0;
    QString executable;
    std::optional<quint16> agwPort;
    bool byOwner = false;
    bool agwPortGuessed = false;
};

// A TNC program's process whose file descriptors are another user's to see.
struct UnseenProgram
{
    QByteArray pid;
    QString executable;
    const Program *program = nullptr;
    uid_t uid = 0;
    DirewolfConfiguration configuration;
};

// Returns the holder of a socket no process was seen to hold, where the socket's owner runs a TNC
// program of its descriptors unseen and the socket is at that program's AGW port (its
// configuration's, or where that could not be read, its usual one) or its usual KISS port, as
// Debian runs Dire Wolf as a user of its own; nothing where none does.
std::optional<Owner> ownerByUid(const TableListener &socket, const QList<UnseenProgram> &unseen)
{
    for (const UnseenProgram &process : unseen) {
        if (process.uid != socket.uid)
            continue;
        const DirewolfConfiguration &configuration = process.configuration;
        const quint16 agwPort = configuration.agwPort.value_or(process.program->agwPort);
        const bool atAgwPort = agwPort != 0 && socket.port == agwPort;
        if (!atAgwPort && socket.port != process.program->kissPort)
            continue;
        Owner owner;
        owner.pid = process.pid.toLongLong();
        owner.executable = process.executable;
        owner.agwPort = configuration.agwPort;
        owner.byOwner = true;
        owner.agwPortGuessed = atAgwPort && !configuration.read;
        return owner;
    }
    return std::nullopt;
}

// Returns the uid the process runs as, as its directory in /proc is owned; 0 where it is gone.
uid_t uidOf(const QByteArray &pid)
{
    struct stat status = {};
    return ::stat(("/proc/" + pid).constData(), &status) == 0 ? status.st_uid : 0;
}

} // namespace

QList<Listener> localListeners()
{
    QList<TableListener> sockets;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"})
        sockets.append(listenersIn(contentsOf(QString::fromLatin1(path))));

    // Only the processes of TNC programs have their file descriptors read, and those of others
    // only while a usual port's socket that this user may look at has no owner yet: the work
    // stays small on a machine with thousands of sockets.
    QSet<quint64> wanted;
    for (const TableListener &socket : sockets)
        wanted.insert(socket.inode);
    QHash<quint64, Owner> owners;
    QHash<QByteArray, QString> others;
    QList<UnseenProgram> unseen;
    const QList<Program> known = programs();
    for (const QByteArray &pid : processIds()) {
        const QString executable = executableOf(pid);
        const Program *program = programOf(known, executable);
        if (!program) {
            others.insert(pid, executable);
            continue;
        }
        const DirewolfConfiguration configuration
                = readsDirewolfConfig(executable) ? direwolfConfiguration(pid) : DirewolfConfiguration();
        const std::optional<QList<quint64>> held = takeSocketsOf(pid, wanted);
        if (!held) {
            unseen.append({pid, executable, program, uidOf(pid), configuration});
            continue;
        }
        for (const quint64 inode : *held) {
            Owner owner;
            owner.pid = pid.toLongLong();
            owner.executable = executable;
            owner.agwPort = configuration.agwPort;
            owners.insert(inode, owner);
        }
    }
    for (const TableListener &socket : sockets) {
        if (wanted.contains(socket.inode)) {
            if (const std::optional<Owner> owner = ownerByUid(socket, unseen)) {
                owners.insert(socket.inode, *owner);
                wanted.remove(socket.inode);
            }
        }
    }

    QSet<quint64> unheldUsual;
    const uid_t me = ::geteuid();
    const QList<UsualPort> usualOnes = usualPorts();
    for (const TableListener &socket : sockets) {
        const bool usual = std::any_of(usualOnes.cbegin(), usualOnes.cend(),
                                       [&socket](const UsualPort &port) { return port.port == socket.port; });
        if (usual && !owners.contains(socket.inode) && (me == 0 || socket.uid == me))
            unheldUsual.insert(socket.inode);
    }
    for (auto other = others.cbegin(); other != others.cend() && !unheldUsual.isEmpty(); ++other) {
        for (const quint64 inode : takeSocketsOf(other.key(), unheldUsual).value_or(QList<quint64>())) {
            Owner owner;
            owner.pid = other.key().toLongLong();
            owner.executable = other.value();
            owners.insert(inode, owner);
        }
    }

    QList<Listener> listeners;
    for (const TableListener &socket : sockets) {
        Listener listener;
        listener.port = socket.port;
        const auto owner = owners.constFind(socket.inode);
        if (owner != owners.cend()) {
            listener.pid = owner->pid;
            listener.executable = owner->executable;
            listener.configuredAgwPort = owner->agwPort;
            listener.byOwner = owner->byOwner;
            listener.agwPortGuessed = owner->agwPortGuessed;
        }
        listeners.append(listener);
    }
    return keptAsLast(listeners);
}

} // namespace KissServers
