// The gateway SNMP configuration model: values, the tool runner against a fake device (a real
// snmpd with a pass_persist script), the NORG and EC property trees.
#include "appstate.h"
#include "cnorggwsetuper.h"
#include "csnmpvalue.h"
#include "ecsetuper.h"
#include "ectables.h"
#include "echsptablemodels.h"
#include "ecpanelmodels.h"
#include "fakesnmpdevice.h"
#include "gwlinetablemodels.h"
#include "norggwconfigmodel.h"
#include "norggwtablemodels.h"
#include "snmpcommunities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTreeView>

#include <QFile>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/eventwait.h"

#include <map>
#include <memory>
#include <tuple>

namespace {

const QString v1Branch = QStringLiteral(".1.3.6.1.4.1.120312.1");

// Restores the feature flags and the gateway version a test changed.
struct FeatureGuard
{
    // The member initialisers take the snapshot at construction, so a guard has to be declared
    // before the first assignment to one of these globals. Declared after it, the guard would save
    // the changed value and put that one back.
    bool minor = norgGwShowMinor, ggs = norgGwShowGgs, pattern = norgGwShowPatternLIv1, diru = diRuShowMinor;
    int version = gatewayVersion;
    // QVERIFY, QCOMPARE and QSKIP leave a test function by a plain return, so restoring in a
    // destructor covers the failing and skipping paths as well. Without it a test that stops
    // halfway would hand its flags or its gateway version to the tests that run after it, and
    // their property counts and identifiers would change.
    ~FeatureGuard()
    {
        norgGwShowMinor = minor;
        norgGwShowGgs = ggs;
        norgGwShowPatternLIv1 = pattern;
        diRuShowMinor = diru;
        gatewayVersion = version;
    }
};

// Collects the debug trace of the code under test.
QStringList* capturedMessages = nullptr;
// A message handler gets no user pointer, hence the global list. The list is a local of the test
// that installs the handler, so that test has to take the handler out and reset the pointer before
// the list goes out of scope. While the pointer is null a message is dropped.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedMessages)
        capturedMessages->append(text);
}

// The column number of a table identifier "<branch>.1.<column>.<row>".
int columnOf(const QString& oid)
{
    // The row is the last component and the column the one before it:
    // ".1.3.6.1.4.1.120312.1.3.1.1.58.7" gives 58. The leading dot adds an empty first part, which
    // does no harm as the count runs from the end. An identifier with fewer than two parts would
    // index out of range.
    const QStringList parts = oid.split(QLatin1Char('.'));
    return parts.at(parts.size() - 2).toInt();
}

} // namespace

class TestGatewaySnmp : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots through the meta-object and runs them in the order of declaration,
    // with initTestCase ahead of the rest. A slot named like another plus "_data" is no test of
    // its own: it fills the table whose rows the other slot then receives one at a time through
    // QFETCH.
    void initTestCase();
    void storeValue_data();
    void storeValue();
    void branchSubstitution_data();
    void branchSubstitution();
    void rangeHelp_data();
    void rangeHelp();
    void agentAddress_data();
    void agentAddress();
    void operationsWithoutTool();
    void groupShapes_data();
    void groupShapes();
    void channelOrderAndChoices();
    void ecTableColumns_data();
    void ecTableColumns();
    void tableBoundsAndOwnership();
    void groupOperationsRules();

    // The tests named device... talk to a running fake device through the real command line tools
    // and skip themselves if it can't be started. The others need no network answer, so they still
    // check something on a machine without those tools.
    void deviceReadsV2Tree();
    void deviceApplyWritesOnce();
    void deviceWrappedHexAndUnsupported();
    void deviceGetNextStaysOnRow();
    void deviceWalk();
    void deviceNoCommunityOnCommandLines();
    void deviceWriteCommunityPerFamily();
    void deviceFreshForEachTest();

    void helpKindPrefix_data();
    void helpKindPrefix();
    void configModelDisplay_data();
    void configModelDisplay();
    void configModelTooltipsAndHeaders();
    void configDelegateEditors();
    void uriModelAndDelegate();
    void peerFilesPatternModels();
    void standbyAndHspNames();
    void hspTables();
    void checkColumnInView_data();
    void checkColumnInView();
    void lineTableModels();
    void lineTableContexts();
    void parameterTableWritesThroughGroup();
    void pibPattern_data();
    void pibPattern();
    void buttonAndPibStatus_data();
    void buttonAndPibStatus();
    void buttonPanelTables();
    void pibTableEditAndPaint();

private:
    bool startDevice(FakeSnmpDevice& device);

    // The gateway frames of one feature combination, built once for every row that reads them:
    // building them is nearly all of a row's time.
    struct Frames
    {
        QObject parent;
        CNorgGWSetuper* norg = nullptr;
        ECSetuper* ec = nullptr;
    };
    // The key is gateway version, minor flag and GGS flag, in the order groupShapes() builds the
    // tuple. The 26 rows there use four different keys, so the trees are built four times. Keeping
    // them is sound because the flags take effect while a tree is built: a stored tree keeps its
    // shape after the globals have changed back.
    std::map<std::tuple<int, bool, bool>, std::unique_ptr<Frames>> m_frames;
};

void TestGatewaySnmp::initTestCase()
{
    // These settings are global, and the device tests count on them. The read community has to be
    // the one a FakeSnmpDevice accepts when it is built without an argument, or each read would go
    // unanswered. An empty write community stands for the default of its device family; a test
    // that needs another one sets it itself.
    snmpReadCommunity = QStringLiteral("tuxedo");
    setSnmpWriteCommunity(SnmpDeviceFamily::NorgGateway, QString());
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
}

// The callers turn false into QSKIP, so a machine without the tools reports skipped tests, not
// failed ones. The exception is the second start in deviceFreshForEachTest(), where a first device
// has just run and a failure is a real one.
bool TestGatewaySnmp::startDevice(FakeSnmpDevice& device)
{
    return device.startForTest();
}

void TestGatewaySnmp::storeValue_data()
{
    // The type codes used in the rows are 0 integer, 1 unsigned, 2 text, 3 float and 4 hex string.
    // The flag fromTool tells whether the text was printed by an SNMP tool or typed by the user,
    // which decides whether text is decoded from hex.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromTool");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");

    // A value that doesn't fit its type is not refused silently: the stored text itself becomes
    // the diagnostic, with the offending input in brackets, and isValid() turns false. So "12a"
    // for an integer is kept as "Error: value not integer (12a)", and code that shows value()
    // shows the reason.
    QTest::newRow("integer") << 0 << "-42" << true << "-42" << true;
    QTest::newRow("integer typed wrong") << 0 << "12a" << false << "Error: value not integer (12a)" << false;
    QTest::newRow("unsigned negative") << 1 << "-1" << true << "Error: value not uinteger (-1)" << false;
    QTest::newRow("float") << 3 << "128.5" << true << "128.5" << true;
    QTest::newRow("float wrong") << 3 << "x" << true << "Error: value not float (x)" << false;
    // The tools are asked to print strings as hex, so tool output for a text type is decoded: 41
    // 42 43 are the codes of A, B and C. The next row gives the same characters as typed input,
    // and there they stay as they are, quotes included.
    QTest::newRow("hex text from tool") << 2 << "\"41 42 43\"" << true << "ABC" << true;
    QTest::newRow("hex text typed") << 2 << "\"41 42 43\"" << false << "\"41 42 43\"" << true;
    // Decoding stops at the first zero byte: 41 00 42 gives "A" and the 42 is lost. The input has
    // no quotes here, so the hex form is recognised without them too.
    QTest::newRow("text up to zero byte") << 2 << "41 00 42" << true << "A" << true;
    // Text from the tool that isn't made of hex pairs throughout is kept. The word "Object" alone
    // must not be taken for the tool's "No Such Object" answer either.
    QTest::newRow("text with Object kept") << 2 << "Object 41" << true << "Object 41" << true;
    // Type 4 loses the quotes but keeps the hex digits, because its users, such as the button
    // patterns, work on the bytes and not on characters.
    QTest::newRow("hex string keeps hex") << 4 << "\"0A FF\"" << true << "0A FF" << true;
    // The tool reports a missing variable as ordinary output, not as an error, so the value has to
    // recognise the phrase. It is replaced by one marker text for the user and the value becomes
    // invalid, which later keeps it out of writes. The next row shows that neither the letter case
    // nor the value type matters.
    QTest::newRow("no such instance") << 0 << "No Such Instance currently exists at this OID" << true
                                      << "<не поддерживается>" << false;
    QTest::newRow("no such object any case") << 2 << "no such object available" << true << "<не поддерживается>"
                                             << false;
    QTest::newRow("unknown type") << 9 << "1" << false << "Error: unknown type" << false;
}

void TestGatewaySnmp::storeValue()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, fromTool);
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    CSNMPValue value(QStringLiteral(".1.3.6.1.4.1.1.0"), type);
    value.setValue(text, fromTool);
    QCOMPARE(value.value(), stored);
    QCOMPARE(value.isValid(), valid);
    // A later good value makes it valid again.
    value.setValue(type == 2 ? QStringLiteral("x") : QStringLiteral("1"), false);
    // An unknown type such as 9 can't become valid by any input, whereas each of the known types,
    // 0 to 4 in these rows, recovers from an earlier diagnostic. The user can therefore correct a
    // mistyped cell without the value being built anew.
    QCOMPARE(value.isValid(), type <= 5);
}

void TestGatewaySnmp::branchSubstitution_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // Only the component right after enterprise 120312 is exchanged: 1 for version 1, 4 for
    // version 2. The rest, here 255.0, stays. The two last rows pin that other enterprises and the
    // standard interface table are left alone, as those exist in the same place for both versions.
    QTest::newRow("v2 moves to .4") << 2 << ".1.3.6.1.4.1.120312.1.255.0" << ".1.3.6.1.4.1.120312.4.255.0";
    QTest::newRow("v1 moves to .1") << 1 << ".1.3.6.1.4.1.120312.4.255.0" << ".1.3.6.1.4.1.120312.1.255.0";
    QTest::newRow("v1 keeps .1") << 1 << ".1.3.6.1.4.1.120312.1.3.1.1.3.0" << ".1.3.6.1.4.1.120312.1.3.1.1.3.0";
    QTest::newRow("other enterprise") << 2 << ".1.3.6.1.4.1.48468.100.1000.0" << ".1.3.6.1.4.1.48468.100.1000.0";
    QTest::newRow("interface table") << 2 << ".1.3.6.1.2.1.2.2.1.8.1" << ".1.3.6.1.2.1.2.2.1.8.1";
}

void TestGatewaySnmp::branchSubstitution()
{
    QFETCH(int, version);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    FeatureGuard guard;
    // The version is a global which the value reads when it is built, not when oid() is called:
    // the stored trees of groupShapes() keep their identifiers although the global has been
    // restored since. Setting the version after construction would thus have no effect.
    gatewayVersion = version;
    QCOMPARE(CSNMPValue(given, 0).oid(), expected);
}

void TestGatewaySnmp::rangeHelp_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("expected");
    // A help text may end in "|low|high" in place of a written list of choices. The range is
    // unfolded from the high end down, one "n - n" line per number, so |1|3 gives 3, 2, 1. These
    // lines have the same form as hand-written choices and can be read by the same code.
    QTest::newRow("range") << "2~dB\n\n|1|3" << "2~dB\n\n3 - 3\n2 - 2\n1 - 1\n";
    QTest::newRow("negative") << "x|-1|0" << "x0 - 0\n-1 - -1\n";
    // With low above high the suffix is still cut off but no line is added, so the help ends up
    // without choices. If a bound isn't a number, as in the next row, the text isn't taken for a
    // range at all and comes back unchanged, bars included.
    QTest::newRow("low above high") << "x|3|1" << "x";
    QTest::newRow("not a number") << "x|a|3" << "x|a|3";
    QTest::newRow("no bar") << "plain" << "plain";
}

void TestGatewaySnmp::rangeHelp()
{
    QFETCH(QString, help);
    QFETCH(QString, expected);
    QCOMPARE(expandRangeHelp(help), expected);
}

void TestGatewaySnmp::agentAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("ip") << "192.168.1.5" << true << "192.168.1.5";
    QTest::newRow("ip and port") << "127.0.0.1:16100" << true << "127.0.0.1:16100";
    // A colon with nothing after it is accepted and dropped, so the normalized form is the bare
    // address. Because of this, callers should go on with the normalized text and not with what
    // the user typed.
    QTest::newRow("empty port") << "10.0.0.1:" << true << "10.0.0.1";
    QTest::newRow("host name") << "gw-1.example" << true << "gw-1.example";
    // The address ends up as an argument of a command line tool, where a leading dash would be
    // read as an option. It is refused here, as is a blank inside the address and a transport
    // prefix such as tcp: in the last row.
    QTest::newRow("option") << "-Dfoo" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("octet too big") << "10.0.0.300" << false << "";
    QTest::newRow("port too big") << "10.0.0.1:70000" << false << "";
    QTest::newRow("blank inside") << "10.0.0.1 -c x" << false << "";
    QTest::newRow("transport prefix") << "tcp:10.0.0.1" << false << "";
}

void TestGatewaySnmp::agentAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QFETCH(QString, normalized);
    QString out;
    QCOMPARE(CSNMPConfigurator::checkAddress(address, &out), accepted);
    // For a refused address the output is not looked at; the empty string in the table's third
    // column is a filler and promises nothing about what checkAddress() leaves there.
    if (accepted)
        QCOMPARE(out, normalized);
}

