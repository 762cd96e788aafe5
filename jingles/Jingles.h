#pragma once
#include <QObject>
#include <memory>

#include "jingles/JingleContext.h"

namespace velmora {

class JingleMenuOpener;
class JinglePanel;

// The jingles as the console's own part: the jingle panel's widgets and the
// handlers the pads, wedges, routing buttons, set menu, slot boxes and editor
// hang on them, and the jingle player's events. The editor exists while the
// jingle panel is shown.
class Jingles : public QObject {
    Q_OBJECT
public:
    Jingles(ConsolePanels& window, AudioEngineInterface& engine, JingleHooks hooks, QObject* parent = nullptr);
    ~Jingles() override;

    // The panel came into view (editor made, idle pads repainted) or went (editor released).
    void featureShown(int feature);

    // The routines other parts of the console call.
    void ResetJingleButtons(int index, bool force);
    void ClearJingleLevels();
    void ApplyJingles();
    // The console's load: the panel's buttons in their normal pictures.
    void ApplyIdleLook();
    // The jingle menu at its designed place beside the set button.
    void imgJingleSelSet_MouseUp();

    JingleContext& context() { return m_ctx; }
    JinglePanel& panel() const { return *m_panel; }
    JinglePad& pad() const { return *m_pad; }
    JingleSlots& slotBoxes() const { return *m_slotBoxes; }
    // The editor, null while the equaliser panel is shown.
    JingleEdit* editor() const { return m_ctx.editor.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectPads();
    void connectEditorControls();
    void trackDropped(const QString& record);

    JingleContext m_ctx;
    std::unique_ptr<JinglePanel> m_panel;
    std::unique_ptr<JinglePad> m_pad;
    std::unique_ptr<JingleSlots> m_slotBoxes;
};

// Builds the jingles into the console's jingle panel and hangs their handlers on
// it (the way shell/ConsoleArea.h describes). The input box of the catalogue asks
// for set names and a message box shows notices unless the hooks name others.
std::unique_ptr<Jingles> installJingles(ConsolePanels& window, AudioEngineInterface& engine, JingleHooks hooks = {});

}  // namespace velmora
