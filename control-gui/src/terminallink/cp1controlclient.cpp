#include "cp1controlclient.h"

#include <QTimerEvent>

#include "cp1filetransfer.h"
#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"
#include "protocols/p1/p1codec.h"
#include "transport/qtpktclienttransport.h"

namespace {

const quint16 CodePingAnswer = 0x0000;
const quint16 CodeControlPing = 0x8000;
const quint16 CodeSetupControl = 0x8001;
const quint16 CodeUpload = 0x8002;
const quint16 CodeResult = 0x8003; // also the reboot request
const quint16 CodeGuiStatus = 0x8004; // also the ip define request
const quint16 CodeRefer = 0x8005;
const quint16 CodeNetworkStatus = 0x8006;
const quint16 PingLivenessMs = 15000;

// Text lengths are 16-bit on the wire; a longer text is cut so the packet stays consistent.
void writeText(ByteWriter& writer, const QByteArray& text)
{
    writer.writeCounted(text.left(0xFFFF));
}

bool readText(ByteReader& reader, QString& text)
{
    quint16 length = 0;
    QByteArray bytes;
    if (!reader.readUInt16(length) || !reader.readBytes(length, bytes))
        return false;
    text = utf8TextFromZeroPadded(bytes);
    return true;
}

} // namespace

bool takeUInt32LE(QByteArray& data, quint32& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (data.isEmpty())
            return false;
        value |= quint32(quint8(data.at(0))) << (8 * i);
        data.remove(0, 1);
    }
    return true;
}

CP1ControlClient::CP1ControlClient(QObject* parent, QString address)
    : QObject(parent)
{
    const int colon = address.indexOf(':');
    m_address = QHostAddress(colon < 0 ? address : address.left(colon));
    if (colon >= 0) {
        bool ok = false;
        const ushort port = address.mid(colon + 1).toUShort(&ok);
        m_port = ok ? port : 0;
    }
}

CP1ControlClient::~CP1ControlClient()
{
    Stop();
    ReleaseTransfer();
}

bool CP1ControlClient::IsConnected() const
{
    return m_transport && m_transport->IsConnected();
}

bool CP1ControlClient::VersionQuestionPending() const
{
    return m_transfer && m_transfer->operation == 0 && m_transfer->fileCounter < 0;
}

void CP1ControlClient::StartReconnectTimer()
{
    if (m_reconnectTimer == 0)
        m_reconnectTimer = startTimer(ReconnectMs, Qt::CoarseTimer);
}

bool CP1ControlClient::Start()
{
    Stop();
    m_transport = new QTPKTClientTransport(this);
    m_transport->SetLocalAddress(QHostAddress(QStringLiteral("0.0.0.0")), 0);
    connect(m_transport, &QTPKTClientTransport::ServerConnected, this, &CP1ControlClient::onTCPServerConnected);
    connect(m_transport, &QTPKTClientTransport::ServerDisconnected, this,
            &CP1ControlClient::onTCPServerDisconnected);
    connect(m_transport, &QTPKTClientTransport::ServerDataReceived, this,
            &CP1ControlClient::onTCPServerDataReceived);
    m_transport->Connect(m_address, m_port, false);
    // The dial may already have failed synchronously and released the transport.
    if (m_transport && !m_transport->IsConnected())
        StartReconnectTimer();
    return true;
}

