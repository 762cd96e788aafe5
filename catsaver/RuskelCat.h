#pragma once
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

#include "catsaver/Protocol.h"

namespace velmora {

// The console's handle on the save server: starts the `pellwick` program beside
// the console, hands it every changed catalogue line and turns its answers into
// signals on the UI thread. Requests stay on record until Pellwick answers them,
// so a Pellwick that died gets them again when it is restarted (on the next
// request, or at release). Failures are logged under "frmMain"; the console is
// never held up beyond the waits for "ready" (5 s) and for the exit (2 s).
class RuskelCat : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadyTimeoutMs = 5000;
    static constexpr int kExitTimeoutMs = 2000;

    // `programPath` overrides where pellwick is; else env VELMORA_PELLWICK, else
    // the console's own folder.
    explicit RuskelCat(QObject* parent = nullptr, const QString& programPath = {});
    ~RuskelCat() override;

    // Starts Pellwick and gives it the catalogue path; false (logged) when it
    // could not be started, in which case the next request tries again.
    bool InitializeRuskel(const QString& catalogFile);
    // Hands one changed line to Pellwick and returns at once.
    void SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail);
    // Ends Pellwick: it writes what is pending; after 2 s it is killed.
    void Release();

    bool isRunning() const;
    qint64 serverProcessId() const;
    int unansweredCount() const { return int(m_unanswered.size()); }
    QString programPath() const { return m_programPath; }
    // The console is ending (its shut-down has begun): from here on a clean end
    // of Pellwick is its release, even with requests it did not answer.
    void setShuttingDown(bool shuttingDown) { m_shuttingDown = shuttingDown; }
    // Tests shorten the wait for "ready".
    void setReadyTimeoutMs(int ms) { m_readyTimeoutMs = ms; }

signals:
    void CatalogSaved(qint32 playListIndex, const QString& newDetail);
    void CatalogSaveFailure(const QString& reason);

private:
    bool ensureStarted();
    void discardProcess();
    void send(const QByteArray& line);
    void readEvents(QProcess* process);
    void handleEvent(const pellwick::Event& event);
    void onFinished(QProcess* process, int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess* process, QProcess::ProcessError error);

    QString m_programPath;
    QString m_catalogFile;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    bool m_ready = false;
    bool m_releasing = false;
    bool m_shuttingDown = false;
    int m_dispatching = 0;  // depth of event dispatch (handlers may call back into us)
    int m_readyTimeoutMs = kReadyTimeoutMs;
    std::vector<pellwick::SaveRequest> m_unanswered;  // one per track id, in order of the first send
};

}  // namespace velmora