void TestGatewaySnmp::operationsWithoutTool()
{
    CSNMPValue value(QStringLiteral(".1.3.6.1.4.1.120312.1.255.0"), 0);
    value.setValue(QStringLiteral("5"), false);
    // addRequest() is given the address of the value and the results land in that same object, so
    // a value has to outlive the configurator's use of it. A configurator without requests fails
    // with the same "No data to set" text for a get as for a set.
    CSNMPConfigurator configurator;
    configurator.setAddress(QStringLiteral("127.0.0.1:1"));
    QVERIFY(!configurator.get());
    QCOMPARE(configurator.errorText(), QStringLiteral("No data to set"));

    // From here on a request is present, so the checks of the address are reached. An empty
    // address and a malformed one have different texts; both are decided before any process is
    // started.
    configurator.addRequest(&value);
    configurator.setAddress(QString());
    QVERIFY(!configurator.set());
    QCOMPARE(configurator.errorText(), QStringLiteral("Empty remote address"));
    configurator.setAddress(QStringLiteral("-Dfoo"));
    QVERIFY(!configurator.get());
    QVERIFY(configurator.errorText().contains(QLatin1String("remote address")));
    QVERIFY(configurator.walk().isEmpty());

    // A missing tool: false, the error text is the (empty) error output, values unchanged.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // PATH now names an empty directory, so none of the SNMP tools can be found. This reproduces a
    // machine without net-snmp even where it is installed.
    qputenv("PATH", empty.path().toUtf8());
    configurator.setAddress(QStringLiteral("127.0.0.1:1"));
    const bool got = configurator.get();
    const QString error = configurator.errorText();
    const bool next = configurator.getNext();
    // The results are kept in locals and PATH is put back before the first QVERIFY. A failing
    // check returns at once, and the later device tests would otherwise run with a PATH that finds
    // nothing.
    qputenv("PATH", path);
    QVERIFY(!got);
    QVERIFY(!next);
    QVERIFY(error.isEmpty());
    QCOMPARE(value.value(), QStringLiteral("5"));

    // A diagnostic is never sent: the set fails before any tool runs.
    value.setValue(QStringLiteral("abc"), false);
    // "abc" in an integer value has been replaced by its diagnostic text. The set has to stop on
    // isValid() being false; otherwise the words of the diagnostic would be passed to the device
    // as the new value.
    QVERIFY(!configurator.set());
    QVERIFY(configurator.errorText().contains(QLatin1String("not valid")));
}

void TestGatewaySnmp::groupShapes_data()
{
    // Each row picks a group by a key that groupShapes() resolves, states how many properties it
    // must have under the given version and flags, and spells out one of them: its position, its
    // name and its two identifiers. The counts are the part that changes when a property is added
    // or hidden, so these rows need an update together with the groups.
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("minor");
    QTest::addColumn<bool>("ggs");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("alternative");

    // The restarter has one identifier for both sides, so its primary and alternative columns are
    // equal. Version 2 shows in the .4 after the enterprise number.
    QTest::newRow("restarter v2") << "restarter" << 2 << true << true << 1 << 0 << "Apply parameters"
                                  << ".1.3.6.1.4.1.120312.4.255.0" << ".1.3.6.1.4.1.120312.4.255.0";
    // Here the two sides differ by one component: 1.1 for the primary branch and 1.2 for the
    // alternative one. The remainder, 6.1.0, is the same, and this pairing holds in the two-sided
    // rows below too, though the numbers of the branch differ.
    QTest::newRow("network v2") << "networks" << 2 << true << true << 16 << 0 << "Сетевой адрес"
                                << ".1.3.6.1.4.1.120312.4.1.1.6.1.0" << ".1.3.6.1.4.1.120312.4.1.2.6.1.0";
    // The interface table belongs to the standard MIB, so version 2 leaves the identifier as it
    // is. Its rows count from 1: the property at position 7 is row 8.
    QTest::newRow("ethernet v2 unchanged") << "ethernet" << 2 << true << true << 8 << 7 << "bond0"
                                           << ".1.3.6.1.2.1.2.2.1.8.8" << ".1.3.6.1.2.1.2.2.1.8.8";
    QTest::newRow("globals minor") << "globals" << 1 << true << true << 3 << 0 << "Режим работы"
                                   << ".1.3.6.1.4.1.120312.1.1.1.2.0" << ".1.3.6.1.4.1.120312.1.1.2.2.0";
    // With the minor parameters hidden the first property of the row above is gone, so position 0
    // moves from column 2 to column 3 and the count from 3 to 2. A position therefore means
    // nothing without the flags the tree was built with.
    QTest::newRow("globals no minor") << "globals" << 1 << false << true << 2 << 0 << "Режим конфигурации"
                                      << ".1.3.6.1.4.1.120312.1.1.1.3.0" << ".1.3.6.1.4.1.120312.1.1.2.3.0";
    QTest::newRow("versions no minor") << "versions" << 1 << false << true << 6 << 2 << "Версия сборки ПО"
                                       << ".1.3.6.1.4.1.120312.1.4.1.4.0" << ".1.3.6.1.4.1.120312.1.4.1.4.0";
    // For a line interface description the interface number is the last component: interface 2
    // gives ...3.2, on both sides.
    QTest::newRow("li desc v2") << "desc2" << 2 << true << true << 2 << 0 << "Тип линейного интерфейса"
                                << ".1.3.6.1.4.1.120312.4.2.1.1.3.2" << ".1.3.6.1.4.1.120312.4.2.2.1.3.2";
    // The two status rows show what the flags take away: 16 properties with both on, 13 with both
    // off. Primary and alternative are one identifier here, with the interface number as its row.
    QTest::newRow("li status full") << "status0" << 1 << true << true << 16 << 0
                                    << "Порядковый номер интерфейса в шлюзе" << ".1.3.6.1.4.1.120312.1.4.2.1.2.0"
                                    << ".1.3.6.1.4.1.120312.1.4.2.1.2.0";
    QTest::newRow("li status bare") << "status0" << 1 << false << false << 13 << 5 << "Состояние интерфейса"
                                    << ".1.3.6.1.4.1.120312.1.4.2.1.8.0" << ".1.3.6.1.4.1.120312.1.4.2.1.8.0";
    // The key stands for interface 3, channel 7. The channel branches come in pairs per interface,
    // here 3.7 and 3.8, which is 2 * 3 + 1 and 2 * 3 + 2; interface 0 has 3.1 and 3.2 by the same
    // rule. The channel number is the row, so both identifiers end in 7.
    QTest::newRow("channel v1") << "channel37" << 1 << true << true << 54 << 21 << "Паттерн канала"
                                << ".1.3.6.1.4.1.120312.1.3.7.1.58.7" << ".1.3.6.1.4.1.120312.1.3.8.1.58.7";
    // Version 2 has one property fewer than version 1 with the same flags, 53 against 54. The
    // first position is column 4 in both.
    QTest::newRow("channel v2") << "channel37" << 2 << true << true << 53 << 0 << "URI сетевого приема"
                                << ".1.3.6.1.4.1.120312.4.3.7.1.4.7" << ".1.3.6.1.4.1.120312.4.3.8.1.4.7";
    QTest::newRow("channel bare") << "channel37" << 1 << false << false << 32 << 31 << "Усиление: самопрослушивание"
                                  << ".1.3.6.1.4.1.120312.1.3.7.1.24.7" << ".1.3.6.1.4.1.120312.1.3.8.1.24.7";
    // Each line interface has several URI tables, and each table has a primary and an alternative
    // branch of its own. Table 1 of interface 2 sits at 25 and 26, while the row at the end is the
    // record number and not the interface.
    QTest::newRow("uri table 1 of li 2") << "uri2" << 1 << true << true << 4 << 0 << "URIEnable"
                                         << ".1.3.6.1.4.1.120312.1.3.25.1.2.0" << ".1.3.6.1.4.1.120312.1.3.26.1.2.0";
    QTest::newRow("fxs row 7 of li 3") << "fxs3" << 1 << true << true << 9 << 8 << "PulseDetector"
                                       << ".1.3.6.1.4.1.120312.1.9.47.1.10.7" << ".1.3.6.1.4.1.120312.1.9.48.1.10.7";
    QTest::newRow("peer row 0 v1") << "peer0" << 1 << true << true << 6 << 2 << "RURI"
                                   << ".1.3.6.1.4.1.120312.1.5.1.1.5.0" << ".1.3.6.1.4.1.120312.1.5.2.1.5.0";
    QTest::newRow("standby row 63 v2") << "standby63" << 2 << true << true << 10 << 3 << "HostID"
                                       << ".1.3.6.1.4.1.120312.4.11.3.1.4.63" << ".1.3.6.1.4.1.120312.4.11.4.1.4.63";
    QTest::newRow("standby status") << "standbystatus0" << 1 << true << true << 6 << 4 << "State"
                                    << ".1.3.6.1.4.1.120312.1.4.22.1.6.0" << ".1.3.6.1.4.1.120312.1.4.22.1.6.0";
    // The EC identifiers are under another enterprise number, which the version substitution
    // leaves alone. That is why this row can be given version 2 and still expect an unchanged
    // branch.
    QTest::newRow("ec local status") << "eclocal" << 2 << true << true << 7 << 3 << "Состояние канала питания 1"
                                     << ".1.3.6.1.4.1.48468.100.100.1.1.4.0" << ".1.3.6.1.4.1.48468.100.100.1.1.4.0";
    QTest::newRow("ec remote status") << "ecremote" << 1 << true << true << 8 << 5 << "IP адрес шлюза"
                                      << ".1.3.6.1.4.1.48468.100.1.2.1.9.0" << ".1.3.6.1.4.1.48468.100.1.2.1.9.0";
    QTest::newRow("ec network") << "ecnetwork" << 1 << true << true << 8 << 0 << "IP адрес шлюза"
                                << ".1.3.6.1.4.1.48468.100.1.1.1.1.0" << ".1.3.6.1.4.1.48468.100.1.2.1.1.0";
    QTest::newRow("ec hsp row 0") << "echsp0" << 1 << true << true << 9 << 0 << "Mode"
                                  << ".1.3.6.1.4.1.48468.100.200.1.1.5.0" << ".1.3.6.1.4.1.48468.100.200.2.1.5.0";
    QTest::newRow("ec button row 27") << "ecbtn27" << 1 << true << true << 5 << 0 << "PIBCratePos"
                                      << ".1.3.6.1.4.1.48468.100.3.1.1.2.27" << ".1.3.6.1.4.1.48468.100.3.2.1.2.27";
    QTest::newRow("ec pib status row 6") << "ecpibstatus6" << 1 << true << true << 12 << 11 << "StatusCode"
                                         << ".1.3.6.1.4.1.48468.100.100.31.1.1.13.6"
                                         << ".1.3.6.1.4.1.48468.100.100.31.1.1.13.6";
    // The status of an EC line interface uses the interface number directly as the row, 7 here.
    // The channel rows after it do it differently: the interface is a branch, counted from 1, so
    // interface 7 is found under 8 and the row is 0.
    QTest::newRow("ec li 7 status") << "ecstatus7" << 1 << true << true << 14 << 9
                                    << "Причина последней перезагрузки" << ".1.3.6.1.4.1.48468.100.100.11.1.1.11.7"
                                    << ".1.3.6.1.4.1.48468.100.100.11.1.1.11.7";
    QTest::newRow("ec li 7 channel") << "ecchannel7" << 1 << true << true << 15 << 6 << "Усиление: прием"
                                     << ".1.3.6.1.4.1.48468.100.2.100.8.1.1.202.0"
                                     << ".1.3.6.1.4.1.48468.100.2.100.8.2.1.202.0";
    QTest::newRow("ec channel no minor") << "ecchannel7" << 1 << false << true << 12 << 11
                                         << "Усиление: АРУ передачи в линию" << ".1.3.6.1.4.1.48468.100.2.100.8.1.1.302.0"
                                         << ".1.3.6.1.4.1.48468.100.2.100.8.2.1.302.0";
}

void TestGatewaySnmp::groupShapes()
{
    QFETCH(QString, group);
    QFETCH(int, version);
    QFETCH(bool, minor);
    QFETCH(bool, ggs);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, primary);
    QFETCH(QString, alternative);

    // operator[] creates an empty pointer for a key that isn't there yet, and the reference lets
    // the block below fill it in place. References into a std::map stay valid when other keys are
    // added.
    std::unique_ptr<Frames>& frames = m_frames[std::make_tuple(version, minor, ggs)];
    if (!frames) {
        // The flags are needed while the two trees are built and no longer. Confining the guard to
        // this block restores them before the checks run. They have to be set before the
        // constructors below, as the groups decide then which properties they get.
        FeatureGuard guard;
        norgGwShowMinor = minor;
        norgGwShowGgs = ggs;
        diRuShowMinor = minor;
        frames = std::make_unique<Frames>();
        frames->norg = new CNorgGWSetuper(QStringLiteral("127.0.0.1"), version, &frames->parent);
        frames->ec = new ECSetuper(QStringLiteral("127.0.0.1"), version, &frames->parent);
    }
    const CNorgGWSetuper& norg = *frames->norg;
    const ECSetuper& ec = *frames->ec;
    // The table maps the key of a data row to a group inside the stored trees. Indexes are fixed
    // here, so a row for another interface or record needs a new entry. The map holds plain
    // pointers; the trees own the groups.
    const QHash<QString, CNORGGWProperties*> groups{
        {QStringLiteral("restarter"), norg.restarter},
        {QStringLiteral("networks"), norg.networks},
        {QStringLiteral("ethernet"), norg.ethernet},
        {QStringLiteral("globals"), norg.globals},
        {QStringLiteral("versions"), norg.versionInfo},
        {QStringLiteral("desc2"), norg.lineInterfaces->interfaces[2]->desc},
        {QStringLiteral("status0"), norg.lineInterfaces->interfaces[0]->status},
        {QStringLiteral("channel37"), norg.lineInterfaces->interfaces[3]->channels[7]},
        {QStringLiteral("uri2"), norg.lineInterfaces->interfaces[2]->uriTables[1]->records.at(0)},
        {QStringLiteral("fxs3"), norg.lineInterfaces->interfaces[3]->fxsTable->records.at(7)},
        {QStringLiteral("peer0"), norg.voipPeersTable->records.at(0)},
        {QStringLiteral("standby63"), norg.standbyTable->records.at(63)},
        {QStringLiteral("standbystatus0"), norg.standbyStatusTable->records.at(0)},
        {QStringLiteral("eclocal"), ec.localStatus},
        {QStringLiteral("ecremote"), ec.remoteStatus},
        {QStringLiteral("ecnetwork"), ec.network},
        {QStringLiteral("echsp0"), ec.hspTable->records.at(0)},
        {QStringLiteral("ecbtn27"), ec.btnTable->records.at(27)},
        {QStringLiteral("ecpibstatus6"), ec.pibStatusTable->records.at(6)},
        {QStringLiteral("ecstatus7"), ec.lineInterfaces->interfaces[7]->status},
        {QStringLiteral("ecchannel7"), ec.lineInterfaces->interfaces[7]->channel},
    };
    CNORGGWProperties* properties = groups.value(group);
    // QHash::value() gives null for a key that isn't in the map, so a misspelt key in the data
    // table is reported here and not as a crash on the next line.
    QVERIFY(properties);
    QCOMPARE(properties->count(), count);
    CNORGGWProperty* property = properties->property(index);
    QVERIFY(property);
    QCOMPARE(property->name(), name);
    QCOMPARE(property->primary()->oid(), primary);
    QCOMPARE(property->alternative()->oid(), alternative);
    // One value object exactly when both identifiers are equal.
    QCOMPARE(property->primary() == property->alternative(), primary == alternative);
    // property() is expected to answer a position outside 0 to count - 1 with null. Callers that
    // work from a row number depend on that.
    QVERIFY(!properties->property(-1));
    QVERIFY(!properties->property(count));
}

