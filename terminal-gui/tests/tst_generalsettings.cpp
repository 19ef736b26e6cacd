/*
 * Feeds small text sections to the settings, the default device lists and the resource and agent
 * directories, and checks what they make of them. The settings tests load a new GeneralSettings
 * each time, so no row depends on another. The other tests touch globals: the device lists are
 * saved and put back around the load, and the agent tests point resourceDirectory at a local
 * directory while they look addresses up. The suite has no main of its own and is started through
 * the function at the end.
 */
#include "channeltestsuites.h"

#include <QtTest>

#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"

namespace {
// Encodes as UTF-8 first, so Cyrillic text survives. Base64 output has no '|', which separates the
// keys of a section.
QString b64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}
} // namespace

class TestGeneralSettings : public QObject
{
    Q_OBJECT

private slots:
    void emptySectionGivesDefaults();
    void values_data();
    void values();
    void documentationTargets_data();
    void documentationTargets();
    void defaultDevicePairs_data();
    void defaultDevicePairs();
    void resourceLookups();
    void agentLookups();
    void directoryEdgeCases();
};

void TestGeneralSettings::emptySectionGivesDefaults()
{
    GeneralSettings s;
    // A value that differs from the default, so the check below shows that load() resets the field
    // even when the section is empty.
    s.AnswerTimeout = 1;
    s.load(QString());
    QCOMPARE(s.TT, QString());
    QCOMPARE(s.AnswerTimeout, 15000);
    QCOMPARE(s.ATOR, 15000);
    // In milliseconds, so 60000 seconds.
    QCOMPARE(s.RadioPttSt, 60000000);
    QCOMPARE(s.RadioRxCED, 1500);
    QCOMPARE(s.MuteRxOnRadioPtt, 2);
    QCOMPARE(s.GDocR, QStringLiteral("Line_interface_#1"));
    QCOMPARE(s.GDocO, QStringLiteral("Line_interface_#2"));
    QCOMPARE(s.GDocRo, QString());
    QCOMPARE(s.GDocRoL, -1);
    QVERIFY(s.HSASS && s.HSAA && s.SSVROG && s.BusyOnRadioRx && s.BusyOnRadioTx && s.BusyOnGgs);
    QVERIFY(!s.SGOG && !s.NAC && !s.NACR);
    // The cast gives both sides of the comparison one type and makes a failure print as a number.
    QCOMPARE(int(s.VADE), -25);
    QCOMPARE(int(s.VADS), 700);
}

void TestGeneralSettings::defaultDevicePairs_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QVector<int>>("play");
    QTest::addColumn<QVector<int>>("talk");
    // Each entry keeps its place: an empty or unreadable one is -1, not skipped, or every pair
    // after it would take its neighbour's device.
    QTest::newRow("pairs") << "3,4,5,6,7,8" << QVector<int>{3, 5, 7} << QVector<int>{4, 6, 8};
    // Entries alternate between play and talk: 3 plays, the empty one is talk device -1, then 5
    // plays and 6 talks.
    QTest::newRow("empty entry") << "3,,5,6,7,8" << QVector<int>{3, 5, 7} << QVector<int>{-1, 6, 8};
    QTest::newRow("unreadable entry") << "3,x,5,6,7,8" << QVector<int>{3, 5, 7} << QVector<int>{-1, 6, 8};
    // Blanks around a number are ignored, and pairs beyond the end of the text are -1.
    QTest::newRow("blanks") << " 3 , 4 " << QVector<int>{3, -1, -1} << QVector<int>{4, -1, -1};
    QTest::newRow("empty section") << "" << QVector<int>{-1, -1, -1} << QVector<int>{-1, -1, -1};
}

void TestGeneralSettings::defaultDevicePairs()
{
    QFETCH(QString, section);
    QFETCH(QVector<int>, play);
    QFETCH(QVector<int>, talk);
    // The lists are globals, so they are copied here and put back before the first comparison: a
    // failing QCOMPARE returns at once and would leave the test's values behind.
    const QVector<int> savedPlay = defaultPlayDeviceIds;
    const QVector<int> savedTalk = defaultTalkDeviceIds;
    loadDefaultVexaChannels(section);
    const QVector<int> gotPlay = defaultPlayDeviceIds.mid(0, 3);
    const QVector<int> gotTalk = defaultTalkDeviceIds.mid(0, 3);
    const int pairs = defaultPlayDeviceIds.size();
    defaultPlayDeviceIds = savedPlay;
    defaultTalkDeviceIds = savedTalk;
    QCOMPARE(gotPlay, play);
    QCOMPARE(gotTalk, talk);
    // The list is filled up to at least 32 entries however short the section is, even when it is
    // empty.
    QVERIFY(pairs >= 32);
}

