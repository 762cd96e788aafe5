/*
 * Turns SIGTERM, SIGINT and SIGHUP into sessionEnding through a socket pair: the handler writes
 * the signal's number as one byte into one end, and a QSocketNotifier on the other end calls
 * readPending, which drains it. The pair is file-wide, so only the first live instance installs
 * the handlers. ignoreFromNowOn sets gIgnoring, which the destructor then keeps instead of
 * restoring the default actions.
 */
#include "app/SignalPipe.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {
int gSignalFds[2] = {-1, -1};
bool gIgnoring = false;  // the program has ended: the signals stay ignored
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int sig) {
    // The handler can interrupt code between a call and its errno check, and write can change
    // errno, so the old value is put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The socket is non-blocking, so a full buffer makes the write fail instead of stalling the
    // handler; the result is discarded.
    if (gSignalFds[0] >= 0) (void)!::write(gSignalFds[0], &byte, 1);
    errno = saved;
}
}  // namespace

SignalPipe::Deferral::Deferral() {
    static_assert(sizeof(m_old) >= sizeof(sigset_t));
    sigset_t set, old;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    std::memcpy(m_old, &old, sizeof old);
}

void SignalPipe::Deferral::release() const {
    if (!m_active) return;
    m_active = false;
    sigset_t old;
    std::memcpy(&old, m_old, sizeof old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::ignoreFromNowOn() {
    gIgnoring = true;
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

SignalPipe::SignalPipe(QObject* parent) : QObject(parent) {
    if (gSignalFds[0] >= 0) return;  // another instance owns the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0) return;
    m_notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::readPending);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
    m_installed = true;
}

SignalPipe::~SignalPipe() {
    if (!m_installed) return;
    struct sigaction sa {};
    sa.sa_handler = gIgnoring ? SIG_IGN : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
    delete m_notifier;
    ::close(gSignalFds[0]);
    ::close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
}

void SignalPipe::readPending() {
    unsigned char buf[16];
    ssize_t n;
    int last = 0;
    while ((n = ::read(gSignalFds[1], buf, sizeof buf)) > 0) last = buf[n - 1];
    if (last != 0) emit sessionEnding(last);
}

}  // namespace velmora
