/*
 * Checks fixed tables and small text functions of the terminal by calling them directly: button
 * names and colours, the screen keyboard, the global file paths, version texts, and the parsing
 * and status updates of outer gateways. QtTest feeds each slot that has a partner ending in
 * "_data" one row at a time, and the slot fetches the columns by name, so names and types must
 * agree on both sides. The gateway tests work on a local table, filled from text by
 * parseOuterGateways() and then changed by status reports. The path test works on program-wide
 * variables and puts them back to empty at its end.
 */
#include "testsuites.h"

#include "core/outergateways.h"
#include "core/terminalshared.h"
#include "gui/versioninfo.h"
#include "protocols/p1/p1protocol.h"

#include <QtTest>

class TestTables : public QObject
{
    Q_OBJECT
private slots:
    void buttonFunctionNamesTable_data();
    void buttonFunctionNamesTable();
    void colourPrecedence();
    void keyboardLayoutRows();
    void globalPathsBeforeAndAfterStartUp();
    void versionTexts();
    void buildDetailsCompilerAndQtVersion_data();
    void buildDetailsCompilerAndQtVersion();
    void outerGatewaySection_data();
    void outerGatewaySection();
    void outerGatewayStatus_data();
    void outerGatewayStatus();
    void outerGatewayByCode();
    void boardTrunkAddress_data();
    void boardTrunkAddress();
};

void TestTables::buttonFunctionNamesTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // Ids just outside the table, 0 and 33, and a negative one give an empty name, not a failure.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "btHold";
    QTest::newRow("16") << 16 << "btRadioCarrierSpacing";
    QTest::newRow("17") << 17 << "btGenerator";
    QTest::newRow("28") << 28 << "btLockTerminal";
    QTest::newRow("32") << 32 << "btRadioToTelSingle";
    QTest::newRow("33") << 33 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void TestTables::buttonFunctionNamesTable()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(buttonFunctionName(id), name);
    // Size, first and last key together rule out gaps: 32 different whole numbers from 1 to 32
    // must be all of them. A new function therefore needs these three numbers changed.
    QCOMPARE(buttonFunctionNames.size(), 32);
    QCOMPARE(buttonFunctionNames.firstKey(), 1);
    QCOMPARE(buttonFunctionNames.lastKey(), 32);
}

void TestTables::colourPrecedence()
{
    QCOMPARE(buttonColorPriority.size(), 8);
    // A lower rank comes first: (32,0,0) before (5,5,5) before (0,0,0).
    QVERIFY(buttonColorRank(QColor(5, 5, 5)) < buttonColorRank(QColor(0, 0, 0)));
    QVERIFY(buttonColorRank(QColor(32, 0, 0)) < buttonColorRank(QColor(5, 5, 5)));
    QCOMPARE(buttonColorRank(QColor(32, 32, 0)), 0);
    // A colour that is not listed gets 8, one past the last index 7, and so ranks behind all
    // listed ones.
    QCOMPARE(buttonColorRank(QColor(255, 0, 0)), 8);
    for (const QColor& c : buttonColorPriority)
        QCOMPARE(c.alpha(), 255);
}

void TestTables::keyboardLayoutRows()
{
    // 12 + 12 + 12 + 10 = 46 keys and 3 row ends make 49 entries.
    QCOMPARE(screenKeyboardLayout.size(), 49);
    QList<int> rows{0};
    int ends = 0;
    for (const ScreenKeyDef& k : screenKeyboardLayout) {
        // A key code of 0 marks the end of a row and carries no text. The last row has no such
        // mark, which is why three marks give four rows.
        if (k.key == 0) {
            ++ends;
            QVERIFY(k.text.isNull() && k.shiftedText.isNull() && k.altText.isNull() && k.altShiftedText.isNull());
            rows << 0;
        } else {
            ++rows.last();
        }
        // A text with a slash is an image path, such as the one at index 26, and such a key has no
        // other texts.
        if (k.text.contains(QLatin1Char('/')))
            QVERIFY(k.shiftedText.isNull() && k.altText.isNull() && k.altShiftedText.isNull());
    }
    QCOMPARE(ends, 3);
    QCOMPARE(rows, (QList<int>{12, 12, 12, 10}));
    // Spot checks across the rows.
    QCOMPARE(screenKeyboardLayout.at(6).shiftedText, QStringLiteral("&&"));
    QCOMPARE(screenKeyboardLayout.at(10).altShiftedText, QStringLiteral("Ю"));
    // The indexes count the row ends too: keys 0 to 11, end at 12, so the second row starts at 13
    // and the third at 26.
    QCOMPARE(screenKeyboardLayout.at(13).key, int(Qt::Key_Q));
    QCOMPARE(screenKeyboardLayout.at(13).altText, QStringLiteral("й"));
    QCOMPARE(screenKeyboardLayout.at(26).key, 164);
    QVERIFY(screenKeyboardLayout.at(26).text.endsWith(QLatin1String("-dis.png")));
    QCOMPARE(screenKeyboardLayout.at(37).key, int(Qt::Key_Shift));
    QCOMPARE(screenKeyboardLayout.at(46).altShiftedText, QStringLiteral("Б"));
    QCOMPARE(screenKeyboardLayout.last().key, int(Qt::Key_Enter));
}

