#pragma once
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace velmora::test {

// A heartbeat on the UI thread: a 1 ms timer that notes the longest gap between
// its ticks, that is the longest the event loop was held by one call. Wait with
// its runUntil: QTest's waits sleep between passes, which would count as stalls.
class EventLoopStall {
public:
    EventLoopStall() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_beats;
            m_longestMs = std::max(m_longestMs, m_sinceBeat.restart());
        });
        m_sinceBeat.start();
        m_timer.start();
    }
    int beats() const { return m_beats; }
    qint64 longestMs() const { return m_longestMs; }

    // Runs the event loop, without sleeping, until `done()` holds; false when
    // the deadline passed first.
    template <class Pred>
    static bool runUntil(Pred done, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        QEventLoop loop;
        QTimer check;
        check.setTimerType(Qt::PreciseTimer);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done() || deadline.hasExpired()) loop.quit();
        });
        check.start(1);
        if (!done()) loop.exec();
        return done();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
    int m_beats = 0;
    qint64 m_longestMs = 0;
};

}  // namespace velmora::test
