#include "app/wiring/CatalogSaveHooks.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "catsaver/RuskelCat.h"
#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"

namespace velmora {

void SaveCatalog(RuskelCat* ruskelCat, qint32 plIndex, const QString& trackId, const QString& newDetail) {
    if (!ruskelCat) raise(ErrObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    ruskelCat->SaveCatalog(plIndex, trackId, newDetail);
}

void connectCatalogSavedHandler(RuskelCat& ruskelCat, CatalogSavedStore store) {
    if (!store) return;
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat, std::move(store));
}

void connectSavedLineToResults(RuskelCat& ruskelCat, CatalogSavedShow show) {
    if (!show) return;
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat,
                     [show = std::move(show)](qint32, const QString& detail) { show(detail); });
}

void connectChangeAnswered(RuskelCat& ruskelCat, ChangeAnsweredHandler answered) {
    if (!answered) return;
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat,
                     [answered](qint32, const QString& detail) { answered(detail); });
    QObject::connect(&ruskelCat, &RuskelCat::ChangeOfTrackNotFound, &ruskelCat, answered);
}

void connectChangeNotSavedToScreen(RuskelCat& ruskelCat, ChangeNotSavedShowBefore showBefore) {
    if (!showBefore) return;
    QObject::connect(
        &ruskelCat, &RuskelCat::ChangeNotSaved, &ruskelCat,
        [showBefore = std::move(showBefore)](const QString& detail, const QString&) { showBefore(detail); },
        Qt::QueuedConnection);
}

void connectReplacedChangeSaved(RuskelCat& ruskelCat, ReplacedChangeSavedStore stored) {
    if (!stored) return;
    QObject::connect(&ruskelCat, &RuskelCat::ReplacedChangeSaved, &ruskelCat, std::move(stored));
}

QString changeNotSavedText(const QString& detail, const QString& reason) {
    QString title = splitRecord(detail).value(FieldSongName).trimmed();
    if (title.isEmpty()) title = trackIdOfLine(detail).trimmed();
    return QStringLiteral("The change to %1 could not be saved: %2").arg(title, reason);
}

void connectChangeNotSavedNotice(RuskelCat& ruskelCat, ChangeNotSavedNotice show) {
    if (!show) return;
    // The changes not yet told, and whether a box is open or on its way.
    struct Notices {
        QStringList waiting;
        bool scheduled = false;
        bool showing = false;
    };
    auto notices = std::make_shared<Notices>();
    auto tell = std::make_shared<std::function<void()>>();
    // A message box runs its own event loop: it opens from the event loop, never
    // inside the server's dispatch of its answers, and changes refused while it
    // is open wait for the next one.
    auto schedule = [&ruskelCat, notices, tell] {
        if (notices->scheduled) return;
        notices->scheduled = true;
        afterHandler(&ruskelCat, [tell] {
            if (*tell) (*tell)();
        });
    };
    *tell = [notices, schedule, show = std::move(show)] {
        notices->scheduled = false;
        if (notices->showing || notices->waiting.isEmpty()) return;
        const QString text = std::exchange(notices->waiting, {}).join(QLatin1Char('\n'));
        notices->showing = true;
        // Run from the event loop, nothing may escape it; a box that failed to
        // show leaves the way open to the next one.
        trapped(QStringLiteral("frmMain"), QStringLiteral("ChangeNotSavedNotice"), [&] { show(text); });
        notices->showing = false;
        if (!notices->waiting.isEmpty()) schedule();
    };
    QObject::connect(&ruskelCat, &RuskelCat::ChangeNotSaved, &ruskelCat,
                     [notices, schedule](const QString& detail, const QString& reason) {
                         notices->waiting << changeNotSavedText(detail, reason);
                         schedule();
                     });
    // The function holds itself through `schedule`; the server's end lets it go.
    QObject::connect(&ruskelCat, &QObject::destroyed, [tell] { *tell = nullptr; });
}

}  // namespace velmora
