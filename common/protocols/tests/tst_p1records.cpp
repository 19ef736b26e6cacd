/*
 * Checks the P1 packet records against packets put together by hand with Wire. The table functions
 * fill a record, write it and pair the bytes with a hand-made expectation; a shared body compares
 * the two, then reads the expectation through the codec table and writes it again. Another table
 * feeds cut packets and wrong counts to the same readers and looks just at whether they accept
 * them. The remaining tests examine fields after a read or an assignment, where defaults, limits
 * and leftovers from earlier use would not show in a byte comparison. Rows name their record type
 * by string, so a type has to be in the codec table before a row can use it.
 */
#include <functional>

#include <QtTest>
#include "testsupport/testmain.h"

#include "protocols/p1/p1protocol.h"
#include "wirebuilder.h"

using namespace P1Protocol;

namespace {

// Reads a packet into a record of the named type and, when that worked, writes it again.
typedef std::function<bool(const QByteArray&, QByteArray&)> ReadWrite;

// A new record is made for each call, so nothing from an earlier packet can stand in for a field
// the reader skipped. Such a field goes back out with its default and shows up as a byte
// difference in bothWays(). When the read fails, out is left as it was.
template <typename T>
bool ReadThenWrite(const QByteArray& in, QByteArray& out)
{
    T rec;
    if (!T::Read(in, rec))
        return false;
    rec.Write(out);
    return true;
}

// The packet code is not enough to choose a record: 13 serves both P1ControlChannel and
// P1InfoChannel, and 0x8004 serves both P1IPDefineRequest and P1MSGGuiStatus. Rows therefore name
// the type. Looking up an unknown name with value() gives an empty std::function, and calling that
// throws, which is why the test bodies check contains() first.
const QHash<QString, ReadWrite>& Codecs()
{
    // Built on the first call and shared by the later ones, so the returned reference stays valid
    // for the whole run.
    static const QHash<QString, ReadWrite> codecs = {
        {"P1Ping", &ReadThenWrite<P1Ping>},
        {"P1UISetupRequest", &ReadThenWrite<P1UISetupRequest>},
        {"P1SetupApply", &ReadThenWrite<P1SetupApply>},
        {"P1MSGAddress", &ReadThenWrite<P1MSGAddress>},
        {"P1OperIndicatorCMD", &ReadThenWrite<P1OperIndicatorCMD>},
        {"P1ActivateChannel", &ReadThenWrite<P1ActivateChannel>},
        {"P1DeactivateChannel", &ReadThenWrite<P1DeactivateChannel>},
        {"P1ControlChannel", &ReadThenWrite<P1ControlChannel>},
        {"P1MuxChannel", &ReadThenWrite<P1MuxChannel>},
        {"P1CMDRadioInfo", &ReadThenWrite<P1CMDRadioInfo>},
        {"P1StatisticFix", &ReadThenWrite<P1StatisticFix>},
        {"P1CMDDevCtlChange", &ReadThenWrite<P1CMDDevCtlChange>},
        {"P1CMDGuiVersion", &ReadThenWrite<P1CMDGuiVersion>},
        {"P1CMDP2ForwardDynVar", &ReadThenWrite<P1CMDP2ForwardDynVar>},
        {"P1Result", &ReadThenWrite<P1Result>},
        {"P1UISetupChunk", &ReadThenWrite<P1UISetupChunk>},
        {"P1ConfigureOperation", &ReadThenWrite<P1ConfigureOperation>},
        {"P1StatusAddress", &ReadThenWrite<P1StatusAddress>},
        {"P1MSGNetworkStatus", &ReadThenWrite<P1MSGNetworkStatus>},
        {"P1StatusChannel", &ReadThenWrite<P1StatusChannel>},
        {"P1InfoChannel", &ReadThenWrite<P1InfoChannel>},
        {"P1MSGDevCtlStatus", &ReadThenWrite<P1MSGDevCtlStatus>},
        {"P1MSGDevCtlInfo", &ReadThenWrite<P1MSGDevCtlInfo>},
        {"P1MSGGuiStatusIndicator", &ReadThenWrite<P1MSGGuiStatusIndicator>},
        {"P1MSGGuiStatus", &ReadThenWrite<P1MSGGuiStatus>},
        {"P1SetupControlRequest", &ReadThenWrite<P1SetupControlRequest>},
        {"P1SetupControlReply", &ReadThenWrite<P1SetupControlReply>},
        {"P1UploadRequest", &ReadThenWrite<P1UploadRequest>},
        {"P1UploadReply", &ReadThenWrite<P1UploadReply>},
        {"P1AppControlRequest", &ReadThenWrite<P1AppControlRequest>},
        {"P1IPDefineRequest", &ReadThenWrite<P1IPDefineRequest>},
        {"P1ReferRequest", &ReadThenWrite<P1ReferRequest>},
        {"P1TolvanTunnel", &ReadThenWrite<P1TolvanTunnel>},
    };
    return codecs;
}

// Starting from an empty array means the result is this one record's packet. The bytes are taken
// at the moment of the call, so the caller may go on changing the same record for its next row.
template <typename T>
QByteArray Written(const T& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// One row of the both-ways table: what the record writes and what the layout says.
void Row(const char* name, const QString& type, const QByteArray& written, const QByteArray& expected)
{
    // The order has to follow the columns type, written, expected. The last two have the same
    // type, so Qt Test cannot notice if they are swapped. newRow() copies the name, so a temporary
    // string is enough for it.
    QTest::newRow(name) << type << written << expected;
}

// Base record for the control rows. The head code and the form are not set here, so the record's
// own defaults have to match the 13 and the 1 in SpHead(). The session has four different bytes,
// which makes a wrong byte order visible.
P1ControlChannel Sp(quint16 kind)
{
    P1ControlChannel rec;
    rec.head.cid = 9;
    rec.session = 0x0A0B0C0D;
    rec.param = kind;
    return rec;
}

// The bytes before the value block: head, form, session, kind. The cid and session repeat the
// numbers in Sp(); change them in both places or the control rows stop matching.
Wire SpHead(quint16 kind) { return Wire().head(13, 9).u8(1).u32(0x0A0B0C0D).u16(kind); }

// Base record for the info rows. The form is a parameter because the layout of INFO_RADIO_FLAGS
// depends on it; the other rows stay with form 2. InfoHead() has to use the same session, 77.
P1InfoChannel Info(quint16 kind, quint8 form = 2)
{
    P1InfoChannel rec;
    rec.form = form;
    rec.session = 77;
    rec.kind = kind;
    return rec;
}

Wire InfoHead(quint16 kind, quint8 form = 2) { return Wire().head(13).u8(form).u32(77).u16(kind); }

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. The class has no data members and no init or cleanup slots, so each test stands by
// itself and can be run alone.
class TestP1Records : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot with the same name without
    // that ending once for each row.
    void bothWays_data();
    void bothWays();
    void controlKindsBothWays_data();
    void controlKindsBothWays();
    void infoKindsBothWays_data();
    void infoKindsBothWays();
    void truncation_data();
    void truncation();
    void activateForms();
    void controlValueRules();
    void pingDefaults();
    void statusChannelOptionalTail();
    void infoAssignmentKeepsOtherKinds();
};

// Within a block the same record is changed step by step and written again for each row, so values
// set for one row are still there in the next. Several rows depend on this to show that a filled
// field stays out of the packet when the event, kind or flag does not call for it.
void TestP1Records::bothWays_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    {
        P1Ping r;
        r.head = {P1_PING, 5, 0};
        r.timeout = 30000;
        r.flags = 0x21;
        r.oper = "ivanov";
        r.roles = "ACC";
        Row("PING", "P1Ping", Written(r), Wire().head(0, 5).u16(30000).u8(0x21).str("ivanov").str("ACC"));
        // Empty roles end the packet after the operator; no zero count is written for them.
        r.roles.clear();
        Row("PING without roles", "P1Ping", Written(r), Wire().head(0, 5).u16(30000).u8(0x21).str("ivanov"));
    }
    {
        P1UISetupRequest r;
        r.head.cid = 3;
        Row("UI setup start", "P1UISetupRequest", Written(r), Wire().head(1, 3));
        // Without hasReceived the packet is the bare ten-byte head. Setting the flag adds the four
        // bytes of received.
        r.hasReceived = true;
        r.received = 30720;
        Row("UI setup ack", "P1UISetupRequest", Written(r), Wire().head(1, 3).u32(30720));
    }
    {
        P1SetupApply r;
        // The expectation spells the value as 2 instead of using the constant, so renumbering the
        // constants would make this row fail. The other expectations use plain numbers for the
        // same effect.
        r.setupType = SETUP_VOICES;
        Row("setup apply", "P1SetupApply", Written(r), Wire().head(2).u8(2));
    }
    {
        P1MSGAddress r;
        r.address = "sip:101@10.0.0.1";
        r.text = "hello";
        Row("SYS_MSG", "P1MSGAddress", Written(r), Wire().head(3).str("sip:101@10.0.0.1").str("hello"));
    }
    {
        P1OperIndicatorCMD r;
        r.set = 1;
        r.indicator = 5;
        Row("CFG", "P1OperIndicatorCMD", Written(r), Wire().head(5).u8(5));
        // set is not sent itself; it decides whether the indicator byte follows. The indicator is
        // still 5 here, yet the packet ends after the head. A reader gets set back from the
        // presence of that byte.
        r.set = 0;
        Row("CFG without flags", "P1OperIndicatorCMD", Written(r), Wire().head(5));
    }
    {
        P1ActivateChannel r;
        r.head.cid = 1;
        r.session = 0;
        r.channel = 12;
        r.caller = "101";
        r.called = "102";
        Row("SA form 1 bare", "P1ActivateChannel", Written(r), Wire().head(11, 1).u8(1).u32(0).u32(12).str("101").str("102"));
        // The bare form 1 packet ends after called, with the mode left at its default. Mode 2 adds
        // its one byte and nothing more.
        r.mode = 2;
        Row("SA form 1 mode", "P1ActivateChannel", Written(r),
            Wire().head(11, 1).u8(1).u32(0).u32(12).str("101").str("102").u8(2));
        // With mode 7, form 1 goes on after the mode byte: tolvan1, tolvan2, sixteen zero bytes,
        // then tolvan3. Form 2 below puts the three numbers side by side, so the two layouts
        // cannot share one piece of code for them.
        r.mode = 7;
        r.tolvan1 = 0x1111;
        r.tolvan2 = 0x2222;
        r.tolvan3 = 0x3333;
        Row("SA form 1 TOLVAN", "P1ActivateChannel", Written(r),
            Wire().head(11, 1).u8(1).u32(0).u32(12).str("101").str("102").u8(7).u16(0x1111).u16(0x2222)
                .raw(QByteArray(16, '\0')).u16(0x3333));
        // Form 2 has a fixed tail in which each field has its place. The tolvan numbers set for
        // the previous row go out again although the mode is now 5, and rst and the frequency are
        // written without ised, which form 1 needs for them.
        r.form = 2;
        r.mode = 5;
        r.reserved = 0xABCD;
        r.rst = 3;
        // The frequency field is seven raw bytes with no count in front. "118.100" has exactly
        // seven characters and fills it without padding.
        r.frequency = "118.100";
        // Ten one-byte slots, where 255 marks an unused one. The values 8, 0 and 18 become 08 00
        // 12 in the expected hex, followed by seven times ff.
        r.payloads = {{8, 0, 18, 255, 255, 255, 255, 255, 255, 255}};
        r.last = 0xDEADBEEF;
        Row("SA form 2", "P1ActivateChannel", Written(r),
            Wire().head(11, 1).u8(2).u32(0).u32(12).str("101").str("102").u8(5).u16(0xABCD).u8(3).raw("118.100")
                .u16(0x1111).u16(0x2222).u16(0x3333).raw(QByteArray::fromHex("080012ffffffffffffff")).u32(0xDEADBEEF));
    }
    {
        P1DeactivateChannel r;
        r.session = 44;
        r.releaseCause = 16;
        Row("SD", "P1DeactivateChannel", Written(r), Wire().head(12).u8(1).u32(44).u8(16));
        // The cause byte is dropped just when omitZeroCause is set and the cause is 0. The flag
        // with cause 16, and cause 0 without the flag, both still write the byte.
        r.omitZeroCause = true;
        Row("SD cause kept with omitZeroCause", "P1DeactivateChannel", Written(r), Wire().head(12).u8(1).u32(44).u8(16));
        r.releaseCause = 0;
        r.omitZeroCause = false;
        Row("SD zero cause written", "P1DeactivateChannel", Written(r), Wire().head(12).u8(1).u32(44).u8(0));
        // The GUI's form without the cause byte; it reads back as cause 0.
        r.omitZeroCause = true;
        // Compared on the spot and not added as a row: bothWays() would read this short packet
        // into a new record, and unless that record had omitZeroCause set too, writing it would
        // bring back a zero cause byte. A failing QCOMPARE returns from the function, so the rows
        // below would then be missing.
        QCOMPARE(Written(r).toHex(), Wire().head(12).u8(1).u32(44).bytes().toHex());
    }
    {
        P1MuxChannel r;
        r.session = 5;
        // An entry is a 32-bit id and a float, eight bytes, and the u16 before the entries counts
        // entries and not bytes.
        r.entries = {{6, -3.0f}, {7, 0.0f}};
        Row("MUX", "P1MuxChannel", Written(r), Wire().head(14).u8(2).u32(5).u16(2).u32(6).f32(-3.0f).u32(7).f32(0));
        // A set operation is one extra byte at the very end. The row above shows that it is left
        // out while the field has its default.
        r.operation = 2;
        Row("MUX with operation", "P1MuxChannel", Written(r),
            Wire().head(14).u8(2).u32(5).u16(2).u32(6).f32(-3.0f).u32(7).f32(0).u8(2));
        // A new record keeps the entries and the operation out of the form 1 row. Form 1 has two
        // lists of plain ids, each with its own count. The two bytes of 100 are not set here, so
        // they have to come from the record's defaults.
        P1MuxChannel m;
        m.form = 1;
        m.session = 5;
        m.listen = {1, 2};
        m.talk = {3};
        Row("MUX1", "P1MuxChannel", Written(m),
            Wire().head(14).u8(1).u32(5).u8(100).u8(100).u16(2).u32(1).u32(2).u16(1).u32(3));
    }
    {
        P1CMDRadioInfo r;
        r.radioFlags = 1;
        // 118.1 has no exact binary value, but both sides round the same float literal, so the
        // four bytes can be compared exactly.
        r.frequency = 118.1f;
        r.port = 5005;
        r.address = "192.0.2.7";
        Row("RADIO_INFO", "P1CMDRadioInfo", Written(r), Wire().head(15).u8(1).f32(118.1f).u16(5005).str("192.0.2.7"));
    }
    {
        P1StatisticFix r;
        r.flags = 0x42;
        r.chan_id = 0x01020304;
        // This number does not fit in 32 bits, so a start time shortened on its way through the
        // record would change the bytes.
        r.start = 1700000000123ull;
        r.dur = 65;
        r.button = "Tower";
        r.called = "sip:1@x";
        // The body begins with chan_id, then the flags byte.
        Row("STATS", "P1StatisticFix", Written(r),
            Wire().head(17).u32(0x01020304).u8(0x42).u64(1700000000123ull).u32(65).str("Tower").str("sip:1@x"));
    }
    {
        P1CMDDevCtlChange r;
        r.device = "Handset_#1";
        // The event chooses which fields form the value bytes. Event 0 sends no, min, max and val;
        // event 2 sends r, g, b and pos. In both cases the u16 in front is 4, the number of value
        // bytes.
        r.event = 0;
        r.no = 1;
        r.min = 2;
        r.max = 200;
        r.val = 90;
        Row("DEV_CTL encoder", "P1CMDDevCtlChange", Written(r),
            Wire().head(18).str("Handset_#1").u8(0).u16(4).u8(1).u8(2).u8(200).u8(90));
        r.event = 2;
        r.r = 10;
        r.g = 20;
        r.b = 30;
        r.pos = 4;
        Row("DEV_CTL colour", "P1CMDDevCtlChange", Written(r),
            Wire().head(18).str("Handset_#1").u8(2).u16(4).u8(10).u8(20).u8(30).u8(4));
        // Event 9 has no value layout, so the count is written as 0 and nothing follows, although
        // the fields for both other layouts are still filled in.
        r.event = 9;
        Row("DEV_CTL other event", "P1CMDDevCtlChange", Written(r), Wire().head(18).str("Handset_#1").u8(9).u16(0));
    }
    {
        P1CMDGuiVersion r;
        r.major = 3;
        r.minor = 2;
        r.patch = 1;
        r.build = 0x1234;
        r.is64bit = 1;
        r.debug = 0;
        r.status = 9;
        Row("VER", "P1CMDGuiVersion", Written(r), Wire().head(19).u8(3).u8(2).u8(1).u16(0x1234).u8(1).u8(0).u8(9));
    }
    {
        P1CMDP2ForwardDynVar r;
        // The code is replaced by hand and goes out as 0x8014, which is 20 with the top bit set.
        // The truncation table reads the same record under plain 20. The reader has to keep the
        // code it found, or the rewritten packet would differ. The body follows raw, without a
        // count.
        r.head.code = P1_P2_FORWARD_L1;
        r.body = QByteArray::fromHex("0102");
        Row("P2 forward", "P1CMDP2ForwardDynVar", Written(r), Wire().head(0x8014).u8(1).u8(2));
    }
    {
        P1Result r;
        r.head = {P1_RESULT, 8, 0};
        r.result = 5;
        // This expectation is spelled out in hex, so it does not depend on Wire. The head is ten
        // bytes, low byte first: 03 00 is the code, 08 00 the cid, and six zero bytes follow. The
        // result takes four bytes, and the text runs to the end of the packet without a count. The
        // row also fixes the wording that ResultText(5) returns.
        r.text = ResultText(5).toUtf8();
        Row("result 5", "P1Result", Written(r),
            QByteArray::fromHex("03000800000000000000" "05000000") + "CONTROL INTERFACE IS NOT ACCESSIBLE");
    }
    {
        P1UISetupChunk r;
        r.chunkNumber = 2;
        r.chunkCount = 3;
        // 70000 needs more than 16 bits, so the row would fail if the size were cut to two bytes.
        // The data after it has no count; the reader takes what is left of the packet.
        r.totalSize = 70000;
        r.data = "abc";
        Row("UI chunk", "P1UISetupChunk", Written(r), Wire().head(1).u32(2).u32(3).u32(70000).raw("abc"));
    }
    {
        P1ConfigureOperation r;
        r.setupType = 1;
        r.status = 1;
        Row("configure operation", "P1ConfigureOperation", Written(r), Wire().head(2).u8(1).u8(1));
    }
    {
        P1StatusAddress r;
        r.address = "sip:5@h";
        r.status = AS_BLOCKED;
        // There are always four texts and their position gives them meaning, so an empty one is
        // still sent as a zero count. This differs from the trailing roles of PING, which vanish
        // when empty.
        r.texts = {{"a", "", "c", ""}};
        Row("address status", "P1StatusAddress", Written(r),
            Wire().head(4).str("sip:5@h").u8(7).str("a").str("").str("c").str(""));
    }
    {
        P1MSGNetworkStatus r;
        // Same pattern as the forwarded packet: 0x8006 is 6 with the top bit set, and the
        // truncation table reads this record under plain 6.
        r.head.code = P1_NETWORK_STATUS_L1;
        r.hwAddress = "00:11:22:33:44:55";
        r.name = "eth0";
        r.flags = 0x23;
        Row("network status", "P1MSGNetworkStatus", Written(r),
            Wire().head(0x8006).str("00:11:22:33:44:55").str("eth0").u8(0x23));
    }
    {
        P1StatusChannel r;
        r.session = 21;
        r.channel = 4;
        r.mediaStatus = CS_ERROR;
        r.me = "10.0.0.1:4000";
        r.sigStatus = CS_UP;
        r.cause = 16;
        r.caller = "1";
        r.called = "2";
        r.mixer = {{22, 1.5f}};
        // A session without a mode still sends the tail, with mode 0 and the defaults.
        Row("session status, no mode", "P1StatusChannel", Written(r),
            Wire().head(11).u8(2).u32(21).u32(4).u8(8).sstr("10.0.0.1:4000").u8(2).u8(16).str("1").str("2").u16(1)
                .u32(22).f32(1.5f).u8(0).raw(QByteArray(10, '\xff')).raw(QByteArray(10, '\xff')).u32(0).u32(0));
        // The layout is the same as in the row before, now with real values in the tail. Setting
        // list1[0] to 8 leaves the other nine slots at the unused value 255, which gives 08
        // followed by nine times ff.
        r.hasMode = true;
        r.mode = 4;
        r.list1[0] = 8;
        r.value1 = 1;
        r.value2 = 2;
        Row("session status, mode", "P1StatusChannel", Written(r),
            Wire().head(11).u8(2).u32(21).u32(4).u8(8).sstr("10.0.0.1:4000").u8(2).u8(16).str("1").str("2").u16(1)
                .u32(22).f32(1.5f).u8(4).raw(QByteArray::fromHex("08ffffffffffffffffff")).raw(QByteArray(10, '\xff'))
                .u32(1).u32(2));
        // Form 1 replaces the mixer entries with two counted id lists and has no mode tail. The
        // second of the four zero bytes is the empty me string: its count takes one byte, while
        // caller and called have two-byte counts.
        P1StatusChannel l;
        l.form = 1;
        l.session = 21;
        l.listen = {30};
        Row("session status, lists", "P1StatusChannel", Written(l),
            Wire().head(11).u8(1).u32(21).u32(0).u8(0).u8(0).u8(0).u8(0).str("").str("").u16(1).u32(30).u16(0));
    }
    {
        P1MSGDevCtlStatus r;
        r.status = 1;
        r.device = "PTT_pedal_interface";
        Row("device control status", "P1MSGDevCtlStatus", Written(r), Wire().head(14).u8(1).str("PTT_pedal_interface"));
    }
    {
        P1MSGDevCtlInfo r;
        r.device = "Speaker_#1";
        r.event = 0;
        r.values = QByteArray::fromHex("0102030405");
        Row("device control info, five values", "P1MSGDevCtlInfo", Written(r),
            Wire().head(15).str("Speaker_#1").u8(0).u16(5).raw(QByteArray::fromHex("0102030405")));
        // The count follows the length of values: five bytes gave 5 above, one byte gives 1 here.
        // The event does not force it to four, unlike in P1CMDDevCtlChange.
        r.event = 2;
        r.values = QByteArray::fromHex("07");
        Row("device control info, event 2", "P1MSGDevCtlInfo", Written(r),
            Wire().head(15).str("Speaker_#1").u8(2).u16(1).u8(7));
    }
    {
        P1MSGGuiStatusIndicator r;
        r.head.mid = 3;
        r.kind = GI_REFER;
        r.text = "sip:7@h";
        r.text2 = "desc";
        Row("indicator", "P1MSGGuiStatusIndicator", Written(r), Wire().head(20, 0, 3).u8(2).str("sip:7@h").str("desc"));
        r.text2.clear();
        // An empty second text ends the packet right after the first text.
        Row("indicator, one text", "P1MSGGuiStatusIndicator", Written(r), Wire().head(20, 0, 3).u8(2).str("sip:7@h"));
    }
    {
        P1MSGGuiStatus r;
        r.status = 0x51;
        r.oper = "op";
        r.roles = "r1";
        Row("GUI status", "P1MSGGuiStatus", Written(r), Wire().head(0x8004).u8(0x51).str("op").str("r1"));
        // As with PING, empty roles are left out together with their count.
        r.roles.clear();
        Row("GUI status without roles", "P1MSGGuiStatus", Written(r), Wire().head(0x8004).u8(0x51).str("op"));
    }
    {
        P1SetupControlRequest r;
        r.setupType = 1;
        r.operation = 3;
        r.name = "uiConfiguration.ui";
        Row("setup control", "P1SetupControlRequest", Written(r),
            Wire().head(0x8001).u8(1).u8(3).str("uiConfiguration.ui"));
        // Request and reply share code 0x8001 but have different bodies, so a reader has to know
        // which side sent the packet. The upload pair below does the same with 0x8002.
        P1SetupControlReply a;
        a.version = 17;
        Row("setup control reply", "P1SetupControlReply", Written(a), Wire().head(0x8001).u32(17));
    }
    {
        P1UploadRequest r;
        r.setupType = 2;
        r.version = 5;
        r.chunkIndex = 1;
        r.chunkCount = 2;
        r.fileSize = 5000;
        // The file data is the rest of the packet and has no count of its own; the five numbers
        // before it have a fixed size, so the reader knows where it begins.
        r.data = QByteArray(10, 'z');
        Row("upload", "P1UploadRequest", Written(r),
            Wire().head(0x8002).u8(2).u32(5).u32(1).u32(2).u32(5000).raw(QByteArray(10, 'z')));
        P1UploadReply a;
        a.setupType = 2;
        a.received = 4096;
        a.fileIndex = 1;
        Row("upload reply", "P1UploadReply", Written(a), Wire().head(0x8002).u8(2).u32(4096).u32(1));
    }
    {
        P1AppControlRequest r;
        r.action = 5;
        r.argument = "1";
        Row("application control", "P1AppControlRequest", Written(r), Wire().head(0x8003).u8(5).str("1"));
        P1IPDefineRequest i;
        i.address = "10.1.1.5";
        i.intf = "bond0";
        Row("IP define", "P1IPDefineRequest", Written(i), Wire().head(0x8004).str("10.1.1.5").str("bond0"));
        P1ReferRequest f;
        f.kind = 1;
        f.target = "sip:9@h";
        f.description = "go";
        Row("refer", "P1ReferRequest", Written(f), Wire().head(0x8005).u8(1).str("sip:9@h").str("go"));
    }
    {
        P1TolvanTunnel t;
        t.kind = TOLVAN_SESLIST;
        t.hasUser = true;
        t.user = 300;
        Row("tunnel session list", "P1TolvanTunnel", Written(t), Wire().head(0x801E).u8(0).u16(300));
        // The kind decides what follows. A session list carries the 16-bit user when hasUser is
        // set, and a message carries a whole inner packet, its own ten-byte head included. The
        // user is still set here and is not written.
        t.kind = TOLVAN_L0_SENDMSG;
        t.embedded = Wire().head(3, 4).str("a").str("b");
        Row("tunnel message", "P1TolvanTunnel", Written(t),
            Wire().head(0x801E).u8(1).raw(Wire().head(3, 4).str("a").str("b")));
    }
}

