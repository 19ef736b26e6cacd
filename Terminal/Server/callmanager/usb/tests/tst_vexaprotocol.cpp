// Frame protocol, text channel, device naming and enumeration, jitter buffer.
#include "callmanager/usb/checkvexahardware.h"
#include "callmanager/usb/vexaenumerator.h"
#include "callmanager/usb/vexajitterbuffer.h"
#include "callmanager/usb/vexaprotocol.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Packs with the caller's protocol object, so its send counter moves on with each successful call.
// A refused pack comes back as an empty array, which no valid frame can equal, as the shortest
// frame is 16 bytes.
QByteArray Pack(CvexaProtocol& p, quint16 type, const QByteArray& payload, quint16 flags = 0)
{
    // 16 is the framing around a payload: 14 header bytes in front and a 2-byte checksum behind. A
    // 64-byte payload thus needs 80 bytes.
    QByteArray out(payload.size() + 16, '\0');
    // In and out value: packFrame takes the capacity here and leaves the frame size, which the
    // resize below relies on.
    quint32 length = quint32(out.size());
    if (!p.packFrame(type, reinterpret_cast<const quint8*>(payload.constData()), quint32(payload.size()), flags,
                     reinterpret_cast<quint8*>(out.data()), length))
        return QByteArray();
    out.resize(int(length));
    return out;
}

QByteArray Frame(quint16 type, const QByteArray& payload, quint16 flags = 0)
{
    // A new object for each frame means every frame built here carries sequence number 0. Tests
    // that push several of them therefore also show that the reader accepts repeated numbers.
    CvexaProtocol p;
    return Pack(p, type, payload, flags);
}

void Push(CvexaProtocol& p, const QByteArray& bytes)
{
    p.pushChunk(reinterpret_cast<const quint8*>(bytes.constData()), quint32(bytes.size()));
}

// "type:payload-hex" of every message readable now.
QStringList ReadAll(CvexaProtocol& p, bool text = false, quint32 capacity = 2048)
{
    // Reads until the protocol reports nothing more. The binary and the text channel fill the same
    // four outputs, so one loop and one text form serve both.
    QStringList got;
    QByteArray buffer(int(capacity), '\0');
    for (;;) {
        quint16 type = 0, flags = 0;
        // Must be set again on each pass, because the previous read replaced the capacity with the
        // length of its message.
        quint32 length = capacity;
        auto* data = reinterpret_cast<quint8*>(buffer.data());
        const bool ok = text ? p.readTextMessage(type, data, length, flags) : p.readFrame(type, data, length, flags);
        if (!ok) {
            // A read that returns false has to set length to 0. If it does not, this extra entry
            // lands in the list and makes the caller's comparison fail.
            if (length != 0)
                got << "length not 0 on false";
            return got;
        }
        got << QStringLiteral("%1:%2").arg(type, 0, 16).arg(QString::fromLatin1(buffer.left(int(length)).toHex()));
    }
}

// Builds a fake device tree. "8003/Headset_#2" becomes an empty file in folder 8003, "8020/" only
// a folder, and "8020" a file directly under the root. The root is made even when the node list is
// empty.
void MakeTree(const QString& root, const QStringList& nodes)
{
    QDir().mkpath(root);
    for (const QString& node : nodes) {
        const QString path = root + '/' + node;
        if (node.endsWith('/')) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
}

} // namespace

// Qt Test finds the private slots through the meta object and runs each "_data" slot first to
// supply the rows of its partner. The matching .moc include at the end is needed because the class
// is declared in a .cpp file.
class TestVexaProtocol : public QObject
{
    Q_OBJECT
private slots:
    void packedFramesAreByteExact_data();
    void packedFramesAreByteExact();
    void packRefusesASmallBufferAndWrapsTheCounter();
    void framesAcrossReads_data();
    void framesAcrossReads();
    void payloadLargerThanTheBufferIsCut();
    void resetDropsAPartialFrame();
    void textChannel_data();
    void textChannel();
};

