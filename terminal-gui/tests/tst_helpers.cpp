/*
 * Checks the terminal's small helper functions: status texts, SIP address handling, number lists,
 * channel descriptions, device priorities, property flashing and stored window geometry. Most
 * tests are tables of input and expected output with no shared state. The geometry tests share one
 * settings file in a temporary directory, which is set up before the first test, and those that
 * need a clean start delete it first. The display test lends its own resource directory to the
 * global pointer for the length of one call.
 */
#include "testsuites.h"
#include "testsupport/timeoutscale.h"

#include "core/channelsinfo.h"
#include "core/devicepriority.h"
#include "core/numberlists.h"
#include "core/radioinfolist.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/statustexts.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "core/widgetgeometry.h"
#include "mainwindow/addresshelpers.h"
#include "mainwindow/radiotransferinfo.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A dialog class of its own: stored under its class name whatever its object name.
class GeometryProbeDialog : public QDialog
{
    Q_OBJECT
};

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void statusTexts();
    void callResultNames_data();
    void callResultNames();
    void sipPrefix_data();
    void sipPrefix();
    void splitAddresses_data();
    void splitAddresses();
    void displayForm_data();
    void displayForm();
    void callModeWords_data();
    void callModeWords();
    void numberLists();
    void channelsInfo_data();
    void channelsInfo();
    void radioList();
    void devicePriority_data();
    void devicePriority();
    void flashEndsOff();
    void geometryRoundTrip();
    void geometryOldFormWins();
    void geometryClampedToScreen();
    void geometryKeyNames();

private:
    // Deletes its folder when the test object is destroyed, so it has to be a member: a local in
    // initTestCase would take the settings file's folder with it.
    QTemporaryDir m_dir;
    ResourceDirectory m_resources;
};

void TestHelpers::initTestCase()
{
    // If this fails, Qt Test skips all the tests, so none of them writes geometry to whatever path
    // settingsFilePath held before.
    QVERIFY(m_dir.isValid());
    settingsFilePath = m_dir.filePath(QStringLiteral("terminal-gui.conf"));
}

void TestHelpers::statusTexts()
{
    QCOMPARE(logicStateShortName(ZURV::LogicNone, false), QStringLiteral("None"));
    // The flag turns the name for no state into an empty text; other states, such as AR, keep
    // their names.
    QCOMPARE(logicStateShortName(ZURV::LogicNone, true), QString());
    QCOMPARE(logicStateShortName(ZURV::LogicAR, true), QStringLiteral("AR"));
    QCOMPARE(addressStatusName(0), QStringLiteral("Ready(0)"));
    QCOMPARE(addressStatusName(5), QStringLiteral("IncomingCall(5)"));
    QCOMPARE(addressStatusName(10), QStringLiteral("Alarmed(10)"));
    // A status without a name still shows its number, while the reserve status below gives an
    // empty text for an unknown value.
    QCOMPARE(addressStatusName(12), QStringLiteral("(12)"));
    QCOMPARE(reserveStatusName(0), QStringLiteral("Active"));
    QCOMPARE(reserveStatusName(2), QStringLiteral("ActiveNone"));
    QCOMPARE(reserveStatusName(3), QString());
}

void TestHelpers::callResultNames_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0 << false << "Unknown(0)";
    // The lower-case form drops the number in brackets.
    QTest::newRow("answered lower") << 4 << true << "answered";
    QTest::newRow("rejected") << 2 << false << "Rejected(2)";
    // 2 and 9 are both shown as rejected.
    QTest::newRow("rejected 9") << 9 << true << "rejected";
    QTest::newRow("missed") << 6 << false << "Missed(6)";
    // A result without a name uses its number as the name, so 8 gives "8" in lower case and 7
    // gives "7(7)" in the full form.
    QTest::newRow("number lower") << 8 << true << "8";
    QTest::newRow("number") << 7 << false << "7(7)";
}

