#include "callmanager/rtp/jrtpwrapper.h"

#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/rtp/ed137informationfield.h"

#include <QCoreApplication>

using RTPPacketNamespace::CRTPSession;
using RTPPacketNamespace::RTPPacket;

CRTPMediaMSGEvent::CRTPMediaMSGEvent(const QByteArray& block)
    : QEvent(EngineNamespace::CEngineEventTypes::RtpAudio()), block(block)
{
}

CJRTPWrapper::CJRTPWrapper(QObject* parent) : QObject(parent)
{
    m_r2sTimer.setInterval(R2STimerMs);
    connect(&m_r2sTimer, &QTimer::timeout, this, &CJRTPWrapper::onR2STimer);
}

CJRTPWrapper::~CJRTPWrapper()
{
    Close();
}

bool CJRTPWrapper::Open(const Setup& setup)
{
    Close();

    m_packetSize = setup.packetSize;
    m_payloadType = setup.payloadType;
    if (setup.params)
        m_params = *setup.params;
    m_direction = IsED137() ? 3 : (setup.direction & 3);
    m_recording = setup.recording;
    m_masterParams = setup.masterParams;
    m_slaveParams = setup.slaveParams;
    m_local = QRTPIPAddress{setup.localHost, setup.localPort};
    m_primary = QRTPIPAddress{setup.remoteHost, setup.remotePort};
    m_secondary = QRTPIPAddress{setup.secondaryHost, setup.secondaryPort};
    if (m_recording) {
        // Recorders announce their media address over RTSP first; until then nothing goes
        // out by UDP (the RTSP port is no media port).
        m_packetSize = quint16(m_packetSize * 6);
        m_primary.port = 0;
        m_secondary.port = 0;
    }

    m_rtpSocket = std::make_unique<QUDPTransport>();
    connect(m_rtpSocket.get(), &QUDPTransport::DataReceived, this, &CJRTPWrapper::onRTPDataReceived);
    const bool bound = m_rtpSocket->Bind(m_local.host, m_local.port);
    const QString line = QStringLiteral("RTP open stream - %8 [lAddr=%1, lPort=%2, rAddr=%3, rPort=%4, sAddr=%5, "
                                        "sPort=%6, dir=%7]")
                             .arg(m_local.host.toString())
                             .arg(m_local.port)
                             .arg(setup.remoteHost.toString())
                             .arg(setup.remotePort)
                             .arg(setup.secondaryHost.toString())
                             .arg(setup.secondaryPort)
                             .arg(m_direction)
                             .arg(bound ? QStringLiteral("OK") : QStringLiteral("FAIL"));
    if (m_log && (bound || setup.logFailure))
        m_log(bound ? 1 : 0, line);
    if (!bound) {
        // A stream that cannot receive must not look open: the slot would report it Up.
        m_rtpSocket.reset();
        return false;
    }
    if (m_local.port == 0)
        m_local.port = m_rtpSocket->localPort();

    m_rtcpSocket = std::make_unique<QUDPTransport>();
    connect(m_rtcpSocket.get(), &QUDPTransport::DataReceived, this, &CJRTPWrapper::onRTCPDataReceived);
    m_rtcpSocket->Bind(m_local.host, quint16(m_local.port + 1));

    m_session = std::make_unique<CRTPSession>(this, 8000);
    m_session->SetDefaultPayloadType(m_payloadType);
    m_session->SetDefaultMark(false);
    m_session->SetDefaultTimestampIncrement(m_packetSize);
    m_extension = QByteArray(4, '\0');
    m_communicator = setup.communicator;
    m_recentSequences.clear();
    m_sequenceOrder.clear();
    m_open = true;
    m_active = true;
    if (IsED137())
        m_r2sTimer.start();
    return true;
}

void CJRTPWrapper::Close()
{
    if (m_open) {
        if (m_rtpSocket)
            disconnect(m_rtpSocket.get(), nullptr, this, nullptr);
        if (m_rtcpSocket)
            disconnect(m_rtcpSocket.get(), nullptr, this, nullptr);
        m_session.reset();
        m_rtpSocket.reset();
        m_rtcpSocket.reset();
        m_sendBuffer.clear();
        m_r2sTimer.stop();
        m_communicator = nullptr;
    }
    m_open = false;
    m_active = false;
}

bool CJRTPWrapper::event(QEvent* e)
{
    if (e->type() == EngineNamespace::CEngineEventTypes::RtpAudio()) {
        if (m_open)
            SendAudio(static_cast<CRTPMediaMSGEvent*>(e)->block);
        return true;
    }
    return QObject::event(e);
}

