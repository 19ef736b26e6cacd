#pragma once

#include "mixergain.h"

#include <QByteArray>
#include <QtGlobal>

namespace EngineNamespace {
class CCustomMediaSlot;
}

namespace ContextMixerNamespace {

// One connection inside the mixer, with the source's audio that waits to be mixed.
struct CMixerConnection
{
    EngineNamespace::CCustomMediaSlot* source = nullptr;
    EngineNamespace::CCustomMediaSlot* destination = nullptr;
    quint64 sourceId = 0;      // the ids are kept so that removal never touches a slot
    quint64 destinationId = 0;
    CMixerGain gain;
    QByteArray buffer; // at most 640 bytes of A-law
    // Fewest bytes left after a step in the current window: audio that waited the whole
    // window is standing delay.
    int lowestLevel = 0x7fffffff;
    int windowTicks = 0;
    // Standing delay still to be worked off by taking more than a frame per step.
    int catchUp = 0;
    // The last count of cut connections, and of those that carried audio, this connection was
    // counted in.
    quint32 cutRound = 0;
    quint32 heardRound = 0;
    // The mixer's step count when the connection was made.
    quint32 madeAtStep = 0;
};

} // namespace ContextMixerNamespace
