/*
 * Checks P3 records in both directions: the bytes a record writes and the packets its reader
 * accepts. Written() turns a filled record into bytes, which records() compares with bytes spelled
 * out through P3() and Wire. ReadAndWrite() then picks the record type by Kind, reads the expected
 * bytes and writes them again, so one table serves both directions. truncated() uses the same
 * dispatcher to check the exact length at which a packet becomes readable. A new record type needs
 * an entry in Kind, a case in ReadAndWrite() and rows in both tables.
 */
#include <QtTest>
#include "testsupport/testmain.h"

#include "protocols/p3/p3protocol.h"
#include "wirebuilder.h"

using namespace P3Protocol;

namespace {

// Starts a packet with its head: code, cmdID and counter, 1 + 4 + 4 = 9 bytes. Callers append the
// fields to the returned Wire. The zero defaults match what records write when a test leaves cmdID
// and counter unset.
Wire P3(unsigned code, quint32 cmdID = 0, quint32 counter = 0)
{
    return Wire().u8(code).u32(cmdID).u32(counter);
}

// Names the record type a row is about. The packet code cannot do that, as requests and
// notifications reuse the same numbers: 0 is both a keep-alive and a collector status, 5 both a
// restore request and a changed option.
enum Kind {
    KeepAlive, Rebuild, DbOperation, Restore, CollectorStatus, REStatus, IndicatorStatus, SEOperation,
    DBStatus, DBOptions, DBOperationStatus, BackupList, Resync, Version
};

// Reads the packet as the record of that kind and writes the record again: equal bytes show
// that every field travels both ways.
bool ReadAndWrite(int kind, const QByteArray& packet, QByteArray& rewritten)
{
    // Cleared up front so that a refused packet leaves no bytes from an earlier call.
    rewritten.clear();
    // Takes a freshly built record and the static Read of its type. The record starts from its
    // defaults, so a field that Read fails to fill shows up as a difference in the rewritten
    // bytes. Write is not reached when Read refuses.
    auto pass = [&](auto rec, auto read) {
        if (!read(packet, rec))
            return false;
        rec.Write(rewritten);
        return true;
    };
    switch (kind) {
    case KeepAlive: return pass(P3KeepAlive(), &P3KeepAlive::Read);
    case Rebuild: return pass(P3RebuildRequest(), &P3RebuildRequest::Read);
    case DbOperation: return pass(P3DbOperationRequest(), &P3DbOperationRequest::Read);
    case Restore: return pass(P3RestoreRequest(), &P3RestoreRequest::Read);
    case CollectorStatus: return pass(P3CollectorStatus(), &P3CollectorStatus::Read);
    case REStatus: return pass(P3REStatus(), &P3REStatus::Read);
    case IndicatorStatus: return pass(P3IndicatorStatus(), &P3IndicatorStatus::Read);
    case SEOperation: return pass(P3SEOperation(), &P3SEOperation::Read);
    case DBStatus: return pass(P3DBStatus(), &P3DBStatus::Read);
    case DBOptions: return pass(P3DBOptions(), &P3DBOptions::Read);
    case DBOperationStatus: return pass(P3DBOperationStatus(), &P3DBOperationStatus::Read);
    case BackupList: return pass(P3DBBackupList(), &P3DBBackupList::Read);
    case Resync: return pass(P3DBReSYNCStatus(), &P3DBReSYNCStatus::Read);
    case Version: return pass(P3Version(), &P3Version::Read);
    }
    // Reached only for a number outside Kind, such as the -1 of the rows with a head alone.
    return false;
}

template <typename T>
QByteArray Written(const T& rec)
{
    QByteArray bytes;
    rec.Write(bytes);
    return bytes;
}

// A status in state 0, the only state here whose packet carries the numbers. Both the layout row
// and the truncation row use it, so a change here affects both.
P3DBStatus ConnectedStatus()
{
    P3DBStatus s;
    s.cmdID = 0;
    s.counter = 0x01020304;
    s.state = dbsConnected;
    s.creationTime = 1700000000123ULL;
    s.pageSize = 16384;
    s.pages = 0x1122334455667788ULL;
    s.newestBackupTime = 1700000999000ULL;
    s.oldestTransaction = 7;
    s.oldestActiveTransaction = 8;
    s.nextTransaction = 9;
    // Together the two flags make the byte 0x09 expected in the layout row.
    s.flags = P3DBFlagRegenerationRequired | P3DBFlagSyncRunning;
    // In state 0 creationTime follows the state byte directly and detail gets no byte of its own.
    // Its value here is the low byte of creationTime: 1700000000000 is a multiple of 256, so 123
    // remains.
    s.detail = quint8(s.creationTime & 0xFF);
    return s;
}

} // namespace