void TestVexaProtocol::packedFramesAreByteExact_data()
{
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("expected");
    // The expected bytes split into the marker 2DABE5E4, a 2-byte payload word count, a 4-byte
    // sequence number, 2-byte type, 2-byte flags, payload and checksum. Numbers are little endian,
    // so type 0x1005 appears as 0510.
    QTest::newRow("0x1005 opening") << 0u << 0x1005 << QByteArray() << 0
                                    << QByteArray::fromHex("2DABE5E4000000000000051000 00EDBA");
    // Four payload bytes are two 16-bit words, hence 0200 after the marker. The sequence number 2
    // follows as 02000000, then the type as 6110.
    QTest::newRow("0x1061 with payload") << 2u << 0x1061 << QByteArray::fromHex("01020304") << 0
                                         << QByteArray::fromHex("2DABE5E402000200000061100000010203 0474EC");
}

void TestVexaProtocol::packedFramesAreByteExact()
{
    QFETCH(quint32, sequence);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(int, flags);
    QFETCH(QByteArray, expected);
    CvexaProtocol p;
    // The counter holds the number the next frame will carry; packing writes it first and then
    // adds one.
    p.setSendCounter(sequence);
    QCOMPARE(Pack(p, quint16(type), payload, quint16(flags)).toHex(), expected.toHex());
    QCOMPARE(p.sendCounter(), sequence + 1);

    // What is packed reads back unchanged.
    CvexaProtocol reader;
    // Reads the fixed bytes, not the ones just packed, so the reader is checked on its own. The
    // second row also shows that a first frame with sequence number 2 is accepted.
    Push(reader, expected);
    QCOMPARE(ReadAll(reader), QStringList{QStringLiteral("%1:%2").arg(type, 0, 16).arg(QString(payload.toHex()))});
}

void TestVexaProtocol::packRefusesASmallBufferAndWrapsTheCounter()
{
    CvexaProtocol p;
    quint8 buffer[32];
    const quint8 payload[20] = {};
    quint32 length = sizeof(buffer);
    // 20 payload bytes plus 16 of framing need 36, more than the 32 offered. The refusal reports
    // the needed size in length and must not use up a sequence number.
    QVERIFY(!p.packFrame(0x1060, payload, 20, 0, buffer, length));
    QCOMPARE(length, 36u);
    QCOMPARE(p.sendCounter(), 0u);

    p.setSendCounter(0xFFFFFFFF);
    length = sizeof(buffer);
    // A null payload pointer is accepted when the size is 0.
    QVERIFY(p.packFrame(0x1004, nullptr, 0, 0x0200, buffer, length));
    QCOMPARE(length, 16u);
    // The sequence number sits at bytes 6 to 9. The frame carries the last value, 0xFFFFFFFF, and
    // only then does the counter wrap to 0.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer + 6), 4).toHex(), QByteArray("ffffffff"));
    QCOMPARE(p.sendCounter(), 0u);
}

