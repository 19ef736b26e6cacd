/*
 * Checks the P1 codec function by function with Qt Test: reads that take bytes off the front of an
 * array, appends, access by position, and the parsing and naming of texts. A slot whose name ends
 * in _data fills a table, and the slot of the same name without the suffix runs once for every
 * row, fetching the columns by name. The reading tests look at the input after the call as well as
 * at the result, because a refused read must leave it as it was. The slots share no state, so each
 * can run alone.
 */
#include <QtTest>
#include "testsupport/testmain.h"

#include <climits>

#include "protocols/p1/p1protocol.h"

using namespace P1Protocol;

// Qt Test finds the tests through the private slots, so a new test must be declared here to run. A
// data slot must carry the exact name of its test plus _data.
class TestP1Codec : public QObject
{
    Q_OBJECT
private slots:
    void fixedReadsConsumeOrFail_data();
    void fixedReadsConsumeOrFail();
    void readStringRefusesCountPastTheEnd_data();
    void readStringRefusesCountPastTheEnd();
    void idListRefusesCountPastTheEnd();
    void appendStringCutsToCount_data();
    void appendStringCutsToCount();
    void packetBuildersAgree();
    void positionalWritesGrowWithZeros();
    void positionalReads_data();
    void positionalReads();
    void zeroPaddedTextReaders();
    void channelStatusText_data();
    void channelStatusText();
    void resultText_data();
    void resultText();
    void channelTypeText_data();
    void channelTypeText();
    void versionParsing_data();
    void versionParsing();
    void buildVersionFromResources();
};

void TestP1Codec::fixedReadsConsumeOrFail_data()
{
    // Names and types here must match the QFETCH lines of the test. left is the number of bytes
    // that must remain after the read; on the refused rows it equals the input size.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<int>("left");

    // The quint64 casts are needed because a cell must have exactly the type of its column.
    QTest::newRow("u8") << QByteArray::fromHex("7f01") << 1 << true << quint64(0x7f) << 1;
    QTest::newRow("u8 empty") << QByteArray() << 1 << false << quint64(0) << 0;
    // Low byte first: 34 12 is 0x12 * 256 + 0x34 = 0x1234, and the trailing ff stays behind as the
    // one byte left.
    QTest::newRow("u16 little-endian") << QByteArray::fromHex("3412ff") << 2 << true << quint64(0x1234) << 1;
    QTest::newRow("u16 one byte") << QByteArray::fromHex("34") << 2 << false << quint64(0) << 1;
    QTest::newRow("u32") << QByteArray::fromHex("78563412") << 4 << true << quint64(0x12345678) << 0;
    QTest::newRow("u32 three bytes") << QByteArray::fromHex("785634") << 4 << false << quint64(0) << 3;
    QTest::newRow("u64") << QByteArray::fromHex("0807060504030201") << 8 << true << quint64(0x0102030405060708)
                         << 0;
    QTest::newRow("u64 seven bytes") << QByteArray::fromHex("08070605040302") << 8 << false << quint64(0) << 7;
}

void TestP1Codec::fixedReadsConsumeOrFail()
{
    QFETCH(QByteArray, input);
    QFETCH(int, width);
    QFETCH(bool, ok);
    QFETCH(quint64, value);
    QFETCH(int, left);

    QByteArray data = input;
    bool got = false;
    quint64 read = 0;
    // Each reader takes a reference to its own integer type, so every width needs its own
    // variable; the result is then widened for one common comparison. The default branch serves
    // width 8.
    switch (width) {
    case 1: { quint8 v = 0; got = ReadUInt8(data, v); read = v; break; }
    case 2: { quint16 v = 0; got = ReadUInt16(data, v); read = v; break; }
    case 4: { quint32 v = 0; got = ReadUInt32(data, v); read = v; break; }
    default: { quint64 v = 0; got = ReadUInt64(data, v); read = v; break; }
    }
    QCOMPARE(got, ok);
    if (ok)
        QCOMPARE(read, value);
    // Checked on failure too: three bytes offered to the u32 reader must still be three
    // afterwards.
    QCOMPARE(data.size(), left);
}

