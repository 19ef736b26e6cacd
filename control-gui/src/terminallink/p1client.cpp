#include "p1client.h"

#include <QTimerEvent>

#include "log/onepassargs.h"
#include "protocols/bytewriter.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1commandlog.h"
#include "protocols/p1/p1managementrecords.h"
#include "protocols/p1/p1operatorcommands.h"
#include "protocols/p1/p1setupchain.h"
#include "protocols/p1/p1types.h"
#include "transport/qtpktclienttransport.h"

using namespace P1Protocol;

namespace {

const quint16 CodePing = 0;
const quint16 CodeConfig = 1;
const quint16 CodeSetup = 2;
const quint16 CodeError = 3;
const quint16 CodeAddress = 4;
const quint16 CodeOperInd = 5;
const quint16 CodeNetwork = 6;
const quint16 CodeSessionStatus = 11;
const quint16 CodeSessionInfo = 13;
const quint16 CodeDevCtlStatus = 14;
const quint16 CodeDevCtlInfo = 15;
const quint16 CodeGuiStatus = 20;
const quint16 CodeTolvan = 0x801E;

template <typename Record>
QByteArray recordBytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QString upToZero(const QByteArray& bytes)
{
    return utf8TextFromZeroPadded(bytes);
}


void registerTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<P1StatusAddress>("P1Protocol::P1StatusAddress");
        qRegisterMetaType<P1MSGNetworkStatus>("P1Protocol::P1MSGNetworkStatus");
        qRegisterMetaType<P1StatusChannel>("P1Protocol::P1StatusChannel");
        qRegisterMetaType<P1InfoChannel>("P1Protocol::P1InfoChannel");
        qRegisterMetaType<P1MSGGuiStatusIndicator>("P1Protocol::P1MSGGuiStatusIndicator");
        qRegisterMetaType<P1MSGDevCtlStatus>("P1Protocol::P1MSGDevCtlStatus");
        qRegisterMetaType<P1MSGDevCtlInfo>("P1Protocol::P1MSGDevCtlInfo");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace

P1Client::P1Client(QObject* parent, const QString& address)
    : QObject(parent)
{
    registerTypes();
    const int colon = address.indexOf(':');
    if (colon < 0) {
        m_host = address;
    } else {
        m_host = address.left(colon);
        bool ok = false;
        const ushort port = address.mid(colon + 1).toUShort(&ok);
        m_port = ok ? port : 0;
    }
}

P1Client::~P1Client()
{
    stop();
}

bool P1Client::isConnected() const
{
    return m_transport && m_transport->IsConnected();
}

void P1Client::armTimer()
{
    if (m_timer == 0)
        m_timer = startTimer(TimerMs);
}

void P1Client::killTimerIfArmed()
{
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void P1Client::start(bool fullrestart)
{
    if (m_transport && !fullrestart)
        return;
    stop();
    m_transport = new QTPKTClientTransport(this);
    m_transport->SetLocalAddress(QHostAddress(QStringLiteral("0.0.0.0")), 0);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &P1Client::onTCPServerConnected);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this, &P1Client::onTCPServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this, &P1Client::onTCPServerDataReceived);
    connect(m_transport, &QTPKTClientTransport::ServerDataSent, this, &P1Client::onTCPServerDataSent);
    m_transport->Connect(QHostAddress(m_host), m_port, false);
    if (m_transport && !m_transport->IsConnected())
        armTimer();
}

void P1Client::dialNow()
{
    if (m_transport && !m_transport->IsConnected())
        m_transport->Reconnect(false);
}

void P1Client::stop()
{
    killTimerIfArmed();
    if (!m_transport)
        return;
    QTPKTClientTransport* transport = m_transport;
    m_transport = nullptr;
    transport->disconnect(this);
    transport->blockSignals(true);
    transport->Close(true);
    transport->deleteLater();
    emit stopped();
}

void P1Client::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer || !m_transport)
        return;
    if (m_transport->IsConnected()) {
        sendPing(QStringLiteral("-"));
        return;
    }
    killTimerIfArmed();
    m_transport->blockSignals(true);
    m_transport->Close(true);
    m_transport->blockSignals(false);
    m_transport->Connect(QHostAddress(m_host), m_port, false);
    if (m_timer == 0 && m_transport && !m_transport->IsConnected()) {
        armTimer();
        emit logMsg(5, QStringLiteral("P1 reconnect timer %1 started...").arg(TimerMs));
    }
}

