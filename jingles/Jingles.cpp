/*
 * Builds the jingle part of the console. It fills the shared JingleContext and creates the panel
 * wrapper, the pad handler and the slot boxes, storing each pointer in the context right after its
 * object is made. It then wires the panel's widget signals, the audio engine's level and end
 * events, and the window's feature and hover notifications to them. The editor lives in the
 * context only while feature 1 is shown; featureShown creates and releases it. When the console
 * widget is destroyed, the context drops the editor, the active jingle and the engine connections
 * and clears panel, after which ApplyIdleLook does nothing. installJingles fills in default input
 * and notice hooks before building the object.
 */
#include "jingles/Jingles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QPointer>

#include "audio/AudioEngineInterface.h"
#include "shell/InputBox.h"
#include "catalogue/ui/TrackRecordMime.h"
#include "controls/ImageButton.h"
#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "jingles/JingleEdit.h"
#include "jingles/JingleMenu.h"
#include "jingles/JinglePad.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleProcess.h"
#include "jingles/JingleSlots.h"
#include "jingles/ScaledPicture.h"
#include "shell/ConsolePanels.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {
// The module name the trapped handlers of this file report under.
const QString kModule = QStringLiteral("frmMain");

// An editor button: its pressed picture while held, its normal one after.
void pressPictures(ImageButton* b, const char* set) {
    // The set name is copied into a QString so the lambdas own it after this call returns. Picture
    // 1 shows while the button is held and picture 0 after release.
    const QString name = QString::fromLatin1(set);
    QObject::connect(b, &ImageButton::mouseDown, b, [b, name] { b->showPicture(name, 1); });
    QObject::connect(b, &ImageButton::mouseUp, b, [b, name] { b->showPicture(name, 0); });
}
}  // namespace

// Each object is stored in the context right after it is made, so objects made later can reach the
// earlier ones through the context.
Jingles::Jingles(ConsolePanels& window, AudioEngineInterface& engine, JingleHooks hooks, QObject* parent) : QObject(parent) {
    m_ctx.window = &window;
    m_ctx.engine = &engine;
    m_ctx.hooks = std::move(hooks);
    m_panel = std::make_unique<JinglePanel>(*window.jinglePanel());
    m_ctx.panel = m_panel.get();
    m_pad = std::make_unique<JinglePad>(m_ctx);
    m_ctx.pad = m_pad.get();
    m_slotBoxes = std::make_unique<JingleSlots>(m_ctx);
    m_ctx.slotBoxes = m_slotBoxes.get();

    connectPads();
    connectEditorControls();
    // Level changes for every player are passed on with the player number; the pad decides which
    // ones concern it.
    connect(&engine, &AudioEngineInterface::VUMeterValueChange, this,
            [this](int p, int l, int r) { m_pad->DJ_VUMeterValueChange(p, l, r); });
    // A jingle that played to its end sends no more levels: its strip goes dark at once.
    connect(&engine, &AudioEngineInterface::SoundDone, this, [this](int p) {
        if (p == kJinglePlayer) m_pad->ClearJingleLevels();
    });
    window.onFeatureShown(this, [this](int feature) { featureShown(feature); });
    // QPointer because the window may run its hover resets after this object is gone; picture 0
    // undoes the hover picture set by the set button's mouse move.
    window.addHoverReset([self = QPointer<Jingles>(this)] {
        if (self) self->m_panel->selectSet()->showPicture(QStringLiteral("imgFlatElips"), 0);
    });
    // The jingle widgets die with the window: from then on no timer or engine
    // event may reach them, whoever outlives whom.
    connect(&window.consoleWidget(), &QObject::destroyed, this, [this] {
        m_ctx.editor.reset();
        m_ctx.activeJingle.reset();
        disconnect(m_ctx.engine, nullptr, this, nullptr);
        // Only the context's pointer is cleared, so ApplyIdleLook sees that the widgets are gone;
        // m_panel itself stays until this object dies.
        m_ctx.panel = nullptr;
    });
}

