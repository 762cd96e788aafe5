/*
 * Builds and runs the options dialog: three painted pages switched by three page labels, with
 * eight option boxes, two speed boxes, two number boxes and four output-device lists on them. The
 * constructor builds the widgets and then fills them from gGlobalParams, gSpeedMethod and the
 * audio engine. Widgets are read back only when OK is clicked: SetGPs runs first, and SetDevices
 * runs only if SetGPs stored. Each device list keeps a parallel m_entries vector, so a combo row
 * maps back to the server's device index and name. Each handler runs its body inside trapped,
 * named by module and handler.
 */
#include "shell/OptionsDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "audio/AudioEngineInterface.h"
#include "controls/CheckLabel.h"
#include "controls/LabelButton.h"
#include "core/ErrorLog.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/PlaceTwips.h"
#include "skin/console/ConsoleSkin.h"
#include "skin/console/SkinRoutines.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

namespace {
// Module name given to trapped and LogError by every handler in this file.
const QString kModule = QStringLiteral("frmOptions");
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kSelectedAtLoad = 200;  // &H0000C8
constexpr qint32 kSelectedPage = 255;    // &H0000FF
// lblButton index of the first page button. Page button b shows page b - 2, so this one stands for
// page 0, the only page visible at load.
constexpr int kFirstPageButton = 2;


// Bold Arial at a fractional point size, shared by the buttons and the option captions.
QFont arialBold(double points) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// The option each check box shows, in index order, with its caption and place.
struct OptionRow {
    // page indexes m_pages (0 or 1), and the positions are twips within that page.
    int page, boxLeft, boxTop, captionLeft, captionTop;
    const char* caption;
    // Pointer to the GlobalParams member that the box reads in GetGPs and writes in SetGPs.
    VbBool GlobalParams::*field;
};
// The array index is both the chlGP index and the lblGP caption index. Rows 0, 6 and 7 sit on page
// 1; the rest are on page 0.
const OptionRow kOptionRows[8] = {
    {1, 120, 240, 540, 300, "Start Playback on Autofade", &GlobalParams::StartDeckOnFade},
    {0, 420, 540, 840, 600, "Auto-Save Volume Changes", &GlobalParams::AutoSaveVolChanges},
    {0, 420, 960, 840, 1020, "Auto-Load Volume Changes", &GlobalParams::AutoLoadVolChanges},
    {0, 420, 1380, 840, 1440, "Auto-Save EQ Changes", &GlobalParams::AutoSaveEQChanges},
    {0, 420, 1800, 840, 1860, "Auto-Load EQ Changes", &GlobalParams::AutoLoadEQChanges},
    {0, 420, 2280, 840, 2340, "Track Specific EQ ", &GlobalParams::PerTrackEQ},
    {1, 120, 660, 540, 720, "Stop Device Change During PA Playback", &GlobalParams::PreventOutputChgOnPlaying},
    {1, 120, 1080, 540, 1140, "Auto-Switch Output To PA On Play", &GlobalParams::SwitchOutputToPAOnPlay},
};
}  // namespace

OptionsDialog::OptionsDialog(AudioEngineInterface& engine, OptionsHooks hooks, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_engine(engine),
      m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The fixed size is given in twips and converted to pixels. With WA_DeleteOnClose, Done or the
    // close box deletes the dialog.
    setFixedSize(twipsToPixels(5040), twipsToPixels(4125));
    setMouseTracking(true);
    // The order matters. The pages must exist before the options are placed on them, and GetGPs
    // and GetDevices write into widgets that the build steps create.
    trapped(kModule, QStringLiteral("Form_Load"), [&] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colorFromBgr(0x141414));
        setPalette(pal);
        setAutoFillBackground(true);
        buildPages();
        buildButtons();
        buildOptions();
        GetGPs();
        GetDevices();
    });
}

void OptionsDialog::buildPages() {
    for (int i = 0; i < 3; ++i) {
        auto* page = new PaintedPanel(this, colorFromBgr(0x141414));
        page->setObjectName(QStringLiteral("picOptions_%1").arg(i));
        // All three pages share one place, and page 2 is 60 twips taller. Only page 0 starts
        // visible, which matches the page button marked at load.
        placeTwips(page, 240, 420, 4515, i == 2 ? 3195 : 3135);
        page->setVisible(i == 0);
        ColorBackground(*page);
        m_pages.push_back(page);
    }
}

