/*
 * Pins down the byte layout of the P2 messages and the rules by which their readers accept or
 * refuse a packet. In most tests a record writes itself, the result is compared with bytes spelled
 * out through Wire or as hex, and the packet is read back into a second record. The first byte is
 * the message code, from 0 for the terminal status to 5 for a dynamic variable. The tests share no
 * state, so each builds its own records and their order does not matter.
 */
#include <QtTest>
#include "testsupport/testmain.h"

#include "protocols/p2/p2protocol.h"
#include "wirebuilder.h"

using namespace P2Protocol;

class TestP2Protocol : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls a slot named after the test plus _data first and then runs the test once per
    // row. The names must match exactly, or the test runs without its rows.
    void terminalStatusBytes_data();
    void terminalStatusBytes();
    void terminalStatusReading();
    void channelStatusBothWays();
    void channelStatusReadingRules_data();
    void channelStatusReadingRules();
    void longBlobsAreCut();
    void trapReceivers();
    void textsWrittenAsRead_data();
    void textsWrittenAsRead();
    void statisticWireOrder();
    void versionsLength();
    void dynamicVariable_data();
    void dynamicVariable();
};

void TestP2Protocol::terminalStatusBytes_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("automatic");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("display");
    QTest::addColumn<QByteArray>("bytes");

    // Byte 1 packs three fields: presence adds 0x80, power counts in steps of 32 and state takes
    // the low five bits. Here 0x80 + 2 * 32 + 1 = 0xC1. Automatic, config and display follow in
    // one byte each.
    QTest::newRow("example") << true << 1 << 0 << 2 << 3 << 5 << QByteArray::fromHex("00c1000305");
    // Only the low byte of config goes out: 260 is 0x104, which leaves 0x04.
    QTest::newRow("config 260 travels as 4") << false << 0 << 1 << 0 << 260 << 0 << QByteArray::fromHex("0000010400");
    // Byte 1 is a sum: oversized values spill into the higher bits.
    QTest::newRow("state above 31 spills") << false << 40 << 0 << 0 << 0 << 0 << QByteArray::fromHex("0028000000");
    // Power 5 adds 5 * 32 = 0xA0, and 0x80 + 0xA0 = 0x120 leaves 0x20 in the byte, so the presence
    // bit is carried away. Combining the fields with OR would give 0xA0, so this row tells the two
    // apart.
    QTest::newRow("power above 3 spills") << true << 0 << 0 << 5 << 0 << 0 << QByteArray::fromHex("0020000000");
}

void TestP2Protocol::terminalStatusBytes()
{
    QFETCH(bool, present);
    QFETCH(int, state);
    QFETCH(int, automatic);
    QFETCH(int, power);
    QFETCH(int, config);
    QFETCH(int, display);
    QFETCH(QByteArray, bytes);

    P2TerminalStatus status;
    status.guiPresent = present;
    status.guiState = state;
    status.guiAutomatic = quint8(automatic);
    status.powerStatus = power;
    status.configStatus = config;
    status.displayStatus = quint8(display);
    QByteArray packet;
    status.Write(packet);
    QCOMPARE(packet.toHex(), bytes.toHex());
}

void TestP2Protocol::terminalStatusReading()
{
    P2TerminalStatus status;
    // The stale 9 shows that Read resets fields the packet has no bytes for: the two-byte packet
    // below is accepted and configStatus must come back as 0.
    status.configStatus = 9;
    QVERIFY(P2TerminalStatus::Read(QByteArray::fromHex("0081"), status));
    QVERIFY(status.guiPresent);
    QCOMPARE(status.guiState, 1);
    QCOMPARE(status.powerStatus, 0);
    QCOMPARE(status.configStatus, 0);
    QCOMPARE(status.displayStatus, quint8(0));

    // The packed byte of the "example" row taken apart again: 0xC1 is 0x80 for presence, 2 * 32
    // for power and 1 for state.
    QVERIFY(P2TerminalStatus::Read(QByteArray::fromHex("00c1010305"), status));
    QCOMPARE(status.powerStatus, 2);
    QCOMPARE(status.guiAutomatic, quint8(1));
    QCOMPARE(status.configStatus, 3);
    QCOMPARE(status.displayStatus, quint8(5));

    // The code alone is too short. The second packet is long enough but opens with code 1, which
    // belongs to the channel status.
    QVERIFY(!P2TerminalStatus::Read(QByteArray::fromHex("00"), status));
    QVERIFY(!P2TerminalStatus::Read(QByteArray::fromHex("0181"), status));
}

