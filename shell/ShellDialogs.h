#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "shell/OptionsDialog.h"
#include "shell/VUSettingsDialog.h"

namespace velmora {

class AudioEngineInterface;
class ConsoleWindow;

// What the shell's dialogs need of the other areas. Every hook may be empty.
struct ShellDialogHooks {
    // The route a player listens to now (empty: all on their PA outputs).
    std::function<PlayerRoute(int player)> routeOf;
    // The meters of a family, which the VU settings dialog recolours (empty: none).
    std::function<QVector<VUMeter*>(VUFamily family)> meters;
};

// The options dialog and the VU meter settings dialog as parts of the console:
// the Options label opens the first, DisplayVUSettings the second.
class ShellDialogs : public QObject {
    Q_OBJECT
public:
    ShellDialogs(ConsoleWindow& window, AudioEngineInterface& engine, ShellDialogHooks hooks);
    ~ShellDialogs() override;

    // Opens the options dialog over the console (application-modal).
    OptionsDialog* ShowOptionsDialog();
    // Opens the VU meter settings dialog for family 0 (wave-level) or 1 (volume).
    VUSettingsDialog* DisplayVUSettings(VUFamily whichVU);
    OptionsDialog* optionsDialog() const { return m_options; }
    VUSettingsDialog* vuSettingsDialog() const { return m_vu; }

private:
    ConsoleWindow& m_window;
    AudioEngineInterface& m_engine;
    ShellDialogHooks m_hooks;
    QPointer<OptionsDialog> m_options;
    QPointer<VUSettingsDialog> m_vu;
};

// Installs the dialogs into the console window: the Options label opens the options dialog.
std::unique_ptr<ShellDialogs> installShellDialogs(ConsoleWindow& window, AudioEngineInterface& engine,
                                                  ShellDialogHooks hooks = {});

}  // namespace velmora
