#include "callmanager/rtp/jrtpwrapper.h"

#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/rtp/ed137informationfield.h"
#include "callmanager/rtp/rtpmainthreadqueue.h"
#include "callmanager/rtp/rtpreceivethread.h"

#include <QCoreApplication>

#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>

using RTPPacketNamespace::CRTPSession;
using RTPPacketNamespace::RTPPacket;

CRTPMediaMSGEvent::CRTPMediaMSGEvent(const QByteArray& block)
    : QEvent(EngineNamespace::CEngineEventTypes::RtpAudio()), block(block)
{
}

namespace {

std::atomic<quint32> g_pathNumbers{0};
// Outgoing frames dropped by every stream, and when that was last told (ms, steady clock).
std::atomic<qint64> g_droppedBlocks{0};
std::atomic<qint64> g_droppedLogged{0};
std::atomic<qint64> g_lastDropLogMs{-1000000};
std::atomic<qint64> g_droppedDatagrams{0};
std::atomic<qint64> g_droppedDatagramsLogged{0};

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray SilencePayload(int size)
{
    QByteArray silence;
    silence.reserve(size);
    for (int i = 0; i < size; ++i)
        silence.append(char((i % 2) == 0 ? 0xD5 : 0x55));
    return silence;
}

// Largest payload that still fits one packet of the session.
constexpr int MaxPayloadSize = 1400;

} // namespace

CJRTPWrapper::CJRTPWrapper(QObject* parent) : QObject(parent), m_pathNumber(++g_pathNumbers)
{
    m_r2sTimer.setInterval(R2STimerMs);
    connect(&m_r2sTimer, &QTimer::timeout, this, &CJRTPWrapper::onR2STimer);
    m_fillTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fillTimer, &QTimer::timeout, this, &CJRTPWrapper::onFillTimer);
    m_clock.start();
    // Made here, on the main thread, before any media thread posts to it.
    CRtpMainThreadQueue::Instance();
}

qint64 CJRTPWrapper::DroppedBlocks()
{
    return g_droppedBlocks.load();
}

qint64 CJRTPWrapper::DroppedDatagrams()
{
    return g_droppedDatagrams.load();
}

void CJRTPWrapper::QueueAudio(const QByteArray& block, int heard)
{
    m_lastFeedMs.store(m_clock.elapsed(), std::memory_order_relaxed);
    {
        // Straight out on the caller's thread: a busy main thread delays nothing.
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        if (m_directSend) {
            if (m_open && !block.isEmpty())
                SendAudio(block, heard);
            return;
        }
    }
    bool wake = false;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
        m_queuedBlocks.append(QueuedBlock{block, m_queuedGap});
        m_queuedGap = 0;
        // A main thread that falls behind must not pile up audio: the oldest goes, and its
        // time becomes a gap in front of the next block.
        while (m_queuedBlocks.size() > MaxQueuedBlocks) {
            const QueuedBlock dropped = m_queuedBlocks.takeFirst();
            m_queuedBlocks.first().gap += dropped.gap + dropped.block.size();
            g_droppedBlocks.fetch_add(1);
        }
        if (!m_wakePosted) {
            m_wakePosted = true;
            wake = true;
        }
    }
    // One wake-up carries every block queued until the main thread gets to it.
    if (wake)
        CRtpMainThreadQueue::Instance().Post(this, [this] { DrainQueuedAudio(); });
}

void CJRTPWrapper::QueueGap(int samples)
{
    if (samples <= 0)
        return;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        if (m_directSend) {
            if (m_open)
                SkipAudio(samples);
            return;
        }
    }
    // The next block carries it; without one no packet needs to show it.
    std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
    m_queuedGap = int(qMin<qint64>(qint64(m_queuedGap) + samples, MaxGapSamples));
}

int CJRTPWrapper::QueuedBlocks() const
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
    return m_queuedBlocks.size();
}