void P1Client::onTCPServerConnected()
{
    killTimerIfArmed();
    emit logMsg(0, QStringLiteral("P1 connected to %1:%2 from %3:%4")
                       .arg(m_transport->peerAddress().toString())
                       .arg(m_transport->peerPort())
                       .arg(m_transport->localAddress().toString())
                       .arg(m_transport->localPort()));
    m_reportDisconnection = true;
    // The server takes commands only from a registered client: the PING goes first, so that
    // users who send on link-up are heard.
    sendPing(QStringLiteral("-"));
    emit connectionStateChanged(true);
}

void P1Client::onTCPServerDisconnected()
{
    m_configRequested = false;
    m_operatorText.clear();
    if (m_reportDisconnection) {
        const QHostAddress peer = m_transport ? m_transport->peerAddress() : QHostAddress();
        const QHostAddress local = m_transport ? m_transport->localAddress() : QHostAddress();
        if (peer.isNull() && local.isNull())
            emit logMsg(0, QStringLiteral("P1 disconnected"));
        else
            emit logMsg(0, QStringLiteral("P1 disconnected %3:%4 from %1:%2")
                               .arg(peer.toString())
                               .arg(m_transport->peerPort())
                               .arg(local.toString())
                               .arg(m_transport->localPort()));
        emit netDisconnected();
    }
    m_reportDisconnection = false;
    emit connectionStateChanged(false);
    // A link that drops before the server's first PING has no timer yet: without one the
    // client would never dial again.
    if (m_transport)
        armTimer();
}

void P1Client::transmit(const QByteArray& packet)
{
    m_transport->Send(packet);
}

bool P1Client::sendPing(const QString& text)
{
    if (!isConnected())
        return false;
    if (text != QLatin1String("-"))
        m_operatorText = text;
    P1Ping rec;
    rec.head.code = P1_PING;
    rec.head.cid = nextCmdID();
    rec.timeout = 30000;
    rec.flags = 3;
    rec.oper = Utf8Cut(m_operatorText);
    emit logMsg(10, QStringLiteral("CMD: PING c=%1 s=%2, n=%3, r=%4, i=%5")
                        .arg(rec.head.cid)
                        .arg(rec.flags)
                        .arg(rec.timeout)
                        .arg(QString(), m_operatorText.simplified()));
    transmit(recordBytes(rec));
    // The server registers a link by its first PING within a short time, and keeps it by the
    // PINGs' time-outs: it must not wait for this program's next turn of the event loop.
    m_transport->Flush();
    return true;
}

void P1Client::sendConfigFlags()
{
    if (!m_transport)
        return;
    emit logMsg(10, QStringLiteral("CMD: CFG"));
    QByteArray body;
    AppendUInt8(0, body);
    transmit(BuildPacket(P1_CFG, nextCmdID(), 0, body));
}

void P1Client::activateChannel(uint cid, uint session, uint channel, const QString& caller, const QString& called,
                               uchar mode, uchar ised, uchar rst, const QByteArray& frq, ushort tolvan1,
                               ushort tolvan2, ushort tolvan3)
{
    if (!isConnected())
        return;
    P1ActivateChannel rec;
    rec.head.cid = cid;
    rec.form = 1;
    rec.session = session;
    rec.channel = channel;
    rec.caller = Utf8Cut(caller);
    rec.called = Utf8Cut(called);
    rec.mode = mode;
    rec.ised = ised != 0;
    rec.rst = rst;
    rec.frequency = frq;
    rec.tolvan1 = tolvan1;
    rec.tolvan2 = tolvan2;
    rec.tolvan3 = tolvan3;
    emit logMsg(10,
                OnePass(QStringLiteral("CMD: SA c=%1 s=%2, ch=%3, clr=%4, cld=%5, mode=%6, ised=%7, rst=%8, frq=%9"),
                        cid, session, channel, caller.simplified(), called.simplified(), mode, ised, rst,
                        textFromZeroPadded(frq))
                    + OnePass(QStringLiteral(", tolvan=%1:%2:%3"), tolvan1, tolvan2, tolvan3));
    transmit(recordBytes(rec));
}

quint16 P1Client::localPort() const
{
    return m_transport && isConnected() ? m_transport->localPort() : 0;
}

void P1Client::activateTolvanChannel(uint cid, uint channel, const QString& caller, const QString& called,
                                     ushort tolvan1, ushort tolvan2, ushort tolvan3)
{
    activateChannel(cid, 0, channel, caller, called, 7, 0, 0, QByteArray(), tolvan1, tolvan2, tolvan3);
}