void TestHelpers::callResultNames()
{
    QFETCH(int, result);
    QFETCH(bool, lower);
    QFETCH(QString, text);
    QCOMPARE(callResultName(result, lower), text);
}

void TestHelpers::sipPrefix_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("result");
    QTest::newRow("upper removed") << "SIP:100" << false << "100";
    QTest::newRow("added") << "100" << true << "sip:100";
    // The scheme is recognised in any case, and one already present keeps its spelling and is not
    // doubled.
    QTest::newRow("kept when present") << "Sip:100" << true << "Sip:100";
    QTest::newRow("nothing to remove") << "100" << false << "100";
    // An empty address must not turn into a bare "sip:", which would no longer test as empty.
    QTest::newRow("empty stays empty") << "" << true << "";
}

void TestHelpers::sipPrefix()
{
    QFETCH(QString, address);
    QFETCH(bool, add);
    QFETCH(QString, result);
    QCOMPARE(normalizeSipPrefix(address, add), result);
}

void TestHelpers::splitAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("parts");
    // The parts are user, host and port; the scheme and everything from the semicolon on are left
    // out.
    QTest::newRow("full") << "sip:1234@10.1.2.3:5070;transport=udp" << QStringList{"1234", "10.1.2.3", "5070"};
    // Without an '@' the whole text is the host. The user stays in the list as an empty part and
    // the port defaults to 5060, so host and port keep their positions.
    QTest::newRow("bare host") << "10.1.2.3" << QStringList{"", "10.1.2.3", "5060"};
    QTest::newRow("no port") << "100@h" << QStringList{"100", "h", "5060"};
    // A second colon adds a fourth part, so a caller cannot count on exactly three.
    QTest::newRow("two colons") << "100@h:1:2" << QStringList{"100", "h", "1", "2"};
    QTest::newRow("upper scheme") << "SIP:7@h:5" << QStringList{"7", "h", "5"};
}

void TestHelpers::splitAddresses()
{
    QFETCH(QString, address);
    QFETCH(QStringList, parts);
    QCOMPARE(splitSipAddresses(address), parts);
}

void TestHelpers::displayForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<QString>("shown");
    // The first two numbers of the 10.110 host are cut, leaving 5.7. Unless a single line is asked
    // for, the host goes on a second line.
    QTest::newRow("number on its own line") << "sip:1234@10.110.5.7" << false << "1234\n@ 5.7";
    QTest::newRow("single line") << "sip:1234@10.110.5.7" << true << "1234 @ 5.7";
    // The host belongs to the resource loaded in the test, so its name replaces the address.
    QTest::newRow("known host named") << "sip:55@172.16.0.9" << true << "55 @ Tower";
    QTest::newRow("local prefix removed") << "sip:op@192.168.1.20" << true << "op@1.20";
}

void TestHelpers::displayForm()
{
    QFETCH(QString, address);
    QFETCH(bool, singleLine);
    QFETCH(QString, shown);
    QCOMPARE(m_resources.load(QStringLiteral("Tower|1|172.16.0.9|0|d||55|3")), 1);
    // The formatter takes host names from the global directory. The old pointer is put back before
    // the comparison, since a failing QCOMPARE returns at once and would skip it.
    ResourceDirectory* saved = resourceDirectory;
    resourceDirectory = &m_resources;
    const QString result = formatAddressForDisplay(address, singleLine);
    resourceDirectory = saved;
    QCOMPARE(result, shown);
}

