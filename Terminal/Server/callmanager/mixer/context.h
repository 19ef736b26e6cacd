#pragma once

#include <QList>
#include <QtGlobal>

namespace EngineNamespace {
class CCustomMediaSlot;
}

namespace ContextMixerNamespace {

// One requested connection: the destination hears the source with the gain.
struct CContextConnection
{
    EngineNamespace::CCustomMediaSlot* source = nullptr;
    EngineNamespace::CCustomMediaSlot* destination = nullptr;
    float gain = 0.0f; // dB; 0 is unity
};

// A mixing context: what a command byte applies to. The sender keeps it; the mixer hands it
// back through Done on the mixer thread, so an override must only pass it to another thread.
class CContext
{
public:
    CContext(EngineNamespace::CCustomMediaSlot* slot, quint8 mode) : slot(slot), mode(mode) {}
    virtual ~CContext() { qDeleteAll(connections); }

    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    virtual void Done(bool ok) { Q_UNUSED(ok); }

    void AddConnection(EngineNamespace::CCustomMediaSlot* source,
                       EngineNamespace::CCustomMediaSlot* destination, float gain)
    {
        connections.append(new CContextConnection{source, destination, gain});
    }

    QList<CContextConnection*> connections; // owned
    EngineNamespace::CCustomMediaSlot* slot; // the slot the context is about; may be null
    quint8 mode; // 2 keeps the slot's listed outgoing connections, any other value replaces
};

} // namespace ContextMixerNamespace