void TestVexaProtocol::framesAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<int>>("deliveredAfterEach"); // messages readable after each read
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("badFrames");

    const QByteArray audio = Frame(0x1000, QByteArray(64, char(0x55)));
    const QByteArray key = Frame(0x1003, QByteArray::fromHex("0105"), 0x0200);
    const QByteArray empty = Frame(0x1006, QByteArray());
    const QString audioText = "1000:" + QString(QByteArray(64, char(0x55)).toHex());

    // The first read ends inside the 14-byte header and the second inside the payload, at byte 40.
    // Nothing may be delivered until all 80 bytes are there.
    QTest::newRow("80 bytes in 10, 30, 40") << QList<QByteArray>{audio.left(10), audio.mid(10, 30), audio.mid(40)}
                                            << QList<int>{0, 0, 1} << QStringList{audioText} << 0;
    QTest::newRow("two frames in one read") << QList<QByteArray>{key + empty} << QList<int>{2}
                                            << QStringList{"1003:0105", "1006:"} << 0;
    // The garbage holds broken starts of the marker: 2D before another 2D, 2DAB before 2D, and
    // 2DABE5 before FF. After each failed match the hunt has to consider that the current byte may
    // begin a new marker. Skipped bytes do not count as a bad frame.
    QTest::newRow("garbage and stray 0x2D first")
        << QList<QByteArray>{QByteArray::fromHex("00112D2DAB2DABE5FF") + key} << QList<int>{1} << QStringList{"1003:0105"} << 0;
    QTest::newRow("no payload is 16 bytes") << QList<QByteArray>{empty} << QList<int>{1} << QStringList{"1006:"} << 0;

    // The checksum word is counted, never a reason to drop a frame: a device that leaves it 0
    // still reports its keys.
    QByteArray badSum = key;
    // Flipping one bit guarantees a checksum different from the right one, whatever its value.
    badSum[badSum.size() - 1] = char(badSum.at(badSum.size() - 1) ^ 0x01);
    QTest::newRow("other checksum delivered and counted") << QList<QByteArray>{badSum + empty} << QList<int>{2}
                                                          << QStringList{"1003:0105", "1006:"} << 1;
    QByteArray zeroSum = key;
    zeroSum[zeroSum.size() - 1] = 0;
    zeroSum[zeroSum.size() - 2] = 0;
    QTest::newRow("checksum left 0") << QList<QByteArray>{zeroSum, zeroSum} << QList<int>{1, 1}
                                     << QStringList{"1003:0105", "1003:0105"} << 2;
    QByteArray badPayload = audio;
    badPayload[20] = char(0x00);
    QString badPayloadText = audioText;
    // Finds the damaged byte in the expected text: 5 characters of "1000:", then two hex digits
    // per payload byte. Frame byte 20 is payload byte 6, so the replacement starts at character
    // 17.
    badPayloadText.replace(5 + 2 * (20 - 14), 2, "00");
    QTest::newRow("damaged payload delivered") << QList<QByteArray>{badPayload, key} << QList<int>{1, 1}
                                               << QStringList{badPayloadText, "1003:0105"} << 1;
    // A header whose word count was hit promises a long frame; the good frame inside it is found.
    QByteArray hugeCount = key;
    // Bytes 4 and 5 now give 65535 words, or 131070 payload bytes. The reader must not wait for
    // that many: it gives up this header, neither delivering nor counting it, and finds the empty
    // frame behind it.
    hugeCount[4] = char(0xFF);
    hugeCount[5] = char(0xFF);
    QTest::newRow("word count beyond the cap") << QList<QByteArray>{hugeCount + empty} << QList<int>{1}
                                               << QStringList{"1006:"} << 0;
    // A word count that was hit takes the bytes it names, as the header says; the hunt goes on
    // after them.
    QByteArray longCount = key;
    longCount[4] = char(0x20); // 32 words: waits for more bytes
    // 32 words are 64 payload bytes, so this frame spans 80 bytes. The first read brings 18 + 16 =
    // 34, and the other 46 come out of the audio frame. The rest of that audio frame has lost its
    // marker and is skipped, leaving only the key, so the second read delivers two messages.
    const QByteArray taken = (longCount + empty + audio).mid(14, 64);
    QTest::newRow("wrong word count takes what it names")
        << QList<QByteArray>{longCount + empty, audio + key} << QList<int>{0, 2}
        << QStringList{"1003:" + QString(taken.toHex()), "1003:0105"} << 1;
}

void TestVexaProtocol::framesAcrossReads()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<int>, deliveredAfterEach);
    QFETCH(QStringList, messages);
    QFETCH(int, badFrames);
    // Has to be registered before the reads that log it; Qt Test fails the row if the message
    // never comes. Only the first differing checksum, count=1, is expected here.
    if (badFrames > 0)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^WARNING: VEXA PROTOCOL checksum differs .*count=1\\]"));
    CvexaProtocol p;
    QStringList got;
    for (int i = 0; i < reads.size(); ++i) {
        Push(p, reads.at(i));
        const QStringList now = ReadAll(p);
        // Checked after every read, so a message delivered too early or too late fails even when
        // the final list would be right.
        QVERIFY2(now.size() == deliveredAfterEach.at(i), qPrintable(QString("read %1: %2").arg(i).arg(now.join(' '))));
        got += now;
    }
    QCOMPARE(got, messages);
    QCOMPARE(p.badFrames(), badFrames);
}

void TestVexaProtocol::payloadLargerThanTheBufferIsCut()
{
    CvexaProtocol p;
    // 2048 bytes fill the read buffer of ReadAll exactly and are not cut.
    Push(p, Frame(0x1000, QByteArray(2048, 'a')));
    QCOMPARE(ReadAll(p).size(), 1);

    Push(p, Frame(0x1000, QByteArray(2050, 'b')));
    // Registered between push and read, since the overflow is noticed only when the message is
    // copied out. The type is printed in decimal: 4096 is 0x1000.
    QTest::ignoreMessage(QtInfoMsg, "ERROR: VEXA PROTOCOL Detected overflow data [msg=4096,sz=2050,buf_sz=2048]");
    const QStringList got = ReadAll(p);
    // The 2 bytes that did not fit are lost; they do not come back as a second message.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first(), "1000:" + QString(QByteArray(2048, 'b').toHex()));
}

