/*
 * Turns slot commands into actions on RTP slots and watches the host's network link. A command
 * goes to the base class first; what that does not finish either creates a slot, starts or stops a
 * stream, or is passed on to the slot. An activation's address texts become socket addresses here,
 * with a local port reserved if none is named, and are stored in the slot before its stream
 * starts. The timer switches open transports with the link and retries streams that failed to
 * open.
 */
#include "callmanager/rtp/rtpmediaengine.h"

#include "log/onepassargs.h"

#include "callmanager/engine/slotcmd.h"

#include <QNetworkInterface>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace EngineNamespace;

namespace {

const QString RadioPortMarker = QStringLiteral("RADIO-PORT-");

// A part "host:port[;param;...]" of a recording stream: the parameters after the first ";".
QString TakeParameters(const QString& part, QStringList& parameters)
{
    const int semicolon = part.indexOf(QLatin1Char(';'));
    // The caller's list stays untouched here; ParseRemote has cleared it before.
    if (semicolon < 0)
        return part;
    parameters = part.split(QLatin1Char(';'));
    parameters.removeFirst();
    return part.left(semicolon);
}

} // namespace

CRTPMediaEngine::CRTPMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : CCustomMediaEngine(mixer, queue, log), m_lister(&CRTPMediaEngine::HostInterfaces)
{
}

CRTPMediaEngine::~CRTPMediaEngine()
{
    // The object is still a CRTPMediaEngine here, the type the slots cast their engine to; in the
    // base destructor it no longer is.
    ClearSlots();
}

QList<RtpLinkInterface> CRTPMediaEngine::HostInterfaces()
{
    QList<RtpLinkInterface> list;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        RtpLinkInterface entry;
        entry.name = i.name();
        entry.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
        entry.running = i.flags().testFlag(QNetworkInterface::IsRunning);
        list.append(entry);
    }
    return list;
}

bool CRTPMediaEngine::ParseHostPort(const QString& text, QString& host, quint16& port)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    bool ok = false;
    // An empty, non-numeric or too large port (above 65535) fails, and host and port keep their
    // old values. Port 0 parses: Activate refuses it for the remote side and reserves a port when
    // the local side has it.
    const quint16 value = text.mid(colon + 1).toUShort(&ok, 10);
    if (!ok)
        return false;
    host = text.left(colon);
    port = value;
    return true;
}

bool CRTPMediaEngine::ParseRemote(const QString& input, bool ed137, RtpStreamAddresses& a)
{
    // Clears what an earlier parse may have left. The local side is not touched, and after a false
    // return the fields may be half filled, so the caller must drop them.
    a.recording = false;
    a.masterParams.clear();
    a.slaveParams.clear();
    a.secondaryHost.clear();
    a.secondaryPort = 0;

    if (!ed137) {
        // The marker may stand anywhere, and the text before it is ignored. Without it the whole
        // text is read as host:port.
        const int marker = input.indexOf(RadioPortMarker);
        if (marker < 0)
            return ParseHostPort(input, a.remoteHost, a.remotePort);
        // RADIO-PORT-<port>@<host>
        const QString rest = input.mid(marker + RadioPortMarker.size());
        const int at = rest.indexOf(QLatin1Char('@'));
        if (at < 0)
            return false;
        bool ok = false;
        const quint16 port = rest.left(at).toUShort(&ok, 10);
        if (!ok)
            return false;
        a.remoteHost = rest.mid(at + 1);
        a.remotePort = port;
        return true;
    }

    QString text = input;
    if (text.startsWith(QLatin1String("rtp:"))) {
        text = text.mid(4);
    } else if (text.startsWith(QLatin1String("rtsp:"))) {
        text = text.mid(5);
        a.recording = true;
    }
    QString primary = text;
    QString secondary;
    // Searching from index 1 means that a comma which splits the text leaves a non-empty primary
    // part.
    const int comma = text.indexOf(QLatin1Char(','), 1);
    if (comma > 0) {
        primary = text.left(comma);
        secondary = text.mid(comma + 1);
    }
    // "rtsp:a:5004;x=1,b:5006" gives remote a:5004 with master parameter x=1 and secondary b:5006.
    // With "rtp:" the parameters stay in the text, the port "5004;x=1" does not parse and the
    // address is refused.
    if (a.recording) {
        primary = TakeParameters(primary, a.masterParams);
        secondary = TakeParameters(secondary, a.slaveParams);
    }
    if (!ParseHostPort(primary, a.remoteHost, a.remotePort))
        return false;
    if (!secondary.isEmpty() && !ParseHostPort(secondary, a.secondaryHost, a.secondaryPort))
        return false;
    return true;
}

MediaEngineError CRTPMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    // Done by the base class means finished. Destroy ends here with whatever the base class
    // answered; any other command it did not complete goes on below.
    const MediaEngineError base = CCustomMediaEngine::MakeSlotCMD(cmd);
    if (base == MediaDone || cmd->Type() == SlotCMD::Destroy)
        return base;

    switch (cmd->Type()) {
    case SlotCMD::Create: {
        auto* create = static_cast<SlotCMDCreate*>(cmd);
        return AdoptCreatedSlot(create, new CRTPMediaSlot(this, create->engineKind == 7));
    }
    case SlotCMD::Address:
        for (CCustomMediaSlot* slot : Slots()) {
            if (static_cast<CRTPMediaSlot*>(slot)->IsED137Slot())
                slot->DoSlotCMD(cmd);
        }
        // The slots' own results are dropped, so the answer is the same when no slot took the
        // command.
        return MediaDone;
    default:
        break;
    }

    auto* slot = static_cast<CRTPMediaSlot*>(FindSlot(cmd->SlotId()));
    if (!slot)
        return MediaNoSlot;
    if (cmd->Type() == SlotCMD::Activate)
        return Activate(slot, static_cast<SlotCMDActivate*>(cmd));
    return slot->DoSlotCMD(cmd);
}

