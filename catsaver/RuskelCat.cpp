#include "catsaver/RuskelCat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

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
    : QObject(parent), m_programPath(programPath.isEmpty() ? defaultProgramPath() : programPath) {
    m_readyTimer.setSingleShot(true);
    connect(&m_readyTimer, &QTimer::timeout, this, &RuskelCat::onReadyTimeout);
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &RuskelCat::onAnswerTimeout);
}

RuskelCat::~RuskelCat() {
    // The receivers may be half destroyed by now; answers are still logged.
    blockSignals(true);
    Release();
    // Killed before: their ends come at once.
    for (const auto& process : m_ended)
        if (process->state() != QProcess::NotRunning) process->waitForFinished(1000);
    m_ended.clear();
}

bool RuskelCat::isRunning() const { return m_process && m_process->state() == QProcess::Running && m_ready; }

bool RuskelCat::InitializeRuskel(const QString& catalogFile) {
    m_catalogFile = catalogFile;
    if (isRunning()) {
        send(pellwick::initCommandLine(catalogFile));
        return true;
    }
    return ensureStarted();  // the path is sent once Pellwick is ready
}

void RuskelCat::SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail) {
    pellwick::SaveRequest request{playListIndex, trackId, newDetail};
    // Kept until answered; a newer change of the same track supersedes the older.
    // The same track is the same id and file, as Pellwick tells them apart: two
    // tracks that share an id each keep their change.
    auto same = std::find_if(m_unanswered.begin(), m_unanswered.end(), [&](const pellwick::SaveRequest& r) {
        return r.trackId == trackId && sameTrackLine(r.detail, newDetail);
    });
    if (same != m_unanswered.end()) *same = request;
    else m_unanswered.push_back(request);
    // A new change does not give a failing Pellwick another restart: with edits
    // every few seconds, a saver that keeps hanging would never be given up.

    if (isRunning()) {
        send(pellwick::saveCommandLine(request));
        if (!m_answerTimer.isActive()) awaitAnswers();
    } else {
        ensureStarted();  // a Pellwick that reports ready is sent every unanswered request
    }
}

bool RuskelCat::ensureStarted() {
    if (m_process && m_process->state() != QProcess::NotRunning) return true;  // running or starting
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
    // Nothing here waits: "ready" arrives through the event loop, and the timer
    // gives up on a Pellwick that never sends it.
    process->start(QIODevice::ReadWrite);
    if (m_process.get() != process || process->state() == QProcess::NotRunning) {
        if (m_process.get() == process) onStartFailed(process->errorString());
        return false;
    }
    m_readyTimer.start(m_readyTimeoutMs);
    return true;
}

void RuskelCat::onReady() {
    if (m_ready) return;
    m_ready = true;
    m_readyTimer.stop();
    if (!m_catalogFile.isEmpty()) send(pellwick::initCommandLine(m_catalogFile));
    for (const pellwick::SaveRequest& r : m_unanswered) send(pellwick::saveCommandLine(r));
    awaitAnswers();
}

void RuskelCat::awaitAnswers() {
    if (m_unanswered.empty() || !m_ready || m_releasing) m_answerTimer.stop();
    else m_answerTimer.start(m_answerTimeoutMs);
}

void RuskelCat::onAnswerTimeout() {
    if (!m_process || !m_ready || m_unanswered.empty() || m_releasing) return;
    // Answers a busy event loop has not read yet are no silence.
    if (m_process->state() == QProcess::Running && m_process->waitForReadyRead(0)) {
        readEvents(m_process.get());
        if (!m_answerTimer.isActive()) awaitAnswers();
        return;
    }
    // A stopped or hung Pellwick never ends by itself: the changes would wait
    // unsaved until the console closes, and a crash meanwhile would lose them.
    LogError(kModule, QStringLiteral("RuskelCat_Answer"), ErrSaveServer,
             QStringLiteral("Pellwick answered none of %1 request(s) within %2 ms; %3")
                 .arg(m_unanswered.size())
                 .arg(m_answerTimeoutMs)
                 .arg(m_restartUsed ? QStringLiteral("the changes are given up")
                                    : QStringLiteral("it is stopped and restarted now")));
    restartOrGiveUp(QStringLiteral("the save server (Pellwick) did not answer"));
}

void RuskelCat::restartOrGiveUp(const QString& reason) {
    if (!m_restartUsed) {
        m_restartUsed = true;
        discardProcess();
        ensureStarted();
        return;
    }
    discardProcess();
    waitingChangesNotSaved(reason);
}