void TestHelpers::callModeWords_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("plain");
    // The word up to and including the underscore goes, and the scheme stays. The second column
    // decides whether the part from the semicolon on goes too.
    QTest::newRow("cut parameters") << "sip:PRIO_1234;tag=x" << true << "sip:1234";
    QTest::newRow("keep parameters") << "sip:PRIO_1234;tag=x" << false << "sip:1234;tag=x";
    QTest::newRow("alarm digits") << "sip:ALARM17_300" << true << "sip:300";
    QTest::newRow("alarm bare") << "sip:ALARM_300" << true << "sip:300";
    // INTERCEPT may carry hexadecimal digits in either case before the underscore, as ALARM may
    // carry decimal ones. With "xyz" the word is not recognised and the address is left whole.
    QTest::newRow("intercept hex") << "sip:INTERCEPT1a2B_300" << true << "sip:300";
    QTest::newRow("intercept not hex") << "sip:INTERCEPTxyz_300" << true << "sip:INTERCEPTxyz_300";
    QTest::newRow("intrusiondup") << "sip:INTRUSIONDUP_55" << true << "sip:55";
    // CONF followed by digits is not treated as a call mode, so the address stays as it is.
    QTest::newRow("conf digits") << "sip:CONF12_55" << true << "sip:CONF12_55";
    // The words are matched in upper case only, unlike the scheme in the rows above.
    QTest::newRow("lower case") << "sip:prio_55" << true << "sip:prio_55";
    // Words are removed one after another until none is left in front: first PRIO_, then SIMPLEX_.
    QTest::newRow("repeated") << "sip:PRIO_SIMPLEX_2001@h" << true << "sip:2001@h";
    // A word counts only at the start of the user part; inside it, it belongs to the name.
    QTest::newRow("word inside the user part kept") << "ABCPRIO_D" << true << "ABCPRIO_D";
    QTest::newRow("no scheme") << "EAVESDROP_77@h" << true << "77@h";
}

void TestHelpers::callModeWords()
{
    QFETCH(QString, address);
    QFETCH(bool, cut);
    QFETCH(QString, plain);
    QCOMPARE(stripCallModePrefix(address, cut), plain);
}

void TestHelpers::numberLists()
{
    QCOMPARE(uintListToString({}), QString());
    QCOMPARE(uintListToString({7}), QStringLiteral("7"));
    QCOMPARE(uintVectorToString({3, 12, 5}), QStringLiteral("3,12,5"));
    QCOMPARE(intListToString({-1, 7}), QStringLiteral("-1,7"));
    QCOMPARE(intVectorToString({-1}), QStringLiteral("-1"));
    const QVector<uint> input{5, 3, 5, 0, 3};
    // The first occurrence of each value keeps its place and the result is not sorted: 5,3,5,0,3
    // becomes 5,3,0.
    QCOMPARE(removeDuplicates(input), (QVector<uint>{5, 3, 0}));
    // The input still has its five values, so the function returns a new list and leaves its
    // argument alone.
    QCOMPARE(input.size(), 5);
    QCOMPARE(uniqueUintList({2, 2, 1, 2}), (QList<uint>{2, 1}));
    // These are not real buttons, just two distinct addresses. That works as long as
    // uniqueButtonList compares the pointers and does not follow them.
    auto* a = reinterpret_cast<QPushButton*>(quintptr(16));
    auto* b = reinterpret_cast<QPushButton*>(quintptr(32));
    QCOMPARE(uniqueButtonList({b, a, b}), (QList<QPushButton*>{b, a}));
    // For a key in both maps the second map wins: 2 becomes C.
    const QMap<int, QString> merged = mergeMaps({{1, "A"}, {2, "B"}}, {{2, "C"}, {3, "D"}});
    QCOMPARE(merged, (QMap<int, QString>{{1, "A"}, {2, "C"}, {3, "D"}}));
}

