/*
 * Opens a non-modal warning box titled with the application name, with one OK button, and returns
 * it already shown; it deletes itself once closed.
 */
#include "controls/NoticeBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace velmora {

QMessageBox* showNotice(QWidget* parent, const QString& objectName, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

}  // namespace velmora