void RuskelCat::onReadyTimeout() {
    if (!m_process || m_ready) return;
    // An event loop kept busy past the wait can hold a "ready" not yet read:
    // taken now, it is not mistaken for a silent Pellwick.
    if (m_process->state() == QProcess::Running) m_process->waitForReadyRead(0);
    if (!m_process || m_ready) return;
    LogError(kModule, QStringLiteral("RuskelCat_Start"), ErrCannotCreateObject,
             QStringLiteral("Pellwick (%1) did not report ready within %2 ms").arg(m_programPath).arg(m_readyTimeoutMs));
    discardProcess();
    waitingChangesNotSaved(QStringLiteral("the save server (Pellwick) did not start"));
}

void RuskelCat::onStartFailed(const QString& why) {
    LogError(kModule, QStringLiteral("RuskelCat_Start"), ErrCannotCreateObject,
             QStringLiteral("Cannot start Pellwick (%1): %2").arg(m_programPath, why));
    discardProcess();
    waitingChangesNotSaved(QStringLiteral("the save server (Pellwick) cannot be started: %1").arg(why));
}

bool RuskelCat::waitForReady() {
    QProcess* process = m_process.get();
    if (!process) return false;
    if (m_ready) return true;
    QDeadlineTimer deadline(m_readyTimeoutMs);
    if (process->state() == QProcess::Starting)
        process->waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())));
    while (!m_ready && m_process.get() == process && process->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        if (process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) readEvents(process);
    }
    if (!m_ready && m_process.get() == process) onReadyTimeout();
    return m_ready;
}

void RuskelCat::waitingChangesNotSaved(const QString& reason) {
    // Told as not saved, a change is not written later behind the user's back:
    // the screen goes back to the line it held before, and what it shows stays true.
    const std::vector<pellwick::SaveRequest> givenUp = std::exchange(m_unanswered, {});
    // The next change starts a new Pellwick, with a restart of its own.
    m_restartUsed = false;
    for (const pellwick::SaveRequest& r : givenUp) emit ChangeNotSaved(r.detail, reason);
}

void RuskelCat::discardProcess() {
    m_readyTimer.stop();
    m_answerTimer.stop();
    m_buffer.clear();
    m_ready = false;
    if (m_process) letGo(std::move(m_process));
}

void RuskelCat::letGo(std::unique_ptr<QProcess> process) {
    process->disconnect(this);
    // Deleted from the event loop, never inside a signal of its own that may
    // still be on the stack (a handler of ours may end it).
    if (process->state() != QProcess::NotRunning) {
        connect(process.get(), &QProcess::finished, this, &RuskelCat::reapEnded, Qt::QueuedConnection);
        process->kill();
    } else {
        QTimer::singleShot(0, this, &RuskelCat::reapEnded);
    }
    m_ended.push_back(std::move(process));
}

void RuskelCat::reapEnded() {
    if (m_dispatching > 0) {
        QTimer::singleShot(0, this, &RuskelCat::reapEnded);
        return;
    }
    std::erase_if(m_ended, [](const std::unique_ptr<QProcess>& p) { return p->state() == QProcess::NotRunning; });
}

