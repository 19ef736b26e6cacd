#pragma once

// Every frame the window has sent so far has reached the scripted peer.
#include <QString>

#include "core/p1/terminalp1processor.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"

// A ping sent now comes after them. The window pings on its own too (keep-alive, operator
// status), and such a ping sent before the frames may still be on its way: only this ping's
// command id shows that they have arrived.
inline bool SettleP1(TerminalP1Namespace::TerminalP1Processor* p1, const P1ScriptedPeer& peer,
                     int timeoutMs = TestSupport::EventWaitMs)
{
    const int from = peer.Received().size();
    if (!p1 || !p1->sendPing(QStringLiteral("-")))
        return false;
    return peer.WaitForCommand(P1Protocol::P1_PING, p1->commandCounter, timeoutMs, from) >= 0;
}
