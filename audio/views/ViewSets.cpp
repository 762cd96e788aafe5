/*
 * Keeps one view widget per player inside a host box the caller gives, and refreshes the enabled
 * views from the VisualFeed on a precise 33 ms timer. ViewSetBase holds the slots and the timer,
 * and follows host resizes through an event filter. The spectrum and oscilloscope sets supply the
 * widget, its colours and how a refresh draws it. The timer starts when a view is enabled or wake
 * is called. It stops when no view is on, or when a refresh finds no enabled view's player
 * playing.
 */
#include "audio/views/ViewSets.h"

#include "audio/views/VisualFeed.h"
#include "core/Trap.h"
#include "core/Units.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace velmora {

// ---- ViewSetBase ----

ViewSetBase::ViewSetBase(const VisualFeed* feed, const char* moduleName)
    : m_feed(feed), m_module(QString::fromLatin1(moduleName)) {
    m_timer.setInterval(kRefreshMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { trapped(m_module, QStringLiteral("Refresh"), [this] { refresh(); }); });
}

ViewSetBase::~ViewSetBase() {
    // The widgets belong to their hosts; take them away so none outlives its set.
    for (Slot& s : m_slots) {
        // QPointer turns null once its widget is destroyed elsewhere, so this delete never runs
        // twice on the same widget.
        if (s.host) s.host->removeEventFilter(this);
        delete s.widget.data();
    }
}

QWidget* ViewSetBase::viewWidget(int player) const { return validPlayer(player) ? m_slots[player].widget.data() : nullptr; }

bool ViewSetBase::isEnabled(int player) const { return validPlayer(player) && m_slots[player].enabled; }

void ViewSetBase::attachHost(int player, QWidget* host) {
    if (!validPlayer(player)) return;
    Slot& s = m_slots[player];
    // A null host deletes the widget, so the next attach creates a fresh one.
    if (s.host) s.host->removeEventFilter(this);
    s.host = host;
    if (!host) {
        delete s.widget.data();
        return;
    }
    if (!s.widget) {
        // The widget must be stored first: applyColours finds it through viewWidget.
        s.widget = createWidget(player);
        applyColours(player);
    }
    s.widget->setParent(host);
    host->installEventFilter(this);
    fitToHost(s);
    s.widget->setVisible(s.enabled);
    // Raised above the host's other children so it covers the whole box.
    if (s.enabled) s.widget->raise();
}

void ViewSetBase::enable(int player, int enabled) {
    if (!validPlayer(player)) return;
    Slot& s = m_slots[player];
    s.enabled = enabled != 0;
    if (s.widget) {
        // Turning a view off clears it to its background, so it shows no stale picture when turned
        // back on.
        if (!s.enabled) refreshWidget(player, s.widget, false, 0);
        // Visible only while both switched on and hosted.
        s.widget->setVisible(s.enabled && s.host);
        if (s.enabled) s.widget->raise();
    }
    updateTimer();
}

void ViewSetBase::setBack(int player, qint32 bgr) {
    if (!validPlayer(player)) return;
    // The colour is kept even before a widget exists; applyColours does nothing until one does.
    m_slots[player].back = colorFromBgr(bgr);
    applyColours(player);
}

void ViewSetBase::clear(int player) {
    if (!validPlayer(player)) return;
    Slot& s = m_slots[player];
    if (s.widget) refreshWidget(player, s.widget, false, 0);
}

void ViewSetBase::refresh() {
    // The first tick after a (re)start has no running clock, so it assumes one interval, 0.033 s.
    // Later ticks use the measured milliseconds.
    const double elapsed = m_sinceRefresh.isValid() ? m_sinceRefresh.restart() / 1000.0 : kRefreshMs / 1000.0;
    if (!m_sinceRefresh.isValid()) m_sinceRefresh.start();
    bool anyPlaying = false;
    for (int p = 0; p < kPlayers; ++p) {
        Slot& s = m_slots[p];
        if (!s.enabled || !s.widget) continue;
        // Without a feed, a playing player or a positive sample rate, the view is refreshed as
        // stopped and shows only its background.
        const bool playing = m_feed && m_feed->isPlayerPlaying(p) && m_feed->sampleRate() > 0;
        anyPlaying = anyPlaying || playing;
        refreshWidget(p, s.widget, playing, elapsed);
    }
    // Every view on shows its background now: nothing to refresh until a player starts.
    if (!anyPlaying) m_timer.stop();
}

void ViewSetBase::updateTimer() {
    const bool any = std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.enabled; });
    if (any && !m_timer.isActive()) {
        // Invalidated so the first tick does not count the time the timer rested as elapsed, which
        // would drop every peak at once.
        m_sinceRefresh.invalidate();
        m_timer.start();
    } else if (!any) {
        m_timer.stop();
    }
}

void ViewSetBase::fitToHost(const Slot& slot) {
    if (slot.widget && slot.host) slot.widget->setGeometry(slot.host->rect());
}

