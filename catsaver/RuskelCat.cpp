#include "catsaver/RuskelCat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <algorithm>

#include "core/ErrorLog.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"

namespace velmora {

namespace {
const QString kModule = QStringLiteral("frmMain");

QString defaultProgramPath() {
    const QString fromEnv = qEnvironmentVariable("VELMORA_PELLWICK");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pellwick");
}
}  // namespace

RuskelCat::RuskelCat(QObject* parent, const QString& programPath)
    : QObject(parent), m_programPath(programPath.isEmpty() ? defaultProgramPath() : programPath) {}

RuskelCat::~RuskelCat() {
    // The receivers may be half destroyed by now; answers are still logged.
    blockSignals(true);
    Release();
}

bool RuskelCat::isRunning() const { return m_process && m_process->state() == QProcess::Running && m_ready; }

qint64 RuskelCat::serverProcessId() const { return m_process ? m_process->processId() : 0; }

bool RuskelCat::InitializeRuskel(const QString& catalogFile) {
    m_catalogFile = catalogFile;
    if (isRunning()) {
        send(pellwick::initCommandLine(catalogFile));
        return true;
    }
    return ensureStarted();  // sends the path itself
}

void RuskelCat::SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail) {
    pellwick::SaveRequest request{playListIndex, trackId, newDetail};
    // Kept until answered; a newer change of the same track supersedes the older.
    auto same = std::find_if(m_unanswered.begin(), m_unanswered.end(),
                             [&](const pellwick::SaveRequest& r) { return r.trackId == trackId; });
    if (same != m_unanswered.end()) *same = request;
    else m_unanswered.push_back(request);

    if (isRunning()) send(pellwick::saveCommandLine(request));
    else ensureStarted();  // a fresh Pellwick is sent every unanswered request
}

bool RuskelCat::ensureStarted() {
    if (isRunning()) return true;
    discardProcess();
    m_process = std::make_unique<QProcess>();
    QProcess* process = m_process.get();
    process->setProgram(m_programPath);
    // Pellwick's own diagnostics (it has none in normal running) reach the console's stderr.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readEvents(process); });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) { onFinished(process, code, status); });
    connect(process, &QProcess::errorOccurred, this,
            [this, process](QProcess::ProcessError error) { onErrorOccurred(process, error); });

    QDeadlineTimer deadline(m_readyTimeoutMs);
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(int(std::max<qint64>(0, deadline.remainingTime())))) {
        LogError(kModule, QStringLiteral("RuskelCat_Start"), ErrCannotCreateObject,
                 QStringLiteral("Cannot start Pellwick (%1): %2").arg(m_programPath, process->errorString()));
        discardProcess();
        return false;
    }
    while (!m_ready && m_process.get() == process && process->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        if (process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) readEvents(process);
    }
    if (!m_ready || m_process.get() != process) {
        LogError(kModule, QStringLiteral("RuskelCat_Start"), ErrCannotCreateObject,
                 QStringLiteral("Pellwick (%1) did not report ready within %2 ms").arg(m_programPath).arg(m_readyTimeoutMs));
        discardProcess();
        return false;
    }
    if (!m_catalogFile.isEmpty()) send(pellwick::initCommandLine(m_catalogFile));
    for (const pellwick::SaveRequest& r : m_unanswered) send(pellwick::saveCommandLine(r));
    return true;
}

void RuskelCat::discardProcess() {
    if (!m_process) return;
    std::unique_ptr<QProcess> process = std::move(m_process);
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    m_buffer.clear();
    m_ready = false;
    // A handler of our signals may end us while the process is still inside its
    // own signal emission; it is then deleted once that has unwound.
    if (m_dispatching > 0) process.release()->deleteLater();
}

void RuskelCat::Release() {
    if (m_releasing) return;
    m_releasing = true;
    // Unconfirmed changes left by a Pellwick that died are handed to a new one,
    // which writes them as it ends.
    if (!isRunning() && !m_unanswered.empty() && !m_catalogFile.isEmpty()) ensureStarted();
    if (m_process && m_process->state() == QProcess::Running) {
        QProcess* process = m_process.get();
        process->closeWriteChannel();
        if (!process->waitForFinished(kExitTimeoutMs)) {
            LogError(kModule, QStringLiteral("RuskelCat_Release"), ErrSaveServer,
                     QStringLiteral("Pellwick did not end within %1 ms and was stopped").arg(kExitTimeoutMs));
            process->kill();
            process->waitForFinished(1000);
        }
        if (m_process.get() == process) readEvents(process);
    }
    discardProcess();
    if (!m_unanswered.empty()) {
        LogError(kModule, QStringLiteral("RuskelCat_Release"), ErrSaveServer,
                 QStringLiteral("%1 catalogue change(s) were not confirmed by Pellwick").arg(m_unanswered.size()));
    }
    m_releasing = false;
}

