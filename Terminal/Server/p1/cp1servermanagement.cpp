// Management requests of control programs: application control, address definition, refer
// orders and the tunnel of level-0 commands.
#include "p1/cp1serverprocessor.h"

#include "log/onepassargs.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

#include "ipchanger/cipchanger.h"
#include "ipchanger/ipchangerrunner.h"
#include "p1/ccfgchangemarker.h"
#include "p1/p1clientinfo.h"
#include "p1/qconfapplier.h"
#include "p1/quireceivetask.h"
#include "p1/quisendtask.h"
#include "settings/serversettings.h"
#include "transport/qtpktservertransport.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

namespace {
const int PowerTimerMs = 1000;

// A peer's text in a log line: its line breaks would forge lines of their own.
QString LogText(const QByteArray& text)
{
    return textFromZeroPadded(text).simplified();
}
}

void CP1ServerProcessor::InitManagement()
{
    m_applier = new QConfApplier(MarkerPath());
    m_changeMarker = new CCFGChangeMarker(this, m_settings->ConfVersion(), m_settings->UIConfVersion(),
                                          m_settings->VoiceVersion());
    // Setups received before a restart wait again; a marker entry may only name a staged
    // file of its own target.
    m_applier->RestorePending([this](quint8 type, const QString& target) {
        return !target.isEmpty() && target == TargetPath(type, QFileInfo(target).fileName());
    });
}

void CP1ServerProcessor::EndManagement()
{
    // Open uploads leave nothing behind; held setups keep their staged files for the next run.
    const QList<TransactionKey> keys = m_transactions.keys();
    for (const TransactionKey& key : keys)
        DeleteTransaction(key);
    qDeleteAll(m_downloads);
    m_downloads.clear();
    delete m_applier;
    m_applier = nullptr;
}

void CP1ServerProcessor::DropConnectionTasks(QTcpSocket* socket)
{
    const QList<TransactionKey> keys = m_transactions.keys();
    for (const TransactionKey& key : keys)
        if (key.first == socket)
            DeleteTransaction(key);
    delete m_downloads.take(socket);
}

void CP1ServerProcessor::DeleteTransaction(const TransactionKey& key)
{
    QUIReceiveTask* task = m_transactions.take(key);
    if (!task)
        return;
    task->DropCurrentFile();
    task->DiscardFiles();
    delete task;
}

P1ClientInfo* CP1ServerProcessor::FirstGuiClient() const
{
    for (P1ClientInfo* c : m_clients)
        if (c->kind == P1ClientInfo::GuiTerminal)
            return c;
    return nullptr;
}

bool CP1ServerProcessor::MayControl(P1ClientInfo* client)
{
    qint64 account = -1;
    switch (m_transport->PeerOrigin(client->socket, &account)) {
    case QTPKTServerTransport::PeerHost::Remote:
        return true;
    case QTPKTServerTransport::PeerHost::Local:
        return m_transport->Guard()->isLocalAccount(account);
    default:
        // On this host or not, the kernel could not say who: nothing that acts on the position.
        return false;
    }
}

QString CP1ServerProcessor::Requester(P1ClientInfo* client)
{
    qint64 account = -1;
    const QTPKTServerTransport::PeerHost origin = m_transport->PeerOrigin(client->socket, &account);
    const QString peer = PeerText(client->socket);
    switch (origin) {
    case QTPKTServerTransport::PeerHost::Remote:
        return QStringLiteral("<%1> of another host").arg(peer);
    case QTPKTServerTransport::PeerHost::Local:
        return OnePass(QStringLiteral("<%1>, account %2 of this host"), peer, account);
    default:
        return QStringLiteral("<%1>, account unknown").arg(peer);
    }
}

