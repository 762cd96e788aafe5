#pragma once
#include <QObject>

class QSocketNotifier;

namespace velmora {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the UI thread. The
// handler only writes one byte to a pipe; the event loop reads it and emits
// sessionEnding(), where the real work happens. One instance per process.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    explicit SignalPipe(QObject* parent = nullptr);
    ~SignalPipe() override;
    bool installed() const { return m_installed; }

    // Blocks the three signals for the calling thread (and the threads it
    // starts) until release() or its end, when pending ones are delivered.
    class Deferral {
    public:
        Deferral();
        ~Deferral() { release(); }
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
        void release() const;

    private:
        mutable bool m_active = true;
        unsigned char m_old[128] = {};  // the signal mask before, as the system keeps it
    };

    // The three signals are ignored from here on (the program has ended).
    static void ignoreFromNowOn();

signals:
    void sessionEnding(int signalNumber);

private:
    void readPending();
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

}  // namespace velmora
