#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catsaver/Protocol.h"
#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "core/files/LineFormat.h"

namespace velmora::test {

inline QString pellwickPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/pellwick"); }

// The processes this test started that still run (ended ones not yet reaped
// left out), as `ps` shows them: those whose name (the kernel's, cut to 15
// characters) is `name`, or all of them for an empty name.
inline std::vector<pid_t> runningChildren(const QByteArray& name = {}) {
    std::vector<pid_t> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[0] == "Z" || rest[1].toLongLong() != qint64(::getpid())) continue;
        if (!name.isEmpty() && line.mid(open + 1, close - open - 1) != name.left(15)) continue;
        out.push_back(pid);
    }
    return out;
}

// Writes a shell script that stands in for the saver (or wraps it): `body`
// after the "#!/bin/sh" line, made executable. Returns its path.
inline QString writeStandInSaver(const QString& path, const QString& body) {
    writeBytes(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Writes a line into the named pipe `fifo` once a stand-in waits on it; false
// when none came to read it within the generous wait.
inline bool openGate(const QString& fifo) {
    int fd = -1;
    // Not blocking: a pipe opened for writing with no reader would hold the test.
    if (!waitUntil([&] { return (fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        return false;
    const bool written = ::write(fd, "go\n", 3) == 3;
    ::close(fd);
    return written;
}

inline QByteArray utf8Lines(const QStringList& lines, bool lastLineEnd = true) {
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        out += lines[i].toUtf8();
        if (i + 1 < lines.size() || lastLineEnd) out += "\r\n";
    }
    return out;
}

struct FileIdentity {
    quint64 inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
inline FileIdentity identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Runs the real pellwick program and speaks its JSON lines.
class PellwickHarness {
public:
    PellwickHarness() {
        m_process.setProgram(pellwickPath());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~PellwickHarness() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Has the program leave its input unread until a release signal, so that
    // the signal is handled while the requests sent are still in the pipe.
    void holdInputUntilSignal() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_PELLWICK_HOLD_INPUT"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
    }
    // Starts the program and waits for its "ready".
    bool start() {
        m_process.start();
        if (!m_process.waitForStarted(kGenerousWaitMs)) return false;
        return waitForEvents(1) && m_events.front().kind == pellwick::Event::Ready;
    }
    void send(const QByteArray& line) {
        m_process.write(line);
        m_process.waitForBytesWritten(kGenerousWaitMs);
    }
    void init(const QString& catalogFile) { send(pellwick::initCommandLine(catalogFile)); }
    void save(qint32 index, const QString& trackId, const QString& detail) {
        send(pellwick::saveCommandLine({index, trackId, detail}));
    }
    // Waits until `count` events (the "ready" included, lock waits not) have arrived in all.
    bool waitForEvents(size_t count, int timeoutMs = kGenerousWaitMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (m_events.size() < count) {
            collect();
            if (m_events.size() >= count) break;
            if (deadline.hasExpired()) return false;
            if (m_process.state() != QProcess::Running) {
                collect();
                return m_events.size() >= count;
            }
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return true;
    }
    // Closes standard input (the release) and waits for the exit.
    bool closeAndWait(int timeoutMs = kGenerousWaitMs) {
        m_process.closeWriteChannel();
        const bool ended = m_process.waitForFinished(timeoutMs);
        collect();
        return ended;
    }
    bool waitForExit(int timeoutMs = kGenerousWaitMs) {
        const bool ended = m_process.waitForFinished(timeoutMs);
        collect();
        return ended;
    }
    // Events after "ready".
    std::vector<pellwick::Event> answers() const {
        return m_events.empty() ? m_events : std::vector<pellwick::Event>(m_events.begin() + 1, m_events.end());
    }
    QProcess& process() { return m_process; }
    // The lock waits the program announced.
    const std::vector<pellwick::Event>& waits() const { return m_waits; }

private:
    void collect() {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            const pellwick::Event event = pellwick::parseEvent(QByteArrayView(m_buffer).first(newline));
            // A lock wait announced is no answer to a request: kept apart.
            (event.kind == pellwick::Event::Waiting ? m_waits : m_events).push_back(event);
            m_buffer.remove(0, newline + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    std::vector<pellwick::Event> m_events;
    std::vector<pellwick::Event> m_waits;
};

}  // namespace velmora::test