// Also the body for the control and info tables, so their columns need the same names and types as
// in bothWays_data().
void TestP1Records::bothWays()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);

    // Hex text makes a mismatch readable in the log. Once this line passes, written and expected
    // are the same, so the read below tests the record's own output as well as the hand-made
    // packet.
    QCOMPARE(written.toHex(), expected.toHex());
    QVERIFY2(Codecs().contains(type), qPrintable(type));
    QByteArray again;
    // The second half checks the reader: a field that was read wrongly or dropped changes the
    // bytes when the record is written again.
    QVERIFY(Codecs().value(type)(expected, again));
    QCOMPARE(again.toHex(), expected.toHex());
}

// A control packet is SpHead() plus a value block: a two-byte count and then the fields of that
// kind. For the first row the fields are 11, 1 and 120, four bytes, so the block is 04 00 0b 01 78
// 00.
void TestP1Records::controlKindsBothWays_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    P1ControlChannel r = Sp(SP_DTMF_TRANSLATE);
    r.dtmfCode = 11;
    r.dtmfMode = 1;
    r.dtmfDuration = 120;
    Row("0 DTMF_TRANSLATE", "P1ControlChannel", Written(r), SpHead(0).block(Wire().u8(11).u8(1).u16(120)));
    // These kinds share one layout, a single radioFlags byte, so the count in front of it is 1.
    for (quint16 kind : {1, 6, 8, 9, 10, 25}) {
        r = Sp(kind);
        r.radioFlags = 0x31;
        // The temporary string behind qPrintable() lives until the end of this statement, which
        // covers the newRow() call inside Row() that copies it.
        Row(qPrintable(QStringLiteral("%1 radio flags").arg(kind)), "P1ControlChannel", Written(r),
            SpHead(kind).block(Wire().u8(0x31)));
    }
    r = Sp(SP_RADIO_MODIFY);
    r.radioChan = 3;
    r.radioFreq = 121.5f;
    Row("2 RADIO_MODIFY (float frequency)", "P1ControlChannel", Written(r), SpHead(2).block(Wire().u32(3).f32(121.5f)));
    r = Sp(SP_MEDIA_MODIFY);
    r.mediaFlags = 4;
    Row("3 MEDIA_MODIFY", "P1ControlChannel", Written(r), SpHead(3).block(Wire().u8(4)));
    r = Sp(SP_REFER);
    // A string inside a value keeps its own count. "sip:5@h" has 7 bytes, so the inner count is 7
    // and the count of the block is 9.
    r.forwardAddr = "sip:5@h";
    Row("4 REFER", "P1ControlChannel", Written(r), SpHead(4).block(Wire().str("sip:5@h")));
    r = Sp(SP_VOICE_LEVEL);
    r.playLevel = -6.0f;
    r.talkLevel = 0.0f;
    Row("5 VOICE_LEVEL", "P1ControlChannel", Written(r), SpHead(5).block(Wire().f32(-6.0f).f32(0)));
    r = Sp(SP_RADIO_RESERVE);
    r.intf = 2;
    r.chan = 3;
    Row("7 RADIO_RESERVE", "P1ControlChannel", Written(r), SpHead(7).block(Wire().u8(2).u8(3)));
    r = Sp(SP_RADIO_SELCAL);
    r.radioFlags = 0x21;
    r.forwardAddr = "AB-CD";
    Row("11 RADIO_SELCAL", "P1ControlChannel", Written(r), SpHead(11).block(Wire().u8(0x21).str("AB-CD")));
    r = Sp(SP_FILE_OPERATION);
    r.fileName = "voice.wav";
    Row("12 FILE_OPERATION", "P1ControlChannel", Written(r), SpHead(12).block(Wire().str("voice.wav")));
    r = Sp(SP_FILE_SEEK);
    r.filePos = 123456;
    Row("13 FILE_SEEK", "P1ControlChannel", Written(r), SpHead(13).block(Wire().u32(123456)));
    for (quint16 kind : {14, 15}) {
        r = Sp(kind);
        r.mode = 1;
        Row(qPrintable(QStringLiteral("%1 mode").arg(kind)), "P1ControlChannel", Written(r), SpHead(kind).block(Wire().u8(1)));
    }
    r = Sp(SP_RADIO_STANDBY);
    r.standby = 2;
    Row("16 RADIO_STANDBY", "P1ControlChannel", Written(r), SpHead(16).block(Wire().u8(2)));
    r = Sp(SP_BUTTON_RGB);
    r.red = 1;
    r.green = 2;
    r.blue = 3;
    r.button = 4;
    Row("17 BUTTON_RGB", "P1ControlChannel", Written(r), SpHead(17).block(Wire().u8(1).u8(2).u8(3).u8(4)));
    for (quint16 kind : {18, 19}) {
        r = Sp(kind);
        r.encoder = 0x12;
        r.encoderValue = {{5, 6, 7}};
        Row(qPrintable(QStringLiteral("%1 ENCODER_VALUE").arg(kind)), "P1ControlChannel", Written(r),
            SpHead(kind).block(Wire().u8(0x12).u8(5).u8(6).u8(7)));
    }
    // A kind that belongs to the table but has no fields still writes its block, as a count of 0.
    // Compare kind 30 at the end, where the block itself is absent.
    r = Sp(SP_MUTE);
    Row("20 MUTE", "P1ControlChannel", Written(r), SpHead(20).block(Wire()));
    r = Sp(SP_VAD);
    // The field widths are 1, 2, 2, 1 and 1, seven bytes in the block. The values of the two wide
    // fields exceed 255, so writing them as single bytes would be noticed.
    r.vadFlags = 3;
    r.vadParam1 = 500;
    r.vadParam2 = 600;
    r.vadParam3 = 7;
    r.vadParam4 = 8;
    Row("21 VAD", "P1ControlChannel", Written(r), SpHead(21).block(Wire().u8(3).u16(500).u16(600).u8(7).u8(8)));
    r = Sp(SP_PCM);
    r.pcmOn = 1;
    // This has to lie between 20 and 2000. The reader moves other durations to those limits, as
    // controlValueRules() shows, and the packet written again would then differ from the expected
    // one.
    r.pcmDuration = 40;
    Row("22 PCM", "P1ControlChannel", Written(r), SpHead(22).block(Wire().u8(1).u16(40)));
    r = Sp(SP_MSG);
    // The message contains a zero byte, so its length is passed explicitly. Without the 3,
    // QByteArray would stop at the zero and hold a single byte.
    r.msg = QByteArray("\x01\x00\x02", 3);
    Row("23 MSG", "P1ControlChannel", Written(r), SpHead(23).block(Wire().str(QByteArray("\x01\x00\x02", 3))));
    r = Sp(SP_ECHO);
    r.echoMode = 6;
    Row("24 ECHO", "P1ControlChannel", Written(r), SpHead(24).block(Wire().u8(6)));
    // A kind past the known ones is written without a block, not even a zero count, and has to be
    // read back without one too.
    r = Sp(30);
    Row("30 beyond the table", "P1ControlChannel", Written(r), SpHead(30));
}

