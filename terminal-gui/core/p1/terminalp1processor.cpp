/*
 * Keeps one client link to a P1 server, sends the terminal's commands over it and turns received
 * packets into signals. A single timer first redials a lost link and later, once a code 0 packet
 * has come, sends the keep-alive PINGs. That packet also starts the configuration download, whose
 * chunks gather in configBuffer under the command id in configCid and end either in a stored file
 * and guireloadrequired or in guireloadfailed. Setup reports fill setupStates; applyPendingSetup
 * starts a chain that applies them one after another, each confirmation triggering the next, until
 * the form is requested. Send methods test the link first, then build a record or command that
 * passes through transmit.
 */
#include "core/p1/terminalp1processor.h"

#include "log/onepassargs.h"

#include "files/savefilecommit.h"
#include "xml/panelform.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QTimerEvent>

#include "protocols/p1/p1buildversion.h"
#include "protocols/p1/p1commandlog.h"
#include "protocols/p1/p1operatorcommands.h"
#include "protocols/p1/p1setupchain.h"
#include "transport/qtpktclienttransport.h"
#include "transport/tpktframe.h"

using namespace P1Protocol;

namespace TerminalP1Namespace {

namespace {

const int ReconnectIntervalMs = 3000;
const int KeepAliveIntervalMs = 10000;
// A configuration chunk starts with three 32-bit numbers after the P1 header: frame number, frame
// count and total size. The header is 10 bytes (code 2, CID 4, MID 4), so the chunk's own bytes
// begin at offset 22.
const int ChunkHeadSize = P1HeaderSize + 12;

QString textUpToZero(const QByteArray& bytes)
{
    return utf8TextFromZeroPadded(bytes);
}

// Write puts the header in front of the body, so the result is a whole frame: transmit reads the
// code and CID back from its first bytes.
template <typename Record>
QByteArray recordBytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace

TerminalP1Processor::TerminalP1Processor(QObject* parent, QString address)
    : QObject(parent)
{
    // The text is "host" or "host:port". Without a colon serverPort keeps its initial value; with
    // one, a port that is no number or does not fit 16 bits becomes 0, as toUShort returns that on
    // failure.
    const int colon = address.indexOf(':');
    if (colon < 0) {
        serverHost = address;
    } else {
        serverHost = address.left(colon);
        serverPort = address.mid(colon + 1).toUShort();
    }
    // applicationDirPath needs an application object. Without one the directory stays unset until
    // setProgramDirectory is called, and configFilePath depends on it.
    if (QCoreApplication::instance())
        m_programDirectory = QCoreApplication::applicationDirPath();
}

TerminalP1Processor::~TerminalP1Processor()
{
    // The link is closed through stop, so stopped() is emitted from here too when a transport
    // still exists.
    stop();
}

void TerminalP1Processor::setProgramDirectory(const QString& directory)
{
    m_programDirectory = directory;
}

QString TerminalP1Processor::configFilePath() const
{
    return QDir(m_programDirectory).filePath(QStringLiteral("config/terminalgui.ui"));
}

int TerminalP1Processor::keepAliveIntervalMs() const
{
    // A third of the time-out the PING announces, but at most 10 seconds, so that a late PING does
    // not yet cost the link. With a time-out of 15000 ms the interval is 5000 ms; with 60000 ms it
    // is 10000 ms, not 20000.
    return qMin(KeepAliveIntervalMs, pingTimeoutMs / 3);
}

uint TerminalP1Processor::nextCommandId()
{
    return ++commandCounter;
}

QByteArray TerminalP1Processor::utf8Cut(const QString& text, int maxBytes)
{
    return Utf8Cut(text, maxBytes);
}

// ---- connection ----

void TerminalP1Processor::start(bool fullrestart)
{
    // Without fullrestart an existing transport is left alone, even if it is just redialling. With
    // it the link is torn down and built anew, and stopped() is emitted on the way.
    if (transport && !fullrestart)
        return;
    stop();
    transport = new QTPKTClientTransport(this);
    transport->SetLocalAddress(QHostAddress(QStringLiteral("0.0.0.0")), 0);
    connect(transport, &QTPKTClientTransport::ServerConnected, this, &TerminalP1Processor::onTCPServerConnected);
    connect(transport, &QTPKTClientTransport::ServerDisconnected, this,
            &TerminalP1Processor::onTCPServerDisconnected);
    connect(transport, &QTPKTClientTransport::ServerDataReceived, this,
            &TerminalP1Processor::onTCPServerDataReceived);
    connect(transport, &QTPKTClientTransport::ServerDataSent, this, &TerminalP1Processor::onTCPServerDataSent);
    dial();
    // The handlers connected above may already have run inside dial: a link that is up needs no
    // redial timer, and a timer started by onTCPServerDisconnected must not be doubled. The
    // transport is tested again because dial can emit signals.
    if (timerId == 0 && transport && !transport->IsConnected())
        startTimerOf(ReconnectIntervalMs);
}

void TerminalP1Processor::start()
{
    start(true);
}

void TerminalP1Processor::stop()
{
    killTimerIfRunning();
    if (!transport)
        return;
    // Disconnecting comes before deleting: a disconnect signal sent while the transport closes
    // would otherwise run onTCPServerDisconnected, which reports the loss and starts the redial
    // timer for a link that was ended on purpose.
    disconnect(transport, nullptr, this, nullptr);
    delete transport;
    transport = nullptr;
    emit stopped();
}

void TerminalP1Processor::dial()
{
    transport->Connect(QHostAddress(serverHost), serverPort, false);
}

void TerminalP1Processor::startTimerOf(int interval)
{
    timerId = startTimer(interval, Qt::CoarseTimer);
}

void TerminalP1Processor::killTimerIfRunning()
{
    // Zero in timerId means that no timer runs. All places that start one test for it, so it must
    // be reset here together with the kill.
    if (timerId > 0)
        killTimer(timerId);
    timerId = 0;
}

void TerminalP1Processor::onTCPServerConnected()
{
    // Ends the redial timer. With timerId at 0 the first code 0 packet can then start the
    // keep-alive timer at its own interval.
    killTimerIfRunning();
    emit logMsg(0, QStringLiteral("P1Processor connected to %1:%2 from %3:%4")
                       .arg(transport->peerAddress().toString())
                       .arg(transport->peerPort())
                       .arg(transport->localAddress().toString())
                       .arg(transport->localPort()));
    // Set only by a real connection and cleared by the first disconnect, so that a row of failed
    // dials does not emit netDisconnected again and again.
    reportDisconnect = true;
    sendGuiVersion();
    // The text "-" means "leave the operator status as it is"; see sendPing.
    sendPing(QStringLiteral("-"));
}

void TerminalP1Processor::onTCPServerDisconnected()
{
    // Lets the first code 0 packet of the next link request the configuration again, since the
    // form may have changed while the link was down.
    configRequested = false;
    operatorStatusText.clear();
    // The server announces what it holds again when the link is back; what it reported before
    // may be gone by then.
    setupStates.fill(0);
    reloadPending = false;
    m_applying = false;
    if (reportDisconnect && transport) {
        const QHostAddress peer = transport->peerAddress();
        const QHostAddress local = transport->localAddress();
        if (peer.isNull() && local.isNull())
            emit logMsg(0, QStringLiteral("P1Processor disconnected"));
        else
            emit logMsg(0, QStringLiteral("P1Processor disconnected %3:%4 from %1:%2")
                               .arg(peer.toString())
                               .arg(transport->peerPort())
                               .arg(local.toString())
                               .arg(transport->localPort()));
        emit netDisconnected();
    }
    reportDisconnect = false;
    // A link lost before the keep-alive started would otherwise never be redialled.
    if (timerId == 0 && transport)
        startTimerOf(ReconnectIntervalMs);
}

void TerminalP1Processor::timerEvent(QTimerEvent* event)
{
    // One timer serves two purposes, told apart by the link state. A keep-alive timer still
    // running when the link drops is not replaced: its next tick finds no connection, takes the
    // redial path below and goes on with the reconnect interval.
    if (event->timerId() != timerId || !transport)
        return;
    if (transport->IsConnected()) {
        sendPing(QStringLiteral("-"));
        return;
    }
    killTimerIfRunning();
    // Closing the old attempt must not look like a lost link, so its signals are held back. They
    // are released before dial, whose connect signal is needed.
    transport->blockSignals(true);
    transport->Close(true);
    transport->blockSignals(false);
    dial();
    // If dial has already failed or succeeded through a signal, the handler has set or dropped the
    // timer itself. Otherwise the next attempt is due in 3 seconds.
    if (timerId == 0 && !transport->IsConnected()) {
        startTimerOf(ReconnectIntervalMs);
        emit logMsg(5, QStringLiteral("P1Processor timer reconnect..."));
    }
}

// ---- receive ----

void TerminalP1Processor::decodingFailed(const P1Header& head, int size)
{
    // The length logged is that of the body alone. It cannot be negative, as
    // onTCPServerDataReceived drops packets shorter than the header before anything is decoded.
    emit logMsg(5, QStringLiteral("ERROR: packet decoding failed [code=%1, CID=%2, MID=%3, len=%4]")
                       .arg(head.code)
                       .arg(head.cid)
                       .arg(head.mid)
                       .arg(size - P1HeaderSize));
}

void TerminalP1Processor::onTCPServerDataReceived(QByteArray data)
{
    // The three header fields are read at fixed offsets below, so a packet has to hold all 10
    // bytes before its code can be looked at.
    if (data.size() < P1HeaderSize) {
        emit logMsg(5, QStringLiteral("ERROR: Wrong P1 packet received with length %1").arg(data.size()));
        return;
    }
    P1Header head;
    head.code = readUInt16LE(data, 0);
    head.cid = readUInt32LE(data, 2);
    head.mid = readUInt32LE(data, 6);

    // Decodes one record and emits it, or logs the decoding failure.
    auto relay = [&](auto rec, auto signal) {
        // The record type comes from the first argument, which only serves as an empty record to
        // fill. Read gets the whole packet including the header, and the signal carries the CID so
        // that receivers can match an answer to their command.
        if (!std::decay_t<decltype(rec)>::Read(data, rec)) {
            decodingFailed(head, data.size());
            return;
        }
        emit(this->*signal)(head.cid, rec);
    };

    switch (head.code) {
    case 0:
        // Code 0 can come many times on one link. The timer test keeps the running keep-alive from
        // being restarted, and configRequested keeps the form from being downloaded with each of
        // them.
        if (timerId == 0)
            startTimerOf(keepAliveIntervalMs());
        if (!configRequested)
            requestConfig();
        break;
    case 1:
        receiveConfig(head, data);
        break;
    case 2:
        setupChanged(data);
        break;
    case 3: {
        // Without a complete error code there is nothing to report.
        if (data.size() < P1HeaderSize + 4) {
            decodingFailed(head, data.size());
            break;
        }
        const uint code = readUInt32LE(data, P1HeaderSize);
        // The error text follows the 10 bytes of header and 4 of error code. With exactly 14 bytes
        // it is empty, which is still a valid report.
        const QString text = utf8TextFromZeroPadded(data.mid(14));
        // The server's answer to the form asked for, when it cannot send one (no file, too many
        // downloads): no frame comes, and the update waiting for it ends now.
        if (configCid != 0 && head.cid == configCid && code != P1R_SUCCESS)
            failConfig(OnePass(QStringLiteral("Receiving config: error: the server sends no configuration (%1: %2), the "
                                              "old one is kept"),
                               code, text));
        emit p1Error(head.cid, code, text);
        break;
    }
    case 4:
        relay(P1StatusAddress(), &TerminalP1Processor::p1AddressStatus);
        break;
    case 5: {
        P1OperIndicatorCMD rec;
        if (!P1OperIndicatorCMD::Read(data, rec) || !rec.set) {
            decodingFailed(head, data.size());
            break;
        }
        emit logMsg(5, QStringLiteral("OPIND: [CID=%1, ind=%2]").arg(head.cid).arg(rec.indicator));
        break;
    }
    case 6:
        relay(P1MSGNetworkStatus(), &TerminalP1Processor::p1NetworkStatus);
        break;
    case 11:
        relay(P1StatusChannel(), &TerminalP1Processor::p1SessionStatus);
        break;
    case 13: {
        // The shared reader takes unknown kinds as records without a value; here they are undecodable.
        P1InfoChannel rec;
        if (!P1InfoChannel::Read(data, rec) || rec.kind > INFO_LAST) {
            decodingFailed(head, data.size());
            break;
        }
        emit p1SessionInfo(head.cid, rec);
        break;
    }
    case 14:
        relay(P1MSGDevCtlStatus(), &TerminalP1Processor::p1DevCtlStatus);
        break;
    case 15:
        relay(P1MSGDevCtlInfo(), &TerminalP1Processor::p1DevCtlInfo);
        break;
    case 20:
        relay(P1MSGGuiStatusIndicator(), &TerminalP1Processor::p1GuiStatus);
        break;
    default:
        emit logMsg(5, QStringLiteral("ERROR: Unknown P1 packet received [code=%1, CID=%2, MID=%3, len=%4]")
                           .arg(head.code)
                           .arg(head.cid)
                           .arg(head.mid)
                           .arg(data.size() - P1HeaderSize));
        break;
    }
}

void TerminalP1Processor::onTCPServerDataSent(QByteArray)
{
}

void TerminalP1Processor::requestConfig()
{
    // From here on the update waits for the form and no longer for setups, so setup reports count
    // neither as progress nor as the end of a chain.
    m_applying = false;
    configRequested = true;
    // A new CID makes frames of an earlier transfer recognisable: receiveConfig ignores them even
    // if they arrive after this request. The buffer is emptied for the same reason.
    configCid = nextCommandId();
    configBuffer.clear();
    sendPacket(1, configCid, QByteArray());
}

void TerminalP1Processor::receiveConfig(const P1Header& head, const QByteArray& data)
{
    // A body of just 4 bytes is no chunk. It is sent back unchanged under its own CID, before the
    // CID check, so this happens whether or not a transfer is expected.
    if (data.size() == P1HeaderSize + 4) {
        sendPacket(1, head.cid, data.mid(P1HeaderSize, 4));
        return;
    }
    if (data.size() < ChunkHeadSize)
        return;
    const quint32 number = readUInt32LE(data, 10);
    const quint32 count = readUInt32LE(data, 14);
    const quint32 total = readUInt32LE(data, 18);
    emit logMsg(5, QStringLiteral("Receiving config: frame %1 of %2, totalsize %3 bytes")
                       .arg(number)
                       .arg(count)
                       .arg(total));
    // The server answers a request under its CID; anything else is stale or foreign.
    if (configCid == 0 || head.cid != configCid) {
        emit logMsg(5, QStringLiteral("Receiving config: frame of CID %1 ignored, expected %2")
                           .arg(head.cid)
                           .arg(configCid));
        return;
    }
    // A transfer that cannot end in a stored form ends the update as a refused form does.
    if (total > MaxConfigSize) {
        failConfig(QStringLiteral("Receiving config: total size %1 bytes too large, ignored").arg(total));
        return;
    }
    const QByteArray bytes = data.mid(ChunkHeadSize);
    // A chunk head without bytes marks the end. The frame number and count are only logged;
    // completeness is judged by the bytes gathered against the total.
    if (bytes.isEmpty()) {
        // The end of the transfer: store only a complete form.
        if (quint32(configBuffer.size()) == total)
            storeConfig();
        else
            failConfig(QStringLiteral("Receiving config: error: the transfer ended at %1 of %2 bytes, the old one is kept")
                           .arg(configBuffer.size())
                           .arg(total));
        return;
    }
    // Frame 1 starts the form from the beginning, so a transfer the server restarts under the same
    // CID does not append to what had already come.
    if (number == 1)
        configBuffer.clear();
    // Added in 64 bits so that the sum cannot wrap. With a total of 1000 and 900 bytes gathered, a
    // chunk of 200 makes 1100 and ends the update, while one of 100 just fits.
    if (quint64(configBuffer.size()) + quint64(bytes.size()) > total) {
        failConfig(QStringLiteral("Receiving config: frame %1 goes beyond the total size, ignored").arg(number));
        return;
    }
    configBuffer.append(bytes);
    emit updateProgressed();
    // The acknowledgement carries the bytes gathered so far, not the size of this chunk: two
    // chunks of 500 are answered with 500 and then 1000.
    QByteArray ack;
    putUInt32LE(ack, quint32(configBuffer.size()), 0);
    sendPacket(1, head.cid, ack);
}

void TerminalP1Processor::storeConfig()
{
    QByteArray form;
    QString refusal;
    // The buffer holds the form as transferred; form receives the unpacked bytes, and only these
    // are checked further and written. All checks come before the file is touched.
    const PanelForm::Check check = PanelForm::Unpack(configBuffer, &form, &refusal);
    // Stored as received, such a file would leave the position with an empty panel at its next
    // start: the form it has stays.
    if (check != PanelForm::Check::Ok) {
        failConfig(QStringLiteral("Receiving config: error: the received configuration (%1 bytes) %2, the old one is kept")
                       .arg(configBuffer.size())
                       .arg(PanelForm::CheckText(check, refusal)));
        return;
    }
    // formRefusal is an optional check set from outside: it returns an empty text for a form it
    // accepts and the reason otherwise. When it is not set, the form passes without it.
    const QString unreadable = formRefusal ? formRefusal(form) : QString();
    if (!unreadable.isEmpty()) {
        failConfig(OnePass(QStringLiteral("Receiving config: error: the received configuration (%1 bytes) holds a form the "
                                          "form loader builds no panel from (%2), the old one is kept"),
                           configBuffer.size(), unreadable));
        return;
    }
    const QString path = configFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves the old form in place. The three failures
    // share one branch.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(form) != form.size() || !CommitSaveFile(file)) {
        // The update ends here, as for a refused form: the file it had stays, and nothing is
        // left waiting for a store that no frame will bring.
        const QString error = file.errorString();
        // The error text is fetched first, then the temporary file is given up, so that nothing
        // half written can be committed later.
        file.cancelWriting();
        failConfig(QStringLiteral("Receiving config: error saving to %1: %2").arg(path, error));
        return;
    }
    configBuffer.clear();
    // Cleared before the signal, so that setups announced from then on can raise guireloadpending
    // again.
    reloadPending = false;
    emit guireloadrequired();
}

void TerminalP1Processor::failConfig(const QString& reason)
{
    // Ends the download for all reasons of failure alike. The stored form is not touched, and
    // receivers of guireloadfailed get the same text as the log.
    configBuffer.clear();
    // Later frames of the transfer are passed over; the next request starts a new one.
    configCid = 0;
    emit logMsg(0, reason);
    emit guireloadfailed(reason);
}

// Drops an update without any signal, unlike failConfig: the caller already knows. With configCid
// at 0 receiveConfig ignores the remaining frames, and with m_applying false a chain that runs out
// no longer requests the form.
void TerminalP1Processor::abandonUpdate()
{
    // Frames and setups that come after it would reload a panel at any moment, calls up or not.
    configBuffer.clear();
    configCid = 0;
    m_applying = false;
    reloadPending = false;
}

void TerminalP1Processor::setupChanged(const QByteArray& data)
{
    if (data.size() < P1HeaderSize + 2)
        return;
    const uchar type = uchar(data.at(10));
    const uchar status = uchar(data.at(11));
    emit logMsg(0, QStringLiteral("Setup changed, type=%1, status=%2").arg(type).arg(status));
    // The type indexes setupStates directly and comes from the network as any byte from 0 to 255,
    // so it has to be tested before the assignment below.
    if (type >= setupStates.size()) {
        emit logMsg(0, QStringLiteral("Setup changed: unknown type %1 ignored").arg(type));
        return;
    }
    // Stored before anything is decided, because SetupReloadDue and NextSetupToApply both judge by
    // the whole table, including this report.
    setupStates[type] = status;
    if (m_applying)
        emit updateProgressed();
    // Status 1 announces a setup that waits to be applied. reloadPending makes the signal come
    // once per update, however many setups are announced, until the form is stored, the update is
    // abandoned or the link is lost.
    if (status == 1) {
        // A push without voice files never announces them: the form and the channels suffice.
        if (!reloadPending && P1Protocol::SetupReloadDue(setupStates)) {
            reloadPending = true;
            emit guireloadpending();
        }
        return;
    }
    // Status 0 confirms a setup as applied and drives the chain on. Other values are only stored
    // and logged.
    if (status != 0)
        return;
    // The form is the one setup that is fetched and not just confirmed: its confirmation leads to
    // the download, and storeConfig finishes the update.
    if (type == SETUP_UI_FORM) {
        emit logMsg(0, QStringLiteral("Requesting new configuration..."));
        requestConfig();
        return;
    }
    // A negative result means that no further setup is pending. That ends the update only if a
    // chain was started here; a lone confirmation outside a chain needs no answer.
    const int next = P1Protocol::NextSetupToApply(setupStates, type);
    if (next >= 0)
        sendPacket(2, nextCommandId(), QByteArray(1, char(next)));
    else if (m_applying)
        endChainWithoutForm();
}

void TerminalP1Processor::endChainWithoutForm()
{
    // The server holds no new form any more (it dropped or refused it): the update ends with the
    // form it serves, so that nothing waits for a form no setup will announce.
    m_applying = false;
    emit logMsg(0, QStringLiteral("Setup chain ended without a new form, requesting the configuration..."));
    requestConfig();
}

// ---- send ----

bool TerminalP1Processor::linkUp() const
{
    return transport && transport->IsConnected();
}

void TerminalP1Processor::transmit(const QByteArray& frame)
{
    // The one size check for all outgoing packets. It does not test the transport, so each caller
    // has to do that before it gets here.
    if (frame.size() > TPKTFrame::MaxPayloadSize) {
        emit logMsg(0, QStringLiteral("ERROR: P1 packet too long, not sent [code=%1, CID=%2, len=%3]")
                           .arg(readUInt16LE(frame, 0))
                           .arg(readUInt32LE(frame, 2))
                           .arg(frame.size() - P1HeaderSize));
        return;
    }
    transport->Send(frame);
}

void TerminalP1Processor::sendPacket(ushort code, uint cid, const QByteArray& body)
{
    if (!linkUp())
        return;
    transmit(BuildPacket(code, cid, 0, body));
}

bool TerminalP1Processor::sendPing(const QString& statusText)
{
    if (!linkUp())
        return false;
    // Any other text, even an empty one, replaces the stored status, which later PINGs repeat
    // until it changes or the link is lost. Without a link the method returns before this, so the
    // text is not kept.
    if (statusText != QLatin1String("-"))
        operatorStatusText = statusText;
    P1Ping rec;
    rec.head.code = P1_PING;
    rec.head.cid = nextCommandId();
    // Bit 0 is set in each PING and the others describe the terminal's state. An operator logged
    // in on an unlocked terminal, with a refer address and absent devices, gives 1 + 8 + 16 = 25.
    rec.flags = 1;
    if (terminalLocked || !operatorLoggedIn || maintenanceMode)
        rec.flags |= 0x02;
    if (guiNotReady)
        rec.flags |= 0x04;
    if (!referAddress.isEmpty())
        rec.flags |= 0x08;
    if (devicesAbsent)
        rec.flags |= 0x10;
    if (passiveStatus == 1)
        rec.flags |= 0x20;
    // A locked terminal announces the longest time the 16-bit field can hold instead of its usual
    // time-out; the interval of the keep-alive timer does not change with it.
    rec.timeout = terminalLocked ? 65535 : quint16(pingTimeoutMs);
    QString refer;
    // The PING is the sign of life and must always go: a packet past the frame would be refused,
    // and with it every later PING. Its head, time-out, flags and the operator text's count take
    // 15 bytes; the refer text (its count 2 more) goes first, the status text gets the rest.
    int room = TPKTFrame::MaxPayloadSize - P1HeaderSize - 5;
    if (!referAddress.isEmpty()) {
        // The server passes the text on up to its first zero byte: none may be inside.
        refer = QString(referText + QLatin1Char('|') + referAddress).remove(QChar(0));
        // Two bytes are held back for the text's own count. A refer text of 40 bytes therefore
        // takes 42 from the room left for the status text.
        rec.roles = utf8Cut(refer, room - 2);
        room -= 2 + rec.roles.size();
    }
    rec.oper = utf8Cut(operatorStatusText, room);
    // Both sums count the same parts, once uncut and once as sent, so they differ exactly when a
    // text was shortened.
    const int whole = operatorStatusText.toUtf8().size() + (refer.isEmpty() ? 0 : 2 + refer.toUtf8().size());
    const int sent = rec.oper.size() + (refer.isEmpty() ? 0 : 2 + rec.roles.size());
    // Once for each time the texts are cut, not with every PING.
    const QString texts = sent < whole ? operatorStatusText + QChar(0) + refer : QString();
    if (!texts.isEmpty() && texts != lastCutPingTexts)
        emit logMsg(0, OnePass(QStringLiteral("ERROR: PING: texts of %1 bytes cut to %2 to fit the packet"), whole,
                               sent));
    lastCutPingTexts = texts;
    // The two free texts go into one arg call, so a "%5" typed into the operator status is not
    // taken for the place of the refer text.
    emit logMsg(10, QStringLiteral("CMD: PING c=%1 s=%2, n=%3, r=%4, i=%5")
                        .arg(rec.head.cid)
                        .arg(rec.flags)
                        .arg(rec.timeout)
                        .arg(operatorStatusText.simplified(), refer));
    transmit(recordBytes(rec));
    // The server registers a link by its first PING within a short time, and keeps it by the
    // PINGs' time-outs: it must not wait for this program's next turn of the event loop.
    transport->Flush();
    return true;
}

void TerminalP1Processor::sendConfigFlags()
{
    if (!transport)
        return;
    P1OperIndicatorCMD rec;
    rec.head.cid = nextCommandId();
    rec.set = 1;
    // One bit for each busy option: radio receive 1, radio transmit 2, GGS 4. Receive and GGS
    // together give 5.
    rec.indicator = (busyOnRadioRx ? 1 : 0) | (busyOnRadioTx ? 2 : 0) | (busyOnGgs ? 4 : 0);
    emit logMsg(10, QStringLiteral("CMD: CFG"));
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendGuiVersion()
{
    if (!linkUp())
        return;
    P1CMDGuiVersion rec;
    // Fills the version numbers first; the head is set afterwards. Without a version nothing is
    // sent here, but onTCPServerConnected still sends its PING, so the link is registered all the
    // same.
    if (!ReadBuildVersion(rec)) {
        emit logMsg(10, QStringLiteral("CMD: VER FAILED"));
        return;
    }
    rec.head.code = P1_VER;
    rec.head.cid = nextCommandId();
    rec.head.mid = 0;
    rec.is64bit = 1;
    rec.debug = 0;
    emit logMsg(10, QStringLiteral("CMD: VER c=%1 ver=%2.%3.%4.%5 bit=%6 dbg=%7 st=%8")
                        .arg(rec.head.cid)
                        .arg(rec.major)
                        .arg(rec.minor)
                        .arg(rec.patch)
                        .arg(rec.build)
                        .arg(rec.is64bit)
                        .arg(rec.debug)
                        .arg(rec.status));
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendMessage(uint cid, const QByteArray& address, const QByteArray& text)
{
    if (!linkUp())
        return;
    P1MSGAddress rec;
    rec.head.cid = cid;
    rec.address = address;
    rec.text = text;
    emit logMsg(10, QStringLiteral("CMD: SYS_MSG c=%1, addr=%2, msg=%3")
                        .arg(cid)
                        .arg(textUpToZero(address), textUpToZero(text).simplified()));
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendActivateChannel(uint cid, uint session, uint channel, const QString& caller,
                                              const QString& called, uchar mode, bool ised, uchar rst,
                                              const QByteArray& frq, const QVector<uchar>& p)
{
    if (!linkUp())
        return;
    P1ActivateChannel rec;
    rec.head.cid = cid;
    rec.form = 2;
    rec.session = session;
    rec.channel = channel;
    rec.caller = utf8Cut(caller);
    rec.called = utf8Cut(called);
    rec.mode = mode;
    rec.rst = rst;
    // The field has a fixed width of 7 bytes. A frequency of any other length, also an empty one,
    // is replaced by zeros and not padded or cut.
    rec.frequency = frq.size() == 7 ? frq : QByteArray(7, '\0');
    QStringList pText;
    // The record has ten payload slots, and unused ones hold 255. A list of 8 and 0 is sent as 8,
    // 0 and eight times 255; entries after the tenth are not sent.
    for (int i = 0; i < 10; ++i)
        rec.payloads[size_t(i)] = i < p.size() ? p.at(i) : 255;
    for (uchar v : p)
        pText << QString::number(v);
    emit logMsg(
        10,
        OnePass(QStringLiteral("CMD: SA c=%1 s=%2, ch=%3, clr=%4, cld=%5, mode=%6, ised=%7, rst=%8, frq=%9, p=%10"),
                cid, session, channel, caller.simplified(), called.simplified(), mode, ised ? 1 : 0, rst,
                textFromZeroPadded(rec.frequency), pText.join(',')));
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendDeactivateChannel(uint cid, uint session, uchar releaseCause)
{
    if (!linkUp() || session == 0)
        return;
    P1DeactivateChannel rec;
    rec.head.cid = cid;
    rec.session = session;
    rec.releaseCause = releaseCause;
    rec.omitZeroCause = true;
    emit logMsg(10, QStringLiteral("CMD: SD c=%1 s=%2, releaseCause=%3").arg(cid).arg(session).arg(releaseCause));
    transmit(recordBytes(rec));
}

// Fills in the fields that all channel control records share, so callers set only the value that
// belongs to the kind. It overwrites rec's head, form, session and param, and relies on the caller
// for the link check.
void TerminalP1Processor::sendControlRecord(P1ControlChannel& rec, uint cid, uint session, ushort kind)
{
    rec.head = P1Header{P1_SP, cid, 0};
    rec.form = 1;
    rec.session = session;
    rec.param = kind;
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendControlChannel(uint cid, uint session, ushort kind, const P1ControlChannel& value)
{
    if (!linkUp())
        return;
    QString line = ControlChannelLogLine(cid, session, kind, value);
    // An empty log line marks a kind that has no record layout here. SP_RADIO_RS is tested first
    // because it gets its line at this place and must not fall into the raw branch.
    if (kind == SP_RADIO_RS) {
        line = OnePass(QStringLiteral("CMD: SP c=%1 s=%2, p=%3, mode=%4"), cid, session, ControlKindText(kind),
                       value.radioFlags);
    } else if (line.isEmpty()) {
        // Any other kind goes out with the radio flags as a one-byte value.
        emit logMsg(10, QStringLiteral("CMD: SP c=%1 s=%2, par=unknown<%3>").arg(cid).arg(session).arg(kind));
        // Ten bytes of body: one byte 1, four of session, two of kind, two with the value's length
        // 1, and the flags. It is written by hand since no record is filled for such a kind.
        QByteArray body;
        AppendUInt8(1, body);
        AppendUInt32(session, body);
        AppendUInt16(kind, body);
        AppendUInt16(1, body);
        AppendUInt8(value.radioFlags, body);
        transmit(BuildPacket(P1_SP, cid, 0, body));
        return;
    }
    emit logMsg(10, line);
    // The caller's value is const, so the common fields go into a copy. For the standby kind the
    // value sent is 0 whatever the caller passed.
    P1ControlChannel rec = value;
    if (kind == SP_RADIO_STANDBY)
        rec.standby = 0;
    sendControlRecord(rec, cid, session, kind);
}

void TerminalP1Processor::sendButtonRgb(uint cid, uint session, uchar button, const QColor& color)
{
    if (!linkUp() || session == 0)
        return;
    // QColor gives its components as 0 to 255, so the narrowing to uchar loses nothing.
    sendCommand(ButtonRgbCommand(cid, session, button, uchar(color.red()), uchar(color.green()), uchar(color.blue())));
}

void TerminalP1Processor::sendEncoderValue(uint cid, uint session, uchar id, uchar prm, uchar firstValue,
                                           uchar secondValue, uchar thirdValue, bool display)
{
    if (!linkUp() || session == 0)
        return;
    sendCommand(EncoderValueCommand(cid, session, id, prm, firstValue, secondValue, thirdValue, display));
}

void TerminalP1Processor::sendMute(uint cid, uint session)
{
    if (!linkUp() || session == 0)
        return;
    sendCommand(MuteCommand(cid, session));
}

void TerminalP1Processor::sendVad(uint cid, uint session, bool rx, bool tx, bool configure, ushort vad1,
                                  ushort vad2, uchar vad3, uchar vad4)
{
    if (!linkUp() || session == 0)
        return;
    sendCommand(VadCommand(cid, session, rx, tx, configure, vad1, vad2, vad3, vad4));
}

void TerminalP1Processor::sendMsg(uint cid, uint session, const QByteArray& data)
{
    if (!linkUp() || session == 0)
        return;
    P1ControlChannel rec;
    rec.msg = data;
    emit logMsg(10, ChannelMessageLogLine(cid, session, data));
    sendControlRecord(rec, cid, session, SP_MSG);
}

void TerminalP1Processor::sendEcho(uint cid, uint session, bool on, bool in, bool out)
{
    if (!linkUp() || session == 0)
        return;
    P1ControlChannel rec;
    // Bit 0 is on, bit 1 in, bit 2 out: echo switched on for the outgoing side alone is 1 + 4 = 5.
    // The bits are independent, so a direction can be sent with echo off.
    rec.echoMode = (on ? 1 : 0) | (in ? 2 : 0) | (out ? 4 : 0);
    emit logMsg(10,
                OnePass(QStringLiteral("CMD: SP c=%1 s=%2, p=%3, f=%4(%5%6%7)"), cid, session, ControlKindText(SP_ECHO),
                        rec.echoMode, on ? QStringLiteral("on") : QStringLiteral("off"),
                        in ? QStringLiteral(":in") : QString(), out ? QStringLiteral(":out") : QString()));
    sendControlRecord(rec, cid, session, SP_ECHO);
}

void TerminalP1Processor::sendMuxChannel(uint cid, uint session, const QVector<P1MuxEntry>& list, uchar op)
{
    if (!linkUp())
        return;
    // Logged before the session test, so a request without a session leaves a line in the log
    // although no packet follows.
    emit logMsg(10, MuxLogLine(cid, session, list, op));
    if (session == 0)
        return;
    P1MuxChannel rec;
    rec.head.cid = cid;
    rec.form = 2;
    rec.session = session;
    rec.entries = list;
    rec.operation = op;
    transmit(recordBytes(rec));
}

void TerminalP1Processor::sendMuxChannel1(uint cid, uint session, const QVector<uint>& listen,
                                          const QVector<uint>& talk)
{
    if (!linkUp())
        return;
    sendCommand(MuxChannel1Command(cid, session, listen, talk));
}

void TerminalP1Processor::sendRadioInfo(uint cid, uchar radioFlags, const QByteArray& address, ushort port,
                                        float frequency)
{
    if (!linkUp())
        return;
    sendCommand(RadioInfoCommand(cid, radioFlags, address, port, frequency));
}

void TerminalP1Processor::sendStatisticFix(uint cid, uint channel, quint64 startTime, uint duration,
                                           const QByteArray& button, const QByteArray& address,
                                           bool incomingOrCreated, bool indirectOrAnswered, bool radioOrConfirmed,
                                           bool alarm, bool alarmCancelled)
{
    if (!linkUp())
        return;
    // The five yes/no arguments are packed into one byte, which takes the same place in the
    // command as the action byte of sendOperatorAction.
    const uchar flags = StatisticFlags(incomingOrCreated, indirectOrAnswered, radioOrConfirmed, alarm, alarmCancelled);
    sendCommand(StatisticCommand(QStringLiteral("STATS"), cid, flags, channel, startTime, duration, button, address));
}

void TerminalP1Processor::sendOperatorAction(uchar action, const QString& button, const QString& address,
                                             uint duration, uint channel, quint64 time)
{
    if (!linkUp())
        return;
    // Uses the statistic packet with the action in place of the flags. Callers pass no CID, so a
    // new one is drawn, and the texts are cut as UTF-8 here.
    sendCommand(StatisticCommand(QStringLiteral("STATS OA"), nextCommandId(), action, channel, time, duration,
                                 utf8Cut(button), utf8Cut(address)));
}

// Shared exit of the commands that come ready built with their log line. The line is logged first,
// so an error from transmit about the length follows the command it belongs to.
void TerminalP1Processor::sendCommand(const P1OutgoingCommand& command)
{
    emit logMsg(10, command.line);
    transmit(command.packet);
}

void TerminalP1Processor::sendDevCtlChange(uint cid, const QByteArray& device, uchar event, uchar first,
                                           uchar second, uchar third, uchar fourth)
{
    if (!linkUp())
        return;
    sendCommand(DevCtlChangeCommand(cid, device, event, first, second, third, fourth));
}

void TerminalP1Processor::applyPendingSetup()
{
    // The PING serves as the link test and gives the server the current state before the chain
    // starts. If it cannot go, m_applying stays as it was and the pending setups stay in the
    // table.
    if (!sendPing(QStringLiteral("-")))
        return;
    // The chain starts at the first pending setup: a push without voice files starts with the
    // channels, which a start at the voices alone would never apply.
    const int first = P1Protocol::FirstSetupToApply(setupStates);
    // Set before anything is sent, so that the first confirmation already counts as progress. If
    // nothing is pending, endChainWithoutForm clears it again and asks for the configuration
    // directly.
    m_applying = true;
    if (first >= 0)
        sendPacket(2, nextCommandId(), QByteArray(1, char(first)));
    else
        endChainWithoutForm();
}

} // namespace TerminalP1Namespace