// The column order and value types of the EC redundancy and button tables are the gateway's
// wire contract: each property as "name:column:type" on its primary identifier.
void TestGatewaySnmp::ecTableColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QStringList>("columns");
    // The list is in the order of the properties, which is also the order the user sees, and it
    // isn't the order of the column numbers: Mode comes first but is column 5. "HoldTime:9:1"
    // reads as column 9, unsigned.
    QTest::newRow("hsp") << "hsp" << ".1.3.6.1.4.1.48468.100.200.1"
                         << QStringList{"Mode:5:0",     "ServiceID:2:1", "HostID:3:1",   "Group:4:1",    "PrioMode:6:0",
                                        "Priority:7:0", "HelloTime:8:1", "HoldTime:9:1", "Transport:10:2"};
    QTest::newRow("hsp status") << "hspstatus" << ".1.3.6.1.4.1.48468.100.100.100"
                                << QStringList{"ServiceID:2:0", "HostID:3:0", "State:4:0", "DynamicPriority:5:0"};
    QTest::newRow("button") << "btn" << ".1.3.6.1.4.1.48468.100.3.1"
                            << QStringList{"PIBCratePos:2:1", "PIBPortNum:3:1", "Enable:4:0", "PatternSize:5:1",
                                           "Pattern:6:4"};
    QTest::newRow("button status")
        << "btnstatus" << ".1.3.6.1.4.1.48468.100.100.21.1"
        << QStringList{"PIBCratePos:2:1",   "PIBPortNum:3:0", "SoftVerFPGA:4:2", "SoftVerMainAtm:5:2",
                       "SoftVerPnlAtm:6:2", "State:7:0",      "MicState:8:0",    "PwrSupply1:9:0",
                       "PwrSupply2:10:0"};
}

void TestGatewaySnmp::ecTableColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, branch);
    QFETCH(QStringList, columns);
    // The parent is declared before the tables so that it is destroyed after them. The rows are
    // its children; a parent that went first would delete them while the tables on the stack still
    // point to them.
    QObject parent;
    ECHSPTable hsp(QStringLiteral("127.0.0.1"), &parent);
    ECHSPStatusTable hspStatus(QStringLiteral("127.0.0.1"), &parent);
    ECBtnTable btn(QStringLiteral("127.0.0.1"), &parent);
    ECBtnStatusTable btnStatus(QStringLiteral("127.0.0.1"), &parent);
    // Record 5 is taken from each table, so that the row at the end of the identifier can be told
    // from the fixed 0 or 1 that other parts of it often have.
    const QHash<QString, CNORGGWProperties*> records{{QStringLiteral("hsp"), hsp.records.at(5)},
                                                     {QStringLiteral("hspstatus"), hspStatus.records.at(5)},
                                                     {QStringLiteral("btn"), btn.records.at(5)},
                                                     {QStringLiteral("btnstatus"), btnStatus.records.at(5)}};
    CNORGGWProperties* record = records.value(table);
    QVERIFY(record);
    QStringList seen;
    for (int i = 0; i < record->count(); ++i) {
        const CNORGGWProperty* property = record->property(i);
        const QString oid = property->primary()->oid();
        QVERIFY2(oid.startsWith(branch + ".1.") && oid.endsWith(QStringLiteral(".5")), qPrintable(oid));
        // The text after the branch is ".1.<column>.<row>", so skipping three more characters
        // leaves "<column>.<row>", for example "7.5", and the first section of that is the column
        // 7. The check above has made sure that those three characters are ".1.".
        const QString column = oid.mid(branch.size() + 3).section(QLatin1Char('.'), 0, 0);
        seen << QStringLiteral("%1:%2:%3").arg(property->name(), column).arg(property->primary()->type());
        QCOMPARE(property->alternative()->type(), property->primary()->type());
    }
    QCOMPARE(seen, columns);
}

void TestGatewaySnmp::channelOrderAndChoices()
{
    FeatureGuard guard;
    // All three globals are set, not only the ones under test, because the column list below is
    // valid for exactly one combination: version 1 with the minor and GGS parameters shown. They
    // must be set before the channel is built.
    norgGwShowMinor = true;
    norgGwShowGgs = true;
    gatewayVersion = 1;
    CNORGGWLineInterfaceChannel channel(QStringLiteral("127.0.0.1"), 0, 0, nullptr);
    // 54 columns in the order the properties are shown, which follows no numeric rule. The length
    // agrees with the "channel v1" row of groupShapes_data(); position 21, for instance, is column
    // 58 in both places. A property that is added or moved has to be entered here at its position.
    const QList<int> expected{4,  5,  3,  51, 20, 21, 40, 52, 53, 43, 41, 49, 16, 48, 44, 57, 56, 37,
                              19, 39, 38, 58, 28, 11, 8,  54, 34, 35, 10, 33, 15, 12, 17, 55, 18, 29,
                              13, 36, 6,  14, 9,  46, 50, 42, 47, 32, 25, 31, 27, 26, 22, 23, 24, 45};
    QList<int> columns;
    CNORGGWProperty* selfListen = nullptr;
    CNORGGWProperty* resistor = nullptr;
    CNORGGWProperty* remoteControl = nullptr;
    CNORGGWProperty* subscriptions = nullptr;
    for (int i = 0; i < channel.count(); ++i) {
        CNORGGWProperty* p = channel.property(i);
        columns << columnOf(p->primary()->oid());
        QVERIFY(p->primary() != p->alternative());
        const int column = columns.last();
        // The four properties with interesting help texts are picked by column, not by position,
        // so a change in the display order breaks the order check alone and not the checks of the
        // choices.
        if (column == 24)
            selfListen = p;
        else if (column == 26)
            resistor = p;
        else if (column == 14)
            remoteControl = p;
        else if (column == 42)
            subscriptions = p;
    }
    QCOMPARE(columns, expected);
    QCOMPARE(channel.property(53)->name(), QStringLiteral("ЦС: тип вызова/сигнализации ЦС"));

    // MultilineOption lets ^ and $ match at each line of the help. A line counts as a choice if it
    // has a number, a blank, a hyphen, a blank and some text; "-60 - -60" gives -60. Lines of
    // prose are passed over.
    const QRegularExpression choice(QStringLiteral("^([-]?\\d+)\\s-\\s(.+)$"), QRegularExpression::MultilineOption);
    const auto numbers = [&](CNORGGWProperty* p) {
        QList<int> out;
        auto it = choice.globalMatch(p->help());
        while (it.hasNext())
            out << it.next().captured(1).toInt();
        return out;
    };
    QVERIFY(selfListen && resistor && remoteControl && subscriptions);
    QList<int> gains = numbers(selfListen);
    // The gain runs from 24 down to -60, which makes 24 + 60 + 1 = 85 choices with zero included.
    // A missing end or a doubled zero would show in the count.
    QCOMPARE(gains.size(), 85);
    QCOMPARE(gains.first(), 24);
    QCOMPARE(gains.last(), -60);
    gains = numbers(resistor);
    QCOMPARE(gains.size(), 256);
    QCOMPARE(gains.first(), 127);
    // The order of the lines in the help is the order in the editor's list, and it need not be
    // sorted: 7 stands between 4 and 5 here. Code that maps a value to a choice therefore has to
    // search for the number and can't use it as an index. The next check has a descending pair for
    // the same reason.
    QCOMPARE(numbers(remoteControl), (QList<int>{0, 1, 2, 3, 4, 7, 5, 6}));
    QCOMPARE(numbers(subscriptions), (QList<int>{1, 0}));
    // The composed help keeps its choices 42 line breaks after the prose.
    QVERIFY(remoteControl->help().contains(QString(42, QLatin1Char('\n')) + QLatin1String("0 - analog_local")));
}

void TestGatewaySnmp::tableBoundsAndOwnership()
{
    FeatureGuard guard;
    // The parent is held by a smart pointer so that the test can destroy it at a chosen moment.
    // The tree is created with a bare new because the parent owns it.
    auto parent = std::make_unique<QObject>();
    auto* norg = new CNorgGWSetuper(QStringLiteral("127.0.0.1"), 1, parent.get());
    // Each slot of the interface and channel arrays has to be filled, since the editors index them
    // directly. The record tables are probed at their last valid row and one past it: 32 URI rows,
    // 8 IVA rows, 256 peers. Outside the range records.at() gives null, also for -1.
    for (CNORGGWLineInterface* li : norg->lineInterfaces->interfaces) {
        QVERIFY(li);
        for (CNORGGWLineInterfaceChannel* channel : li->channels)
            QVERIFY(channel);
        QVERIFY(li->uriTables[0]->records.at(31));
        QVERIFY(!li->uriTables[1]->records.at(32));
        QVERIFY(li->ivaTable->records.at(7) && !li->ivaTable->records.at(8));
    }
    QVERIFY(norg->voipPeersTable->records.at(255));
    QVERIFY(!norg->voipPeersTable->records.at(256));
    // The record number becomes the last component of the identifier, so record 255 must end in
    // .255. This ties the position in the table to the row on the gateway.
    QVERIFY(norg->patternsTable->records.at(255)->property(0)->primary()->oid().endsWith(QLatin1String(".255")));
    QVERIFY(!norg->standbyTable->records.at(64));
    QVERIFY(!norg->standbyTable->records.at(-1));
    // The parent deletes the root first (its first child): nothing is deleted twice (ASan checks).
    parent.reset();

    parent = std::make_unique<QObject>();
    {
        ECSetuper ec(QStringLiteral("127.0.0.1"), 1, parent.get());
        // ECSetuper differs from the NORG root: it does not become a child of the given object,
        // yet its groups do, as direct children. It can therefore live on the stack while the
        // parent lives longer.
        QVERIFY(!ec.parent());
        QCOMPARE(parent->findChildren<CNORGGWProperties*>(QString(), Qt::FindDirectChildrenOnly).size(), 228);
        QVERIFY(!ec.hspTable->records.at(64) && !ec.btnTable->records.at(28) && ec.pibTable->records.at(6));
    }
    // Leaving the block destroyed the setuper, and it has to take its groups along. A group left
    // behind would stay with the parent until that dies and could still be found through it.
    QVERIFY(parent->children().isEmpty());
    // Deleting the parent with a holder still alive deletes holder and rows once each.
    auto* table = new CNORGGWStandbyTable(QStringLiteral("127.0.0.1"), parent.get());
    // 64 standby rows and the table object itself, which is a child as well. Both the table and
    // the parent could thus claim the rows, which is what the deletion that follows puts to the
    // test.
    QCOMPARE(parent->children().size(), 65);
    Q_UNUSED(table)
    parent.reset();
}

void TestGatewaySnmp::groupOperationsRules()
{
    FeatureGuard guard;
    CNORGGWGlobalRestarter group(QString(), nullptr);
    // Adding a property twice keeps one entry.
    group.addProperty(group.property(0));
    QCOMPARE(group.count(), 1);
    // Reading an empty list succeeds, as there is nothing that could fail, and does so although
    // this group has no address at all. A group without any properties is treated otherwise:
    // readAll() and writeAll() below report "No data to set".
    QVERIFY(group.readList({}, false));
    CNORGGWProperties empty(QStringLiteral("127.0.0.1"), QString(), QString(), nullptr);
    QVERIFY(!empty.readAll());
    QCOMPARE(empty.errorText(), QStringLiteral("No data to set"));
    QVERIFY(!empty.writeAll());
    QCOMPARE(empty.errorText(), QStringLiteral("No data to set"));
    // A group whose only value is a diagnostic writes nothing.
    group.property(0)->primary()->setValue(QStringLiteral("No Such Instance currently exists"), true);
    // writeAll() passes over invalid values, and with the one property gone nothing is left to
    // send. A write of a single property, as below, does not pass over it but fails with the text
    // about the invalid value, so the user who edited that one cell learns why.
    QVERIFY(!group.writeAll());
    QCOMPARE(group.errorText(), QStringLiteral("No data to set"));
    // Write of one invalid value fails with a text naming it.
    QVERIFY(!group.write(group.property(0)));
    QVERIFY(group.errorText().contains(QLatin1String("not valid")));
}

