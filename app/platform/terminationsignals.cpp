// A self-pipe: the signal handler only writes a byte, a socket notifier picks it up in the event loop.
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

int g_signalSockets[2] = { -1, -1 };

extern "C" void WriteSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

} // namespace

void RouteTerminationSignals(QObject* context, std::function<void()> onSignal)
{
    if (g_signalSockets[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSockets) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, context);
    QObject::connect(
        notifier, &QSocketNotifier::activated, context, [notifier, onSignal = std::move(onSignal)] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
            notifier->setEnabled(false);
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