void TestP1Records::controlKindsBothWays() { bothWays(); }

void TestP1Records::infoKindsBothWays_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    P1InfoChannel r = Info(INFO_DTMF);
    r.dtmf = 14;
    r.dtmfMode = 1;
    r.dtmfDur = 80;
    Row("0 DTMF_INFO", "P1InfoChannel", Written(r), InfoHead(0).block(Wire().u8(14).u8(1).u16(80)));
    // Assigning a P1InfoChannel takes over the payload of the new kind and keeps those of other
    // kinds, as infoAssignmentKeepsOtherKinds() shows. So r collects values from the rows before,
    // and the rows count on Write() sending the fields of the current kind alone.
    r = Info(INFO_RADIO_FLAGS, 1);
    r.radioFlags = 9;
    Row("1 RADIO_FLAGS form 1", "P1InfoChannel", Written(r), InfoHead(1, 1).block(Wire().u8(9)));
    // The same kind grows with the form: form 1 sends one flags byte, form 2 adds a second flags
    // byte and the 16-bit li, four bytes together.
    r = Info(INFO_RADIO_FLAGS, 2);
    r.radioFlags = 9;
    r.radioFlags2 = 0x41;
    r.li = 3;
    Row("1 RADIO_FLAGS form 2", "P1InfoChannel", Written(r), InfoHead(1).block(Wire().u8(9).u8(0x41).u16(3)));
    r = Info(INFO_RADIO_INFO);
    r.ch = 2;
    r.frq = 118.1f;
    r.sql = 1;
    r.rte = 0;
    Row("2 RADIO_INFO (float frequency)", "P1InfoChannel", Written(r),
        InfoHead(2).block(Wire().u32(2).f32(118.1f).u8(1).u8(0)));
    r = Info(INFO_RADIO_QUALITY);
    r.q = 0.75f;
    Row("3 RADIO_QUALITY", "P1InfoChannel", Written(r), InfoHead(3).block(Wire().f32(0.75f)));
    r = Info(INFO_PLAYER);
    r.playerFlags = 2;
    Row("4 PLAYER_INFO", "P1InfoChannel", Written(r), InfoHead(4).block(Wire().u8(2)));
    r = Info(INFO_HOLD);
    r.hold = 1;
    Row("5 HOLD_INFO", "P1InfoChannel", Written(r), InfoHead(5).block(Wire().u8(1)));
    r = Info(INFO_MEDIA_POWER);
    r.plr = -20.0f;
    r.tlr = -10.5f;
    Row("6 MEDIA_POWER", "P1InfoChannel", Written(r), InfoHead(6).block(Wire().f32(-20.0f).f32(-10.5f)));
    r = Info(INFO_GW_RC);
    r.rcIntf = 1;
    r.rcChan = 2;
    Row("7 GW_RC_INFO", "P1InfoChannel", Written(r), InfoHead(7).block(Wire().u8(1).u8(2)));
    r = Info(INFO_RADIO_SELCAL);
    r.callid = "AB-CD";
    Row("8 RADIO_SELCAL", "P1InfoChannel", Written(r), InfoHead(8).block(Wire().str("AB-CD")));
    r = Info(INFO_FILE);
    r.fileSize = 5000;
    r.fileOperation = 2;
    r.fileName = "rec.wav";
    Row("9 FILE_INFO", "P1InfoChannel", Written(r), InfoHead(9).block(Wire().u32(5000).u8(2).str("rec.wav")));
    r = Info(INFO_STANDBY);
    r.standbyC = 1;
    r.standbyGrp = 4;
    Row("10 STANDBY_INFO", "P1InfoChannel", Written(r), InfoHead(10).block(Wire().u8(1).u8(4)));
    r = Info(INFO_BUTTON_SET);
    // The byte before the entries counts entries, not bytes. A button entry takes two bytes, so
    // these four bytes give a count of 2. An encoder entry takes three, so the three bytes in the
    // next row give 1.
    r.buttonEntries = QByteArray::fromHex("01020304");
    Row("11 BUTTON_SET_INFO", "P1InfoChannel", Written(r), InfoHead(11).block(Wire().u8(2).raw(QByteArray::fromHex("01020304"))));
    r = Info(INFO_ENCODER_SET);
    r.encoderEntries = QByteArray::fromHex("010203");
    Row("12 ENCODER_SET_INFO", "P1InfoChannel", Written(r), InfoHead(12).block(Wire().u8(1).raw(QByteArray::fromHex("010203"))));
    r = Info(INFO_BUTTON_STATUS);
    r.buttonId = 3;
    r.buttonFlags = 4;
    Row("13 BUTTON_STATUS without colour", "P1InfoChannel", Written(r), InfoHead(13).block(Wire().u8(3).u8(4)));
    // The colour is sent as three bytes or not at all. The zero for g is written like the others,
    // so it is the flag and not the values that marks a colour as present.
    r.colourPresent = true;
    r.r = 255;
    r.g = 0;
    r.b = 7;
    Row("13 BUTTON_STATUS with colour", "P1InfoChannel", Written(r),
        InfoHead(13).block(Wire().u8(3).u8(4).u8(255).u8(0).u8(7)));
    r = Info(INFO_ENCODER_STATUS);
    r.encoderStatus = {{1, 2, 3, 4}};
    Row("14 ENCODER_STATUS", "P1InfoChannel", Written(r), InfoHead(14).block(Wire().u8(1).u8(2).u8(3).u8(4)));
    const quint16 singles[] = {INFO_POWER_STATUS, INFO_DISPLAY_STATUS, INFO_DEV_PLACE_STATUS, INFO_ENCODER_CLICK,
                               INFO_MUTE_CLICK, INFO_VAD};
    for (quint16 kind : singles) {
        r = Info(kind);
        // Each of these kinds has its own one-byte field. Setting them all lets one loop serve the
        // six kinds, and using the kind number as the value gives each row a different byte.
        r.powerInd = r.displayInd = r.placeInd = r.encoderClick = r.muteClick = r.vad = quint8(kind);
        Row(qPrintable(QStringLiteral("%1 %2").arg(kind).arg(InfoKindText(kind))), "P1InfoChannel", Written(r),
            InfoHead(kind).block(Wire().u8(kind)));
    }
    r = Info(INFO_REFER_STATUS);
    r.referState = 2;
    r.referAddr = "sip:1@h";
    r.referDesc = "ok";
    Row("21 REFER_STATUS", "P1InfoChannel", Written(r), InfoHead(21).block(Wire().u8(2).str("sip:1@h").str("ok")));
    r = Info(INFO_PCM_VOICE);
    // The voice bytes have a count inside the block as well: the inner one is 160 and that of the
    // block 162.
    r.voice = QByteArray(160, '\xd5');
    Row("22 PCM_VOICE", "P1InfoChannel", Written(r), InfoHead(22).block(Wire().str(QByteArray(160, '\xd5'))));
    r = Info(INFO_TOLVAN_USER);
    r.tolvanRef = "ref";
    r.tolvanId = 12;
    Row("23 TOLVAN_USER short", "P1InfoChannel", Written(r), InfoHead(23).block(Wire().str("ref").u16(12)));
    // Protocol and port are added together after the id when this flag is set; the short row above
    // ends right after tolvanId.
    r.tolvanProtocolPresent = true;
    r.tolvanProtocol = 1;
    r.tolvanPort = 2000;
    Row("23 TOLVAN_USER long", "P1InfoChannel", Written(r), InfoHead(23).block(Wire().str("ref").u16(12).u8(1).u16(2000)));
    r = Info(INFO_MSG);
    r.msg = "text";
    Row("24 MSG", "P1InfoChannel", Written(r), InfoHead(24).block(Wire().str("text")));
    r = Info(40);
    Row("40 beyond the table", "P1InfoChannel", Written(r), InfoHead(40));
}

