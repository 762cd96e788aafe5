#include "app/wiring/CatalogSaveHooks.h"

#include <QSet>
#include <QTimer>
#include <memory>

#include "catsaver/RuskelCat.h"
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

void connectChangeNotSavedToScreen(RuskelCat& ruskelCat, ChangeNotSavedShowStored showStored) {
    if (!showStored) return;
    QObject::connect(
        &ruskelCat, &RuskelCat::ChangeNotSaved, &ruskelCat,
        [showStored = std::move(showStored)](const QString& detail, const QString&) { showStored(detail); },
        Qt::QueuedConnection);
}

QString changeNotSavedText(const QString& detail, const QString& reason) {
    QString title = splitRecord(detail).value(FieldSongName).trimmed();
    if (title.isEmpty()) title = trackIdOfLine(detail).trimmed();
    return QStringLiteral("The change to %1 could not be saved: %2").arg(title, reason);
}

void connectChangeNotSavedNotice(RuskelCat& ruskelCat, ChangeNotSavedNotice show) {
    if (!show) return;
    auto told = std::make_shared<QSet<QString>>();
    QObject::connect(&ruskelCat, &RuskelCat::ChangeNotSaved, &ruskelCat,
                     [&ruskelCat, told, show = std::move(show)](const QString& detail, const QString& reason) {
                         if (told->contains(reason)) return;
                         told->insert(reason);
                         // A message box runs its own event loop: not inside the
                         // server's dispatch of its answers.
                         QTimer::singleShot(0, &ruskelCat,
                                            [show, text = changeNotSavedText(detail, reason)] { show(text); });
                     });
}

}  // namespace velmora
