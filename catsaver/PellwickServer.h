#pragma once
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "catsaver/Catalog.h"

namespace velmora::pellwick {

// Pellwick's conversation with the console: reads JSON-lines commands from one
// descriptor (standard input), hands them to the Catalog and writes its events to
// another (standard output). The end of the input, or SIGINT, SIGTERM or SIGHUP,
// is the release: what is pending is written, then the event loop ends.
class PellwickServer : public QObject {
    Q_OBJECT
public:
    PellwickServer(int inputFd, int outputFd, Catalog& catalog, QObject* parent = nullptr);
    ~PellwickServer() override;

    // Installs the signal handlers and the readers, and says "ready".
    bool start(QString* error);
    // Leaves the input unread until a release signal, which then takes in every
    // line waiting in the pipe. Set before start(); it lets a test have the signal
    // handled while requests are still unread, every time.
    void holdInputUntilSignal() { m_holdInput = true; }

    // The longest command line accepted; anything longer is refused and skipped.
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

private:
    void onInputReadable();
    void readInput();
    bool inputReadyNow() const;
    void onSignal();
    void handleLine(QByteArrayView line);
    void release();
    void send(const QByteArray& line);

    int m_inputFd;
    int m_outputFd;
    Catalog& m_catalog;
    std::unique_ptr<QSocketNotifier> m_inputNotifier;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    QByteArray m_buffer;
    bool m_skippingLongLine = false;
    bool m_outputBroken = false;
    bool m_released = false;
    bool m_holdInput = false;
};

}  // namespace velmora::pellwick