// Orders from other local accounts are refused, whatever the management and upload tables
// say of control connections: any account could otherwise take the P1 port while the server
// restarts, and with set-up control, uploads, applies, the tunnel, refer and GUI orders it
// takes the position's audio (a radio moved to its own port) and lets outsiders ring it (a
// SIP point opened to every network).
bool CP1ServerProcessor::AdmitManagementRequest(P1ClientInfo* client, P1CID cid, const QString& what, Order order)
{
    const QString who = Requester(client);
    if (order != Order::Reads && !MayControl(client)) {
        const bool stops = order == Order::Stops;
        LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: P1 management request %1 from %2 refused: on this host "
                                                     "only the server's own account, root and ZEDI_P1_GUI_ACCOUNTS "
                                                     "may %3 the position")
                                          .arg(what, who, stops ? QStringLiteral("stop or restart")
                                                                : QStringLiteral("change")));
        SendResult(client, cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
                   stops ? QStringLiteral("Refused: this account may not stop or restart the position")
                         : QStringLiteral("Refused: this account may not change the position"));
        return false;
    }
    // Orders that stop the position are told at every log level, and a flood of the other
    // requests folds only its own lines.
    const QString line = QStringLiteral("P1 management request %1 from %2").arg(what, who);
    if (order == Order::Stops)
        LogFromPeer(ZEDI_LOG_SITE, 0, line);
    else
        LogFromPeer(ZEDI_LOG_SITE, 1, line);
    return true;
}

bool CP1ServerProcessor::AdmitCommand(const P1Header& head, P1ClientInfo* client)
{
    // A GUI registered only from the accounts that may; a control program of another local
    // account may read, but not act as the position's GUI (an apply installs what is held).
    if (client->kind != P1ClientInfo::ControlTerminal || MayControl(client))
        return true;
    LogFromPeer(ZEDI_LOG_SITE, 0,
                OnePass(QStringLiteral("ERROR: P1 command [code=%1, CID=%2] from %3 refused: on this host only the "
                                       "server's own account, root and ZEDI_P1_GUI_ACCOUNTS may change the position"),
                        head.code, head.cid, Requester(client)));
    SendResult(client, head.cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
               QStringLiteral("Refused: this account may not change the position"));
    return false;
}

void CP1ServerProcessor::ServeManagementRequest(const P1Header& head, P1ClientInfo* client, const QByteArray& packet)
{
    switch (head.code) {
    case P1_SETUP_CONTROL: {
        P1SetupControlRequest rec;
        P1SetupControlRequest::Read(packet, rec);
        // A version query reads; every other operation opens, fills or ends an upload (an
        // open also drops a setup of its type that waits for the GUI).
        if (AdmitManagementRequest(client, head.cid,
                                   QStringLiteral("SETUP CONTROL [type=%1, operation=%2]")
                                       .arg(rec.setupType)
                                       .arg(rec.operation),
                                   rec.operation == 0 ? Order::Reads : Order::Changes))
            OnSetupControl(client, rec);
        break;
    }
    case P1_UPLOAD: {
        P1UploadRequest rec;
        P1UploadRequest::Read(packet, rec);
        // An upload comes in many chunks: its first names it, and every one is refused alike.
        if ((rec.chunkIndex == 0 || !MayControl(client))
            && !AdmitManagementRequest(client, head.cid,
                                       QStringLiteral("UPLOAD [type=%1, version=%2, chunks=%3, size=%4]")
                                           .arg(rec.setupType)
                                           .arg(rec.version)
                                           .arg(rec.chunkCount)
                                           .arg(rec.fileSize),
                                       Order::Changes))
            break;
        OnUploadRequest(client, rec);
        break;
    }
    case P1_APP_CONTROL: {
        P1AppControlRequest rec;
        P1AppControlRequest::Read(packet, rec);
        static const char* const names[] = {"reboot",      "restart",  "role",     "power-off",
                                            "manual update", "passive", "language", "maintenance"};
        const QString name = rec.action < 8 ? QString::fromLatin1(names[rec.action]) : QStringLiteral("unknown");
        // Reboot, restart and power-off stop the position; the others are orders to its GUI.
        const bool stops = rec.action == 0 || rec.action == 1 || rec.action == 3;
        if (AdmitManagementRequest(client, rec.head.cid,
                                   QStringLiteral("APP CONTROL [action=%1 %2, argument=%3]")
                                       .arg(rec.action)
                                       .arg(name, LogText(rec.argument)),
                                   stops ? Order::Stops : Order::Changes))
            ApplicationControl(client, rec);
        break;
    }
    case P1_IP_DEFINE: {
        P1IPDefineRequest rec;
        P1IPDefineRequest::Read(packet, rec);
        // A new address restarts the server.
        if (AdmitManagementRequest(client, rec.head.cid,
                                   QStringLiteral("IP DEFINE [address=%1, interface=%2]")
                                       .arg(LogText(rec.address), LogText(rec.intf)),
                                   Order::Stops))
            DefineIP(client, rec);
        break;
    }
    case P1_REFER: {
        P1ReferRequest rec;
        P1ReferRequest::Read(packet, rec);
        // The GUI sets the position's call forwarding to the target.
        if (AdmitManagementRequest(client, head.cid,
                                   QStringLiteral("REFER [target=%1, description=%2]")
                                       .arg(LogText(rec.target), LogText(rec.description)),
                                   Order::Changes))
            ReferToGui(client, rec);
        break;
    }
    case P1_TOLVAN: {
        P1TolvanTunnel rec;
        P1TolvanTunnel::Read(packet, rec);
        // The tunnel carries the GUI's commands.
        if (AdmitManagementRequest(client, head.cid, QStringLiteral("TOLVAN [kind=%1]").arg(rec.kind), Order::Changes))
            Tolvan(head, client, rec);
        break;
    }
    default:
        break;
    }
}

