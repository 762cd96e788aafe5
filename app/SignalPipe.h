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

signals:
    void sessionEnding(int signalNumber);

private:
    void readPending();
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

}  // namespace velmora