void CJRTPWrapper::SendAudio(const QByteArray& block)
{
    m_sendBuffer.append(block);
    if (m_packetSize == 0)
        return;
    int taken = 0;
    while (m_sendBuffer.size() - taken >= m_packetSize) {
        const QByteArray payload = m_sendBuffer.mid(taken, m_packetSize);
        taken += m_packetSize;
        if (IsED137())
            m_session->SendPacketEx(payload, CED137RTPCustomInformationField::ExtensionId, m_extension);
        else
            m_session->SendPacket(payload);
    }
    m_sendBuffer.remove(0, taken);
}

void CJRTPWrapper::SetExtension(const QByteArray& field)
{
    m_extension = field.left(4);
    if (!m_open)
        return;
    QByteArray silence;
    silence.reserve(m_packetSize);
    for (int i = 0; i < m_packetSize; ++i)
        silence.append(char((i % 2) == 0 ? 0xD5 : 0x55));
    SendAudio(silence);
}

void CJRTPWrapper::SendInfo(quint16 extensionId, const QByteArray& bytes)
{
    if (!m_open)
        return;
    if (IsED137()) {
        // Only an ED-137 field may ride on the voice packets that follow.
        if (extensionId == CED137RTPCustomInformationField::ExtensionId)
            m_extension = bytes.left(4);
        m_session->SendPacketEx(QByteArray(), 123, false, m_params.r2sKeepAlivePeriod, extensionId, bytes);
    } else {
        m_session->SendPacketEx(QByteArray(), m_session->DefaultPayloadType(), false, 0, extensionId, bytes);
    }
}

void CJRTPWrapper::SetActive(bool on)
{
    if (!m_open || on == m_active)
        return;
    m_active = on;
    if (m_rtpSocket)
        m_rtpSocket->SetActive(on);
    if (m_rtcpSocket)
        m_rtcpSocket->SetActive(on);
}

void CJRTPWrapper::SendRtpData(const QByteArray& packet)
{
    if (!m_open || !(m_direction & 1) || !m_rtpSocket)
        return;
    for (const QRTPIPAddress* destination : {&m_secondary, &m_primary}) {
        if (destination->port != 0)
            m_rtpSocket->Send(packet, destination->host, destination->port);
    }
}

void CJRTPWrapper::SendRtcpData(const QByteArray& packet)
{
    if (!m_open || !m_rtcpSocket)
        return;
    for (const QRTPIPAddress* destination : {&m_secondary, &m_primary}) {
        if (destination->port != 0)
            m_rtcpSocket->Send(packet, destination->host, quint16(destination->port + 1));
    }
}

bool CJRTPWrapper::IsDuplicate(const QByteArray& datagram)
{
    if (datagram.size() < 12)
        return false;
    const quint16 sequence = quint16((quint8(datagram.at(2)) << 8) | quint8(datagram.at(3)));
    if (m_recentSequences.contains(sequence))
        return true;
    const quint32 timestamp = (quint32(quint8(datagram.at(4))) << 24) | (quint32(quint8(datagram.at(5))) << 16)
        | (quint32(quint8(datagram.at(6))) << 8) | quint32(quint8(datagram.at(7)));
    m_recentSequences.insert(sequence, timestamp);
    m_sequenceOrder.append(sequence);
    while (m_sequenceOrder.size() > RecentSequences)
        m_recentSequences.remove(m_sequenceOrder.takeFirst());
    return false;
}

void CJRTPWrapper::onRTPDataReceived(QByteArray data, QHostAddress address, ushort port)
{
    if (!m_open || !IsFromThisSender(QRTPIPAddress{address, port}))
        return;
    if (IsDuplicate(data))
        return;
    RTPPacket packet;
    if (!m_session->ReceiveRtp(data, packet))
        return;
    // The communicator may stop the stream from inside a callback.
    CJRTPCommunicator* communicator = m_communicator;
    if (!communicator)
        return;
    if (packet.hasExtension)
        communicator->OnRTPExtension(packet.extensionId, packet.extensionData);
    if (m_open && (m_direction & 2) && m_communicator == communicator)
        communicator->OnRTPPayload(packet.payloadType, packet.payload);
}

void CJRTPWrapper::onRTCPDataReceived(QByteArray data, QHostAddress address, ushort port)
{
    if (!m_open || !IsFromThisSender(QRTPIPAddress{address, port}))
        return;
    m_session->ReceiveRtcp(data);
}

void CJRTPWrapper::onR2STimer()
{
    if (m_open && m_communicator)
        m_communicator->OnR2STimer();
}
