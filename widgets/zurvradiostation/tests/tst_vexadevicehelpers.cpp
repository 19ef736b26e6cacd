/*
 * Checks the device name helpers, the icon lookup and the generators of random identifiers against
 * fixed expectations. Where a test has a _data slot, Qt Test runs that first and then the test
 * once per row. The icon expectations also depend on which images are linked into the binary as
 * resources. Random results cannot be compared with a value, so identifiers checks their range,
 * length, alphabet and format instead.
 */
#include "vexadevicehelpers.h"
#include "zurvidentifiers.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include "testsupport/testmain.h"

// Device images as the GUIs have them: drawn test copies linked into this binary.
class TestVexaDeviceHelpers : public QObject
{
    Q_OBJECT
private slots:
    void deviceNames_data();
    void deviceNames();
    void iconPath_data();
    void iconPath();
    void iconNameForButton();
    void iconNameIsCached();
    void pttDeviceFromList_data();
    void pttDeviceFromList();
    void identifiers();
};

void TestVexaDeviceHelpers::deviceNames_data()
{
    // position and mappedPosition are the results for the flag false and true. pttPosition is the
    // expected output argument, also for names that are not PTT devices: 0 for Speaker, but 6 for
    // Headset_#6.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("mappedPosition");
    QTest::addColumn<QString>("internalName");
    QTest::addColumn<bool>("ptt");
    QTest::addColumn<int>("pttPosition");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("iconBase");

    // Mapping turns 6 into 2, while the unmapped position and the PTT position stay 6.
    QTest::newRow("headspk side of headset 2")
        << "Headset_#6" << 6 << 2 << "Headset_#6" << false << 6 << true << "headspk";
    QTest::newRow("handset 2") << "Handset_#2" << 2 << 2 << "Handset_#2" << true << 2 << true << "handset";
    // The internal name and the position come from the text in parentheses, but the icon lookup on
    // the whole display name is expected to give unknown.
    QTest::newRow("display name with internal name")
        << "Гарнитура оператора (Headset_#1)" << 1 << 1 << "Headset_#1" << true << 1 << true << "unknown";
    QTest::newRow("no suffix") << "Speaker" << 1 << 1 << "Speaker" << false << 0 << true << "speaker";
    // A suffix of zero counts as position 1, the same as no suffix at all.
    QTest::newRow("suffix zero") << "Handset_#0" << 1 << 1 << "Handset_#0" << true << 1 << true << "handset";
    // A sound card marker selects an icon but makes the name neither a device nor a PTT device.
    QTest::newRow("sound card headset")
        << "Built-in ~audio-head~" << 1 << 1 << "Built-in ~audio-head~" << false << 0 << false << "headset";
    // With both markers present the handset icon wins over the microphone.
    QTest::newRow("sound card mic and handset")
        << "card ~audio-mic~ ~audio-hand~" << 1 << 1 << "card ~audio-mic~ ~audio-hand~" << false << 0 << false
        << "handset";
    QTest::newRow("empty") << "" << 1 << 1 << "" << false << 0 << false << "unknown";
    // The internal name keeps its spelling, while the icon base comes out in lower case.
    QTest::newRow("kind ignoring case, pedal 3")
        << "ptt_PEDAL_interface_#3" << 3 << 3 << "ptt_PEDAL_interface_#3" << true << 3 << true
        << "ptt_pedal_interface";
    // Counterpart to Headset_#6: here mapping leaves 7 unchanged.
    QTest::newRow("headspk position on a non-headset stays")
        << "Handset_#7" << 7 << 7 << "Handset_#7" << true << 7 << true << "handset";
    QTest::newRow("encoder is a device, not PTT")
        << "Encoder_#2" << 2 << 2 << "Encoder_#2" << false << 0 << true << "encoder";
    QTest::newRow("not a device") << "Printer_#2" << 2 << 2 << "Printer_#2" << false << 0 << false << "unknown";
    // The number exceeds 2147483647, and the position is then expected to be 1.
    QTest::newRow("digits beyond int") << "Handset_#99999999999" << 1 << 1 << "Handset_#99999999999" << true << 1
                                       << true << "handset";
}

void TestVexaDeviceHelpers::deviceNames()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(int, mappedPosition);
    QFETCH(QString, internalName);
    QFETCH(bool, ptt);
    QFETCH(int, pttPosition);
    QFETCH(bool, device);
    QFETCH(QString, iconBase);

    QCOMPARE(getVexaDevicePosition(name, false), position);
    QCOMPARE(getVexaDevicePosition(name, true), mappedPosition);
    QCOMPARE(getVexaInternalName(name), internalName);
    QCOMPARE(getVexaInternalName(name), internalName); // served from the cache
    // No row expects -99, so a call that left the output argument unwritten would fail the
    // comparison.
    int out = -99;
    QCOMPARE(isVexaPttDevice(name, out, false), ptt);
    QCOMPARE(out, pttPosition);
    QCOMPARE(isVexaDevice(name), device);
    QCOMPARE(getVexaIconName(name, true, QString(), QStringLiteral("icons")), iconBase);
}

void TestVexaDeviceHelpers::iconPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("path");

    QTest::newRow("red pedal of the widget theme")
        << "PTT_pedal_interface_#1" << "-red" << "icons" << ":/icons/vexa/ptt_pedal_interface-red.png";
    // The fallback drops the colour as well: the path is unknown.png, not unknown-green.png.
    QTest::newRow("colour without image falls back to plain unknown")
        << "PTT_pedal_interface_#1" << "-green" << "icons" << ":/icons/vexa/unknown.png";
    // The fallback stays within the requested theme's folder, even though the theme has no such
    // image.
    QTest::newRow("theme without images") << "PTT_pedal_interface_#1" << "-red" << "images"
                                          << ":/images/vexa/unknown.png";
    QTest::newRow("headspk white") << "Headset_#5" << "-white" << "icons" << ":/icons/vexa/headspk-white.png";
}