void CJRTPWrapper::DrainQueuedAudio()
{
    QList<QueuedBlock> blocks;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
        blocks.swap(m_queuedBlocks);
        m_wakePosted = false;
    }
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        if (m_open) {
            for (const QueuedBlock& queued : qAsConst(blocks)) {
                SkipAudio(queued.gap);
                if (!queued.block.isEmpty())
                    SendAudio(queued.block);
            }
        }
    }
    // Losses are told once a second for all streams together.
    const qint64 dropped = g_droppedBlocks.load();
    const qint64 now = SteadyMs();
    qint64 last = g_lastDropLogMs.load();
    const qint64 droppedIn = g_droppedDatagrams.load();
    if ((dropped > g_droppedLogged.load() || droppedIn > g_droppedDatagramsLogged.load()) && now - last >= 1000
        && g_lastDropLogMs.compare_exchange_strong(last, now)) {
        g_droppedLogged.store(dropped);
        g_droppedDatagramsLogged.store(droppedIn);
        if (m_log)
            m_log(0, QStringLiteral("ERROR: RTP queues full, %1 outgoing frames dropped and %2 received packets dropped so far")
                         .arg(dropped)
                         .arg(droppedIn));
    }
}

bool CJRTPWrapper::MixerFeeds() const
{
    return m_clock.elapsed() - m_lastFeedMs.load(std::memory_order_relaxed) < FeedGapMs;
}

bool CJRTPWrapper::VoiceSentWithin(qint64 ms) const
{
    return m_clock.elapsed() - m_lastVoiceMs.load(std::memory_order_relaxed) < ms;
}

void CJRTPWrapper::SetContinuousSend(bool on)
{
    if (on && m_open && m_packetSize > 0) {
        if (!m_fillTimer.isActive()) {
            m_fillStartMs = m_clock.elapsed();
            m_fillPackets = 1; // the packet time begun now is served by the packet the edge sent
            m_fillTimer.start(qMax(1, m_packetSize / 8));
        }
    } else {
        m_fillTimer.stop();
    }
}

void CJRTPWrapper::onFillTimer()
{
    if (!m_open)
        return;
    // Packet times on an absolute schedule from the PTT edge: a late timer is made up (a few
    // packets at most), so the radio gets one packet per packet time on average.
    const int packetMs = qMax(1, m_packetSize / 8);
    const qint64 due = (m_clock.elapsed() - m_fillStartMs) / packetMs + 1;
    if (MixerFeeds()) {
        m_fillPackets = due; // the mixer's voice serves these packet times
        return;
    }
    std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
    for (int n = 0; m_fillPackets < due && n < MaxFillCatchUp; ++n, ++m_fillPackets)
        SendVoicePacket(SilencePayload(m_packetSize));
    // Packet times given up after a longer stall still pass on the stream's clock.
    if (m_fillPackets < due)
        SkipAudio(int(qMin<qint64>((due - m_fillPackets) * m_packetSize, MaxGapSamples)));
    m_fillPackets = due;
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
    m_session->SetSendLock(&m_sendMutex);
    m_session->SetClockSlack(ClockSlackMs);
    m_session->SetDefaultPayloadType(m_payloadType);
    m_session->SetDefaultMark(false);
    m_extension = QByteArray(4, '\0');
    m_communicator = setup.communicator;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_duplicateMutex);
        m_recentSequences.clear();
        m_sequenceOrder.clear();
    }
    m_receiveDirection.store(m_direction, std::memory_order_relaxed);
    ++m_openCount;
    m_open = true;
    m_active = true;
    if (m_recording)
        OpenRecorders(setup);
    else
        StartReceiveThread();
    m_session->SetDefaultTimestampIncrement(m_packetSize);
    if (IsED137())
        m_r2sTimer.start(KeepAliveIntervalMs());
    if (!m_recording) {
        // From here on the mixer's thread sends; what it queued meanwhile leaves first.
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        QList<QueuedBlock> blocks;
        {
            std::lock_guard<CPriorityInheritanceMutex> queueLock(m_queueMutex);
            blocks.swap(m_queuedBlocks);
            m_queuedGap = 0;
        }
        for (const QueuedBlock& queued : qAsConst(blocks))
            SendAudio(queued.block);
        m_directSend = true;
    }
    return true;
}