void TestP1Records::infoKindsBothWays() { bothWays(); }

// Many rows come in pairs around a limit: a count equal to the bytes left is accepted, the same
// packet with a count one higher is refused. The calls to bytes() are needed because newRow()
// wants the exact column type, while Row() converts a Wire through its QByteArray parameter.
void TestP1Records::truncation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("ok");

    // A string, block or list whose count runs past the end fails the decode, as does a
    // fixed-size item past the end; a trailing field that may be left out may be absent.
    QTest::newRow("head only, nine bytes") << "P1Ping" << Wire().head(0).bytes().left(9) << false;
    // Everything after the head of a PING may be absent; pingDefaults() shows which values are
    // filled in.
    QTest::newRow("PING head only") << "P1Ping" << Wire().head(0).bytes() << true;
    QTest::newRow("SYS_MSG text missing") << "P1MSGAddress" << Wire().head(3).str("a").bytes() << false;
    QTest::newRow("SYS_MSG text count too large") << "P1MSGAddress" << Wire().head(3).str("a").u16(50).raw("xy").bytes() << false;
    QTest::newRow("SYS_MSG text up to the end") << "P1MSGAddress" << Wire().head(3).str("a").u16(2).raw("xy").bytes() << true;
    QTest::newRow("SYS_MSG text one past the end") << "P1MSGAddress" << Wire().head(3).str("a").u16(3).raw("xy").bytes() << false;
    QTest::newRow("PING operator and roles up to the end")
        << "P1Ping" << Wire().head(0).u16(1).u8(0).str("op").u16(2).raw("ab").bytes() << true;
    QTest::newRow("PING roles one past the end") << "P1Ping" << Wire().head(0).u16(1).u8(0).str("op").u16(3).raw("ab").bytes() << false;
    QTest::newRow("PING operator one past the end") << "P1Ping" << Wire().head(0).u16(1).u8(0).u16(3).raw("ab").bytes() << false;
    QTest::newRow("setup apply head only") << "P1SetupApply" << Wire().head(2).bytes() << false;
    QTest::newRow("SD without cause") << "P1DeactivateChannel" << Wire().head(12).u8(1).u32(4).bytes() << true;
    QTest::newRow("SD session cut") << "P1DeactivateChannel" << Wire().head(12).u8(1).u16(4).bytes() << false;
    QTest::newRow("SA called missing") << "P1ActivateChannel" << Wire().head(11).u8(1).u32(0).u32(1).str("a").bytes() << false;
    // The tail is complete up to the payloads, but two of the four bytes of last are missing. Form
    // 2 refuses that, while form 1 accepts a frequency that was cut short, as activateForms()
    // shows.
    QTest::newRow("SA form 2 without last") << "P1ActivateChannel"
        << Wire().head(11).u8(2).u32(0).u32(1).str("a").str("b").u8(0).u16(0).u8(0).raw(QByteArray(7, '\0')).u16(0)
               .u16(0).u16(0).raw(QByteArray(10, '\xff')).u16(0).bytes()
        << false;
    // A form other than 1 or 2 is accepted and ends after the fields common to the forms. The MUX
    // row with form 7 follows the same rule and ends after the session.
    QTest::newRow("SA form 3 ends after called") << "P1ActivateChannel" << Wire().head(11).u8(3).u32(0).u32(1).str("a").str("b").bytes() << true;
    QTest::newRow("SP value block missing") << "P1ControlChannel" << Wire().head(13).u8(1).u32(1).u16(1).bytes() << false;
    QTest::newRow("SP RADIO_MODIFY short value") << "P1ControlChannel" << SpHead(2).block(Wire().u32(3)).bytes() << false;
    QTest::newRow("SP REFER string up to the block's end") << "P1ControlChannel" << SpHead(4).block(Wire().u16(2).raw("ab")).bytes() << true;
    // The block holds four bytes: an inner count of 3 and the two letters. The inner count asks
    // for one byte more than the block has left.
    QTest::newRow("SP REFER string past the block's end") << "P1ControlChannel" << SpHead(4).block(Wire().u16(3).raw("ab")).bytes() << false;
    QTest::newRow("SP value count larger than rest") << "P1ControlChannel" << SpHead(1).u16(4).u8(1).bytes() << false;
    // The on/off byte is required, whereas the duration after it may be missing, which
    // controlValueRules() covers.
    QTest::newRow("SP PCM flag missing") << "P1ControlChannel" << SpHead(22).block(Wire()).bytes() << false;
    QTest::newRow("MUX count 2, one entry") << "P1MuxChannel" << Wire().head(14).u8(2).u32(5).u16(2).u32(6).f32(0).bytes() << false;
    QTest::newRow("MUX1 talk list missing") << "P1MuxChannel" << Wire().head(14).u8(1).u32(5).u8(100).u8(100).u16(0).bytes() << false;
    QTest::newRow("MUX1 talk list up to the end") << "P1MuxChannel" << Wire().head(14).u8(1).u32(5).u8(100).u8(100).u16(0).u16(1).u32(1).bytes() << true;
    // A count of 3 needs twelve bytes of ids, and four are there.
    QTest::newRow("MUX1 talk list short") << "P1MuxChannel" << Wire().head(14).u8(1).u32(5).u8(100).u8(100).u16(0).u16(3).u32(1).bytes() << false;
    QTest::newRow("MUX form 7 ends after session") << "P1MuxChannel" << Wire().head(14).u8(7).u32(5).bytes() << true;
    QTest::newRow("RADIO_INFO address missing") << "P1CMDRadioInfo" << Wire().head(15).u8(1).f32(1).u16(5).bytes() << false;
    QTest::newRow("RADIO_INFO port cut") << "P1CMDRadioInfo" << Wire().head(15).u8(1).f32(1).u8(5).bytes() << false;
    QTest::newRow("STATS called missing") << "P1StatisticFix" << Wire().head(17).u32(1).u8(0).u64(0).u32(0).str("b").bytes() << false;
    QTest::newRow("STATS start cut") << "P1StatisticFix" << Wire().head(17).u32(1).u8(0).u32(0).bytes() << false;
    // Both this packet and the next announce four value bytes and bring three. Event 0 is accepted
    // without its last value, event 1 is refused, so the announced count alone does not decide the
    // result.
    QTest::newRow("DEV_CTL event 0 without val") << "P1CMDDevCtlChange" << Wire().head(18).str("d").u8(0).u16(4).u8(1).u8(2).u8(3).bytes() << true;
    QTest::newRow("DEV_CTL event 1 without pos") << "P1CMDDevCtlChange" << Wire().head(18).str("d").u8(1).u16(4).u8(1).u8(2).u8(3).bytes() << false;
    QTest::newRow("DEV_CTL count missing") << "P1CMDDevCtlChange" << Wire().head(18).str("d").u8(5).bytes() << false;
    QTest::newRow("VER status missing") << "P1CMDGuiVersion" << Wire().head(19).u8(3).u8(2).u8(1).u16(1).u8(1).u8(0).bytes() << false;
    QTest::newRow("P2 forward head only") << "P1CMDP2ForwardDynVar" << Wire().head(20).bytes() << true;
    QTest::newRow("result code cut") << "P1Result" << Wire().head(3).u16(5).bytes() << false;
    QTest::newRow("address status text 4 missing") << "P1StatusAddress" << Wire().head(4).str("a").u8(0).str("").str("").str("").bytes() << false;
    QTest::newRow("network status flags missing") << "P1MSGNetworkStatus" << Wire().head(6).str("").str("").bytes() << false;
    // A mixer entry is an id and a float. Here the count promises one entry and the packet ends
    // after its id.
    QTest::newRow("session status mixer entry cut") << "P1StatusChannel"
        << Wire().head(11).u8(2).u32(1).u32(1).u8(0).sstr("").u8(0).u8(0).str("").str("").u16(1).u32(5).bytes() << false;
    QTest::newRow("info RADIO_FLAGS form 2 one byte") << "P1InfoChannel" << InfoHead(1).block(Wire().u8(1)).bytes() << false;
    // Two button entries would need four bytes after the count, but the block has two.
    QTest::newRow("info BUTTON_SET short") << "P1InfoChannel" << InfoHead(11).block(Wire().u8(2).u8(1).u8(2)).bytes() << false;
    // After id and flags the block may end or hold a full colour. One or two colour bytes are
    // refused instead of being read as no colour.
    QTest::newRow("info BUTTON_STATUS one colour byte") << "P1InfoChannel" << InfoHead(13).block(Wire().u8(3).u8(4).u8(9)).bytes() << false;
    QTest::newRow("info BUTTON_STATUS two colour bytes") << "P1InfoChannel" << InfoHead(13).block(Wire().u8(3).u8(4).u8(9).u8(8)).bytes() << false;
    QTest::newRow("info REFER_STATUS desc missing") << "P1InfoChannel" << InfoHead(21).block(Wire().u8(1).str("a")).bytes() << false;
    QTest::newRow("device control info event 1 short") << "P1MSGDevCtlInfo" << Wire().head(15).str("d").u8(1).u16(4).u8(1).bytes() << false;
    QTest::newRow("indicator text missing") << "P1MSGGuiStatusIndicator" << Wire().head(20).u8(1).bytes() << false;
    // The second text may be missing altogether, but once its count is there the text has to be
    // complete.
    QTest::newRow("indicator second text up to the end") << "P1MSGGuiStatusIndicator" << Wire().head(20).u8(1).str("a").u16(1).raw("b").bytes() << true;
    QTest::newRow("indicator second text one past") << "P1MSGGuiStatusIndicator" << Wire().head(20).u8(1).str("a").u16(2).raw("b").bytes() << false;
    QTest::newRow("GUI status roles up to the end") << "P1MSGGuiStatus" << Wire().head(19).u8(1).str("op").u16(1).raw("r").bytes() << true;
    QTest::newRow("GUI status roles one past") << "P1MSGGuiStatus" << Wire().head(19).u8(1).str("op").u16(2).raw("r").bytes() << false;
    QTest::newRow("app control without argument") << "P1AppControlRequest" << Wire().head(0x8003).u8(2).bytes() << true;
    QTest::newRow("app control argument up to the end") << "P1AppControlRequest" << Wire().head(0x8003).u8(2).u16(2).raw("ab").bytes() << true;
    QTest::newRow("app control argument one past") << "P1AppControlRequest" << Wire().head(0x8003).u8(2).u16(3).raw("ab").bytes() << false;
    QTest::newRow("app control without action") << "P1AppControlRequest" << Wire().head(0x8003).bytes() << false;
    QTest::newRow("IP define interface missing") << "P1IPDefineRequest" << Wire().head(0x8004).str("1.2.3.4").bytes() << false;
    // The description is optional and the target is not. The next rows show that a description
    // which has begun has to fit as well.
    QTest::newRow("refer without description") << "P1ReferRequest" << Wire().head(0x8005).u8(0).str("x").bytes() << true;
    QTest::newRow("refer target one past") << "P1ReferRequest" << Wire().head(0x8005).u8(0).u16(2).raw("x").bytes() << false;
    QTest::newRow("refer description one past") << "P1ReferRequest" << Wire().head(0x8005).u8(0).str("x").u16(2).raw("d").bytes() << false;
    QTest::newRow("refer target missing") << "P1ReferRequest" << Wire().head(0x8005).u8(0).bytes() << false;
    QTest::newRow("setup control name missing") << "P1SetupControlRequest" << Wire().head(0x8001).u8(0).u8(1).bytes() << false;
    QTest::newRow("upload file size cut") << "P1UploadRequest" << Wire().head(0x8002).u8(0).u32(1).u32(0).u32(1).u16(0).bytes() << false;
    QTest::newRow("tunnel without kind") << "P1TolvanTunnel" << Wire().head(0x801E).bytes() << false;
    QTest::newRow("tunnel session list without user") << "P1TolvanTunnel" << Wire().head(0x801E).u8(0).bytes() << true;
}

