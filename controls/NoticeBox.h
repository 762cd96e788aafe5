#pragma once
#include <QString>

class QMessageBox;
class QWidget;

namespace velmora {

// Tells the user something that went wrong in a box they close when they like:
// not modal, so the window it speaks of goes on working, and deleted once
// closed. `objectName` lets tests find it.
QMessageBox* showNotice(QWidget* parent, const QString& objectName, const QString& text);

}  // namespace velmora