void P1Client::deactivateChannel(uint cid, uint session, int releaseCause)
{
    if (!isConnected() || session == 0)
        return;
    P1DeactivateChannel rec;
    rec.head.cid = cid;
    rec.session = session;
    rec.releaseCause = quint8(releaseCause);
    rec.omitZeroCause = true;
    emit logMsg(10, QStringLiteral("CMD: SD c=%1 s=%2, releaseCause=%3").arg(cid).arg(session).arg(releaseCause));
    transmit(recordBytes(rec));
}

void P1Client::controlChannel(uint cid, uint session, ushort kind, const P1ControlChannel& value)
{
    if (!isConnected())
        return;
    QString line = ControlChannelLogLine(cid, session, kind, value);
    // Kind 10 and the kinds from 17 on have no line of their own here, but still go out.
    if (line.isEmpty())
        line = QStringLiteral("CMD: SP c=%1 s=%2, par=unknown<%3>").arg(cid).arg(session).arg(kind);
    emit logMsg(10, line);
    P1ControlChannel rec = value;
    rec.head = P1Header{P1_SP, cid, 0};
    rec.form = 1;
    rec.session = session;
    rec.param = kind;
    rec.standby = 0;
    rec.echoMode = 0;
    transmit(recordBytes(rec));
}

void P1Client::sendChannelData(uint cid, uint session, const QByteArray& data)
{
    if (!isConnected() || session == 0)
        return;
    emit logMsg(10, ChannelMessageLogLine(cid, session, data));
    P1ControlChannel rec;
    rec.head = P1Header{P1_SP, cid, 0};
    rec.form = 1;
    rec.session = session;
    rec.param = SP_MSG;
    rec.msg = data;
    transmit(recordBytes(rec));
}

void P1Client::setChannelPcm(uint cid, uint session, bool on, ushort frameMs)
{
    if (!isConnected() || session == 0)
        return;
    emit logMsg(10,
                OnePass(QStringLiteral("CMD: SP c=%1 s=%2, p=%3, f=%4(%5), sz=%6ms"), cid, session,
                        ControlKindText(SP_PCM), on ? 1 : 0, on ? QStringLiteral("on") : QStringLiteral("off"),
                        frameMs));
    // The record always writes the frame length; a length of 0 travels as the flag alone.
    QByteArray value;
    ByteWriter v(value);
    v.writeUInt8(on ? 1 : 0);
    if (frameMs != 0)
        v.writeUInt16(frameMs);
    QByteArray body;
    ByteWriter w(body);
    w.writeUInt8(1);
    w.writeUInt32(session);
    w.writeUInt16(SP_PCM);
    w.writeCounted(value);
    transmit(BuildPacket(P1_SP, cid, 0, body));
}

void P1Client::muxChannel(uint cid, uint session, const QVector<QPair<quint32, float>>& list, uchar op)
{
    if (!isConnected())
        return;
    QVector<P1MuxEntry> entries;
    for (const auto& e : list) {
        P1MuxEntry entry;
        entry.session = e.first;
        entry.gain = e.second;
        entries << entry;
    }
    emit logMsg(10, MuxLogLine(cid, session, entries, op));
    if (session == 0)
        return;
    P1MuxChannel rec;
    rec.head.cid = cid;
    rec.form = 2;
    rec.session = session;
    rec.entries = entries;
    rec.operation = op;
    transmit(recordBytes(rec));
}

void P1Client::requestTolvanSessionList(uint cid, ushort user)
{
    if (!isConnected())
        return;
    emit logMsg(10, QStringLiteral("CMD: TOLVAN_SESLIST c=%1, user=%2").arg(cid).arg(user));
    QByteArray body;
    ByteWriter w(body);
    w.writeUInt8(0);
    if (user != 0)
        w.writeUInt16(user);
    transmit(BuildPacket(CodeTolvan, cid, 0, body));
}

void P1Client::sendTolvanL0Message(uint cid, const QByteArray& address, const QByteArray& message)
{
    if (!isConnected())
        return;
    emit logMsg(10, QStringLiteral("CMD: TOLVAN_L0_SENDMSG c=%1, addr=%2, msg=%3")
                        .arg(cid)
                        .arg(upToZero(address).simplified(), upToZero(message).simplified()));
    P1MSGAddress inner;
    inner.head.cid = cid;
    inner.address = address;
    inner.text = message;
    QByteArray body;
    ByteWriter w(body);
    w.writeUInt8(1);
    w.writeBytes(recordBytes(inner));
    transmit(BuildPacket(CodeTolvan, cid, 0, body));
}

void P1Client::sendLogged(const P1OutgoingCommand& command)
{
    emit logMsg(10, command.line);
    transmit(command.packet);
}