void TestP1Codec::readStringRefusesCountPastTheEnd_data()
{
    QTest::addColumn<QByteArray>("input");
    // True for a count of one byte, false for a little-endian count of two.
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("rest");

    // A refused read takes nothing off the front.
    QTest::newRow("exact") << QByteArray::fromHex("0300616263ff") << false << true << QByteArray("abc")
                           << QByteArray::fromHex("ff");
    // The count 4 equals the four bytes that follow, so this row and the next pin the limit from
    // both sides.
    QTest::newRow("up to the end") << QByteArray::fromHex("040061626364") << false << true << QByteArray("abcd")
                                   << QByteArray();
    QTest::newRow("one past the end") << QByteArray::fromHex("050061626364") << false << false << QByteArray()
                                      << QByteArray::fromHex("050061626364");
    QTest::newRow("count 0xFFFF, one byte") << QByteArray::fromHex("ffff61") << false << false << QByteArray()
                                            << QByteArray::fromHex("ffff61");
    // A count of zero is a valid text: the read succeeds and takes the two count bytes off.
    QTest::newRow("empty") << QByteArray::fromHex("0000") << false << true << QByteArray() << QByteArray();
    // One byte cannot hold the two-byte count, so the read is refused before any length is known.
    QTest::newRow("count missing") << QByteArray::fromHex("05") << false << false << QByteArray()
                                   << QByteArray::fromHex("05");
    QTest::newRow("short form up to the end") << QByteArray::fromHex("02616263") << true << true << QByteArray("ab")
                                              << QByteArray("c");
    QTest::newRow("short form one past") << QByteArray::fromHex("046162") << true << false << QByteArray()
                                         << QByteArray::fromHex("046162");
    QTest::newRow("short form no count") << QByteArray() << true << false << QByteArray() << QByteArray();
}

void TestP1Codec::readStringRefusesCountPastTheEnd()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, shortForm);
    QFETCH(bool, ok);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, rest);

    QByteArray data = input;
    QByteArray out;
    QCOMPARE(ReadString(data, out, shortForm), ok);
    if (ok)
        QCOMPARE(out, value);
    // Comparing the whole remainder, not just its size, shows a refused read that had already
    // removed the count.
    QCOMPARE(data, rest);
}

void TestP1Codec::idListRefusesCountPastTheEnd()
{
    // Two ids announced and there: read.
    QByteArray data = QByteArray::fromHex("0200" "01000000" "02000000");
    QVector<quint32> ids;
    QVERIFY(ReadIdList(data, ids));
    // The announced count is a u16 and each id a u32, so two ids take 2 + 2 * 4 = 10 bytes and
    // nothing is left over.
    QCOMPARE(ids, QVector<quint32>({1, 2}));
    QVERIFY(data.isEmpty());
    // One byte short of the second: refused, the list untouched.
    data = QByteArray::fromHex("0200" "01000000" "020000");
    // The 9 is a marker: with an empty list here, a reader that cleared the list before refusing
    // would go unnoticed.
    ids = {9};
    QVERIFY(!ReadIdList(data, ids));
    QCOMPARE(ids, QVector<quint32>({9}));

    QByteArray written;
    AppendIdList({7, 0x01020304}, written);
    // The id 0x01020304 has four different bytes, so a wrong byte order cannot pass.
    QCOMPARE(written, QByteArray::fromHex("0200" "07000000" "04030201"));
}

void TestP1Codec::appendStringCutsToCount_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<int>("count");

    // The count keeps the low 16 bits of the length: 70000 - 65536 = 4464. The short form keeps
    // the low 8 bits: 300 - 256 = 44. The body must be cut to the same number, or a reader would
    // take the surplus bytes for the next field.
    QTest::newRow("70000 long") << 70000 << false << 4464;
    // 65535 and, below, 255 are the largest lengths their counts can hold, so nothing is cut.
    QTest::newRow("65535 long") << 65535 << false << 65535;
    QTest::newRow("300 short") << 300 << true << 44;
    QTest::newRow("255 short") << 255 << true << 255;
}

