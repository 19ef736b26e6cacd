#pragma once

namespace EngineNamespace {

// Result of every slot command and engine operation. Failures are results, never exceptions.
enum MediaEngineError : int {
    MediaDone = 0,           // done
    MediaDuplicateSlot = 1,  // a slot with this id is already in the slot table
    MediaNoSlot = 2,         // no such slot, or the command is not for this receiver
    MediaRefused = 3,        // the device or file refused the item
    MediaMixerRefused = 4,   // the mixer queue is full
    MediaNotUp = 5,          // the slot's media is not up
    MediaPending = 6,        // accepted; the result follows as a slot message
    MediaQueueRefused = 7,   // the manager queue refused the message
    MediaUnknown = 8,        // unknown command type, or no engine for the requested kind
    MediaFailed = 9,         // the engine failed to carry out the command
    MediaBadAddress = 10     // the address is malformed, or no media port is free
};

} // namespace EngineNamespace