void TestTables::globalPathsBeforeAndAfterStartUp()
{
    // The order must match the names list below, since the two are compared by index.
    const QList<QString*> paths{&settingsFilePath, &uiConfigFilePath, &radioStateFilePath,
                                &generatorStateFilePath, &referStateFilePath, &selcalHistoryFilePath,
                                &dialHistoryFilePath, &callHistoryFilePath};
    // The variables are shared by the whole test program, so this holds only if nothing that ran
    // earlier has filled them.
    for (const QString* p : paths)
        QVERIFY(p->isEmpty());
    QVERIFY(applicationTitle.isEmpty());
    QVERIFY(!idleDetector);

    const QString dir = configDirectoryPath();
    QVERIFY(dir.startsWith(QCoreApplication::applicationDirPath()));
    QVERIFY(dir.endsWith(QLatin1String("/config/")));
    fillGlobalPaths(dir, programBaseName());
    const QStringList names{programBaseName() + ".conf", "terminalgui.ui", "radiostate.conf", "genstate.conf",
                            "referstate.conf", "selcalhistory.conf", "dialhistory.conf", "callhistory.conf"};
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(*paths.at(i), dir + names.at(i));
    // The settings file takes its name from the running executable, here the test program, so
    // renaming that breaks this check.
    QCOMPARE(programBaseName(), QStringLiteral("tst_terminalgui"));
    for (QString* p : paths)
        p->clear();
}

void TestTables::versionTexts()
{
    const QString version = versionString();
    QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(version).hasMatch(), qPrintable(version));
    const QString info = buildInfoString();
    QVERIFY(info.startsWith(version + " x64 release "));
    // QT_VERSION_STR is the Qt version compiled against and qVersion() the one loaded at run time;
    // the text names both.
    QVERIFY(info.contains(" libs " QT_VERSION_STR " (" + QString::fromLatin1(qVersion()) + ")"));
    const BuildDetails details = buildDetails(true);
    QCOMPARE(details.version, version);
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(details.dateTime).hasMatch());
    QVERIFY(details.details.startsWith("x64 release, gcc "));
}

void TestTables::buildDetailsCompilerAndQtVersion_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("runQt");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<QString>("details");
    QTest::newRow("same qt") << "gcc 12.2.0" << "5.15.8" << true << "x64 release, gcc 12.2.0, 5.15.8";
    QTest::newRow("long form") << "gcc 12.2.0" << "5.15.8" << false << "x64 release, gcc 12.2.0, 5.15.8";
    // The version built with comes first, and the one running is added after a slash only when it
    // differs.
    QTest::newRow("other qt") << "gcc 12.2.0" << "5.15.10" << true << "x64 release, gcc 12.2.0, 5.15.8/5.15.10";
    // Just the brackets and their content go; the blanks on both sides stay, hence the two blanks
    // before "x".
    QTest::newRow("short drops parens") << "gcc 8.3.0 (Debian 8.3.0-6) x" << "5.15.8" << true
                                        << "x64 release, gcc 8.3.0  x, 5.15.8";
    QTest::newRow("long keeps parens") << "gcc 8.3.0 (Debian 8.3.0-6)" << "5.15.8" << false
                                       << "x64 release, gcc 8.3.0 (Debian 8.3.0-6), 5.15.8";
    // The cut runs from the first opening to the last closing bracket, so "b" goes too, and the
    // blank left after "gcc" is trimmed.
    QTest::newRow("greedy parens") << "gcc (a) b (c)" << "5.15.8" << true << "x64 release, gcc, 5.15.8";
}

