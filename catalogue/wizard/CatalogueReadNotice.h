#pragma once
#include <QByteArray>
#include <QString>

class QWidget;

namespace velmora {

// The catalogue as UTF-8 for a catalogue tool (`what`: "scan", "check"). One
// that cannot be read is told in a box on `parent` (named `boxName`) before
// the failure goes on to the caller's trap, which logs it: an empty result
// would otherwise read as "nothing found" or "nothing missing".
// With `asStored`, the bytes come as the file holds them, each line in its own
// encoding, lines that read in neither kept as they are.
QByteArray readCatalogueOrTell(QWidget* parent, const QString& boxName, const QString& what, bool asStored = false);

}  // namespace velmora