void TestP2Protocol::channelStatusBothWays()
{
    P2ChannelStatus empty;
    QByteArray packet;
    empty.Write(packet);
    // Code, 8 bytes of ids, 4 status bytes, two zero counts, flags and three zero lengths.
    QCOMPARE(packet.size(), 24);
    // Everything behind the code is zero, so a fresh record has to start with zero ids, statuses
    // and flags.
    QCOMPARE(packet, QByteArray(1, '\x01') + QByteArray(23, '\0'));

    P2ChannelStatus rec;
    rec.cid = 12;
    rec.sid = 0x01020304;
    rec.ctype = 123;
    rec.dir = 1;
    rec.s_status = 2;
    rec.m_status = 2;
    rec.l_list = {5, 6};
    rec.t_list = {7};
    rec.flags = 5;
    rec.flags_data = ",0,1";
    rec.caller_id = "101";
    rec.called_id = "Speaker_#1";
    packet.clear();
    rec.Write(packet);
    // A list goes as a 16-bit element count followed by 32-bit elements, a text as a 16-bit byte
    // count followed by its bytes. The flags byte stands between the lists and the three texts.
    const QByteArray expected = Wire().u8(1).u32(12).u32(0x01020304).u8(123).u8(1).u8(2).u8(2).u16(2).u32(5).u32(6)
                                    .u16(1).u32(7).u8(5).str(",0,1").str("101").str("Speaker_#1");
    QCOMPARE(packet.toHex(), expected.toHex());

    P2ChannelStatus back;
    QVERIFY(P2ChannelStatus::Read(packet, back));
    QCOMPARE(back.sid, rec.sid);
    QCOMPARE(back.ctype, quint8(123));
    QCOMPARE(back.l_list, rec.l_list);
    QCOMPARE(back.t_list, rec.t_list);
    QCOMPARE(back.flags_data, rec.flags_data);
    QCOMPARE(back.called_id, rec.called_id);
}

void TestP2Protocol::channelStatusReadingRules_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("ok");
    // The 13 bytes in front of the first list count. Rows append to a copy, Wire(ids), so the
    // shared prefix stays as it is.
    const Wire ids = Wire().u8(1).u32(1).u32(2).u8(3).u8(0).u8(2).u8(2);
    QTest::newRow("complete") << Wire(ids).u16(0).u16(0).u8(0).str("").str("").str("").bytes() << true;
    QTest::newRow("called missing") << Wire(ids).u16(0).u16(0).u8(0).str("").str("").bytes() << false;
    // Count 3 promises 12 bytes and 8 follow. The reader must refuse the packet and not settle for
    // the two whole elements.
    QTest::newRow("list of whole elements cut short")
        << Wire(ids).u16(0).u16(3).u32(1).u32(2).bytes() << false;
    // Count 2 needs 8 bytes, but one element and a 16-bit value make only 6.
    QTest::newRow("list with a broken element") << Wire(ids).u16(2).u32(1).u16(9).bytes() << false;
    // The boundary case: the count reaches exactly to the end of the packet. The next row raises
    // it from 2 to 3 over the same two bytes and must be refused.
    QTest::newRow("blob up to the end") << Wire(ids).u16(0).u16(0).u8(0).str("").str("").u16(2).raw("ab").bytes()
                                        << true;
    QTest::newRow("blob one past the end") << Wire(ids).u16(0).u16(0).u8(0).str("").str("").u16(3).raw("ab").bytes()
                                           << false;
    QTest::newRow("status byte missing") << Wire().u8(1).u32(1).u32(2).u8(3).u8(0).u8(2).bytes() << false;
}

void TestP2Protocol::channelStatusReadingRules()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, ok);
    P2ChannelStatus rec;
    QCOMPARE(P2ChannelStatus::Read(packet, rec), ok);
}

