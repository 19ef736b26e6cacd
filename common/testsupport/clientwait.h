#pragma once

#include <QEventLoop>
#include <QTimer>

#include "testsupport/eventwait.h"
#include "transport/qtpktservertransport.h"

namespace TestSupport {

// True once the listener has a client, waiting up to EventWaitMs for one: it takes connections
// on an accepting thread of its own, so a client may see its connect before the listener has
// admitted it.
inline bool WaitForAClient(QTPKTServerTransport& server)
{
    if (server.ClientCount() > 0 || !server.isListening())
        return server.ClientCount() > 0;
    QEventLoop wait;
    QTimer::singleShot(EventWaitMs, &wait, &QEventLoop::quit);
    QObject::connect(&server, &QTPKTServerTransport::ClientConnected, &wait, &QEventLoop::quit);
    wait.exec();
    return server.ClientCount() > 0;
}

} // namespace TestSupport