void TestHelpers::channelsInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<uint>>("rx");
    QTest::addColumn<QVector<uint>>("tx");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("flags");
    const QString r1 = QString::fromLatin1(QByteArray("R1").toBase64());
    // The text is ids, title in Base64 and flags, parted by '~'. Ids alternate between receive and
    // transmit, so 11 and 13 go to rx, 12 and 0 to tx, and each list is filled with zeros to four
    // slots. Names list the receive channels first, then the transmit ones, and a zero slot adds
    // none.
    QTest::newRow("slots") << "11+12+13+0~" + r1 + "~stbsw" << QVector<uint>{11, 13, 0, 0}
                           << QVector<uint>{12, 0, 0, 0} << QStringList{"Eleven", "Thirteen", "Twelve"} << "R1"
                           << "stbsw";
    // A single id is used for both directions; the lists then have one entry instead of four, and
    // the name appears once.
    QTest::newRow("one id") << "25" << QVector<uint>{25} << QVector<uint>{25} << QStringList{"TwentyFive"} << ""
                            << "";
    // The empty part becomes a 0 in tx. If it were skipped, 13 would move from receive to
    // transmit.
    QTest::newRow("empty part keeps its place") << "11++13+12" << QVector<uint>{11, 13, 0, 0}
                                                << QVector<uint>{0, 12, 0, 0} << QStringList{"Eleven", "Thirteen", "Twelve"}
                                                << "" << "";
    // Even without ids each list holds one zero, so reading its first entry works.
    QTest::newRow("empty") << "" << QVector<uint>{0} << QVector<uint>{0} << QStringList{} << "" << "";
    QTest::newRow("empty ids") << "~" + r1 << QVector<uint>{0} << QVector<uint>{0} << QStringList{} << "R1" << "";
    // The length 4 is given because the text contains a zero byte, at which a plain C string would
    // end. The title stops there too, giving "Tw". Channel 99 is not in the radio list, so it
    // keeps its slot but adds no name.
    QTest::newRow("unknown id, zero in title")
        << "99+11~" + QString::fromLatin1(QByteArray("Tw\0x", 4).toBase64()) << QVector<uint>{99, 0, 0, 0}
        << QVector<uint>{11, 0, 0, 0} << QStringList{"Eleven"} << "Tw" << "";
    const QString cyrillic = QString::fromLatin1(QStringLiteral("Вышка").toUtf8().toBase64());
    // Eight of the ten ids fit, four in each direction; 9 and 10 are dropped. None of them is in
    // the radio list, hence no names.
    QTest::newRow("utf-8 title") << "1+2+3+4+5+6+7+8+9+10~" + cyrillic << QVector<uint>{1, 3, 5, 7}
                                 << QVector<uint>{2, 4, 6, 8} << QStringList{} << "Вышка" << "";
}

void TestHelpers::channelsInfo()
{
    QFETCH(QString, text);
    RadioInfoList radios;
    radios.setText(QStringLiteral("11|Eleven,12|Twelve|t|3,13|Thirteen,25|TwentyFive"));
    // The outputs start with old contents, so the comparisons also show that the parser replaces
    // what it is given and does not append to it.
    QVector<uint> rx{42}, tx{42};
    QStringList names{"old"};
    QString title, flags;
    parseChannelsInfo(text, rx, tx, names, title, flags, &radios);
    // QTEST compares the value with the named column of the current row.
    QTEST(rx, "rx");
    QTEST(tx, "tx");
    QTEST(names, "names");
    QTEST(title, "title");
    QTEST(flags, "flags");

    // The main window reads an offered radio transfer the same way.
    const RadioTransferInfo offered = parseRadioTransferInfo(text, &radios);
    // The same columns are used again, so the two parsers cannot drift apart unnoticed.
    QTEST(offered.rxIds, "rx");
    QTEST(offered.txIds, "tx");
    QTEST(offered.names, "names");
    QTEST(offered.title, "title");
    QTEST(offered.options, "flags");
}

void TestHelpers::radioList()
{
    RadioInfoList radios;
    // Two of three records are kept; "9" has nothing but an id and is left out.
    QCOMPARE(radios.setText(QStringLiteral("7|Name,9,x|y|z|4")), 2);
    // Record 7 ends after its name, so its text is empty and its number 0.
    QCOMPARE(radios.radios().at(0).text, QString());
    QCOMPARE(radios.radios().at(0).number, 0);
    // "x" is not a number and gives id 0, but the record stays and its fourth field is still read
    // as 4.
    QCOMPARE(radios.radios().at(1).id, 0);
    QCOMPARE(radios.radios().at(1).number, 4);
    QCOMPARE(radios.name(7), QStringLiteral("Name"));
    QCOMPARE(radios.name(8), QString());
    QVERIFY(radios.contains(7) && !radios.contains(8));
}

