/*
 * Builds the VU meter settings dialog and keeps its two sliders, four colour buttons and preview
 * strip bound to one meter family's settings record. DisplayVUSettings picks the family and shows
 * the dialog; activation and each change repaint the preview from that record. A slider move turns
 * the gain into an LED pitch or size, stores it in the record and pushes it to the family's meters
 * at once. A colour button defers a chooser to the event loop and writes its answer into the
 * record of the family shown at click time.
 */
#include "shell/VUSettingsDialog.h"

#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <cmath>

#include "controls/VEQFader.h"
#include "controls/VUMeter.h"
#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/PlaceTwips.h"
#include "skin/console/SkinRoutines.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

namespace {
const QString kModule = QStringLiteral("frmVUMeterSettings");
constexpr int kPreviewWidth = 255;
constexpr int kPreviewHeight = 1455;
// The preview gets a separator line every 100 twips from the top: over the 1455-twip height that
// is 15 lines, at 0 through 1400.
constexpr int kSeparatorStep = 100;


std::optional<qint32> askColour(qint32 initial) {
    const QColor chosen = QColorDialog::getColor(colorFromBgr(initial), nullptr, QStringLiteral("LED Colour"));
    if (!chosen.isValid()) return std::nullopt;
    // Packs the chosen colour back into &HBBGGRR, with red in the low byte and blue in the third;
    // an invalid colour means the user cancelled.
    return qint32(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}
}  // namespace

qint16 ledPitchFromGain(qint16 gain) {
    // Maps gain -100..100 onto 0..10, and nearbyint rounds half to even under the default rounding
    // mode. Gain -70 gives 1.5 and becomes 2; gain -90 gives 0.5, becomes 0 and is lifted to the
    // minimum of 1.
    const double pitch = std::nearbyint((double(gain) + 100.0) / 200.0 * 10.0);
    return qint16(pitch < 1 ? 1 : pitch);
}

qint16 ledSizeFromGain(qint16 gain, VUFamily family) {
    const double scale = family == VolumeMeters ? 120.0 : 31.0;
    // Gain 100 gives the full 31 or 120 LEDs. Gain 0 gives 15.5 for a wave-level meter, rounded to
    // 16, and 60 for a volume meter.
    return qint16(std::nearbyint((double(gain) + 100.0) / 200.0 * scale));
}

VUSettingsDialog::VUSettingsDialog(VUSettingsHooks hooks, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("frmVUMeterSettings"));
    setWindowTitle(QStringLiteral("VU Meter Settings"));
    setFixedSize(twipsToPixels(3120), twipsToPixels(1980));
    // An empty hook falls back to the standard colour dialog, so chooseColourFor can always call
    // it.
    if (!m_hooks.chooseColour) m_hooks.chooseColour = askColour;

    m_back = new PaintedPanel(this);
    m_back->setGeometry(rect());
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPointSizeF(8.25);
    captionFont.setBold(true);
    auto caption = [&](const QString& name, const QString& text, int left, int top, int width, int height) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(captionFont);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        l->setAttribute(Qt::WA_TranslucentBackground);
        placeTwips(l, left, top, width, height);
    };
    // One line each, above the sliders and buttons, wide enough for the widest
    // sans-serif bold a Linux desktop puts in place of "MS Sans Serif".
    caption(QStringLiteral("lblLEDSize"), QStringLiteral(" LED Size"), 0, 60, 900, 285);
    caption(QStringLiteral("lblLEDPitch"), QStringLiteral("LED Pitch"), 945, 60, 900, 285);
    caption(QStringLiteral("lblColour"), QStringLiteral("LED Colour"), 1920, 60, 1140, 285);

    m_ledSize = new VEQFader(this);
    m_ledSize->setObjectName(QStringLiteral("LEDSize"));
    placeTwips(m_ledSize, 300, 360, 255, 1575);
    m_ledPitch = new VEQFader(this);
    m_ledPitch->setObjectName(QStringLiteral("LEDPitch"));
    placeTwips(m_ledPitch, 1080, 360, 255, 1575);
    connect(m_ledSize, &VEQFader::EQBandChanged, this, [this] { LEDSize_EQBandChanged(); });
    connect(m_ledPitch, &VEQFader::EQBandChanged, this, [this] { LEDPitch_EQBandChanged(); });

    // The buttons in the order of the preview's bands, top to bottom.
    struct Row {
        int index;
        const char* caption;
        int top;
    };
    // The index is the button's slot in m_colourButtons and in the field order of chooseColourFor
    // (0 Back, 1 Low, 2 Mid, 3 High). The top follows the preview's bands, which run Back, High,
    // Mid, Low downwards.
    const Row rows[] = {{0, "Back", 360}, {3, "High", 720}, {2, "Mid", 1080}, {1, "Low", 1440}};
    m_colourButtons.resize(4);
    for (const Row& r : rows) {
        auto* b = new QPushButton(QString::fromLatin1(r.caption), this);
        b->setObjectName(QStringLiteral("cmdColor_%1").arg(r.index));
        placeTwips(b, 1920, r.top, 735, 365);
        const int index = r.index;
        connect(b, &QPushButton::clicked, this, [this, index] { cmdColor_Click(index); });
        m_colourButtons[r.index] = b;
    }
    m_preview = new PaintedPanel(this, Qt::black);
    m_preview->setObjectName(QStringLiteral("picVUColor"));
    placeTwips(m_preview, 2700, 360, kPreviewWidth, kPreviewHeight);
}

