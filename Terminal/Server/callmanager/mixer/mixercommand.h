#pragma once

#include <QtGlobal>

namespace ContextMixerNamespace {

// First byte of the command array sent with a mixing context.
enum MixerCommand : quint8 {
    MixConnect = 0,          // apply the context's descriptors
    MixDropSlot = 1,         // remove every connection of the slot and its output registration
    MixDisconnectListed = 2, // remove the connections the context lists
    MixDisconnectAll = 3,    // remove every connection
    MixDisconnectTx = 5,     // remove the slot's outgoing connections only
    MixAddRtlSlot = 6        // register the slot as an output slot
};

} // namespace ContextMixerNamespace
