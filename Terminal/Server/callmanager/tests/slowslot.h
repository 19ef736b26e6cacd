#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

#include <atomic>
#include <chrono>
#include <thread>

// A slot whose frames take longer than a mixing step while it is slow (a step whose work does
// not fit its time); it keeps the time the mixer told it got no frame for.
class SlowSlot : public CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override
    {
        if (slowFrames.load() != 0) {
            if (slowFrames.load() > 0)
                --slowFrames;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        }
        return CPlaceholderMediaSlot::PutAudio(frame);
    }
    void MissedMixedAudio(int bytes) override { missed += bytes; }
    std::atomic<int> slowFrames{0}; // -1: every frame
    std::atomic<int> delayMs{12};
    std::atomic<qint64> missed{0};
};