CJRTPWrapper::RecorderParams CJRTPWrapper::ReadRecorderParams(const QStringList& list, quint16 givenPacketSize,
                                                              quint32 pathNumber)
{
    RecorderParams p;
    QString value;
    bool ok = false;
    if (CRTSP_Client_Record_Session::FindNamedParameter(list, QStringLiteral("interleaved_ver"), value)) {
        const uint v = value.toUInt(&ok, 10);
        p.framing = ok ? v : 1;
    }
    if (CRTSP_Client_Record_Session::FindNamedParameter(list, QStringLiteral("u"), value)) {
        const int v = value.toInt(&ok, 10);
        p.channel = ok ? v : -1;
    }
    if (CRTSP_Client_Record_Session::FindNamedParameter(list, QStringLiteral("interleaved_rtcp"), value))
        p.rtcpChannel = value.toInt(&ok, 10) == 1 && ok;
    if (CRTSP_Client_Record_Session::FindNamedParameter(list, QStringLiteral("payload_size"), value)) {
        p.hasPayloadSize = true;
        const uint v = value.toUInt(&ok, 10);
        // Nothing, or more than a packet carries, is as unreadable as letters.
        p.payloadSize = ok && v > 0 && v <= uint(MaxPayloadSize) ? quint16(v) : quint16(givenPacketSize * 6);
    }
    if (CRTSP_Client_Record_Session::FindNamedParameter(list, QStringLiteral("path"), value))
        p.path = value;
    else
        p.path = QString::number(p.channel >= 0 ? qint64(p.channel) : qint64(pathNumber));
    return p;
}

void CJRTPWrapper::OpenRecorders(const Setup& setup)
{
    CloseRecorders();
    RecorderMediaFormat format;
    format.payloadType = m_payloadType;
    const auto make = [&](const QHostAddress& host, quint16 port, const RecorderParams& p) {
        auto* session = new CRTSP_Client_Record_Session(this, host, port, quint8(p.framing), p.channel, p.rtcpChannel,
                                                        m_local.host, m_local.port, p.path, format);
        return session;
    };

    const RecorderParams master = ReadRecorderParams(m_masterParams, setup.packetSize, m_pathNumber);
    if (master.hasPayloadSize)
        m_packetSize = master.payloadSize;
    if (m_log) {
        m_log(1, QStringLiteral("master CRTSP_Client_Record_Session[%1:%2] - create[i_id=%3,i_rtcp=%4,la=%5:%6,path=%7,"
                                "prm=<%8>]")
                     .arg(setup.remoteHost.toString())
                     .arg(setup.remotePort)
                     .arg(master.channel)
                     .arg(master.rtcpChannel ? 1 : 0)
                     .arg(m_local.host.toString())
                     .arg(m_local.port)
                     .arg(master.path, m_masterParams.join(QLatin1Char(';'))));
    }
    m_masterRecorder = make(setup.remoteHost, setup.remotePort, master);
    connect(m_masterRecorder, &CRTSP_Client_Record_Session::StatusChanged, this, &CJRTPWrapper::MasterRTSPStatusChanged);
    m_masterRecorder->Connect();

    if (setup.secondaryPort == 0)
        return;
    const RecorderParams slave = ReadRecorderParams(m_slaveParams, setup.packetSize, m_pathNumber);
    if (m_log) {
        m_log(1, QStringLiteral("slave CRTSP_Client_Record_Session[%1:%2] - create")
                     .arg(setup.secondaryHost.toString())
                     .arg(setup.secondaryPort));
    }
    m_slaveRecorder = make(setup.secondaryHost, setup.secondaryPort, slave);
    connect(m_slaveRecorder, &CRTSP_Client_Record_Session::StatusChanged, this, &CJRTPWrapper::SlaveRTSPStatusChanged);
    m_slaveRecorder->Connect();
}

