/*
 * Checks the RTP layer of the call manager against fixed byte strings and numbers: packets and
 * reports, radio signalling, A-law payload with voice detection, and the texts that name a remote
 * address. Four test classes run one after another from the main function at the end, and their
 * results are merged into one exit status. Table-driven tests take rows from a matching data
 * function, many of them holding wire bytes written as hex text. Session tests give the session a
 * recording sink in place of a network, then parse or compare what the sink collected. Some of
 * them wait in real time, so they need the running application object and its event loop.
 */
#include "callmanager/rtp/ed137informationfield.h"
#include "testsupport/timeoutscale.h"
#include "callmanager/rtp/packet/rtppacket.h"
#include "callmanager/rtp/packet/rtpsession.h"
#include "callmanager/rtp/payloadconverter.h"
#include "callmanager/rtp/radiogatewayprotocol.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/rtp/voiceactivitydetector.h"
#include "callmanager/mixer/alawcodec.h"

#include <QSignalSpy>
#include <QtTest>
#include "testsupport/testmain.h"
#include <cmath>

using namespace RTPPacketNamespace;

namespace {

// The spaces are for the reader and are removed before decoding. QByteArray::fromHex skips
// characters that are not hex digits, so a mistyped digit gives shorter or shifted bytes and not
// an error here.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Keeps what the session sends in order of sending, RTP apart from RTCP, so index i in a list is
// the i-th packet of that kind. The tests declare the sink before the session that holds its
// address, so it is destroyed after the session.
class PacketSink : public CRTPPacketSink
{
public:
    QList<QByteArray> rtp;
    QList<QByteArray> rtcp;
    void SendRtpData(const QByteArray& p) override { rtp.append(p); }
    void SendRtcpData(const QByteArray& p) override { rtcp.append(p); }
};

// A-law of a vowel-like sound: a fundamental with falling harmonics, in 200 ms syllables
// with 50 ms pauses, after 300 ms of silence.
QByteArray SyllableSignal(int ms, double fundamental, int amplitude)
{
    // At 8 samples a millisecond this is 2400 bytes of 0xD5, the code that decodes to the small
    // value 8. The result is therefore 300 ms longer than the ms argument says.
    QByteArray out(300 * 8, char(0xD5));
    const int samples = ms * 8;
    for (int n = 0; n < samples; ++n) {
        double v = 0;
        // A period is 2000 samples or 250 ms: sound in the first 1600, zero in the remaining 400.
        // A length that is a multiple of 250 ms thus ends in a pause.
        if (n % 2000 < 1600) {
            // Twelve harmonics stay below the 4000 Hz limit of 8 kHz sampling for the pitches used
            // here: 12 * 220 Hz is 2640 Hz.
            for (int k = 1; k <= 12; ++k)
                v += std::sin(2 * M_PI * fundamental * k * n / 8000.0) / std::sqrt(double(k));
            // The twelve weights add up to about 5.61, so after the division by 3 the peak cannot
            // exceed 1.88 times the amplitude. For 16000 that is about 30000, still inside 16
            // bits; a much larger amplitude would leave that range.
            v *= amplitude / 3.0;
        }
        out.append(char(ContextMixerNamespace::LinearToALaw(int(v))));
    }
    return out;
}

} // namespace

// RTP and RTCP packets byte for byte, and the session's counters and reports.
class TestRtpPackets : public QObject
{
    Q_OBJECT
private slots:
    // Each row is used in both directions: the fields must serialize to the bytes, and the bytes
    // must parse back to the fields.
    void rtpPacketBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<quint32>("timestamp");
        QTest::addColumn<quint32>("ssrc");
        QTest::addColumn<int>("extensionId"); // -1: none
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<QByteArray>("payload");

