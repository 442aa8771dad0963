// A self-pipe: the signal handler only writes a byte, a socket notifier picks it up in the event loop
// (in every loop, a modal dialog's included). Both ends are non-blocking, so a burst of signals that
// fills the socket never blocks the handler: one pending byte is enough to be woken.
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

int g_signalSockets[2] = { -1, -1 };

extern "C" void WriteSignalByte(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void RouteTerminationSignals(QObject* context, std::function<void()> onSignal)
{
    if (g_signalSockets[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalSockets) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char bytes[64];
        while (::read(g_signalSockets[1], bytes, sizeof bytes) > 0) { }
        onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace Platform