void CJRTPWrapper::CloseRecorders()
{
    for (CRTSP_Client_Record_Session** recorder : {&m_masterRecorder, &m_slaveRecorder}) {
        if (!*recorder)
            continue;
        // No status reports from a session on its way out.
        disconnect(*recorder, nullptr, this, nullptr);
        (*recorder)->CRTSP_Client_Session::Disconnect();
        delete *recorder;
        *recorder = nullptr;
    }
}

void CJRTPWrapper::MasterRTSPStatusChanged(ERTSPRecorderStatus old_st, ERTSPRecorderStatus new_st)
{
    if (m_masterRecorder && old_st == RecorderWaitSetup && new_st == RecorderSet && !m_masterRecorder->IsInterleaved()) {
        SpreadPacketPhase();
        m_primary = QRTPIPAddress{m_masterRecorder->DestinationAddress(), m_masterRecorder->ServerRtpPort()};
    }
}

void CJRTPWrapper::SlaveRTSPStatusChanged(ERTSPRecorderStatus old_st, ERTSPRecorderStatus new_st)
{
    if (m_slaveRecorder && old_st == RecorderWaitSetup && new_st == RecorderSet && !m_slaveRecorder->IsInterleaved()) {
        SpreadPacketPhase();
        m_secondary = QRTPIPAddress{m_slaveRecorder->DestinationAddress(), m_slaveRecorder->ServerRtpPort()};
    }
}

void CJRTPWrapper::SpreadPacketPhase()
{
    // The mixer feeds every recording stream in the same step: left alone, all of them would
    // fill a packet in the same step, and a recorder's media port would get hundreds of
    // datagrams at once (more than its socket holds). Each stream's first packet over UDP
    // starts at a phase of its own (up to 14 frames of silence, which the recorder gets as the
    // start of its recording), spreading the packets over the packet time. Only before any UDP
    // destination exists: nothing buffered so far was sent anywhere.
    if (m_primary.port != 0 || m_secondary.port != 0)
        return;
    const int frames = m_packetSize / 64;
    m_sendBuffer = frames > 1 ? SilencePayload(int(m_pathNumber % quint32(frames)) * 64) : QByteArray();
}

void CJRTPWrapper::Close()
{
    StopReceiveThread();
    std::lock_guard<CPriorityInheritanceMutex> sendLock(m_sendMutex);
    m_directSend = false;
    m_trailingFill = 0;
    if (m_open) {
        if (m_rtpSocket)
            disconnect(m_rtpSocket.get(), nullptr, this, nullptr);
        if (m_rtcpSocket)
            disconnect(m_rtcpSocket.get(), nullptr, this, nullptr);
        m_session.reset();
        m_rtpSocket.reset();
        m_rtcpSocket.reset();
        m_sendFamily[0] = m_sendFamily[1] = SocketFamily{};
        m_sendBuffer.clear();
        m_r2sTimer.stop();
        m_fillTimer.stop();
        m_communicator = nullptr;
    }
    m_open = false;
    m_active = false;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
        m_queuedBlocks.clear();
        m_queuedGap = 0;
    }
    CloseRecorders();
}

bool CJRTPWrapper::event(QEvent* e)
{
    if (e->type() == EngineNamespace::CEngineEventTypes::RtpAudio()) {
        const QByteArray& block = static_cast<CRTPMediaMSGEvent*>(e)->block;
        {
            std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
            if (m_open && !block.isEmpty())
                SendAudio(block);
        }
        DrainQueuedAudio();
        return true;
    }
    return QObject::event(e);
}