bool ViewSetBase::eventFilter(QObject* watched, QEvent* event) {
    // A resize refits every slot this host holds; the event is passed on, never consumed.
    if (event->type() == QEvent::Resize)
        for (const Slot& s : m_slots)
            if (s.host == watched) fitToHost(s);
    return QObject::eventFilter(watched, event);
}

// ---- SpectrumViewSet ----

SpectrumViewSet::SpectrumViewSet(const VisualFeed* feed, QObject* parent) : ViewSetBase(feed, "SpectrumView") {
    setParent(parent);
    m_samples.resize(SpectrumAnalyser::kFftSize);
}

SpectrumViewSet::~SpectrumViewSet() = default;

void SpectrumViewSet::SetDisplayMode(int player, int mode) {
    if (!validPlayer(player)) return;
    m_looks[player].mode = mode;
    applyColours(player);
}


void SpectrumViewSet::SetBarColour(int player, qint32 bgr) {
    if (!validPlayer(player)) return;
    m_looks[player].bar = colorFromBgr(bgr);
    applyColours(player);
}

void SpectrumViewSet::SetPeakColour(int player, qint32 bgr) {
    if (!validPlayer(player)) return;
    m_looks[player].peak = colorFromBgr(bgr);
    applyColours(player);
}

QWidget* SpectrumViewSet::createWidget(int) { return new SpectrumWidget; }

void SpectrumViewSet::applyColours(int player) {
    if (auto* w = qobject_cast<SpectrumWidget*>(viewWidget(player))) {
        w->setColours(backColour(player), m_looks[player].bar, m_looks[player].peak);
        w->setDisplayMode(m_looks[player].mode);
    }
}

void SpectrumViewSet::refreshWidget(int player, QWidget* widget, bool playing, double elapsedSeconds) {
    auto* w = qobject_cast<SpectrumWidget*>(widget);
    if (!w) return;
    auto& analyser = m_analysers[player];
    if (!playing) {
        if (analyser) analyser->clear();
        w->clearLevels();
        return;
    }
    // The analyser is made on the first playing refresh. When the player stops it is only cleared,
    // so peaks restart from zero.
    if (!analyser) analyser = std::make_unique<SpectrumAnalyser>();
    const int n = SpectrumAnalyser::kFftSize;
    // The clamp keeps a negative or oversized count from reaching the buffer arithmetic.
    const int got = std::clamp(feed()->copyRecentSamples(player, m_samples.data(), n), 0, n);
    // Fewer samples than a window (just after a start): the oldest part is silence.
    if (got < n) {
        // With got = 500, the copied samples move to indices 1548..2047 and zeros fill the front.
        // Newest samples stay last, as analyse expects.
        std::move_backward(m_samples.begin(), m_samples.begin() + got, m_samples.begin() + n);
        std::fill(m_samples.begin(), m_samples.begin() + (n - got), 0.0f);
    }
    analyser->analyse(m_samples.data(), feed()->sampleRate(), w->barCount(), elapsedSeconds);
    w->showLevels(analyser->levels(), analyser->peaks());
}

// ---- OscilloscopeViewSet ----

OscilloscopeViewSet::OscilloscopeViewSet(const VisualFeed* feed, QObject* parent) : ViewSetBase(feed, "OscilloscopeView") {
    setParent(parent);
    m_lines.fill(QColor(0, 255, 0));
}

void OscilloscopeViewSet::SetLineColour(int player, qint32 bgr) {
    if (!validPlayer(player)) return;
    m_lines[player] = colorFromBgr(bgr);
    applyColours(player);
}

QWidget* OscilloscopeViewSet::createWidget(int) { return new OscilloscopeWidget; }

void OscilloscopeViewSet::applyColours(int player) {
    if (auto* w = qobject_cast<OscilloscopeWidget*>(viewWidget(player))) w->setColours(backColour(player), m_lines[player]);
}

void OscilloscopeViewSet::refreshWidget(int player, QWidget* widget, bool playing, double) {
    auto* w = qobject_cast<OscilloscopeWidget*>(widget);
    if (!w) return;
    if (!playing) {
        w->clearTrace();
        return;
    }
    // At 44100 Hz, 0.025 s gives lround(1102.5) = 1103 samples; the trace never asks for fewer
    // than 2.
    const int wanted = std::max(2, static_cast<int>(std::lround(kTraceSeconds * feed()->sampleRate())));
    // Twice the trace, so it can start at a zero crossing.
    m_samples.resize(2 * static_cast<size_t>(wanted));
    // Resized every tick because the feed's sample rate may change between ticks.
    const int got = std::clamp(feed()->copyRecentSamples(player, m_samples.data(), 2 * wanted), 0, 2 * wanted);
    // scopeTrace answers fewer than `wanted` when fewer came back, and nothing when none did.
    w->showTrace(scopeTrace(m_samples.data(), got, wanted));
}

}  // namespace velmora