void TestP2Protocol::longBlobsAreCut()
{
    P2ChannelStatus rec;
    // 65546 bytes do not fit a 16-bit count, which wraps to 65546 - 65536 = 10. Only those 10
    // bytes are written, so count and contents still agree and the packet stays readable: 24 bytes
    // of an empty record plus 10.
    rec.caller_id = QByteArray(65536 + 10, 'c');
    QByteArray packet;
    rec.Write(packet);
    QCOMPARE(packet.size(), 24 + 10);
    P2ChannelStatus back;
    QVERIFY(P2ChannelStatus::Read(packet, back));
    QCOMPARE(back.caller_id, QByteArray(10, 'c'));
}

void TestP2Protocol::trapReceivers()
{
    P2TrapReceiverList list;
    list.text = "192.0.2.10:162,192.0.2.11:1162";
    QByteArray packet;
    list.Write(packet);
    QCOMPARE(packet, Wire().u8(2).str("192.0.2.10:162,192.0.2.11:1162").bytes());
    P2TrapReceiverList back;
    QVERIFY(P2TrapReceiverList::Read(packet, back));
    QCOMPARE(back.text, list.text);
    // A code with no text count behind it is refused; it does not stand for an empty list.
    QVERIFY(!P2TrapReceiverList::Read(QByteArray(1, '\x02'), back));
}

// The two texts of P2 (a trap receiver list, a session's flags data) go as UTF-8, as they are read.
void TestP2Protocol::textsWrittenAsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("receiver host in Cyrillic") << QStringLiteral("мониторинг.local:162");
    QTest::newRow("two receivers") << QStringLiteral("192.0.2.10:162,сбор-данных.local:1162");
    QTest::newRow("ASCII") << QStringLiteral("192.0.2.10:162");
}

void TestP2Protocol::textsWrittenAsRead()
{
    QFETCH(QString, text);
    P2TrapReceiverList list;
    list.text = text;
    QByteArray packet;
    list.Write(packet);
    // The count is in UTF-8 bytes, not characters: the ten Cyrillic letters of the first row take
    // 20 bytes, so its 20 characters count as 30.
    QCOMPARE(packet, Wire().u8(2).str(text.toUtf8()).bytes());
    P2TrapReceiverList back;
    QVERIFY(P2TrapReceiverList::Read(packet, back));
    QCOMPARE(back.text, text);

    P2ChannelStatus rec;
    // Two more texts follow flags_data in this packet, so a count in characters would also
    // misplace everything read after it.
    rec.flags_data = text;
    packet.clear();
    rec.Write(packet);
    P2ChannelStatus session;
    QVERIFY(P2ChannelStatus::Read(packet, session));
    QCOMPARE(session.flags_data, text);
}

void TestP2Protocol::statisticWireOrder()
{
    P1Protocol::P1StatisticFix p1;
    p1.flags = 3;
    p1.chan_id = 0x0A0B0C0D;
    p1.start = 0x1122334455667788ull;
    p1.dur = 60;
    p1.button = "btn";
    p1.called = "102";
    // The record is built from a P1 statistic, but chan_id goes out before flags. Code and flags
    // are both 3 here, with chan_id between them.
    const P2FixStatistic stat(p1);
    QByteArray packet;
    stat.Write(packet);
    QCOMPARE(packet.toHex(),
             Wire().u8(3).u32(0x0A0B0C0D).u8(3).u64(0x1122334455667788ull).u32(60).str("btn").str("102").bytes().toHex());
    P2FixStatistic back;
    QVERIFY(P2FixStatistic::Read(packet, back));
    QCOMPARE(back.start, p1.start);
    QCOMPARE(back.called, p1.called);
    // The packet has 28 bytes. Dropping 4 removes the three characters of "102" and one byte of
    // the count in front of them, so the cut falls inside the count itself.
    QVERIFY(!P2FixStatistic::Read(packet.left(packet.size() - 1 - 3), back));
}