void CJRTPWrapper::SendAudio(const QByteArray& block, int heard)
{
    if (heard < 0 || m_recording) {
        // Recording streams keep their spread packet phase.
        m_sendBuffer.append(block);
        m_trailingFill = 0;
    } else if (heard == 0) {
        m_sendBuffer.append(block);
        m_trailingFill += block.size();
    } else {
        // Mixed audio follows filler. A source's audio runs out at the end of one of its
        // packets, so its next packet starts a packet of its own here: it leaves as soon as a
        // packet time of it is mixed, instead of on the phase the stream happened to have.
        // Filler alone is left out (the timestamps skip it); audio before the filler leaves
        // at once, filled up with silence.
        const int fill = qMin(m_trailingFill, m_sendBuffer.size());
        if (fill > 0 && fill == m_sendBuffer.size()) {
            m_sendBuffer.clear();
            m_session->SkipTimestamp(quint32(fill));
        } else if (fill > 0 && m_packetSize > 0) {
            const int rest = m_sendBuffer.size() % m_packetSize;
            if (rest > 0)
                m_sendBuffer.append(QByteArray(m_packetSize - rest, char(0xD5)));
        }
        m_sendBuffer.append(block);
        m_trailingFill = block.size() - qMin(heard, block.size());
    }
    if (m_packetSize == 0)
        return;
    SendWholePackets();
}

void CJRTPWrapper::SendWholePackets()
{
    int taken = 0;
    while (m_sendBuffer.size() - taken >= m_packetSize) {
        SendVoicePacket(m_sendBuffer.mid(taken, m_packetSize));
        taken += m_packetSize;
    }
    m_sendBuffer.remove(0, taken);
    m_trailingFill = qMin(m_trailingFill, m_sendBuffer.size());
}

void CJRTPWrapper::SkipAudio(int samples)
{
    if (samples <= 0 || !m_session)
        return;
    m_gapSamples.fetch_add(samples, std::memory_order_relaxed);
    if (m_packetSize == 0) {
        m_session->SkipTimestamp(quint32(samples));
        return;
    }
    int gap = samples;
    const int buffered = m_sendBuffer.size();
    if (buffered > 0 && !m_recording && m_trailingFill >= buffered) {
        // Only filler waits: it is left out with the gap.
        m_sendBuffer.clear();
        m_trailingFill = 0;
        m_session->SkipTimestamp(quint32(buffered + gap));
        return;
    }
    if (buffered > 0) {
        // Audio before the gap leaves now, in a packet filled up with silence (a gap shorter
        // than the rest of the packet is that silence).
        const int room = m_packetSize - buffered % m_packetSize;
        const int fill = qMin(room, gap);
        m_sendBuffer.append(QByteArray(fill, char(0xD5)));
        // That silence is the stream's time, not filler to leave out.
        m_trailingFill = 0;
        gap -= fill;
        if (gap == 0 && fill < room)
            return;
        SendWholePackets();
    }
    // Whole packets of the gap are a timestamp step; the rest starts the next packet as
    // silence, so that a stream keeps its packet phase.
    const int rest = gap % m_packetSize;
    m_session->SkipTimestamp(quint32(gap - rest));
    if (rest > 0) {
        // Left out as a timestamp step too when mixed audio follows.
        m_sendBuffer.append(QByteArray(rest, char(0xD5)));
        m_trailingFill = rest;
    }
}

void CJRTPWrapper::SendVoicePacket(const QByteArray& payload)
{
    m_lastVoiceMs.store(m_clock.elapsed(), std::memory_order_relaxed);
    if (IsED137())
        m_session->SendPacketEx(payload, CED137RTPCustomInformationField::ExtensionId, m_extension);
    else
        m_session->SendPacket(payload);
}

void CJRTPWrapper::SetExtension(const QByteArray& field)
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
    m_extension = field.left(4);
    // While the mixer feeds the stream the next voice packet carries the change: a packet
    // put in between would break the stream's timing.
    if (!m_open || MixerFeeds())
        return;
    SendVoicePacket(SilencePayload(m_packetSize));
}

void CJRTPWrapper::SendInfo(quint16 extensionId, const QByteArray& bytes)
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
    if (!m_open)
        return;
    if (IsED137()) {
        // Only an ED-137 field may ride on the voice packets that follow.
        if (extensionId == CED137RTPCustomInformationField::ExtensionId)
            m_extension = bytes.left(4);
        // The timestamp follows the 8 kHz clock: one keep-alive period later.
        m_session->SendPacketEx(QByteArray(), 123, false, quint32(KeepAliveIntervalMs()) * 8, extensionId, bytes);
    } else {
        m_session->SendPacketEx(QByteArray(), m_session->DefaultPayloadType(), false, 0, extensionId, bytes);
    }
}