class TestP3Protocol : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void truncated_data();
    void truncated();
    void readRules();
    void headOfAnyCode();
};

void TestP3Protocol::records_data()
{
    // QTest checks a streamed value against the type of its column, hence the int() around each
    // kind and the QByteArray() around each Wire.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    P3KeepAlive ka;
    ka.cmdID = 0xA1B2C3D4;
    ka.periodMs = 20000;
    QTest::newRow("0 keep-alive with period") << int(KeepAlive) << Written(ka)
                                              << QByteArray(P3(0, 0xA1B2C3D4).u16(20000));
    // hasPeriod alone decides whether the period is written: periodMs is still 20000, yet the
    // packet ends after the 9-byte head. The row above shows that the flag starts out true.
    ka.hasPeriod = false;
    QTest::newRow("0 keep-alive without period") << int(KeepAlive) << Written(ka) << QByteArray(P3(0, 0xA1B2C3D4));

    P3RebuildRequest rb;
    rb.cmdID = 3;
    rb.seId = 0x00010203;
    rb.changeCode = 4;
    QTest::newRow("1 rebuild") << int(Rebuild) << Written(rb) << QByteArray(P3(1, 3).u32(0x00010203).u8(4));
    rb.hasChangeCode = false;
    QTest::newRow("1 rebuild without change code") << int(Rebuild) << Written(rb)
                                                   << QByteArray(P3(1, 3).u32(0x00010203));

    // One record type serves two codes, so the code is a field to be set: 2 saves an option, 5
    // further down reports a changed one. Both carry name, value and type as texts.
    P3DBOptions opt;
    opt.code = P3_REQ_SAVE_OPTION;
    opt.cmdID = 11;
    opt.name = "BACKUP_COUNT";
    opt.value = QStringLiteral("пять").toUtf8();
    opt.type = "int";
    QTest::newRow("2 save option") << int(DBOptions) << Written(opt)
                                   << QByteArray(P3(2, 11).str("BACKUP_COUNT").str(opt.value).str("int"));

    P3DbOperationRequest op;
    op.cmdID = 5;
    op.operation = dbOpRegeneration;
    QTest::newRow("3 database operation") << int(DbOperation) << Written(op) << QByteArray(P3(3, 5).u8(2));

    P3BareRequest bare;
    bare.cmdID = 0x10;
    // These requests are a head and nothing more. Kind has no entry for them, so -1 tells
    // records() to compare the written bytes and stop there.
    for (quint8 code : {quint8(P3_REQ_BACKUP_LIST), quint8(P3_REQ_RESYNC), quint8(P3_REQ_VERSION)}) {
        bare.code = code;
        QTest::addRow("%d head alone", code) << -1 << Written(bare) << QByteArray(P3(code, 0x10));
    }

    P3RestoreRequest rs;
    rs.cmdID = 6;
    rs.fileName = QStringLiteral("копия_2024.fbk");
    QTest::newRow("5 restore, UTF-8 name") << int(Restore) << Written(rs)
                                           << QByteArray(P3(5, 6).str(rs.fileName.toUtf8()));

    P3CollectorStatus cs;
    cs.cmdID = 77;
    // The largest value shows that the counter travels as a full unsigned 32-bit number.
    cs.counter = 0xFFFFFFFF;
    cs.status = csStandbySync;
    QTest::newRow("0 collector status") << int(CollectorStatus) << Written(cs)
                                        << QByteArray(P3(0, 77, 0xFFFFFFFF).u8(3));

    P3REStatus re;
    re.counter = 12;
    re.seId = 100;
    re.reId = 0x01020304;
    re.seStatus = 2;
    re.reStatus = 4;
    re.description = QStringLiteral("Нет ответа");
    re.logId = 0x0102030405060708ULL;
    QTest::newRow("1 removable element status")
        << int(REStatus) << Written(re)
        << QByteArray(P3(1, 0, 12).u32(100).u32(0x01020304).u8(2).u8(4).str(re.description.toUtf8())
                          .u64(0x0102030405060708ULL));

    P3IndicatorStatus ind;
    ind.counter = 13;
    ind.seId = 100;
    ind.indicatorId = 7;
    // The degree sign takes two bytes in UTF-8, so these 5 characters count as 6 bytes. logId and
    // status come after the text, and their offsets move with its length.
    ind.value = QStringLiteral("42 °C");
    ind.logId = 99;
    ind.status = 1;
    QTest::newRow("2 indicator status")
        << int(IndicatorStatus) << Written(ind)
        << QByteArray(P3(2, 0, 13).u32(100).u32(7).str(ind.value.toUtf8()).u64(99).u8(1));

    // The zero byte and the 16-bit 5 behind the head come from no field set here. The 5 is not the
    // changeCode: truncated_data() keeps it while using a changeCode of 1.
    P3SEOperation se;
    se.seId = 0xCAFE;
    se.changeCode = 5;
    QTest::newRow("3 system element operation")
        << int(SEOperation) << Written(se) << QByteArray(P3(3).u8(0).u16(5).u32(0xCAFE).u8(5).u8(0).u8(0).u8(0));

    // The longest form: head 9, state 1, seven 64-bit numbers 56, flags 1 and a closing zero byte,
    // 68 in all. pageSize also takes 64 bits.
    const P3DBStatus full = ConnectedStatus();
    QTest::newRow("4 database status, state 0: 68 bytes")
        << int(DBStatus) << Written(full)
        << QByteArray(P3(4, 0, 0x01020304).u8(0).u64(full.creationTime).u64(16384).u64(full.pages)
                          .u64(full.newestBackupTime).u64(7).u64(8).u64(9).u8(0x09).u8(0));
    // Nothing is set, so the row fixes the defaults: a new record reports state 1 with detail 255
    // and not a working connection.
    P3DBStatus failed;
    QTest::newRow("4 database status, initial: state 1, error 255")
        << int(DBStatus) << Written(failed) << QByteArray(P3(4).u8(1).u8(255));
    P3DBStatus regen;
    regen.state = dbsRegeneration;
    regen.detail = 2;
    QTest::newRow("4 database status, regeneration stage 2")
        << int(DBStatus) << Written(regen) << QByteArray(P3(4).u8(2).u8(2));
    // dbsNoData goes out as 255. It has neither the numbers of state 0 nor the detail byte of
    // states 1 and 2, so the packet ends at 9 + 1 = 10 bytes.
    P3DBStatus nodata;
    nodata.state = dbsNoData;
    QTest::newRow("4 database status, unknown state: 10 bytes")
        << int(DBStatus) << Written(nodata) << QByteArray(P3(4).u8(255));

    // Reuses the record of the save request, so name, value and type carry over. cmdID has to be
    // put back to 0, or the 11 set above would go out again.
    opt.code = P3_DB_OPTIONS;
    opt.cmdID = 0;
    opt.counter = 40;
    QTest::newRow("5 option changed") << int(DBOptions) << Written(opt)
                                      << QByteArray(P3(5, 0, 40).str("BACKUP_COUNT").str(opt.value).str("int"));

    P3DBOperationStatus os;
    os.counter = 41;
    os.operation = dbOpRestore;
    os.status = dbStFinishedWithErrors;
    os.text = QStringLiteral("REZE_2024.fbk");
    QTest::newRow("6 operation status") << int(DBOperationStatus) << Written(os)
                                        << QByteArray(P3(6, 0, 41).u8(1).u8(3).str("REZE_2024.fbk"));

    P3DBBackupList bl;
    bl.counter = 42;
    bl.list = QStringLiteral("a.fbk|10,b.xz|20");
    QTest::newRow("7 backup list") << int(BackupList) << Written(bl)
                                   << QByteArray(P3(7, 0, 42).str("a.fbk|10,b.xz|20"));

    // Only the head is set; the bytes 2 and 3 behind it are the defaults of the record.
    P3DBReSYNCStatus sync;
    sync.cmdID = 77;
    sync.counter = 43;
    QTest::newRow("8 resync status") << int(Resync) << Written(sync) << QByteArray(P3(8, 77, 43).u8(2).u8(3));

    P3Version ver;
    ver.cmdID = 5;
    ver.counter = 44;
    // Unlike the other texts this one goes as Latin-1, where é is one byte. In UTF-8 it would take
    // two, and both the count and the contents would differ.
    ver.text = QStringLiteral("3.2.0.80 (release) é");
    QTest::newRow("9 version, Latin-1") << int(Version) << Written(ver)
                                        << QByteArray(P3(9, 5, 44).str(ver.text.toLatin1()));
}