VUSettings* VUSettingsDialog::recordOf(VUFamily family) {
    if (family == VolumeMeters) return &gVUVolSettings;
    if (family == WaveLevelMeters) return &gVUMeterSettings;
    return nullptr;
}

QVector<VUMeter*> VUSettingsDialog::familyMeters(VUFamily family) const {
    QVector<VUMeter*> meters = m_hooks.meters ? m_hooks.meters(family) : QVector<VUMeter*>();
    // An empty hook gives no meters, and null entries are dropped so callers can call into every
    // meter without checks.
    meters.removeAll(nullptr);
    return meters;
}

void VUSettingsDialog::DisplayVUSettings(VUFamily whichVU) {
    trapped(kModule, QStringLiteral("DisplayVUSettings"), [&] {
        m_whichVU = whichVU;
        show();
        raise();
        activateWindow();
        // The sliders stand at fixed places whatever the stored values: size at
        // its top, pitch at its bottom. Setting them applies nothing.
        m_ledSize->setCurrGain(100);
        m_ledPitch->setCurrGain(-100);
        ColorSagPLeBox();
    });
}

bool VUSettingsDialog::event(QEvent* e) {
    // The base class handles the event first. The repaint then runs on showing and on each
    // reactivation, so colours changed elsewhere appear when the dialog regains focus; the handled
    // flag is passed on unchanged.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        trapped(kModule, QStringLiteral("Form_Activate"), [&] {
            ColorSagPLeBox();
            m_back->setGeometry(rect());
            ColorBackground(*m_back);
        });
    }
    return handled;
}

void VUSettingsDialog::ColorSagPLeBox() {
    trapped(kModule, QStringLiteral("ColorSagPLeBox"), [&] {
        // Any family other than the volume meters shows the wave-level record.
        const VUSettings& shown = m_whichVU == VolumeMeters ? gVUVolSettings : gVUMeterSettings;
        TwipCanvas& c = m_preview->canvas();
        const int height = vbRound(m_preview->heightTwips());
        const int right = kPreviewWidth;
        // Bands from the top: background 0-200 twips, high 201-400, mid 401-600, low from 601 to
        // the panel's bottom.
        c.fillBox(0, 0, right, 200, colorFromBgr(shown.BackColor));
        c.fillBox(0, 201, right, 400, colorFromBgr(shown.HighColor));
        c.fillBox(0, 401, right, 600, colorFromBgr(shown.MidColor));
        c.fillBox(0, 601, right, height, colorFromBgr(shown.LowColor));
        // The LED separators every 100 twips, whatever the size or pitch.
        for (int y = 0; y < height; y += kSeparatorStep) c.line(0, y, right, y, Qt::black);
        m_preview->canvasChanged();
    });
}

void VUSettingsDialog::cmdColor_Click(int index) {
    // The family is captured now, so a DisplayVUSettings call for another family before the
    // deferred chooser runs cannot redirect the colour.
    afterHandler(this, [this, index, family = m_whichVU] { chooseColourFor(index, family); });
}

void VUSettingsDialog::chooseColourFor(int index, VUFamily family) {
    trapped(kModule, QStringLiteral("cmdColor_Click"), [&] {
        // Guards the dialog across the modal chooser. The records are globals and keep the new
        // colour even if the dialog is deleted meanwhile, but nothing that touches the dialog may
        // run then.
        const QPointer<VUSettingsDialog> self(this);
        VUSettings* settings = recordOf(family);
        // An unknown family or an index outside 0..3 skips the chooser and only repaints the
        // preview.
        if (settings && index >= 0 && index <= 3) {
            qint32* fields[4] = {&settings->BackColor, &settings->LowColor, &settings->MidColor, &settings->HighColor};
            // Held apart from the dialog, which may close while the chooser waits.
            const auto choose = m_hooks.chooseColour;
            const std::optional<qint32> colour = choose(*fields[index]);
            // A cancelled chooser changes nothing.
            if (colour) *fields[index] = *colour;
            if (!self) return;
            // The level colours reach the meters at their next level update; the background now.
            if (colour && index == 0)
                for (VUMeter* m : familyMeters(family)) m->SetMeterBackgroundColor(settings->BackColor);
        }
        ColorSagPLeBox();
    });
}

void VUSettingsDialog::LEDPitch_EQBandChanged() {
    trapped(kModule, QStringLiteral("LEDPitch_EQBandChanged"), [&] {
        VUSettings* settings = record();
        if (!settings) return;
        settings->LEDPitch = ledPitchFromGain(m_ledPitch->CurrGain());
        // Each meter gets the new pitch at once, unlike the level colours.
        for (VUMeter* m : familyMeters(m_whichVU)) m->SetLEDPitch(settings->LEDPitch);
    });
}

void VUSettingsDialog::LEDSize_EQBandChanged() {
    trapped(kModule, QStringLiteral("LEDSize_EQBandChanged"), [&] {
        VUSettings* settings = record();
        if (!settings) return;
        // The size scale depends on the family, so the slider's top gives 31 LEDs on a wave-level
        // meter and 120 on a volume meter.
        settings->LEDSize = ledSizeFromGain(m_ledSize->CurrGain(), m_whichVU);
        for (VUMeter* m : familyMeters(m_whichVU)) m->SetLEDSize(settings->LEDSize);
    });
}

}  // namespace velmora