void TestGatewaySnmp::deviceReadsV2Tree()
{
    FeatureGuard guard;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v2.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // Version 2 makes the tree build its identifiers under .4, where the table loaded above has
    // its rows. The constructor's choice can leave the global version changed, which is what the
    // guard is for.
    CNorgGWSetuper root(device.address(), 2, nullptr);
    CNORGGWProperty* build = root.versionInfo->property(2);
    QCOMPARE(build->alternative()->oid(), QStringLiteral(".1.3.6.1.4.1.120312.4.4.1.4.0"));
    // The second argument picks the side: true reads the alternative value, false the primary one.
    // For the version group both are the same object; for the networks below they are not, and
    // there the choice matters.
    QVERIFY2(root.versionInfo->read(build, true), qPrintable(root.versionInfo->errorText()));
    QCOMPARE(build->alternative()->value(), QStringLiteral("2.1.0 build 7"));
    // Primary and alternative values are separate objects in two-branch groups.
    QVERIFY2(root.networks->readAllAlternative(), qPrintable(root.networks->errorText()));
    QCOMPARE(root.networks->property(0)->alternative()->value(), QStringLiteral("10.1.1.2"));
    // The text is null, not just empty: nothing was ever stored in the primary value. Reading the
    // alternative side must not leak into it, since an editor would then show the settings of one
    // side as those of the other.
    QVERIFY(root.networks->property(0)->primary()->value().isNull());
    QVERIFY(root.networks->read(root.networks->property(0), false));
    QCOMPARE(root.networks->property(0)->primary()->value(), QStringLiteral("10.1.1.1"));
}

void TestGatewaySnmp::deviceApplyWritesOnce()
{
    FeatureGuard guard;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // An EC tree built first must not change what the NORG gateway is written with.
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QStringLiteral("harvest"));
    { ECSetuper ec(device.address(), 1, nullptr); }
    CNorgGWSetuper root(device.address(), 1, nullptr);
    root.restarter->property(0)->primary()->setInt(1);
    QVERIFY2(root.restarter->writeAll(), qPrintable(root.restarter->errorText()));
    // The log has to hold exactly one line. The property's primary and alternative are one value,
    // so a writer that went through both sides without noticing would trigger the apply command
    // twice.
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.120312.1.255.0 integer 1")});
    QCOMPARE(root.restarter->property(0)->primary()->value(), QStringLiteral("1"));
}

void TestGatewaySnmp::deviceWrappedHexAndUnsupported()
{
    FeatureGuard guard;
    // The minor parameters have to be shown before the tree is built: they put the property with
    // column 2 at position 0 of the globals, and that is the one the device table lacks.
    norgGwShowMinor = true;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    CNorgGWSetuper root(device.address(), 1, nullptr);
    // 35 bytes: the tool prints the hex string over three lines.
    CNORGGWProperty* ntp = root.networks->property(12);
    // The 35 bytes are four addresses of eight characters and three semicolons. At 16 bytes to a
    // line that is 16, 16 and 3. The lines have to be joined before they are decoded, or the value
    // would end within the second address.
    QVERIFY(root.networks->read(ntp, false));
    QCOMPARE(ntp->primary()->value(), QStringLiteral("10.0.0.1;10.0.0.2;10.0.0.3;10.0.0.4"));

    // Number 2 is not on the device: shown as unsupported, never written back.
    QVERIFY2(root.globals->readAll(), qPrintable(root.globals->errorText()));
    QCOMPARE(root.globals->property(0)->primary()->value(), QStringLiteral("<не поддерживается>"));
    QCOMPARE(root.globals->property(1)->primary()->value(), QStringLiteral("1"));
    QVERIFY2(root.globals->writeAll(), qPrintable(root.globals->errorText()));
    QStringList log = device.setLog();
    // The order in which the sets arrive is not part of the rule, so the log is sorted. Three
    // properties were in the group and two lines are expected: column 2 was left out as
    // unsupported.
    log.sort();
    QCOMPARE(log, (QStringList{QStringLiteral("SET .1.3.6.1.4.1.120312.1.1.1.3.0 integer 1"),
                               QStringLiteral("SET .1.3.6.1.4.1.120312.1.1.1.4.0 integer 0")}));
    // Writing the unsupported property on its own has to fail before a tool is started. The log
    // staying at two entries proves that nothing went out.
    QVERIFY(!root.globals->write(root.globals->property(0)));
    QCOMPARE(device.setLog().size(), 2);
}

void TestGatewaySnmp::deviceGetNextStaysOnRow()
{
    FeatureGuard guard;
    // No tree is built in this test to choose the version, and a bare CSNMPValue reads the global
    // one. The identifiers below are in the .1 branch and must stay there.
    gatewayVersion = 1;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    CSNMPConfigurator configurator;
    configurator.setAddress(device.address());
    // Row 1 is absent; the next variable is row 10, whose identifier merely begins with row 1's.
    CSNMPValue row1(QStringLiteral(".1.3.6.1.4.1.120312.1.5.1.1.2.1"), 0);
    configurator.addRequest(&row1);
    // The call itself succeeds, since the device did answer; only the answer is not taken. The
    // returned identifier ends in 2.10 and the wanted one in 2.1, so a comparison of text prefixes
    // would accept it. The match has to end at a dot.
    QVERIFY(configurator.getNext());
    QVERIFY(row1.value().isNull());
    // A column asked without its row takes the first row below it.
    CSNMPValue column(QStringLiteral(".1.3.6.1.4.1.120312.1.5.1.1.2"), 0);
    // Requests stay in the configurator after a call. Without clearing them the next query would
    // ask for row 1 again as well.
    configurator.clearRequests();
    configurator.addRequest(&column);
    QVERIFY(configurator.getNextV1());
    QCOMPARE(column.value(), QStringLiteral("10"));
}