void P1Client::sendButtonRgb(uint cid, uint session, uchar button, const QColor& color)
{
    if (!isConnected() || session == 0)
        return;
    sendLogged(ButtonRgbCommand(cid, session, button, uchar(color.red()), uchar(color.green()), uchar(color.blue())));
}

void P1Client::sendEncoderValue(uint cid, uint session, uchar id, uchar prm, uchar firstValue, uchar secondValue,
                                uchar thirdValue, bool display)
{
    if (!isConnected() || session == 0)
        return;
    sendLogged(EncoderValueCommand(cid, session, id, prm, firstValue, secondValue, thirdValue, display));
}

void P1Client::sendMute(uint cid, uint session)
{
    if (!isConnected() || session == 0)
        return;
    sendLogged(MuteCommand(cid, session));
}

void P1Client::sendVad(uint cid, uint session, bool rx, bool tx, bool configure, ushort vad1, ushort vad2,
                       uchar vad3, uchar vad4)
{
    if (!isConnected() || session == 0)
        return;
    sendLogged(VadCommand(cid, session, rx, tx, configure, vad1, vad2, vad3, vad4));
}

void P1Client::sendMuxChannel1(uint cid, uint session, const QVector<uint>& listen, const QVector<uint>& talk)
{
    if (!isConnected())
        return;
    sendLogged(MuxChannel1Command(cid, session, listen, talk));
}

void P1Client::sendRadioInfo(uint cid, uchar radioFlags, const QByteArray& address, ushort port, float frequency)
{
    if (!isConnected())
        return;
    sendLogged(RadioInfoCommand(cid, radioFlags, address, port, frequency));
}

void P1Client::sendStatisticFix(uint cid, uint channel, quint64 startTime, uint duration, const QByteArray& button,
                                const QByteArray& address, bool incomingOrCreated, bool indirectOrAnswered,
                                bool radioOrConfirmed, bool alarm, bool alarmCancelled)
{
    if (!isConnected())
        return;
    const uchar flags = StatisticFlags(incomingOrCreated, indirectOrAnswered, radioOrConfirmed, alarm, alarmCancelled);
    sendLogged(StatisticCommand(QStringLiteral("STATS"), cid, flags, channel, startTime, duration, button, address));
}

void P1Client::sendOperatorAction(uchar action, const QString& button, const QString& address, uint duration,
                                  uint channel, quint64 time)
{
    if (!isConnected())
        return;
    sendLogged(StatisticCommand(QStringLiteral("STATS OA"), nextCmdID(), action, channel, time, duration,
                                Utf8Cut(button), Utf8Cut(address)));
}

void P1Client::sendDevCtlChange(uint cid, const QByteArray& device, uchar event, uchar first, uchar second,
                                uchar third, uchar fourth)
{
    if (!isConnected())
        return;
    sendLogged(DevCtlChangeCommand(cid, device, event, first, second, third, fourth));
}

void P1Client::sendMessage(uint cid, const QByteArray& address, const QByteArray& text)
{
    if (!isConnected())
        return;
    P1MSGAddress rec;
    rec.head.cid = cid;
    rec.address = address;
    rec.text = text;
    emit logMsg(10, QStringLiteral("CMD: SYS_MSG c=%1, addr=%2, msg=%3")
                        .arg(cid)
                        .arg(upToZero(address), upToZero(text).simplified()));
    transmit(recordBytes(rec));
}

void P1Client::sendCommand(ushort code, uint cid, const QByteArray& payload)
{
    if (!isConnected())
        return;
    transmit(BuildPacket(code, cid, 0, payload));
}

void P1Client::acknowledgeVoiceSetup()
{
    const int first = P1Protocol::FirstSetupToApply(setupStates());
    if (first >= 0)
        sendCommand(CodeSetup, nextCmdID(), QByteArray(1, char(first)));
}

QVector<uchar> P1Client::setupStates() const
{
    return {m_setup[0], m_setup[1], m_setup[2]};
}

