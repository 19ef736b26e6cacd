#include <QtTest>
#include "testsupport/testmain.h"

#include "protocols/p7/p7protocol.h"

using namespace P7Protocol;

namespace {

// Expected bytes built by hand, big-endian, independent of the codec under test.
class BeWire
{
public:
    BeWire& u8(unsigned v) { m_bytes.append(char(v & 0xFF)); return *this; }
    BeWire& u16(unsigned v) { return u8(v >> 8).u8(v); }
    BeWire& u32(quint32 v) { return u16(v >> 16).u16(v & 0xFFFF); }
    BeWire& u64(quint64 v) { return u32(quint32(v >> 32)).u32(quint32(v)); }
    BeWire& raw(const QByteArray& b) { m_bytes.append(b); return *this; }
    BeWire& head() { return raw(QByteArray::fromHex("0a0908070605040302010102030405060708090a")); }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray Payload(const QByteArray& datagram)
{
    QByteArray payload;
    if (!SplitDatagram(datagram, payload))
        return QByteArray();
    return payload;
}

} // namespace

class TestP7Protocol : public QObject
{
    Q_OBJECT
private slots:
    void datagramHead_data();
    void datagramHead();
    void anonce_data();
    void anonce();
    void anonceReadByCollector_data();
    void anonceReadByCollector();
    void readyDatagrams();
    void collectorDatagrams_data();
    void collectorDatagrams();
    void trPackets_data();
    void trPackets();
    void confStatusTexts_data();
    void confStatusTexts();
    void chunkCount_data();
    void chunkCount();
};

void TestP7Protocol::datagramHead_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");

    const QByteArray head = BeWire().head();
    QTest::newRow("head alone, empty payload") << head << false;
    QTest::newRow("shorter than the head") << head.left(19) << false;
    QTest::newRow("head and code") << head + QByteArray(1, '\0') << true;
    for (int i = 0; i < P7HeadSize; ++i) {
        QByteArray wrong = head + QByteArray(5, '\1');
        wrong[i] = char(wrong[i] ^ 0x40);
        QTest::addRow("byte %d of the head differs", i) << wrong << false;
    }
}

void TestP7Protocol::datagramHead()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QByteArray payload("untouched");
    QCOMPARE(SplitDatagram(datagram, payload), accepted);
    if (accepted)
        QCOMPARE(payload, datagram.mid(20));
}

void TestP7Protocol::anonce_data()
{
    QTest::addColumn<quint32>("confVer");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no configuration: 32 bytes")
        << quint32(0)
        << QByteArray(BeWire().head().u8(0).u32(0x01020304).u8(16).u16(0x0123).u32(0xC0A80A05));
    QTest::newRow("with configuration: 44 bytes")
        << quint32(0x1A)
        << QByteArray(BeWire().head().u8(0).u32(0x01020304).u8(16).u16(0x0123).u32(0xC0A80A05)
                          .u32(0x1A).u64(0x1122334455667788ULL));
}

void TestP7Protocol::anonce()
{
    QFETCH(quint32, confVer);
    QFETCH(QByteArray, bytes);

    P7_ANONCE_PACKET rec;
    rec.reqID = 0x01020304;
    rec.hrdtype = 16;
    rec.hID = 0x0123;
    rec.seIP = 0xC0A80A05;
    rec.confVer = confVer;
    rec.confHash = 0x1122334455667788ULL;
    QByteArray datagram;
    rec.Write(datagram);
    QCOMPARE(datagram.toHex(), bytes.toHex());
    QCOMPARE(datagram.size(), confVer ? 44 : 32);

    P7_ANONCE_PACKET back;
    QVERIFY(P7_ANONCE_PACKET::Read(Payload(datagram), back));
    QCOMPARE(back.reqID, rec.reqID);
    QCOMPARE(back.hrdtype, rec.hrdtype);
    QCOMPARE(back.hID, rec.hID);
    QCOMPARE(back.seIP, rec.seIP);
    // A short announcement has no configuration: the collector reads "none".
    QCOMPARE(back.confVer, confVer ? confVer : 0xFFFFFFFFu);
    QCOMPARE(back.confHash, confVer ? rec.confHash : quint64(0));
}

void TestP7Protocol::anonceReadByCollector_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint32>("seIP");
    QTest::addColumn<quint32>("confVer");
    QTest::addColumn<quint64>("confHash");

    QTest::newRow("7 bytes: hID incomplete") << 7 << false << 0u << 0u << quint64(0);
    QTest::newRow("8 bytes: up to hID") << 8 << true << 0u << 0xFFFFFFFFu << quint64(0);
    QTest::newRow("11 bytes: seIP incomplete") << 11 << true << 0u << 0xFFFFFFFFu << quint64(0);
    QTest::newRow("12 bytes: seIP whole") << 12 << true << 0x0A000001u << 0xFFFFFFFFu << quint64(0);
    QTest::newRow("16 bytes: confVer whole") << 16 << true << 0x0A000001u << 7u << quint64(0);
    QTest::newRow("23 bytes: hash incomplete") << 23 << true << 0x0A000001u << 7u << quint64(0);
    QTest::newRow("24 bytes: all") << 24 << true << 0x0A000001u << 7u << quint64(0x99);
}

