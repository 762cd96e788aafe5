/*
 * Builds one deck's track-info box and fills it on request. Every child is placed in twips,
 * converted to pixels. DeckLabel is a label that reports double clicks and moves and keeps its
 * colour as BGR. SeparatorPanel is the black box behind a digit row, painting the colon and point
 * marks itself. The DeckDisplay constructor makes all the children: labels, two digit rows inside
 * their panels, captions, lamps, the progress meter, the wave meters and the gain bar. The show
 * and clear methods then only push the values they are given into those widgets.
 */
#include "decks/DeckDisplay.h"

#include <QMouseEvent>
#include <algorithm>
#include <QPainter>
#include <QScrollBar>

#include "controls/DigitalNumeric.h"
#include "controls/ImageButton.h"
#include "controls/ProgMeter.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "decks/DeckContext.h"

namespace velmora {
namespace {

// Every design place here is in twips and becomes pixels only at this point.
void placeTwips(QWidget* w, int left, int top, int width, int height) { w->setGeometry(twipsRect(left, top, width, height)); }

// The box is 5055 twips wide: the labels at the left, the time digits and their
// captions, the status lamps, then a column for the meters' gain bar and, at the
// right edge under the room for their settings button, the two wave-level meters.
constexpr int kDigitsLeft = 2700;
constexpr int kLampsLeft = 4140;
constexpr int kWaveMeterLeft[2] = {4605, 4815};  // left channel, right channel
constexpr int kWaveMeterTop = 225;
constexpr int kWaveMeterWidth = 200;
constexpr int kWaveMeterHeight = 950;
constexpr int kWaveSettingsTop = 30;  // the settings button above the meters, the gain bar's top
constexpr int kGainBarLeft = 4440;     // between the status lamps and the meters

// Each object name gets the deck number as a suffix, e.g. "lblBPM_1", so the two decks' labels can
// be told apart.
DeckLabel* makeLabel(const QString& name, int deck, QWidget* parent, int left, int top, int width, int height,
                     const QString& text, qint32 colour, double points = 8.25, bool bold = false) {
    auto* l = new DeckLabel(QStringLiteral("%1_%2").arg(name).arg(deck), parent);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    l->setText(text);
    l->setForeColor(colour);
    placeTwips(l, left, top, width, height);
    return l;
}

}  // namespace

DeckLabel::DeckLabel(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setMouseTracking(true);
    // A translucent background lets the track-info box behind the label show through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Plain text keeps track titles that look like markup shown literally.
    setTextFormat(Qt::PlainText);
}

void DeckLabel::setForeColor(qint32 bgr) {
    m_foreColor = bgr;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(bgr));
    setPalette(pal);
}

void DeckLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

void DeckLabel::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved();
    // The event is still passed on after the signal, so the label's normal handling runs too.
    QLabel::mouseMoveEvent(e);
}

SeparatorPanel::SeparatorPanel(const QString& name, int widthTwips, bool withDecimalPoint, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    // The paint event fills the whole rect black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // 195 twips is the digits' own height, so the panel is exactly one row tall.
    resize(twipsToPixels(widthTwips), twipsToPixels(195));
    // The colon between hours and minutes and the one between minutes and seconds.
    m_boxes = {QRect(QPoint(350, 50), QPoint(360, 75)), QRect(QPoint(350, 125), QPoint(360, 150)),
               QRect(QPoint(770, 50), QPoint(780, 75)), QRect(QPoint(770, 125), QPoint(780, 150))};
    // The point sits at 1190 to 1200 twips, in the gap between digSecR (1020 to 1140) and digMSec
    // (from 1260). The colons likewise fall in the gaps at 300 to 420 and 720 to 840.
    if (withDecimalPoint) m_boxes.append(QRect(QPoint(1190, 145), QPoint(1200, 170)));
}

void SeparatorPanel::fillSeparators(qint32 bgr) {
    m_colour = bgr;
    update();
}

void SeparatorPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QColor c = colorFromBgr(m_colour);
    for (const QRect& b : m_boxes) {
        // A box of a few twips still shows as at least one pixel.
        const double x1 = twipsToPixelsF(b.left()), y1 = twipsToPixelsF(b.top());
        // Each mark is 10 twips wide (for example 360 - 350), which may convert to under a pixel,
        // so both sides are clamped to one.
        const double w = std::max(1.0, twipsToPixelsF(b.right() - b.left())), h = std::max(1.0, twipsToPixelsF(b.bottom() - b.top()));
        p.fillRect(QRectF(x1, y1, w, h), c);
    }
}