void CJRTPWrapper::SetActive(bool on)
{
    if (!m_open || on == m_active)
        return;
    m_active = on;
    // The receive thread must let go of the descriptor before the socket closes it.
    if (!on)
        StopReceiveThread();
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        if (m_rtpSocket)
            m_rtpSocket->SetActive(on);
        if (m_rtcpSocket)
            m_rtcpSocket->SetActive(on);
        // Closed and bound again, maybe not yet: the descriptor number may come back for a
        // socket without its port.
        m_sendFamily[0] = m_sendFamily[1] = SocketFamily{};
    }
    if (on && !m_recording)
        StartReceiveThread();
}

void CJRTPWrapper::StartReceiveThread()
{
    if (m_receiveId != 0 || !m_rtpSocket || !m_communicator)
        return;
    const int fd = int(m_rtpSocket->socketDescriptor());
    if (fd < 0)
        return;
    m_receiveId = CRtpReceiveThread::Instance().Add(fd, [this](int readable) { ReadOnReceiveThread(readable); });
    // The main thread no longer reads on every datagram (its once-a-second watchdog still
    // may; both filter duplicates together).
    if (m_receiveId != 0)
        disconnect(m_rtpSocket.get(), &QUdpSocket::readyRead, m_rtpSocket.get(), &QUDPTransport::UDPDataReceived);
}

void CJRTPWrapper::StopReceiveThread()
{
    if (m_receiveId == 0)
        return;
    CRtpReceiveThread::Instance().Remove(m_receiveId);
    m_receiveId = 0;
    if (m_rtpSocket) {
        connect(m_rtpSocket.get(), &QUdpSocket::readyRead, m_rtpSocket.get(), &QUDPTransport::UDPDataReceived,
                Qt::UniqueConnection);
    }
}