        // The first byte 80 is version 2 with no flags, and 08 is the payload type without marker.
        // 03 e8 is timestamp 1000, most significant byte first.
        QTest::newRow("PCMA voice") << Hex("80 08 12 34 00 00 03 e8 de ad be ef d5 55 d5 55") << false << 8 << 0x1234
                                    << 1000u << 0xDEADBEEFu << -1 << QByteArray() << Hex("d5 55 d5 55");
        // 90 adds the extension bit to version 2. After the 12-byte header come the id 01 67 and a
        // length of 1, counted in 32-bit words, so four extension bytes precede the payload byte
        // d5.
        QTest::newRow("ED-137 voice") << Hex("90 08 00 01 00 00 00 a0 00 00 00 07 01 67 00 01 21 40 00 00 d5")
                                      << false << 8 << 1 << 160u << 7u << 0x0167 << Hex("21 40 00 00") << Hex("d5");
        // An extension with no payload at all is a valid packet, and FFFF is the largest sequence
        // number.
        QTest::newRow("R2S keep-alive") << Hex("90 7b ff ff 00 01 00 00 00 00 00 01 01 67 00 01 00 00 00 00") << false
                                        << 123 << 0xFFFF << 65536u << 1u << 0x0167 << Hex("00 00 00 00")
                                        << QByteArray();
        // 88 is the marker bit 80 plus payload type 8. The length 2 stands for two words, hence
        // eight extension bytes.
        QTest::newRow("gateway text, marker")
            << Hex("90 88 00 02 00 00 00 00 00 00 00 02 13 38 00 02 46 52 45 45 00 00 00 00") << true << 8 << 2 << 0u
            << 2u << 0x1338 << Hex("46 52 45 45 00 00 00 00") << QByteArray();
    }

    void rtpPacketBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, marker);
        QFETCH(int, pt);
        QFETCH(int, sequence);
        QFETCH(quint32, timestamp);
        QFETCH(quint32, ssrc);
        QFETCH(int, extensionId);
        QFETCH(QByteArray, extension);
        QFETCH(QByteArray, payload);

        RTPPacket built;
        built.marker = marker;
        built.payloadType = quint8(pt);
        built.sequence = quint16(sequence);
        built.timestamp = timestamp;
        built.ssrc = ssrc;
        // For -1 the cast below stores 0xFFFF as the id, but hasExtension is false. The PCMA row
        // shows that the id then does not reach the bytes.
        built.hasExtension = extensionId >= 0;
        built.extensionId = quint16(extensionId);
        built.extensionData = extension;
        built.payload = payload;
        // Comparing hex text instead of raw bytes makes a failure message readable byte by byte.
        QCOMPARE(built.Serialize().toHex(' '), bytes.toHex(' '));

        RTPPacket parsed;
        QVERIFY(RTPPacket::Parse(bytes, parsed));
        QCOMPARE(parsed.marker, marker);
        QCOMPARE(int(parsed.payloadType), pt);
        QCOMPARE(int(parsed.sequence), sequence);
        QCOMPARE(parsed.timestamp, timestamp);
        QCOMPARE(parsed.ssrc, ssrc);
        QCOMPARE(parsed.hasExtension, extensionId >= 0);
        // Without an extension the id and data of the parsed packet are not checked, so nothing
        // may rely on their values in that case.
        if (extensionId >= 0) {
            QCOMPARE(int(parsed.extensionId), extensionId);
            QCOMPARE(parsed.extensionData, extension);
        }
        QCOMPARE(parsed.payload, payload);
    }

    void rtpParseRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Eleven bytes, one fewer than the fixed header needs.
        QTest::newRow("header cut") << Hex("80 08 00 01 00 00 00 00 00 00 00");
        // The version is in the top two bits: 40 is binary 01 there, whereas 80 is 10, version 2.
        QTest::newRow("version 1") << Hex("40 08 00 01 00 00 00 00 00 00 00 01");
        // The length field asks for two words, eight bytes, but four follow.
        QTest::newRow("extension longer than packet") << Hex("90 08 00 01 00 00 00 00 00 00 00 01 01 67 00 02 00 00 00 00");
        // The low four bits of 82 announce two CSRC entries, eight bytes, and there are four.
        QTest::newRow("CSRC missing") << Hex("82 08 00 01 00 00 00 00 00 00 00 01 00 00 00 05");
        // a0 sets the padding bit, so the last byte is the padding count. It says 9 while two
        // bytes follow the header.
        QTest::newRow("padding beyond payload") << Hex("a0 08 00 01 00 00 00 00 00 00 00 01 d5 09");
        // This has the full twelve bytes and version 2, so its length cannot be the reason for
        // refusal. c9 is 201, the RTCP receiver report type, which an RTP reader would otherwise
        // take as marker plus type 73.
        QTest::newRow("RTCP receiver report") << Hex("80 c9 00 02 00 00 00 01 00 00 00 00");
    }

    void rtpParseRefuses()
    {
        QFETCH(QByteArray, bytes);
        RTPPacket p;
        QVERIFY(!RTPPacket::Parse(bytes, p));
    }

    void rtpParseRemovesPaddingAndReadsCsrc()
    {
        RTPPacket p;
        // a1 is version 2 with padding and one CSRC. The final 03 counts itself, so 00 00 03 goes
        // and d5 55 stays.
        QVERIFY(RTPPacket::Parse(Hex("a1 08 00 01 00 00 00 00 00 00 00 01 00 00 00 09 d5 55 00 00 03"), p));
        QCOMPARE(p.csrc, QVector<quint32>({9}));
        QCOMPARE(p.payload, Hex("d5 55"));
    }

    // RTCP lengths count 32-bit words minus one. The sender report has 8 + 20 + 24 = 52 bytes, 13
    // words, hence 00 0c; the description packet has 16 bytes, 4 words, hence 00 03.
    void rtcpCompoundBytes()
    {
        // SR with one block, SDES CNAME "ab" (2 + 2 + 1 end byte, padded to 8), as RFC 3550 lays them out.
        const QByteArray expected = Hex("81 c8 00 0c 00 00 00 01"
                                        "00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06"
                                        "00 00 00 09 10 ff ff fe 00 01 00 0a 00 00 00 0b 00 00 00 0c 00 00 00 0d"
                                        "81 ca 00 03 00 00 00 01 01 02 61 62 00 00 00 00");
        RTCPCompound c;
        c.isSenderReport = true;
        c.ssrc = 1;
        // Seconds are in the upper half and the fraction in the lower, which gives the words 2 and
        // 3 on the wire.
        c.ntpTimestamp = (quint64(2) << 32) | 3;
        c.rtpTimestamp = 4;
        c.packetCount = 5;
        c.octetCount = 6;
        RTCPReportBlock b;
        b.ssrc = 9;
        b.fractionLost = 0x10;
        // The cumulative loss is a signed 24-bit number that shares a word with the fraction lost:
        // -2 becomes ff ff fe after the byte 10.
        b.cumulativeLost = -2;
        // The upper 16 bits count sequence number wraps, so this is sequence 10 after one wrap.
        b.highestSequence = 0x1000A;
        b.jitter = 11;
        b.lastSR = 12;
        b.delaySinceLastSR = 13;
        c.reports.append(b);
        c.cname = QStringLiteral("ab");
        QCOMPARE(c.Serialize().toHex(' '), expected.toHex(' '));

        RTCPCompound parsed;
        QVERIFY(RTCPCompound::Parse(expected, parsed));
        QVERIFY(parsed.isSenderReport);
        QCOMPARE(parsed.ntpTimestamp, c.ntpTimestamp);
        QCOMPARE(parsed.reports.size(), 1);
        // Parsing has to extend the sign from 24 bits; without that, the value would read as
        // 16777214.
        QCOMPARE(parsed.reports.first().cumulativeLost, -2);
        QCOMPARE(parsed.reports.first().highestSequence, 0x1000Au);
        QCOMPARE(parsed.cname, QStringLiteral("ab"));

        // Receiver report without blocks, and refusals.
        RTCPCompound rr;
        // The report has no blocks and its CNAME has length zero. Both are accepted.
        QVERIFY(RTCPCompound::Parse(Hex("80 c9 00 01 00 00 00 07 81 ca 00 02 00 00 00 07 01 00 00 00"), rr));
        QVERIFY(!rr.isSenderReport);
        QCOMPARE(rr.ssrc, 7u);
        // A compound has to start with a sender or receiver report.
        QVERIFY(!RTCPCompound::Parse(Hex("81 ca 00 02 00 00 00 07 01 00 00 00"), rr)); // SDES first
        // Length 5 means 24 bytes, but the packet ends after 8.
        QVERIFY(!RTCPCompound::Parse(Hex("80 c9 00 05 00 00 00 07"), rr));             // length beyond end
        // A CNAME up to the end of its packet is read; one byte more refuses the compound.
        QVERIFY(RTCPCompound::Parse(Hex("80 c9 00 01 00 00 00 07 81 ca 00 02 00 00 00 07 01 02 61 62"), rr));
        QCOMPARE(rr.cname, QStringLiteral("ab"));
        QVERIFY(!RTCPCompound::Parse(Hex("80 c9 00 01 00 00 00 07 81 ca 00 02 00 00 00 07 01 03 61 62"), rr));
    }

    void sessionCountersAndTimestamps()
    {
        PacketSink sink;
        CRTPSession session(&sink);
        // The arguments are SSRC, first sequence number and first timestamp. Starting at 0xFFFF
        // makes the second packet wrap to 0.
        session.SetCounters(0x01020304, 0xFFFF, 1000);
        session.SetDefaultPayloadType(8);
        session.SetDefaultTimestampIncrement(160);
        // The timestamps are 1000, then 1000 + 160 = 1160 (04 88), then 1160 + 200 = 1360 (05 50).
        // The second call brings its own type and increment; the third has only an extension and
        // uses the default type 8.
        session.SendPacket(Hex("d5"));
        session.SendPacketEx(QByteArray(), 123, false, 200, 0x0167, Hex("00 00 00 00"));
        session.SendPacketEx(Hex("55"), 0x0167, Hex("21 40 00 00"));
        QCOMPARE(sink.rtp.size(), 3);
        QCOMPARE(sink.rtp[0], Hex("80 08 ff ff 00 00 03 e8 01 02 03 04 d5"));
        // Sequence wraps; each packet carries the timestamp before its own increment.
        QCOMPARE(sink.rtp[1], Hex("90 7b 00 00 00 00 04 88 01 02 03 04 01 67 00 01 00 00 00 00"));
        QCOMPARE(sink.rtp[2], Hex("90 08 00 01 00 00 05 50 01 02 03 04 01 67 00 01 21 40 00 00 55"));
        QCOMPARE(session.SentPackets(), 3u);
        // Only payload counts: 1 + 0 + 1 bytes. Headers and extensions are left out, although the
        // keep-alive still counts as a packet.
        QCOMPARE(session.SentOctets(), 2u);
    }

    // With a clock slack, time that passed without packets beyond the slack is a timestamp
    // step; within it (ordinary jitter) the timestamps only count the packets.
    void timestampsDoNotLagTheClockBeyondTheSlack()
    {
        PacketSink sink;
        CRTPSession session(&sink);
        // With the first timestamp at 0, later timestamps read directly as the distance from the
        // first packet.
        session.SetCounters(1, 0, 0);
        session.SetDefaultTimestampIncrement(160);
        session.SetClockSlack(100);
        const QByteArray voice(160, char(0xD5));
        RTPPacket parsed;
        // Each call overwrites the shared parsed packet, so its other fields belong to the packet
        // asked for last. The sequence check further down depends on this. A packet that does not
        // parse gives 0.
        auto timestampOf = [&](int i) { return quint32(RTPPacket::Parse(sink.rtp.at(i), parsed) ? parsed.timestamp : 0); };
        QElapsedTimer clock;
        clock.start();
        session.SendPacket(voice);
        // This pause stays within the slack, so the second packet is just one increment, 160,
        // after the first. The later 400 ms pause goes beyond it.
        QTest::qWait(50);
        session.SendPacket(voice);
        QCOMPARE(timestampOf(1), 160u);
        QTest::qWait(400);
        // The clock is read just before and just after the send, since the exact moment the
        // session reads its own time is unknown. The timestamp must lie between the two readings.
        const qint64 least = clock.elapsed();
        session.SendPacket(voice);
        const qint64 most = clock.elapsed();
        // The third packet carries the clock's time since the first (8 units a millisecond).
        const qint64 step = qint64(timestampOf(2));
        // The 16 units are 2 ms of tolerance for rounding and for the moment between starting the
        // clock and the first send. With both readings at 452 ms the step may be 3600 to 3632.
        QVERIFY2(step >= least * 8 - 16 && step <= most * 8 + 16, qPrintable(QString::number(step)));
        // Sequence numbers stay contiguous.
        QCOMPARE(int(parsed.sequence), 2);
        session.SendPacket(voice);
        // The step happens once; a packet sent right after it advances by the normal 160 from the
        // new position.
        QCOMPARE(timestampOf(3), quint32(step + 160));
    }

    void sessionReportsWhatItSentAndReceived()
    {
        PacketSink sink;
        CRTPSession session(&sink);
        session.SetCName(QStringLiteral("zedi@test"));
        RTPPacket in;
        // Sequences 10, 11, 13 from one source: one lost.
        for (int seq : {10, 11, 13}) {
            RTPPacket p;
            p.payloadType = 8;
            p.sequence = quint16(seq);
            // The timestamps advance by 160 per sequence number, so the gap at 12 is a lost packet
            // and not a pause in the stream.
            p.timestamp = quint32(seq * 160);
            p.ssrc = 0xABCD;
            p.payload = Hex("d5");
            QVERIFY(session.ReceiveRtp(p.Serialize(), in));
        }
        // Sequences 10 to 13 make four expected packets, of which three arrived. The fraction lost
        // is in 1/256 units: 1 * 256 / 4 = 64.
        session.SendReport();
        QCOMPARE(sink.rtcp.size(), 1);
        RTCPCompound rr;
        QVERIFY(RTCPCompound::Parse(sink.rtcp.first(), rr));
        QVERIFY(!rr.isSenderReport); // nothing sent yet
        QCOMPARE(rr.ssrc, session.OwnSsrc());
        QCOMPARE(rr.cname, QStringLiteral("zedi@test"));
        QCOMPARE(rr.reports.size(), 1);
        QCOMPARE(rr.reports.first().ssrc, 0xABCDu);
        QCOMPARE(rr.reports.first().highestSequence, 13u);
        QCOMPARE(rr.reports.first().cumulativeLost, 1);
        QCOMPARE(int(rr.reports.first().fractionLost), 64); // 1 of 4

        session.SetDefaultPayloadType(8);
        // Once a packet has gone out, the next report becomes a sender report, with one packet and
        // two payload bytes.
        session.SendPacket(Hex("d5 d5"));
        session.SendReport();
        RTCPCompound sr;
        QVERIFY(RTCPCompound::Parse(sink.rtcp.last(), sr));
        QVERIFY(sr.isSenderReport);
        QCOMPARE(sr.packetCount, 1u);
        QCOMPARE(sr.octetCount, 2u);
        QVERIFY(!session.ReceiveRtcp(Hex("00 01"))); // not RTCP
    }

    void firstReportComesAtARandomisedTime()
    {
        PacketSink sink;
        QElapsedTimer clock;
        // The clock starts before the session exists, so the measured time cannot be shorter than
        // the session's own wait, and the lower bound below is valid.
        clock.start();
        CRTPSession session(&sink);
        // Half the 5 s minimum, times 0.5 to 1.5, compensated: 1.03 s to 3.08 s.
        QTRY_VERIFY_WITH_TIMEOUT(!sink.rtcp.isEmpty(), TestSupport::ScaledMs(5000));
        // The shortest wait is 2.5 s * 0.5 / 1.21828, about 1.026 s, and the check stays slightly
        // below it. An upper bound comes only from the timeout above.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        session.SendBye();
        RTCPCompound bye;
        QVERIFY(RTCPCompound::Parse(sink.rtcp.last(), bye));
        QVERIFY(bye.bye);
    }
};