void OptionsDialog::buildButtons() {
    const QCursor hand = ConsoleSkin::instance().handCursor();
    struct Row {
        int index;
        const char* caption;
        int left, top;
        double points;
    };
    const Row rows[] = {{0, "OK", 1980, 3705, 12},
                        {1, "Done", 2655, 3705, 12},
                        {2, "Recall Options", 240, 60, 9.75},
                        {3, "General Options", 1800, 60, 9.75},
                        {4, "Sound Cards", 3600, 60, 9.75}};
    // The vector is sized first so each row is stored at its own index, whatever the order of
    // rows.
    m_buttons.resize(5);
    for (const Row& r : rows) {
        auto* b = new LabelButton(QStringLiteral("lblButton"), r.index, QString::fromLatin1(r.caption), this);
        b->setFont(arialBold(r.points));
        b->setForeColor(kWhite);
        b->setCursor(hand);
        b->adjustSize();
        // Only OK (0) and Done (1) are centred and get hover colouring. The page buttons (2..4)
        // change colour only when chosen.
        if (r.index < 2) b->setAlignment(Qt::AlignCenter);
        b->move(twipsToPixels(r.left), twipsToPixels(r.top));
        m_buttons[r.index] = b;
        const int index = r.index;
        // The index is copied into the lambda, so each button reports its own index to
        // lblButton_Click.
        connect(b, &LabelButton::clicked, this, [this, index] { lblButton_Click(index); });
        if (index < 2) connect(b, &LabelButton::mouseMoved, this, [this, b] { HighlightLabel(b, 0); });
    }
    // The page shown at load is marked selected: red, no hand, skipped by the hover colouring.
    m_buttons[kFirstPageButton]->setForeColor(kSelectedAtLoad);
    m_chosenPageButton = kFirstPageButton;
    m_buttons[kFirstPageButton]->setCursor(Qt::ArrowCursor);

    // Holds SetGPs's refusal text. It is created here, late in the build, so message() checks for
    // null.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(7.5);
    m_message->setFont(f);
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(0x8080FF));
    m_message->setPalette(pal);
    placeTwips(m_message, 120, 3600, 1800, 500);
}

void OptionsDialog::buildOptions() {
    // Captions are plain QLabels named with the lblGP index the caller gives. They are not kept,
    // and only the boxes are stored.
    auto caption = [this](int page, int index, const QString& text, int left, int top) {
        auto* l = new QLabel(text, m_pages.at(page));
        l->setObjectName(QStringLiteral("lblGP_%1").arg(index));
        l->setFont(arialBold(9.75));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        l->adjustSize();
        l->move(twipsToPixels(left), twipsToPixels(top));
        return l;
    };
    auto box = [this](int page, const QString& name, int left, int top) {
        auto* c = new CheckLabel(m_pages.at(page));
        c->setObjectName(name);
        placeTwips(c, left, top, 285, 315);
        return c;
    };
    for (int i = 0; i < 8; ++i) {
        const OptionRow& r = kOptionRows[i];
        m_chlGP.push_back(box(r.page, QStringLiteral("chlGP_%1").arg(i), r.boxLeft, r.boxTop));
        caption(r.page, i, QString::fromLatin1(r.caption), r.captionLeft, r.captionTop);
    }
    caption(1, 16, QStringLiteral("Speed Method:"), 180, 1560);
    caption(1, 14, QStringLiteral("Stretch"), 2040, 1560);
    caption(1, 15, QStringLiteral("Pitch"), 3120, 1560);
    for (int i = 0; i < 2; ++i) {
        CheckLabel* c = box(1, QStringLiteral("chlSpeed_%1").arg(i), i == 0 ? 1680 : 2760, 1500);
        // Each speed box reports its index to chlSpeed_SelectChange, which keeps exactly one box
        // ticked.
        connect(c, &CheckLabel::SelectChange, this, [this, i] { chlSpeed_SelectChange(i); });
        m_chlSpeed.push_back(c);
    }
    caption(1, 8, QStringLiteral("Track End Warning Period (Seconds)"), 780, 2100);
    caption(1, 9, QStringLiteral("Manual BPM Beat Count"), 780, 2580);
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(m_pages.at(1));
        t->setObjectName(QStringLiteral("txtGP_%1").arg(i));
        placeTwips(t, 240, i == 0 ? 2100 : 2580, 495, 285);
        // The dialog filters these boxes to catch FocusOut (see eventFilter), which puts the
        // stored value back into a box whose text is no number.
        t->installEventFilter(this);
        m_txtGP.push_back(t);
    }
    const char* deviceCaptions[kDeviceLists] = {"Deck 1 Output", "Deck 2 Output", "Jingles Output", "Monitor Output"};
    for (int k = 0; k < kDeviceLists; ++k) {
        // Each list sits 600 twips below the last. For example, k = 3 puts the caption at top 2460
        // and the list at top 2400.
        caption(2, 10 + k, QString::fromLatin1(deviceCaptions[k]), 180, 660 + 600 * k);
        auto* list = new QComboBox(m_pages.at(2));
        list->setObjectName(QStringLiteral("cboOutputDevices_%1").arg(k));
        list->setEditable(false);
        placeTwips(list, 1680, 600 + 600 * k, 2715, 315);
        m_devices.push_back(list);
    }
}