void RuskelCat::send(const QByteArray& line) {
    if (m_process) m_process->write(line);
}

void RuskelCat::readEvents(QProcess* process) {
    if (process != m_process.get()) return;
    m_buffer += process->readAllStandardOutput();
    ++m_dispatching;
    const auto done = qScopeGuard([this] { --m_dispatching; });
    qsizetype start = 0;
    qsizetype newline;
    while ((newline = m_buffer.indexOf('\n', start)) >= 0) {
        const QByteArray line = m_buffer.mid(start, newline - start);
        start = newline + 1;
        handleEvent(pellwick::parseEvent(line));
        if (process != m_process.get()) return;  // a handler released us meanwhile
    }
    m_buffer.remove(0, start);
}

void RuskelCat::handleEvent(const pellwick::Event& event) {
    switch (event.kind) {
    case pellwick::Event::Ready: m_ready = true; break;
    case pellwick::Event::Saved: {
        const QString trackId = trackIdOfLine(event.detail);
        auto it = std::find_if(m_unanswered.begin(), m_unanswered.end(), [&](const pellwick::SaveRequest& r) {
            return r.trackId == trackId && r.index == event.index && r.detail == event.detail;
        });
        // Only the newest request of a track is confirmed to the console: the
        // answer to one that a newer change replaced meanwhile would put the
        // older line back in memory over the newer edit.
        if (it == m_unanswered.end()) break;
        m_unanswered.erase(it);
        emit CatalogSaved(event.index, event.detail);
        break;
    }
    case pellwick::Event::Failure: {
        if (!event.trackId.isEmpty() || event.hasIndex) {
            auto it = std::find_if(m_unanswered.begin(), m_unanswered.end(), [&](const pellwick::SaveRequest& r) {
                return r.trackId == event.trackId && r.index == event.index &&
                       (!event.hasDetail || r.detail == event.detail);
            });
            if (it != m_unanswered.end()) m_unanswered.erase(it);
        }
        QString text = event.reason;
        if (!event.trackId.isEmpty())
            text += QStringLiteral(" (track %1, playlist index %2)").arg(event.trackId).arg(event.index);
        LogError(kModule, QStringLiteral("RuskelCat_CatalogSaveFailure"), ErrSaveServer, text);
        emit CatalogSaveFailure(event.reason);
        break;
    }
    case pellwick::Event::Invalid:
        LogError(kModule, QStringLiteral("RuskelCat_Event"), ErrSaveServer,
                 QStringLiteral("Unreadable answer from Pellwick: %1").arg(event.reason));
        break;
    }
}

void RuskelCat::onFinished(QProcess* process, int exitCode, QProcess::ExitStatus status) {
    if (process != m_process.get()) return;
    readEvents(process);
    m_ready = false;
    if (m_releasing) return;
    // A clean end with every request answered is Pellwick's own release: a
    // Ctrl+C in a terminal or a `timeout` signals both programs, and Pellwick
    // writes what is pending and ends before the console lets it go. The next
    // save starts a new one as after any end.
    if (status == QProcess::NormalExit && exitCode == 0 && (m_unanswered.empty() || m_shuttingDown)) return;
    LogError(kModule, QStringLiteral("RuskelCat_Finished"), ErrSaveServer,
             status == QProcess::CrashExit
                 ? QStringLiteral("Pellwick stopped unexpectedly (%1 unanswered request(s)); it is restarted on the next save")
                       .arg(m_unanswered.size())
                 : QStringLiteral("Pellwick ended with exit code %1 (%2 unanswered request(s)); it is restarted on the next save")
                       .arg(exitCode)
                       .arg(m_unanswered.size()));
}

void RuskelCat::onErrorOccurred(QProcess* process, QProcess::ProcessError error) {
    if (process != m_process.get() || m_releasing) return;
    // A crash is reported by finished(); start failures by ensureStarted().
    if (error == QProcess::WriteError || error == QProcess::ReadError)
        LogError(kModule, QStringLiteral("RuskelCat_Error"), ErrSaveServer,
                 QStringLiteral("Pellwick connection error: %1").arg(process->errorString()));
}

}  // namespace velmora