// The ED-137 information field and the radio gateway's commands and reports, byte for byte.
class TestRadioSignalling : public QObject
{
    Q_OBJECT
private slots:
    // The field holds the PTT type in the top three bits, then the SQU bit, then a six-bit PTT id
    // that crosses into the second byte. Id 5 is 0001 01: the 1 ends the first byte and the 01
    // starts the second, giving 21 40 with type 1.
    void zediPtt_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("pttId");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("on, id 5") << Hex("00 00 00 00") << true << 5 << Hex("21 40 00 00");
        // Switching off clears the type but keeps the id, so 21 becomes 01 and 40 stays.
        QTest::newRow("off, id 5") << Hex("21 40 00 00") << false << 5 << Hex("01 40 00 00");
        // The id fills all six of its bits. The SQU bit 10, the low six bits 3f of the second byte
        // and the last two bytes must survive.
        QTest::newRow("on, id 63, SQU and features kept") << Hex("10 3f 12 34") << true << 63 << Hex("3f ff 12 34");
        QTest::newRow("on, id 7") << Hex("00 00 00 00") << true << 7 << Hex("21 c0 00 00");
    }

    void zediPtt()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, on);
        QFETCH(int, pttId);
        QFETCH(QByteArray, after);
        CED137RTPZediInformationField field(CED137RTPCustomInformationField::FromBytes(before));
        field.ApplyPtt(on, quint8(pttId));
        QCOMPARE(field.ToBytes().toHex(' '), after.toHex(' '));
        QCOMPARE(int(field.PttId()), pttId);
        QCOMPARE(field.PttOn(), on);
        // The 32-bit form must carry the whole field, so converting there and back gives an equal
        // field.
        QCOMPARE(CED137RTPCustomInformationField::FromUInt32(field.ToUInt32()), field);
    }

    void fieldDefaultsAndShortInput()
    {
        QCOMPARE(CED137RTPGrsInformationField().ToBytes(), Hex("00 02 00 00"));
        QCOMPARE(CED137RTPZediInformationField().ToBytes(), Hex("00 00 00 00"));
        // Missing bytes are taken as zero. f3 is 111 1 0011: type 7, SQU set, and the id bits 0011
        // followed by 00 from the missing byte, which makes 12.
        const auto f = CED137RTPCustomInformationField::FromBytes(Hex("f3"));
        QCOMPARE(f.ToBytes(), Hex("f3 00 00 00"));
        QCOMPARE(int(f.PttType()), 7);
        QVERIFY(f.Squ());
        QCOMPARE(int(f.PttId()), 12);
    }

    void gatewayCommands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("bytes");
        RTPRadioState none;
        // A state that has flags set, to show that a frequency command takes them over from the
        // state passed in. With the empty state the second and third bytes are 00 40, with this
        // one 31 e0.
        RTPRadioState busy;
        busy.B = 1;
        busy.Sh = 1;
        busy.prio = 3;
        busy.P = 1;
        QTest::newRow("PTT on, type 2") << RadioGatewayProtocol::PttCommand(true, 2) << Hex("03 24 00 00");
        QTest::newRow("PTT off") << RadioGatewayProtocol::PttCommand(false, 0) << Hex("03 00 00 00");
        // The channel is a 32-bit number and the frequency a single-precision float, both most
        // significant byte first. 118.5 is exactly representable, as 42 ed 00 00, so no rounding
        // blurs the comparison.
        QTest::newRow("frequency 118.5 on 2")
            << RadioGatewayProtocol::FrequencyCommand(2, 118.5f, none) << Hex("02 00 40 00 00 00 00 02 42 ed 00 00");
        QTest::newRow("frequency after a busy report")
            << RadioGatewayProtocol::FrequencyCommand(1, 0.0f, busy) << Hex("02 31 e0 00 00 00 00 01 00 00 00 00");
        // For 0 to 4 the radio number picks the command byte, 04 to 08, and the on flag sets a bit
        // whose place differs by radio. Radios 5 and 6 use a longer command that carries the value
        // instead.
        QTest::newRow("radio 0 on") << RadioGatewayProtocol::RadioCommand(0, true, 0) << Hex("04 00 80 00");
        QTest::newRow("radio 1 on") << RadioGatewayProtocol::RadioCommand(1, true, 0) << Hex("05 00 40 00");
        QTest::newRow("radio 2 off") << RadioGatewayProtocol::RadioCommand(2, false, 0) << Hex("06 00 00 00");
        QTest::newRow("radio 3 on") << RadioGatewayProtocol::RadioCommand(3, true, 0) << Hex("07 00 10 00");
        QTest::newRow("radio 4 on") << RadioGatewayProtocol::RadioCommand(4, true, 0) << Hex("08 00 00 01");
        QTest::newRow("radio 5 value 9") << RadioGatewayProtocol::RadioCommand(5, true, 9)
                                         << Hex("0b 00 00 00 09 00 00 00");
        QTest::newRow("radio 6 value 2") << RadioGatewayProtocol::RadioCommand(6, false, 2)
                                         << Hex("0c 00 00 00 02 00 00 00");
        // A number without a command gives an empty array.
        QTest::newRow("radio 7 sends nothing") << RadioGatewayProtocol::RadioCommand(7, true, 1) << QByteArray();
        QTest::newRow("reserve 4 5") << RadioGatewayProtocol::ReserveCommand(4, 5, none)
                                     << Hex("0a 00 40 00 04 05 00 00");
        QTest::newRow("SELCAL ABCD mode 1")
            << RadioGatewayProtocol::SelCalCommand(true, 1, "ABCD") << Hex("09 14 00 00 04 41 42 43 44 00 00 00");
        // The length byte and the letters share the last eight bytes of a twelve-byte command, so
        // seven letters is the most that fits. Shorter codes are filled up with zeros, as in the
        // row above.
        QTest::newRow("SELCAL code capped at 7")
            << RadioGatewayProtocol::SelCalCommand(false, 0, "ABCDEFGHI") << Hex("09 00 00 00 07 41 42 43 44 45 46 47");
        QTest::newRow("standby 1") << RadioGatewayProtocol::StandbyCommand(1) << Hex("0d 00 00 00 01 00 00 00");
        // Each character takes one byte. The four Cyrillic letters become zero bytes but keep
        // their places, so the 1 is still fifth.
        QTest::newRow("Cyrillic text") << RadioGatewayProtocol::TextMessage(QStringLiteral("\u0410\u0411\u0412\u04131"))
                                       << Hex("00 00 00 00 31 00 00 00");
        // Nine characters are cut to eight, and a full text has no zero at its end.
        QTest::newRow("long text cut") << RadioGatewayProtocol::TextMessage(QStringLiteral("BUSYOUT-X"))
                                       << Hex("42 55 53 59 4f 55 54 2d");
    }

    void gatewayCommands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, bytes);
        QCOMPARE(command.toHex(' '), bytes.toHex(' '));
    }

    // The kind is the return value of ApplyReport, with -1 for a report that is too short for its
    // type. A row checks only the fields it names.
    void gatewayReports_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("check"); // field=value pairs
        QTest::newRow("0x84 channel and frequency") << Hex("84 00 00 00 00 00 00 03 43 0a 00 00") << 3
                                                    << "chan=3 freq=138 extra2=0";
        // The optional bytes 07 02 are read low byte first: 2 * 256 + 7 = 519. The channel and
        // frequency before them are high byte first.
        QTest::newRow("0x84 with squelch and RTE") << Hex("84 00 00 00 00 00 00 01 42 ed 00 00 07 02 00 00") << 3
                                                   << "chan=1 freq=118.5 extra2=519";
        // The flags in the head are applied even though the report is refused: ff gives prio 15
        // and the four flags. The channel byte 03 is present but not taken.
        QTest::newRow("0x84 too short") << Hex("84 ff 00 00 00 00 00 03") << -1 << "prio=15 T=1 P=1 R=1 S=1 chan=0";
        // The SSRC in bytes 8 to 11 is 2a, the one the test passes in, hence own=1. The next byte
        // is the text length, followed by the text.
        QTest::newRow("0x85 text AB") << Hex("85 04 00 00 00 00 00 00 00 00 00 2a 02 41 42 00") << 4
                                      << "text=AB own=1 P=1";
        QTest::newRow("0x85 text up to the end") << Hex("85 04 00 00 00 00 00 00 00 00 00 2a 03 41 42 43") << 4
                                                 << "text=ABC own=1";
        // A text length one past the report still reports, with an empty text and own from the SSRC.
        QTest::newRow("0x85 text one past the end") << Hex("85 f4 00 00 00 00 00 00 00 00 00 2a 04 41 42 43") << 4
                                                    << "text= own=1 P=1 prio=15";
        QTest::newRow("0x85 text far past the end") << Hex("85 04 00 00 00 00 00 00 00 00 00 2b ff 41 42 43") << 4
                                                    << "text= own=0";
        // Fifteen bytes, one short of the accepted rows. The SSRC 2b is foreign, yet own keeps its
        // starting value 1, since the body is not evaluated.
        QTest::newRow("0x85 too short") << Hex("85 04 00 00 00 00 00 00 00 00 00 2b 00 41 42") << -1
                                        << "text= own=1";
        QTest::newRow("0x85 other SSRC") << Hex("85 04 00 00 00 00 00 00 00 00 00 2b 00 00 00 00") << 4 << "own=0";
        QTest::newRow("0x83 quality") << Hex("83 00 00 00 00 00 01 02") << 2 << "value=258";
        // Low byte first again: 5 * 256 + 4 = 1284.
        QTest::newRow("0x86 reserve") << Hex("86 00 00 00 04 05 00 00") << 5 << "extra1=1284";
        QTest::newRow("0x87 standby") << Hex("87 00 00 00 01 09 01 00") << 6 << "extra3=2307";
        QTest::newRow("0x82 own address") << Hex("82 04 00 00 01 00 00 7f 00 00 00 00") << 1 << "own=1";
        QTest::newRow("0x82 other address") << Hex("82 04 00 00 01 00 00 0a 00 00 00 00") << 1 << "own=0";
        // The two bytes are used completely: seven single flags and the nine bits of li, whose
        // largest value is 511.
        QTest::newRow("head flags") << Hex("01 00 ff ff") << 0 << "B=1 Rv=1 Sh=1 Pw=1 li=511 x1=1 x2=1 Rs=1";
        QTest::newRow("P clear clears own") << Hex("01 00 00 00") << 0 << "own=0 li=0";
    }

    void gatewayReports()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, kind);
        QFETCH(QString, check);
        RTPRadioState s;
        // Starting from 1 makes it visible whether a report clears own or leaves it alone.
        s.own = 1;
        // The local address check is passed in, so the result does not depend on the network setup
        // of the machine running the test.
        const auto isLocal = [](const QHostAddress& a) { return a == QHostAddress(QHostAddress::LocalHost); };
        QCOMPARE(RadioGatewayProtocol::ApplyReport(report, s, 0x2A, isLocal), kind);
        const QMap<QString, QString> actual{
            {"chan", QString::number(s.chan)},      {"freq", QString::number(double(s.freq))},
            {"extra1", QString::number(s.extra1)},  {"extra2", QString::number(s.extra2)},
            {"extra3", QString::number(s.extra3)},  {"prio", QString::number(s.prio)},
            {"T", QString::number(s.T)},            {"P", QString::number(s.P)},
            {"R", QString::number(s.R)},            {"S", QString::number(s.S)},
            {"B", QString::number(s.B)},            {"Rv", QString::number(s.Rv)},
            {"Sh", QString::number(s.Sh)},          {"Pw", QString::number(s.Pw)},
            {"li", QString::number(s.liStatus)},    {"x1", QString::number(s.x1)},
            {"x2", QString::number(s.x2)},          {"Rs", QString::number(s.Rs)},
            {"own", QString::number(s.own)},        {"text", s.text},
            {"value", QString::number(s.value)}};
        // Pairs are separated by a single space, so an expected text cannot contain one. A pair
        // such as "text=" expects the empty text.
        for (const QString& pair : check.split(' ')) {
            const QString key = pair.section('=', 0, 0);
            // A misspelt field name must fail here; otherwise the lookup would return an empty
            // string, which could match an empty expectation.
            QVERIFY2(actual.contains(key), qPrintable(key));
            QCOMPARE(actual.value(key), pair.section('=', 1));
        }
    }
};

