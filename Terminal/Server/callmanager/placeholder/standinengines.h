#pragma once

#include "callmanager/placeholder/placeholderaudioengine.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/placeholder/placeholderfileengine.h"
#include "callmanager/placeholder/placeholderrtpengine.h"
#include "callmanager/placeholder/placeholdersipengine.h"
#include "callmanager/placeholder/placeholderusbengine.h"

// Stand-in engines with test hooks, for tests of the factory, the channel manager and the
// processor. Install() makes every factory of the process build them; the accessors give a
// factory's engine as its stand-in class.
namespace StandIn {

using RtpEngine = CPlaceholderRtpEngine;
using SipEngine = CPlaceholderSipEngine;
using UsbEngine = CPlaceholderUsbEngine;
using FileEngine = CPlaceholderFileEngine;
using AudioEngine = CPlaceholderAudioEngine;

inline void Install()
{
    EngineFactoryNamespace::CEngineFactory::SetEngineBuilder(
        [](auto* mixer, auto* queue, auto* log) {
            EngineFactoryNamespace::EngineSet set;
            set.rtp = new RtpEngine(mixer, queue, log);
            set.sip = new SipEngine(mixer, queue, log);
            set.usb = new UsbEngine(mixer, queue, log);
            set.file = new FileEngine(mixer, queue, log);
            set.audio = new AudioEngine(mixer, queue, log);
            return set;
        });
}

template <class F> RtpEngine* Rtp(const F& factory) { return static_cast<RtpEngine*>(factory->RtpEngine()); }
template <class F> SipEngine* Sip(const F& factory) { return static_cast<SipEngine*>(factory->SipEngine()); }
template <class F> UsbEngine* Usb(const F& factory) { return static_cast<UsbEngine*>(factory->UsbEngine()); }
template <class F> FileEngine* File(const F& factory) { return static_cast<FileEngine*>(factory->FileEngine()); }
template <class F> AudioEngine* Audio(const F& factory) { return static_cast<AudioEngine*>(factory->AudioEngine()); }

} // namespace StandIn