void TestTables::buildDetailsCompilerAndQtVersion()
{
    QFETCH(QString, compiler);
    QFETCH(QString, runQt);
    QFETCH(bool, shortForm);
    QFETCH(QString, details);
    QCOMPARE(composeBuildDetails(compiler, "5.15.8", runQt, shortForm), details);
}

void TestTables::outerGatewaySection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("access");
    // Of three parts one remains: "x" is no number for an id, and "2|B|s" has three fields where
    // four are needed.
    QTest::newRow("skips bad parts") << "1|Town|sip:TRUNK-a-1@192.0.2.5:5060|100,x|A|s|c,2|B|s" << 1 << 1 << 0 << true;
    QTest::newRow("six fields") << "7|A|s|c|12|0" << 1 << 7 << 12 << false;
    // The code in the fifth field counts only with a sixth field present; with five, code and
    // access keep their defaults 0 and true.
    QTest::newRow("five fields") << "7|A|s|c|12" << 1 << 7 << 0 << true;
    // An unreadable code becomes 0 without losing the gateway, and any access value other than 0,
    // here 3, reads as true.
    QTest::newRow("bad code") << "7|A|s|c|zz|3" << 1 << 7 << 0 << true;
    // Both parts have id 7, so the second replaces the first and the count is 1: entries in the
    // table are counted, not parts.
    QTest::newRow("later wins") << "7|A|s|c|1|1,7|B|s|c|2|1" << 1 << 7 << 2 << true;
    QTest::newRow("empty") << "" << 0 << -1 << 0 << true;
}

void TestTables::outerGatewaySection()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, id);
    QFETCH(int, code);
    QFETCH(bool, access);
    QHash<int, OuterGateway> table;
    // An entry from before, to show that parsing replaces the table and does not add to it, even
    // for an empty text.
    table[99].status = 4;
    QCOMPARE(parseOuterGateways(table, text), count);
    QCOMPARE(table.size(), count);
    QVERIFY(!table.contains(99));
    if (count) {
        const OuterGateway gw = table.value(id);
        QCOMPARE(gw.outer_gw_id, id);
        QCOMPARE(gw.gw_code, code);
        QCOMPARE(gw.ui_access, access);
        QCOMPARE(gw.status, quint8(0));
    }
}

void TestTables::outerGatewayStatus_data()
{
    QTest::addColumn<QString>("dialString");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("changed");
    const QString trunk = "sip:TRUNK-a-1@192.0.2.5:5060";
    // Ports are ignored, as is a "sip:x@" in front of the reported address: 5070 still matches
    // 5060.
    QTest::newRow("line, other port") << trunk << QByteArray("sip:x@192.0.2.5:5070") << QByteArray("TRUNK-a-1") << true;
    // The line "operator", in lower case only, and an empty line match by address alone; another
    // line must equal the one in the dial string.
    QTest::newRow("operator") << trunk << QByteArray("192.0.2.5") << QByteArray("operator") << true;
    QTest::newRow("empty line") << trunk << QByteArray("192.0.2.5") << QByteArray() << true;
    // The reported fields may be filled up after a zero byte, and what follows it is ignored. The
    // lengths are given (9 + 1 + 4 = 14) because QByteArray would otherwise stop at the zero.
    QTest::newRow("zero padded") << trunk << QByteArray("192.0.2.5\0junk", 14) << QByteArray("TRUNK-a-1\0", 10) << true;
    QTest::newRow("other line") << trunk << QByteArray("192.0.2.5") << QByteArray("TRUNK-a-2") << false;
    QTest::newRow("lower case line") << trunk << QByteArray("192.0.2.5") << QByteArray("trunk-a-1") << false;
    QTest::newRow("other address") << trunk << QByteArray("192.0.2.50") << QByteArray() << false;
    QTest::newRow("host name address") << trunk << QByteArray("gw.example") << QByteArray() << false;
    QTest::newRow("Operator case") << trunk << QByteArray("192.0.2.5") << QByteArray("Operator") << false;
    QTest::newRow("gateway host name") << "sip:TRUNK-a-1@gw.example" << QByteArray("192.0.2.5") << QByteArray() << false;
    // What follows the board's number, after a dash or a tilde, does not take part in the
    // comparison.
    QTest::newRow("board dash") << "sip:BOARD-e-3-x@10.0.0.1" << QByteArray("10.0.0.1:5060") << QByteArray("BOARD-e-3") << true;
    QTest::newRow("board tilde, no sip") << "BOARD-e-3~1@10.0.0.1" << QByteArray("10.0.0.1") << QByteArray("BOARD-e-3") << true;
    // Lines are compared whole: TRUNK-a-1 is the beginning of TRUNK-a-10 but another line.
    QTest::newRow("prefix only") << "sip:TRUNK-a-10@192.0.2.5" << QByteArray("192.0.2.5") << QByteArray("TRUNK-a-1") << false;
}