// G.711 decoding, the PCM copy chain, and the voice activity detector.
class TestPayloadAndVad : public QObject
{
    Q_OBJECT
private slots:
    // A-law codes are stored with every second bit inverted: 80 xor 55 is d5, which is sign plus,
    // segment 5, step 5. That gives (5 * 16 + 8 + 256) * 16 = 5504. The row pairs differ just in
    // the top bit, the sign.
    void alawDecoding_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sample");
        QTest::newRow("D5") << 0xD5 << 8;
        QTest::newRow("55") << 0x55 << -8;
        QTest::newRow("80") << 0x80 << 5504;
        QTest::newRow("00") << 0x00 << -5504;
        QTest::newRow("AA") << 0xAA << 32256;
        QTest::newRow("2A") << 0x2A << -32256;
    }

    void alawDecoding()
    {
        QFETCH(int, code);
        QFETCH(int, sample);
        QCOMPARE(int(CALawPayloadReceiver::Decode(quint8(code))), sample);
        // Same table as the mixer's.
        QCOMPARE(ContextMixerNamespace::ALawToLinear(quint8(code)), sample);
    }

    void converterEmitsWholeBlocks()
    {
        CPayloadConverter converter;
        QCOMPARE(converter.Setup(CPayloadConverter::ALaw, CPayloadConverter::TargetPCM8kHz, 20), 0);
        QSignalSpy ready(&converter, &CPayloadConverter::readyPayload);
        QByteArray alaw;
        // Two alternating codes reveal samples that are dropped, doubled or swapped, which a
        // constant signal would hide.
        for (int i = 0; i < 160; ++i)
            alaw.append(char(i % 2 ? 0x80 : 0xD5));
        converter.Receiver()->InPayload(alaw);
        QCOMPARE(ready.size(), 1);
        const QByteArray pcm = ready.first().first().toByteArray();
        // 20 ms at 8 kHz are 160 samples of two bytes each.
        QCOMPARE(pcm.size(), 320);
        // Each sample once, little-endian: 8 then 5504.
        QCOMPARE(pcm.left(4), Hex("08 00 80 15"));
        // 100 samples do not fill a block, so nothing is emitted and they are kept. The next 60
        // complete the 160.
        converter.Receiver()->InPayload(QByteArray(100, char(0xD5)));
        QCOMPARE(ready.size(), 1);
        converter.Receiver()->InPayload(QByteArray(60, char(0xD5)));
        QCOMPARE(ready.size(), 2);
        QCOMPARE(ready.last().first().toByteArray().size(), 320);
    }

    void converterRefusesZeroBlockAndOtherFormats()
    {
        CPayloadConverter converter;
        QCOMPARE(converter.Setup(CPayloadConverter::ALaw, CPayloadConverter::TargetPCM8kHz, 0), -1);
        QVERIFY(!converter.Receiver());
        // An unsupported source format still returns 0, so callers have to check the receiver as
        // well as the return value.
        QCOMPARE(converter.Setup(CPayloadConverter::Format1, CPayloadConverter::TargetPCM8kHz, 20), 0);
        QVERIFY(!converter.Receiver());
    }

    void vadTuning()
    {
        VoiceActivityDetector vad;
        // The numbers fit frames of 128 samples, rounded up: 5600 / 128 = 43.75 gives 44 and 80 /
        // 128 gives 1. Further down, 800 samples give 7 frames and 1600 give 13.
        QCOMPARE(vad.HangOverFrames(), 44);
        QCOMPARE(vad.AttackFrames(), 1);
        QCOMPARE(vad.HangOverSamples(), 5600);
        QCOMPARE(vad.AttackSamples(), 80);
        QCOMPARE(vad.ThresholdFactor(), 1000u);
        QCOMPARE(vad.Floor(), 0u);
        vad.SetThreshold(20);
        // The factor is a power ratio: 20 dB is 10 to the power of 2, and the default 1000
        // corresponds to 30 dB.
        QCOMPARE(vad.ThresholdFactor(), 100u);
        vad.SetFloor(-40);
        QCOMPARE(vad.Floor(), 26841u);
        vad.SetAttack(100);
        vad.SetHangOver(200);
        QCOMPARE(vad.AttackFrames(), 7);
        QCOMPARE(vad.HangOverFrames(), 13);
        QCOMPARE(vad.AttackSamples(), 800);
        QCOMPARE(vad.HangOverSamples(), 1600);
    }

    // Found by fuzzing: out-of-range factors were converted from float to unsigned (undefined);
    // they stop at the largest factor.
    void vadTuningBounds_data()
    {
        QTest::addColumn<int>("thresholdDb");
        QTest::addColumn<int>("floorDb");
        QTest::addColumn<quint32>("threshold");
        QTest::addColumn<quint32>("floor");
        QTest::newRow("in range") << 30 << -40 << 1000u << 26841u;
        // The threshold is the single-precision result, slightly above the exact 10^9.6 of about
        // 3981071705. The floor is 52 dB above that of the first row, a factor of about 158489.
        QTest::newRow("largest in range") << 96 << 12 << 3981075200u << 4254156032u;
        // One decibel more passes the 32-bit limit: 10^9.7 is about 5.01 billion, while the
        // largest unsigned value is about 4.29 billion.
        QTest::newRow("threshold 97 dB, floor 13 dB") << 97 << 13 << 0xFFFFFFFFu << 0xFFFFFFFFu;
        QTest::newRow("threshold 255 dB, floor 127 dB") << 255 << 127 << 0xFFFFFFFFu << 0xFFFFFFFFu;
        // At the lower end 0 dB is the factor 1, and -128 dB is so small that the floor becomes 0.
        QTest::newRow("threshold 0 dB, floor -128 dB") << 0 << -128 << 1u << 0u;
    }

    void vadTuningBounds()
    {
        QFETCH(int, thresholdDb);
        QFETCH(int, floorDb);
        VoiceActivityDetector vad;
        vad.SetThreshold(quint8(thresholdDb));
        vad.SetFloor(qint8(floorDb));
        QTEST(vad.ThresholdFactor(), "threshold");
        QTEST(vad.Floor(), "floor");
    }

    void vadDecisions_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<bool>("voice");
        QTest::newRow("A-law silence") << QByteArray(8000 * 2, char(0xD5)) << false;
        QTest::newRow("quiet hiss") << [] {
            QByteArray b;
            quint32 seed = 1;
            for (int i = 0; i < 16000; ++i) {
                // A fixed seed makes the noise identical on every run. The value is taken from the
                // upper bits, as the low bits of such a generator repeat quickly, and lies between
                // -32 and 31.
                seed = seed * 1103515245u + 12345u;
                b.append(char(ContextMixerNamespace::LinearToALaw(int((seed >> 16) % 64) - 32)));
            }
            return b;
        }() << false;
        QTest::newRow("syllables at 150 Hz") << SyllableSignal(2000, 150.0, 8000) << true;
        QTest::newRow("syllables at 220 Hz, louder") << SyllableSignal(2000, 220.0, 16000) << true;
    }

    void vadDecisions()
    {
        QFETCH(QByteArray, signal);
        QFETCH(bool, voice);
        VoiceActivityDetector vad;
        QVERIFY(!vad.Process(signal.left(64))); // not enabled: nothing happens
        vad.SetEnabled(true);
        bool seenVoice = false;
        for (int i = 0; i < signal.size(); i += 64) {
            vad.Process(signal.mid(i, 64));
            // The decision may change during the signal, so it is looked at after each block of 8
            // ms and remembered.
            seenVoice = seenVoice || vad.IsActive();
        }
        QCOMPARE(seenVoice, voice);
        if (!voice) {
            QVERIFY2(vad.LastPowerSum() < 4000, qPrintable(QString::number(vad.LastPowerSum())));
            return;
        }
        // Silence after speech ends the decision once the hang-over has passed.
        const QByteArray silence(64, char(0xD5));
        bool changed = false;
        // 200 blocks are 12800 samples, more than twice the default hang-over of 5600. The loop
        // stops as soon as the voice ends, so changed holds the answer of the block that ended it.
        for (int i = 0; i < 200 && vad.IsActive(); ++i)
            changed = vad.Process(silence);
        QVERIFY(changed);
        QVERIFY(!vad.IsActive());
    }

    void vadReportsOnlyNetChanges()
    {
        VoiceActivityDetector vad;
        vad.SetEnabled(true);
        QVERIFY(!vad.Process(QByteArray(4096, char(0xD5))));
        // Odd lengths: the samples left over wait for the next block, nothing is read past the end.
        const QByteArray speech = SyllableSignal(1500, 150.0, 8000);
        bool changed = false;
        for (int i = 0; i < speech.size(); i += 61)
            changed = vad.Process(speech.mid(i, 61)) || changed;
        QVERIFY(changed);
        QVERIFY(vad.IsActive());
        // These 80 ms come from the silence at the start of the signal. With the 50 ms pause that
        // ended the speech they are far shorter than the 700 ms hang-over, so the detector still
        // reports voice.
        QVERIFY(!vad.Process(speech.left(640))); // still voice: no change reported
    }
};

