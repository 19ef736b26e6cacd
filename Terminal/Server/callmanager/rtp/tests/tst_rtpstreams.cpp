#include "radiosimulator.h"
#include "recordersimulator.h"

#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/mixer/alawcodec.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/rtp/rtpmediaslot.h"
#include "testsupport/freeports.h"
#include "testsupport/realtimepolicy.h"

#include <QMutex>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"
#include <cmath>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace EngineNamespace;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The manager queue: keeps every message, in order, on any thread.
class Collector : public SlotSignallingInterface<SlotMSG>
{
public:
    bool Post(SlotMSG* message) override
    {
        QMutexLocker lock(&m_mutex);
        m_messages.emplace_back(message);
        return true;
    }
    template <class T>
    QList<const T*> Of(int type, quint64 slotId) const
    {
        QMutexLocker lock(&m_mutex);
        QList<const T*> out;
        for (const auto& m : m_messages) {
            if (m->Type() == type && m->SlotId() == slotId)
                out.append(static_cast<const T*>(m.get()));
        }
        return out;
    }
    QList<quint32> States(quint64 slotId) const
    {
        QList<quint32> out;
        for (const SlotStatusMSG* m : Of<SlotStatusMSG>(SlotMSG::Status, slotId))
            out.append(m->state);
        return out;
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<SlotMSG>> m_messages;
};

class FakeMixer : public SlotMixerInterface<CCustomMediaSlot>
{
public:
    bool PutAudio(CCustomMediaSlot* slot, QByteArray* audio) override
    {
        QMutexLocker lock(&m_mutex);
        m_audio[slot].append(*audio);
        delete audio;
        return true;
    }
    void DropSlotAudio(CCustomMediaSlot*) override {}
    void ReleaseSlot(CCustomMediaSlot*) override {}
    QList<QByteArray> Audio(CCustomMediaSlot* slot) const
    {
        QMutexLocker lock(&m_mutex);
        return m_audio.value(slot);
    }

private:
    mutable QMutex m_mutex;
    QHash<CCustomMediaSlot*, QList<QByteArray>> m_audio;
};


// A vowel-like sound in 200 ms syllables with 50 ms pauses, after 300 ms of silence.
QByteArray Syllables(int ms)
{
    QByteArray out(300 * 8, char(0xD5));
    for (int n = 0; n < ms * 8; ++n) {
        double v = 0;
        if (n % 2000 < 1600) {
            for (int k = 1; k <= 12; ++k)
                v += std::sin(2 * M_PI * 150.0 * k * n / 8000.0) / std::sqrt(double(k));
            v *= 8000 / 3.0;
        }
        out.append(char(ContextMixerNamespace::LinearToALaw(int(v))));
    }
    return out;
}

RadioSessionParams Ed137Params(quint8 pttId, bool relay = false, const QString& key = QString())
{
    RadioSessionParams p;
    p.rtphe = 1;
    p.ptt_id = pttId;
    p.sharedRadio = relay ? 1 : 0;
    p.sharedRadioKey = key;
    return p;
}

const QString Local = QStringLiteral("127.0.0.1");

} // namespace

// The RTP engine and its slots over real UDP sockets on 127.0.0.1, against radios and
// gateways simulated in the test.
class TestRtpStreams : public QObject
{
    Q_OBJECT

    SlotCMDCounter m_counter;
    std::unique_ptr<FakeMixer> m_mixer;
    std::unique_ptr<Collector> m_queue;
    std::unique_ptr<CLogConnector> m_log;
    std::unique_ptr<CRTPMediaEngine> m_engine;
    QList<QPair<int, QString>> m_logLines;

    CRTPMediaSlot* Create(quint8 kind)
    {
        SlotCMDCreate create(m_counter, kind);
        if (m_engine->MakeSlotCMD(&create) != MediaPending)
            return nullptr;
        return static_cast<CRTPMediaSlot*>(create.createdSlot);
    }
    MediaEngineError Activate(CRTPMediaSlot* slot, const QString& local, const QString& remote, quint8 mode = 3,
                              const RadioSessionParams* params = nullptr)
    {
        SlotCMDActivate cmd(m_counter, slot->SlotId(), "conn", true, local, remote, mode, params, nullptr, 0, 0);
        return m_engine->MakeSlotCMD(&cmd);
    }
    MediaEngineError Deactivate(CRTPMediaSlot* slot, quint8 cause = 16)
    {
        SlotCMDActivate cmd(m_counter, slot->SlotId(), "conn", false, QString(), QString(), cause, nullptr, nullptr, 0, 0);
        return m_engine->MakeSlotCMD(&cmd);
    }
    MediaEngineError Run(SlotCMD&& cmd) { return m_engine->MakeSlotCMD(&cmd); }
    QString LocalText(quint16 port) const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // A gateway radio slot, started towards the simulator.
    CRTPMediaSlot* GatewaySlot(RadioSimulator& sim, quint16* localPort = nullptr)
    {
        const quint16 port = FreePortPair();
        CRTPMediaSlot* slot = Create(1);
        if (!slot || Activate(slot, LocalText(port), QStringLiteral("RADIO-PORT-%1@127.0.0.1").arg(sim.Port())) != MediaDone)
            return nullptr;
        if (localPort)
            *localPort = port;
        return slot;
    }

private slots:
    void init()
    {
        m_mixer = std::make_unique<FakeMixer>();
        m_queue = std::make_unique<Collector>();
        m_log = std::make_unique<CLogConnector>();
        m_logLines.clear();
        connect(m_log.get(), &CLogConnector::DoLogMSG, this,
                [this](int level, const QString& text) { m_logLines.append({level, text}); });
        m_engine = std::make_unique<CRTPMediaEngine>(m_mixer.get(), m_queue.get(), m_log.get());
        CCustomMediaEngine::ClearMediaPortRanges();
        CCustomMediaEngine::SharedRadioTable().clear();
    }

    void cleanup()
    {
        m_engine.reset();
        m_log.reset();
        m_queue.reset();
        m_mixer.reset();
    }

    void gatewayCommandsGoOnTheWire()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = GatewaySlot(sim);
        QVERIFY(slot);
        QCOMPARE(m_queue->States(slot->SlotId()), QList<quint32>({2}));
        QCOMPARE(slot->Name(), QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(slot->Addresses().localPort).arg(sim.Port()));

        const quint64 id = slot->SlotId();
        QCOMPARE(Run(SlotCMDRTPKeepAlife(m_counter, id)), MediaDone);
        QCOMPARE(Run(SlotCMDTangenta(m_counter, id, 1, 2)), MediaDone);
        QCOMPARE(Run(SlotCMDFrequency(m_counter, id, 2, 118.5f)), MediaDone);
        QCOMPARE(Run(NoSlotCMDAddress(m_counter, "sip:1@h", "MSG", "x")), MediaDone); // not for the gateway
        QCOMPARE(slot->LastMessageText(), QStringLiteral("EMPTY"));
        QCOMPARE(Run(NoSlotCMDAddress(m_counter, "sip:1@h", "FREE", "x")), MediaDone); // engine-wide: ED-137 slots only
        QCOMPARE(slot->DoSlotCMD(std::make_unique<NoSlotCMDAddress>(m_counter, "sip:1@h", "FREE", "x").get()), MediaDone);
        QCOMPARE(Run(SlotCMDRTPKeepAlife(m_counter, id)), MediaDone);
        QCOMPARE(Run(SlotCMDRadio(m_counter, id, true, 0, 0)), MediaDone);
        QCOMPARE(Run(SlotCMDRadio(m_counter, id, true, 9, 0)), MediaDone); // no such radio command: nothing sent
        QCOMPARE(Run(SlotCMDSelCal(m_counter, id, 1, 1, "ABCD")), MediaDone);
        QCOMPARE(Run(SlotCMDReserveRadio(m_counter, id, 4, 5)), MediaDone);
        QCOMPARE(Run(SlotCMDRadioGWStandby(m_counter, id, 1)), MediaDone);
        QCOMPARE(Run(SlotCMDTangenta(m_counter, id, 0, 0)), MediaDone);