void TestHelpers::devicePriority_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("priority");
    QTest::newRow("marker") << "~audio-speaker~ 1" << -4;
    QTest::newRow("lower-case headset") << "headset left" << 2;
    // "Headset" alone gives 2, as in the row above, but a longer matching text takes precedence
    // and gives 3. The order of the numbers plays no part in the choice.
    QTest::newRow("longest text decides") << "Headset speaker #1" << 3;
    QTest::newRow("russian") << "Трубка #2" << 1;
    QTest::newRow("record") << "Record_1" << 9;
    // A name that matches nothing gets 1000, which sorts after all the other values here.
    QTest::newRow("none") << "Lamp" << 1000;
}

void TestHelpers::devicePriority()
{
    QFETCH(QString, name);
    QFETCH(int, priority);
    QCOMPARE(getVexaDisplayNamePriority(name), priority);
    // The second answer comes from the cache.
    displayNameCache.insert(QStringLiteral("getVexaDisplayNamePriority") + name, QStringLiteral("77"));
    // The planted 77 can come from nowhere but the cache, whose key is the function's name
    // followed by the device name. It stays there after the row ends, so each row needs a device
    // name of its own.
    QCOMPARE(getVexaDisplayNamePriority(name), 77);
}

void TestHelpers::flashEndsOff()
{
    QWidget widget;
    flashWidgetProperty(&widget, QStringLiteral("alarmOn"));
    QCOMPARE(widget.property("alarmOn").toBool(), true);
    // The flashing is driven by a timer that is a child of the widget, and its disappearance marks
    // the end. The wait is scaled so that slow machines get longer, and it keeps the event loop
    // running, without which the timer would not fire.
    QTRY_COMPARE_WITH_TIMEOUT(widget.findChildren<QTimer*>().size(), 0, TestSupport::ScaledMs(3000));
    QCOMPARE(widget.property("alarmOn").toBool(), false);
    QCOMPARE(widget.property("flashGordon").toInt(), 0);
    // Qt reports false for a dynamic property and true for a declared one.
    QVERIFY(!setPropertyAndPolish(&widget, "alarmOn", true));
    QCOMPARE(widget.property("alarmOn").toBool(), true);
    // "enabled" is a declared property of QWidget, so the call returns true here, and the widget
    // really is disabled.
    QVERIFY(setPropertyAndPolish(&widget, "enabled", false));
    QVERIFY(!widget.isEnabled());
}

void TestHelpers::geometryRoundTrip()
{
    // Starts without a file, so that the keys checked below must come from this test's own saves.
    QFile::remove(settingsFilePath);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setObjectName(QStringLiteral("probe"));
    window.resize(320, 240);
    // Measured from the available area, whose corner need not be at 0,0 when a panel or a second
    // screen is present.
    window.move(area.topLeft() + QPoint(20, 30));
    saveWidgetGeometry(&window, QString(), false);
    {
        // A settings object opened after the save, in a scope of its own, so that it is closed
        // before the next save writes the file.
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        QCOMPARE(settings.value("Geometry/probe_S").toSize(), QSize(320, 240));
        // The key for the maximised state is not written at all for a normal window.
        QVERIFY(!settings.contains("Geometry/probe_M"));
    }
    // A maximised save keeps the last normal geometry; the restore applies it and maximises.
    window.setWindowState(Qt::WindowMaximized);
    saveWidgetGeometry(&window, QString(), false);
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        QVERIFY(settings.value("Geometry/probe_M").toBool());
        QCOMPARE(settings.value("Geometry/probe_S").toSize(), QSize(320, 240));
    }
    QWidget again;
    // The same object name leads to the same keys, which is how the second window picks up what
    // the first one saved.
    again.setObjectName(QStringLiteral("probe"));
    again.resize(100, 100);
    // With the last argument true the stored size and state are left alone, so the window keeps
    // its 100 by 100.
    restoreWidgetGeometry(&again, QString(), true);
    QCOMPARE(again.size(), QSize(100, 100)); // position only
    restoreWidgetGeometry(&again, QString(), false);
    QCOMPARE(again.size(), QSize(320, 240));
    QVERIFY(again.windowState() & Qt::WindowMaximized);
}

