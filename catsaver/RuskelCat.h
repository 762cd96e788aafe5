#pragma once
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "catsaver/Protocol.h"

namespace velmora {

// The console's handle on the save server: starts the `pellwick` program beside
// the console, hands it every changed catalogue line and turns its answers into
// signals on the UI thread. Starting never blocks the event loop: requests made
// while Pellwick starts wait here and are sent once it reports "ready" (within
// 5 s, else it is stopped and logged). Requests stay on record until Pellwick
// answers them: a Pellwick that ends while some wait, or answers none of them
// within 5 s of its last answer (stopped, or hung), is ended, started again at
// once and gets them again. A Pellwick that says it waits for the catalogue
// lock is given that long on top. Only one restart is allowed until Pellwick
// answers again: when the restarted one fails too, each waiting change is given
// up and told (ChangeNotSaved), and the next request starts a new one. Failures
// are logged under "frmMain"; nothing here waits on the UI thread but the
// release, for "ready" and for the exit (2 s).
class RuskelCat : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadyTimeoutMs = 5000;
    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr int kExitTimeoutMs = 2000;

    // `programPath` overrides where pellwick is; else env VELMORA_PELLWICK, else
    // the console's own folder.
    explicit RuskelCat(QObject* parent = nullptr, const QString& programPath = {});
    ~RuskelCat() override;

    // Starts Pellwick and gives it the catalogue path once it is ready; false
    // (logged) when it could not be started at all, in which case the next
    // request tries again.
    bool InitializeRuskel(const QString& catalogFile);
    // Hands one changed line to Pellwick and returns at once.
    void SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail);
    // Ends Pellwick: it writes what is pending; after 2 s it is killed.
    void Release();

    // Pellwick runs and has reported ready.
    bool isRunning() const;
    QString programPath() const { return m_programPath; }
    // The console is ending (its shut-down has begun): from here on a clean end
    // of Pellwick is its release, even with requests it did not answer.
    void setShuttingDown(bool shuttingDown) { m_shuttingDown = shuttingDown; }
    // Tests shorten the waits for "ready" and for the answers.
    void setReadyTimeoutMs(int ms) { m_readyTimeoutMs = ms; }
    void setAnswerTimeoutMs(int ms) { m_answerTimeoutMs = ms; }

signals:
    void CatalogSaved(qint32 playListIndex, const QString& newDetail);
    // Pellwick stored `detail`, an older change of a track whose newer change
    // still waits: the catalogue holds it now, though it is no longer the line
    // the console shows.
    void ReplacedChangeSaved(const QString& detail);
    void CatalogSaveFailure(const QString& reason);
    // A change the user made is not stored, and is no longer tried: Pellwick
    // refused or failed it (a track missing from the catalogue aside), or
    // Pellwick cannot be started, kept running or brought to answer while it
    // waits. `detail` is the change's line.
    void ChangeNotSaved(const QString& detail, const QString& reason);
    // Pellwick found no line of the track of `detail`, the newest change of its
    // track, in the catalogue: the change stays in memory only, and nothing of
    // the track waits any more.
    void ChangeOfTrackNotFound(const QString& detail);

private:
    // Starts Pellwick without waiting; false (logged) when that failed at once.
    bool ensureStarted();
    void onReady();
    void onReadyTimeout();
    // Waits for Pellwick's next answer while requests are unanswered, and rests otherwise.
    void awaitAnswers();
    void onAnswerTimeout();
    // Pellwick let the waiting changes down (it ended, or went silent): a new one
    // gets them, unless the one restart was used and no answer came since; then
    // they are given up and told.
    void restartOrGiveUp(const QString& reason);
    void onStartFailed(const QString& why);
    // Release only: waits (blocking) until the starting Pellwick is ready.
    bool waitForReady();
    void discardProcess();
    // Lets a process object go without waiting for its end: a killed one is
    // deleted once it has ended, outside its own signals.
    void letGo(std::unique_ptr<QProcess> process);
    void reapEnded();
    void send(const QByteArray& line);
    // Gives up every waiting change and tells of each.
    void waitingChangesNotSaved(const QString& reason);
    void readEvents(QProcess* process);
    void handleEvent(const pellwick::Event& event);
    void onFinished(QProcess* process, int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess* process, QProcess::ProcessError error);

    QString m_programPath;
    QString m_catalogFile;
    std::unique_ptr<QProcess> m_process;
    std::vector<std::unique_ptr<QProcess>> m_ended;  // let go, deleted once they have ended
    QTimer m_readyTimer;
    QTimer m_answerTimer;
    // The one restart for the waiting changes was used; an answer from Pellwick,
    // or giving the changes up, allows another.
    bool m_restartUsed = false;
    bool m_waitLogged = false;  // Pellwick's wait for the lock was logged; again after its next answer
    QByteArray m_buffer;
    bool m_ready = false;
    bool m_releasing = false;
    bool m_shuttingDown = false;
    int m_dispatching = 0;  // depth of event dispatch (handlers may call back into us)
    int m_readyTimeoutMs = kReadyTimeoutMs;
    int m_answerTimeoutMs = kAnswerTimeoutMs;
    std::vector<pellwick::SaveRequest> m_unanswered;  // one per track (id and file), in order of the first send
};

}  // namespace velmora
