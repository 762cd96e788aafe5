#pragma once
#include "audio/AudioEngineInterface.h"
#include "audio/views/SpectrumAnalyser.h"
#include "audio/views/ViewWidgets.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

namespace velmora {

class VisualFeed;

// What both view sets share: per player, the host box a view widget fills, the
// on/off switch and the background colour; one UI timer, running only while
// some view is on and its player plays, that refreshes the views. A view whose
// player stops is cleared and the timer rests until wake() (a player starts).
class ViewSetBase : public QObject {
    Q_OBJECT
public:
    static constexpr int kPlayers = 4;
    static constexpr int kRefreshMs = 33;

    ~ViewSetBase() override;

    // Refreshes every view once now, as a timer tick does.
    void refresh();
    bool isRefreshing() const { return m_timer.isActive(); }
    // A player started: refreshing resumes when a view is on.
    void wake() { updateTimer(); }
    // The view widget of `player` (null before AttachWindow), for the console's layout and tests.
    QWidget* viewWidget(int player) const;
    bool isEnabled(int player) const;

protected:
    ViewSetBase(const VisualFeed* feed, const char* moduleName);

    void attachHost(int player, QWidget* host);
    void enable(int player, int enabled);
    void setBack(int player, qint32 bgr);
    void clear(int player);
    QColor backColour(int player) const { return m_slots[player].back; }
    static bool validPlayer(int player) { return player >= 0 && player < kPlayers; }
    const VisualFeed* feed() const { return m_feed; }
    const QString& module() const { return m_module; }

    virtual QWidget* createWidget(int player) = 0;
    // Updates the player's widget from the feed; `playing` false means show
    // nothing but the background.
    virtual void refreshWidget(int player, QWidget* widget, bool playing, double elapsedSeconds) = 0;
    virtual void applyColours(int player) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        QPointer<QWidget> host;
        QPointer<QWidget> widget;
        bool enabled = false;
        QColor back{Qt::black};
    };
    void updateTimer();
    void fitToHost(const Slot& slot);

    const VisualFeed* m_feed;
    QString m_module;
    std::array<Slot, kPlayers> m_slots;
    QTimer m_timer;
    QElapsedTimer m_sinceRefresh;
};

// The spectrum views of all players: log-frequency bars with falling peaks.
class SpectrumViewSet : public ViewSetBase, public SpectrumViewInterface {
    Q_OBJECT
public:
    explicit SpectrumViewSet(const VisualFeed* feed, QObject* parent = nullptr);
    ~SpectrumViewSet() override;

    void AttachWindow(int player, QWidget* host) override { attachHost(player, host); }
    void EnableView(int player, int enabled) override { enable(player, enabled); }
    void SetBackColour(int player, qint32 bgr) override { setBack(player, bgr); }
    void ClearView(int player) override { clear(player); }
    void SetDisplayMode(int player, int mode) override;
    void SetBarColour(int player, qint32 bgr) override;
    void SetPeakColour(int player, qint32 bgr) override;

protected:
    QWidget* createWidget(int player) override;
    void refreshWidget(int player, QWidget* widget, bool playing, double elapsedSeconds) override;
    void applyColours(int player) override;

private:
    struct Look {
        QColor bar{0, 255, 0}, peak{255, 0, 0};
        int mode = 2;
    };
    std::array<Look, kPlayers> m_looks;
    std::array<std::unique_ptr<SpectrumAnalyser>, kPlayers> m_analysers;
    std::vector<float> m_samples;
};

// The oscilloscope views of all players: the waveform as one line.
class OscilloscopeViewSet : public ViewSetBase, public OscilloscopeViewInterface {
    Q_OBJECT
public:
    // The line spans about this much sound.
    static constexpr double kTraceSeconds = 0.025;

    explicit OscilloscopeViewSet(const VisualFeed* feed, QObject* parent = nullptr);

    void AttachWindow(int player, QWidget* host) override { attachHost(player, host); }
    void EnableView(int player, int enabled) override { enable(player, enabled); }
    void SetBackColour(int player, qint32 bgr) override { setBack(player, bgr); }
    void ClearView(int player) override { clear(player); }
    void SetLineColour(int player, qint32 bgr) override;

protected:
    QWidget* createWidget(int player) override;
    void refreshWidget(int player, QWidget* widget, bool playing, double elapsedSeconds) override;
    void applyColours(int player) override;

private:
    std::array<QColor, kPlayers> m_lines;
    std::vector<float> m_samples;
};

}  // namespace velmora
