#include "catsaver/PellwickServer.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmora::pellwick {

namespace {

// The self-pipe: a signal handler may only write a byte; the event loop reads it.
int gSignalPipe[2] = {-1, -1};

void onReleaseSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignalHandlers(QString* error) {
    if (gSignalPipe[0] < 0) {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            *error = QStringLiteral("Cannot create the signal pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    struct sigaction action {};
    action.sa_handler = onReleaseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    // A console that went away must not kill Pellwick through its closed output.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

PellwickServer::PellwickServer(int inputFd, int outputFd, Catalog& catalog, QObject* parent)
    : QObject(parent), m_inputFd(inputFd), m_outputFd(outputFd), m_catalog(catalog) {
    connect(&m_catalog, &Catalog::CatalogSaved, this,
            [this](qint32 index, const QString& detail) { send(savedEventLine(index, detail)); });
    connect(&m_catalog, &Catalog::CatalogSaveFailure, this,
            [this](const QString& reason, const SaveRequest& request) { send(failureEventLine(reason, request)); });
    // The console hears of each lock wait before it begins, so it does not take
    // the silence for a hang.
    connect(&m_catalog, &Catalog::CatalogLockWait, this, [this](int ms) {
        send(waitingEventLine(ms, QStringLiteral("the catalogue is locked by another writer")));
    });
    // Not an answer to a request (those come when the wait ends): a note for
    // whoever reads the console's diagnostics.
    connect(&m_catalog, &Catalog::CatalogLockBusy, this, [](int waiting) {
        std::fprintf(stderr, "pellwick: the catalogue is locked by another writer; %d change(s) kept and tried again\n",
                     waiting);
    });
}

PellwickServer::~PellwickServer() = default;

bool PellwickServer::start(QString* error) {
    if (!installSignalHandlers(error)) return false;
    m_signalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, &PellwickServer::onSignal);
    m_inputNotifier = std::make_unique<QSocketNotifier>(m_inputFd, QSocketNotifier::Read);
    connect(m_inputNotifier.get(), &QSocketNotifier::activated, this, &PellwickServer::onInputReadable);
    if (m_holdInput) m_inputNotifier->setEnabled(false);
    send(readyEventLine());
    return true;
}

void PellwickServer::onSignal() {
    char bytes[64];
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Requests the console wrote just before the signal are still in the pipe;
    // they are taken in, so the release writes them too.
    while (!m_released && inputReadyNow()) readInput();
    release();
}

bool PellwickServer::inputReadyNow() const {
    pollfd fd{m_inputFd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&fd, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}

void PellwickServer::onInputReadable() {
    if (!m_released) readInput();
}

void PellwickServer::readInput() {
    char chunk[65536];
    // Called when the input is readable, so this read does not block.
    ssize_t n;
    do {
        n = ::read(m_inputFd, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // End of input (or a broken one): a last line without its LF still counts.
        if (!m_buffer.isEmpty() && !m_skippingLongLine) handleLine(m_buffer);
        m_buffer.clear();
        release();
        return;
    }
    m_buffer.append(chunk, n);
    qsizetype start = 0;
    qsizetype newline;
    while ((newline = m_buffer.indexOf('\n', start)) >= 0) {
        if (m_skippingLongLine) m_skippingLongLine = false;
        else handleLine(QByteArrayView(m_buffer).sliced(start, newline - start));
        start = newline + 1;
    }
    m_buffer.remove(0, start);
    if (m_buffer.size() > kMaxLineBytes) {
        if (!m_skippingLongLine) send(failureEventLine(QStringLiteral("Malformed message: line too long")));
        m_skippingLongLine = true;
        m_buffer.clear();
    }
}

void PellwickServer::handleLine(QByteArrayView line) {
    const Command command = parseCommand(line);
    switch (command.kind) {
    case Command::Init: m_catalog.InitializeRuskel(command.catalogFile); break;
    case Command::Save:
        m_catalog.SaveCatalog(command.request.index, command.request.trackId, command.request.detail);
        break;
    case Command::Invalid: send(failureEventLine(command.error, command)); break;
    }
}

void PellwickServer::release() {
    if (m_released) return;
    m_released = true;
    if (m_inputNotifier) m_inputNotifier->setEnabled(false);
    if (m_signalNotifier) m_signalNotifier->setEnabled(false);
    m_catalog.Release();
    QCoreApplication::exit(0);
}

void PellwickServer::send(const QByteArray& line) {
    if (m_outputBroken) return;
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_outputFd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The console is gone; the catalogue is still written, only unreported.
            m_outputBroken = true;
            return;
        }
        done += n;
    }
}

}  // namespace velmora::pellwick