// Remote address texts of activations.
class TestActivationText : public QObject
{
    Q_OBJECT
private slots:
    // The ed137 column selects one of two syntaxes, and the same text may be valid in one and
    // refused in the other. For refused rows the expected text is not used.
    void remoteText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ed137");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // host:port,secHost:secPort,rec,master,slave

        QTest::newRow("rtp: plain") << "rtp:10.1.1.1:5004" << true << true << "10.1.1.1:5004,:0,0,,";
        // The rtsp: prefix turns recording on. Parameters after the first address belong to the
        // master and those after the second to the slave; the semicolons between them are put back
        // when the result is joined.
        QTest::newRow("rtsp: recording with parameters")
            << "rtsp:10.1.1.1:554;u=3;path=rec,10.1.1.2:554" << true << true
            << "10.1.1.1:554,10.1.1.2:554,1,u=3;path=rec,";
        QTest::newRow("rtsp: slave parameters") << "rtsp:10.1.1.1:554,10.1.1.2:555;u=5" << true << true
                                                << "10.1.1.1:554,10.1.1.2:555,1,,u=5";
        QTest::newRow("secondary destination") << "10.1.1.1:5004,10.1.1.2:5004" << true << true
                                               << "10.1.1.1:5004,10.1.1.2:5004,0,,";
        QTest::newRow("prefix is case-sensitive") << "RTP:10.1.1.1:5004" << true << false << "";
        QTest::newRow("no port") << "10.1.1.1" << true << false << "";
        // Zero passes the parser, so a caller that needs a usable port has to check for it. 70000
        // in the next row is above 65535 and is refused.
        QTest::newRow("port zero parses") << "10.1.1.1:0" << true << true << "10.1.1.1:0,:0,0,,";
        QTest::newRow("port too large") << "10.1.1.1:70000" << true << false << "";
        QTest::newRow("bad secondary port") << "10.1.1.1:5004,10.1.1.2:x" << true << false << "";
        QTest::newRow("gateway RADIO-PORT-") << "RADIO-PORT-5004@10.0.0.7" << false << true << "10.0.0.7:5004,:0,0,,";
        // The keyword may stand anywhere in the text. The port comes before the at sign and the
        // host after it.
        QTest::newRow("text before RADIO-PORT- ignored") << "gw1/RADIO-PORT-6000@10.0.0.8" << false << true
                                                         << "10.0.0.8:6000,:0,0,,";
        QTest::newRow("RADIO-PORT- without at sign") << "RADIO-PORT-5004" << false << false << "";
        QTest::newRow("RADIO-PORT- bad port") << "RADIO-PORT-x@10.0.0.7" << false << false << "";
        QTest::newRow("gateway host:port") << "10.0.0.7:5004" << false << true << "10.0.0.7:5004,:0,0,,";
        // The comma has no meaning in the gateway syntax, so the whole text is refused instead of
        // the second address being dropped.
        QTest::newRow("gateway has no secondary") << "10.0.0.7:5004,10.0.0.8:5004" << false << false << "";
        QTest::newRow("gateway takes no rtp: prefix") << "rtp:10.1.1.1:5004" << false << false << "";
    }

    void remoteText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ed137);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        RtpStreamAddresses a;
        QCOMPARE(CRTPMediaEngine::ParseRemote(text, ed137, a), ok);
        // After a refusal the contents of the address structure are not checked, so they should
        // not be relied on.
        if (!ok)
            return;
        const QString actual = QStringLiteral("%1:%2,%3:%4,%5,%6,%7")
                                   .arg(a.remoteHost)
                                   .arg(a.remotePort)
                                   .arg(a.secondaryHost)
                                   .arg(a.secondaryPort)
                                   .arg(a.recording ? 1 : 0)
                                   .arg(a.masterParams.join(';'), a.slaveParams.join(';'));
        QCOMPARE(actual, expected);
    }
};

ZEDI_TEST_OWN_MAIN(tst_rtpunits)
{
    // Created before the tests because the waits and the session's timed reports need an event
    // loop.
    QCoreApplication app(argc, argv);
    // The results are combined with a bitwise or: one failing class makes the status nonzero and a
    // later success cannot reset it. With several failing classes the number is not a count of
    // failures.
    int status = 0;
    {
        // The block ends the life of each test object before the next class starts.
        TestRtpPackets t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestRadioSignalling t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPayloadAndVad t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestActivationText t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_rtpunits.moc"