void TestVexaProtocol::resetDropsAPartialFrame()
{
    CvexaProtocol p;
    p.setSendCounter(7);
    const QByteArray key = Frame(0x1003, QByteArray::fromHex("0102"));
    // These 14 bytes are a complete header, so the reader already knows it is waiting for 4 more.
    // Without the reset, the tail pushed next would complete this frame and two messages would be
    // read.
    Push(p, key.left(14));
    p.reset();
    // The rest of the old frame after reopening is garbage; the next whole frame is read.
    Push(p, key.mid(14) + key);
    QCOMPARE(ReadAll(p), QStringList{"1003:0102"});
    // reset clears the receiving side only; the send counter goes on from 7.
    QCOMPARE(p.sendCounter(), 7u);
}

void TestVexaProtocol::textChannel_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("states"); // key states read after each read, "|" between reads

    QTest::newRow("Call") << QList<QByteArray>{"#Call*"} << QStringList{"1"};
    QTest::newRow("Break") << QList<QByteArray>{"#Break*"} << QStringList{"0"};
    QTest::newRow("BUSY") << QList<QByteArray>{"#BUSY*"} << QStringList{"0"};
    QTest::newRow("FREE") << QList<QByteArray>{"#FREE*"} << QStringList{"4"};
    // Break wins when both words stand in one message, so an unclear message gives state 0.
    QTest::newRow("Call and Break is Break") << QList<QByteArray>{"#CallBreak*"} << QStringList{"0"};
    QTest::newRow("three in one read") << QList<QByteArray>{"#Call*#Break*#FREE*"} << QStringList{"1 0 4"};
    QTest::newRow("half a message waits") << QList<QByteArray>{"#Call*#Bre", "ak*"} << QStringList{"1", "0"};
    QTest::newRow("no # is discarded") << QList<QByteArray>{"Call*", "#Call*"} << QStringList{"", "1"};
    // Text without a known word yields no message at all, and does not hold up the next one.
    QTest::newRow("unknown text then key") << QList<QByteArray>{"#hello*", "#FREE*"} << QStringList{"", "4"};
    // A message that never ends is dropped once it is too long; its "*" then counts for nothing.
    QTest::newRow("runaway message dropped")
        << QList<QByteArray>{"#Call" + QByteArray(150, 'x'), QByteArray(150, 'x') + "*", "#FREE*"}
        << QStringList{"", "", "4"};
}

void TestVexaProtocol::textChannel()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, states);
    CvexaProtocol p;
    for (int i = 0; i < reads.size(); ++i) {
        Push(p, reads.at(i));
        QStringList got;
        for (const QString& m : ReadAll(p, true)) {
            QVERIFY(m.startsWith("1003:"));
            // Skips the 5 characters of "1003:" and reads the payload hex as one number, the key
            // state. Text messages arrive under the same type 0x1003 as binary key frames.
            got << QString::number(m.mid(5).toInt(nullptr, 16));
        }
        QCOMPARE(got.join(' '), states.at(i));
    }
}

class TestVexaNaming : public QObject
{
    Q_OBJECT
private slots:
    void parseNames_data();
    void parseNames();
    void selectCandidates_data();
    void selectCandidates();
    void checkVexaHardware_data();
    void checkVexaHardware();
};

void TestVexaNaming::parseNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("audio");
    // Position is the number after "_#", 1 in the "-left" row, 0 without a marker and -1 when the
    // text after "_#" is not a number. The audio flag is set for the Headset, Handset and Speaker
    // rows.
    QTest::newRow("Headset_#2") << "Headset_#2" << true << "Headset" << 2 << true;
    QTest::newRow("Aux_Control_B_#3") << "Aux_Control_B_#3" << true << "Aux_Control_B" << 3 << false;
    QTest::newRow("Handset-left") << "Handset-left" << true << "Handset" << 1 << true;
    QTest::newRow("Speaker") << "Speaker" << true << "Speaker" << 0 << true;
    QTest::newRow("Headset_#x") << "Headset_#x" << false << "Headset_#x" << -1 << false;
    QTest::newRow("Tangenta") << "Tangenta" << true << "Tangenta" << 0 << false;
    QTest::newRow("PTT_pedal_interface") << "PTT_pedal_interface" << true << "PTT_pedal_interface" << 0 << false;
    QTest::newRow("marker at index 0") << "-Speaker" << false << "-Speaker" << 0 << false;
    // Everything after the first "_#" must be a number. "4_#5" is not, so the position is -1 and
    // the base stays the whole name.
    QTest::newRow("first _# counts") << "Encoder_#4_#5" << false << "Encoder_#4_#5" << -1 << false;
    // Splitting and lookup are separate: base and position are filled in even when the kind is not
    // listed.
    QTest::newRow("case matters") << "headset_#1" << false << "headset" << 1 << false;
    QTest::newRow("unknown kind") << "Joystick_#1" << false << "Joystick" << 1 << false;
}