void P1Client::onTCPServerDataReceived(QByteArray data)
{
    if (data.size() < P1HeaderSize) {
        emit logMsg(5, QStringLiteral("ERROR: Wrong P1 packet received with length %1").arg(data.size()));
        return;
    }
    const quint16 code = readUInt16LE(data, 0);
    const quint32 cid = readUInt32LE(data, 2);
    const quint32 mid = readUInt32LE(data, 6);
    auto failed = [&] {
        emit logMsg(5, QStringLiteral("ERROR: packet decoding failed [code=%1, CID=%2, MID=%3, len=%4]")
                           .arg(code)
                           .arg(cid)
                           .arg(mid)
                           .arg(data.size() - P1HeaderSize));
    };
    auto relay = [&](auto rec, auto signal) {
        if (!std::decay_t<decltype(rec)>::Read(data, rec))
            failed();
        else
            emit(this->*signal)(cid, rec);
    };

    switch (code) {
    case CodePing:
        armTimer();
        if (!m_configRequested) {
            m_configRequested = true;
            sendCommand(CodeConfig, nextCmdID(), QByteArray());
        }
        break;
    case CodeConfig:
        onConfigFrame(data, cid);
        break;
    case CodeSetup:
        if (data.size() > P1HeaderSize)
            onSetupChanged(quint8(data.at(10)), data.size() > 11 ? quint8(data.at(11)) : 0);
        break;
    case CodeError:
        // Without its complete code an error result cannot be reported faithfully.
        if (data.size() < 14) {
            failed();
            break;
        }
        emit p1Error(cid, readUInt32LE(data, 10), utf8TextFromZeroPadded(data.mid(14)));
        break;
    case CodeAddress:
        relay(P1StatusAddress(), &P1Client::p1AddressStatus);
        break;
    case CodeOperInd:
        if (data.size() < P1HeaderSize + 1)
            failed();
        else
            emit logMsg(5, QStringLiteral("OPIND: [CID=%1, ind=%2]").arg(cid).arg(quint8(data.at(10))));
        break;
    case CodeNetwork:
        relay(P1MSGNetworkStatus(), &P1Client::p1NetworkStatus);
        break;
    case CodeSessionStatus:
        relay(P1StatusChannel(), &P1Client::p1SessionStatus);
        break;
    case CodeSessionInfo:
        relay(P1InfoChannel(), &P1Client::p1SessionInfo);
        break;
    case CodeDevCtlStatus:
        relay(P1MSGDevCtlStatus(), &P1Client::p1DevCtlStatus);
        break;
    case CodeDevCtlInfo:
        relay(P1MSGDevCtlInfo(), &P1Client::p1DevCtlInfo);
        break;
    case CodeGuiStatus:
        relay(P1MSGGuiStatusIndicator(), &P1Client::p1GuiStatus);
        break;
    case CodeTolvan:
        if (data.size() < P1HeaderSize + 1)
            failed();
        else if (data.at(10) == 0)
            emit logMsg(5, QStringLiteral("TOLVAN_SESLIST [len=%1]").arg(data.size() - 11));
        break;
    default:
        emit logMsg(5, QStringLiteral("ERROR: Unknown P1 packet received [code=%1, CID=%2, MID=%3, len=%4]")
                           .arg(code)
                           .arg(cid)
                           .arg(mid)
                           .arg(data.size() - P1HeaderSize));
        break;
    }
}

void P1Client::onConfigFrame(const QByteArray& data, quint32 cid)
{
    if (data.size() == 14) {
        sendCommand(CodeConfig, cid, data.right(4));
        return;
    }
    if (data.size() < 22)
        return;
    const quint32 frame = readUInt32LE(data, 10);
    const quint32 count = readUInt32LE(data, 14);
    const quint32 total = readUInt32LE(data, 18);
    emit logMsg(5, QStringLiteral("Receiving config: frame %1 of %2, totalsize %3 bytes").arg(frame).arg(count).arg(total));
    if (frame == 1 && quint32(m_config.size()) < total)
        m_config.clear();
    if (quint32(m_config.size()) >= total) {
        m_config.clear();
        emit guireloadrequired();
        return;
    }
    m_config += data.mid(22);
    QByteArray ack;
    AppendUInt32(quint32(m_config.size()), ack);
    sendCommand(CodeConfig, cid, ack);
}

void P1Client::onSetupChanged(quint8 type, quint8 status)
{
    emit logMsg(0, QStringLiteral("Setup changed, type=%1, status=%2").arg(type).arg(status));
    // The table has one entry per known setup type; others are only logged.
    if (type > 2)
        return;
    m_setup[type] = status;
    if (status == 1) {
        // Voice files are optional in a push: the form and the channels make it complete.
        if (P1Protocol::SetupReloadDue(setupStates()))
            emit guireloadpending();
    } else if (status == 0) {
        if (type == 1) {
            emit logMsg(0, QStringLiteral("Requesting new configuration..."));
            m_configRequested = true;
            sendCommand(CodeConfig, nextCmdID(), QByteArray());
        } else {
            const int next = P1Protocol::NextSetupToApply(setupStates(), type);
            if (next >= 0)
                sendCommand(CodeSetup, nextCmdID(), QByteArray(1, char(next)));
        }
    }
}
