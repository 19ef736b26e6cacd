#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include "protocols/p1/p1protocol.h"
#include "transport/qtpktservertransport.h"
#include "testsupport/eventwait.h"

class QTcpSocket;

// A scripted P1 server for GUI tests: listens on an ephemeral 127.0.0.1 port, records every
// frame a client sends, answers PING, serves a panel form in chunks the way the terminal
// server does, and injects whatever frame a test asks for.
class P1ScriptedPeer : public QObject
{
    Q_OBJECT
public:
    static constexpr int ChunkSize = 30720;

    explicit P1ScriptedPeer(QObject* parent = nullptr);
    ~P1ScriptedPeer() override;

    // Listens again on the same port after Close when the port is still free.
    bool Listen(quint16 port = 0);
    quint16 Port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString Address() const;
    // Stops listening and drops every client.
    void Close();
    // Drops the connected clients and keeps listening; with none yet, waits for one first.
    void DropClients();
    // True once a client is connected, waiting up to TestSupport::EventWaitMs for one.
    bool WaitForAClient();

    // PING answers (code 0, same CID, empty body); on by default.
    void SetAnswerPing(bool answer) { m_answerPing = answer; }
    // The form served on a configuration request (code 1, empty body).
    void SetForm(const QByteArray& form) { m_form = form; }
    // Every activation (SA) answered at once with its session up, signalling and media, as a
    // server whose calls, radios, players and devices are all there; off by default. Sessions
    // are numbered from 50001 in the order of the activations; the status names the channel
    // by the address given here for it, else by the activation's called address.
    void SetAnswerActivations(bool answer) { m_answerActivations = answer; }
    void SetChannelAddress(quint32 channel, const QByteArray& called) { m_channelAddresses.insert(channel, called); }
    // The session of the last answered activation of the channel (with that called address
    // when one is given); 0 when there is none.
    quint32 SessionOf(quint32 channel, const QByteArray& called = QByteArray()) const;

    // A frame to every client; with none yet, waits for one first.
    bool Inject(const QByteArray& packet);

    int ClientCount() const { return m_server.ClientCount(); }
    int Connections() const { return m_connections; }
    const QList<QByteArray>& Received() const { return m_received; }
    QList<QByteArray> ReceivedWithCode(quint16 code) const;
    // The GUI has asked for its configuration (its "RETRST" system message).
    bool ConfigurationRequested() const;
    void ClearReceived() { m_received.clear(); }
    // Waits until a frame with the code has come (counting from index from); -1 on time-out.
    // The default bound is the tests' common event bound (TestSupport::EventWaitMs).
    int WaitFor(quint16 code, int timeoutMs = TestSupport::EventWaitMs, int from = 0) const;
    // The same for the frame with that code and command id.
    int WaitForCommand(quint16 code, quint32 cid, int timeoutMs = TestSupport::EventWaitMs, int from = 0) const;

signals:
    void FrameReceived(QByteArray packet);
    void ClientConnected();
    void ClientDisconnected();

private:
    void OnData(QTcpSocket* client, const QByteArray& packet);
    int WaitForFrame(quint16 code, bool byCid, quint32 cid, int timeoutMs, int from) const;
    void SendChunk(QTcpSocket* client, quint32 cid, quint32 received);

    QTPKTServerTransport m_server;
    quint16 m_port = 0;
    bool m_answerPing = true;
    bool m_answerActivations = false;
    QHash<quint32, QByteArray> m_channelAddresses;
    struct Answered
    {
        quint32 session;
        quint32 channel;
        QByteArray called;
    };
    QList<Answered> m_answered;
    QByteArray m_form;
    QList<QByteArray> m_received;
    int m_connections = 0;
};

// Records in and out of the scripted peer.
namespace P1Records {

// A record's bytes, as the peer injects them.
template <typename Record>
QByteArray bytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// The server's word on a setup type (0 channels, 1 panel form, 2 voices): pending (1), being
// installed (2) or applied (0).
inline QByteArray setupNotice(quint8 type, quint8 status)
{
    P1Protocol::P1ConfigureOperation rec;
    rec.head.cid = 9;
    rec.setupType = type;
    rec.status = status;
    return bytes(rec);
}

// A frame of the panel form the server sends in answer to the request cid (the closing one
// without data).
inline QByteArray formChunk(quint32 cid, quint32 number, quint32 count, quint32 total, const QByteArray& data)
{
    P1Protocol::P1UISetupChunk rec;
    rec.head.cid = cid;
    rec.chunkNumber = number;
    rec.chunkCount = count;
    rec.totalSize = total;
    rec.data = data;
    return bytes(rec);
}

// A call coming in, as the server announces it (signalling Incoming, no media yet).
inline P1Protocol::P1StatusChannel incomingCall(quint32 session, const QByteArray& caller, const QByteArray& called)
{
    P1Protocol::P1StatusChannel rec;
    rec.session = session;
    rec.channel = 0x1a;
    rec.sigStatus = P1Protocol::CS_INCOMING;
    rec.mediaStatus = P1Protocol::CS_NONE;
    rec.hasMode = true;
    rec.caller = caller;
    rec.called = called;
    return rec;
}

// A recorder's current file (FILE_INFO) or a player's running state (PLAYER_INFO), as the server
// reports them to the short documentation.
inline P1Protocol::P1InfoChannel fileInfo(quint32 session, const QByteArray& name, quint32 size)
{
    P1Protocol::P1InfoChannel rec;
    rec.session = session;
    rec.kind = 9;
    rec.fileSize = size;
    rec.fileName = name;
    return rec;
}

inline P1Protocol::P1InfoChannel playerInfo(quint32 session, bool running)
{
    P1Protocol::P1InfoChannel rec;
    rec.session = session;
    rec.kind = 4;
    rec.playerFlags = running ? 1 : 0;
    return rec;
}

// A handset's place on its base (DEV_PLACE_STATUS), as a device reports it.
inline P1Protocol::P1InfoChannel devicePlaceInfo(quint32 session, bool lifted)
{
    P1Protocol::P1InfoChannel rec;
    rec.session = session;
    rec.kind = 17;
    rec.placeInd = lifted ? 1 : 0;
    return rec;
}

// A device key's state (BUTTON_STATUS), as a device reports it.
inline P1Protocol::P1InfoChannel buttonInfo(quint32 session, quint8 id, bool pressed)
{
    P1Protocol::P1InfoChannel rec;
    rec.session = session;
    rec.kind = 13;
    rec.buttonId = id;
    rec.buttonFlags = pressed ? 1 : 0;
    return rec;
}

// The records of one command code the peer received, decoded; undecodable ones are left out.
template <typename Record>
QList<Record> received(const P1ScriptedPeer& peer, quint16 code)
{
    QList<Record> records;
    for (const QByteArray& packet : peer.ReceivedWithCode(code)) {
        Record rec;
        if (Record::Read(packet, rec))
            records << rec;
    }
    return records;
}

} // namespace P1Records
