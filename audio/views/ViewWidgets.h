#pragma once
#include <QColor>
#include <QWidget>

#include <vector>

namespace velmora {

// Draws spectrum bars (and, in display mode 2 and above, their falling peaks)
// from levels it is handed; shows only its background when it has none.
class SpectrumWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumWidget(QWidget* parent = nullptr);
    void setColours(const QColor& back, const QColor& bar, const QColor& peak);
    void setDisplayMode(int mode);
    void showLevels(const std::vector<float>& levels, const std::vector<float>& peaks);
    void clearLevels();
    // How many bars fit the current width.
    int barCount() const;

    static constexpr int kBarStep = 5;  // pixels per bar, the last one a gap

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_back{Qt::black}, m_bar{0, 255, 0}, m_peak{255, 0, 0};
    int m_mode = 2;
    std::vector<float> m_levels, m_peaks;
};

// Draws a waveform as one line across its width; shows only its background
// when it has no trace.
class OscilloscopeWidget : public QWidget {
    Q_OBJECT
public:
    explicit OscilloscopeWidget(QWidget* parent = nullptr);
    void setColours(const QColor& back, const QColor& line);
    void showTrace(std::vector<float> samples);
    void clearTrace();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_back{Qt::black}, m_line{0, 255, 0};
    std::vector<float> m_trace;
};

}  // namespace velmora
