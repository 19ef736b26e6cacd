// The gateway SNMP configuration model: values, the tool runner against a fake device (a real
// snmpd with a pass_persist script), the NORG and EC property trees.
#include "appstate.h"
#include "cnorggwsetuper.h"
#include "csnmpvalue.h"
#include "ecsetuper.h"
#include "fakesnmpdevice.h"
#include "snmpcommunities.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString v1Branch = QStringLiteral(".1.3.6.1.4.1.120312.1");

// Restores the feature flags and the gateway version a test changed.
struct FeatureGuard
{
    bool minor = norgGwShowMinor, ggs = norgGwShowGgs, pattern = norgGwShowPatternLIv1, diru = diRuShowMinor;
    int version = gatewayVersion;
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
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedMessages)
        capturedMessages->append(text);
}

// The column number of a table identifier "<branch>.1.<column>.<row>".
int columnOf(const QString& oid)
{
    const QStringList parts = oid.split(QLatin1Char('.'));
    return parts.at(parts.size() - 2).toInt();
}

} // namespace

class TestGatewaySnmp : public QObject
{
    Q_OBJECT

private slots:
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
    void tableBoundsAndOwnership();
    void groupOperationsRules();

    void deviceReadsV2Tree();
    void deviceApplyWritesOnce();
    void deviceWrappedHexAndUnsupported();
    void deviceGetNextStaysOnRow();
    void deviceWalk();
    void deviceNoCommunityOnCommandLines();
    void deviceWriteCommunityPerFamily();

private:
    bool startDevice(FakeSnmpDevice& device);
};

void TestGatewaySnmp::initTestCase()
{
    snmpReadCommunity = QStringLiteral("tuxedo");
    setSnmpWriteCommunity(SnmpDeviceFamily::NorgGateway, QString());
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
}

bool TestGatewaySnmp::startDevice(FakeSnmpDevice& device)
{
    const QString missing = SnmpTestSupport::MissingPrograms();
    if (!missing.isEmpty()) {
        qWarning("%s", qPrintable(QStringLiteral("missing: %1").arg(missing)));
        return false;
    }
    QString error;
    if (!device.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void TestGatewaySnmp::storeValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromTool");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");

    QTest::newRow("integer") << 0 << "-42" << true << "-42" << true;
    QTest::newRow("integer typed wrong") << 0 << "12a" << false << "Error: value not integer (12a)" << false;
    QTest::newRow("unsigned negative") << 1 << "-1" << true << "Error: value not uinteger (-1)" << false;
    QTest::newRow("float") << 3 << "128.5" << true << "128.5" << true;
    QTest::newRow("float wrong") << 3 << "x" << true << "Error: value not float (x)" << false;
    QTest::newRow("hex text from tool") << 2 << "\"41 42 43\"" << true << "ABC" << true;
    QTest::newRow("hex text typed") << 2 << "\"41 42 43\"" << false << "\"41 42 43\"" << true;
    QTest::newRow("text up to zero byte") << 2 << "41 00 42" << true << "A" << true;
    QTest::newRow("text with Object kept") << 2 << "Object 41" << true << "Object 41" << true;
    QTest::newRow("hex string keeps hex") << 4 << "\"0A FF\"" << true << "0A FF" << true;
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
    QCOMPARE(value.isValid(), type <= 5);
}

void TestGatewaySnmp::branchSubstitution_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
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
    gatewayVersion = version;
    QCOMPARE(CSNMPValue(given, 0).oid(), expected);
}

void TestGatewaySnmp::rangeHelp_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("expected");
    QTest::newRow("range") << "2~dB\n\n|1|3" << "2~dB\n\n3 - 3\n2 - 2\n1 - 1\n";
    QTest::newRow("negative") << "x|-1|0" << "x0 - 0\n-1 - -1\n";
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
    QTest::newRow("empty port") << "10.0.0.1:" << true << "10.0.0.1";
    QTest::newRow("host name") << "gw-1.example" << true << "gw-1.example";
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
    if (accepted)
        QCOMPARE(out, normalized);
}

