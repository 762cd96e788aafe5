/*
 * Ties the options dialog and the VU settings dialog to the console window. The constructor
 * registers the window's options opener. Each show call creates its dialog on first use, or brings
 * the open one forward. The destructor unregisters the opener and deletes both dialogs.
 */
#include "shell/ShellDialogs.h"

#include "core/Trap.h"
#include "shell/ConsoleWindow.h"

namespace velmora {

ShellDialogs::ShellDialogs(ConsoleWindow& window, AudioEngineInterface& engine, ShellDialogHooks hooks)
    : m_window(window), m_engine(engine), m_hooks(std::move(hooks)) {
    // The registered lambda captures this, so the destructor clears the opener first and the
    // window never calls into a destroyed object.
    m_window.setOptionsDialogOpener([this] { ShowOptionsDialog(); });
}

ShellDialogs::~ShellDialogs() {
    m_window.setOptionsDialogOpener({});
    // A QPointer's data is null once its dialog has already been deleted, so these deletes then do
    // nothing.
    delete m_options.data();
    delete m_vu.data();
}

OptionsDialog* ShellDialogs::ShowOptionsDialog() {
    trapped(QStringLiteral("frmMain"), QStringLiteral("ShowOptionsDialog"), [&] {
        // One dialog at a time; each opening reads the current values afresh.
        if (m_options) {
            m_options->raise();
            m_options->activateWindow();
            return;
        }
        m_options = new OptionsDialog(m_engine, OptionsHooks{m_hooks.routeOf}, &m_window);
        m_options->setWindowModality(Qt::ApplicationModal);
        m_options->show();
    });
    return m_options;
}

VUSettingsDialog* ShellDialogs::DisplayVUSettings(VUFamily whichVU) {
    trapped(QStringLiteral("frmVUMeterSettings"), QStringLiteral("DisplayVUSettings"), [&] {
        if (!m_vu) m_vu = new VUSettingsDialog(VUSettingsHooks{m_hooks.meters, {}}, &m_window);
        m_vu->DisplayVUSettings(whichVU);
    });
    return m_vu;
}

std::unique_ptr<ShellDialogs> installShellDialogs(ConsoleWindow& window, AudioEngineInterface& engine,
                                                  ShellDialogHooks hooks) {
    return std::make_unique<ShellDialogs>(window, engine, std::move(hooks));
}

}  // namespace velmora