void TestVexaNaming::parseNames()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QFETCH(QString, base);
    QFETCH(int, position);
    QFETCH(bool, audio);
    QString gotBase;
    // No row expects 99, so a parser that left the position untouched would fail every row.
    int gotPosition = 99;
    bool gotAudio = true;
    QCOMPARE(parseVexaDeviceName(name, gotBase, gotPosition, gotAudio), listed);
    QCOMPARE(gotBase, base);
    QCOMPARE(gotPosition, position);
    QCOMPARE(gotAudio, audio);
}

void TestVexaNaming::selectCandidates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("candidates"); // node names, sorted
    QTest::addColumn<int>("position");

    // The tree also holds Headset_#20, which must not match by prefix.
    QTest::newRow("audio: exact name only") << "Headset_#2" << QStringList{"Headset_#2"} << 2;
    // Control devices are matched by base name, so nodes numbered differently or not at all
    // qualify. The position returned is still the requested 3, although no node carries it.
    QTest::newRow("control: every node of the kind") << "Aux_Control_B_#3"
                                                     << QStringList{"Aux_Control_B", "Aux_Control_B_#1"} << 3;
    QTest::newRow("no listed kind") << "Headset_#x" << QStringList{} << -1;
    QTest::newRow("audio device not present") << "Handset_#1" << QStringList{} << 1;
}

void TestVexaNaming::selectCandidates()
{
    QFETCH(QString, name);
    QFETCH(QStringList, candidates);
    QFETCH(int, position);
    QTemporaryDir dir;
    MakeTree(dir.path(), {"8003/Headset_#2", "8003/Headset_#20", "8020/Aux_Control_B", "8020/Aux_Control_B_#1",
                          "8020/Aux_Control_C", "zz/Handset-left"});
    vexaEnumerator::usbEnum scan(L"VEXA", dir.path());
    QVERIFY(scan.enumerate());
    // The node in folder zz is listed too, though its folder name is not a hexadecimal code.
    QCOMPARE(scan.devices().size(), 6);
    QList<const vexaEnumerator::vexaUSBDevice*> found;
    QString base;
    int gotPosition = 0;
    bool audio = false;
    scan.select(name, found, base, gotPosition, audio);
    QStringList names;
    for (const auto* device : found) {
        // Rebuilds the path from the numeric code, which ties code, name and path of a device
        // together.
        QCOMPARE(device->path, dir.path() + '/' + QString::number(device->code, 16) + '/' + device->name);
        names << device->name;
    }
    // The order in which select returns nodes is not part of the check.
    names.sort();
    QCOMPARE(names, candidates);
    QCOMPARE(gotPosition, position);

    const auto* odd = scan.findByPath(dir.path() + "/zz/Handset-left");
    QVERIFY(odd);
    // A folder name that cannot be read as hexadecimal gives code 0.
    QCOMPARE(odd->code, 0u);
    // Two devices share code 0x8003; the check accepts either.
    QCOMPARE(scan.findByCode(0x8003)->code, 0x8003u);

    vexaEnumerator::usbEnum untagged(L"", dir.path());
    QVERIFY(!untagged.enumerate());
}

void TestVexaNaming::checkVexaHardware_data()
{
    QTest::addColumn<QStringList>("nodes"); // "code/name"; a trailing "/" makes an empty folder
    QTest::addColumn<bool>("expected");

    QTest::newRow("aux control in 8020") << QStringList{"8020/Aux_Control_B"} << true;
    QTest::newRow("8020 among others") << QStringList{"8003/Headset_#1", "6001/Handset_#1", "8020/MHub_Control_3"}
                                       << true;
    // The folder name is compared as a number, so 08020 equals 8020.
    QTest::newRow("code written with leading zero") << QStringList{"08020/Aux_Control_C"} << true;
    QTest::newRow("only 8003") << QStringList{"8003/Headset_#2"} << false;
    QTest::newRow("8020 folder without devices") << QStringList{"8020/"} << false;
    QTest::newRow("device file at top level") << QStringList{"8020"} << false;
    QTest::newRow("not hexadecimal") << QStringList{"zz/Headset_#1"} << false;
    QTest::newRow("empty tree") << QStringList{} << false;
}