bool CP1ControlClient::Stop()
{
    if (m_pingTimer) {
        killTimer(m_pingTimer);
        m_pingTimer = 0;
    }
    if (m_reconnectTimer) {
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    m_lastAnswer.invalidate();
    if (!m_transport)
        return false;
    QTPKTClientTransport* transport = m_transport;
    m_transport = nullptr;
    transport->disconnect(this);
    transport->blockSignals(true);
    transport->Close(true);
    transport->deleteLater();
    return true;
}

void CP1ControlClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_reconnectTimer) {
        if (!m_transport || m_transport->IsConnected())
            return;
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
        m_transport->blockSignals(true);
        m_transport->Close(true);
        m_transport->blockSignals(false);
        m_transport->Connect(m_address, m_port, false);
        if (m_transport && !m_transport->IsConnected())
            StartReconnectTimer();
    } else if (event->timerId() == m_pingTimer) {
        // A tick this late means our own loop was held (a long save or query): no pings went out
        // and the answers wait unread, so the terminal's silence is not judged on this tick.
        const bool loopHeld = m_lastTick.isValid() && m_lastTick.elapsed() > 2 * PingMs;
        m_lastTick.start();
        if (!loopHeld && m_lastAnswer.isValid() && m_lastAnswer.elapsed() > PingAnswerTimeoutMs)
            on_PingAnswerTimeoutTimer_Timeout();
        else
            SendPing();
    }
}

void CP1ControlClient::onTCPServerConnected()
{
    if (m_reconnectTimer) {
        killTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    if (m_pingTimer == 0)
        m_pingTimer = startTimer(PingMs, Qt::CoarseTimer);
    m_lastAnswer.start();
    m_lastTick.start();
    SendPing();
    emit onTerminalConnected();
}

void CP1ControlClient::onTCPServerDisconnected(bool ping_timeout)
{
    if (m_pingTimer) {
        killTimer(m_pingTimer);
        m_pingTimer = 0;
    }
    m_lastAnswer.invalidate();
    ReleaseTransfer();
    StartReconnectTimer();
    emit onTerminalDisconnected(ping_timeout);
}

void CP1ControlClient::on_PingAnswerTimeoutTimer_Timeout()
{
    if (Stop())
        onTCPServerDisconnected(true);
    emit onError(7771, tr("Потеряна связь с терминалом"));
    Start();
}

void CP1ControlClient::ReleaseTransfer()
{
    delete m_transfer; // closes and, when flagged, deletes its file
    m_transfer = nullptr;
}

bool CP1ControlClient::SendPacket(quint16 code, quint32 cid, const QByteArray& body)
{
    if (!IsConnected())
        return false;
    return m_transport->Send(P1Protocol::BuildPacket(code, cid, 0, body));
}

bool CP1ControlClient::SendPing()
{
    QByteArray body;
    ByteWriter(body).writeUInt16(PingLivenessMs);
    if (!SendPacket(CodeControlPing, 0, body))
        return false;
    // The server registers a link by its first PING within a short time: it must not wait for
    // this program's next turn of the event loop.
    m_transport->Flush();
    return true;
}

bool CP1ControlClient::SendSetupControl(quint8 operation)
{
    m_transfer->operation = operation;
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(m_transfer->setupType);
    writer.writeUInt8(operation);
    writeText(writer, m_transfer->name.toLatin1());
    return SendPacket(CodeSetupControl, m_transfer->transactionId, body);
}

bool CP1ControlClient::GetVersion(quint8 setupType)
{
    if (!m_transfer)
        m_transfer = new CP1FileTransfer(setupType, true);
    m_transfer->name.clear();
    return SendSetupControl(0);
}

bool CP1ControlClient::StartFileTransfer(quint32 version, quint8 setupType, QString fileName, QString name,
                                         bool deleteAfterSending)
{
    if (!m_transfer)
        m_transfer = new CP1FileTransfer(setupType, deleteAfterSending);
    m_transfer->Open(version, fileName, name);
    return SendSetupControl(m_transfer->fileCounter == 0 ? 1 : 4);
}

bool CP1ControlClient::CommitFileTransfer()
{
    return m_transfer && SendSetupControl(3);
}

bool CP1ControlClient::CancelFileTransfer()
{
    return m_transfer && SendSetupControl(2);
}

bool CP1ControlClient::SendRebootRequest(quint8 rebootType, QString data)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(rebootType);
    writeText(writer, data.toUtf8());
    return SendPacket(CodeResult, 0, body);
}

