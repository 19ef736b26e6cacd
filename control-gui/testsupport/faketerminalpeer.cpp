/*
 * Answers control frames as they arrive and collects the files uploaded to it. OnFrame reads a
 * frame's code and cid and makes the answer with the public static builders, which a test can also
 * call for frames of its own; Reply then injects the answer or keeps it for ReleaseHeld. An upload
 * opens with operation 1, its bytes come in 0x8002 frames and gather in m_staged, and only an
 * accepted operation 3 moves them to m_closed.
 */
#include "faketerminalpeer.h"

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"
#include "protocols/p1/p1codec.h"

using namespace P1Protocol;

FakeTerminalPeer::FakeTerminalPeer(QObject* parent)
    : P1ScriptedPeer(parent)
{
    connect(this, &P1ScriptedPeer::FrameReceived, this, &FakeTerminalPeer::OnFrame);
}

QByteArray FakeTerminalPeer::SetupReply(quint32 cid, quint32 version)
{
    QByteArray body;
    ByteWriter(body).writeUInt32(version);
    return BuildPacket(0x8001, cid, 0, body);
}

QByteArray FakeTerminalPeer::UploadReply(quint32 cid, quint8 setupType, quint32 received, quint32 index)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(setupType);
    writer.writeUInt32(received);
    writer.writeUInt32(index);
    return BuildPacket(0x8002, cid, 0, body);
}

QByteArray FakeTerminalPeer::Result(quint32 cid, quint32 code, const QByteArray& text)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt32(code);
    writer.writeBytes(text);
    return BuildPacket(0x8003, cid, 0, body);
}

// Without withRefer the last field is left out altogether, not sent empty, so a test can inject a
// frame that ends early.
QByteArray FakeTerminalPeer::GuiStatus(quint8 status, const QByteArray& text, const QByteArray& refer,
                                       bool withRefer)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeUInt8(status);
    writer.writeCounted(text);
    if (withRefer)
        writer.writeCounted(refer);
    return BuildPacket(0x8004, 0, 0, body);
}

QByteArray FakeTerminalPeer::NetworkStatus(const QByteArray& mac, const QByteArray& name, quint8 status,
                                           bool withStatus)
{
    QByteArray body;
    ByteWriter writer(body);
    writer.writeCounted(mac);
    writer.writeCounted(name);
    if (withStatus)
        writer.writeUInt8(status);
    return BuildPacket(0x8006, 0, 0, body);
}

void FakeTerminalPeer::Reply(const QByteArray& packet)
{
    if (m_hold)
        m_held << packet;
    else
        Inject(packet);
}

void FakeTerminalPeer::ReleaseHeld(bool reversed)
{
    QList<QByteArray> held;
    // The swap empties m_held before anything is sent, so a reply held while the loop runs waits
    // for the next release. Holding itself stays on.
    held.swap(m_held);
    if (reversed)
        std::reverse(held.begin(), held.end());
    for (const QByteArray& packet : held)
        Inject(packet);
}

void FakeTerminalPeer::OnFrame(const QByteArray& packet)
{
    ByteReader reader(packet);
    quint16 code = 0;
    quint32 cid = 0;
    if (!reader.readUInt16(code) || !reader.readUInt32(cid))
        return;
    reader.skip(4);
    // Pings are handled before the m_autoAnswer check: turning automatic answers off leaves them
    // answered, and they have a switch of their own.
    if (code == 0x8000) {
        if (m_answerControlPing)
            Reply(BuildPacket(0x8000, cid, 0));
        return;
    }
    if (!m_autoAnswer)
        return;
    if (code == 0x8001) {
        quint8 type = 0;
        quint8 operation = 0;
        QByteArray name;
        if (!reader.readUInt8(type) || !reader.readUInt8(operation) || !reader.readCounted(name))
            return;
        switch (operation) {
        case 0:
            // A type with no version set or uploaded yet reports 0.
            Reply(SetupReply(cid, m_versions.value(type)));
            break;
        // Operation 1 drops what an unfinished upload left and starts the index at 0; operation 4
        // adds a file to the same upload. The sequence 1, 4, 4 therefore gives the indexes 0, 1
        // and 2.
        case 1:
        case 4:
            if (operation == 1) {
                m_staged.clear();
                m_index = -1;
            }
            m_type = type;
            ++m_index;
            m_name = QString::fromLatin1(name);
            m_current.clear();
            Reply(SetupReply(cid, m_versions.value(type)));
            break;
        case 2:
            m_staged.clear();
            Reply(SetupReply(cid, m_versions.value(type)));
            break;
        case 3:
            // The default of -1 matches no type, since type is unsigned. A refusal drops the
            // staged files but leaves m_closed and the stored version as they were.
            if (type == m_refusedType) {
                m_staged.clear();
                Reply(Result(cid, 5, QByteArrayLiteral("Cannot save data in transaction")));
                break;
            }
            m_versions[type] = m_pendingVersion;
            // Merged by name: a file of an earlier upload stays unless this one brings the same
            // name.
            for (auto it = m_staged.cbegin(); it != m_staged.cend(); ++it)
                m_closed[it.key()] = it.value();
            m_staged.clear();
            Reply(SetupReply(cid, m_pendingVersion));
            break;
        default:
            break;
        }
    } else if (code == 0x8002) {
        quint8 type = 0;
        quint32 version = 0;
        quint32 number = 0;
        quint32 count = 0;
        quint32 size = 0;
        if (!reader.readUInt8(type) || !reader.readUInt32(version) || !reader.readUInt32(number)
            || !reader.readUInt32(count) || !reader.readUInt32(size))
            return;
        m_pendingVersion = version;
        // Pieces are joined in order of arrival; number, count and size are read only to reach the
        // data. The reply carries the file's total so far: pieces of 1000 and 500 bytes are
        // answered with 1000, then 1500.
        m_current += reader.readRest();
        m_staged[m_name] = m_current;
        Reply(UploadReply(cid, type, quint32(m_current.size()), quint32(m_index)));
    }
}
