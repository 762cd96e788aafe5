#include "catalogue/wizard/CatalogueTools.h"

#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "core/Trap.h"

namespace velmora {

void mp3MenuAction(int index, QWidget* owner, const CatalogueToolsHooks& hooks) {
    trapped(QStringLiteral("frmPopUpMenus"), QStringLiteral("lblMP3Menu_MouseUp"), [&] {
        const CatalogueQuestion ask =
            hooks.ask ? hooks.ask : [owner](const QString& text, const QString& title) {
                return askWithMessageBox(owner, text, title);
            };
        // On the heap, watched: if the console goes while a window is open, the
        // window goes with it and is not deleted a second time here.
        auto showModal = [](QDialog* dialog) {
            QPointer<QDialog> guard(dialog);
            dialog->exec();
            delete guard.data();
        };
        if (index == 0) {
            auto* wizard = new AddTracksWizard(hooks.genres ? *hooks.genres : GenreNames{}, owner);
            wizard->setQuestion(ask);
            showModal(wizard);
        } else if (index == 1) {
            const QString text = QStringLiteral(
                "This will check all entries in the catalogue against\r\n"
                "the existence of the corresponding MP3 files.\r\n\r\nDo you want to continue?");
            if (!ask(text, QStringLiteral("Velmora"))) return;
            auto* check = new CatalogueCheckWindow(owner);
            check->setQuestion(ask);
            showModal(check);
        }
    });
}

}  // namespace velmora
