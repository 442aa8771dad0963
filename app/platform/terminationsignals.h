// Turns the signals that end a session (SIGTERM, SIGHUP, SIGINT) into a call on the GUI thread, so
// the main window can clean up before the program ends.
#pragma once

#include <QObject>
#include <functional>

namespace Platform {

// Installs the handlers once; `onSignal` runs in the event loop after such a signal arrived.
void RouteTerminationSignals(QObject* context, std::function<void()> onSignal);

} // namespace Platform