void CP1ServerProcessor::SendGuiIndicator(P1ClientInfo* gui, quint8 kind, const QByteArray& text, const QByteArray& text2)
{
    P1MSGGuiStatusIndicator rec;
    rec.head.cid = 0;
    rec.head.mid = gui->NextMessageId();
    rec.kind = kind;
    rec.text = text;
    rec.text2 = text2;
    QByteArray packet;
    rec.Write(packet);
    m_transport->Send(gui->socket, packet);
}

bool CP1ServerProcessor::StartPowerCommand(bool reboot, const QString& program)
{
    const QStringList arguments = reboot ? QStringList{QStringLiteral("--reboot")}
                                         : QStringList{QStringLiteral("--poweroff"), QStringLiteral("--force")};
    return QProcess::startDetached(program, arguments);
}

void CP1ServerProcessor::ApplicationControl(P1ClientInfo* client, const P1AppControlRequest& rec)
{
    const P1CID cid = rec.head.cid;
    P1ClientInfo* gui = FirstGuiClient();
    auto ok = [&] { SendResult(client, cid, client->NextMessageId(), P1R_SUCCESS, QStringLiteral("OK")); };
    auto guiOrder = [&](quint8 kind, const QByteArray& text) {
        if (!gui) {
            SendResult(client, cid, client->NextMessageId(), P1R_USER_INTERFACE_NOT_ACCESSIBLE,
                       QStringLiteral("GUI not connected"));
            return;
        }
        SendGuiIndicator(gui, kind, text);
        ok();
    };
    auto power = [&](bool reboot) {
        if (gui) {
            // The GUI closes first; the command follows on the next tick.
            SendGuiIndicator(gui, GI_CLOSE, QByteArrayLiteral("1000"));
            int& timer = reboot ? m_rebootTimer : m_powerOffTimer;
            if (timer)
                killTimer(timer);
            timer = startTimer(PowerTimerMs, Qt::CoarseTimer);
            ok();
            return;
        }
        if (StartPowerCommand(reboot, m_settings->PowerOffProgram()))
            ok();
        else
            SendResult(client, cid, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                       QStringLiteral("Cannot reboot operating system"));
    };

    switch (rec.action) {
    case 0:
        power(true);
        break;
    case 1:
        ok();
        emit normalExit();
        break;
    case 2:
        guiOrder(GI_ROLE, rec.argument);
        break;
    case 3:
        power(false);
        break;
    case 4:
        guiOrder(GI_MANUAL_UPDATE, QByteArray());
        break;
    case 5:
        guiOrder(GI_PASSIVE, rec.argument);
        break;
    case 6:
        guiOrder(GI_LANGUAGE, rec.argument);
        break;
    case 7:
        guiOrder(GI_MAINTENANCE, rec.argument);
        break;
    default:
        SendResult(client, cid, client->NextMessageId(), P1R_BAD_PARAMS,
                   QStringLiteral("Application failed with code %1").arg(uint(rec.action)));
        break;
    }
}