Jingles::~Jingles() {
    // The editor and the active jingle go first, in the body, before the members are destroyed in
    // reverse order: slot boxes, then pad, then panel, then the context.
    m_ctx.editor.reset();
    m_ctx.activeJingle.reset();
}

void Jingles::ApplyIdleLook() {
    if (m_ctx.panel) m_ctx.panel->showIdlePictures(m_ctx.onMonitor);
}

void Jingles::connectPads() {
    JinglePanel& p = *m_panel;
    // Each slot's pad, wedge, level strip and detail box is wired with its index captured by
    // value.
    for (int i = 0; i < kJingleSlotCount; ++i) {
        connect(p.pad(i), &ImageButton::mouseDown, this, [this, i] { m_pad->imgJingle_MouseDown(i); });
        connect(p.pad(i), &ImageButton::mouseMove, this, [this, i](int buttons) { m_pad->imgJingle_MouseMove(i, buttons); });
        connect(p.volumeWedge(i), &ScaledPicture::mouseDown, this,
                [this, i](int button, double x, double) { m_pad->picJingleVol_MouseDown(i, button, x); });
        connect(p.volumeWedge(i), &ScaledPicture::mouseMove, this,
                [this, i](int buttons, double x, double) { m_pad->picJingleVol_MouseMove(i, buttons, x); });
        connect(p.levelStrip(i), &ScaledPicture::mouseMove, this, [this] { m_pad->picJingVU_MouseMove(); });
        connect(p.detail(i), &JingleDetailBox::released, this, [this, i] { m_slotBoxes->txtJingleDetail_MouseUp(i); });
        connect(p.detail(i), &JingleDetailBox::clicked, this, [this, i] { m_slotBoxes->txtJingleDetail_Click(i); });
    }
    // The loop area's mouse moves reach the pad only when the panel's widget is a PaintedPanel.
    if (auto* panel = qobject_cast<PaintedPanel*>(&p.widget()))
        connect(panel, &PaintedPanel::mouseMoved, this, [this] { m_pad->picJingleLoop_MouseMove(); });
    connect(p.outputMon(), &ImageButton::mouseDown, this, [this] { m_pad->imgJingleOutputMon_MouseDown(); });
    connect(p.outputPA(), &ImageButton::mouseDown, this, [this] { m_pad->imgJingleOutputPA_MouseDown(); });
    connect(p.selectSet(), &ImageButton::mouseMove, this, [this] {
        trapped(kModule, QStringLiteral("imgJingleSelSet_MouseMove"),
                [&] { m_panel->selectSet()->showPicture(QStringLiteral("imgFlatElips"), 1); });
    });
    connect(p.selectSet(), &ImageButton::mouseUp, this, [this] { imgJingleSelSet_MouseUp(); });
}

void Jingles::connectEditorControls() {
    JinglePanel& p = *m_panel;
    // The editor exists only while the panel is shown; the buttons check for it.
    auto toEditor = [this](ImageButton* b, const char* proc, void (JingleEdit::*action)()) {
        const QString name = QString::fromLatin1(proc);
        connect(b, &ImageButton::clicked, this, [this, name, action] {
            trapped(kModule, name, [&] {
                if (m_ctx.editor) (m_ctx.editor.get()->*action)();
            });
        });
    };
    toEditor(p.zoomIn(), "imgJingleZoomIn_Click", &JingleEdit::ZoomIn);
    toEditor(p.zoomOut(), "imgJingleZoomOut_Click", &JingleEdit::ZoomOut);
    toEditor(p.play(), "imgJinglePlay_Click", &JingleEdit::PlayJingle);
    toEditor(p.stop(), "imgJingleStop_Click", &JingleEdit::StopPlayback);
    pressPictures(p.zoomIn(), "imgJingZIn");
    pressPictures(p.zoomOut(), "imgJingZOut");
    pressPictures(p.play(), "imgJingPlay");
    pressPictures(p.stop(), "imgJingStop");
    pressPictures(p.apply(), "imgJingApply");
    connect(p.strip(), &ScaledPicture::mouseMove, this, [this] { m_ctx.window->ResetHighlights(); });
    // The filter below handles drag and drop on the strip.
    p.strip()->installEventFilter(this);
}