// Just the verdict counts here; whatever a successful read writes to out is ignored. Values after
// a shortened packet are checked in the separate tests below.
void TestP1Records::truncation()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, packet);
    QFETCH(bool, ok);
    QVERIFY2(Codecs().contains(type), qPrintable(type));
    QByteArray out;
    QCOMPARE(Codecs().value(type)(packet, out), ok);
}

void TestP1Records::activateForms()
{
    // The part of a form 1 packet up to called. The cases extend copies of it, so each starts from
    // the same bytes.
    const Wire base = Wire().head(11, 2).u8(1).u32(0).u32(12).str("101").str("102");

    P1ActivateChannel rec;
    QVERIFY(P1ActivateChannel::Read(base, rec));
    QCOMPARE(rec.mode, quint8(0));
    QCOMPARE(rec.rst, quint8(0));
    QVERIFY(rec.frequency.isEmpty());
    QVERIFY2(!rec.newSession, "no mode byte: the new-session flag stays clear");
    // A packet without payloads has to leave the slots at 255, the unused value, and not at 0,
    // which appears as a real entry in the form 2 row above.
    QCOMPARE(rec.payloads[0], quint8(255));

    // Three bytes follow rst where the frequency needs seven. The read still succeeds and drops
    // them, so a shortened frequency never reaches the caller as a partial number.
    QVERIFY(P1ActivateChannel::Read(Wire(base).u8(5).u8(3).raw("118"), rec));
    QCOMPARE(rec.rst, quint8(3));
    QVERIFY2(rec.frequency.isEmpty(), "fewer than 7 bytes after rst leave the frequency empty");
    QVERIFY(rec.newSession);

    // A shorter frequency is filled up with zero bytes to seven, and the reader removes them:
    // "121.5" plus two zeros comes back as five characters. The explicit length 7 keeps those
    // zeros in the test packet.
    QVERIFY(P1ActivateChannel::Read(Wire(base).u8(0x15).u8(1).raw(QByteArray("121.5\0\0", 7)), rec));
    QCOMPARE(rec.frequency, QByteArray("121.5"));

    // The sender of form 1 writes rst and the 7 frequency bytes only with its ised flag.
    P1ActivateChannel out;
    out.channel = 12;
    out.caller = "101";
    out.called = "102";
    out.mode = 5;
    out.rst = 3;
    out.frequency = "118.100";
    // rst is 3 and the frequency is set, yet the packet ends with the mode byte because ised is
    // still off.
    QCOMPARE(Written(out), Wire().head(11).u8(1).u32(0).u32(12).str("101").str("102").u8(5).bytes());
    out.ised = true;
    QCOMPARE(Written(out), Wire().head(11).u8(1).u32(0).u32(12).str("101").str("102").u8(5).u8(3).raw("118.100").bytes());
    // Five characters do not fill the seven-byte field. The writer then leaves the frequency out
    // and ends after rst; it does not pad the text.
    out.frequency = "118.1";
    QCOMPARE(Written(out), Wire().head(11).u8(1).u32(0).u32(12).str("101").str("102").u8(5).u8(3).bytes());
}