void TestP2Protocol::versionsLength()
{
    P2HwSwInfo info;
    info.hardID = 0xFFFFFFFE;
    info.s_ver = {3, 2, 0, 80, 1, 0, 0};
    QByteArray packet;
    info.Write(packet);
    // A version takes 8 bytes: three single bytes, a 16-bit number and three more single bytes.
    // With the code and the 32-bit hardID that makes 1 + 4 + 8 = 13.
    QCOMPARE(packet.toHex(), Wire().u8(4).u32(0xFFFFFFFE).u8(3).u8(2).u8(0).u16(80).u8(1).u8(0).u8(0).bytes().toHex());
    QCOMPARE(packet.size(), 13);

    info.g_ver_present = true;
    info.g_ver = {3, 1, 4, 7, 1, 1, 17};
    packet.clear();
    info.Write(packet);
    // The GUI version adds 8 bytes and no marker, 13 + 8 = 21, so a reader can tell its presence
    // only by the length.
    QCOMPARE(packet.size(), 21);

    P2HwSwInfo back;
    QVERIFY(P2HwSwInfo::Read(packet, back));
    QVERIFY(back.g_ver_present);
    QCOMPARE(back.g_ver.status, quint8(17));
    // back still holds the GUI version from the full packet, so Read has to clear g_ver_present
    // itself.
    QVERIFY(P2HwSwInfo::Read(packet.left(13), back));
    QVERIFY(!back.g_ver_present);
    QVERIFY2(!P2HwSwInfo::Read(packet.left(14), back), "a started GUI version must be complete");
}

void TestP2Protocol::dynamicVariable_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("oid");
    QTest::addColumn<QByteArray>("trap");

    // The byte behind the code is 0 for remove and 1 for set. A remove that ends there covers all
    // variables; with an oid it covers one.
    QTest::newRow("remove all") << Wire().u8(5).u8(0).bytes() << true << QByteArray() << QByteArray();
    QTest::newRow("remove one") << Wire().u8(5).u8(0).str("1.3.6.1.4.1.5").bytes() << true << QByteArray("1.3.6.1.4.1.5")
                                << QByteArray();
    // A set needs an oid, a type byte and a value, and only the trap oid may be left out. These
    // rows stop after each part in turn.
    QTest::newRow("set without oid") << Wire().u8(5).u8(1).bytes() << false << QByteArray() << QByteArray();
    QTest::newRow("set without value") << Wire().u8(5).u8(1).str("1.3").u8('i').bytes() << false << QByteArray()
                                       << QByteArray();
    QTest::newRow("set without trap") << Wire().u8(5).u8(1).str("1.3").u8('s').str("on").bytes() << true
                                      << QByteArray("1.3") << QByteArray();
    QTest::newRow("set with trap") << Wire().u8(5).u8(1).str("1.3").u8('s').str("on").str("1.4").bytes() << true
                                   << QByteArray("1.3") << QByteArray("1.4");
    // A field begun must be whole: one byte short refuses the packet.
    QTest::newRow("remove one, oid one past") << Wire().u8(5).u8(0).u16(4).raw("1.3").bytes() << false << QByteArray()
                                              << QByteArray();
    QTest::newRow("set, value one past") << Wire().u8(5).u8(1).str("1.3").u8('s').u16(3).raw("on").bytes() << false
                                         << QByteArray() << QByteArray();
    QTest::newRow("set, trap one past") << Wire().u8(5).u8(1).str("1.3").u8('s').str("on").u16(4).raw("1.4").bytes()
                                        << false << QByteArray() << QByteArray();
}

void TestP2Protocol::dynamicVariable()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, ok);
    QFETCH(QByteArray, oid);
    QFETCH(QByteArray, trap);
    P2DynVar var;
    QCOMPARE(P2DynVar::Read(packet, var), ok);
    // The contents of var are not checked after a refusal; the empty oid and trap in those rows
    // are fillers.
    if (!ok)
        return;
    QCOMPARE(var.oid, oid);
    QCOMPARE(var.trap_oid, trap);

    // The P2 message is the forwarded body behind the code, byte for byte.
    QCOMPARE(MakeDynVarMessage(packet.mid(1)), packet);
    // Only the "set with trap" row gets here, as no other accepted row expects a trap oid. It has
    // every optional part, so writing it must reproduce the whole packet.
    if (var.code == 1 && !trap.isEmpty()) {
        QByteArray again;
        var.Write(again);
        QCOMPARE(again, packet);
    }
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below;
// without it the meta-object code would be missing at link time.
ZEDI_TEST_GUILESS_MAIN(TestP2Protocol)
#include "tst_p2protocol.moc"