bool CP1ControlClient::SendAddressChangeRequest(QString address)
{
    QByteArray body;
    ByteWriter writer(body);
    writeText(writer, address.toUtf8());
    writer.writeUInt16(0);
    return SendPacket(CodeGuiStatus, 0, body);
}

bool CP1ControlClient::SendReferAddress(QString address)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(0);
    writer.writeUInt16(0);
    if (!address.isEmpty())
        writeText(writer, address.toUtf8());
    return SendPacket(CodeRefer, 0, body);
}

bool CP1ControlClient::GetProgress(quint8& percent) const
{
    if (!m_transfer || !m_transfer->file.isOpen())
        return false;
    percent = m_transfer->Percent();
    return true;
}

bool CP1ControlClient::SendNextChunk()
{
    if (!m_transfer || !IsConnected())
        return false;
    quint32 number = 0;
    QByteArray bytes;
    if (!m_transfer->NextChunk(number, bytes))
        return false;
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(m_transfer->setupType);
    writer.writeUInt32(m_transfer->version);
    writer.writeUInt32(number);
    writer.writeUInt32(m_transfer->chunkCount);
    writer.writeUInt32(m_transfer->fileSize);
    writer.writeBytes(bytes);
    return SendPacket(CodeUpload, m_transfer->transactionId, body);
}

void CP1ControlClient::onTCPServerDataReceived(QByteArray data)
{
    if (data.size() < P1Protocol::P1HeaderSize)
        return;
    ByteReader reader(data);
    quint16 code = 0;
    quint32 cid = 0;
    reader.readUInt16(code);
    reader.readUInt32(cid);
    reader.skip(4);
    const bool ours = m_transfer && cid == m_transfer->transactionId;

    switch (code) {
    case CodePingAnswer:
    case CodeControlPing:
        if (m_lastAnswer.isValid())
            m_lastAnswer.start();
        break;
    case CodeSetupControl: {
        quint32 version = 0;
        if (!ours || !reader.readUInt32(version))
            return;
        const quint8 type = m_transfer->setupType;
        switch (m_transfer->operation) {
        case 0:
            ReleaseTransfer();
            emit onVersionRequest(type, version);
            break;
        case 1:
        case 4:
            SendNextChunk();
            break;
        case 2:
        case 3:
            ReleaseTransfer();
            emit onCloseTransferOK(type, version);
            break;
        default:
            break;
        }
        break;
    }
    case CodeUpload: {
        quint8 type = 0;
        quint32 received = 0;
        quint32 index = 0;
        if (!ours || !reader.readUInt8(type) || !reader.readUInt32(received) || !reader.readUInt32(index))
            return;
        if (qint64(index) == m_transfer->fileCounter)
            m_transfer->acknowledged = received;
        if (m_transfer->file.isOpen())
            emit onFileOperationProgress(type, m_transfer->Percent());
        // A slot above may have released the record.
        SendNextChunk();
        break;
    }
    case CodeResult: {
        quint32 result = 0;
        if ((m_transfer && !ours) || !reader.readUInt32(result))
            return;
        const QString text = utf8TextFromZeroPadded(reader.readRest());
        ReleaseTransfer();
        emit onError(result, text);
        break;
    }
    case CodeGuiStatus: {
        quint8 status = 0;
        QString statusText;
        QString referText;
        if (!reader.readUInt8(status) || !readText(reader, statusText))
            return;
        if (!reader.atEnd() && !readText(reader, referText))
            return;
        emit onRemoteGuiStatus(status, statusText, referText);
        break;
    }
    case CodeNetworkStatus: {
        QString mac;
        QString name;
        quint8 status = 0;
        if (!readText(reader, mac) || !readText(reader, name) || !reader.readUInt8(status))
            return;
        // ASCII letters only: the address is hex text, anything else passes as it came.
        for (QChar& c : mac)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
        emit onRemoteNetworkStatus(mac, name, status);
        break;
    }
    default:
        break;
    }
}
