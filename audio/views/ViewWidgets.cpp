/*
 * Paints two audio views from data that callers push in: a bar spectrum with optional peak marks,
 * and a waveform drawn as a line. Each show or clear call stores the data and asks for a repaint.
 * Each paint then fills the whole widget with the background before drawing. This matters because
 * both widgets claim opaque painting and skip Qt's own background fill.
 */
#include "audio/views/ViewWidgets.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
void setupViewWidget(QWidget* w) {
    // The view only shows sound: clicks belong to the box it sits in.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With this flag Qt expects every pixel to be painted, so each paintEvent must fill rect()
    // first or stale pixels remain.
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    w->setAutoFillBackground(false);
}
}  // namespace

SpectrumWidget::SpectrumWidget(QWidget* parent) : QWidget(parent) { setupViewWidget(this); }

void SpectrumWidget::setColours(const QColor& back, const QColor& bar, const QColor& peak) {
    m_back = back;
    m_bar = bar;
    m_peak = peak;
    update();
}

void SpectrumWidget::setDisplayMode(int mode) {
    m_mode = mode;
    update();
}

void SpectrumWidget::showLevels(const std::vector<float>& levels, const std::vector<float>& peaks) {
    m_levels = levels;
    m_peaks = peaks;
    update();
}

void SpectrumWidget::clearLevels() {
    // Already empty: skip a needless repaint.
    if (m_levels.empty() && m_peaks.empty()) return;
    m_levels.clear();
    m_peaks.clear();
    update();
}

// At least one bar, even when narrower than a step; a width of 23 gives 4 bars.
int SpectrumWidget::barCount() const { return std::max(1, width() / kBarStep); }

void SpectrumWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_back);
    const int h = height();
    const int barWidth = kBarStep - 1;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        const int x = static_cast<int>(i) * kBarStep;
        // Levels are fractions of the height; 0.5 at a height of 100 gives a 50-pixel bar rising
        // from the bottom.
        const int barHeight = static_cast<int>(std::lround(m_levels[i] * h));
        if (barHeight > 0) p.fillRect(x, h - barHeight, barWidth, barHeight, m_bar);
        if (m_mode >= 2 && i < m_peaks.size() && m_peaks[i] > 0) {
            // The 2-pixel mark sits just above the peak height, clamped inside; a peak of 1.0 at a
            // height of 100 gives -2, clamped to 0.
            const int y = std::clamp(h - static_cast<int>(std::lround(m_peaks[i] * h)) - 2, 0, std::max(0, h - 2));
            p.fillRect(x, y, barWidth, 2, m_peak);
        }
    }
}

OscilloscopeWidget::OscilloscopeWidget(QWidget* parent) : QWidget(parent) { setupViewWidget(this); }

void OscilloscopeWidget::setColours(const QColor& back, const QColor& line) {
    m_back = back;
    m_line = line;
    update();
}

void OscilloscopeWidget::showTrace(std::vector<float> samples) {
    m_trace = std::move(samples);
    update();
}

void OscilloscopeWidget::clearTrace() {
    if (m_trace.empty()) return;
    m_trace.clear();
    update();
}

void OscilloscopeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_back);
    // One point or none makes no line, so only the background shows.
    if (m_trace.size() < 2) return;
    // Values in -1..1 map to rows h-1..0; at a height of 101, mid is 50, +1 lands on row 0 and -1
    // on row 100.
    const double mid = (height() - 1) / 2.0;
    // The last point lies just past the right edge: a line leaves out its end
    // pixel, and the trace should reach the last column.
    const double xStep = static_cast<double>(width()) / static_cast<double>(m_trace.size() - 1);
    QPolygonF line;
    line.reserve(static_cast<int>(m_trace.size()));
    for (size_t i = 0; i < m_trace.size(); ++i) {
        const double v = std::clamp(static_cast<double>(m_trace[i]), -1.0, 1.0);
        line.append(QPointF(i * xStep, mid - v * mid));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_line, 1));
    p.drawPolyline(line);
}

}  // namespace velmora