void TestP1Records::controlValueRules()
{
    struct Case { QByteArray value; quint16 duration; };
    // The PCM duration is held between 20 and 2000: 5 becomes 20 and 5000 becomes 2000. A missing
    // duration reads as 20. The last case has the flag off, and 300, being within the limits,
    // comes through unchanged.
    const Case cases[] = {
        {Wire().u8(1).u16(5), 20},
        {Wire().u8(1).u16(5000), 2000},
        {Wire().u8(1), 20},
        {Wire().u8(0).u16(300), 300},
    };
    for (const Case& c : cases) {
        P1ControlChannel rec;
        // The count that str() puts in front has the same shape as that of a block, so it can
        // frame a value that is already a byte array.
        QVERIFY(P1ControlChannel::Read(SpHead(22).str(c.value), rec));
        QCOMPARE(rec.pcmDuration, c.duration);
    }

    P1ControlChannel rgb;
    // Preset to something other than 0, so the check below proves that the read resets the button
    // when its byte is missing and does not just leave it alone.
    rgb.button = 9;
    QVERIFY(P1ControlChannel::Read(SpHead(17).block(Wire().u8(1).u8(2).u8(3)), rgb));
    QCOMPARE(rgb.button, quint8(0));
    QCOMPARE(rgb.blue, quint8(3));

    P1ControlChannel levels;
    // The two levels differ, so reading them in the wrong order would be caught; playLevel comes
    // first on the wire.
    QVERIFY(P1ControlChannel::Read(SpHead(5).block(Wire().f32(-6.0f).f32(0.0f)), levels));
    QCOMPARE(levels.playLevel, -6.0f);
    QCOMPARE(levels.talkLevel, 0.0f);

    P1ControlChannel beyond;
    // The packet stops right after the kind. For an unknown kind this is valid, and HasValue()
    // tells callers that there is no block to expect.
    QVERIFY(P1ControlChannel::Read(SpHead(30), beyond));
    QCOMPARE(beyond.param, quint16(30));
    QVERIFY(!beyond.HasValue());

    P1InfoChannel button;
    QVERIFY(P1InfoChannel::Read(InfoHead(13).block(Wire().u8(3).u8(4)), button));
    QVERIFY(!button.colourPresent);
    P1InfoChannel flags;
    QVERIFY(P1InfoChannel::Read(InfoHead(1, 1).block(Wire().u8(9)), flags));
    // Form 1 does not carry the second flags byte, and the reader supplies 1 for it, not 0. Code
    // that treats radioFlags2 as zero when absent would be wrong for form 1 packets.
    QCOMPARE(flags.radioFlags2, quint8(1));
    QCOMPARE(flags.li, quint16(0));
}