bool Jingles::eventFilter(QObject* watched, QEvent* e) {
    if (m_panel && watched == m_panel->strip()) {
        QString record;
        if (e->type() == QEvent::DragEnter) {
            auto* de = static_cast<QDragEnterEvent*>(e);
            if (trackRecordFromMime(de->mimeData(), &record)) de->acceptProposedAction();
            // DragEnter on the strip is always consumed; only a payload trackRecordFromMime can
            // read is accepted, so other drags show as refused.
            return true;
        }
        if (e->type() == QEvent::Drop) {
            auto* de = static_cast<QDropEvent*>(e);
            if (trackRecordFromMime(de->mimeData(), &record)) {
                de->acceptProposedAction();
                trackDropped(record);
            }
            // A Drop is consumed as well, but only a readable track record reaches the editor. All
            // other events and widgets go on to the base filter.
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

void Jingles::trackDropped(const QString& record) {
    trapped(kModule, QStringLiteral("picJingleMan_DragDrop"), [&] {
        // A drop while there is no editor (panel hidden) has no effect.
        if (m_ctx.editor) m_ctx.editor->NewJingleEdit(record);
    });
}

void Jingles::featureShown(int feature) {
    trapped(kModule, QStringLiteral("ShowFeatureScroll"), [&] {
        if (feature == 1) {
            // An editor that already exists is kept, so showing the panel again does not replace
            // it; any other feature value releases it.
            if (!m_ctx.editor) m_ctx.editor = std::make_unique<JingleEdit>(m_ctx);
            JingleProcess repaint(m_ctx);  // gives the idle pads their idle picture
        } else {
            m_ctx.editor.reset();
        }
    });
}

void Jingles::ResetJingleButtons(int index, bool force) { m_pad->ResetJingleButtons(index, force); }
void Jingles::ClearJingleLevels() { m_pad->ClearJingleLevels(); }
void Jingles::ApplyJingles() { m_slotBoxes->ApplyJingles(); }

void Jingles::imgJingleSelSet_MouseUp() {
    trapped(kModule, QStringLiteral("imgJingleSelSet_MouseUp"), [&] {
        ConsolePanels& console = *m_ctx.window;
        QWidget* facilities = console.facilitiesPanel();
        const QWidget& w = console.consoleWidget();
        ImageButton* button = m_panel->selectSet();
        // Without the facilities area the menu has no place, so the handler raises instead of
        // opening it.
        if (!facilities) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: picFacilities"));
        // The menu's corner lies 50 twips inside the button's right edge, 150 twips below the area's top.
        const double x = double(w.x() + facilities->x() + button->x() + button->width()) * kTwipsPerPixel - 50;
        const double y = double(w.y() + facilities->y()) * kTwipsPerPixel + 150;
        auto* menu = new JingleMenu(PopUpMenuWindow::openOver(console), *m_slotBoxes, m_ctx.hooks);
        // Both coordinates are rounded with vbRound before the menu is placed.
        menu->GetJingleMenu(vbRound(x), vbRound(y));
    });
}

std::unique_ptr<Jingles> installJingles(ConsolePanels& window, AudioEngineInterface& engine, JingleHooks hooks) {
    // A QPointer, so the hooks, which may outlive the console widget, see null once it is gone.
    QPointer<QWidget> owner(&window.consoleWidget());
    // A default is set only where the caller supplied no hook.
    if (!hooks.GetInput) hooks.GetInput = InputBox::inputHook(owner.data());
    // The notice is a modal box: it opens once the running handler has returned
    // (a menu's release, a drop on the editor), never inside it.
    if (!hooks.Notice)
        hooks.Notice = [owner](const QString& message) {
            afterHandler(owner, [owner, message] { QMessageBox::warning(owner.data(), QStringLiteral("Velmora"), message); });
        };
    return std::make_unique<Jingles>(window, engine, std::move(hooks));
}

}  // namespace velmora