void TestGatewaySnmp::deviceWalk()
{
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    CSNMPConfigurator configurator;
    configurator.setAddress(device.address());
    // The test sets no gateway version, so it relies on the tests before it having restored the
    // global. With version 2 this value would move to the .4 branch and the walk would find
    // nothing in the table loaded here.
    CSNMPValue branch(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1"), 0);
    configurator.addRequest(&branch);
    QStringList oids = configurator.walk();
    // The list may hold empty strings from the way the output is split up. They are no
    // identifiers, and the comparison is about which ones are found and in what order.
    oids.removeAll(QString());
    // The order is by number within each component, as a walk delivers it: 6.5 comes before 6.13,
    // while a sort as text would turn them round. Column 2, which the device lacks, is not in the
    // list.
    QCOMPARE(oids, (QStringList{QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.3.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.4.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.1.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.5.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.13.0")}));

    // A dead port: an empty list and the tool's error text.
    configurator.setAddress(QStringLiteral("127.0.0.1:%1").arg(SnmpTestSupport::FreeUdpPort()));
    // A port that was free a moment ago has no listener, so the tool runs into its timeout. An
    // empty list alone can't be told from an empty branch; the caller has to look at errorText().
    QVERIFY(configurator.walk().isEmpty());
    QVERIFY(!configurator.errorText().isEmpty());
}

void TestGatewaySnmp::deviceNoCommunityOnCommandLines()
{
    // The community is a string that can't turn up in a command line or a message by chance, so
    // searching for it later gives a clear answer. The device is built with it too, or the calls
    // would not be answered.
    const QString community = QStringLiteral("c0mmunity-s3cret");
    FakeSnmpDevice device(community);
    device.addTable(QStringLiteral("norg-v1.table"));
    // The last argument makes the device refuse a set on this row. The refusal is needed further
    // down to bring about a failing tool and with it the debug output.
    device.addRow(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.9.0"), QStringLiteral("integer"), QStringLiteral("3"),
                  true);
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    const QString savedRead = snmpReadCommunity;
    snmpReadCommunity = community;
    setSnmpWriteCommunity(SnmpDeviceFamily::NorgGateway, community);

    // Wrappers first on PATH record their arguments and run the real tools.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("argv.log"));
    for (const char* tool : {"snmpget", "snmpset", "snmpgetnext", "snmpwalk"}) {
        // The real tool is looked up while PATH is still unchanged. After the wrappers' directory
        // has been put in front, the search would find the wrapper, and it would start itself
        // without end.
        const QString real = QStandardPaths::findExecutable(QLatin1String(tool));
        QFile wrapper(bin.filePath(QLatin1String(tool)));
        QVERIFY(wrapper.open(QIODevice::WriteOnly));
        // The script appends its own name and all its arguments as one line, then replaces itself
        // with the real tool. "$@" hands the arguments on one by one as received, so the call
        // behaves as it would without the wrapper, exit code and output included.
        wrapper.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\nexec '%2' \"$@\"\n").arg(record, real).toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The wrappers' directory goes first and the old PATH stays behind it, so that the script's
    // own interpreter and everything else are still found.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    CSNMPConfigurator configurator;
    configurator.setAddress(device.address());
    CSNMPValue state(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.3.0"), 0);
    CSNMPValue locked(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.9.0"), 0);
    configurator.addRequest(&state);
    // From here to the cleanup nothing is asserted: results go into locals. A failing check would
    // return with PATH, the message handler and the communities still changed and with
    // capturedMessages pointing to a list that is gone.
    const bool got = configurator.get();
    const bool next = configurator.getNext();
    const bool walked = !configurator.walk().isEmpty();
    state.setInt(0);
    const bool wrote = configurator.set();
    configurator.clearRequests();
    locked.setInt(4);
    configurator.addRequest(&locked);
    const bool refused = !configurator.set(); // a failing tool writes the debug trace
    const QString refusal = configurator.errorText();
    configurator.setAddress(QStringLiteral("-Dfoo"));
    const bool optionRan = configurator.get();

    // The handler goes out first, then the pointer is reset. After that no message can reach the
    // list, and the checks below print through the handler that was there before.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    qputenv("PATH", path);
    snmpReadCommunity = savedRead;
    setSnmpWriteCommunity(SnmpDeviceFamily::NorgGateway, QString());

    QVERIFY(got && next && walked && wrote);
    QVERIFY2(refused, qPrintable(refusal));
    QVERIFY(!optionRan);
    QFile log(record);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(log.readAll());
    // One line for each tool that ran: get, get-next, walk, the accepted set and the refused set.
    // A sixth line would mean that the address looking like an option had got as far as a tool.
    QCOMPARE(calls.count(QLatin1Char('\n')), 5); // the "-Dfoo" get ran nothing
    QVERIFY(!calls.contains(QLatin1String("-Dfoo")));
    QVERIFY2(!calls.contains(community), qPrintable(calls));
    // The options in front of the address are fixed. With -O x strings arrive as hex, which
    // CSNMPValue decodes, and with n identifiers arrive as numbers, which the matching needs. -r 0
    // and -t 1 mean no retry and one second of waiting, so an unreachable gateway holds up the
    // user for a short time.
    QVERIFY(calls.contains(QLatin1String("-O xnQe -I h -L n -r 0 -t 1 ") + device.address()));
    // Without this the loop below could pass with nothing to look at. The refused set is meant to
    // produce at least one message.
    QVERIFY(!messages.isEmpty());
    for (const QString& message : qAsConst(messages))
        QVERIFY2(!message.contains(community), qPrintable(message));
    QStringList sets = device.setLog();
    // The device logs the refused set as well, so there are two entries: the change to 0 and the
    // attempt on the locked row, marked REFUSED.
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(1), QStringLiteral("REFUSED .1.3.6.1.4.1.120312.1.1.1.9.0 integer 4"));
}

// The fake device's daemon serves the whole program: a device started after another sees only
// its own tables, not the earlier one's sets, and starts with an empty set log.
void TestGatewaySnmp::deviceFreshForEachTest()
{
    const QString oid = QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.3.0");
    quint16 port = 0;
    {
        // The inner block ends the first device before the second is started; both at once would
        // not show what the second one inherits.
        FakeSnmpDevice first;
        first.addTable(QStringLiteral("norg-v1.table"));
        if (!startDevice(first))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        port = first.port();
        CSNMPConfigurator configurator;
        configurator.setAddress(first.address());
        CSNMPValue state(oid, 0);
        configurator.addRequest(&state);
        // The value is changed after it was added as a request. That works because the
        // configurator refers to the object and takes its content when set() runs. The get() that
        // follows overwrites it with the device's answer, so the 7 compared below has come back
        // from the device.
        state.setInt(7);
        QVERIFY2(configurator.set(), qPrintable(configurator.errorText()));
        QVERIFY2(configurator.get(), qPrintable(configurator.errorText()));
        QCOMPARE(state.value(), QStringLiteral("7"));
        QCOMPARE(first.setLog().size(), 1);
    }
    FakeSnmpDevice second;
    second.addTable(QStringLiteral("norg-v1.table"));
    // A failure is not skipped here: the first device ran, so the tools are present.
    QVERIFY(startDevice(second));
    // The same port shows that the same daemon is answering. Only then do the checks after this
    // say something: the log is empty and the value is the 1 of the table file, not the 7 set
    // before.
    QCOMPARE(second.port(), port);
    QVERIFY(second.setLog().isEmpty());
    CSNMPConfigurator configurator;
    configurator.setAddress(second.address());
    CSNMPValue state(oid, 0);
    configurator.addRequest(&state);
    QVERIFY2(configurator.get(), qPrintable(configurator.errorText()));
    QCOMPARE(state.value(), QStringLiteral("1"));
}

void TestGatewaySnmp::deviceWriteCommunityPerFamily()
{
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("ec.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // The device accepts only "tuxedo": an EC write with the EC default "harvest" gets no answer,
    // also after a NORG tree was built; with the EC setting it goes through.
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
    ECSetuper ec(device.address(), 1, nullptr);
    { CNorgGWSetuper norg(device.address(), 1, nullptr); }
    ec.applyParams->property(0)->primary()->setInt(1);
    // A community the device doesn't accept isn't answered with an error; the request just goes
    // unanswered and the tool times out. The empty log shows that the device did not act on it.
    QVERIFY(!ec.applyParams->writeAll());
    QVERIFY(device.setLog().isEmpty());
    // The setting is changed while the tree exists, and the write that follows uses it. The
    // community is thus looked up by family at the time of the write and not stored when the tree
    // is built, so a change in the settings takes effect without rebuilding it.
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QStringLiteral("tuxedo"));
    QVERIFY2(ec.applyParams->writeAll(), qPrintable(ec.applyParams->errorText()));
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.48468.100.1000.0 integer 1")});
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
    // Reads always use the read community.
    QVERIFY2(ec.localStatus->readAll(), qPrintable(ec.localStatus->errorText()));
    QCOMPARE(ec.localStatus->property(1)->primary()->value(), QStringLiteral("EC-1.2"));
}

namespace {

// A value row of the parameter table as the gateway editor fills it.
void appendParameter(QStandardItemModel& model, const QString& name, const QString& help, const QVariant& value)
{
    QString shown;
    // The kind is split off once and stored under its own role, with the remaining help beside it.
    // The model picks the display text and the delegate picks the editor by these two roles of the
    // value item. The item in the name column gets just the tooltip.
    const int kind = gwHelpKind(help, &shown);
    auto* nameItem = new QStandardItem(name);
    nameItem->setToolTip(shown);
    auto* valueItem = new QStandardItem;
    // The value is set as a QVariant and not as text, so its type survives. In QStandardItem the
    // display and the edit role share one storage, hence reading EditRole later gives back this
    // very value.
    valueItem->setData(value, Qt::DisplayRole);
    valueItem->setToolTip(shown);
    valueItem->setData(shown, NorgGwConfigModel::HelpRole);
    valueItem->setData(kind, NorgGwConfigModel::KindRole);
    model.appendRow({nameItem, valueItem});
}

void releaseOn(QAbstractItemDelegate& delegate, QAbstractItemModel* model, const QModelIndex& index)
{
    // A lone release is enough for these delegates; no press has to come first. The option's
    // rectangle is empty, so whether the click hits the box can't play a part either. Tests that
    // care about the position go through a real view, as checkColumnInView() does.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QStyleOptionViewItem option;
    delegate.editorEvent(&release, model, option, index);
}

} // namespace

void TestGatewaySnmp::helpKindPrefix_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    // The kind is a digit and a tilde in front of the help and is cut off from what the user sees.
    // Kind 2 gives a list of choices, 1 a number, 3 a check box and 4 a pattern, as
    // configDelegateEditors() and configModelDisplay() show; 0 stands for plain text.
    QTest::newRow("choice") << "2~0 - нет\n1 - да" << 2 << "0 - нет\n1 - да";
    QTest::newRow("pattern") << "4~Паттерн" << 4 << "Паттерн";
    QTest::newRow("no prefix") << "Адрес" << 0 << "Адрес";
    // With nothing behind the tilde the text is not treated as prefixed: the kind is 0 and the two
    // characters stay visible.
    QTest::newRow("prefix only") << "3~" << 0 << "3~";
    QTest::newRow("letter before tilde") << "x~y" << 0 << "x~y";
    // The digit is judged by its Unicode digit value and not by the range 0 to 9. The Arabic-Indic
    // three and the superscript two have such a value and count as 3 and 2. The fraction in the
    // last row is a number character without a digit value, so its text is left whole.
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\u0663~x") << 3 << "x";
    QTest::newRow("superscript two") << QString::fromUtf8("\u00b2~x") << 2 << "x";
    QTest::newRow("number without digit value") << QString::fromUtf8("\u00bd~x") << 0 << QString::fromUtf8("\u00bd~x");
}

// The editors' trees and the parameter table read the kind prefix through one function.
void TestGatewaySnmp::helpKindPrefix()
{
    QFETCH(QString, help);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QString text;
    QCOMPARE(gwHelpKind(help, &text), kind);
    QCOMPARE(text, shown);
}

void TestGatewaySnmp::configModelDisplay_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    const QString switching = QStringLiteral("2~Переключение канала радиостанции в процессе работы шлюза:\n0 - запрещено\n1 - разрешено");
    QTest::newRow("choice") << switching << QVariant("1") << "разрешено";
    QTest::newRow("choice integer") << switching << QVariant(0) << "запрещено";
    // A number with no line in the help is shown as it is. That way a value from newer firmware
    // stays readable and isn't passed off as one of the known choices.
    QTest::newRow("choice missing") << switching << QVariant("7") << "7";
    QTest::newRow("negative choice") << "2~-1 - не использовать bonding\n0 - round robin" << QVariant("-1")
                                     << "не использовать bonding";
    // "1-один" has no blanks around the hyphen and so isn't a choice line, which leaves 1 without
    // a name. The blanks are what keeps a minus sign apart from the separator, as in the row
    // above.
    QTest::newRow("hyphen without blanks") << "2~1-один\n2 - два" << QVariant("1") << "1";
    // The gateway delivers the load in tenths of a percent: 125 is 12.5, shown with two decimals
    // as 12.50%. The rule hangs on the wording of the help. Zero and negative numbers are shown
    // unchanged, as the two rows below state.
    QTest::newRow("percent") << "Загрузка в процентах" << QVariant("125") << "12.50%";
    QTest::newRow("percent zero") << "Загрузка в процентах" << QVariant("0") << "0";
    QTest::newRow("percent negative") << "1~Загрузка в процентах" << QVariant("-5") << "-5";
    // The value is compared with the pattern files by its bytes, so the blanks around it and the
    // letter case make no difference: 0A FF 01 is the content of radio.pattern. A file of the
    // second kind gets its name with a dot at the end, and bytes no file has are shown as text
    // without the outer blanks.
    QTest::newRow("pattern by bytes") << "4~Последовательность" << QVariant("  0A FF 01  ") << "radio";
    QTest::newRow("pattern second kind") << "4~x" << QVariant("0a ff 02") << "radio.";
    QTest::newRow("pattern unknown") << "4~x" << QVariant(" 01 02 ") << "01 02";
}

void TestGatewaySnmp::configModelDisplay()
{
    QFETCH(QString, help);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString savedDir = patternsDir;
    // The directory has to be set and filled before the model is built, because its constructor
    // loads the patterns. The files are temporary and the model works from memory afterwards.
    patternsDir = dir.path();
    // QVERIFY inside a lambda leaves only the lambda. If a file can't be written the test goes on,
    // and the count of patterns below is what fails.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("radio.pattern"), QByteArray::fromHex("0aff01"));
    write(QStringLiteral("radio.pattern2"), QByteArray::fromHex("0aff02"));
    write(QStringLiteral("ignored.txt"), QByteArray::fromHex("0102"));
    NorgGwConfigModel model;
    // The table is read as the model is created: the gateway editors never load it themselves.
    QCOMPARE(model.patterns().size(), 2);
    // Loading a second time has to replace the table, not add to it: two pattern files still give
    // two entries, and the .txt file is not among them.
    model.loadPatterns();
    patternsDir = savedDir;
    QCOMPARE(model.patterns().size(), 2);
    appendParameter(model, QStringLiteral("p"), help, value);
    const QModelIndex index = model.index(0, 1);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(index.data(Qt::EditRole), value); // the stored value stays for the editor
}

void TestGatewaySnmp::configModelTooltipsAndHeaders()
{
    NorgGwConfigModel model;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("%1 - choice").arg(i);
    // Three help texts tell the shortening rule apart. The first has a paragraph and 40 choices,
    // the second 40 choices with no paragraph before them, the third a paragraph and 20 choices.
    // Only the first is cut down to its opening paragraph: the second has no break to cut at and
    // the third is short enough to be shown whole.
    appendParameter(model, QStringLiteral("a"), QStringLiteral("First paragraph.\nSecond line.\n\n") + lines.join('\n'), 0);
    appendParameter(model, QStringLiteral("b"), lines.join('\n'), 0);
    appendParameter(model, QStringLiteral("c"), QStringLiteral("Short.\n\n") + lines.mid(0, 20).join('\n'), 0);
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("First paragraph.\nSecond line."));
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("First paragraph.\nSecond line."));
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), lines.join('\n'));
    QVERIFY(model.index(2, 1).data(Qt::ToolTipRole).toString().endsWith(QLatin1String("19 - choice")));
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Параметр"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Значение"));
    // Columns past the end, vertical headers and other roles all give an invalid QVariant, which
    // leaves the view to its defaults.
    QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
}

void TestGatewaySnmp::configDelegateEditors()
{
    NorgGwConfigModel model;
    appendParameter(model, QStringLiteral("choice"), QStringLiteral("2~Режим:\n0 - автономный\n1 - ведомый"), "7");
    appendParameter(model, QStringLiteral("number"), QStringLiteral("1~Задержка"), "250000");
    appendParameter(model, QStringLiteral("check"), QStringLiteral("3~Флаг"), "0");
    appendParameter(model, QStringLiteral("text"), QStringLiteral("Адрес"), "10.0.0.1");
    NorgGwConfigItemDelegate delegate;
    // The editors are created with this widget as parent and are deleted with it, so none is
    // deleted by hand. In a view the viewport has this part.
    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!delegate.createEditor(&parent, option, model.index(0, 0)));

    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, model.index(0, 1)));
    QVERIFY(combo);
    // Two of the three lines of the help are choices; the heading "Режим:" has no number and isn't
    // offered.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->maxVisibleItems(), 32);
    delegate.setEditorData(combo, model.index(0, 1));
    QCOMPARE(combo->currentText(), QStringLiteral("автономный")); // 7 has no line: first choice
    delegate.setModelData(combo, &model, model.index(0, 1));
    // What is stored is the code of the choice as an integer, not its text. Since the editor fell
    // back to the first entry, opening and committing it turns the unknown 7 into 0.
    QCOMPARE(model.index(0, 1).data(Qt::EditRole), QVariant(0));

    auto* spin = qobject_cast<QSpinBox*>(delegate.createEditor(&parent, option, model.index(1, 1)));
    QVERIFY(spin);
    delegate.setEditorData(spin, model.index(1, 1));
    // The number editor is limited to 100000 either way, and QSpinBox clamps what it is given:
    // 250000 is shown as 100000. Below, -200000 ends as -100000 in the model. A value beyond the
    // range is thus altered by an edit.
    QCOMPARE(spin->value(), 100000);
    spin->setValue(-200000);
    delegate.setModelData(spin, &model, model.index(1, 1));
    QCOMPARE(model.index(1, 1).data(Qt::EditRole), QVariant(-100000));

    auto* box = qobject_cast<QCheckBox*>(delegate.createEditor(&parent, option, model.index(2, 1)));
    QVERIFY(box);
    delegate.setEditorData(box, model.index(2, 1));
    QVERIFY(!box->isChecked());
    box->setChecked(true);
    delegate.setModelData(box, &model, model.index(2, 1));
    // The check box is stored as the integer 1 and not as true, because the value goes on to an
    // integer variable of the gateway.
    QCOMPARE(model.index(2, 1).data(Qt::EditRole), QVariant(1));

    QWidget* text = delegate.createEditor(&parent, option, model.index(3, 1));
    QVERIFY(text && !qobject_cast<QComboBox*>(text) && !qobject_cast<QSpinBox*>(text));

    option.rect = QRect(3, 4, 50, 20);
    delegate.updateEditorGeometry(text, option, model.index(3, 1));
    QCOMPARE(text->geometry(), option.rect);
    QStyledItemDelegate plain;
    QStyleOptionViewItem sizeOption;
    const int base = plain.sizeHint(sizeOption, model.index(3, 1)).height();
    // The rows are 1.4 times as high as the default delegate makes them, cut down to a whole
    // number. The base is measured with a plain delegate, so the check doesn't depend on the font
    // of the machine.
    QCOMPARE(delegate.sizeHint(sizeOption, model.index(3, 1)).height(), int(base * 1.4));
}

void TestGatewaySnmp::uriModelAndDelegate()
{
    const int savedChannels = norgGwChannelCount;
    // The number of channels offered in the editor is a global, made small here so that the list
    // can be counted. It is saved above and put back at the end of the test.
    norgGwChannelCount = 2;
    NorgGwURITableModel model;
    // The table is a tree of two levels: line interfaces at the top and the URI entries as their
    // children. The delegate tells an entry from a heading by whether the index has a parent.
    auto* li = new QStandardItem(QStringLiteral("ЛИ 1"));
    model.appendRow(li);
    const auto addRow = [&](const QString& enable, int channel) {
        auto* check = new QStandardItem(enable);
        // The item is checkable but its own check state is never set. The state the model reports
        // comes from the cell's value, "1" for checked and "0" or nothing for unchecked.
        check->setCheckable(true);
        li->appendRow({check, new QStandardItem(QString::number(channel)), new QStandardItem(QStringLiteral("id")),
                       new QStandardItem(QStringLiteral("sip:a@b"))});
    };
    addRow(QStringLiteral("1"), 3);
    addRow(QStringLiteral("0"), -1);
    addRow(QString(), 0);
    const QModelIndex top = model.index(0, 0);
    const QModelIndex first = model.index(0, 0, top);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!first.data(Qt::DisplayRole).isValid());
    QCOMPARE(model.index(1, 0, top).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model.index(2, 0, top).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(top.data().toString(), QStringLiteral("ЛИ 1"));
    QCOMPARE(model.index(0, 1, top).data().toString(), QStringLiteral("Канал 3"));
    QCOMPARE(model.index(0, 1, top).data(Qt::ToolTipRole).toString(), QStringLiteral("Канал 3"));
    // -1 means that no channel is assigned. It has a text of its own for display, while the edit
    // role keeps the number for writing.
    QCOMPARE(model.index(1, 1, top).data().toString(), QStringLiteral("< не задан >"));
    QCOMPARE(model.index(1, 1, top).data(Qt::EditRole).toString(), QStringLiteral("-1"));
    QCOMPARE(model.index(0, 3, top).data(Qt::ToolTipRole).toString(), QStringLiteral("sip:a@b"));
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    URITableItemDelegate delegate;
    // itemChanged is the signal through which an editor writes a cell to the gateway, so the
    // number of signals matters as much as the resulting value.
    QSignalSpy changed(&model, &QStandardItemModel::itemChanged);
    releaseOn(delegate, &model, first); // "editable" not set
    QCOMPARE(first.data(Qt::EditRole).toString(), QStringLiteral("1"));
    delegate.setProperty("editable", true);
    releaseOn(delegate, &model, first);
    QCOMPARE(first.data(Qt::EditRole), QVariant(0));
    // One click, one signal. A second signal for the same click would mean a second write to the
    // gateway.
    QCOMPARE(changed.size(), 1);
    releaseOn(delegate, &model, top); // a line interface row is no entry
    QCOMPARE(top.data().toString(), QStringLiteral("ЛИ 1"));

    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!delegate.createEditor(&parent, option, first));
    QVERIFY(!delegate.createEditor(&parent, option, top)); // nor on a line interface row
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, model.index(1, 1, top)));
    QVERIFY(combo);
    // The list has the channels 0 and 1 and no entry for "not assigned". A cell holding -1 finds
    // no match, the first entry remains selected, and committing the editor stores channel 0.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("Канал 1"));
    delegate.setEditorData(combo, model.index(1, 1, top));
    delegate.setModelData(combo, &model, model.index(1, 1, top));
    QCOMPARE(model.index(1, 1, top).data(Qt::EditRole), QVariant(0));
    QList<int> widths;
    // Index 4 is past the last column, so the model returns an invalid index for it. The delegate
    // has to cope with that and answers with its default width of 90.
    for (int c = 0; c < 5; ++c)
        widths << delegate.sizeHint(option, model.index(0, c, top)).width();
    QCOMPARE(widths, (QList<int>{30, 100, 100, 200, 90}));
    norgGwChannelCount = savedChannels;
}

