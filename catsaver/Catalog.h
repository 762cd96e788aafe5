#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "catsaver/Protocol.h"

namespace velmora::pellwick {

// Pellwick's one class: keeps the console's save requests, one per track (its
// id and file; a newer request for the same track replaces the older), and applies all of them
// in one locked, atomic rewrite of the catalogue a short delay after the first
// of them arrived. Each request that is applied or refused is answered by exactly
// one of its two signals; one replaced by a newer request for the same track gets
// no answer of its own. A rewrite that finds the catalogue locked by another
// writer for a whole lock wait keeps its requests and tries again after the
// delay; only when the lock stays busy past a long deadline are they refused.
class Catalog : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultDelayMs = 100;
    static constexpr int kDefaultLockWaitMs = 10000;
    static constexpr int kDefaultBusyDeadlineMs = 10 * 60 * 1000;

    explicit Catalog(int delayMs = kDefaultDelayMs, int lockWaitMs = kDefaultLockWaitMs,
                     int busyDeadlineMs = kDefaultBusyDeadlineMs, QObject* parent = nullptr);

    // The catalogue file of every later rewrite.
    void InitializeRuskel(const QString& catalogFile);
    // Keeps the request for the next rewrite, or refuses it at once.
    void SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail);
    // Writes whatever is still pending now (the release before the program ends);
    // a busy lock at this point refuses the requests, as nothing tries again.
    void Release();

    bool hasPending() const { return !m_pending.empty(); }
    QString catalogFile() const { return m_catalogFile; }

    // Why a request cannot be applied as given, or "" when it is acceptable.
    static QString refusalReason(const QString& trackId, const QString& newDetail);

signals:
    void CatalogSaved(qint32 playListIndex, const QString& newDetail);
    void CatalogSaveFailure(const QString& reason, const velmora::pellwick::SaveRequest& request);
    // Another writer held the lock for a whole wait: `waiting` requests are kept
    // for the next try. Once per run of busy tries.
    void CatalogLockBusy(int waiting);
    // Another writer holds the lock: a wait of up to `ms` for it begins now, and
    // nothing is answered meanwhile. Before each such wait.
    void CatalogLockWait(int ms);

private:
    void processPending(bool lastTry);
    struct Outcome {
        SaveRequest request;
        QString failure;  // "" when the line was written
    };
    std::vector<Outcome> applyBatch(std::vector<SaveRequest> batch, bool* lockBusy);

    QString m_catalogFile;
    std::vector<SaveRequest> m_pending;  // in order of arrival, one per track
    QTimer m_timer;
    int m_lockWaitMs;
    int m_busyDeadlineMs;
    QElapsedTimer m_busySince;  // valid while the pending requests wait for a busy lock
};

}  // namespace velmora::pellwick