void TestP1Records::pingDefaults()
{
    P1Ping ping;
    // A bare head gives a timeout of 5000. That default stands for a missing timeout and not for a
    // zero one: further down, a timeout sent as 0 stays 0.
    QVERIFY(P1Ping::Read(Wire().head(0, 4), ping));
    QCOMPARE(ping.timeout, quint16(5000));
    QCOMPARE(ping.flags, quint8(0));
    QVERIFY(ping.oper.isEmpty() && ping.roles.isEmpty());
    QVERIFY(!ping.hasFlags && !ping.hasOperator);

    // What a cut PING held, for the server to keep what it knows of the rest.
    QVERIFY(P1Ping::Read(Wire().head(0, 4).u16(0).u8(3), ping));
    QVERIFY(ping.hasFlags && !ping.hasOperator);
    QVERIFY(P1Ping::Read(Wire().head(0, 4).u16(0).u8(3).u16(2).raw("ab"), ping));
    QCOMPARE(ping.timeout, quint16(0));
    QCOMPARE(ping.flags, quint8(3));
    QCOMPARE(ping.oper, QByteArray("ab"));
    QVERIFY(ping.hasFlags && ping.hasOperator);
    // The operator announces ten bytes and two are left, so the read fails. The record had
    // hasOperator set by the read before, and it has to be clear now: a failed read does change
    // the record, so its earlier contents are not to be relied on.
    QVERIFY(!P1Ping::Read(Wire().head(0, 4).u16(0).u8(3).u16(10).raw("ab"), ping));
    QVERIFY(!ping.hasOperator);

    P1OperIndicatorCMD cfg;
    cfg.indicator = 7;
    // The packet without the indicator byte is valid. Callers have to look at set before using
    // indicator.
    QVERIFY(P1OperIndicatorCMD::Read(Wire().head(5), cfg));
    QCOMPARE(cfg.set, quint8(0));
}