void RuskelCat::Release() {
    if (m_releasing) return;
    m_releasing = true;
    // Unconfirmed changes left by a Pellwick that died, or made while one
    // starts, are handed to it once it is ready; it writes them as it ends.
    if (!isRunning() && !m_unanswered.empty() && !m_catalogFile.isEmpty()) {
        if (ensureStarted()) waitForReady();
    }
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
    // Any answer shows a Pellwick at work: should it fail later, it is restarted
    // once more.
    if (event.kind == pellwick::Event::Saved || event.kind == pellwick::Event::Failure ||
        event.kind == pellwick::Event::Waiting)
        m_restartUsed = false;
    if (event.kind == pellwick::Event::Saved || event.kind == pellwick::Event::Failure) m_waitLogged = false;
    switch (event.kind) {
    case pellwick::Event::Ready: onReady(); break;
    case pellwick::Event::Waiting:
        // Pellwick waits for the catalogue lock and answers nothing meanwhile:
        // its silence for that long is no hang, so it is not ended as one.
        if (!m_waitLogged) {
            m_waitLogged = true;
            LogError(kModule, QStringLiteral("RuskelCat_Waiting"), ErrSaveServer,
                     QStringLiteral("Pellwick waits up to %1 ms for the catalogue lock (%2); %3 change(s) wait")
                         .arg(event.waitMs)
                         .arg(event.reason)
                         .arg(m_unanswered.size()));
        }
        if (!m_unanswered.empty() && m_ready && !m_releasing)
            m_answerTimer.start(int(std::min<qint64>(qint64(m_answerTimeoutMs) + event.waitMs, INT_MAX)));
        break;
    case pellwick::Event::Saved: {
        const QString trackId = trackIdOfLine(event.detail);
        auto it = std::find_if(m_unanswered.begin(), m_unanswered.end(), [&](const pellwick::SaveRequest& r) {
            return r.trackId == trackId && r.index == event.index && r.detail == event.detail;
        });
        // Only the newest request of a track is confirmed to the console: the
        // answer to one that a newer change replaced meanwhile would put the
        // older line back in memory over the newer edit. Pellwick is at work,
        // though: the newer one is given its full time.
        if (it == m_unanswered.end()) {
            awaitAnswers();
            if (std::any_of(m_unanswered.begin(), m_unanswered.end(),
                            [&](const pellwick::SaveRequest& r) { return sameTrackLine(r.detail, event.detail); }))
                emit ReplacedChangeSaved(event.detail);
            break;
        }
        m_unanswered.erase(it);
        awaitAnswers();
        emit CatalogSaved(event.index, event.detail);
        break;
    }
    case pellwick::Event::Failure: {
        QString detail;
        if (!event.trackId.isEmpty() || event.hasIndex) {
            auto it = std::find_if(m_unanswered.begin(), m_unanswered.end(), [&](const pellwick::SaveRequest& r) {
                return r.trackId == event.trackId && r.index == event.index &&
                       (!event.hasDetail || r.detail == event.detail);
            });
            if (it != m_unanswered.end()) {
                detail = it->detail;
                m_unanswered.erase(it);
                awaitAnswers();
            }
        }
        QString text = event.reason;
        if (!event.trackId.isEmpty())
            text += QStringLiteral(" (track %1, playlist index %2)").arg(event.trackId).arg(event.index);
        LogError(kModule, QStringLiteral("RuskelCat_CatalogSaveFailure"), ErrSaveServer, text);
        emit CatalogSaveFailure(event.reason);
        // A track no longer in the catalogue keeps its change in memory only,
        // unsaid; any other refusal of a change is the user's to know.
        if (detail.isEmpty()) break;
        if (event.reason == pellwick::kEntryNotFound) emit ChangeOfTrackNotFound(detail);
        else emit ChangeNotSaved(detail, event.reason);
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
    ++m_dispatching;
    const auto done = qScopeGuard([this] { --m_dispatching; });
    readEvents(process);
    if (process != m_process.get()) return;  // a handler released us meanwhile
    m_ready = false;
    m_readyTimer.stop();
    m_answerTimer.stop();
    if (m_releasing) return;
    // A clean end with every request answered is Pellwick's own release: a
    // Ctrl+C in a terminal or a `timeout` signals both programs, and Pellwick
    // writes what is pending and ends before the console lets it go. The next
    // save starts a new one as after any end.
    if (status == QProcess::NormalExit && exitCode == 0 && (m_unanswered.empty() || m_shuttingDown)) return;
    // Changes that wait would otherwise stay unsaved until the next save: a new
    // Pellwick gets them at once. Only once until it answers, so one that cannot
    // work does not start over and over; once they are given up, the next change
    // tries again.
    const bool restart = !m_shuttingDown && !m_unanswered.empty() && !m_restartUsed;
    const QString then = restart ? QStringLiteral("it is restarted now") : QStringLiteral("it is restarted on the next save");
    LogError(kModule, QStringLiteral("RuskelCat_Finished"), ErrSaveServer,
             status == QProcess::CrashExit
                 ? QStringLiteral("Pellwick stopped unexpectedly (%1 unanswered request(s)); %2")
                       .arg(m_unanswered.size())
                       .arg(then)
                 : QStringLiteral("Pellwick ended with exit code %1 (%2 unanswered request(s)); %3")
                       .arg(exitCode)
                       .arg(m_unanswered.size())
                       .arg(then));
    if (m_shuttingDown) return;
    if (m_unanswered.empty()) discardProcess();
    else restartOrGiveUp(QStringLiteral("the save server (Pellwick) stopped before it could write it"));
}

void RuskelCat::onErrorOccurred(QProcess* process, QProcess::ProcessError error) {
    if (process != m_process.get()) return;
    ++m_dispatching;
    const auto done = qScopeGuard([this] { --m_dispatching; });
    // A program that cannot be run at all; a crash is reported by finished().
    if (error == QProcess::FailedToStart) {
        onStartFailed(process->errorString());
        return;
    }
    if (m_releasing) return;
    if (error == QProcess::WriteError || error == QProcess::ReadError)
        LogError(kModule, QStringLiteral("RuskelCat_Error"), ErrSaveServer,
                 QStringLiteral("Pellwick connection error: %1").arg(process->errorString()));
}

}  // namespace velmora