void TestGatewaySnmp::operationsWithoutTool()
{
    CSNMPValue value(QStringLiteral(".1.3.6.1.4.1.120312.1.255.0"), 0);
    value.setValue(QStringLiteral("5"), false);
    CSNMPConfigurator configurator;
    configurator.setAddress(QStringLiteral("127.0.0.1:1"));
    QVERIFY(!configurator.get());
    QCOMPARE(configurator.errorText(), QStringLiteral("No data to set"));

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
    qputenv("PATH", empty.path().toUtf8());
    configurator.setAddress(QStringLiteral("127.0.0.1:1"));
    const bool got = configurator.get();
    const QString error = configurator.errorText();
    const bool next = configurator.getNext();
    qputenv("PATH", path);
    QVERIFY(!got);
    QVERIFY(!next);
    QVERIFY(error.isEmpty());
    QCOMPARE(value.value(), QStringLiteral("5"));

    // A diagnostic is never sent: the set fails before any tool runs.
    value.setValue(QStringLiteral("abc"), false);
    QVERIFY(!configurator.set());
    QVERIFY(configurator.errorText().contains(QLatin1String("not valid")));
}

void TestGatewaySnmp::groupShapes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("minor");
    QTest::addColumn<bool>("ggs");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("alternative");

    QTest::newRow("restarter v2") << "restarter" << 2 << true << true << 1 << 0 << "Apply parameters"
                                  << ".1.3.6.1.4.1.120312.4.255.0" << ".1.3.6.1.4.1.120312.4.255.0";
    QTest::newRow("network v2") << "networks" << 2 << true << true << 16 << 0 << "Сетевой адрес"
                                << ".1.3.6.1.4.1.120312.4.1.1.6.1.0" << ".1.3.6.1.4.1.120312.4.1.2.6.1.0";
    QTest::newRow("ethernet v2 unchanged") << "ethernet" << 2 << true << true << 8 << 7 << "bond0"
                                           << ".1.3.6.1.2.1.2.2.1.8.8" << ".1.3.6.1.2.1.2.2.1.8.8";
    QTest::newRow("globals minor") << "globals" << 1 << true << true << 3 << 0 << "Режим работы"
                                   << ".1.3.6.1.4.1.120312.1.1.1.2.0" << ".1.3.6.1.4.1.120312.1.1.2.2.0";
    QTest::newRow("globals no minor") << "globals" << 1 << false << true << 2 << 0 << "Режим конфигурации"
                                      << ".1.3.6.1.4.1.120312.1.1.1.3.0" << ".1.3.6.1.4.1.120312.1.1.2.3.0";
    QTest::newRow("versions no minor") << "versions" << 1 << false << true << 6 << 2 << "Версия сборки ПО"
                                       << ".1.3.6.1.4.1.120312.1.4.1.4.0" << ".1.3.6.1.4.1.120312.1.4.1.4.0";
    QTest::newRow("li desc v2") << "desc2" << 2 << true << true << 2 << 0 << "Тип линейного интерфейса"
                                << ".1.3.6.1.4.1.120312.4.2.1.1.3.2" << ".1.3.6.1.4.1.120312.4.2.2.1.3.2";
    QTest::newRow("li status full") << "status0" << 1 << true << true << 16 << 0
                                    << "Порядковый номер интерфейса в шлюзе" << ".1.3.6.1.4.1.120312.1.4.2.1.2.0"
                                    << ".1.3.6.1.4.1.120312.1.4.2.1.2.0";
    QTest::newRow("li status bare") << "status0" << 1 << false << false << 13 << 5 << "Состояние интерфейса"
                                    << ".1.3.6.1.4.1.120312.1.4.2.1.8.0" << ".1.3.6.1.4.1.120312.1.4.2.1.8.0";
    QTest::newRow("channel v1") << "channel37" << 1 << true << true << 54 << 21 << "Паттерн канала"
                                << ".1.3.6.1.4.1.120312.1.3.7.1.58.7" << ".1.3.6.1.4.1.120312.1.3.8.1.58.7";
    QTest::newRow("channel v2") << "channel37" << 2 << true << true << 53 << 0 << "URI сетевого приема"
                                << ".1.3.6.1.4.1.120312.4.3.7.1.4.7" << ".1.3.6.1.4.1.120312.4.3.8.1.4.7";
    QTest::newRow("channel bare") << "channel37" << 1 << false << false << 32 << 31 << "Усиление: самопрослушивание"
                                  << ".1.3.6.1.4.1.120312.1.3.7.1.24.7" << ".1.3.6.1.4.1.120312.1.3.8.1.24.7";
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

    FeatureGuard guard;
    norgGwShowMinor = minor;
    norgGwShowGgs = ggs;
    diRuShowMinor = minor;
    QObject parent;
    CNorgGWSetuper norg(QStringLiteral("127.0.0.1"), version, &parent);
    ECSetuper ec(QStringLiteral("127.0.0.1"), version, &parent);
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
    QVERIFY(properties);
    QCOMPARE(properties->count(), count);
    CNORGGWProperty* property = properties->property(index);
    QVERIFY(property);
    QCOMPARE(property->name(), name);
    QCOMPARE(property->primary()->oid(), primary);
    QCOMPARE(property->alternative()->oid(), alternative);
    // One value object exactly when both identifiers are equal.
    QCOMPARE(property->primary() == property->alternative(), primary == alternative);
    QVERIFY(!properties->property(-1));
    QVERIFY(!properties->property(count));
}