void TestP1Records::statusChannelOptionalTail()
{
    // Ends with a mixer count of 0, the last field that has to be there. What the cases append is
    // the optional tail: mode, two lists of ten bytes, two 32-bit values.
    const Wire prefix = Wire().head(11).u8(2).u32(1).u32(2).u8(2).sstr("").u8(2).u8(0).str("a").str("b").u16(0);
    P1StatusChannel rec;
    QVERIFY(P1StatusChannel::Read(prefix, rec));
    QVERIFY(!rec.hasMode);
    // Two of the ten bytes of list1 arrive. hasMode is set by the mode byte alone, so it does not
    // promise that the lists came in full.
    QVERIFY(P1StatusChannel::Read(Wire(prefix).u8(4).raw(QByteArray::fromHex("0102")), rec));
    QVERIFY(rec.hasMode);
    QCOMPARE(rec.mode, quint8(4));
    // The bytes that came are kept; the rest of the lists reads as unused.
    QCOMPARE(rec.list1[0], quint8(1));
    QCOMPARE(rec.list1[1], quint8(2));
    QCOMPARE(rec.list1[2], quint8(255));
    QCOMPARE(rec.list2[0], quint8(255));
    QCOMPARE(rec.value1, quint32(0));
    // A second read over the same record starts from unused lists again.
    QVERIFY(P1StatusChannel::Read(Wire(prefix).u8(4).raw(QByteArray(12, '\x07')), rec));
    QCOMPARE(rec.list1[9], quint8(7));
    QCOMPARE(rec.list2[1], quint8(7));
    QCOMPARE(rec.list2[2], quint8(255));
    QVERIFY(P1StatusChannel::Read(Wire(prefix).u8(4).raw(QByteArray(20, '\x01')).u32(5).u32(6), rec));
    QCOMPARE(rec.value1, quint32(5));
    QCOMPARE(rec.value2, quint32(6));
    // Reading the short packet into the record just filled has to clear the tail again. Without
    // that reset, the lists and values of the previous packet would look like part of this one.
    QVERIFY(P1StatusChannel::Read(prefix, rec));
    QCOMPARE(rec.list1[0], quint8(255));
    QCOMPARE(rec.value1, quint32(0));
}

// Assignment works as a merge, so one record can hold the latest payload of several kinds. Kind
// and session come from the source; of the payloads, just the one belonging to the source's kind
// is taken over.
void TestP1Records::infoAssignmentKeepsOtherKinds()
{
    P1InfoChannel held = Info(INFO_HOLD);
    held.hold = 1;
    P1InfoChannel buttons = Info(INFO_BUTTON_SET);
    buttons.buttonEntries = QByteArray::fromHex("0104");
    P1InfoChannel vad = Info(INFO_VAD);
    vad.session = 78;
    vad.vad = 3;

    P1InfoChannel stored;
    // Declaration and assignment are separate on purpose: "P1InfoChannel stored = held" would call
    // the copy constructor, which copies everything. After the three assignments stored has the
    // kind and session of vad, and still the hold and the button entries of the earlier two.
    stored = held;
    stored = buttons;
    stored = vad;
    QCOMPARE(stored.kind, quint16(INFO_VAD));
    QCOMPARE(stored.session, quint32(78));
    QCOMPARE(stored.vad, quint8(3));
    QCOMPARE(stored.hold, quint8(1));
    QCOMPARE(stored.buttonEntries, QByteArray::fromHex("0104"));

    // The latest payload of a kind replaces the earlier one of that kind.
    P1InfoChannel released = Info(INFO_HOLD);
    stored = released;
    QCOMPARE(stored.hold, quint8(0));
    QCOMPARE(stored.vad, quint8(3));

    // A kind past the last takes the record's head and nothing else.
    P1InfoChannel unknown = Info(40);
    unknown.session = 90;
    // These payloads differ from what stored holds. They must not arrive there, because kind 40
    // has no payload of its own that could be taken over.
    unknown.vad = 0;
    unknown.buttonEntries.clear();
    stored = unknown;
    QCOMPARE(stored.kind, quint16(40));
    QCOMPARE(stored.session, quint32(90));
    QCOMPARE(stored.vad, quint8(3));
    QCOMPARE(stored.buttonEntries, QByteArray::fromHex("0104"));

    // A copy made anew is the whole source.
    const P1InfoChannel copy(stored);
    QCOMPARE(copy.hold, quint8(0));
    QCOMPARE(copy.buttonEntries, QByteArray::fromHex("0104"));
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included here, after
// the class, for its meta-object to be compiled.
ZEDI_TEST_GUILESS_MAIN(TestP1Records)
#include "tst_p1records.moc"