void TestGeneralSettings::values_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("expected");
    // The title is 10 bytes in UTF-8, so its Base64 form ends in "==". The value thus contains the
    // sign that also separates key from value.
    QTest::newRow("title") << QStringLiteral("TT=%1").arg(b64(QStringLiteral("Пост 1"))) << "TT"
                           << QVariant(QStringLiteral("Пост 1"));
    // Without a key of its own ATOR follows AnswerTimeout, here 20 seconds turned into 20000 ms.
    QTest::newRow("answer timeout without ATOR") << "AnswerTimeout=20" << "ATOR" << QVariant(20000);
    // A non-zero time below five minutes is raised to five: 3 gives 300000 ms, while 6 gives
    // 360000 and 0 stays 0.
    QTest::newRow("long doc 3 min rounds up") << "LongDoc=3" << "LongDoc" << QVariant(300000);
    QTest::newRow("long doc 6 min") << "LongDoc=6" << "LongDoc" << QVariant(360000);
    QTest::newRow("long doc 0") << "LongDoc=0" << "LongDoc" << QVariant(0);
    QTest::newRow("rx call end delay in ms") << "RadioRxCED=800" << "RadioRxCED" << QVariant(800);
    // The numbers are check box states, 0, 1 and 2, and a yes/no setting is on for 2 but not for
    // 1.
    QTest::newRow("partly checked is off") << "HSAA=1" << "HSAA" << QVariant(false);
    QTest::newRow("not a number keeps default") << "HSAA=x" << "HSAA" << QVariant(true);
    // The mute setting overrides the explicit BusyOnGgs=0.
    QTest::newRow("mute forces busy") << "MuteGGSOnGgs=2|BusyOnGgs=0" << "BusyOnGgs" << QVariant(true);
    // SGOG=2 alone would switch it on, but with BusyOnGgs off it is forced off.
    QTest::newRow("silent needs busy") << "MuteGGSOnGgs=0|BusyOnGgs=0|SGOG=2" << "SGOG" << QVariant(false);
    QTest::newRow("later key wins, empty parts dropped") << "|HID=1||HID=7|" << "HID" << QVariant(7);
    // 231 does not fit a signed byte and becomes 231 - 256 = -25.
    QTest::newRow("VADE cut to a signed byte") << "VADE=231" << "VADE" << QVariant(-25);
    QTest::newRow("negative MaxCalls") << "MaxCalls=-3" << "MaxCalls" << QVariant(-3);
    // Unlike HSAA, this setting keeps all three states, so 1 and 2 must stay apart.
    QTest::newRow("global hang-up kept as its number") << "GlobaHangupOnPtt=2" << "GlobaHangupOnPtt" << QVariant(2);
    QTest::newRow("global hang-up partly checked") << "GlobaHangupOnPtt=1" << "GlobaHangupOnPtt" << QVariant(1);
    QTest::newRow("global hang-up missing") << "HID=1" << "GlobaHangupOnPtt" << QVariant(0);
    // Large times are held at the largest time-out instead of wrapping negative.
    QTest::newRow("seconds beyond int clamp") << "RadioPttSt=3000000" << "RadioPttSt" << QVariant(2147483647);
    // 40000 minutes are 2400000000 ms, more than the largest int, 2147483647.
    QTest::newRow("minutes beyond int clamp") << "SSVR=40000" << "SSVR" << QVariant(2147483647);
    QTest::newRow("long doc beyond int clamps") << "LongDoc=40000" << "LongDoc" << QVariant(2147483647);
    QTest::newRow("PTT stuck default kept") << "HID=1" << "RadioPttSt" << QVariant(60000000);
}

void TestGeneralSettings::values()
{
    QFETCH(QString, section);
    QFETCH(QString, member);
    QFETCH(QVariant, expected);
    GeneralSettings s;
    s.load(section);
    // Maps the member names used in the rows to the loaded values. A name not listed here yields
    // an invalid QVariant and fails its row, so a row for a new member needs an entry as well.
    const QMap<QString, QVariant> actual{{"TT", s.TT},           {"ATOR", s.ATOR},       {"LongDoc", s.LongDoc},
                                         {"RadioRxCED", s.RadioRxCED}, {"HSAA", s.HSAA}, {"BusyOnGgs", s.BusyOnGgs},
                                         {"SGOG", s.SGOG},       {"HID", s.HID},         {"VADE", int(s.VADE)},
                                         {"MaxCalls", s.MaxCalls}, {"GlobaHangupOnPtt", s.GlobaHangupOnPtt},
                                         {"RadioPttSt", s.RadioPttSt}, {"SSVR", s.SSVR}};
    QCOMPARE(actual.value(member), expected);
}