// Empty while the label is missing, as when building stopped before buildButtons made it.
QString OptionsDialog::message() const { return m_message ? m_message->text() : QString(); }

void OptionsDialog::GetGPs() {
    trapped(kModule, QStringLiteral("GetGPs"), [&] {
        // A box is ticked for any stored value other than kVbFalse.
        for (int i = 0; i < 8; ++i) m_chlGP[i]->setSelected(gGlobalParams.*kOptionRows[i].field != kVbFalse);
        m_txtGP[0]->setText(QString::number(gGlobalParams.TrkEndWrnPrd));
        m_txtGP[1]->setText(QString::number(gGlobalParams.BPMBeats));
        // A speed method that is neither value leaves both boxes as they were built.
        if (gSpeedMethod == SpeedStretch) {
            m_chlSpeed[0]->setSelected(true);
            m_chlSpeed[1]->setSelected(false);
        } else if (gSpeedMethod == SpeedPitch) {
            m_chlSpeed[0]->setSelected(false);
            m_chlSpeed[1]->setSelected(true);
        }
    });
}

void OptionsDialog::GetDevices() {
    trapped(kModule, QStringLiteral("GetDevices"), [&] {
        // The engine's count is narrowed to qint16 before use.
        const int count = qint16(m_engine.GetOutputDeviceCount());
        for (int k = 0; k < kDeviceLists; ++k) {
            // The same device list is built for each of the four combos. m_entries[k] is kept in
            // step, so row r of combo k stands for m_entries[k][r].
            m_entries[size_t(k)] = listOutputDevices(count, [this](int i) { return m_engine.GetOutputDeviceName(i); });
            for (const DeviceEntry& e : m_entries[size_t(k)]) m_devices[k]->addItem(e.name, e.index);
        }
        // A stored device missing from the server's list leaves only its own
        // list without a selection; the other lists still show theirs.
        for (int k = 0; k < kDeviceLists; ++k) {
            // The stored server index of list k is turned into a name and matched by name. Rows
            // skip blank names, so row numbers can differ from server indices.
            const QString name = m_engine.GetOutputDeviceName(*hardwareIndexField(k)).trimmed();
            const int row = rowOfDevice(m_entries[size_t(k)], name);
            // A row of -1 clears the combo's selection.
            m_devices[k]->setCurrentIndex(row);
            if (row < 0)
                LogError(kModule, QStringLiteral("GetDevices"), ErrInvalidArgument,
                         QStringLiteral("No output device named \"%1\" for list %2").arg(name).arg(k));
        }
    });
}

bool OptionsDialog::SetGPs() {
    bool stored = false;
    trapped(kModule, QStringLiteral("SetGPs"), [&] {
        // Both numbers are read before anything is stored, so a refused one
        // leaves every setting as it was.
        const OptionNumbersResult numbers = readOptionNumbers(m_txtGP[0]->text(), m_txtGP[1]->text());
        // The message is set on every OK, so a successful OK clears an earlier refusal, because
        // readOptionNumbers leaves the message empty.
        m_message->setText(numbers.message);
        // Raising ends the block before anything is stored. `stored` then stays false, and
        // lblButton_Click skips SetDevices.
        if (!numbers.numbers) velmora::raise(ErrOverflow, numbers.message);
        for (int i = 0; i < 8; ++i) gGlobalParams.*kOptionRows[i].field = m_chlGP[i]->Selected() ? kVbTrue : kVbFalse;
        gGlobalParams.TrkEndWrnPrd = numbers.numbers->trkEndWrnPrd;
        gGlobalParams.BPMBeats = numbers.numbers->bpmBeats;
        stored = true;
    });
    return stored;
}