void CJRTPWrapper::ReadOnReceiveThread(int fd)
{
    // Runs on the receive thread: only the sender check, the duplicate filter and the audio
    // for the mixer happen here; the rest of every datagram is done on the main thread.
    // On the stack: the linker (mold 1.10) can place a zero-initialised thread-local block in a
    // page of its own that the loader then fails to protect, and the program does not start.
    char buffer[65536];
    const quint64 stream = m_openCount;
    for (int n = 0; n < 64; ++n) {
        sockaddr_storage from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                      &fromSize);
        if (size < 0)
            return;
        QHostAddress host(reinterpret_cast<const sockaddr*>(&from));
        quint16 port = 0;
        if (from.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
        else if (from.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
        if (!IsFromThisSender(QRTPIPAddress{host, port}))
            continue;
        const QByteArray data(buffer, int(size));
        if (IsDuplicate(data))
            continue;
        bool handed = false;
        if (m_receiveDirection.load(std::memory_order_relaxed) & 2) {
            RTPPacket packet;
            if (RTPPacket::Parse(data, packet) && packet.payloadType == 8 && !packet.payload.isEmpty())
                handed = m_communicator->OnRTPAudio(packet.payload);
        }
        // A main thread that falls behind must not pile up datagrams: the audio went on, the
        // rest waits for the next packet (every packet repeats the stream's state).
        if (m_pendingDatagrams.load(std::memory_order_relaxed) >= MaxPendingDatagrams) {
            g_droppedDatagrams.fetch_add(1);
            continue;
        }
        m_pendingDatagrams.fetch_add(1, std::memory_order_relaxed);
        CRtpMainThreadQueue::Instance().Post(this, [this, data, handed, stream] {
            m_pendingDatagrams.fetch_sub(1, std::memory_order_relaxed);
            if (stream == m_openCount)
                ProcessDatagram(data, handed);
        });
    }
}

void CJRTPWrapper::SendRtpData(const QByteArray& packet)
{
    if (!m_open || !(m_direction & 1) || !m_rtpSocket)
        return;
    SendToDestinations(false, packet);
}

void CJRTPWrapper::SendRtcpData(const QByteArray& packet)
{
    if (!m_open || !m_rtcpSocket)
        return;
    SendToDestinations(true, packet);
}

void CJRTPWrapper::SendToDestinations(bool rtcp, const QByteArray& packet)
{
    const std::pair<const QRTPIPAddress*, CRTSP_Client_Record_Session*> destinations[] = {
        {&m_secondary, m_slaveRecorder}, {&m_primary, m_masterRecorder}};
    for (const auto& d : destinations) {
        if (d.second && d.second->IsInterleaved())
            d.second->SendMediaPacket(rtcp, packet);
        else if (d.first->port != 0)
            SendUdp(rtcp, packet, *d.first);
    }
}

void CJRTPWrapper::SendUdp(bool rtcp, const QByteArray& packet, const QRTPIPAddress& to)
{
    // On the descriptor: the mixer's thread sends here too, and a QUdpSocket belongs to the
    // main thread. The sockets change only under the send lock the caller holds.
    QUDPTransport* socket = rtcp ? m_rtcpSocket.get() : m_rtpSocket.get();
    const int fd = socket ? int(socket->socketDescriptor()) : -1;
    if (fd < 0)
        return;
    const quint16 port = rtcp ? quint16(to.port + 1) : to.port;
    // The socket's family is asked once per descriptor, not per packet: with hundreds of calls
    // that system call took a tenth of the time spent sending.
    SocketFamily& own = m_sendFamily[rtcp ? 1 : 0];
    if (own.fd != fd) {
        sockaddr_storage bound{};
        socklen_t boundSize = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0)
            return;
        // A descriptor left by a failed bind has no port yet: a packet sent there would make the
        // system bind it to a port of its own, which the transport's retry could then never get.
        const quint16 boundPort = bound.ss_family == AF_INET
            ? reinterpret_cast<const sockaddr_in*>(&bound)->sin_port
            : reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port;
        if (boundPort == 0)
            return;
        own = SocketFamily{fd, bound.ss_family};
    }
    socklen_t size = 0;
    sockaddr_storage address{};
    bool isIPv4 = false;
    const quint32 ipv4 = to.host.toIPv4Address(&isIPv4);
    if (own.family == AF_INET) {
        if (!isIPv4)
            return;
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(ipv4);
        size = sizeof(sockaddr_in);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        // An IPv4 destination from a dual-stack socket goes to its mapped form.
        const Q_IPV6ADDR ipv6 = isIPv4 ? QHostAddress(QStringLiteral("::ffff:") + to.host.toString()).toIPv6Address()
                                       : to.host.toIPv6Address();
        memcpy(&a->sin6_addr, &ipv6, sizeof ipv6);
        a->sin6_scope_id = to.host.scopeId().toUInt();
        size = sizeof(sockaddr_in6);
    }
    const ssize_t sent = sendto(fd, packet.constData(), size_t(packet.size()), MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&address), size);
    Q_UNUSED(sent)
}

bool CJRTPWrapper::IsDuplicate(const QByteArray& datagram)
{
    if (datagram.size() < 12)
        return false;
    std::lock_guard<CPriorityInheritanceMutex> lock(m_duplicateMutex);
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
    ProcessDatagram(data, false);
}

void CJRTPWrapper::ProcessDatagram(const QByteArray& data, bool audioHanded)
{
    if (!m_open || !m_session)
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
        communicator->OnRTPPayload(packet.payloadType, packet.payload, audioHanded);
}

void CJRTPWrapper::onRTCPDataReceived(QByteArray data, QHostAddress address, ushort port)
{
    if (!m_open || !IsFromThisSendersRtcp(QRTPIPAddress{address, port}))
        return;
    m_session->ReceiveRtcp(data);
}

void CJRTPWrapper::onR2STimer()
{
    if (m_open && m_communicator)
        m_communicator->OnR2STimer();
}