void TestGeneralSettings::documentationTargets_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("gdocr");
    QTest::addColumn<QString>("gdocro");
    QTest::newRow("number 2") << "GDocR=2" << "Line_interface_#2" << "";
    // The sign is dropped and the digits stand alone, without the line interface prefix a positive
    // number gets.
    QTest::newRow("negative number") << "GDocR=-7" << "7" << "";
    // An address without a scheme gets "rtp:" in front; one that names its scheme, as in the next
    // row, is kept.
    QTest::newRow("address gets rtp") << "GDocR=192.168.0.5:4000" << "rtp:192.168.0.5:4000" << "";
    QTest::newRow("rtsp unchanged") << "GDocR=rtsp://10.0.0.1/a" << "rtsp://10.0.0.1/a" << "";
    QTest::newRow("absent keeps default, empty room stays empty") << "GDocRo=" << "Line_interface_#1" << "";
    // An empty GDocR falls back to its default, whereas an empty GDocRo stays empty.
    QTest::newRow("blank radio target keeps the line interface") << "GDocR=" << "Line_interface_#1" << "";
    QTest::newRow("room address") << "GDocRo=10.1.2.3:5004" << "Line_interface_#1" << "rtp:10.1.2.3:5004";
}

void TestGeneralSettings::documentationTargets()
{
    QFETCH(QString, section);
    QFETCH(QString, gdocr);
    QFETCH(QString, gdocro);
    GeneralSettings s;
    s.load(section);
    // Both targets are compared for every row, so a row that sets one also shows that the other
    // keeps its default.
    QCOMPARE(s.GDocR, gdocr);
    QCOMPARE(s.GDocRo, gdocro);
}

void TestGeneralSettings::resourceLookups()
{
    ResourceDirectory d;
    // Records are separated by commas and fields by '|', with the id as the eighth field. "bad"
    // has a letter in its fourth, numeric field; "short" ends before its id.
    const QString section = QStringLiteral(
        "term1|1|10.0.0.1|0|desc|100|11|5,"
        "trunk1|2|10.0.0.2|2|E1:3||12|6,"
        "trunk2|2|10.0.0.3|2|E1:4|gw|,"
        "bad|1|10.0.0.9|x|d|s|1|9,"
        "short|1|10.0.0.4|1|d|s,");
    // Five records less "bad" make 4; the empty piece after the last comma is not counted.
    QCOMPARE(d.load(section), 4);
    QCOMPARE(d.find("short").res_id, 0);
    // A record without an id has res_id 0, but 0 cannot be looked up as an id.
    QVERIFY(!d.containsId(0));
    QCOMPARE(d.findById(5).res_name, QStringLiteral("term1"));
    QCOMPARE(d.findByShortNumber("12").res_name, QStringLiteral("trunk1"));
    QCOMPARE(d.idOf("nothing"), -1);
    // A trunk's user part is built from its description, E1:3 giving TRUNK-E1-3, with "~gw" added
    // when it has a SIP name. The empty part and the unknown name keep their places in the list.
    QCOMPARE(d.addressList("trunk1,,trunk2,other"),
             QStringLiteral("sip:TRUNK-E1-3@10.0.0.2,,sip:TRUNK-E1-4~gw@10.0.0.3,other"));
    QCOMPARE(d.addressList("term1"), QStringLiteral("sip:100@10.0.0.1"));
    // The scheme's case does not matter and port 5060 equals no port, but 5070 is a different
    // address.
    QCOMPARE(d.findByAddress("SIP:100@10.0.0.1:5060").res_name, QStringLiteral("term1"));
    QVERIFY(d.findByAddress("sip:100@10.0.0.1:5070").res_name.isEmpty());
    QVERIFY(d.isTerminalAddress("sip:100@10.0.0.1"));
    QCOMPARE(d.resolveList("sip:100@10.0.0.1,x"), QStringLiteral("term1,x"));
    QCOMPARE(d.findByHostAndDescription("10.0.0.2", QString(), 2, "E1", QString()).size(), 1);
}