void TestP1Codec::appendStringCutsToCount()
{
    QFETCH(int, size);
    QFETCH(bool, shortForm);
    QFETCH(int, count);

    QByteArray value(size, '\0');
    // As 7 is odd, any 256 consecutive bytes all differ, so a body shifted by fewer than 256 bytes
    // fails the comparison at the end.
    for (int i = 0; i < size; ++i)
        value[i] = char(i * 7);
    QByteArray data;
    AppendString(value, data, shortForm);
    const int countWidth = shortForm ? 1 : 2;
    QCOMPARE(data.size(), countWidth + count);
    // The quint8 cast matters where char is signed: a count byte of 255 would otherwise read as
    // -1.
    const int written = shortForm ? quint8(data.at(0)) : readUInt16LE(data, 0);
    QCOMPARE(written, count);
    QCOMPARE(data.mid(countWidth), value.left(count));
}

void TestP1Codec::packetBuildersAgree()
{
    // A PING answer: exactly the head, code, CID of the PING and the connection's MID.
    const QByteArray answer = BuildPacket(P1_PING_L1, 0x11223344, 7);
    // Ten bytes: code 0x8000 in 2, CID in 4 and MID in 4, each low byte first.
    QCOMPARE(answer, QByteArray::fromHex("0080" "44332211" "07000000"));

    QByteArray viaRecord;
    // The braces fill the fields by position, so this relies on the order code, cid, mid in
    // P1Header.
    P1Header head{P1_PING_L1, 0x11223344, 7};
    WriteHeader(head, viaRecord);
    QCOMPARE(viaRecord, answer);

    // The extra byte shows that ReadHeader takes exactly the ten bytes of the head.
    QByteArray data = answer + QByteArray("x");
    P1Header read;
    QVERIFY(ReadHeader(data, read));
    QCOMPARE(read.code, quint16(0x8000));
    QCOMPARE(read.cid, quint32(0x11223344));
    QCOMPARE(read.mid, quint32(7));
    QCOMPARE(data, QByteArray("x"));

    // One byte short of a head, which must be refused.
    QByteArray nine = answer.left(9);
    QVERIFY(!ReadHeader(nine, read));

    QByteArray floats;
    AppendFloat(-6.0f, floats);
    // -6 is -1.5 * 2^2: sign 1, exponent 127 + 2 = 129, fraction one half, so the IEEE 754 single
    // is 0xC0C00000, sent low byte first.
    QCOMPARE(floats, QByteArray::fromHex("0000c0c0"));
    float f = 0;
    QVERIFY(ReadFloat(floats, f));
    // QCOMPARE compares floats with a tolerance; the byte comparison above is the exact one.
    QCOMPARE(f, -6.0f);
}

void TestP1Codec::positionalWritesGrowWithZeros()
{
    QByteArray data("ab");
    // Writing four bytes at position 4 of a two-byte array makes it eight long, and the gap at
    // positions 2 and 3 is filled with zeros.
    putUInt32LE(data, 0xA1B2C3D4, 4);
    QCOMPARE(data, QByteArray::fromHex("61620000d4c3b2a1"));
    // A write inside the array replaces bytes in place; here it overwrites the "ab".
    putUInt16LE(data, 0xBEEF, 0);
    QCOMPARE(data.left(2), QByteArray::fromHex("efbe"));
    QCOMPARE(readUInt16LE(data, 0), quint16(0xBEEF));
    QCOMPARE(readUInt32LE(data, 4), quint32(0xA1B2C3D4));

    // A value reaching past the end leaves the array exactly long enough.
    QByteArray two("xy");
    putUInt32LE(two, 0x04030201, 2);
    QCOMPARE(two, QByteArray("xy\x01\x02\x03\x04"));
    // A shared copy is detached first; a negative position writes nothing.
    const QByteArray shared = two;
    // Both arrays share one buffer until this write, so a write without detaching would change
    // shared as well.
    putUInt16LE(two, 0xFFFF, 0);
    QCOMPARE(shared.left(2), QByteArray("xy"));
    putUInt16LE(two, 0x1234, -1);
    // Still the 2 + 4 bytes from before: the refused write neither grew the array nor touched its
    // first bytes.
    QCOMPARE(two.size(), 6);
    QCOMPARE(two.left(2), QByteArray("\xff\xff"));
}