DeckDisplay::DeckDisplay(int deck, QWidget* trackInfo, QWidget* bpmHolder, QObject* parent)
    : QObject(parent), m_deck(deck), m_trackInfo(trackInfo) {
    const qint32 text = 0xFFFF00;  // the track labels' cyan
    m_song = makeLabel(QStringLiteral("lblCurrSongName"), deck, trackInfo, 60, 30, 2580, 240, QString(), text, 9.75, true);
    m_artist = makeLabel(QStringLiteral("lblCurrArtistName"), deck, trackInfo, 60, 270, 2580, 225, QString(), text);
    m_rating = makeLabel(QStringLiteral("lblCurrTrkRating"), deck, trackInfo, 60, 495, 1000, 210, QString(), text);
    m_category = makeLabel(QStringLiteral("lblCurrTrkCat"), deck, trackInfo, 1080, 495, 1560, 210, QString(), text);
    m_setPos = makeLabel(QStringLiteral("lblSetPos"), deck, trackInfo, 60, 705, 1500, 210,
                         QStringLiteral("00:00:00.000"), kDimColour);

    // The position panel is 1395 twips wide and fits seven digits, the last ending at 1260 + 120 =
    // 1380. The length panel is 1215 twips and fits six, ending at 1140.
    m_smtp = new SeparatorPanel(QStringLiteral("picSMTP_%1").arg(deck), 1395, true, trackInfo);
    m_smtp->move(twipsToPixels(kDigitsLeft), twipsToPixels(30));
    m_smtp2 = new SeparatorPanel(QStringLiteral("picSMTP2_%1").arg(deck), 1215, false, trackInfo);
    m_smtp2->move(twipsToPixels(kDigitsLeft), twipsToPixels(450));
    // Both rows share these lefts; the length row uses only the first six.
    const int posLefts[7] = {0, 180, 420, 600, 840, 1020, 1260};
    const char* posNames[7] = {"digHrL", "digHrR", "digMinL", "digMinR", "digSecL", "digSecR", "digMSec"};
    for (int i = 0; i < 7; ++i) {
        auto* d = new DigitalNumeric(m_smtp);
        d->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(posNames[i])).arg(deck));
        placeTwips(d, posLefts[i], 0, 120, 195);
        m_pos[size_t(i)] = d;
    }
    const char* lenNames[6] = {"digHrRemL", "digHrRemR", "digMinRemL", "digMinRemR", "digSecRemL", "digSecRemR"};
    for (int i = 0; i < 6; ++i) {
        auto* d = new DigitalNumeric(m_smtp2);
        d->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(lenNames[i])).arg(deck));
        placeTwips(d, posLefts[i], 0, 120, 195);
        m_len[size_t(i)] = d;
    }
    // Each caption sits just under its row: the position row at 30 plus 195 gives 240, and the
    // length row at 450 gives 660 after a 15-twip gap.
    m_time = makeLabel(QStringLiteral("lblTime"), deck, trackInfo, kDigitsLeft, 240, 1395, 195, QStringLiteral("P O S"), kDimColour, 6.75);
    m_timeRem = makeLabel(QStringLiteral("lblTimeRem"), deck, trackInfo, kDigitsLeft, 660, 1215, 195, QStringLiteral("LE N"), kDimColour, 6.75);

    auto lamp = [&](const QString& name, const QString& set, int top) {
        auto* b = new ImageButton(trackInfo, QStringLiteral("%1_%2").arg(name).arg(deck), deck);
        b->setStretch(true);
        placeTwips(b, kLampsLeft, top, 255, 255);
        b->showPicture(set, 0);
        return b;
    };
    // The lamps are 255 twips tall and stacked 285 apart, at 30, 315 and 600, each starting on its
    // unlit picture 0.
    m_stop = lamp(QStringLiteral("imgStop"), QStringLiteral("imgStopIcon"), 30);
    m_play = lamp(QStringLiteral("imgPlay"), QStringLiteral("imgPlayIcon"), 315);
    m_pause = lamp(QStringLiteral("imgPause"), QStringLiteral("imgPauseIcon"), 600);

    m_progMeter = new ProgMeter(trackInfo);
    m_progMeter->setObjectName(QStringLiteral("ProgMeter_%1").arg(deck));
    placeTwips(m_progMeter, 60, 915, 4020, 255);

    auto waveMeter = [&](const char* name, int channel) {
        auto* m = new VUMeter(trackInfo);
        m->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(deck));
        placeTwips(m, kWaveMeterLeft[channel], kWaveMeterTop, kWaveMeterWidth, kWaveMeterHeight);
        return m;
    };
    m_waveL = waveMeter("VUWaveLevelL", 0);
    m_waveR = waveMeter("VUWaveLevelR", 1);
    m_waveSettings = new ImageButton(trackInfo, QStringLiteral("imgWaveVUElipses"), deck);
    m_waveSettings->setObjectName(QStringLiteral("imgWaveVUElipses_%1").arg(deck));
    m_waveSettings->move(twipsToPixels(kWaveMeterLeft[0]), twipsToPixels(kWaveSettingsTop));
    m_waveSettings->showPicture(QStringLiteral("imgElip"), 0);
    // The gain runs 0 (thumb at the bottom, the start) to 75 (top), 5 a click, 4 a
    // page. A vertical scroll bar has its minimum at the top and its up arrow
    // lowers the value, so the bar holds the gain negated.
    m_gainBar = new QScrollBar(Qt::Vertical, trackInfo);
    m_gainBar->setObjectName(QStringLiteral("VScroll2_%1").arg(deck));
    // The range is -75..0 with the value 0, which is the maximum, so the thumb starts at the
    // bottom and the gain starts at 0.
    m_gainBar->setRange(-kMaxMeterGain, 0);
    m_gainBar->setSingleStep(5);
    m_gainBar->setPageStep(4);
    m_gainBar->setValue(0);
    placeTwips(m_gainBar, kGainBarLeft, kWaveSettingsTop, 135, 1150);

    // With no BPM holder given, the BPM label goes into the track-info box itself.
    QWidget* bpmParent = bpmHolder ? bpmHolder : trackInfo;
    m_bpm = makeLabel(QStringLiteral("lblBPM"), deck, bpmParent, 30, 0, 1185, 225, QStringLiteral("BPM: "), kDimColour, 8.25, true);
}

