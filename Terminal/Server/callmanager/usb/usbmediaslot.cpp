#include "usbmediaslot.h"

#include "usbmediaengine.h"

using namespace EngineNamespace;

CUSBMediaSlot::CUSBMediaSlot(CUSBMediaEngine* engine) : CPlaceholderMediaSlot(engine) {}

MediaEngineError CUSBMediaSlot::PutAudio(QByteArray* frame)
{
    if (!IsUp()) {
        delete frame;
        return MediaNotUp;
    }
    return CPlaceholderMediaSlot::PutAudio(frame);
}
