#include "catsaver/Catalog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "catsaver/CatalogRewrite.h"
#include "core/files/CatalogueLock.h"
#include "core/files/LineFormat.h"
#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora::pellwick {

namespace {

bool hasBareCarriageReturn(QByteArrayView text) {
    for (qsizetype i = text.indexOf('\r'); i >= 0; i = text.indexOf('\r', i + 1))
        if (i + 1 >= text.size() || text[i + 1] != '\n') return true;
    return false;
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
}  // namespace

Catalog::Catalog(int delayMs, int lockWaitMs, int busyDeadlineMs, QObject* parent)
    : QObject(parent), m_lockWaitMs(lockWaitMs), m_busyDeadlineMs(busyDeadlineMs) {
    // One shot, started by the first pending request and not restarted by later
    // ones, so a stream of requests cannot postpone the write indefinitely.
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { processPending(false); });
}

void Catalog::InitializeRuskel(const QString& catalogFile) { m_catalogFile = catalogFile; }

QString Catalog::refusalReason(const QString& trackId, const QString& newDetail) {
    if (trackId.isEmpty()) return QStringLiteral("Refused: empty track id");
    if (hasLineBreak(trackId)) return QStringLiteral("Refused: the track id contains a line break");
    if (hasLineBreak(newDetail)) return QStringLiteral("Refused: the detail contains a line break");
    if (!newDetail.startsWith(kFieldSeparator))
        return QStringLiteral("Refused: the detail does not begin with the field separator");
    if (trackIdOfLine(newDetail) != trackId)
        return QStringLiteral("Refused: field 1 of the detail is not the track id");
    return {};
}

void Catalog::SaveCatalog(qint32 playListIndex, const QString& trackId, const QString& newDetail) {
    SaveRequest request{playListIndex, trackId, newDetail};
    const QString refusal = refusalReason(trackId, newDetail);
    if (!refusal.isEmpty()) {
        emit CatalogSaveFailure(refusal, request);
        return;
    }
    auto same = std::find_if(m_pending.begin(), m_pending.end(),
                             [&](const SaveRequest& r) {
                                 return r.trackId == trackId && sameTrackLine(r.detail, newDetail);
                             });
    if (same != m_pending.end()) *same = std::move(request);
    else m_pending.push_back(std::move(request));
    if (!m_timer.isActive()) m_timer.start();
}

void Catalog::Release() {
    m_timer.stop();
    processPending(true);
}

void Catalog::processPending(bool lastTry) {
    m_timer.stop();
    if (m_pending.empty()) return;
    bool lockBusy = false;
    std::vector<Outcome> outcomes = applyBatch(std::exchange(m_pending, {}), &lockBusy);
    // Another writer (a long run of appends) held the lock all along: nothing
    // was written, so the requests wait for the next try instead of being lost.
    // Requests that arrive meanwhile join them, a newer one per track replacing
    // the older.
    if (lockBusy && !lastTry && !(m_busySince.isValid() && m_busySince.hasExpired(m_busyDeadlineMs))) {
        const bool firstBusyTry = !m_busySince.isValid();
        if (firstBusyTry) m_busySince.start();
        for (Outcome& o : outcomes) m_pending.push_back(std::move(o.request));
        if (firstBusyTry) emit CatalogLockBusy(int(m_pending.size()));
        m_timer.start();
        return;
    }
    m_busySince.invalidate();
    // Reported after the file is committed and the lock released.
    for (const Outcome& o : outcomes) {
        if (o.failure.isEmpty()) emit CatalogSaved(o.request.index, o.request.detail);
        else emit CatalogSaveFailure(o.failure, o.request);
    }
}

std::vector<Catalog::Outcome> Catalog::applyBatch(std::vector<SaveRequest> batch, bool* lockBusy) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(batch.size());
    for (SaveRequest& r : batch) outcomes.push_back({std::move(r), QString()});
    auto failAll = [&outcomes](const QString& reason) {
        for (Outcome& o : outcomes)
            if (o.failure.isEmpty()) o.failure = reason;
        return std::move(outcomes);
    };

    if (m_catalogFile.isEmpty()) return failAll(QStringLiteral("No catalogue file was given (init missing)"));
    // Checked before locking: a missing catalogue is never created, and no lock
    // file is left in a folder that has no catalogue.
    const QFileInfo info(m_catalogFile);
    if (!info.exists()) return failAll(QStringLiteral("Catalogue not found: %1").arg(m_catalogFile));
    if (!info.isFile()) return failAll(QStringLiteral("Catalogue is not a file: %1").arg(m_catalogFile));

    std::optional<CatalogueLock> lock(std::in_place, m_catalogFile, 0);
    if (lock->busy()) {
        // Said before the wait, which holds this program's loop: whoever waits
        // for the answers knows the silence to come is no hang.
        emit CatalogLockWait(m_lockWaitMs);
        lock.reset();
        lock.emplace(m_catalogFile, m_lockWaitMs);
    }
    if (!lock->isLocked()) {
        *lockBusy = lock->busy();
        return failAll(lock->error());
    }

    QByteArray original;
    QString readError;
    if (!readRegularFile(m_catalogFile, &original, &readError)) return failAll(readError);

    // A byte-order mark at the start goes before the encoding is decided, so a
    // mark in front of Windows-1252 text never turns into characters.
    const QByteArrayView body = withoutByteOrderMark(original);
    // A catalogue in Windows-1252 is converted whole on its first
    // rewrite. One that holds UTF-8 lines beside others is not (converted whole,
    // every UTF-8 separator would turn into other characters): its Windows-1252
    // lines are converted one by one, and a line that reads in neither encoding
    // is written back byte for byte.
    const QByteArray utf8 = isValidUtf8(body.data(), body.size()) ? body.toByteArray()
                            : isMixedEncoding(original)           ? utf8KeepingUnreadableLines(original)
                                                                  : decodeWindows1252(body.toByteArray()).toUtf8();
    // Lines ended by a carriage return alone are one line here: a track not found
    // in such a file is not said to be missing.
    const bool crOnlyLineEnds = hasBareCarriageReturn(utf8);

    std::vector<LineReplacement> replacements;
    replacements.reserve(outcomes.size());
    for (const Outcome& o : outcomes) replacements.push_back({o.request.trackId.toUtf8(), o.request.detail.toUtf8()});
    const QByteArray rewritten = rewriteCatalogueText(utf8, replacements);

    bool anyFound = false;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (replacements[i].found) anyFound = true;
        else if (replacements[i].bareCarriageReturn)
            outcomes[i].failure = QStringLiteral("The catalogue line of %1 holds a bare carriage return; "
                                                 "its lines cannot be told apart, so it is left as it is")
                                      .arg(outcomes[i].request.trackId);
        else if (crOnlyLineEnds)
            outcomes[i].failure = QStringLiteral("The catalogue's line ends are not understood (a carriage return "
                                                 "without a line feed); %1 cannot be found in it, and it is left as "
                                                 "it is")
                                      .arg(outcomes[i].request.trackId);
        else outcomes[i].failure = pellwick::kEntryNotFound;
    }
    // Nothing to change: the file keeps its bytes and its inode.
    if (!anyFound || rewritten == original) return outcomes;

    QString error;
    if (!writeFileAtomic(m_catalogFile, rewritten, &error)) return failAll(error);
    return outcomes;
}

}  // namespace velmora::pellwick