// Negation undoes the bar's flipped scale: with the thumb at the top the value is -75, so the gain
// is 75.
int DeckDisplay::meterGain() const { return -m_gainBar->value(); }

// Padding then keeping the right two: 7 gives "007" and then "07", and 123 gives "00123" and then
// "23".
QString DeckDisplay::twoDigits(int value) { return (QStringLiteral("00") + QString::number(value)).right(2); }

void DeckDisplay::showPosition(int colour, int h, int m, int s, int f) {
    const QString parts[3] = {twoDigits(h), twoDigits(m), twoDigits(s)};
    for (int i = 0; i < 3; ++i) {
        // Part i fills digits 2i and 2i+1, so the minutes go to digMinL (2) and digMinR (3).
        m_pos[size_t(2 * i)]->SetNumberValue(colour, parts[i].left(1));
        m_pos[size_t(2 * i + 1)]->SetNumberValue(colour, parts[i].right(1));
    }
    // Only the first character of `f` is shown: 456 and 45 both show 4, and 5 shows 5.
    m_pos[6]->SetNumberValue(colour, QString::number(f).left(1));
}

void DeckDisplay::showLength(int colour, int h, int m, int s) {
    const QString parts[3] = {twoDigits(h), twoDigits(m), twoDigits(s)};
    for (int i = 0; i < 3; ++i) {
        m_len[size_t(2 * i)]->SetNumberValue(colour, parts[i].left(1));
        m_len[size_t(2 * i + 1)]->SetNumberValue(colour, parts[i].right(1));
    }
}

void DeckDisplay::showLamps(int stop, int play, int pause) {
    m_stop->showPicture(QStringLiteral("imgStopIcon"), stop);
    m_play->showPicture(QStringLiteral("imgPlayIcon"), play);
    m_pause->showPicture(QStringLiteral("imgPauseIcon"), pause);
}

void DeckDisplay::showPauseLamp(int lit) { m_pause->showPicture(QStringLiteral("imgPauseIcon"), lit); }

void DeckDisplay::clearTrackLabels() {
    // Only the four track labels are emptied, with their tips. The position label and captions
    // keep their text, and the BPM label goes back to its bare caption.
    for (DeckLabel* l : {m_song, m_artist, m_rating, m_category}) {
        l->clear();
        l->setToolTip(QString());
    }
    m_bpm->setText(QStringLiteral("BPM: "));
}

void DeckDisplay::showTrackDetails(const QString& song, const QString& artist, const QString& rating,
                                   const QString& category) {
    m_song->setText(song);
    m_song->setToolTip(song);
    m_artist->setText(artist);
    m_artist->setToolTip(artist);
    m_rating->setText(QStringLiteral("Rat: ") + rating);
    m_rating->setToolTip(QStringLiteral("Rating: ") + rating);
    // The box has room for ten characters.
    m_category->setText((QStringLiteral("Cat: ") + category).left(10));
    m_category->setToolTip(QStringLiteral("Category: ") + category);
}

}  // namespace velmora