void TestP7Protocol::anonceReadByCollector()
{
    QFETCH(int, payloadSize);
    QFETCH(bool, accepted);
    QFETCH(quint32, seIP);
    QFETCH(quint32, confVer);
    QFETCH(quint64, confHash);

    const QByteArray full = BeWire().u8(0).u32(5).u8(15).u16(42).u32(0x0A000001).u32(7).u64(0x99);
    P7_ANONCE_PACKET rec;
    QCOMPARE(P7_ANONCE_PACKET::Read(full.left(payloadSize), rec), accepted);
    if (!accepted)
        return;
    QCOMPARE(rec.reqID, 5u);
    QCOMPARE(rec.hrdtype, quint8(15));
    QCOMPARE(rec.hID, quint16(42));
    QCOMPARE(rec.seIP, seIP);
    QCOMPARE(rec.confVer, confVer);
    QCOMPARE(rec.confHash, confHash);
}

void TestP7Protocol::readyDatagrams()
{
    P7_RECEIVE_READY_PACKET rr;
    rr.reqID = 0xA1B2C3D4;
    rr.seID = 0x00000102;
    rr.rcvPort = 37500;
    QByteArray datagram;
    rr.Write(datagram);
    QCOMPARE(datagram.toHex(), QByteArray(BeWire().head().u8(1).u32(0xA1B2C3D4).u32(0x102).u16(37500)).toHex());
    QCOMPARE(datagram.size(), 31);
    P7_RECEIVE_READY_PACKET rrBack;
    QVERIFY(!P7_RECEIVE_READY_PACKET::Read(Payload(datagram).left(10), rrBack));
    QVERIFY(P7_RECEIVE_READY_PACKET::Read(Payload(datagram), rrBack));
    QCOMPARE(rrBack.reqID, rr.reqID);
    QCOMPARE(rrBack.seID, rr.seID);
    QCOMPARE(rrBack.rcvPort, rr.rcvPort);

    P7_SEND_READY_PACKET sr;
    sr.reqID = 9;
    sr.seID = 0x01000000;
    datagram.clear();
    sr.Write(datagram);
    QCOMPARE(datagram.toHex(), QByteArray(BeWire().head().u8(2).u32(9).u32(0x01000000).u32(0xFFFFFFFF)).toHex());
    QCOMPARE(datagram.size(), 33);
    P7_SEND_READY_PACKET srBack;
    srBack.userID = 0;
    QVERIFY(!P7_SEND_READY_PACKET::Read(Payload(datagram).left(12), srBack));
    QVERIFY(P7_SEND_READY_PACKET::Read(Payload(datagram), srBack));
    QCOMPARE(srBack.reqID, 9u);
    QCOMPARE(srBack.seID, 0x01000000u);
    QCOMPARE(srBack.userID, 0xFFFFFFFFu);
    // The code decides the layout: a RECEIVE READY is no SEND READY.
    QVERIFY(!P7_RECEIVE_READY_PACKET::Read(Payload(datagram), rrBack));
}

void TestP7Protocol::collectorDatagrams_data()
{
    QTest::addColumn<int>("extra");     // bytes added behind (positive) or cut (negative)
    QTest::addColumn<bool>("accepted");

    QTest::newRow("exact") << 0 << true;
    QTest::newRow("one byte more is taken") << 1 << true;
    QTest::newRow("one byte short is dropped") << -1 << false;
}

void TestP7Protocol::collectorDatagrams()
{
    QFETCH(int, extra);
    QFETCH(bool, accepted);

    P7_ANONCE_ANS_PACKET_CL ans;
    ans.reqID = 0x10203040;
    ans.confStatus = P7_CONF_UPLOAD;
    ans.seID = 77;
    ans.seIP = 0xA9FE0F25;
    ans.srvPrio = 3;
    ans.portTCP = 37010;
    QByteArray datagram;
    ans.Write(datagram);
    QCOMPARE(datagram.toHex(), QByteArray(BeWire().head().u8(0).u32(0x10203040).u8(2).u32(77)
                                               .u32(0xA9FE0F25).u8(3).u16(37010)).toHex());
    QCOMPARE(datagram.size(), 37);
    QByteArray payload = Payload(datagram);
    payload = extra >= 0 ? payload + QByteArray(extra, '\x55') : payload.left(payload.size() + extra);
    P7_ANONCE_ANS_PACKET_CL ansBack;
    QCOMPARE(P7_ANONCE_ANS_PACKET_CL::Read(payload, ansBack), accepted);
    if (accepted) {
        QCOMPARE(ansBack.code, quint8(0));
        QCOMPARE(ansBack.reqID, ans.reqID);
        QCOMPARE(ansBack.confStatus, ans.confStatus);
        QCOMPARE(ansBack.seID, ans.seID);
        QCOMPARE(ansBack.seIP, ans.seIP);
        QCOMPARE(ansBack.srvPrio, ans.srvPrio);
        QCOMPARE(ansBack.portTCP, ans.portTCP);
    }

    P7_APPLY_ANS_PACKET apply;
    apply.reqID = 4;
    apply.seID = 77;
    apply.confVer = 0x1A;
    apply.confHash = 0x0102030405060708ULL;
    datagram.clear();
    apply.Write(datagram);
    QCOMPARE(datagram.toHex(), QByteArray(BeWire().head().u8(1).u32(4).u32(77).u32(0x1A)
                                               .u64(0x0102030405060708ULL)).toHex());
    QCOMPARE(datagram.size(), 41);
    payload = Payload(datagram);
    payload = extra >= 0 ? payload + QByteArray(extra, '\x55') : payload.left(payload.size() + extra);
    P7_APPLY_ANS_PACKET applyBack;
    QCOMPARE(P7_APPLY_ANS_PACKET::Read(payload, applyBack), accepted);
    if (accepted) {
        QCOMPARE(applyBack.reqID, 4u);
        QCOMPARE(applyBack.seID, 77u);
        QCOMPARE(applyBack.confVer, 0x1Au);
        QCOMPARE(applyBack.confHash, 0x0102030405060708ULL);
    }
    // Each layout only under its own code.
    QVERIFY(!P7_ANONCE_ANS_PACKET_CL::Read(Payload(datagram), ansBack));
}