void TestHelpers::geometryOldFormWins()
{
    QFile::remove(settingsFilePath);
    QWidget source;
    source.setObjectName(QStringLiteral("old"));
    source.resize(222, 111);
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        // The single key holds Qt's own saveGeometry() data. The newer keys beside it disagree on
        // purpose: 500 by 500 and maximised against 222 by 111 and normal, so the result shows
        // which form was read.
        settings.setValue("Geometry/old", source.saveGeometry());
        settings.setValue("Geometry/old_M", true);
        settings.setValue("Geometry/old_S", QSize(500, 500));
    }
    QWidget target;
    target.setObjectName(QStringLiteral("old"));
    restoreWidgetGeometry(&target, QString(), false);
    QCOMPARE(target.size(), QSize(222, 111));
    QVERIFY(!(target.windowState() & Qt::WindowMaximized));
    saveWidgetGeometry(&target, QString(), false);
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    // Saving removes the old key. If it stayed, it would win over the newer keys at each later
    // restore.
    QVERIFY(!settings.contains("Geometry/old"));
}

void TestHelpers::geometryClampedToScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setObjectName(QStringLiteral("clamp"));
    // The temporary settings object is destroyed at the end of the statement, which writes the
    // value out before the restore reads it.
    QSettings(settingsFilePath, QSettings::IniFormat).setValue("Geometry/clamp_P", area.topLeft() - QPoint(50, 50));
    restoreWidgetGeometry(&window, QString(), true);
    // A position 50 pixels beyond the top left corner is moved onto the corner.
    QCOMPARE(window.pos(), area.topLeft());
    QSettings(settingsFilePath, QSettings::IniFormat)
        .setValue("Geometry/clamp_P", area.topLeft() + QPoint(area.width() - 10, area.height() - 10));
    restoreWidgetGeometry(&window, QString(), true);
    // Near the far corner the window is moved back until 600 by 400 pixels are left for it: on a
    // 1920 by 1080 area at 0,0 the stored 1910,1070 becomes 1320,680.
    QCOMPARE(window.pos(), area.topLeft() + QPoint(area.width() - 600, area.height() - 400));
}

void TestHelpers::geometryKeyNames()
{
    QFile::remove(settingsFilePath);
    QDialog plain;
    plain.setObjectName(QStringLiteral("plainDialog"));
    // Its class has Q_OBJECT and therefore a class name of its own, which becomes the key in place
    // of the object name. Without the macro it would report itself as a plain QDialog.
    GeometryProbeDialog own;
    own.setObjectName(QStringLiteral("ignored"));
    saveWidgetGeometry(&plain, QStringLiteral("X"), true);
    saveWidgetGeometry(&own, QString(), true);
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    // A plain QDialog is stored under its object name with the given suffix added: plainDialog and
    // X make plainDialogX.
    QVERIFY(settings.contains("Geometry/plainDialogX_P"));
    // The position-only flag works for saving as well, so no size is written.
    QVERIFY(!settings.contains("Geometry/plainDialogX_S"));
    QVERIFY(settings.contains("Geometry/GeometryProbeDialog_P"));
}

// Starts the suite for a caller that runs several in one program; the result is non-zero if a test
// failed.
int runHelpersTests(int argc, char** argv)
{
    TestHelpers t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_helpers.moc"