void TestGatewaySnmp::channelOrderAndChoices()
{
    FeatureGuard guard;
    norgGwShowMinor = true;
    norgGwShowGgs = true;
    gatewayVersion = 1;
    CNORGGWLineInterfaceChannel channel(QStringLiteral("127.0.0.1"), 0, 0, nullptr);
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
    QCOMPARE(gains.size(), 85);
    QCOMPARE(gains.first(), 24);
    QCOMPARE(gains.last(), -60);
    gains = numbers(resistor);
    QCOMPARE(gains.size(), 256);
    QCOMPARE(gains.first(), 127);
    QCOMPARE(numbers(remoteControl), (QList<int>{0, 1, 2, 3, 4, 7, 5, 6}));
    QCOMPARE(numbers(subscriptions), (QList<int>{1, 0}));
    // The composed help keeps its choices 42 line breaks after the prose.
    QVERIFY(remoteControl->help().contains(QString(42, QLatin1Char('\n')) + QLatin1String("0 - analog_local")));
}

void TestGatewaySnmp::tableBoundsAndOwnership()
{
    FeatureGuard guard;
    auto parent = std::make_unique<QObject>();
    auto* norg = new CNorgGWSetuper(QStringLiteral("127.0.0.1"), 1, parent.get());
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
    QVERIFY(norg->patternsTable->records.at(255)->property(0)->primary()->oid().endsWith(QLatin1String(".255")));
    QVERIFY(!norg->standbyTable->records.at(64));
    QVERIFY(!norg->standbyTable->records.at(-1));
    // The parent deletes the root first (its first child): nothing is deleted twice (ASan checks).
    parent.reset();

    parent = std::make_unique<QObject>();
    {
        ECSetuper ec(QStringLiteral("127.0.0.1"), 1, parent.get());
        QVERIFY(!ec.parent());
        QCOMPARE(parent->findChildren<CNORGGWProperties*>(QString(), Qt::FindDirectChildrenOnly).size(), 228);
        QVERIFY(!ec.hspTable->records.at(64) && !ec.btnTable->records.at(28) && ec.pibTable->records.at(6));
    }
    QVERIFY(parent->children().isEmpty());
    // Deleting the parent with a holder still alive deletes holder and rows once each.
    auto* table = new CNORGGWStandbyTable(QStringLiteral("127.0.0.1"), parent.get());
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
    QVERIFY(group.readList({}, false));
    CNORGGWProperties empty(QStringLiteral("127.0.0.1"), QString(), QString(), nullptr);
    QVERIFY(!empty.readAll());
    QCOMPARE(empty.errorText(), QStringLiteral("No data to set"));
    QVERIFY(!empty.writeAll());
    QCOMPARE(empty.errorText(), QStringLiteral("No data to set"));
    // A group whose only value is a diagnostic writes nothing.
    group.property(0)->primary()->setValue(QStringLiteral("No Such Instance currently exists"), true);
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
    CNorgGWSetuper root(device.address(), 2, nullptr);
    CNORGGWProperty* build = root.versionInfo->property(2);
    QCOMPARE(build->alternative()->oid(), QStringLiteral(".1.3.6.1.4.1.120312.4.4.1.4.0"));
    QVERIFY2(root.versionInfo->read(build, true), qPrintable(root.versionInfo->errorText()));
    QCOMPARE(build->alternative()->value(), QStringLiteral("2.1.0 build 7"));
    // Primary and alternative values are separate objects in two-branch groups.
    QVERIFY2(root.networks->readAllAlternative(), qPrintable(root.networks->errorText()));
    QCOMPARE(root.networks->property(0)->alternative()->value(), QStringLiteral("10.1.1.2"));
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
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.120312.1.255.0 integer 1")});
    QCOMPARE(root.restarter->property(0)->primary()->value(), QStringLiteral("1"));
}