void TestVexaNaming::checkVexaHardware()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    // A subfolder of the temporary directory, so that "missing" beside it is sure not to exist.
    const QString root = dir.filePath("vexa");
    MakeTree(root, nodes);
    QCOMPARE(CheckVexaHardware(root), expected);
    QVERIFY(!CheckVexaHardware(dir.filePath("missing")));

    // The program's own call reads the device root from the environment.
    const QByteArray saved = qgetenv("ZEDI_VEXA_DIR");
    qputenv("ZEDI_VEXA_DIR", root.toLocal8Bit());
    // Each row uses another temporary directory, so the variable has to be read on every call; a
    // value kept from an earlier row would fail here.
    QCOMPARE(VexaDeviceRoot(), root);
    QCOMPARE(CheckVexaHardware(), expected);
    qputenv("ZEDI_VEXA_DIR", saved);
}

class TestVexaJitterBuffer : public QObject
{
    Q_OBJECT
private slots:
    void fillingAndDropping();
    void startsAboveSixteenMillisecondsAndPausesAfterFiveUnderflows();
};

void TestVexaJitterBuffer::fillingAndDropping()
{
    VexaJitterBuffer j;
    const QByteArray block(64, 'a');
    int dropped = 0;
    for (int i = 0; i < 6; ++i)
        dropped += j.put(block.constData(), 64);
    QCOMPARE(j.size(), 320);
    // put returns the number of bytes dropped. Six blocks are 384 bytes and the buffer holds 320,
    // so the sixth block costs 64.
    QCOMPARE(dropped, 64);

    VexaJitterBuffer k;
    const QByteArray held(300, 'b');
    QCOMPARE(k.put(held.constData(), 300), 0);
    // Dropping is by bytes, not whole blocks: 300 + 64 = 364, which is 44 over the limit of 320.
    QCOMPARE(k.put(block.constData(), 64), 44);
    QCOMPARE(k.size(), 320);
}

void TestVexaJitterBuffer::startsAboveSixteenMillisecondsAndPausesAfterFiveUnderflows()
{
    VexaJitterBuffer j;
    char out[64];
    QByteArray block(64, 'x');
    // In and out value: the bytes wanted before take, the bytes delivered after it. It must be set
    // again before each call.
    int n = 64;
    QCOMPARE(j.put(block.constData(), 64), 0);
    QCOMPARE(j.put(block.constData(), 64), 0); // 128 bytes: not yet
    j.take(out, n);
    QCOMPARE(n, 0);
    j.put(block.constData(), 64); // 192 bytes: plays
    // The 192 bytes play out in three blocks. The starting level matters only for starting: once
    // running, the last 64 bytes are delivered too.
    for (int i = 0; i < 3; ++i) {
        n = 64;
        QCOMPARE(j.take(out, n), 0);
        QCOMPARE(n, 64);
    }
    QCOMPARE(j.size(), 0);
    // Four underflows keep it ready; a block then arrives and is played with the underflow count.
    for (int i = 0; i < 4; ++i) {
        n = 64;
        j.take(out, n);
        QCOMPARE(n, 0);
        QVERIFY(j.isReady());
    }
    n = 64;
    j.take(out, n);
    QVERIFY(!j.isReady()); // the fifth pauses it
    // After a pause the starting level applies again, so a single block is held back just as at
    // the beginning.
    j.put(block.constData(), 64);
    n = 64;
    j.take(out, n);
    QCOMPARE(n, 0); // 64 bytes do not restart it
    j.clear();
    QCOMPARE(j.size(), 0);
    QVERIFY(!j.isReady());
}

// Runs the three test classes one after the other and adds up their failures; 0 means that all
// passed. A failure in one class does not stop the next.
int RunVexaProtocolTests(int argc, char** argv)
{
    int failed = 0;
    {
        TestVexaProtocol t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestVexaNaming t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestVexaJitterBuffer t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed;
}

#include "tst_vexaprotocol.moc"