void TestVexaDeviceHelpers::iconPath()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(QString, theme);
    QFETCH(QString, path);
    QCOMPARE(getVexaIconName(name, false, suffix, theme), path);
}

void TestVexaDeviceHelpers::iconNameForButton()
{
    // The colour is given without a dash here, unlike the suffix "-white" that getVexaIconName
    // takes.
    QCOMPARE(ZURV::getVexaIconNameForButton(QStringLiteral("Handset_#2"), QStringLiteral("white")),
             QStringLiteral(":/icons/vexa/handset-white.png"));
    QCOMPARE(ZURV::getVexaIconNameForButton(QStringLiteral("Handset_#2"), QString()),
             QStringLiteral(":/icons/vexa/handset.png"));
    // The coloured path is not checked for existence.
    QCOMPARE(ZURV::getVexaIconNameForButton(QStringLiteral("Tangenta_#1"), QStringLiteral("green")),
             QStringLiteral(":/icons/vexa/tangenta-green.png"));
}

void TestVexaDeviceHelpers::iconNameIsCached()
{
    // Arguments that differ only in the flag or suffix are separate entries.
    const QString name = QStringLiteral("Microphone_#4");
    QCOMPARE(getVexaIconName(name, true, QString(), QStringLiteral("icons")), QStringLiteral("microphone"));
    QCOMPARE(getVexaIconName(name, false, QString(), QStringLiteral("icons")),
             QStringLiteral(":/icons/vexa/microphone.png"));
    QCOMPARE(getVexaIconName(name, false, QStringLiteral("-white"), QStringLiteral("icons")),
             QStringLiteral(":/icons/vexa/microphone-white.png"));
    // Repeats the first call after the others have filled their entries; a cache keyed by the name
    // alone would return a path here.
    QCOMPARE(getVexaIconName(name, true, QString(), QStringLiteral("icons")), QStringLiteral("microphone"));
}

void TestVexaDeviceHelpers::pttDeviceFromList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("id");
    QTest::newRow("one id") << QStringList{"12"} << 12;
    // More than one id gives 7777 instead of one of the listed ids.
    QTest::newRow("two ids") << QStringList{"12", "13"} << 7777;
    QTest::newRow("none") << QStringList{} << -1;
    // Zero is a valid id, which is why the absence of a device is -1.
    QTest::newRow("device zero") << QStringList{"0"} << 0;
    QTest::newRow("not a number is no device") << QStringList{"abc"} << -1;
    QTest::newRow("empty text is no device") << QStringList{""} << -1;
}

void TestVexaDeviceHelpers::pttDeviceFromList()
{
    QFETCH(QStringList, list);
    QFETCH(int, id);
    QCOMPARE(ZURV::pttDeviceIdFromList(list), id);
}

void TestVexaDeviceHelpers::identifiers()
{
    // randInt covers both ends of a small range and never leaves it.
    QSet<int> seen;
    // With 2000 draws from four values, the chance of missing one of them is negligible, so the
    // count check below is stable.
    for (int i = 0; i < 2000; ++i) {
        const int v = randInt(3, 6);
        QVERIFY2(v >= 3 && v <= 6, qPrintable(QString::number(v)));
        seen.insert(v);
    }
    QCOMPARE(seen.size(), 4);
    for (int i = 0; i < 200; ++i) {
        const int v = randInt(3000, 6000);
        QVERIFY(v >= 3000 && v <= 6000);
        // The span from min to max is 4294967295, too large for an int. Any int is a valid result,
        // so there is nothing to compare.
        const int full = randInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        Q_UNUSED(full); // the whole int range must not overflow (UBSan checks)
    }

    // The fixed 4 and the [89ab] are the version and variant digits of a random UUID; the letters
    // must be lower case.
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString bare = createUuid(true);
    QVERIFY2(uuid.match(bare).hasMatch(), qPrintable(bare));
    const QString braced = createUuid(false);
    // 36 characters plus two braces; mid(1, 36) below takes the braces off again.
    QCOMPARE(braced.size(), 38);
    QVERIFY(braced.startsWith('{') && braced.endsWith('}'));
    QVERIFY(uuid.match(braced.mid(1, 36)).hasMatch());
    QVERIFY(createUuid(true) != createUuid(true));
    // Fails only if both pairs are equal, so a single chance collision is tolerated.
    QVERIFY(createUniqueId() != createUniqueId() || createUniqueId() != createUniqueId());

    QCOMPARE(randString(0), QString());
    const QString letters = randString(500);
    QCOMPARE(letters.size(), 500);
    // The expected alphabet ends at Y, so a Z fails the test.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Y]+$")).match(letters).hasMatch());

    // Room for 64 characters and the terminator, the longest request below.
    char buffer[65];
    // The filler shows how far gen_random writes: for length 0 only the terminator at index 0,
    // leaving index 1 as x.
    memset(buffer, 'x', sizeof(buffer));
    gen_random(buffer, 0);
    QCOMPARE(buffer[0], '\0');
    QCOMPARE(buffer[1], 'x');
    gen_random(buffer, 64);
    QCOMPARE(int(strlen(buffer)), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{64}$")).match(QString::fromLatin1(buffer)).hasMatch());
}

ZEDI_TEST_GUILESS_MAIN(TestVexaDeviceHelpers)
#include "tst_vexadevicehelpers.moc"