void TestTables::outerGatewayStatus()
{
    QFETCH(QString, dialString);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, line);
    QFETCH(bool, changed);
    QHash<int, OuterGateway> table;
    QCOMPARE(parseOuterGateways(table, "1|Town|" + dialString + "|100|5|1"), 1);
    P1Protocol::P1StatusAddress report;
    report.address = address;
    report.texts[1] = line;
    report.status = 7;
    QCOMPARE(updateOuterGatewayStatus(table, report), changed);
    // A new entry has status 0, so 7 shows that the report was applied and 0 that it was not.
    QCOMPARE(table.value(1).status, quint8(changed ? 7 : 0));
    // The same status again changes nothing.
    QCOMPARE(updateOuterGatewayStatus(table, report), false);
}

void TestTables::outerGatewayByCode()
{
    QHash<int, OuterGateway> table;
    parseOuterGateways(table, "1|A|s|c|10|1,2|B|s|c|20|1");
    QCOMPARE(outerGatewayIdByCode(table, 20), 2);
    QCOMPARE(outerGatewayIdByCode(table, 10), 1);
    QCOMPARE(outerGatewayIdByCode(table, 30), -1);
    // Every gateway at the reported address changes with one report.
    parseOuterGateways(table, "1|A|sip:x@192.0.2.9|c,2|B|sip:y@192.0.2.9:5060|c,3|C|sip:z@192.0.2.10|c");
    P1Protocol::P1StatusAddress report;
    report.address = "192.0.2.9";
    report.status = 1;
    QVERIFY(updateOuterGatewayStatus(table, report));
    QCOMPARE(table.value(1).status, quint8(1));
    QCOMPARE(table.value(2).status, quint8(1));
    QCOMPARE(table.value(3).status, quint8(0));
}

void TestTables::boardTrunkAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::newRow("board") << "BOARD-east-12" << true << 3 << "east" << "12";
    // With a single part after the word, that part is the name and the number stays empty.
    QTest::newRow("trunk") << "TRUNK-7" << true << 2 << "7" << "";
    QTest::newRow("lower case") << "board-east-1" << false << -9 << "keep" << "keep";
    QTest::newRow("too many parts") << "BOARD-east-1-2-3" << false << -9 << "keep" << "keep";
    QTest::newRow("other word") << "LINE-a-1" << false << -9 << "keep" << "keep";
    QTest::newRow("letters in number") << "TRUNK-a-b" << false << -9 << "keep" << "keep";
    QTest::newRow("empty") << "" << false << -9 << "keep" << "keep";
}

void TestTables::boardTrunkAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, number);
    // Values no successful row yields: if they are still there after a refused text, the function
    // left its outputs untouched.
    int k = -9;
    QString n = "keep", num = "keep";
    QCOMPARE(parseBoardTrunkAddress(text, k, n, num), ok);
    QCOMPARE(k, kind);
    QCOMPARE(n, name);
    QCOMPARE(num, number);
}

// Needs an application object created by the caller, since the path test asks for the program's
// folder. The result is QtTest's, 0 when no test failed.
int runTablesTests(int argc, char** argv)
{
    TestTables t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tables.moc"