void TestP1Codec::positionalReads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pos");
    QTest::addColumn<uint>("u16");
    QTest::addColumn<uint>("u32");
    // Bytes count as unsigned; reads that do not fit inside the array give 0.
    QTest::newRow("high bit") << QByteArray::fromHex("ff000080") << 0 << 0xFFu << 0x800000FFu;
    // 0x01FF is 511. The same position gives 0 as u32, since only two of the four bytes are there.
    QTest::newRow("two bytes") << QByteArray::fromHex("ff01") << 0 << 511u << 0u;
    // The four bytes from position 1 end exactly at the end of the array, which still counts as
    // fitting.
    QTest::newRow("offset") << QByteArray::fromHex("00ff0102ff") << 1 << 0x1FFu << 0xFF0201FFu;
    QTest::newRow("last byte") << QByteArray::fromHex("0102") << 1 << 0u << 0u;
    QTest::newRow("at end") << QByteArray::fromHex("0102") << 2 << 0u << 0u;
    QTest::newRow("negative") << QByteArray::fromHex("01020304") << -1 << 0u << 0u;
    // At INT_MAX a bounds test that adds the width to the position would overflow int, so this row
    // needs a test that avoids that sum.
    QTest::newRow("huge position") << QByteArray::fromHex("01020304") << INT_MAX << 0u << 0u;
    QTest::newRow("empty") << QByteArray() << 0 << 0u << 0u;
}

void TestP1Codec::positionalReads()
{
    QFETCH(QByteArray, data);
    QFETCH(int, pos);
    QFETCH(uint, u16);
    QFETCH(uint, u32);
    // The casts give both sides the same type, which QCOMPARE requires.
    QCOMPARE(uint(readUInt16LE(data, pos)), u16);
    QCOMPARE(uint(readUInt32LE(data, pos)), u32);
}

void TestP1Codec::zeroPaddedTextReaders()
{
    // The length 5 has to be given, because a QByteArray built from a plain literal would end at
    // the leading zero.
    const QByteArray utf8 = QStringLiteral("Оператор").toUtf8() + QByteArray("\0junk", 5);
    QCOMPARE(utf8TextFromZeroPadded(utf8), QStringLiteral("Оператор"));
    // The Latin-1 reader keeps one character per byte, so the bytes survive a round trip.
    const QString latin = textFromZeroPadded(utf8);
    // The word has 8 letters of two UTF-8 bytes each, so the Latin-1 reader must return 16
    // characters.
    QCOMPARE(latin.size(), QStringLiteral("Оператор").toUtf8().size());
    QCOMPARE(latin.toLatin1(), QStringLiteral("Оператор").toUtf8());
    QCOMPARE(textFromZeroPadded(QByteArray("10.0.0.1")), QStringLiteral("10.0.0.1"));
    QCOMPARE(textFromZeroPadded(QByteArray("\0abc", 4)), QString());
}

void TestP1Codec::channelStatusText_data()
{
    QTest::addColumn<uint>("status");
    QTest::addColumn<bool>("withNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("12") << 12u << false << "AreForwarded";
    QTest::newRow("12 with number") << 12u << true << "AreForwarded(12)";
    QTest::newRow("0") << 0u << false << "None";
    QTest::newRow("2 with number") << 2u << true << "Up(2)";
    // 13 has no name: with the number asked for, only the bracketed number remains, and without it
    // the text is empty.
    QTest::newRow("13 with number") << 13u << true << "(13)";
    QTest::newRow("13") << 13u << false << "";
}

void TestP1Codec::channelStatusText()
{
    QFETCH(uint, status);
    QFETCH(bool, withNumber);
    QFETCH(QString, text);
    QCOMPARE(ChannelStatusText(status, withNumber), text);
}

void TestP1Codec::resultText_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "SUCCESS";
    QTest::newRow("4") << 4u << "WRONG PROTOCOL LEVEL";
    QTest::newRow("5") << 5u << "CONTROL INTERFACE IS NOT ACCESSIBLE";
    QTest::newRow("11") << 11u << "FUNCTION NOT IMPLEMENTED";
    // 11 is still known and 12 is not, so these two rows mark the end of the table.
    QTest::newRow("12") << 12u << "Unknown error code 12";
    // Cut to 8 bits, 256 would become 0 and read as SUCCESS; the row shows that the whole code is
    // looked up.
    QTest::newRow("256") << 256u << "Unknown error code 256";
}

void TestP1Codec::resultText()
{
    QFETCH(uint, code);
    QFETCH(QString, text);
    QCOMPARE(ResultText(code), text);
}