void TestP7Protocol::trPackets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("operation begin") << "op" << QByteArray(BeWire().u8(0).u8(1).u32(0x01020304).u32(0x0A0B0C0D));
    QTest::newRow("operation end") << "op" << QByteArray(BeWire().u8(0).u8(3).u32(1).u32(2));
    QTest::newRow("data chunk") << "data"
                                << QByteArray(BeWire().u8(1).u32(0x01020304).u32(0x0A0B0C0D).u32(3).u32(3)
                                                  .u32(2049).raw("x"));
    QTest::newRow("data without bytes") << "data" << QByteArray(BeWire().u8(1).u32(1).u32(2).u32(0).u32(0).u32(0));
    QTest::newRow("status saved") << "status" << QByteArray(BeWire().u8(0).u32(1).u32(2).u8(3).u32(0x00010203));
}

void TestP7Protocol::trPackets()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);

    // Read, write back: the same bytes; one byte short: refused; one more: taken.
    QByteArray written;
    bool shortRead = true;
    bool longRead = false;
    if (kind == "op") {
        P7_TR_OPERATION_PACKET rec;
        QVERIFY(P7_TR_OPERATION_PACKET::Read(bytes, rec));
        QCOMPARE(rec.operation, quint8(bytes[1]));
        rec.Write(written);
        shortRead = P7_TR_OPERATION_PACKET::Read(bytes.left(bytes.size() - 1), rec);
        longRead = P7_TR_OPERATION_PACKET::Read(bytes + "z", rec);
    } else if (kind == "data") {
        P7_TR_DATA_PACKET rec;
        QVERIFY(P7_TR_DATA_PACKET::Read(bytes, rec));
        QCOMPARE(rec.data, bytes.mid(21));
        rec.Write(written);
        // The chunk is whatever follows the fixed part: a short DATA is one without its fixed part.
        shortRead = P7_TR_DATA_PACKET::Read(bytes.left(20), rec);
        longRead = P7_TR_DATA_PACKET::Read(bytes + "z", rec) && rec.data.endsWith('z');
    } else {
        P7_TR_STATUS_PACKET rec;
        QVERIFY(P7_TR_STATUS_PACKET::Read(bytes, rec));
        QCOMPARE(rec.progress, 0x00010203u);
        rec.Write(written);
        shortRead = P7_TR_STATUS_PACKET::Read(bytes.left(bytes.size() - 1), rec);
        longRead = P7_TR_STATUS_PACKET::Read(bytes + "z", rec);
        QByteArray otherCode = bytes;
        otherCode[0] = 1;
        QVERIFY(!P7_TR_STATUS_PACKET::Read(otherCode, rec));
    }
    QCOMPARE(written.toHex(), bytes.toHex());
    QVERIFY(!shortRead);
    QVERIFY(longRead);
}

void TestP7Protocol::confStatusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "CONF synchronized";
    QTest::newRow("1") << 1 << "CONF must be downloaded from server";
    QTest::newRow("2") << 2 << "CONF must be uploaded to server";
    QTest::newRow("255") << 255 << "CONF init";
    QTest::newRow("7") << 7 << "Unknown CONF status [code=7]";
}

void TestP7Protocol::confStatusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(ConfStatusText(quint8(status)), text);
}

void TestP7Protocol::chunkCount_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<quint32>("chunks");
    QTest::newRow("empty") << qint64(0) << 0u;
    QTest::newRow("1") << qint64(1) << 1u;
    QTest::newRow("1024") << qint64(1024) << 1u;
    QTest::newRow("2048") << qint64(2048) << 2u;
    QTest::newRow("2049") << qint64(2049) << 3u;
}

void TestP7Protocol::chunkCount()
{
    QFETCH(qint64, size);
    QFETCH(quint32, chunks);
    QCOMPARE(ChunkCount(quint64(size)), chunks);
}

ZEDI_TEST_GUILESS_MAIN(TestP7Protocol)
#include "tst_p7protocol.moc"