void TestP3Protocol::records()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);

    QCOMPARE(written.toHex(' '), expected.toHex(' '));
    if (kind < 0)
        return;
    QByteArray rewritten;
    QVERIFY(ReadAndWrite(kind, expected, rewritten));
    QCOMPARE(rewritten.toHex(' '), expected.toHex(' '));
    // Bytes behind the fields are ignored.
    QVERIFY(ReadAndWrite(kind, expected + QByteArray("\x01\x02", 2), rewritten));
    // Every record checks its code, save the options record that serves two codes.
    QByteArray otherCode = expected;
    // The rows use codes 0 to 9, so 10 belongs to none of them and a record that checks its code
    // must refuse it.
    otherCode[0] = char(0x0A);
    QCOMPARE(ReadAndWrite(kind, otherCode, rewritten), kind == DBOptions);
}

// Each prefix shorter than the required fields is refused; longer prefixes are read.
void TestP3Protocol::truncated_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("packet");
    // The shortest prefix that must be accepted. For a packet with one-character texts each text
    // adds 3 bytes, so the three texts of the options record give 9 + 3 * 3 = 18.
    QTest::addColumn<int>("minimum");

    QTest::newRow("keep-alive: head, period optional") << int(KeepAlive) << QByteArray(P3(0).u16(1)) << 9;
    QTest::newRow("rebuild: SE id, change code optional") << int(Rebuild) << QByteArray(P3(1).u32(1).u8(1)) << 13;
    QTest::newRow("database operation: kind required") << int(DbOperation) << QByteArray(P3(3).u8(0)) << 10;
    QTest::newRow("restore: the whole name") << int(Restore) << QByteArray(P3(5).str("abc")) << 14;
    QTest::newRow("collector status") << int(CollectorStatus) << QByteArray(P3(0).u8(1)) << 10;
    QTest::newRow("removable element status")
        << int(REStatus) << QByteArray(P3(1).u32(1).u32(2).u8(3).u8(4).str("x").u64(5)) << 30;
    QTest::newRow("indicator status")
        << int(IndicatorStatus) << QByteArray(P3(2).u32(1).u32(2).str("x").u64(5).u8(1)) << 29;
    // The written packet has 20 bytes, but reading needs only 9 + 1 + 2 + 4 + 1 = 17, up to and
    // including changeCode. The three closing zeros may be missing.
    QTest::newRow("system element operation")
        << int(SEOperation) << QByteArray(P3(3).u8(0).u16(5).u32(1).u8(1).u8(0).u8(0).u8(0)) << 17;
    // Here the closing zero byte is required too: 67 bytes are refused.
    QTest::newRow("database status, state 0")
        << int(DBStatus) << Written(ConnectedStatus()) << 68;
    QTest::newRow("database status, state 1") << int(DBStatus) << QByteArray(P3(4).u8(1).u8(9)) << 11;
    QTest::newRow("options: three texts") << int(DBOptions) << QByteArray(P3(5).str("a").str("b").str("c")) << 18;
    QTest::newRow("operation status") << int(DBOperationStatus) << QByteArray(P3(6).u8(0).u8(0).str("f")) << 14;
    QTest::newRow("backup list") << int(BackupList) << QByteArray(P3(7).str("l")) << 12;
    QTest::newRow("resync status") << int(Resync) << QByteArray(P3(8).u8(2).u8(3)) << 11;
    QTest::newRow("version") << int(Version) << QByteArray(P3(9).str("1")) << 12;
}