void TestGatewaySnmp::peerFilesPatternModels()
{
    // Resources linked in from a static library are not registered by themselves. Without this
    // call the status icons checked below would come out as null pixmaps.
    Q_INIT_RESOURCE(gatewaysnmp);
    NorgGwPeerTableModel peers;
    const auto peerRow = [&](int number, const QString& enable, int status, const QString& subtype) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString::number(number)) << new QStandardItem(enable)
            << new QStandardItem(QStringLiteral("sip:r")) << new QStandardItem(QStringLiteral("sip:t"))
            << new QStandardItem(QStringLiteral("1")) << new QStandardItem(subtype) << new QStandardItem(QStringLiteral("K"));
        // The connection status isn't in a column but in a user role of the row's first item. The
        // model draws the icon in column 1 from it: 1 and 2 have an icon, 0 has none.
        row.first()->setData(status, Qt::UserRole + 9);
        peers.appendRow(row);
    };
    peerRow(5, QStringLiteral("1"), 1, QStringLiteral("2"));
    peerRow(6, QStringLiteral("0"), 2, QStringLiteral("7"));
    peerRow(7, QString(), 0, QStringLiteral("x"));
    QCOMPARE(peers.index(0, 5).data().toString(), QStringLiteral("radio workstation"));
    QCOMPARE(peers.index(0, 5).data(Qt::EditRole).toString(), QStringLiteral("2"));
    QCOMPARE(peers.index(1, 5).data().toString(), QStringLiteral("7"));
    // Column 1 joins two cells: the text is the peer number from column 0, while the check box
    // comes from its own value. The raw "1" of the enable flag is therefore not to be seen. The
    // subscription in column 4 is a box without any text.
    QCOMPARE(peers.index(0, 1).data().toString(), QStringLiteral("5"));
    QCOMPARE(peers.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("5"));
    QVERIFY(!peers.index(0, 4).data().isValid() && !peers.index(0, 4).data(Qt::ToolTipRole).isValid());
    QCOMPARE(peers.index(0, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(peers.index(2, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!peers.index(0, 1).data(Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!peers.index(1, 1).data(Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!peers.index(2, 1).data(Qt::DecorationRole).isValid());
    QVERIFY(!peers.headerData(7, Qt::Horizontal).isValid());
    QCOMPARE(peers.headerData(4, Qt::Horizontal).toString(), QStringLiteral("П"));
    QVERIFY(peers.headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Подписка на TURI")));

    PeerTableItemDelegate peerDelegate;
    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!peerDelegate.createEditor(&parent, option, peers.index(0, 1)));
    QVERIFY(!peerDelegate.createEditor(&parent, option, peers.index(0, 4)));
    auto* combo = qobject_cast<QComboBox*>(peerDelegate.createEditor(&parent, option, peers.index(1, 5)));
    QVERIFY(combo);
    // Subtype 7 has no name. The model shows it as a number, but the editor falls back to its
    // first entry, "default", and stores 0 when it is committed.
    peerDelegate.setEditorData(combo, peers.index(1, 5));
    QCOMPARE(combo->currentText(), QStringLiteral("default"));
    peerDelegate.setModelData(combo, &peers, peers.index(1, 5));
    QCOMPARE(peers.index(1, 5).data(Qt::EditRole), QVariant(0));
    // Subscription toggles only while editable.
    releaseOn(peerDelegate, &peers, peers.index(0, 4));
    QCOMPARE(peers.index(0, 4).data(Qt::EditRole).toString(), QStringLiteral("1"));
    // The dynamic property "editable" is the switch between viewing and setting up. The same click
    // that did nothing above now stores 0 in place of "1".
    peerDelegate.setProperty("editable", true);
    releaseOn(peerDelegate, &peers, peers.index(0, 4));
    QCOMPARE(peers.index(0, 4).data(Qt::EditRole), QVariant(0));

    NorgGwFilesTableModel files;
    files.appendRow({new QStandardItem(QStringLiteral("3")), new QStandardItem(QStringLiteral("1")),
                     new QStandardItem(QStringLiteral("a.wav"))});
    // The files table also shows the number from column 0 in column 1, but its tooltip gives the
    // cell's own value, 1, where the peer table repeats the number.
    QCOMPARE(files.index(0, 1).data().toString(), QStringLiteral("3"));
    QCOMPARE(files.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("1"));
    QVERIFY(!files.headerData(3, Qt::Horizontal).isValid());
    FilesTableItemDelegate filesDelegate;
    QVERIFY(!filesDelegate.createEditor(&parent, option, files.index(0, 0)));
    QVERIFY(filesDelegate.createEditor(&parent, option, files.index(0, 2)));

    NorgGwPatternsTableModel patterns;
    QVERIFY(!patterns.headerData(8, Qt::Horizontal).isValid());
    QCOMPARE(patterns.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Caller исходящий"));
    PatternsTableItemDelegate patternsDelegate;
    patterns.appendRow({new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("0"))});
    QCOMPARE(patternsDelegate.sizeHint(option, patterns.index(0, 1)).width(), 60);
}

void TestGatewaySnmp::standbyAndHspNames()
{
    initStandbyNames();
    const GwValueNames services = standbyServiceNames;
    // Initialising a second time must not change or double the names, as several models may call
    // for it. The copy taken before is compared with the result as a whole.
    initStandbyNames();
    QCOMPARE(standbyServiceNames, services);
    QCOMPARE(standbyServiceNames.size(), 38);
    QCOMPARE(standbyServiceNames.value(65536), QStringLiteral("ЖУЗ-А. Шлюз (МК)"));
    // The service code is made up of hex fields: 66304 is 0x10300, the first site, interface 3 and
    // the interface as a whole. 66562 is 0x10402, interface 4 and channel 2. The second site
    // starts at 0x20000, so 133122, or 0x20802, is its interface 8, channel 2.
    QCOMPARE(standbyServiceNames.value(66304), QStringLiteral("ЖУЗ-А. Линейный интерфейс 3"));
    QCOMPARE(standbyServiceNames.value(66562), QStringLiteral("ЖУЗ-А. Линейный интерфейс 4 канал 2"));
    QCOMPARE(standbyServiceNames.value(131328), QStringLiteral("ЮФА. Линейный интерфейс 1 (LI-RC1)"));
    QCOMPARE(standbyServiceNames.value(133122), QStringLiteral("ЮФА. Линейный интерфейс 8 канал 2"));

    NorgGwStandbyTableModel standby;
    const QStringList values{QStringLiteral("0"),     QStringLiteral("2"), QStringLiteral("65793"),
                             QStringLiteral("1"),     QStringLiteral("1"), QStringLiteral("<не поддерживается>")};
    QList<QStandardItem*> row;
    for (const QString& v : values)
        row << new QStandardItem(v);
    standby.appendRow(row);
    QCOMPARE(standby.index(0, 1).data().toString(), QStringLiteral("Varnox"));
    QCOMPARE(standby.index(0, 2).data().toString(), QStringLiteral("ЖУЗ-А. Линейный интерфейс 1 канал 1"));
    QCOMPARE(standby.index(0, 5).data().toString(), QStringLiteral("Приоритетный")); // not a number: code 0
    QCOMPARE(standby.index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("65793"));
    // 70000 is no code from the list, so display and tooltip give the plain number. The cell is
    // then used with the editor, which can't find the number either.
    standby.item(0, 2)->setText(QStringLiteral("70000"));
    QCOMPARE(standby.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("70000"));

    StandbyTableItemDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!delegate.createEditor(&parent, option, standby.index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, standby.index(0, 2)));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 38);
    QCOMPARE(combo->itemText(1), QStringLiteral("ЖУЗ-А. Линейный интерфейс 1"));
    delegate.setEditorData(combo, standby.index(0, 2));
    delegate.setModelData(combo, &standby, standby.index(0, 2));
    // The unknown 70000 was replaced by the first service of the list, 65536, on commit. A service
    // the program has no name for does not survive an edit of its cell.
    QCOMPARE(standby.index(0, 2).data(Qt::EditRole), QVariant(65536));
    QVERIFY(!qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, standby.index(0, 3))));
    QCOMPARE(delegate.sizeHint(option, standby.index(0, 2)).width(), 260);
    QCOMPARE(delegate.sizeHint(option, standby.index(0, 5)).width(), 100);

    NorgGwStandbyStatusTableModel status;
    status.appendRow({new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("1")),
                      new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("1")),
                      new QStandardItem(QStringLiteral("12")), new QStandardItem(QStringLiteral("5"))});
    // The state is looked up as a whole number. 12 includes the 8 that means Standby, yet it is
    // shown as 12, because it isn't taken apart into bits.
    QCOMPARE(status.index(0, 4).data().toString(), QStringLiteral("12"));
    status.item(0, 4)->setText(QStringLiteral("8"));
    QCOMPARE(status.index(0, 4).data().toString(), QStringLiteral("Standby"));
    QCOMPARE(status.index(0, 2).data().toString(), QStringLiteral("0"));
    QCOMPARE(StandbyStatusTableItemDelegate().sizeHint(option, status.index(0, 5)).width(), 120);

    ECHSPTableModel hsp;
    QCOMPARE(hspServiceNames.size(), 18);
    QCOMPARE(hspServiceNames.value(0x20101), QStringLiteral("ЮФА. Линейный интерфейс 1 канал 1"));
    // The codes of this list have the same build as those of the standby table, with 0x20000 as
    // the gateway itself and 0x20101 as interface 1, channel 1. 0x21000 is outside that scheme and
    // has a name of its own.
    QCOMPARE(hspServiceNames.value(0x21000), QStringLiteral("Резервный/резервируемый ЮФА"));
    hsp.appendRow({new QStandardItem(QStringLiteral("2")), new QStandardItem(QStringLiteral("131072"))});
    // A mode of 2 counts as switched on: the box isn't tied to the value 1. A click in edit mode,
    // however, stores 0 or 1.
    QCOMPARE(hsp.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!hsp.index(0, 0).data().isValid());
    QCOMPARE(hsp.index(0, 1).data().toString(), QStringLiteral("ЮФА. Шлюз (MCU)"));
}

