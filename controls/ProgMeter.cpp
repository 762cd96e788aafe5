#include "controls/ProgMeter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Trap.h"
#include "core/Units.h"
#include "skin/meters/ProgMeterArt.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("ProgMeter");
constexpr int kTileCount = 12;
constexpr double kTileWidthTwips = skin::kGridTileWidth * kTwipsPerPixel;
constexpr double kPointerWidthTwips = skin::kRangePointerWidth * kTwipsPerPixel;
constexpr qint32 kDesignBackColour = 0x352900;

// A rounded product that does not fit 32 bits is held at the nearest end.
qint32 roundTo32(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    if (r > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r);
}
}  // namespace

ProgMeter::ProgMeter(QWidget* parent) : QWidget(parent) {
    resize(twipsToPixels(4335), twipsToPixels(195));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_backColour = colorFromBgr(kDesignBackColour);
    m_lowColour = m_highColour = m_backColour;
    m_tileLeftsTwips.push_back(0);  // imgGrid(0) exists at creation
}

double ProgMeter::widthTwips() const { return double(width()) * kTwipsPerPixel; }

double ProgMeter::ScaleWidth() const { return m_scaleWidth.value_or(widthTwips()); }

double ProgMeter::unitsToPixels(double units) const {
    const double sw = ScaleWidth();
    return sw > 0 ? units * width() / sw : 0.0;
}

double ProgMeter::PointerPosition(int which) const {
    return m_pointers[which & 1].left + kPointerWidthTwips * ScaleWidth() / std::max(1.0, widthTwips()) / 2;
}

void ProgMeter::clearBar() {
    syncBarSize();
    m_bar.fill(m_backColour);
}

// A filled box from x1 to x2 (meter units, both ends included), from the top to the bottom.
void ProgMeter::fillBox(double x1, double x2, const QColor& colour) {
    syncBarSize();
    if (m_bar.isNull()) return;
    const double lo = std::min(x1, x2), hi = std::max(x1, x2);
    const double first = std::floor(unitsToPixels(lo)), last = std::floor(unitsToPixels(hi));
    if (last < 0 || first > m_bar.width() - 1) return;
    const int c1 = int(std::max(0.0, first)), c2 = int(std::min<double>(m_bar.width() - 1, last));
    QPainter p(&m_bar);
    p.fillRect(QRect(c1, 0, c2 - c1 + 1, m_bar.height()), colour);
}

void ProgMeter::Prog(qint32 ProgLevel) {
    trapped(kModule, QStringLiteral("Prog"), [&] {
        if (ProgLevel < 0) return;
        const qint64 ahead = qint64(ProgLevel) - m_lastDrawn;
        if (!(ahead >= 500 || ProgLevel <= m_lastDrawn)) return;
        clearBar();
        if (ProgLevel > m_warningPoint) {
            fillBox(1, double(ProgLevel) - 1, m_lowColour);
            fillBox(double(m_warningPoint) + 1, ProgLevel, m_highColour);
        } else {
            fillBox(1, ProgLevel, m_lowColour);
        }
        m_lastDrawn = ProgLevel;
        update();
    });
}

void ProgMeter::SetMeterParams(qint32 ScaleWidth, qint32 BackColor, qint32 LowColor, qint32 HighColor,
                               qint32 WarningPoint) {
    trapped(kModule, QStringLiteral("SetMeterParams"), [&] {
        m_backColour = colorFromBgr(BackColor);
        clearBar();
        m_lowColour = colorFromBgr(LowColor);
        m_highColour = colorFromBgr(HighColor);
        m_warningPoint = WarningPoint;
        m_tileLeftsTwips.clear();
        for (int n = 0; n < kTileCount; ++n) m_tileLeftsTwips.push_back(n * kTileWidthTwips);
        m_pointers[0].visible = m_pointers[1].visible = false;
        update();
        // A scale of no width would make every position a division by zero: keep the old one.
        if (ScaleWidth <= 0)
            velmora::raise(ErrInvalidArgument, QStringLiteral("Invalid scale width %1; the previous scale is kept").arg(ScaleWidth));
        m_scaleWidth = double(ScaleWidth);
    });
}

void ProgMeter::InitializeComponent(qint16 Instance) {
    trapped(kModule, QStringLiteral("InitializeComponent"), [&] {
        if (Instance < 0 || Instance > 1)
            velmora::raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range (deck %1)").arg(Instance));
        m_instance = Instance;
    });
}

