#pragma once

#include "alarm/raisedalarm.h"
#include "callmanager/engine/custommediaengine.h"
#include "callmanager/rtp/rtpmediaslot.h"

#include <QList>
#include <QString>
#include <functional>

namespace EngineNamespace {
class SlotCMDActivate;
}

// One network interface as the link check sees it.
struct RtpLinkInterface
{
    QString name;
    bool loopback = false;
    bool running = false;
};

// The terminal server's engine for RTP radio streams: creates the RTP slots, turns
// activation address texts into socket addresses, routes commands to the slots, relays
// radio fields within a stream group, and switches the streams off while the host has no
// working network link. Main thread only.
class CRTPMediaEngine : public EngineNamespace::CCustomMediaEngine
{
public:
    using InterfaceLister = std::function<QList<RtpLinkInterface>()>;

    CRTPMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CRTPMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void RelayRadioField(const QString& key, quint32 field) override;
    void UpdateLocalAddresses() override;
    // Every 2000 ms from the factory: link check, and another try for streams whose port was taken.
    void OnTimer() override;

    bool LinkUp() const { return m_linkUp; }
    // The interfaces the link check walks; the host's own by default.
    void SetInterfaceLister(InterfaceLister lister) { m_lister = std::move(lister); }
    static QList<RtpLinkInterface> HostInterfaces();

    // Reads the remote text of an activation: false when it is malformed. ed137 selects the
    // "rtp:"/"rtsp:" forms with a secondary part, otherwise the "RADIO-PORT-" form applies.
    static bool ParseRemote(const QString& text, bool ed137, RtpStreamAddresses& addresses);
    // Reads "host:port" (first ":"); false without ":" or with a port that does not parse.
    static bool ParseHostPort(const QString& text, QString& host, quint16& port);

private:
    EngineNamespace::MediaEngineError Activate(CRTPMediaSlot* slot, EngineNamespace::SlotCMDActivate* cmd);

    bool m_linkUp = true;
    bool m_listingFailed = false; // reported once until a listing works again
    // Out of descriptors or memory for the listing, until one works again.
    RaisedAlarm m_listingAlarm{QStringLiteral("RTP interfaces")};
    InterfaceLister m_lister;
};