MediaEngineError CRTPMediaEngine::Activate(CRTPMediaSlot* slot, SlotCMDActivate* cmd)
{
    // The stream itself always ends with normal clearing; the call's own cause travels on its signalling slot.
    if (!cmd->activate)
        return slot->Stop(16);

    RtpStreamAddresses addresses;
    // All checks, and the port reservation below, come before the slot is touched: a refused
    // activation leaves a running stream as it was.
    if (!ParseRemote(cmd->calledAddress, slot->IsED137Slot(), addresses) || addresses.remotePort == 0)
        return MediaBadAddress;
    if (!ParseHostPort(cmd->callerAddress, addresses.localHost, addresses.localPort))
        return MediaBadAddress;
    if (addresses.localPort == 0) {
        const RtpStreamAddresses& held = slot->Addresses();
        if (held.localPortReserved && held.localHost == addresses.localHost) {
            // A new activation of a running stream keeps the port it reserved.
            addresses.localPort = held.localPort;
        } else {
            addresses.localPort = ReserveMediaPort(addresses.localHost);
            if (addresses.localPort == 0)
                return MediaBadAddress;
        }
        // Marks the port as one the slot must give back; a port named by the caller is not
        // released.
        addresses.localPortReserved = true;
    }
    // SetAddresses must come before StartStream, which opens the transport from the stored
    // addresses. The name is set first as well, because the text of a failed start contains it.
    slot->SetAddresses(addresses);
    slot->SetName(OnePass(QStringLiteral("%1:%2,%3:%4"), addresses.localHost, addresses.localPort, addresses.remoteHost,
                          addresses.remotePort));
    return slot->StartStream(cmd->mode, cmd->radioParams.get());
}

void CRTPMediaEngine::RelayRadioField(const QString& key, quint32 field)
{
    const auto group = SharedRadioTable().constFind(key);
    if (group == SharedRadioTable().constEnd())
        return;
    // Ids first: applying a field sends packets, and nothing may change the group meanwhile.
    QList<quint64> members;
    for (const SharedRadioEntry& entry : group.value().places) {
        if (entry.used && entry.rtpSlotId != 0)
            members.append(entry.rtpSlotId);
    }
    // Each id is looked up again, so a slot that has gone is skipped. A registered relay that
    // started the change is among the members and takes the new field here like the others.
    for (quint64 id : members) {
        if (auto* slot = static_cast<CRTPMediaSlot*>(FindSlot(id)))
            slot->ApplyRelayedField(field);
    }
}

void CRTPMediaEngine::UpdateLocalAddresses()
{
    m_localAddresses = QNetworkInterface::allAddresses();
}

void CRTPMediaEngine::OnTimer()
{
    const QList<RtpLinkInterface> interfaces = m_lister ? m_lister() : QList<RtpLinkInterface>();
    // Every host lists its loopback: an empty list is a listing that failed (mostly a full
    // descriptor table), not a link that went down. The streams stay as they are.
    if (interfaces.isEmpty()) {
        if (!m_listingFailed) {
            // The listing gives no error code, so a trial socket shows whether descriptors or
            // memory ran out. Its errno is saved before any other call can overwrite it.
            const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int error = probe < 0 ? errno : 0;
            if (probe >= 0)
                ::close(probe);
            const bool resource = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
            const QString text =
                OnePass(QStringLiteral("%1: the network interfaces cannot be listed%2; RTP network link left %3"),
                        resource ? QStringLiteral("out of resources") : QStringLiteral("ERROR"),
                        error ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(::strerror(error))) : QString(),
                        m_linkUp ? QStringLiteral("UP") : QStringLiteral("DOWN"));
            Log(0, resource ? QStringLiteral("ALARM: ") + text : text);
            if (resource)
                m_listingAlarm.Raise(text);
        }
        m_listingFailed = true;
    } else {
        m_listingFailed = false;
        m_listingAlarm.Clear();
    }
    // After a failed listing the loop has nothing to walk and found equals m_linkUp, so no stream
    // is switched. Otherwise one running interface that is not loopback is enough for the link to
    // be up.
    bool found = interfaces.isEmpty() && m_linkUp;
    for (int i = interfaces.size() - 1; i >= 0 && !found; --i)
        found = !interfaces.at(i).loopback && interfaces.at(i).running;
    if (found != m_linkUp) {
        Log(1, QStringLiteral("RTP network link %1").arg(found ? QStringLiteral("UP") : QStringLiteral("DOWN")));
        for (CCustomMediaSlot* s : Slots()) {
            CJRTPWrapper* transport = static_cast<CRTPMediaSlot*>(s)->Transport();
            // Streams on a loopback address do not depend on the host's link.
            if (transport->IsOpen() && !transport->IsLoopbackBound())
                transport->SetActive(found);
        }
    }
    m_linkUp = found;

    // Streams whose local port was taken are tried again until it is free.
    const QList<CCustomMediaSlot*> held = Slots().values();
    for (CCustomMediaSlot* s : held) {
        auto* slot = static_cast<CRTPMediaSlot*>(s);
        // A failed open sets the pending mark; a successful one, Stop or a new StartStream clears
        // it, which ends the tries.
        if (slot->RetryPending())
            slot->RetryStart();
    }
}