bool CP1ServerProcessor::OnPowerTimer(int timerId)
{
    if (timerId == 0 || (timerId != m_rebootTimer && timerId != m_powerOffTimer))
        return false;
    // A command that does not start is tried again on the next tick.
    if (StartPowerCommand(timerId == m_rebootTimer, m_settings->PowerOffProgram())) {
        killTimer(timerId);
        (timerId == m_rebootTimer ? m_rebootTimer : m_powerOffTimer) = 0;
        emit normalExit();
    }
    return true;
}

void CP1ServerProcessor::DefineIP(P1ClientInfo* client, const P1IPDefineRequest& rec)
{
    QString intf = textFromZeroPadded(rec.intf);
    if (intf.isEmpty())
        intf = QStringLiteral("bond0");
    const QString addressText = textFromZeroPadded(rec.address);
    const QHostAddress address(addressText);
    // Only an address a host can take, on an interface name the kernel could have: anything
    // else would be written into the network configuration and take the host off the net.
    // Dotted quads only: the short forms ("10.1.2") parse to addresses nobody meant.
    if (addressText.isEmpty() || address.toString() != addressText || !CIPChanger::IsAssignableAddress(address)
        || !CIPChanger::IsInterfaceName(intf)) {
        SendResult(client, rec.head.cid, client->NextMessageId(), P1R_BAD_PARAMS,
                   QStringLiteral("BAD IP ADDRESS [ip_addr=%1").arg(addressText));
        return;
    }
    // The changer runs beside this thread (its nmcli runs wait up to 30 s each); the answer goes
    // out when it is done.
    const quint64 request = IPChangerRunner::NewRequestId();
    m_pendingSetIP.insert(request, PendingSetIP{client->socket, rec.head.cid});
    emit DoSetIP(request, intf, address);
}

void CP1ServerProcessor::OnSetIPFinished(quint64 request, bool ok)
{
    const auto pending = m_pendingSetIP.find(request);
    if (pending == m_pendingSetIP.end())
        return;
    const PendingSetIP asked = *pending;
    m_pendingSetIP.erase(pending);
    if (P1ClientInfo* client = asked.socket ? FindClient(asked.socket) : nullptr) {
        if (ok)
            SendResult(client, asked.cid, client->NextMessageId(), P1R_SUCCESS, QString());
        else
            SendResult(client, asked.cid, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                       QStringLiteral("Error while call IP changer"));
    }
    if (ok)
        emit normalExit();
}

void CP1ServerProcessor::ReferToGui(P1ClientInfo* client, const P1ReferRequest& rec)
{
    P1ClientInfo* gui = FirstGuiClient();
    if (!gui) {
        SendResult(client, rec.head.cid, client->NextMessageId(), P1R_USER_INTERFACE_NOT_ACCESSIBLE,
                   QStringLiteral("GUI not connected"));
        return;
    }
    // Both texts go on as sent: the GUI applies the second (the control GUI sends the address,
    // "-" or nothing there, after an empty first text). A sender that gives the state as its
    // only text has it passed second as well, or the GUI would read its order as "off".
    const QByteArray state = rec.description.isEmpty() ? rec.target : rec.description;
    SendGuiIndicator(gui, GI_REFER, rec.target, state);
    SendResult(client, rec.head.cid, client->NextMessageId(), P1R_SUCCESS, QStringLiteral("OK"));
}

void CP1ServerProcessor::Tolvan(const P1Header& head, P1ClientInfo* client, const P1TolvanTunnel& rec)
{
    switch (rec.kind) {
    case TOLVAN_SESLIST:
        // The user number is read and nothing else happens.
        break;
    case TOLVAN_L0_SENDMSG: {
        QByteArray embedded = rec.embedded;
        P1Header inner;
        if (embedded.size() < P1HeaderSize || !ReadHeader(embedded, inner)) {
            SendResult(client, head.cid, head.mid, P1R_FUNCTION_NOT_IMPLEMENTED,
                       QStringLiteral("Bad packet for TOLVAN code=%1").arg(uint(rec.kind)));
            break;
        }
        // The level checks apply as if the connection had sent the command itself.
        DispatchChannelPacket(inner, client, rec.embedded);
        break;
    }
    default:
        SendResult(client, head.cid, head.mid, P1R_FUNCTION_NOT_IMPLEMENTED,
                   QStringLiteral("Cannot find TOLVAN code=%1").arg(uint(rec.kind)));
        break;
    }
}

} // namespace P1ProtocolNamespace