void OptionsDialog::SetDevices() {
    trapped(kModule, QStringLiteral("SetDevices"), [&] {
        // A list with no current row, or a row past its m_entries, stays empty and is not stored.
        std::array<std::optional<DeviceEntry>, kDeviceLists> chosen;
        for (int k = 0; k < kDeviceLists; ++k) {
            const int row = m_devices[k]->currentIndex();
            if (row >= 0 && row < m_entries[size_t(k)].size()) chosen[size_t(k)] = m_entries[size_t(k)].at(row);
        }
        const std::array<bool, kDeviceLists> stored = storeChosenDevices(chosen);
        // Each player goes to the device of the route it is on now: a deck or
        // the jingle pad switched to the monitor stays there. The monitor device
        // also serves every player on the monitor, so a new one rebinds those.
        for (int player = 0; player < 4; ++player) {
            const PlayerRoute route = m_hooks.routeOf ? m_hooks.routeOf(player) : PlayerRoute::PA;
            // Player 3 and any player routed to the monitor use list 3. For example, player 1 on
            // the monitor is skipped when no monitor row was chosen, even if list 1 was stored.
            const int list = player == 3 || route == PlayerRoute::Monitor ? 3 : player;
            if (!stored[size_t(list)]) continue;
            // deviceForPlayer reads gHardware just after storeChosenDevices wrote the new indices
            // into it.
            m_engine.SetOutputDevice(player, deviceForPlayer(player, route, gHardware));
        }
    });
}

void OptionsDialog::lblButton_Click(int index) {
    trapped(kModule, QStringLiteral("lblButton_Click"), [&] {
        if (index == 0) {
            // OK stores but leaves the dialog open.
            if (SetGPs()) SetDevices();
            return;
        }
        if (index == 1) {
            // Done closes without storing, and WA_DeleteOnClose then deletes the dialog.
            close();
            return;
        }
        if (index < 2 || index > 4) return;
        const QCursor hand = ConsoleSkin::instance().handCursor();
        m_chosenPageButton = index;
        // The chosen page button gets kSelectedPage and the arrow cursor; the others get white and
        // the hand. Only the chosen page is shown.
        for (int b = 2; b <= 4; ++b) {
            const bool chosen = b == index;
            m_buttons[b]->setForeColor(chosen ? kSelectedPage : kWhite);
            if (chosen)
                m_buttons[b]->setCursor(Qt::ArrowCursor);
            else
                m_buttons[b]->setCursor(hand);
            m_pages[b - 2]->setVisible(chosen);
        }
    });
}

void OptionsDialog::chlSpeed_SelectChange(int index) {
    trapped(kModule, QStringLiteral("chlSpeed_SelectChange"), [&] {
        // The box clicked decides the method and shows its tick, even when the click
        // took a tick away: one box is always ticked, the method in force.
        gSpeedMethod = index == 0 ? SpeedStretch : SpeedPitch;
        m_chlSpeed[index]->setSelected(true);
        m_chlSpeed[index == 0 ? 1 : 0]->setSelected(false);
    });
}

void OptionsDialog::txtGP_LostFocus(int index) {
    trapped(kModule, QStringLiteral("txtGP_LostFocus"), [&] {
        // The fallback is the value in memory, which is what OK last stored or what was read at
        // load.
        const int stored = index == 0 ? int(gGlobalParams.TrkEndWrnPrd) : int(gGlobalParams.BPMBeats);
        m_txtGP[index]->setText(numberBoxOnLeave(m_txtGP[index]->text(), stored));
    });
}

void OptionsDialog::HighlightLabel(const LabelButton* over, qint32 colour) {
    trapped(kModule, QStringLiteral("HighlightLabel"), [&] {
        // Only one call in three recolours: the counter runs 0, 1, 2 and back to 0, and colouring
        // happens at 0. All buttons except the chosen page button are recoloured. `over` gets
        // `colour`, or the menu highlight colour when colour is 0, and the rest get the menu fore
        // colour.
        if (m_highlightCount == 0) {
            const LabelButton* chosen = m_buttons.value(m_chosenPageButton);
            for (LabelButton* b : std::as_const(m_buttons)) {
                if (!b->parentWidget()->isVisible() || b == chosen) continue;
                b->setForeColor(b == over ? (colour != 0 ? colour : gGlobalColors.MenuHighlightCol) : gGlobalColors.MenuForeCol);
            }
        }
        m_highlightCount = m_highlightCount >= 2 ? 0 : qint16(m_highlightCount + 1);
    });
}

// A move over the dialog itself passes null, which on a recolouring call returns every button
// except the chosen page button to the plain colour.
void OptionsDialog::mouseMoveEvent(QMouseEvent*) { HighlightLabel(nullptr, 0); }

void OptionsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the dialog on its owner's geometry each time it is shown.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* e) {
    // Any number box losing focus runs txtGP_LostFocus with its index. The event still goes on to
    // QDialog.
    if (e->type() == QEvent::FocusOut)
        for (int i = 0; i < m_txtGP.size(); ++i)
            if (watched == m_txtGP[i]) txtGP_LostFocus(i);
    return QDialog::eventFilter(watched, e);
}

}  // namespace velmora