void TestP1Codec::channelTypeText_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "<USB DEVICE v2>";
    QTest::newRow("7") << 7u << "<RTP RADIO ED-137>";
    QTest::newRow("123") << 123u << "<AUX DEVICE>";
    QTest::newRow("9") << 9u << "Unknown channel type 9";
}

void TestP1Codec::channelTypeText()
{
    QFETCH(uint, type);
    QFETCH(QString, text);
    QCOMPARE(ChannelTypeText(type), text);
    // Pins the enum value itself, which is the number the AUX row uses.
    QCOMPARE(int(CT_AUX_DEVICE), 123);
}

void TestP1Codec::versionParsing_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");

    // The doubled backslash leaves the characters \000 in the text, as in a resource file. The
    // parser must start behind the quote and end the patch number at the backslash.
    QTest::newRow("resource line") << QStringLiteral("#define SYSTEMVER_STR \"3.2.0\\000\"") << true << 3 << 2 << 0;
    QTest::newRow("no quote") << QStringLiteral("4.10.7") << true << 4 << 10 << 7;
    // Two numbers are not a version; the three zeros in the refused rows are placeholders and are
    // not compared.
    QTest::newRow("one dot") << QStringLiteral("\"3.2\\000\"") << false << 0 << 0 << 0;
    QTest::newRow("leading dot") << QStringLiteral("\".2.0\\000\"") << false << 0 << 0 << 0;
    QTest::newRow("letters") << QStringLiteral("\"3.x.0\\000\"") << false << 0 << 0 << 0;
}

void TestP1Codec::versionParsing()
{
    QFETCH(QString, version);
    QFETCH(bool, ok);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, patch);
    // The parts are read into 8-bit values, then widened to int to match the columns.
    quint8 a = 0, b = 0, c = 0;
    QCOMPARE(ParseVersionText(version, a, b, c), ok);
    if (ok) {
        QCOMPARE(int(a), major);
        QCOMPARE(int(b), minor);
        QCOMPARE(int(c), patch);
    }
}

void TestP1Codec::buildVersionFromResources()
{
    // 99 differs from the expected 17, so the comparison proves that the parser wrote the value.
    quint8 status = 99;
    QVERIFY(ParseStatusText(QStringLiteral("#define SYSTEMVER_STATUS 17"), status));
    QCOMPARE(status, quint8(17));
    // Only a number of 8 bits is a status; a word or a bigger number fails the reading.
    for (const char* text : {"#define SYSTEMVER_STATUS \"beta\"", "#define SYSTEMVER_STATUS beta",
                             "#define SYSTEMVER_STATUS 256", "#define SYSTEMVER_STATUS"})
        QVERIFY2(!ParseStatusText(QString::fromLatin1(text), status), text);
    // All four refused texts, 256 being one more than 8 bits hold, must leave the earlier 17 in
    // place.
    QCOMPARE(status, quint8(17));
    quint16 build = 0;
    QVERIFY(ParseBuildText(QStringLiteral("#define SYSTEMVER_BLD 80"), build));
    QCOMPARE(build, quint16(80));
    // The leading digit must not be accepted alone: "8x" fails as a whole and build stays 80.
    QVERIFY(!ParseBuildText(QStringLiteral("#define SYSTEMVER_BLD 8x"), build));
    QCOMPARE(build, quint16(80));

    P1CMDGuiVersion version;
    QVERIFY(ReadBuildVersion(version));
    // EXPECTED_VERSION and EXPECTED_BUILD must be string literals for QStringLiteral to accept
    // them, and the version needs at least three dotted parts, because at() requires a valid
    // index.
    const QStringList parts = QStringLiteral(EXPECTED_VERSION).split(QLatin1Char('.'));
    QCOMPARE(int(version.major), parts.at(0).toInt());
    QCOMPARE(int(version.minor), parts.at(1).toInt());
    QCOMPARE(int(version.patch), parts.at(2).toInt());
    QCOMPARE(int(version.build), QStringLiteral(EXPECTED_BUILD).toInt());
    // This and the next check pass only where the version record reports 64 bits and no debug.
    QCOMPARE(version.is64bit, quint8(1));
    QCOMPARE(version.debug, quint8(0));
}

// The moc include below must stay, since a Q_OBJECT class defined in a .cpp file gets its
// meta-object code that way.
ZEDI_TEST_GUILESS_MAIN(TestP1Codec)
#include "tst_p1codec.moc"