void TestP3Protocol::truncated()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, packet);
    QFETCH(int, minimum);

    QByteArray rewritten;
    // Runs from the empty packet to the full one, both included. Comparing with (n >= minimum)
    // fails a reader that accepts too early as well as one that refuses too late.
    for (int n = 0; n <= packet.size(); ++n)
        QVERIFY2(ReadAndWrite(kind, packet.left(n), rewritten) == (n >= minimum),
                 qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
}

void TestP3Protocol::readRules()
{
    // Optional fields take their defaults.
    P3KeepAlive ka;
    // One byte of the two-byte period is there. It counts as no period at all: the packet is
    // accepted and the default of 10000 is used, not a number made from half a field.
    QVERIFY(P3KeepAlive::Read(P3(0, 1).u8(0x20), ka));
    QVERIFY(!ka.hasPeriod);
    QCOMPARE(ka.periodMs, quint16(10000));
    QCOMPARE(ka.cmdID, 1u);
    P3RebuildRequest rb;
    // Set beforehand to show that Read puts the default 0 in place of an old value when the change
    // code is missing.
    rb.changeCode = 9;
    QVERIFY(P3RebuildRequest::Read(P3(1).u32(44), rb));
    QCOMPARE(rb.seId, 44u);
    QCOMPARE(rb.changeCode, quint8(0));

    // A text ends at its first zero byte.
    P3RestoreRequest rs;
    // The length 7 is given because a plain literal would already end at the zero byte. All 7
    // bytes travel, and the reader keeps the first 3.
    QVERIFY(P3RestoreRequest::Read(P3(5).str(QByteArray("abc\0def", 7)), rs));
    QCOMPARE(rs.fileName, QStringLiteral("abc"));

    // A text up to the end is read; a count one past what follows refuses the packet, as
    // a cut name would name another file or option.
    P3DBOptions opt;
    QVERIFY(P3DBOptions::Read(P3(2).str("name").str("val").u16(4).raw("type"), opt));
    QCOMPARE(opt.type, QByteArray("type"));
    QVERIFY(!P3DBOptions::Read(P3(2).str("name").str("val").u16(5).raw("type"), opt));
    // Count 30 reaches past the whole packet: "name", "val" and "type" with the two later counts
    // make only 4 + 5 + 6 = 15 bytes.
    QVERIFY(!P3DBOptions::Read(P3(2).u16(30).raw("name").str("val").str("type"), opt));
    QVERIFY(P3RestoreRequest::Read(P3(5).u16(1).raw("a"), rs));
    QCOMPARE(rs.fileName, QStringLiteral("a"));
    QVERIFY(!P3RestoreRequest::Read(P3(5).u16(0xFFFF).raw("a"), rs));

    // A text past 65535 bytes is cut at 65535, not wrapped to its remainder.
    P3DBBackupList list;
    // Wrapping 65546 to 16 bits would leave 10 characters, as it does for the blobs of P2. Here
    // 65535 must remain, behind the head and the two-byte count.
    list.list = QString(65536 + 10, QLatin1Char('x'));
    QByteArray packet;
    list.Write(packet);
    QCOMPARE(packet.size(), P3HeadSize + 2 + 65535);
    P3DBBackupList back;
    QVERIFY(P3DBBackupList::Read(packet, back));
    QCOMPARE(back.list.size(), 65535);
}

void TestP3Protocol::headOfAnyCode()
{
    // P3Head reads the part common to all packets without judging the code, which lets a receiver
    // look at the code before choosing a record. Eight bytes are one short of a head.
    P3Head head;
    QVERIFY(!P3Head::Read(QByteArray(), head));
    QVERIFY(!P3Head::Read(P3(8).bytes().left(8), head));
    // All bytes of cmdID and counter differ, so swapped fields or a wrong byte order would show.
    QVERIFY(P3Head::Read(P3(8, 0x01020304, 0x0A0B0C0D), head));
    QCOMPARE(head.code, quint8(8));
    QCOMPARE(head.cmdID, 0x01020304u);
    QCOMPARE(head.counter, 0x0A0B0C0Du);
    QByteArray again;
    head.Write(again);
    QCOMPARE(again, QByteArray(P3(8, 0x01020304, 0x0A0B0C0D)));
}

ZEDI_TEST_APPLESS_MAIN(TestP3Protocol)
#include "tst_p3protocol.moc"