// The HSP configuration table: the Mode box toggles by a click only while the delegate is
// editable, the service is chosen from the named list by its code; the status table names the
// state bits; each table has its column widths.
void TestGatewaySnmp::hspTables()
{
    ECHSPTableModel hsp;
    QList<QStandardItem*> row;
    // One complete row as the gateway delivers it, in the order that ecTableColumns_data() lists
    // for "hsp". 131329 is 0x20101, interface 1, channel 1.
    for (const char* value : {"1", "131329", "5", "2", "1", "100", "1000", "3000", "UDP:239.0.0.1:5000;CAN:A1"})
        row << new QStandardItem(QString::fromLatin1(value));
    hsp.appendRow(row);
    QCOMPARE(hsp.headerData(0, Qt::Horizontal).toString(), QStringLiteral("HSP включен"));
    QCOMPARE(hsp.index(0, 1).data().toString(), QStringLiteral("ЮФА. Линейный интерфейс 1 канал 1"));
    QCOMPARE(hsp.index(0, 4).data().toString(), QStringLiteral("Стандартный"));
    QCOMPARE(hsp.index(0, 8).data().toString(), QStringLiteral("UDP:239.0.0.1:5000;CAN:A1"));

    HSPTableItemDelegate delegate;
    const QModelIndex mode = hsp.index(0, 0);
    releaseOn(delegate, &hsp, mode); // not editable: nothing changes
    QCOMPARE(mode.data(Qt::EditRole).toString(), QStringLiteral("1"));
    delegate.setProperty("editable", true);
    releaseOn(delegate, &hsp, mode);
    // Before the click the cell held the text "1", after it the integer 0. Comparisons with the
    // stored value must allow for both types, since a read from the gateway brings text again.
    QCOMPARE(mode.data(Qt::EditRole), QVariant(0));
    QCOMPARE(mode.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!delegate.createEditor(&parent, option, mode));
    auto* services = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, hsp.index(0, 1)));
    QVERIFY(services);
    QCOMPARE(services->count(), 18);
    delegate.setEditorData(services, hsp.index(0, 1));
    // The entry is found by its code, which the list keeps as item data behind the name. The
    // position in the list has no meaning outside the editor.
    QCOMPARE(services->currentData().toInt(), 131329);
    auto* modes = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, hsp.index(0, 4)));
    QVERIFY(modes);
    modes->setCurrentIndex(modes->findText(QStringLiteral("Приоритетный")));
    delegate.setModelData(modes, &hsp, hsp.index(0, 4));
    QCOMPARE(hsp.index(0, 4).data(Qt::EditRole), QVariant(0));
    QList<int> widths;
    for (int c = 0; c < 9; ++c)
        widths << delegate.sizeHint(option, hsp.index(0, c)).width();
    QCOMPARE(widths, (QList<int>{90, 260, 70, 70, 100, 70, 90, 90, 350}));

    ECHSPStatusTableModel status;
    status.appendRow({new QStandardItem(QStringLiteral("131072")), new QStandardItem(QStringLiteral("5")),
                      new QStandardItem(QStringLiteral("16")), new QStandardItem(QStringLiteral("7"))});
    // 131330 is 0x20102, channel 2, which this list doesn't name; state 3 is unknown as well. Both
    // are shown as numbers, whereas 131072 and 16 in the row above have their names.
    status.appendRow({new QStandardItem(QStringLiteral("131330")), new QStandardItem(QStringLiteral("5")),
                      new QStandardItem(QStringLiteral("3")), new QStandardItem(QStringLiteral("7"))});
    QCOMPARE(status.index(0, 0).data().toString(), QStringLiteral("ЮФА. Шлюз (MCU)"));
    QCOMPARE(status.index(0, 2).data().toString(), QStringLiteral("Active"));
    QCOMPARE(status.index(1, 0).data().toString(), QStringLiteral("131330"));
    QCOMPARE(status.index(1, 2).data().toString(), QStringLiteral("3"));
    QCOMPARE(status.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Динамический приоритет"));
    QCOMPARE(HSPStatusTableItemDelegate().sizeHint(option, status.index(0, 3)).width(), 120);
}

// The box of a check column shows the cell's value: a click on the box or Space in a view whose
// delegate is not editable (the current-state view) changes nothing and reports no change, which
// the editors would write to the gateway; while editable, a click toggles the value once.
void TestGatewaySnmp::checkColumnInView_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("column");
    QTest::newRow("hsp mode") << "hsp" << 0;
    QTest::newRow("button enable") << "btn" << 2;
    QTest::newRow("pib enable") << "pib" << 1;
}

void TestGatewaySnmp::checkColumnInView()
{
    QFETCH(QString, table);
    QFETCH(int, column);
    // Model and delegate are declared before the view, so the view is destroyed first and never
    // holds on to a deleted model. setItemDelegate() does not take ownership.
    std::unique_ptr<GwTableModel> model;
    std::unique_ptr<GwTableDelegate> delegate;
    if (table == QLatin1String("hsp")) {
        model = std::make_unique<ECHSPTableModel>();
        delegate = std::make_unique<HSPTableItemDelegate>();
    } else if (table == QLatin1String("btn")) {
        model = std::make_unique<ECBtnTableModel>();
        delegate = std::make_unique<BtnTableItemDelegate>();
    } else {
        model = std::make_unique<ECPIBTableModel>();
        delegate = std::make_unique<PIBTableItemDelegate>();
    }
    QList<QStandardItem*> row;
    // Nine cells fit the HSP table, the widest of the three. The other two tables get a few more
    // than they have headers for, which does not disturb the column under test.
    for (int c = 0; c < 9; ++c) {
        // As the editor fills the view in the current-state mode: checkable, not editable; the
        // box is off, so the item's own (unchecked) state would change.
        auto* cell = new QStandardItem(c == column ? QStringLiteral("0") : QStringLiteral("1"));
        cell->setEditable(false);
        if (c == column) {
            cell->setCheckable(true);
            cell->setCheckState(Qt::Unchecked);
        }
        row << cell;
    }
    model->appendRow(row);
    int changed = 0;
    // The connection is made after the row was filled, so that the changes made while filling it
    // aren't counted.
    connect(model.get(), &QStandardItemModel::itemChanged, this, [&changed] { ++changed; });
    QTableView view;
    view.setModel(model.get());
    view.setItemDelegate(delegate.get());
    view.resize(900, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex box = model->index(0, column);
    // Space acts on the current cell, not on the one under the mouse, so the box has to be made
    // current for the key press to mean anything.
    view.setCurrentIndex(box);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(box);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.state |= QStyle::State_Enabled;
    // The place of the box depends on the style, so the style is asked for it with an option like
    // the view's own. A click beside the box would change nothing in any case, and the test would
    // pass without having tried anything.
    const QRect indicator = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QVERIFY(!indicator.isEmpty());

    // The counter is checked as well as the state, because a click and a Space that both toggled
    // would cancel out and leave the box as before. The second round repeats it, in case the first
    // input has left some state behind.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(changed, 0);
        QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(box.data(Qt::EditRole).toString(), QStringLiteral("0"));
    }
    delegate->setProperty("editable", true);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
    // Both the delegate and the standard handling of checkable items could react to the click. A
    // count of 2 would mean that both did, which would put the value back and write to the gateway
    // twice.
    QCOMPARE(changed, 1);
    QCOMPARE(box.data(Qt::EditRole), QVariant(1));
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
    QCOMPARE(changed, 2);
    QCOMPARE(box.data(Qt::EditRole), QVariant(0));
}

void TestGatewaySnmp::lineTableModels()
{
    NorgGwDTMFTableModel dtmf;
    auto* li = new QStandardItem(QStringLiteral("ЛИ 0"));
    dtmf.appendRow(li);
    li->appendRow({new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("80")),
                   new QStandardItem(QStringLiteral("80")), new QStandardItem(QStringLiteral("2"))});
    const QModelIndex detector = dtmf.index(0, 3, dtmf.index(0, 0));
    // The detector has a code of 2 here, and it is shown as off. The editor has the two entries
    // off and on; 2 has none of its own, so the first one, off, is selected. Choosing the second
    // entry stores a value that is shown as on.
    QCOMPARE(detector.data().toString(), QStringLiteral("Выключен"));
    QCOMPARE(detector.data(Qt::EditRole).toString(), QStringLiteral("2"));
    QCOMPARE(dtmf.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Детектор сигнализации DTMF.\nНастройка СЕМО."));
    DTMFTableItemDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, detector));
    QVERIFY(combo);
    delegate.setEditorData(combo, detector);
    QCOMPARE(combo->currentText(), QStringLiteral("Выключен"));
    combo->setCurrentIndex(1);
    delegate.setModelData(combo, &dtmf, detector);
    QCOMPARE(detector.data().toString(), QStringLiteral("Включен"));
    QVERIFY(!delegate.createEditor(&parent, option, dtmf.index(0, 0, dtmf.index(0, 0))));

    NorgGwIVATableModel iva;
    NorgGwFXSTableModel fxs;
    NorgGwMBTableModel mb;
    QCOMPARE(iva.columnCount(), 3);
    QCOMPARE(fxs.columnCount(), 9);
    QVERIFY(!iva.headerData(3, Qt::Horizontal).isValid());
    QCOMPARE(iva.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Канал"));
    // Eight empty cells are enough, as the widths depend on the column alone: 100 for the last and
    // 24 for the first.
    mb.appendRow(QList<QStandardItem*>{new QStandardItem, new QStandardItem, new QStandardItem, new QStandardItem,
                                       new QStandardItem, new QStandardItem, new QStandardItem, new QStandardItem});
    QCOMPARE(MBTableItemDelegate().sizeHint(option, mb.index(0, 7)).width(), 100);
    QCOMPARE(MBTableItemDelegate().sizeHint(option, mb.index(0, 0)).width(), 24);
    IVATableItemDelegate ivaDelegate;
    iva.appendRow({new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("600"))});
    QWidget* edit = ivaDelegate.createEditor(&parent, option, iva.index(0, 1));
    QVERIFY(edit && !qobject_cast<QComboBox*>(edit));
}

// The DTMF and FXS tables' texts, on/off column included, are marked for translation in the
// contexts they are looked up in: titles, tooltips and the shown value in the model's, the
// editor's entries in the delegate's. A catalogue made from the sources by Qt's own tools, with
// every text still untranslated and so prefixed, must answer each of them.
void TestGatewaySnmp::lineTableContexts()
{
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    const QString lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
    if (lupdate.isEmpty() || lrelease.isEmpty())
        QSKIP("Qt's lupdate and lrelease are not installed (qttools5-dev-tools)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path of the sources is compiled in by the build, so the test reads the translatable
    // texts from the source tree and has to be run where that tree is present.
    const QString folder = QStringLiteral(ZEDI_GATEWAYSNMP_SOURCES);
    const QString ts = dir.filePath(QStringLiteral("line.ts"));
    const QString qm = dir.filePath(QStringLiteral("line.qm"));
    QProcess tool;
    // Both tools run one after the other in the same process object. With the channels merged,
    // readAll() has the error output too, so a failing check prints what the tool complained
    // about.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(lupdate, {folder + "/gwlinetablemodels.cpp", folder + "/norggwtablemodels.cpp", folder + "/gwtablemodel.cpp",
                         "-ts", ts});
    QVERIFY2(tool.waitForFinished(TestSupport::ScaledMs(60000)) && tool.exitCode() == 0, tool.readAll().constData());
    // With -markuntranslated lrelease keeps the untranslated texts and puts the given prefix
    // before them. A text that comes back with "@" has been found in the catalogue under the
    // context it was asked for; one without it was looked up in a context where it isn't marked.
    tool.start(lrelease, {"-markuntranslated", "@", ts, "-qm", qm});
    QVERIFY2(tool.waitForFinished(TestSupport::ScaledMs(60000)) && tool.exitCode() == 0, tool.readAll().constData());
    QTranslator catalogue;
    QVERIFY(catalogue.load(qm));
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    // The guard is declared after the catalogue and so runs before the catalogue is destroyed,
    // also when a check returns early. A translator left installed would put "@" before the texts
    // that the following tests compare.
    const auto removeCatalogue = qScopeGuard([&catalogue] { QCoreApplication::removeTranslator(&catalogue); });

    NorgGwDTMFTableModel dtmf;
    NorgGwFXSTableModel fxs;
    DTMFTableItemDelegate dtmfDelegate;
    FXSTableItemDelegate fxsDelegate;
    const struct
    {
        QStandardItemModel* model;
        QStyledItemDelegate* delegate;
        int onOffColumn;
    } tables[] = {{&dtmf, &dtmfDelegate, 3}, {&fxs, &fxsDelegate, 8}};
    for (const auto& t : tables) {
        const char* name = t.model->metaObject()->className();
        for (int c = 0; c < t.model->columnCount(); ++c) {
            QVERIFY2(t.model->headerData(c, Qt::Horizontal).toString().startsWith('@'), name);
            QVERIFY2(t.model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith('@'), name);
        }
        QList<QStandardItem*> row;
        // The value 1 in each cell makes the on/off column show "on". The row is added under a
        // line interface item, as these tables are trees and the values sit on the second level.
        for (int c = 0; c < t.model->columnCount(); ++c)
            row << new QStandardItem(QStringLiteral("1"));
        auto* li = new QStandardItem(QStringLiteral("LI 0"));
        t.model->appendRow(li);
        li->appendRow(row);
        const QModelIndex onOff = t.model->index(0, t.onOffColumn, t.model->index(0, 0));
        QCOMPARE(onOff.data().toString(), QStringLiteral("@Включен"));
        // The cell is switched to 0 to reach the other text. Both texts exist in two contexts,
        // once for the model and once for the delegate's list, so each is checked in both places.
        t.model->setData(onOff, 0, Qt::EditRole);
        QCOMPARE(onOff.data().toString(), QStringLiteral("@Выключен"));
        QWidget parent;
        auto* combo = qobject_cast<QComboBox*>(t.delegate->createEditor(&parent, QStyleOptionViewItem(), onOff));
        QVERIFY(combo);
        QCOMPARE((QStringList{combo->itemText(0), combo->itemText(1)}), (QStringList{"@Выключен", "@Включен"}));
    }
    // The URI table's channel column, by the same rule.
    NorgGwURITableModel uri;
    URITableItemDelegate uriDelegate;
    // The entry is placed at the top level here, without a line interface above it. The display
    // text of the channel column doesn't depend on the level.
    uri.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(QStringLiteral("-1")),
                   new QStandardItem, new QStandardItem});
    const QModelIndex channel = uri.index(0, 1);
    QCOMPARE(channel.data().toString(), QStringLiteral("@< не задан >"));
    uri.setData(channel, 2, Qt::EditRole);
    QCOMPARE(channel.data().toString(), QStringLiteral("@Канал 2"));
    QWidget parent;
    auto* channels = qobject_cast<QComboBox*>(uriDelegate.createEditor(&parent, QStyleOptionViewItem(), channel));
    QVERIFY(channels && channels->count() > 0);
    QCOMPARE(channels->itemText(0), QStringLiteral("@Канал 0"));
}