void TestGeneralSettings::agentLookups()
{
    ResourceDirectory resources;
    resources.load(QStringLiteral("term1|1|10.0.0.1|0|d|100||5,trunk1|2|10.0.0.2|2|E1:3|||6"));
    AgentDirectory agents;
    ResourceDirectory* savedR = resourceDirectory;
    // The agents find their resources through this global, so it must point at the local directory
    // before the first lookup.
    resourceDirectory = &resources;
    // Two of the three records load; "x" is not a number and drops its record. A nameless agent
    // still counts. "9_5" is a list of resource ids.
    QCOMPARE(agents.load(QStringLiteral("3|1|Tower|200|desc|9_5,4|1||300|d|5,x|1|Bad|1|d|")), 2);
    QCOMPARE(agents.lookup("a:3").agent_name, QStringLiteral("Tower"));
    QCOMPARE(agents.lookup("a:zz").agent_id, 0);
    QCOMPARE(agents.addressFor("Tower", 6), QStringLiteral("sip:TRUNK-E1-3~200@10.0.0.2"));
    // Resource 0 means the agent's own list: 9 is not loaded, so 5 supplies the host.
    QCOMPARE(agents.addressFor("Tower", 0), QStringLiteral("sip:200@10.0.0.1"));
    QCOMPARE(agents.addressFor("Nobody", 0), QStringLiteral("Nobody"));
    QCOMPARE(agents.addressList("Tower,Nobody", "6"), QStringLiteral("sip:TRUNK-E1-3~200@10.0.0.2,Nobody"));
    // The port and the parameters are ignored here, although findByAddress in the resource
    // directory tells ports apart.
    QCOMPARE(agents.nameForAddress("sip:200@10.0.0.1:5070;x=1"), QStringLiteral("Tower"));
    QCOMPARE(agents.nameForAddress("sip:999@10.0.0.1"), QStringLiteral("sip:999@10.0.0.1"));
    // The local directory is about to go out of scope, and the global must not keep pointing at
    // it.
    resourceDirectory = savedR;
}

void TestGeneralSettings::directoryEdgeCases()
{
    ResourceDirectory resources;
    // Same name twice; an empty name; a host without SIP name; an empty address record.
    QCOMPARE(resources.load(QStringLiteral("dup|1|10.0.0.1|0|d|a|1|1,dup|1|10.0.0.1|0|d|a|2|2,"
                                           "|1|10.0.0.5|0|d|n|3|3,host|1|10.0.0.6|1|d||4|4,blank|1||0|d||,")),
             5);
    // For a repeated name the later record wins, but for a repeated address the earlier one does.
    QCOMPARE(resources.find(QStringLiteral("dup")).res_id, 2);
    QCOMPARE(resources.findByAddress(QStringLiteral("sip:a@10.0.0.1")).res_id, 1);
    QVERIFY(resources.findById(3).res_name.isEmpty());
    QCOMPARE(resources.findByAddress(QStringLiteral("10.0.0.6")).res_name, QStringLiteral("host"));
    // An empty address matches the record whose host and SIP name are both empty.
    QCOMPARE(resources.findByAddress(QString()).res_name, QStringLiteral("blank"));
    QCOMPARE(resources.addressList(QStringLiteral("host")), QStringLiteral("sip:10.0.0.6"));

    AgentDirectory agents;
    ResourceDirectory* saved = resourceDirectory;
    resourceDirectory = &resources;
    agents.load(QStringLiteral("7|0|Quiet||d|4,8|0||555|d|4"));
    // A terminal resource with an empty dial string gives no address.
    QCOMPARE(agents.addressFor(QStringLiteral("Quiet"), 1), QString());
    // An unknown resource id falls back to the agent's own resource list.
    QCOMPARE(agents.addressFor(QStringLiteral("Quiet"), 99), QStringLiteral("sip:10.0.0.6"));
    // Ids are paired with names by position: the first Quiet takes resource 1 and gets no address,
    // the second has no id and falls back to its own list.
    QCOMPARE(agents.addressList(QStringLiteral("Quiet,Quiet"), QStringLiteral("1")),
             QStringLiteral(",sip:10.0.0.6"));
    // A nameless agent is reachable by no key but still names its address (with its empty name).
    QVERIFY(agents.lookup(QStringLiteral("a:8")).agent_name.isEmpty());
    QCOMPARE(agents.nameForAddress(QStringLiteral("sip:555@10.0.0.6")), QString());
    resourceDirectory = saved;
}

// Returns non-zero if any test failed.
int runGeneralSettingsTests(int argc, char** argv)
{
    TestGeneralSettings t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_generalsettings.moc"