bool ProgMeter::armed() const { return m_armed && m_armed(); }

int ProgMeter::tileAt(double xPixels) const {
    const double twips = std::floor(xPixels) * kTwipsPerPixel;
    if (twips < 0) return -1;
    const auto n = static_cast<std::size_t>(twips / kTileWidthTwips);
    return n < m_tileLeftsTwips.size() ? int(n) : -1;
}

// The tile's left edge plus the in-tile offset (twips) converted to meter units.
float ProgMeter::positionOf(int tile, double xPixels) const {
    const double w = widthTwips();
    if (w <= 0) velmora::raise(ErrInvalidArgument, QStringLiteral("The meter has no width"));
    const double sw = ScaleWidth();
    const double leftTwips = m_tileLeftsTwips.at(static_cast<std::size_t>(tile));
    const double inTile = std::floor(xPixels) * kTwipsPerPixel - leftTwips;
    return static_cast<float>(leftTwips * sw / w + roundTo32(inTile * sw / w));
}

void ProgMeter::placePointer(int which, float position) {
    const double halfWidthUnits = kPointerWidthTwips * ScaleWidth() / std::max(1.0, widthTwips()) / 2;
    m_pointers[which].left = double(position) - halfWidthUnits;
    m_pointers[which].visible = true;
}

void ProgMeter::mousePressEvent(QMouseEvent* event) {
    trapped(kModule, QStringLiteral("imgGrid_MouseDown"), [&] {
        const double x = event->position().x();
        if (m_captureTile < 0) m_captureTile = tileAt(x);
        if (m_captureTile < 0) return;  // no tile under the pointer: nothing takes the press
        const float position = positionOf(m_captureTile, x);
        emit MouseDown(position);
        m_startX = position;
        if (armed()) {
            placePointer(0, position);
            m_pointers[1].visible = false;
            update();
        }
    });
}

void ProgMeter::mouseMoveEvent(QMouseEvent* event) {
    trapped(kModule, QStringLiteral("imgGrid_MouseMove"), [&] {
        const double x = event->position().x();
        // While a button is held the tile that took the press keeps reporting.
        const int tile = m_captureTile >= 0 ? m_captureTile : tileAt(x);
        if (tile < 0) return;
        emit MouseMove(positionOf(tile, x));
    });
}

void ProgMeter::mouseReleaseEvent(QMouseEvent* event) {
    const int tile = m_captureTile;
    if (event->buttons() == Qt::NoButton) m_captureTile = -1;
    if (tile < 0) return;
    trapped(kModule, QStringLiteral("imgGrid_MouseUp"), [&] {
        const float position = positionOf(tile, event->position().x());
        qint16 timerInterval = 0;
        if (armed()) {
            if (position < m_startX) {
                m_pointers[0].visible = m_pointers[1].visible = false;
            } else {
                placePointer(1, position);
                // A span past 16 bits (about 54.6 minutes) is held at the longest interval.
                const double interval = std::nearbyint((double(position) - double(m_startX)) / 100.0);
                timerInterval = static_cast<qint16>(std::min(interval, 32767.0));
            }
            update();
        }
        emit MouseUp(position, timerInterval, m_startX);
    });
}

// Hidden widgets get their resize events late, so the image follows the size on use.
// The drawing survives a resize: the old image is kept at the top left.
void ProgMeter::syncBarSize() const {
    if (m_bar.size() == size()) return;
    QImage bar(size(), QImage::Format_RGB32);
    bar.fill(m_backColour);
    if (!m_bar.isNull() && !bar.isNull()) {
        QPainter p(&bar);
        p.drawImage(0, 0, m_bar);
    }
    m_bar = bar;
}

const QImage& ProgMeter::BarImage() const {
    syncBarSize();
    return m_bar;
}

void ProgMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, BarImage());
    // The black line at the left edge, then the grid tiles over the bar.
    p.setPen(Qt::black);
    p.drawLine(0, 0, 0, height());
    for (double left : m_tileLeftsTwips) p.drawImage(QPointF(left / kTwipsPerPixel, 0), skin::gridTilePicture());
    // The pointers sit on the bottom edge, over everything.
    const QImage& pointer = skin::rangePointerPicture();
    for (const Pointer& ptr : m_pointers)
        if (ptr.visible) p.drawImage(QPoint(vbRound(unitsToPixels(ptr.left)), height() - pointer.height()), pointer);
}

}  // namespace velmora