void TestGatewaySnmp::parameterTableWritesThroughGroup()
{
    FeatureGuard guard;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // The editor's path: fill the rows from a group, edit through the delegate, write the property.
    CNorgGWSetuper root(device.address(), 1, nullptr);
    CNORGGWLineInterfaceDesc* desc = root.lineInterfaces->interfaces[0]->desc;
    QVERIFY2(desc->readAll(), qPrintable(desc->errorText()));
    NorgGwConfigModel model;
    for (int i = 0; i < desc->count(); ++i)
        appendParameter(model, desc->property(i)->name(), desc->property(i)->help(), desc->property(i)->primary()->value());
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Радио"));
    // The connection is made after the table was filled. Made earlier, each appended row might
    // have triggered a write of a value that was only just read from the device.
    QObject::connect(&model, &QStandardItemModel::itemChanged, [&](QStandardItem* item) {
        CNORGGWProperty* property = desc->property(item->row());
        // The flag false marks the text as typed, so it is taken literally and not decoded as hex.
        // The value is stored in the property first, because write() sends what the property
        // holds.
        property->primary()->setValue(item->data(Qt::EditRole).toString(), false);
        desc->write(property);
    });
    NorgGwConfigItemDelegate delegate;
    QWidget parent;
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
    QVERIFY(combo);
    gwSelectCode(combo, 2);
    // This one call drives the whole chain: the delegate stores the code in the model, the model
    // emits itemChanged, and the handler above writes the property. The log below holds one set
    // with 2, for interface 0.
    delegate.setModelData(combo, &model, model.index(0, 1));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("ГГС"));
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.120312.1.2.1.1.3.0 integer 2")});
}

void TestGatewaySnmp::pibPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("cells"); // row * 100 + column of each checked box
    QTest::addColumn<QString>("written");
    // The 64 bits lie in 8 bytes, lowest bit first. Even bytes go to the upper row and odd bytes
    // to the lower one, and each pair of bytes starts 9 columns further right: bit 16 is the first
    // of byte 2, hence row 0, column 9. Bit 63 is in byte 7, row 1, column 27 + 7 = 34.
    QTest::newRow("bit 0") << "01 00 00 00 00 00 00 00" << QList<int>{0} << "01 00 00 00 00 00 00 00";
    QTest::newRow("bit 15") << "00 80 00 00 00 00 00 00" << QList<int>{107} << "00 80 00 00 00 00 00 00";
    QTest::newRow("bit 16") << "00 00 01 00 00 00 00 00" << QList<int>{9} << "00 00 01 00 00 00 00 00";
    QTest::newRow("last bit") << "00 00 00 00 00 00 00 80" << QList<int>{134} << "00 00 00 00 00 00 00 80";
    // A short pattern fills the first bytes and the rest counts as zero. It is written back with
    // all 8 bytes and in lower case, so the text can change although no box was touched. An empty
    // pattern likewise becomes eight zero bytes.
    QTest::newRow("short upper case") << "FF FF" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107}
                                      << "ff ff 00 00 00 00 00 00";
    QTest::newRow("empty") << "" << QList<int>{} << "00 00 00 00 00 00 00 00";
}

void TestGatewaySnmp::pibPattern()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, cells);
    QFETCH(QString, written);
    PIBConfigWidget grid;
    QCOMPARE(grid.rowCount(), 2);
    // Four blocks of 8 columns and three gaps between them make 35. The gaps, columns 8, 17 and
    // 26, hold no item, so code that goes through the grid has to check for null, as the loop
    // below does.
    QCOMPARE(grid.columnCount(), 35);
    QVERIFY(!grid.item(0, 8) && !grid.item(1, 17) && !grid.item(0, 26));
    PIBTableItemDelegate::applyPattern(text, &grid);
    QList<int> checked;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 35; ++c)
            if (grid.item(r, c) && grid.item(r, c)->checkState() == Qt::Checked)
                checked << r * 100 + c;
    // The grid is read row by row, while a data row may list its cells in another order. Sorting
    // both lists leaves the set of checked boxes as the thing compared.
    std::sort(checked.begin(), checked.end());
    std::sort(cells.begin(), cells.end());
    QCOMPARE(checked, cells);
    QCOMPARE(PIBTableItemDelegate::patternText(&grid), written);
}

void TestGatewaySnmp::buttonAndPibStatus_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<QString>("tooltip");
    // The order is that of the "button status" columns: position 5 is the panel's state, 6 the
    // microphone, 7 and 8 the two power supplies. The expected check states are Qt's numbers, 0
    // unchecked, 1 partial, 2 checked, and -1 marks a column without a box.
    const QStringList panel{"1", "2", "v1", "v2", "v3", "1", "1", "0", "1"};
    // The box in the state column sums up three cells. The panel is active, but one of the
    // supplies reports 1, a fault, so it is partially checked. With both supplies at 1 the next
    // row but a few expects it unchecked although the state is still 1.
    QTest::newRow("panel active, one supply") << "btn" << panel << 5 << 1 << "1";
    QStringList bothFail = panel;
    bothFail[7] = QStringLiteral("1");
    QTest::newRow("panel active, both supplies fail") << "btn" << bothFail << 5 << 0 << "1";
    QStringList mic = panel;
    mic[7] = QStringLiteral("1");
    mic[8] = QStringLiteral("0");
    QTest::newRow("microphone") << "btn" << mic << 6 << 2 << "1";
    // The power columns are the other way round from the rest: 0 means present and checks the box,
    // 1 is a fault and clears it. The tooltip keeps the raw number.
    QTest::newRow("power present") << "btn" << panel << 7 << 2 << "0";
    QTest::newRow("power fault") << "btn" << panel << 8 << 0 << "1";
    const QStringList pib{"1", "-1", "2", "0", "1", "1", "f1", "a1", "1", "0", "1", "400"};
    QTest::newRow("pib config present") << "pib" << pib << 8 << 2 << "1";
    QTest::newRow("pib power present") << "pib" << pib << 9 << 2 << "0";
    QTest::newRow("pib power fault") << "pib" << pib << 10 << 0 << "1";
    // A port number of -1 is the gateway's way of reporting a panel error and is put into words in
    // the tooltip. The status code in the last column is treated the same way: 0 and 400 have a
    // text, while an unknown 7 stays a number.
    QTest::newRow("pib port error") << "pib" << pib << 1 << -1 << "Ошибка кнопочной панели";
    QTest::newRow("pib status error") << "pib" << pib << 11 << -1 << "Ошибка (400)";
    QStringList normal = pib;
    normal[11] = QStringLiteral("0");
    QTest::newRow("pib status normal") << "pib" << normal << 11 << -1 << "Норма";
    normal[11] = QStringLiteral("7");
    QTest::newRow("pib status unknown") << "pib" << normal << 11 << -1 << "7";
}

void TestGatewaySnmp::buttonAndPibStatus()
{
    QFETCH(QString, table);
    QFETCH(QStringList, row);
    QFETCH(int, column);
    QFETCH(int, checkState);
    QFETCH(QString, tooltip);
    std::unique_ptr<QStandardItemModel> model;
    if (table == QLatin1String("btn"))
        model = std::make_unique<ECBtnStatusTableModel>();
    else
        model = std::make_unique<ECPIBStatusTableModel>();
    QList<QStandardItem*> items;
    for (const QString& value : row)
        items << new QStandardItem(value);
    model->appendRow(items);
    const QModelIndex index = model->index(0, column);
    // A column with a box must not show its number beside it, so the display role is invalid
    // there. For the other columns just the tooltip is compared.
    if (checkState >= 0) {
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), checkState);
        QVERIFY(!index.data(Qt::DisplayRole).isValid());
    }
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), tooltip);
}

// The button panel configuration table: the crate position and the Enable box open no editor,
// the box toggles by a release of any button only while "editable"; both tables have their
// widths, past the last column 90 for the configuration and 70 for the status.
void TestGatewaySnmp::buttonPanelTables()
{
    ECBtnTableModel config;
    QList<QStandardItem*> row;
    // The sixth value has no column of its own in this table; it serves to check the header and
    // the width past the end.
    for (const char* value : {"3", "2", "1", "16", "ff 00", "x"})
        row << new QStandardItem(QString::fromLatin1(value));
    config.appendRow(row);
    QCOMPARE(config.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Порт ЛКИ к которому подключена панель"));
    QVERIFY(!config.headerData(5, Qt::Horizontal).isValid());
    const QModelIndex enable = config.index(0, 2);
    QCOMPARE(enable.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!enable.data().isValid());
    QCOMPARE(enable.data(Qt::ToolTipRole).toString(), QStringLiteral("1"));

    BtnTableItemDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    QVERIFY(!delegate.createEditor(&parent, option, config.index(0, 0)));
    QVERIFY(!delegate.createEditor(&parent, option, enable));
    QVERIFY(qobject_cast<QLineEdit*>(delegate.createEditor(&parent, option, config.index(0, 1))));
    // Unlike releaseOn() this hands back the result of editorEvent(), which tells the view whether
    // the event was used up, and lets the button be chosen. Column 1 returns false further down
    // even in edit mode, as it has no box.
    const auto release = [&](const QModelIndex& index, Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(40, 2), button, Qt::NoButton, Qt::NoModifier);
        return delegate.editorEvent(&event, &config, option, index);
    };
    QVERIFY(!release(enable, Qt::LeftButton));
    QCOMPARE(enable.data(Qt::EditRole).toString(), QStringLiteral("1"));
    delegate.setProperty("editable", true);
    QVERIFY(release(enable, Qt::RightButton));
    // From text "1" the first click goes to the integer 0, the next to 1. Both buttons other than
    // the left one are tried, one for each direction.
    QCOMPARE(enable.data(Qt::EditRole), QVariant(0));
    QVERIFY(release(enable, Qt::MiddleButton));
    QCOMPARE(enable.data(Qt::EditRole), QVariant(1));
    QVERIFY(!release(config.index(0, 1), Qt::LeftButton));
    QCOMPARE(config.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("2"));
    QList<int> widths;
    for (int c = 0; c < 6; ++c)
        widths << delegate.sizeHint(option, config.index(0, c)).width();
    QCOMPARE(widths, (QList<int>{60, 60, 90, 100, 300, 90}));

    ECBtnStatusTableModel status;
    row.clear();
    for (int c = 0; c < 10; ++c)
        row << new QStandardItem(QStringLiteral("0"));
    status.appendRow(row);
    BtnStatusTableItemDelegate statusDelegate;
    widths.clear();
    for (int c = 0; c < 10; ++c)
        widths << statusDelegate.sizeHint(option, status.index(0, c)).width();
    QCOMPARE(widths, (QList<int>{60, 120, 70, 70, 70, 70, 70, 70, 70, 70}));
    // The status table has nine columns, so position 9 is beyond them and the cell is shown as
    // plain text, with no box made from the 0.
    QCOMPARE(status.index(0, 9).data().toString(), QStringLiteral("0"));
}

void TestGatewaySnmp::pibTableEditAndPaint()
{
    ECPIBTableModel model;
    model.appendRow({new QStandardItem("1"), new QStandardItem("1"), new QStandardItem("2"), new QStandardItem("1"),
                     new QStandardItem("0"), new QStandardItem("9"), new QStandardItem("8"),
                     new QStandardItem("FF FF")});
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Кабель"));
    QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("9"));
    PIBTableItemDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    // Three columns open no editor at all. The enable box in column 1 is operated by a click, and
    // the pattern in column 7 has the grid for an editor in place of a text field.
    for (int column : {0, 1, 6})
        QVERIFY(!delegate.createEditor(&parent, option, model.index(0, column)));
    auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, model.index(0, 3)));
    QVERIFY(combo);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Отключен")));
    delegate.setModelData(combo, &model, model.index(0, 3));
    QCOMPARE(model.index(0, 3).data(Qt::EditRole), QVariant(0));
    auto* grid = qobject_cast<PIBConfigWidget*>(delegate.createEditor(&parent, option, model.index(0, 7)));
    QVERIFY(grid);
    delegate.setEditorData(grid, model.index(0, 7));
    // The grid has been filled from "FF FF" before, so the checked box adds to it: row 1, column
    // 34 is bit 63, the top bit of the last byte, which gives 80 at the end. The result is padded
    // to 8 bytes and in lower case.
    grid->item(1, 34)->setCheckState(Qt::Checked);
    delegate.setModelData(grid, &model, model.index(0, 7));
    QCOMPARE(model.index(0, 7).data(Qt::EditRole).toString(), QStringLiteral("ff ff 00 00 00 00 00 80"));
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)).height(), 43);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 7)).width(), 960);

    // A selected row paints the grid on the highlight colour.
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(1300, 120);
    // The row height comes from the delegate's size hint of 43 only when the view is told to fit
    // its rows. The check of the cell height below makes sure that the pixel is taken from a row
    // as high as the grid needs.
    view.resizeRowsToContents();
    view.setColumnWidth(7, 960);
    view.show();
    view.selectRow(0);
    view.setFocus();
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(model.index(0, 7));
    QCOMPARE(cell.height(), 43);
    const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel is at the left edge, halfway down, where the background of the cell shows and no
    // box is drawn.
    QCOMPARE(QColor(image.pixel(cell.left(), cell.center().y())).rgb(), highlight.rgb());
    // A disabled table (setup mode off) paints an unselected grid on its disabled base colour.
    QPalette palette = view.palette();
    // The disabled base colour is made a striking red and the active one white, so the pixel tells
    // which of the two groups the delegate used. With the usual palette both could be the same,
    // and the check would prove nothing.
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(200, 10, 10));
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    view.setPalette(palette);
    // The selection has to go first, or the row would still be painted in the highlight colour and
    // the base colour would not show.
    view.clearSelection();
    view.setEnabled(false);
    const QImage disabled = view.viewport()->grab().toImage();
    QCOMPARE(QColor(disabled.pixel(cell.left(), cell.center().y())).rgb(), QColor(200, 10, 10).rgb());
    // Pictures for looking at by eye are saved when the variable names a directory. Without it the
    // test does the same checks and writes no file.
    if (!qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR"))
        view.grab().save(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR") + QStringLiteral("/gateway-pib-table-disabled.png"));
    view.setEnabled(true);
    if (!qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR"))
        view.grab().save(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR") + QStringLiteral("/gateway-pib-table.png"));
}

ZEDI_TEST_MAIN(TestGatewaySnmp)
#include "tst_gatewaysnmp.moc"