        const QList<QPair<int, QByteArray>> expected{
            {0x1338, Hex("45 4d 50 54 59 00 00 00")}, {0x1337, Hex("03 24 00 00")},
            {0x1337, Hex("02 00 40 00 00 00 00 02 42 ed 00 00")}, {0x1338, Hex("46 52 45 45 00 00 00 00")},
            {0x1338, Hex("46 52 45 45 00 00 00 00")}, {0x1337, Hex("04 00 80 00")},
            {0x1337, Hex("09 14 00 00 04 41 42 43 44 00 00 00")}, {0x1337, Hex("0a 00 40 00 04 05 00 00")},
            {0x1337, Hex("0d 00 00 00 01 00 00 00")}, {0x1337, Hex("03 00 00 00")}};
        QList<RadioSimulator::Packet> got;
        QTRY_VERIFY((got += sim.Drain(), got.size() >= expected.size()));
        QTest::qWait(50);
        got += sim.Drain();
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            const RadioSimulator::Packet& p = got.at(i);
            QCOMPARE(p.extensionId, expected.at(i).first);
            QCOMPARE(p.extension.toHex(' '), expected.at(i).second.toHex(' '));
            QCOMPARE(int(p.pt), 8);
            QVERIFY(!p.marker);
            QVERIFY(p.payload.isEmpty());
            QCOMPARE(p.timestamp, got.first().timestamp); // commands do not advance the clock
            QCOMPARE(p.fromPort, slot->Addresses().localPort);
        }
        QCOMPARE(slot->LastMessageText(), QStringLiteral("FREE"));
    }

    void gatewayReportsBecomeRadioState()
    {
        RadioSimulator sim;
        quint16 port = 0;
        CRTPMediaSlot* slot = GatewaySlot(sim, &port);
        QVERIFY(slot);
        auto reports = [&] { return m_queue->Of<SlotRtpMSG>(SlotMSG::Rtp, slot->SlotId()); };

        sim.Send(port, 8, 100, 0x1337, Hex("84 00 00 00 00 00 00 03 43 0a 00 00"));
        QTRY_COMPARE(reports().size(), 1);
        QCOMPARE(reports().last()->infoKind, 3u);
        QCOMPARE(reports().last()->radioChannel, 3u);
        QCOMPARE(reports().last()->frequency, 138.0f);

        // The same sequence number again (another path): dropped.
        sim.Send(port, 8, 100, 0x1337, Hex("84 00 00 00 00 00 00 04 43 0a 00 00"));
        // Another host, and another port of the radio's host: ignored; RTCP only from the
        // radio's port after its RTP port (a BYE from elsewhere does not end its source).
        RadioSimulator stranger(QHostAddress("127.0.0.2"));
        QVERIFY(stranger.Port() != 0);
        stranger.Send(port, 8, 101, 0x1337, Hex("84 00 00 00 00 00 00 06 43 0a 00 00"));
        QUdpSocket otherPort;
        QVERIFY(otherPort.bind(QHostAddress(QHostAddress::LocalHost), 0));
        otherPort.writeDatagram(RadioSimulator::Build(8, 102, 0, 1, 0x1337, Hex("84 00 00 00 00 00 00 07 43 0a 00 00"),
                                                      QByteArray()),
                                QHostAddress(QHostAddress::LocalHost), port);
        RTPPacketNamespace::RTCPCompound bye;
        bye.ssrc = 0x5151;
        bye.bye = true;
        otherPort.writeDatagram(bye.Serialize(), QHostAddress(QHostAddress::LocalHost), quint16(port + 1));
        sim.Send(port, 8, 103, 0x1337, Hex("84 00 00 00 00 00 00 05 43 0a 00 00"));
        QTRY_COMPARE(reports().size(), 2);
        QTest::qWait(100);
        QCOMPARE(reports().size(), 2);
        QCOMPARE(reports().last()->radioChannel, 5u);
        QCOMPARE(slot->Transport()->Session()->SourceCount(), 1);
        sim.rtcp.writeDatagram(bye.Serialize(), QHostAddress(QHostAddress::LocalHost), quint16(port + 1));
        QTRY_COMPARE(slot->Transport()->Session()->SourceCount(), 0);

        // A short report only takes the head flags, and posts nothing.
        sim.Send(port, 8, 104, 0x1337, Hex("83 f0 00 00"));
        QTRY_COMPARE(int(slot->RadioState().prio), 15);
        sim.Send(port, 8, 105, 0x1337, Hex("86 20 00 00 04 05 00 00"));
        QTRY_COMPARE(reports().size(), 3);
        QCOMPARE(reports().last()->infoKind, 5u);
        QCOMPARE(int(reports().last()->priority), 2);
        QCOMPARE(int(reports().last()->intf), 4);
        QCOMPARE(int(reports().last()->channel), 5);
    }

    void voiceReachesTheMixerOnceAndEventsAreReported()
    {
        RadioSimulator sim;
        quint16 port = 0;
        CRTPMediaSlot* slot = GatewaySlot(sim, &port);
        QVERIFY(slot);
        const QByteArray voice(160, char(0x80));
        sim.Send(port, 8, 1, -1, QByteArray(), voice);
        sim.Send(port, 8, 1, -1, QByteArray(), voice); // duplicate
        for (quint16 seq = 2; seq <= 21; ++seq)
            sim.Send(port, 8, seq, -1, QByteArray(), voice);
        sim.Send(port, 8, 1, -1, QByteArray(), voice); // 21 packets ago: accepted again
        QTRY_COMPARE(m_mixer->Audio(slot).size(), 22);
        QCOMPARE(m_mixer->Audio(slot).first(), voice);

        // Event packets: a run reports one event; after a voice packet the next one reports again.
        auto events = [&] { return m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, slot->SlotId()); };
        sim.Send(port, 101, 30, -1, QByteArray(), Hex("05 0a 00 a0"));
        sim.Send(port, 101, 31, -1, QByteArray(), Hex("05 0a 00 a0"));
        sim.Send(port, 101, 32, -1, QByteArray(), Hex("05 8a 01 40"));
        sim.Send(port, 8, 33, -1, QByteArray(), voice);
        sim.Send(port, 101, 34, -1, QByteArray(), Hex("0b 0a 00 a0"));
        sim.Send(port, 101, 35, -1, QByteArray(), Hex("11 0a 00 a0")); // same type: nothing
        QTRY_COMPARE(m_mixer->Audio(slot).size(), 23);
        QTRY_COMPARE(events().size(), 2);
        QTest::qWait(50);
        QCOMPARE(events().size(), 2);
        QCOMPARE(events().at(0)->digit, QStringLiteral("5"));
        QCOMPARE(events().at(1)->digit, QStringLiteral("#"));
        QCOMPARE(int(events().at(1)->duration), 160);
        QCOMPARE(int(events().at(1)->mode), 1);

        // Send only: the slot reports outgoing and takes no voice; both ways again: up.
        QCOMPARE(Run(SlotCMDContinue(m_counter, slot->SlotId(), 1)), MediaDone);
        QCOMPARE(m_queue->States(slot->SlotId()).last(), 3u);
        sim.Send(port, 8, 40, -1, QByteArray(), voice);
        QTest::qWait(100);
        QCOMPARE(m_mixer->Audio(slot).size(), 23);
        QCOMPARE(Run(SlotCMDContinue(m_counter, slot->SlotId(), 3)), MediaDone);
        QCOMPARE(m_queue->States(slot->SlotId()).last(), 2u);
        sim.Send(port, 8, 41, -1, QByteArray(), voice);
        QTRY_COMPARE(m_mixer->Audio(slot).size(), 24);
    }

    void voiceReachesTheMixerWhileTheMainThreadIsBusy()
    {
        RadioSimulator sim;
        quint16 port = 0;
        CRTPMediaSlot* slot = GatewaySlot(sim, &port);
        QVERIFY(slot);
        QVERIFY(slot->Transport()->OnReceiveThread());
        // The main thread runs no event loop here, as in a long stall: the audio must reach
        // the mixer all the same.
        const QByteArray voice(160, char(0x80));
        for (quint16 seq = 1; seq <= 10; ++seq)
            sim.Send(port, 8, seq, -1, QByteArray(), voice);
        sim.Send(port, 8, 5, -1, QByteArray(), voice); // duplicate
        QElapsedTimer waited;
        waited.start();
        while (m_mixer->Audio(slot).size() < 10 && waited.elapsed() < 10000)
            QThread::msleep(1);
        QCOMPARE(m_mixer->Audio(slot).size(), 10);

        // Once the main thread runs, the rest of each packet is done there, and the audio is
        // not handed over a second time: the event packet sent last is reported after them.
        sim.Send(port, 101, 11, -1, QByteArray(), Hex("05 0a 00 a0"));
        QTRY_COMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, slot->SlotId()).size(), 1);
        QCOMPARE(m_mixer->Audio(slot).size(), 10);
        QCOMPARE(slot->Transport()->Session()->SourceCount(), 1);

        // A main thread that stays away does not pile up received packets: past the bound
        // only their audio goes on, and the rest is counted.
        const qint64 droppedBefore = CJRTPWrapper::DroppedDatagrams();
        const int more = CJRTPWrapper::MaxPendingDatagrams + 30;
        for (int seq = 100; seq < 100 + more; ++seq)
            sim.Send(port, 8, quint16(seq), -1, QByteArray(), voice);
        waited.restart();
        while (m_mixer->Audio(slot).size() < 10 + more && waited.elapsed() < 10000)
            QThread::msleep(1);
        QCOMPARE(m_mixer->Audio(slot).size(), 10 + more);
        QCOMPARE(CJRTPWrapper::DroppedDatagrams() - droppedBefore, qint64(30));

        // A stream that stops leaves the receive thread at once; its next open takes it again.
        QCOMPARE(Deactivate(slot), MediaPending);
        QVERIFY(!slot->Transport()->OnReceiveThread());
    }

    void outgoingAudioIsPacketised()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = GatewaySlot(sim);
        QVERIFY(slot);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(slot->PutAudio(new QByteArray(64, char(0x10 + i))), MediaDone);
        RadioSimulator::Packet p;
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return !q.payload.isEmpty(); }, &p));
        QCOMPARE(p.payload.size(), 160);
        QCOMPARE(p.extensionId, -1); // gateway voice carries no extension
        QCOMPARE(p.payload.mid(64, 64), QByteArray(64, char(0x11)));
        QCOMPARE(slot->Transport()->BufferedBytes(), 32);
    }

    void ed137KeepAlivesAndPtt()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        const RadioSessionParams params = Ed137Params(5);
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtp:127.0.0.1:%1").arg(sim.Port()), 1, &params),
                 MediaDone);
        QCOMPARE(slot->Transport()->Direction(), quint8(3)); // forced for ED-137 streams

        auto keepAlive = [](const char* field) {
            const QByteArray bytes = Hex(field);
            return [bytes](const RadioSimulator::Packet& p) {
                return p.pt == 123 && p.payload.isEmpty() && p.extensionId == 0x0167 && p.extension == bytes;
            };
        };
        RadioSimulator::Packet first;
        RadioSimulator::Packet second;
        QVERIFY(sim.WaitFor(keepAlive("00 00 00 00"), &first));
        QVERIFY(sim.WaitFor(keepAlive("00 00 00 00"), &second));
        // One keep-alive period later on the 8 kHz clock.
        QCOMPARE(second.timestamp - first.timestamp, 1600u);
        QCOMPARE(quint16(second.sequence - first.sequence), quint16(1));
        // One every 200 ms: about five a second.
        int count = 0;
        sim.WaitFor([&count](const RadioSimulator::Packet& q) { count += q.pt == 123 ? 1 : 0; return false; }, nullptr, 1000);
        QVERIFY2(count >= 2 && count <= 7, qPrintable(QString::number(count)));

        // PTT on: the field leaves at once in a silence packet, then rides on the voice.
        QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 1, 3)), MediaDone);
        RadioSimulator::Packet p;
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 8; }, &p));
        QCOMPARE(p.extension.toHex(' '), Hex("21 40 00 00").toHex(' '));
        QCOMPARE(p.payload.size(), 160);
        QCOMPARE(quint8(p.payload.at(0)), quint8(0xD5));
        slot->PutAudio(new QByteArray(160, char(0x80)));
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 8 && q.payload.at(0) == char(0x80); }, &p));
        QCOMPARE(p.extension.toHex(' '), Hex("21 40 00 00").toHex(' '));
        QCOMPARE(p.payload, QByteArray(160, char(0x80)));
        // No keep-alives while PTT is on.
        QVERIFY(!sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123; }, nullptr, 500));

        QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 0, 0)), MediaDone);
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 8 && q.extension == Hex("01 40 00 00"); }, &p));
        QVERIFY(sim.WaitFor(keepAlive("01 40 00 00")));

        // Gateway commands are not for ED-137 streams.
        QCOMPARE(Run(SlotCMDFrequency(m_counter, slot->SlotId(), 2, 118.5f)), MediaDone);
        QVERIFY(!sim.WaitFor([](const RadioSimulator::Packet& q) { return q.extensionId == 0x1337; }, nullptr, 300));
    }

    // A keyed radio with nothing mixed in hears a packet every 20 ms (silence with the PTT
    // field), and no keep-alive in between.
    void keyedRadioWithNothingMixedInGetsAPacketEveryPacketTime()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        const RadioSessionParams params = Ed137Params(5);
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtp:127.0.0.1:%1").arg(sim.Port()), 1, &params),
                 MediaDone);
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123; }));
        QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 1, 1)), MediaDone);

        QList<RadioSimulator::Packet> packets;
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
            sim.rtp.waitForReadyRead(2);
            QCoreApplication::processEvents();
            for (const RadioSimulator::Packet& p : sim.Drain()) {
                // A keep-alive may have left before the PTT.
                if (packets.isEmpty() && p.pt == 123)
                    continue;
                packets.append(p);
                arrivals.append(clock.elapsed());
            }
        }
        QVERIFY2(packets.size() >= 140 && packets.size() <= 153, qPrintable(QString::number(packets.size())));
        qint64 longestGap = 0;
        for (int i = 0; i < packets.size(); ++i) {
            const RadioSimulator::Packet& p = packets[i];
            QCOMPARE(int(p.pt), 8);
            QCOMPARE(p.extension.toHex(' '), Hex("21 40 00 00").toHex(' '));
            QCOMPARE(p.payload.size(), 160);
            if (i > 0) {
                QCOMPARE(quint16(p.sequence - packets[i - 1].sequence), quint16(1));
                QCOMPARE(p.timestamp - packets[i - 1].timestamp, 160u);
                longestGap = qMax(longestGap, arrivals[i] - arrivals[i - 1]);
            }
        }
        // The radio's supervision (200 ms x 10) is far from any gap.
        QVERIFY2(longestGap < 200, qPrintable(QString::number(longestGap)));
    }

    // While the mixer feeds the stream no keep-alive comes between the voice packets, and a
    // PTT edge changes the field of the next voice packet instead of adding a packet.
    void keepAlivesNeverInterleaveWithVoice()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        const RadioSessionParams params = Ed137Params(5);
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtp:127.0.0.1:%1").arg(sim.Port()), 1, &params),
                 MediaDone);
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123; }));

        // The mixer's pace from a thread of its own: 64 bytes every 8 ms for 2 s, with PTT
        // pressed and released on the way. It runs at the mixer's real-time priority: at the
        // ordinary one a loaded host held it past the 100 ms after which the stream fills the
        // gap with silence of its own, which the real mixer never lets happen.
        std::atomic<int> frames{0};
        std::thread feeder([&] {
            TestSupport::TakeRealTimePolicy();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 250; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(8 * i));
                slot->PutAudio(new QByteArray(64, char(0x80)));
                ++frames;
            }
        });
        QList<RadioSimulator::Packet> packets;
        QElapsedTimer clock;
        clock.start();
        bool pressed = false;
        bool released = false;
        while (frames < 250 || clock.elapsed() < 2100) {
            if (!pressed && clock.elapsed() > 600) {
                pressed = true;
                QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 1, 1)), MediaDone);
            }
            if (!released && clock.elapsed() > 1400) {
                released = true;
                QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 0, 0)), MediaDone);
            }
            sim.rtp.waitForReadyRead(2);
            QCoreApplication::processEvents();
            packets += sim.Drain();
            if (clock.elapsed() > 10000)
                break;
        }
        feeder.join();
        QTRY_VERIFY(slot->Transport()->QueuedBlocks() == 0);
        QCoreApplication::processEvents();
        packets += sim.Drain();
        // Only what the mixer fed: trailing keep-alives come after it.
        while (!packets.isEmpty() && packets.last().pt != 8)
            packets.removeLast();
        int first = 0;
        while (first < packets.size() && packets[first].pt != 8)
            ++first;
        QVERIFY(first < packets.size());
        int voicePackets = 0;
        for (int i = first; i < packets.size(); ++i) {
            const RadioSimulator::Packet& p = packets[i];
            QVERIFY2(p.pt == 8, qPrintable(QStringLiteral("packet %1 has type %2").arg(i).arg(p.pt)));
            // Every voice packet is mixer audio: no silence packet was put in at the edges.
            QCOMPARE(p.payload, QByteArray(160, char(0x80)));
            if (i > first)
                QCOMPARE(p.timestamp - packets[i - 1].timestamp, 160u);
            ++voicePackets;
        }
        const int expectedPackets = 250 * 64 / 160;
        QVERIFY2(qAbs(voicePackets - expectedPackets) <= 2, qPrintable(QStringLiteral("%1 of %2").arg(voicePackets).arg(expectedPackets)));
        QVERIFY(std::any_of(packets.begin(), packets.end(), [](const auto& p) { return p.extension == Hex("21 40 00 00"); }));
        QCOMPARE(packets.last().extension.toHex(' '), Hex("01 40 00 00").toHex(' '));
        // Once the mixer stops, the keep-alives come back.
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123 && q.extension == Hex("01 40 00 00"); }));
    }

    // Out-of-range R2S values from a peer's SDP take the defaults (and never overflow).
    void keepAliveValuesOutOfRangeTakeTheDefaults_data()
    {
        QTest::addColumn<quint32>("period");
        QTest::addColumn<quint32>("multiplier");
        QTest::addColumn<quint32>("usedPeriod");
        QTest::addColumn<quint32>("usedMultiplier");
        QTest::newRow("in range") << 100u << 3u << 100u << 3u;
        QTest::newRow("bounds") << 20u << 50u << 20u << 50u;
        QTest::newRow("huge both") << 4294967295u << 4294967295u << 200u << 10u;
        QTest::newRow("zero") << 0u << 0u << 200u << 10u;
        QTest::newRow("above") << 1001u << 51u << 200u << 10u;
    }
    void keepAliveValuesOutOfRangeTakeTheDefaults()
    {
        QFETCH(quint32, period);
        QFETCH(quint32, multiplier);
        QFETCH(quint32, usedPeriod);
        QFETCH(quint32, usedMultiplier);
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        RadioSessionParams params = Ed137Params(5);
        params.r2sKeepAlivePeriod = period;
        params.r2sKeepAliveMultiplier = multiplier;
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtp:127.0.0.1:%1").arg(sim.Port()), 1, &params),
                 MediaDone);
        QCOMPARE(slot->Params().r2sKeepAlivePeriod, usedPeriod);
        QCOMPARE(slot->Params().r2sKeepAliveMultiplier, usedMultiplier);
        // Keep-alives at that period, and the slot stays up until period x multiplier passed.
        RadioSimulator::Packet a;
        RadioSimulator::Packet b;
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123; }, &a));
        QVERIFY(sim.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 123; }, &b));
        QCOMPARE(b.timestamp - a.timestamp, usedPeriod * 8);
    }

    // Fresh SSRCs from the radio's address keep the statistics of a few sources only.
    void freshSsrcsKeepTheStatisticsBounded()
    {
        RadioSimulator sim;
        quint16 port = 0;
        CRTPMediaSlot* slot = GatewaySlot(sim, &port);
        QVERIFY(slot);
        for (quint32 i = 0; i < 2000; ++i) {
            sim.rtp.writeDatagram(RadioSimulator::Build(8, quint16(i), i * 160, 0x10000 + i, -1, QByteArray(),
                                                        QByteArray(160, char(0x80))),
                                  QHostAddress(QHostAddress::LocalHost), port);
            if (i % 100 == 99)
                QTest::qWait(5);
        }
        QTRY_VERIFY(m_mixer->Audio(slot).size() >= 1900);
        QVERIFY(slot->Transport()->Session()->SourceCount() <= RTPPacketNamespace::CRTPSession::MaxSources);
        QVERIFY(slot->Transport()->Session()->SourceCount() >= 1);
    }

    // A main thread that falls behind the mixer holds at most a bounded queue of outgoing
    // frames per stream: the oldest go, counted, and the memory stays flat.
    void mixedAudioLeavesOnTheMixerThreadInTheSourcesPackets()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = GatewaySlot(sim);
        QVERIFY(slot);
        const quint32 start = slot->Transport()->Session()->NextTimestamp();
        const char silence = char(0xD5);
        auto frame = [silence](char value, int heard) {
            QByteArray f(64, silence);
            f.replace(0, heard, QByteArray(heard, value));
            return new QByteArray(f);
        };
        // The mixer's steps while the main thread runs no event loop: filler, then a source's
        // 160-byte packet over three steps (the third half filler, its next packet not yet
        // in), then the next packet.
        std::thread mixer([&] {
            slot->PutMixedAudio(frame(0, 0), 0);
            slot->PutMixedAudio(frame(0, 0), 0);
            slot->PutMixedAudio(frame(0x21, 64), 64);
            slot->PutMixedAudio(frame(0x21, 64), 64);
            slot->PutMixedAudio(frame(0x21, 32), 32);
            slot->PutMixedAudio(frame(0x22, 64), 64);
            slot->PutMixedAudio(frame(0x22, 64), 64);
            slot->PutMixedAudio(frame(0x22, 32), 32);
        });
        mixer.join();
        // Both packets left before the main thread ran.
        QCOMPARE(slot->Transport()->Session()->SentPackets(), 2u);
        // Audio that does not start a packet (a source cut back after a stall) leaves at once
        // when the source runs short, filled up; the source's next packet starts a new one.
        std::thread more([&] {
            for (int i = 0; i < 3; ++i)
                slot->PutMixedAudio(frame(0x23, 64), 64);
            slot->PutMixedAudio(frame(0x23, 16), 16);
            slot->PutMixedAudio(frame(0x24, 64), 64);
            slot->PutMixedAudio(frame(0x24, 64), 64);
            slot->PutMixedAudio(frame(0x24, 32), 32);
        });
        more.join();
        QCOMPARE(slot->Transport()->Session()->SentPackets(), 5u);
        QList<RadioSimulator::Packet> voice;
        auto collect = [&] {
            for (const RadioSimulator::Packet& p : sim.Drain()) {
                if (!p.payload.isEmpty())
                    voice.append(p);
            }
            return voice.size() >= 5;
        };
        QTRY_VERIFY(collect());
        // Each packet is one of the source's packets, sent as soon as it was mixed; the
        // filler left out shows in the timestamps.
        QCOMPARE(voice.at(0).payload, QByteArray(160, char(0x21)));
        QCOMPARE(voice.at(1).payload, QByteArray(160, char(0x22)));
        QCOMPARE(voice.at(0).timestamp, start + 128);
        QCOMPARE(voice.at(1).timestamp, start + 128 + 160 + 32);
        QCOMPARE(voice.at(2).payload, QByteArray(160, char(0x23)));
        QCOMPARE(voice.at(3).payload, QByteArray(48, char(0x23)) + QByteArray(112, silence));
        QCOMPARE(voice.at(4).payload, QByteArray(160, char(0x24)));
        QCOMPARE(slot->Transport()->BufferedBytes(), 32);
    }

    // Steps the mixer gave up are time the stream's timestamps pass over: the receiver sees
    // a gap (sequence numbers stay contiguous), and audio before it leaves filled up.
    void timestampsFollowTheMixersClockOverMissedSteps_data()
    {
        QTest::addColumn<int>("framesBefore");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QByteArray>("firstPayload");
        QTest::addColumn<int>("nextAudioAt"); // timestamp of the first packet the later audio starts
        const QByteArray before(64, char(0x21));
        const QByteArray silence(96, char(0xD5));
        QTest::newRow("whole packets") << 5 << 640 << QByteArray(160, char(0x21)) << 320 + 640;
        QTest::newRow("after part of a packet") << 1 << 640 << before + silence << 64 + 640;
        QTest::newRow("shorter than the packet's rest")
            << 1 << 64 << before + QByteArray(64, char(0xD5)) + QByteArray(32, char(0x22)) << 160;
    }
    void timestampsFollowTheMixersClockOverMissedSteps()
    {
        QFETCH(int, framesBefore);
        QFETCH(int, gap);
        QFETCH(QByteArray, firstPayload);
        QFETCH(int, nextAudioAt);
        RadioSimulator sim;
        CRTPMediaSlot* slot = GatewaySlot(sim);
        QVERIFY(slot);
        const quint32 start = slot->Transport()->Session()->NextTimestamp();
        const quint16 firstSequence = slot->Transport()->Session()->NextSequence();
        std::thread mixer([&] {
            for (int i = 0; i < framesBefore; ++i)
                slot->PutMixedAudio(new QByteArray(64, char(0x21)), 64);
            slot->MissedMixedAudio(gap);
            for (int i = 0; i < 10; ++i)
                slot->PutMixedAudio(new QByteArray(64, char(0x22)), 64);
        });
        mixer.join();
        const int sent = int(slot->Transport()->Session()->SentPackets());
        QList<RadioSimulator::Packet> voice;
        QTRY_VERIFY([&] {
            for (const RadioSimulator::Packet& p : sim.Drain())
                voice.append(p);
            return voice.size() >= sent;
        }());
        QCOMPARE(voice.size(), sent);
        QCOMPARE(voice.first().payload, firstPayload);
        int nextAudio = -1;
        for (int i = 0; i < voice.size(); ++i) {
            // No packet is missing: the gap is in the timestamps alone.
            QCOMPARE(voice.at(i).sequence, quint16(firstSequence + i));
            if (i > 0)
                QVERIFY(voice.at(i).timestamp - voice.at(i - 1).timestamp >= 160u);
            if (nextAudio < 0 && voice.at(i).payload.startsWith(char(0x22)))
                nextAudio = int(voice.at(i).timestamp - start);
        }
        QCOMPARE(nextAudio, nextAudioAt);
        QCOMPARE(slot->Transport()->GapSamples(), qint64(gap));
        // All the time fed, audio and gap, is on the stream's clock or waiting for its packet.
        QCOMPARE(qint64(slot->Transport()->Session()->NextTimestamp() - start) + slot->Transport()->BufferedBytes(),
                 qint64(framesBefore * 64 + gap + 10 * 64));
    }

    void outgoingQueueIsBoundedWhenTheMainThreadFallsBehind()
    {
        // A recording stream's audio goes through the main thread (its recorders live there).
        RecorderSimulator rec;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtsp:127.0.0.1:%1").arg(rec.Port())), MediaDone);
        const qint64 droppedBefore = CJRTPWrapper::DroppedBlocks();
        const quint32 start = slot->Transport()->Session()->NextTimestamp();
        const int bufferedBefore = slot->Transport()->BufferedBytes();
        // The mixer thread's frames while the main thread does not run its loop, and a few
        // steps it gave up.
        std::thread mixer([slot] {
            for (int i = 0; i < 5000; ++i)
                slot->PutAudio(new QByteArray(64, char(i & 0x7F)));
            slot->MissedMixedAudio(640);
            slot->PutAudio(new QByteArray(64, char(0x11)));
        });
        mixer.join();
        QCOMPARE(slot->Transport()->QueuedBlocks(), CJRTPWrapper::MaxQueuedBlocks);
        QCOMPARE(CJRTPWrapper::DroppedBlocks() - droppedBefore, qint64(5001 - CJRTPWrapper::MaxQueuedBlocks));
        // The newest frames are sent once the loop runs; the drop is told once.
        QTRY_COMPARE(slot->Transport()->QueuedBlocks(), 0);
        // The dropped frames and the steps given up are time on the stream's clock all the same.
        QCOMPARE(qint64(slot->Transport()->Session()->NextTimestamp() - start) + slot->Transport()->BufferedBytes(),
                 qint64(bufferedBefore + 5001 * 64 + 640));
        QTRY_VERIFY(std::any_of(m_logLines.begin(), m_logLines.end(),
                                [](const QPair<int, QString>& l) { return l.second.contains("outgoing frames dropped"); }));
    }

    void ed137SupervisionTakesTheSlotDownAndUp()
    {
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(7);
        QVERIFY(slot);
        const quint16 port = FreePortPair();
        const RadioSessionParams params = Ed137Params(5);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Activate(slot, LocalText(port), QStringLiteral("127.0.0.1:%1").arg(sim.Port()), 3, &params), MediaDone);
        QCOMPARE(m_queue->States(slot->SlotId()), QList<quint32>({2}));

        // Nothing from the radio: down with cause 16 on the first tick past 2000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->States(slot->SlotId()), QList<quint32>({2, 1}), TestSupport::ScaledMs(4000));
        QVERIFY2(clock.elapsed() > 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(int(m_queue->Of<SlotStatusMSG>(SlotMSG::Status, slot->SlotId()).last()->cause), 16);

        // The radio answers with squelch on, twice: one report, and the slot is up again.
        sim.Send(port, 123, 1, 0x0167, Hex("11 42 00 00"));
        sim.Send(port, 123, 2, 0x0167, Hex("11 42 00 00"));
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->States(slot->SlotId()), QList<quint32>({2, 1, 2}), TestSupport::ScaledMs(1000));
        const auto reports = m_queue->Of<SlotRtpMSG>(SlotMSG::Rtp, slot->SlotId());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(int(reports.first()->S), 1);
        QCOMPARE(int(reports.first()->P), 0);
        QCOMPARE(int(reports.first()->own), 1); // PTT-id 5 is this session's
        QCOMPARE(int(reports.first()->Pw), 1);
        QCOMPARE(reports.first()->infoKind, 1u);
        QCOMPARE(slot->GrsField().ToBytes(), Hex("11 42 00 00"));
    }

    void relaySlotHandsTheFieldToEveryMember()
    {
        const QString key = QStringLiteral("sip:radio@127.0.0.1");
        SharedRadioGroup& group = CCustomMediaEngine::SharedRadioTable()[key];
        group.places[4].used = true;
        group.places[4].pttId = 5;
        group.places[6].used = true;
        group.places[6].pttId = 7;

        // A position (PTT-id 5) talks to relay slot R1 of the engine; relay slot R2 serves the
        // simulated position B (PTT-id 7).
        RadioSimulator simB;
        const quint16 portN = FreePortPair();
        quint16 portR1 = FreePortPair();
        while (portR1 == portN)
            portR1 = FreePortPair();
        CRTPMediaSlot* n = Create(1);
        CRTPMediaSlot* r1 = Create(1);
        CRTPMediaSlot* r2 = Create(1);
        const RadioSessionParams pn = Ed137Params(5);
        const RadioSessionParams p1 = Ed137Params(5, true, key);
        const RadioSessionParams p2 = Ed137Params(7, true, key);
        QCOMPARE(Activate(n, LocalText(portN), LocalText(portR1), 3, &pn), MediaDone);
        QCOMPARE(Activate(r1, LocalText(portR1), LocalText(portN), 3, &p1), MediaDone);
        QCOMPARE(Activate(r2, LocalText(FreePortPair()), LocalText(simB.Port()), 3, &p2), MediaDone);
        QCOMPARE(group.places[4].rtpSlotId, r1->SlotId());
        QCOMPARE(group.places[6].rtpSlotId, r2->SlotId());

        // PTT at the position: every member gets the group's field naming PTT-id 5.
        QCOMPARE(Run(SlotCMDTangenta(m_counter, n->SlotId(), 1, 0)), MediaDone);
        RadioSimulator::Packet p;
        QVERIFY(simB.WaitFor([](const RadioSimulator::Packet& q) {
            return q.extensionId == 0x0167 && q.extension == Hex("21 42 00 00");
        }));
        auto nReports = [&] { return m_queue->Of<SlotRtpMSG>(SlotMSG::Rtp, n->SlotId()); };
        QTRY_VERIFY(!nReports().isEmpty() && nReports().last()->P == 1);
        QCOMPARE(int(nReports().last()->own), 1);

        // Position B keys up with PTT-id 7: the position sees a foreign transmitter.
        simB.Send(r2->Addresses().localPort, 8, 1, 0x0167, Hex("21 c0 00 00"), QByteArray(160, char(0xD5)));
        QTRY_VERIFY(nReports().last()->P == 1 && nReports().last()->own == 0);
        QCOMPARE(n->GrsField().ToBytes(), Hex("21 c2 00 00"));

        // The position releases its PTT while B transmits: B keeps the channel.
        QCOMPARE(Run(SlotCMDTangenta(m_counter, n->SlotId(), 0, 0)), MediaDone);
        QVERIFY(!simB.WaitFor([](const RadioSimulator::Packet& q) {
            return q.extensionId == 0x0167 && q.extension != Hex("21 c2 00 00");
        }, nullptr, 600));
        QCOMPARE(r2->GrsField().ToBytes(), Hex("21 c2 00 00"));

        // B releases: every member sees PTT off.
        simB.Send(r2->Addresses().localPort, 123, 2, 0x0167, Hex("01 c0 00 00"));
        QVERIFY(simB.WaitFor([](const RadioSimulator::Packet& q) {
            return q.extensionId == 0x0167 && q.extension == Hex("01 c2 00 00");
        }));
        QTRY_VERIFY(nReports().last()->P == 0);

        // A PTT command to a relay slot goes out as the gateway's PTT message; the voice that
        // follows still carries the group's field.
        QCOMPARE(Run(SlotCMDTangenta(m_counter, r2->SlotId(), 1, 0)), MediaDone);
        QVERIFY(simB.WaitFor([](const RadioSimulator::Packet& q) {
            return q.pt == 123 && q.extensionId == 0x1337 && q.extension == Hex("03 04 00 00");
        }));
        r2->PutAudio(new QByteArray(160, char(0x80)));
        QVERIFY(simB.WaitFor([](const RadioSimulator::Packet& q) { return q.pt == 8 && q.payload.size() == 160; }, &p));
        QCOMPARE(p.extension.toHex(' '), Hex("01 c2 00 00").toHex(' '));

        // A removed member is simply not found any more.
        QCOMPARE(Run(SlotCMDDestroy(m_counter, r2->SlotId())), MediaDone);
        QCOMPARE(group.places[6].rtpSlotId, quint64(0));
    }

    void linkSupervisionLeavesLoopbackStreamsAlone()
    {
        RadioSimulator sim;
        CRTPMediaSlot* onLoopback = GatewaySlot(sim);
        QVERIFY(onLoopback);
        const quint16 anyPort = FreePortPair();
        CRTPMediaSlot* onAny = Create(1);
        QCOMPARE(Activate(onAny, QStringLiteral("0.0.0.0:%1").arg(anyPort),
                          QStringLiteral("RADIO-PORT-%1@127.0.0.1").arg(sim.Port())),
                 MediaDone);

        QList<RtpLinkInterface> interfaces{{"lo", true, true}, {"eth0", false, false}};
        m_engine->SetInterfaceLister([&interfaces] { return interfaces; });
        m_engine->OnTimer();
        QVERIFY(!m_engine->LinkUp());
        QVERIFY(!onAny->Transport()->IsActive());
        QVERIFY(onLoopback->Transport()->IsActive());

        auto reports = [&](CRTPMediaSlot* s) { return m_queue->Of<SlotRtpMSG>(SlotMSG::Rtp, s->SlotId()).size(); };
        sim.Send(anyPort, 8, 1, 0x1337, Hex("01 00 00 00"));
        sim.Send(onLoopback->Addresses().localPort, 8, 2, 0x1337, Hex("01 00 00 00"));
        QTRY_COMPARE(reports(onLoopback), 1);
        QTest::qWait(100);
        QCOMPARE(reports(onAny), 0);

        m_engine->OnTimer(); // no change: nothing happens
        QVERIFY(!onAny->Transport()->IsActive());

        interfaces[1].running = true;
        m_engine->OnTimer();
        QVERIFY(m_engine->LinkUp());
        QVERIFY(onAny->Transport()->IsActive());
        sim.Send(anyPort, 8, 3, 0x1337, Hex("01 00 00 00"));
        QTRY_COMPARE(reports(onAny), 1);

        // A listing that fails (no descriptor left) says nothing about the link.
        interfaces.clear();
        m_engine->OnTimer();
        QVERIFY(m_engine->LinkUp());
        QVERIFY(onAny->Transport()->IsActive());
    }

    void streamWhosePortIsTakenStartsWhenItIsFree()
    {
        const quint16 port = FreePortPair();
        // Without address sharing, as another program would hold it.
        auto squatter = std::make_unique<QUdpSocket>();
        QVERIFY(squatter->bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::DontShareAddress));
        RadioSimulator sim;
        CRTPMediaSlot* slot = Create(1);
        QCOMPARE(Activate(slot, LocalText(port), QStringLiteral("RADIO-PORT-%1@127.0.0.1").arg(sim.Port())), MediaFailed);
        QVERIFY(!slot->IsUp());
        QCOMPARE(m_queue->States(slot->SlotId()), QList<quint32>({1}));
        QVERIFY(std::any_of(m_logLines.cbegin(), m_logLines.cend(), [](const QPair<int, QString>& l) {
            return l.first == 0 && l.second.startsWith("RTP open stream - FAIL");
        }));
        QCOMPARE(Run(SlotCMDTangenta(m_counter, slot->SlotId(), 1, 0)), MediaNotUp);

        m_engine->OnTimer();
        QVERIFY(!slot->IsUp());
        squatter.reset();
        m_engine->OnTimer();
        QVERIFY(slot->IsUp());
        QCOMPARE(m_queue->States(slot->SlotId()), QList<quint32>({1, 2}));
        QCOMPARE(Deactivate(slot), MediaPending);
        QCOMPARE(m_queue->States(slot->SlotId()), QList<quint32>({1, 2, 1}));
        QCOMPARE(Deactivate(slot), MediaNotUp);
    }

    void activationResults()
    {
        RadioSimulator sim;
        const QString remote = QStringLiteral("127.0.0.1:%1").arg(sim.Port());
        CRTPMediaSlot* a = Create(7);
        CRTPMediaSlot* b = Create(7);
        CRTPMediaSlot* c = Create(7);

        // No port range for the address: no port.
        QCOMPARE(Activate(a, "127.0.0.1:0", remote), MediaBadAddress);
        quint16 first = FreePortPair();
        quint16 second = FreePortPair();
        while (second == first)
            second = FreePortPair();
        CCustomMediaEngine::AcceptMediaPortRange(Local, qMin(first, second), qMin(first, second));
        // One port in the range: the first activation takes it, the next finds none.
        QCOMPARE(Activate(a, "127.0.0.1:0", remote), MediaDone);
        QCOMPARE(a->Addresses().localPort, qMin(first, second));
        QCOMPARE(Activate(b, "127.0.0.1:0", remote), MediaBadAddress);
        QVERIFY(!b->IsUp());
        // Stopping gives the port back; the stream ends with normal clearing whatever the call's cause.
        QCOMPARE(Deactivate(a, 21), MediaPending);
        const QList<const SlotStatusMSG*> ended = m_queue->Of<SlotStatusMSG>(SlotMSG::Status, a->SlotId());
        QVERIFY(!ended.isEmpty());
        QCOMPARE(ended.last()->state, 1u);
        QCOMPARE(int(ended.last()->cause), 16);
        QCOMPARE(Activate(b, "127.0.0.1:0", remote), MediaDone);
        QCOMPARE(b->Addresses().localPort, qMin(first, second));

        QCOMPARE(Activate(c, LocalText(qMax(first, second)), "127.0.0.1"), MediaBadAddress);
        QCOMPARE(Activate(c, LocalText(qMax(first, second)), "127.0.0.1:0"), MediaBadAddress);
        QCOMPARE(Activate(c, "127.0.0.1", remote), MediaBadAddress);
        QCOMPARE(Activate(c, "127.0.0.1:x", remote), MediaBadAddress);
        QVERIFY(!c->IsUp());

        QCOMPARE(Run(SlotCMDTangenta(m_counter, 987654321, 1, 0)), MediaNoSlot);
        QCOMPARE(Run(SlotCMDTangenta(m_counter, c->SlotId(), 1, 0)), MediaNotUp);
        QCOMPARE(Run(SlotCMDDTMF(m_counter, b->SlotId(), "1", 100, 0)), MediaUnknown);
        // A type the slot never handles is unknown also while its stream is down.
        QCOMPARE(Run(SlotCMDDTMF(m_counter, c->SlotId(), "1", 100, 0)), MediaUnknown);
        const quint64 cId = c->SlotId();
        QCOMPARE(Run(SlotCMDDestroy(m_counter, cId)), MediaDone);
        QCOMPARE(Run(SlotCMDDestroy(m_counter, cId)), MediaNoSlot);
    }

    void vadAndPcmCopyMessages()
    {
        RadioSimulator sim;
        quint16 port = 0;
        CRTPMediaSlot* slot = GatewaySlot(sim, &port);
        QVERIFY(slot);
        const quint64 id = slot->SlotId();
        auto vad = [&] { return m_queue->Of<SlotVadMSG>(SlotMSG::Vad, id); };

        // Receive detector on, retuned: one message; the same flags again: none.
        QCOMPARE(Run(SlotVadCMD(m_counter, id, 0x0B, 10, 700 | (30u << 16))), MediaDone);
        QCOMPARE(vad().size(), 1);
        QCOMPARE(vad().first()->activity, 0u);
        QCOMPARE(Run(SlotVadCMD(m_counter, id, 0x01, 0, 0)), MediaDone);
        QCOMPARE(vad().size(), 1);

        QCOMPARE(Run(SlotCMDPCMAudioControl(m_counter, id, 1, 0)), MediaRefused);
        QCOMPARE(Run(SlotCMDPCMAudioControl(m_counter, id, 1, 20)), MediaDone);
        const QByteArray speech = Syllables(1600);
        for (int i = 0; i < speech.size() / 160; ++i)
            sim.Send(port, 8, quint16(i + 1), -1, QByteArray(), speech.mid(i * 160, 160));
        QTRY_VERIFY(vad().size() >= 2);
        QCOMPARE(vad().at(1)->activity, 1u);
        const auto pcm = m_queue->Of<SlotTolvanDataMSG>(SlotMSG::TolvanData, id);
        QVERIFY(!pcm.isEmpty());
        QCOMPARE(pcm.first()->data.size(), 320);

        // Transmit detector on: its voice is bit 1.
        QCOMPARE(Run(SlotVadCMD(m_counter, id, 0x21, 0, 0)), MediaDone);
        const int before = vad().size();
        QCOMPARE(vad().last()->activity & 2u, 0u);
        for (int i = 0; i < speech.size(); i += 64)
            slot->PutAudio(new QByteArray(speech.mid(i, 64)));
        QVERIFY(vad().size() > before);
        QVERIFY(vad().last()->activity & 2u);
    }

    void rtcpLeavesFromTheNextPortToEveryDestination()
    {
        RadioSimulator primary;
        RadioSimulator secondary;
        CRTPMediaSlot* slot = Create(7);
        const quint16 port = FreePortPair();
        QCOMPARE(Activate(slot, LocalText(port),
                          QStringLiteral("rtp:127.0.0.1:%1,127.0.0.1:%2").arg(primary.Port()).arg(secondary.Port())),
                 MediaDone);
        slot->Transport()->Session()->SendReport();
        for (RadioSimulator* sim : {&secondary, &primary}) {
            QTRY_VERIFY(sim->rtcp.hasPendingDatagrams());
            const QNetworkDatagram d = sim->rtcp.receiveDatagram();
            QCOMPARE(quint16(d.senderPort()), quint16(port + 1));
            QCOMPARE(quint8(d.data().at(1)), quint8(201)); // a receiver report: nothing sent yet
        }
        slot->PutAudio(new QByteArray(160, char(0xD5)));
        QVERIFY(secondary.WaitFor([](const RadioSimulator::Packet& p) { return p.payload.size() == 160; }));
        QVERIFY(primary.WaitFor([](const RadioSimulator::Packet& p) { return p.payload.size() == 160; }));
    }

    void streamOpenedAgainSendsFromItsNewSocketsFamily()
    {
        // The same descriptor numbers come back for sockets of the other family: every packet
        // must still leave, to IPv4 and to IPv6, there and back twice.
        const QHostAddress v6(QHostAddress::LocalHostIPv6);
        {
            QUdpSocket probe;
            if (!probe.bind(v6, 0))
                QSKIP("no IPv6 loopback here");
        }
        RadioSimulator sim4;
        RadioSimulator sim6(v6);
        CJRTPWrapper stream(nullptr);
        for (int round = 0; round < 4; ++round) {
            RadioSimulator& sim = round % 2 ? sim6 : sim4;
            CJRTPWrapper::Setup setup;
            setup.localHost = round % 2 ? v6 : QHostAddress(QHostAddress::LocalHost);
            setup.localPort = FreePortPair();
            setup.remoteHost = setup.localHost;
            setup.remotePort = sim.Port();
            QVERIFY(stream.Open(setup));
            stream.Session()->SendReport();
            QTRY_VERIFY(sim.rtcp.hasPendingDatagrams());
            QCOMPARE(quint16(sim.rtcp.receiveDatagram().senderPort()), quint16(setup.localPort + 1));
            stream.SendInfo(0x0167, QByteArray(4, '\1'));
            RadioSimulator::Packet p;
            QVERIFY2(sim.WaitFor([](const RadioSimulator::Packet& p) { return p.extensionId == 0x0167; }, &p),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(p.fromPort, setup.localPort);
            stream.Close();
        }
    }

    void mixerSendsWhileTheStreamClosesAndOpens()
    {
        // The mixer's thread keeps sending while the main thread closes the stream and opens it
        // on other sockets (IPv6 every other time where there is one): each opening's voice
        // leaves from its own port to its own far end.
        const QHostAddress v6(QHostAddress::LocalHostIPv6);
        bool haveV6 = false;
        {
            QUdpSocket probe;
            haveV6 = probe.bind(v6, 0);
        }
        RadioSimulator sim4;
        RadioSimulator sim6(haveV6 ? v6 : QHostAddress(QHostAddress::LocalHost));
        CJRTPWrapper stream(nullptr);
        std::atomic<bool> stop{false};
        std::thread mixer([&] {
            while (!stop.load()) {
                stream.QueueAudio(QByteArray(160, char(0xAA)));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        for (int round = 0; round < 6; ++round) {
            const bool six = haveV6 && round % 2 == 1;
            RadioSimulator& sim = round % 2 ? sim6 : sim4;
            CJRTPWrapper::Setup setup;
            setup.localHost = six ? v6 : QHostAddress(QHostAddress::LocalHost);
            setup.localPort = FreePortPair();
            setup.remoteHost = setup.localHost;
            setup.remotePort = sim.Port();
            QVERIFY(stream.Open(setup));
            sim.Drain();
            RadioSimulator::Packet p;
            QVERIFY2(sim.WaitFor([](const RadioSimulator::Packet& p) { return p.payload.size() == 160; }, &p),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(p.fromPort, setup.localPort);
            stream.Close();
        }
        stop = true;
        mixer.join();
    }

    void portHeldAwayLeavesNothingFromAnotherPort_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::newRow("report port held at open") << false;
        QTest::newRow("voice port held when active again") << true;
    }

    void portHeldAwayLeavesNothingFromAnotherPort()
    {
        // While a socket waits for its port, nothing leaves it from a port the system picks
        // (which would also keep the transport from ever binding its own); once the port is
        // free every packet comes from it.
        QFETCH(bool, voice);
        RadioSimulator sim;
        const quint16 port = FreePortPair();
        // The holder's descriptor is made first, so that the stream's new socket gets the number
        // its old one had.
        struct Holder
        {
            int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            ~Holder() { Release(); }
            void Release()
            {
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
        } holder;
        const auto hold = [&] {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port + (voice ? 0 : 1)));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return ::bind(holder.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        };
        CJRTPWrapper stream(nullptr);
        CJRTPWrapper::Setup setup;
        setup.localHost = QHostAddress(QHostAddress::LocalHost);
        setup.localPort = port;
        setup.remoteHost = setup.localHost;
        setup.remotePort = sim.Port();
        if (!voice)
            QVERIFY(hold());
        QVERIFY(stream.Open(setup));
        QList<quint16> rtpFrom;
        QList<quint16> rtcpFrom;
        const auto send = [&] {
            stream.Session()->SendReport();
            stream.SendInfo(0x0167, QByteArray(4, '\1'));
        };
        const auto take = [&] {
            sim.rtp.waitForReadyRead(50);
            QCoreApplication::processEvents();
            while (sim.rtp.hasPendingDatagrams())
                rtpFrom.append(quint16(sim.rtp.receiveDatagram().senderPort()));
            while (sim.rtcp.hasPendingDatagrams())
                rtcpFrom.append(quint16(sim.rtcp.receiveDatagram().senderPort()));
        };
        if (voice) {
            // Sent before, so that the descriptor's family is known when it closes.
            send();
            QTRY_VERIFY((take(), !rtpFrom.isEmpty() && !rtcpFrom.isEmpty()));
            rtpFrom.clear();
            rtcpFrom.clear();
            stream.SetActive(false);
            QVERIFY(hold());
            stream.SetActive(true);
        }
        send();
        // The socket that has its port carries its packet; by then the other's would be in too.
        QList<quint16>& bound = voice ? rtcpFrom : rtpFrom;
        QList<quint16>& waiting = voice ? rtpFrom : rtcpFrom;
        QTRY_VERIFY((take(), !bound.isEmpty()));
        QCOMPARE(waiting, QList<quint16>());
        holder.Release();
        // The transport tries its bind again once a second.
        QElapsedTimer clock;
        clock.start();
        while (waiting.isEmpty() && clock.elapsed() < TestSupport::ScaledMs(5000)) {
            send();
            take();
        }
        QCOMPARE(rtpFrom.toSet(), QSet<quint16>({port}));
        QCOMPARE(rtcpFrom.toSet(), QSet<quint16>({quint16(port + 1)}));
    }

    void recordingPacketSize_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QString>("path");
        QTest::newRow("no parameter") << "" << 960 << "#";
        QTest::newRow("320") << ";payload_size=320" << 320 << "#";
        QTest::newRow("letters") << ";payload_size=abc" << 960 << "#";
        QTest::newRow("zero") << ";payload_size=0" << 960 << "#";
        QTest::newRow("more than a packet carries") << ";payload_size=5000" << 960 << "#";
        QTest::newRow("u gives the path") << ";u=3;payload_size=160" << 160 << "3";
        QTest::newRow("path given") << ";u=3;path=tower/ch1" << 960 << "tower/ch1";
    }

    void recordingPacketSize()
    {
        QFETCH(QString, params);
        QFETCH(int, packetSize);
        QFETCH(QString, path);
        RecorderSimulator rec;
        CRTPMediaSlot* slot = Create(7);
        QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtsp:127.0.0.1:%1%2").arg(rec.Port()).arg(params)),
                 MediaDone);
        CJRTPWrapper* t = slot->Transport();
        QCOMPARE(int(t->PacketSize()), packetSize);
        QVERIFY(t->MasterRecorder());
        QVERIFY(!t->SlaveRecorder()); // no secondary part
        if (path == "#")
            path = QString::number(t->PathNumber());
        QCOMPARE(t->MasterRecorder()->Uri(), QStringLiteral("rtsp://127.0.0.1:%1/%2").arg(rec.Port()).arg(path));
        QCOMPARE(t->PrimaryDestination().port, quint16(0)); // the RTSP port is no media port
        bool logged = false;
        for (const auto& line : m_logLines)
            logged |= line.second.startsWith(QStringLiteral("master CRTSP_Client_Record_Session[127.0.0.1:%1] - create[")
                                                 .arg(rec.Port()));
        QVERIFY(logged);
    }

    void recordingInterleavedToMasterAndSlave()
    {
        RecorderSimulator master;
        RecorderSimulator slave;
        slave.setupTransport = "RTP/AVP/TCP;interleaved=2";
        CRTPMediaSlot* slot = Create(7);
        const quint16 port = FreePortPair();
        QCOMPARE(Activate(slot, LocalText(port),
                          QStringLiteral("rtsp:127.0.0.1:%1;u=0;interleaved_rtcp=1,127.0.0.1:%2;u=2")
                              .arg(master.Port())
                              .arg(slave.Port())),
                 MediaDone);
        CJRTPWrapper* t = slot->Transport();
        QVERIFY(t->SlaveRecorder());
        QCOMPARE(master.Requests().size(), 0);
        // Audio before the recorders record goes nowhere.
        for (int i = 0; i < 15; ++i)
            slot->PutAudio(new QByteArray(64, char(0xD5)));
        QTRY_COMPARE(int(t->MasterRecorder()->Status()), int(RecorderRecording));
        QTRY_COMPARE(int(t->SlaveRecorder()->Status()), int(RecorderRecording));
        QVERIFY(master.frames.isEmpty());
        QCOMPARE(master.Requests("SETUP").first().Header("Transport"),
                 QStringLiteral("RTP/AVP/TCP;interleaved=0-1;mode=\"RECORD\",RTP/AVP;unicast;mode=\"RECORD\";"
                                "client_port=%1-%2")
                     .arg(port)
                     .arg(port + 1));
        QVERIFY(master.Requests("ANNOUNCE").first().body.contains(QStringLiteral("m=audio %1 RTP/AVP 8").arg(port).toLatin1()));

        for (int i = 0; i < 15; ++i)
            QCOMPARE(slot->PutAudio(new QByteArray(64, char(0x20 + i))), MediaDone);
        QVERIFY(RecorderSimulator::Wait([&] { return !master.frames.isEmpty() && !slave.frames.isEmpty(); }));
        for (RecorderSimulator* rec : {&master, &slave}) {
            RadioSimulator::Packet p;
            QCOMPARE(rec->frames.first().form, '$');
            QVERIFY(RadioSimulator::Parse(rec->frames.first().payload, p));
            QCOMPARE(int(p.pt), 8);
            QCOMPARE(p.payload.size(), 960);
            QCOMPARE(p.payload.mid(64 * 14, 64), QByteArray(64, char(0x2E)));
        }
        QCOMPARE(master.frames.first().channel, 0);
        QCOMPARE(slave.frames.first().channel, 2);

        // RTCP beside the RTP channel, only where interleaved_rtcp=1 asked for it.
        t->Session()->SendReport();
        QVERIFY(RecorderSimulator::Wait([&] { return master.frames.size() == 2; }));
        QCOMPARE(master.frames[1].channel, 1);
        QCOMPARE(quint8(master.frames[1].payload.at(1)), quint8(200)); // a sender report
        QTest::qWait(50);
        QCOMPARE(slave.frames.size(), 1);

        // Stopping closes both connections without a TEARDOWN.
        QCOMPARE(Deactivate(slot), MediaPending);
        QVERIFY(!t->MasterRecorder());
        QVERIFY(RecorderSimulator::Wait([&] { return !master.Connected() && !slave.Connected(); }));
        QVERIFY(master.Requests("TEARDOWN").isEmpty());
    }

    // Recording streams fed in the same mixer steps send their UDP packets in different
    // steps, so that a recorder's media port never gets all of them at once.
    void recordingStreamsOverUdpSpreadTheirPackets()
    {
        RadioSimulator media;
        std::vector<std::unique_ptr<RecorderSimulator>> recorders;
        QList<CRTPMediaSlot*> streams;
        for (int i = 0; i < 3; ++i) {
            recorders.push_back(std::make_unique<RecorderSimulator>());
            recorders.back()->setupTransport =
                QStringLiteral("RTP/AVP;unicast;server_port=%1-%2").arg(media.Port()).arg(media.Port() + 1);
            CRTPMediaSlot* slot = Create(7);
            QVERIFY(slot);
            QCOMPARE(Activate(slot, LocalText(FreePortPair()), QStringLiteral("rtsp:127.0.0.1:%1").arg(recorders.back()->Port())),
                     MediaDone);
            streams.append(slot);
        }
        for (CRTPMediaSlot* slot : streams)
            QTRY_COMPARE(int(slot->Transport()->MasterRecorder()->Status()), int(RecorderRecording));
        // One frame to every stream per step; note the step in which each stream's first packet leaves.
        QHash<quint16, int> firstStep; // by the stream's local port
        for (int step = 1; step <= 30 && firstStep.size() < streams.size(); ++step) {
            for (CRTPMediaSlot* slot : streams)
                slot->PutAudio(new QByteArray(64, char(0x33)));
            QTRY_VERIFY(std::all_of(streams.begin(), streams.end(), [](CRTPMediaSlot* s) { return s->Transport()->QueuedBlocks() == 0; }));
            QTest::qWait(20);
            for (const RadioSimulator::Packet& p : media.Drain()) {
                if (p.pt == 8 && !firstStep.contains(p.fromPort))
                    firstStep.insert(p.fromPort, step);
            }
        }
        QCOMPARE(firstStep.size(), streams.size());
        const QList<int> steps = firstStep.values();
        QCOMPARE(QSet<int>(steps.begin(), steps.end()).size(), streams.size());
    }

    void recordingByUdpGoesToTheRecorderOnly()
    {
        RecorderSimulator rec;
        RadioSimulator media; // the recorder's media port
        rec.script["SETUP"] = {RecorderSimulator::Answer{200, {}, true}};
        CRTPMediaSlot* slot = Create(7);
        const quint16 port = FreePortPair();
        QCOMPARE(Activate(slot, LocalText(port), QStringLiteral("rtsp:127.0.0.1:%1").arg(rec.Port())), MediaDone);
        QVERIFY(rec.WaitFor("SETUP"));
        QCOMPARE(rec.Requests("SETUP").first().Header("Transport"),
                 QStringLiteral("RTP/AVP;unicast;mode=\"RECORD\";client_port=%1-%2").arg(port).arg(port + 1));
        for (int i = 0; i < 15; ++i)
            slot->PutAudio(new QByteArray(64, char(0xD5)));
        QTest::qWait(100);
        QVERIFY(media.Drain().isEmpty()); // nothing by UDP before SETUP is answered

        // The answer names another host: the media still goes to the recorder's own address.
        rec.Write(QStringLiteral("RTSP/1.0 200 OK\r\nCSeq: %1\r\nSession: 9\r\nTransport: RTP/AVP;unicast;"
                                 "destination=10.9.9.9;server_port=%2-%3\r\n\r\n")
                      .arg(rec.Requests("SETUP").first().Header("CSeq"))
                      .arg(media.Port())
                      .arg(media.Port() + 1)
                      .toLatin1());
        QTRY_COMPARE(int(slot->Transport()->MasterRecorder()->Status()), int(RecorderRecording));
        QCOMPARE(slot->Transport()->PrimaryDestination().host, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(slot->Transport()->PrimaryDestination().port, media.Port());
        // Each stream's packets start at a phase of its own (a few frames of silence first).
        for (int i = 0; i < 30; ++i)
            slot->PutAudio(new QByteArray(64, char(0x33)));
        RadioSimulator::Packet p;
        QVERIFY(media.WaitFor([](const RadioSimulator::Packet& q) { return q.payload.size() == 960 && q.payload.endsWith(QByteArray(64, char(0x33))); }, &p));
        QCOMPARE(p.fromPort, port);
        QVERIFY(rec.frames.isEmpty());
    }
};

ZEDI_TEST_GUILESS_MAIN(TestRtpStreams)
#include "tst_rtpstreams.moc"