void TestGatewaySnmp::deviceWrappedHexAndUnsupported()
{
    FeatureGuard guard;
    norgGwShowMinor = true;
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("norg-v1.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    CNorgGWSetuper root(device.address(), 1, nullptr);
    // 35 bytes: the tool prints the hex string over three lines.
    CNORGGWProperty* ntp = root.networks->property(12);
    QVERIFY(root.networks->read(ntp, false));
    QCOMPARE(ntp->primary()->value(), QStringLiteral("10.0.0.1;10.0.0.2;10.0.0.3;10.0.0.4"));

    // Number 2 is not on the device: shown as unsupported, never written back.
    QVERIFY2(root.globals->readAll(), qPrintable(root.globals->errorText()));
    QCOMPARE(root.globals->property(0)->primary()->value(), QStringLiteral("<не поддерживается>"));
    QCOMPARE(root.globals->property(1)->primary()->value(), QStringLiteral("1"));
    QVERIFY2(root.globals->writeAll(), qPrintable(root.globals->errorText()));
    QStringList log = device.setLog();
    log.sort();
    QCOMPARE(log, (QStringList{QStringLiteral("SET .1.3.6.1.4.1.120312.1.1.1.3.0 integer 1"),
                               QStringLiteral("SET .1.3.6.1.4.1.120312.1.1.1.4.0 integer 0")}));
    QVERIFY(!root.globals->write(root.globals->property(0)));
    QCOMPARE(device.setLog().size(), 2);
}

void TestGatewaySnmp::deviceGetNextStaysOnRow()
{
    FeatureGuard guard;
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
    QVERIFY(configurator.getNext());
    QVERIFY(row1.value().isNull());
    // A column asked without its row takes the first row below it.
    CSNMPValue column(QStringLiteral(".1.3.6.1.4.1.120312.1.5.1.1.2"), 0);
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
    CSNMPValue branch(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1"), 0);
    configurator.addRequest(&branch);
    QStringList oids = configurator.walk();
    oids.removeAll(QString());
    QCOMPARE(oids, (QStringList{QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.3.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.4.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.1.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.5.0"),
                                QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6.13.0")}));

    // A dead port: an empty list and the tool's error text.
    configurator.setAddress(QStringLiteral("127.0.0.1:%1").arg(SnmpTestSupport::FreeUdpPort()));
    QVERIFY(configurator.walk().isEmpty());
    QVERIFY(!configurator.errorText().isEmpty());
}

void TestGatewaySnmp::deviceNoCommunityOnCommandLines()
{
    const QString community = QStringLiteral("c0mmunity-s3cret");
    FakeSnmpDevice device(community);
    device.addTable(QStringLiteral("norg-v1.table"));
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
        const QString real = QStandardPaths::findExecutable(QLatin1String(tool));
        QFile wrapper(bin.filePath(QLatin1String(tool)));
        QVERIFY(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\nexec '%2' \"$@\"\n").arg(record, real).toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    CSNMPConfigurator configurator;
    configurator.setAddress(device.address());
    CSNMPValue state(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.3.0"), 0);
    CSNMPValue locked(QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.9.0"), 0);
    configurator.addRequest(&state);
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
    QCOMPARE(calls.count(QLatin1Char('\n')), 5); // the "-Dfoo" get ran nothing
    QVERIFY(!calls.contains(QLatin1String("-Dfoo")));
    QVERIFY2(!calls.contains(community), qPrintable(calls));
    QVERIFY(calls.contains(QLatin1String("-O xnQe -I h -L n -r 0 -t 1 ") + device.address()));
    QVERIFY(!messages.isEmpty());
    for (const QString& message : qAsConst(messages))
        QVERIFY2(!message.contains(community), qPrintable(message));
    QStringList sets = device.setLog();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(1), QStringLiteral("REFUSED .1.3.6.1.4.1.120312.1.1.1.9.0 integer 4"));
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
    QVERIFY(!ec.applyParams->writeAll());
    QVERIFY(device.setLog().isEmpty());
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QStringLiteral("tuxedo"));
    QVERIFY2(ec.applyParams->writeAll(), qPrintable(ec.applyParams->errorText()));
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.48468.100.1000.0 integer 1")});
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
    // Reads always use the read community.
    QVERIFY2(ec.localStatus->readAll(), qPrintable(ec.localStatus->errorText()));
    QCOMPARE(ec.localStatus->property(1)->primary()->value(), QStringLiteral("EC-1.2"));
}

QTEST_MAIN(TestGatewaySnmp)
#include "tst_gatewaysnmp.moc"
