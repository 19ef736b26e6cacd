/*
 * Runs CServerSettings on real files in a temporary directory and checks both the values it reads
 * and the bytes it leaves on disk. init gives each test function and each data row a fresh
 * directory, so no row sees a file of another. The general keys are compared as whole maps, the
 * defaults overlaid with the row's changes, so a key that changes unasked shows up too. The
 * expected AgentAddress holds only while ZEDI_P2_AGENT_ADDRESS is unset, so the test that sets the
 * variable also removes it.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include "settings/qinifile.h"
#include "settings/serversettings.h"

namespace {

// Global because a Qt message handler is a plain function with no context of its own.
QStringList g_debugMessages;

// Keeps qDebug output only; other types are dropped and not passed to the previous handler.
void CollectDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg)
        g_debugMessages << text;
}

// Debug messages printed while it lives.
class DebugCapture
{
public:
    // The list is shared by all captures, so only one may live at a time: a second one would empty
    // the messages of the first.
    DebugCapture() { g_debugMessages.clear(); m_previous = qInstallMessageHandler(CollectDebug); }
    // Putting the handler back in the destructor also covers a failing QCOMPARE, which returns
    // from the test early.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    QStringList Messages() const { return g_debugMessages; }

private:
    QtMessageHandler m_previous;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& data)
{
    // WriteOnly truncates, so a second call in one test replaces the whole file. The QFile closes
    // on return, before any settings object opens the path.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QMap<QString, QString> GeneralValues(const CServerSettings& s)
{
    // The interfaces are joined with "|" and not with the file's comma, so the text shows how the
    // list was split: one entry "a,b" differs from the two entries "a|b".
    return {
        {"LogLevel", QString::number(s.LogLevel())},
        {"LogAddress", s.LogAddress()},
        {"MainInPort", QString::number(s.MainInPort())},
        {"UIFileName", s.UIFileName()},
        {"ConfVersion", QString::number(s.ConfVersion())},
        {"UIConfVersion", QString::number(s.UIConfVersion())},
        {"VoiceVersion", QString::number(s.VoiceVersion())},
        {"NetworkIFs", s.NetworkIFs().join('|')},
        {"AgentAddress", s.AgentAddress()},
        {"ReceiverAddresses", s.ReceiverAddresses()},
    };
}

// Written out here and not taken from the implementation, so a default changed there fails the
// tests.
const QMap<QString, QString> Defaults{
    {"LogLevel", "0"},
    {"LogAddress", "0.0.0.0:0"},
    {"MainInPort", "37000"},
    {"UIFileName", "uiConfiguration.ui"},
    {"ConfVersion", "0"},
    {"UIConfVersion", "0"},
    {"VoiceVersion", "0"},
    {"NetworkIFs", "enp2s0|enp3s0"},
    {"AgentAddress", "127.0.0.1:37001"},
    {"ReceiverAddresses", ""},
};

QString Describe(const CChannelConfig* c)
{
    // Gives, for example, "7/3 CHANNEL.7:3 -> SIP.12", the form used in the rows of channels_data.
    return QStringLiteral("%1/%2 %3 -> %4").arg(c->ChannelId()).arg(c->GroupId()).arg(c->GroupName(), c->ConnectionName());
}

} // namespace

using ValueMap = QMap<QString, QString>;

class TestServerSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void missingFileGetsDefaultsWritten();
    void generalKeys_data();
    void generalKeys();
    void agentAddressOfTheMachine_data();
    void agentAddressOfTheMachine();
    void signallingPoints();
    void channels_data();
    void channels();
    void loadRebuildsTables();
    void versionWriteChangesOnlyItsLine_data();
    void versionWriteChangesOnlyItsLine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Names a file that does not exist yet after init; the missing-file test relies on that.
    QString m_path;
};

void TestServerSettings::init()
{
    // The new directory is created before the old one is released, and releasing it deletes its
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath("zqv-terminal-server.conf");
}

void TestServerSettings::missingFileGetsDefaultsWritten()
{
    {
        // The inner scope ends the first object before the file is examined.
        CServerSettings settings(m_path);
        QCOMPARE(GeneralValues(settings), Defaults);
        QCOMPARE(settings.ChannelCount(), 0);
        QCOMPARE(settings.SignallingPointCount(), 0);
    }
    QVERIFY(QFile::exists(m_path));

    QIniFile ini(m_path);
    QVERIFY(ini.Load());
    // The order is that of the SetValue calls in SaveMain. PlayerFolders is absent because it is
    // empty, and the LogKeep keys because SaveMain does not write them.
    QCOMPARE(ini.Keys("MAIN"), (QStringList{"LogLevel", "LogAddress", "MainInPort", "UIFileName", "ConfVersion",
                                            "UIConfVersion", "VoiceVersion", "NetworkIFs"}));
    QCOMPARE(ini.Keys("SNMP"), (QStringList{"AgentAddress", "ReceiverAddresses"}));
    QCOMPARE(ini.Value("MAIN", "NetworkIFs"), QString("enp2s0,enp3s0"));
    // The list is stored in quotes, which Value takes off again. The newlines on both sides pin
    // the whole line.
    QVERIFY(ini.Data().contains("\nNetworkIFs=\"enp2s0,enp3s0\"\n"));

    // This time the file exists, so the written defaults have to survive being read back.
    CServerSettings again(m_path);
    QCOMPARE(GeneralValues(again), Defaults);
}

void TestServerSettings::generalKeys_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ValueMap>("changed"); // what differs from the defaults

    // LogLevel=9 belongs to another group and must not count for MAIN.
    QTest::newRow("no MAIN group") << QByteArray("[Other]\nLogLevel=9\n") << ValueMap{};
    QTest::newRow("empty file") << QByteArray() << ValueMap{};
    // SNMP stands before MAIN to show that group order does not matter. 4294967295 is the largest
    // quint32 and must be accepted, the address loses its blanks, and the empty piece between the
    // two commas remains an entry of its own.
    QTest::newRow("all keys")
        << QByteArray("[SNMP]\nReceiverAddresses=10.0.0.1:162,10.0.0.2:162\nAgentAddress=10.1.1.1:37001\n\n"
                      "[MAIN]\nLogLevel=11\nLogAddress=  10.0.0.1:514 \nMainInPort=37010\nUIFileName=panel.ui\n"
                      "ConfVersion=4294967295\nUIConfVersion=12\nVoiceVersion=3\nNetworkIFs=enp2s0,,bond0\n")
        << ValueMap{{"LogLevel", "11"}, {"LogAddress", "10.0.0.1:514"}, {"MainInPort", "37010"},
                    {"UIFileName", "panel.ui"}, {"ConfVersion", "4294967295"}, {"UIConfVersion", "12"},
                    {"VoiceVersion", "3"}, {"NetworkIFs", "enp2s0||bond0"},
                    {"AgentAddress", "10.1.1.1:37001"}, {"ReceiverAddresses", "10.0.0.1:162,10.0.0.2:162"}};
    // "-1" must not wrap round to 4294967295, and an empty VoiceVersion counts as no number.
    QTest::newRow("letters fall back")
        << QByteArray("[MAIN]\nLogLevel=high\nMainInPort=abc\nConfVersion=abc\nUIConfVersion=-1\nVoiceVersion=\n")
        << ValueMap{};
    // 256 and 4294967296 lie one past the 8-bit and 32-bit ranges. Their low bits are 0, equal to
    // those keys' defaults, so it is the port that tells a fallback (37000) from a cut-off number
    // (4464).
    QTest::newRow("numbers beyond their width fall back")
        << QByteArray("[MAIN]\nLogLevel=256\nMainInPort=70000\nConfVersion=4294967296\n") << ValueMap{};
    QTest::newRow("blank log address") << QByteArray("[MAIN]\nLogAddress=\"   \"\n") << ValueMap{};
    QTest::newRow("empty log address") << QByteArray("[MAIN]\nLogAddress=\n") << ValueMap{};
    QTest::newRow("quoted interface list") << QByteArray("[MAIN]\nNetworkIFs=\"lo\"\n")
                                           << ValueMap{{"NetworkIFs", "lo"}};
    // Unlike LogAddress, these keys keep an empty value. An empty NetworkIFs splits into one empty
    // entry, which joins to an empty text again.
    QTest::newRow("empty texts used unchanged")
        << QByteArray("[MAIN]\nUIFileName=\nNetworkIFs=\n[SNMP]\nAgentAddress=\n")
        << ValueMap{{"UIFileName", ""}, {"NetworkIFs", ""}, {"AgentAddress", ""}};
}

void TestServerSettings::generalKeys()
{
    QFETCH(QByteArray, content);
    // The alias keeps the comma of QMap<QString, QString> out of the macro, which would read it as
    // an argument separator.
    QFETCH(ValueMap, changed);

    QVERIFY(WriteAll(m_path, content));
    CServerSettings settings(m_path);

    ValueMap expected = Defaults;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected[it.key()] = it.value();
    QCOMPARE(GeneralValues(settings), expected);
    // An existing file is only read.
    QCOMPARE(ReadAll(m_path), content);
}

void TestServerSettings::agentAddressOfTheMachine_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("agent");

    // The default-constructed array is null, which the test takes as "unset the variable"; an
    // empty array that is not null would set it to an empty text.
    QTest::newRow("none: the file's") << QByteArray() << QStringLiteral("10.1.1.1:37001");
    QTest::newRow("blank: the file's") << QByteArray("  ") << QStringLiteral("10.1.1.1:37001");
    QTest::newRow("set: the machine's") << QByteArray(" 127.0.0.1:37101 ") << QStringLiteral("127.0.0.1:37101");
}

// Where several positions share a machine, each one's agent listens apart: the machine names it,
// whatever a pushed settings file says, and the file stays as it was delivered.
void TestServerSettings::agentAddressOfTheMachine()
{
    QFETCH(QByteArray, environment);
    QFETCH(QString, agent);

    const QByteArray content("[SNMP]\nAgentAddress=10.1.1.1:37001\n");
    QVERIFY(WriteAll(m_path, content));
    if (environment.isNull())
        qunsetenv("ZEDI_P2_AGENT_ADDRESS");
    else
        qputenv("ZEDI_P2_AGENT_ADDRESS", environment);
    CServerSettings settings(m_path);
    // The environment belongs to the whole process. It is restored before the first QCOMPARE,
    // which returns on failure and would leave the address to later tests.
    qunsetenv("ZEDI_P2_AGENT_ADDRESS");
    QCOMPARE(settings.AgentAddress(), agent);
    QCOMPARE(ReadAll(m_path), content);
}

void TestServerSettings::signallingPoints()
{
    // Points are mixed with look-alikes: "SIPX" lacks the dot of the prefix, and "Radio.3" does
    // not begin with "RADIO-VEXA.", so neither may become a point.
    QVERIFY(WriteAll(m_path,
                     "[MAIN]\nLogLevel=0\n\n"
                     "[sip.5]\nType=tcp\n\n"
                     "[SIP.5]\nType=udp\nCapacity=4\nUACRegisterCount=1\n"
                     "UACRegister0=user:pa;ss:60@host;publish=no\nMediaPorts=40000-40100,41000\n\n"
                     "[RADIO-VEXA.5]\nLocalAddress=10.0.0.1:5004\nRemoteAddress=10.0.0.2:5004\n\n"
                     "[VEXA.2]\nLocation=  Headset_#2  \n\n"
                     "[H323.1]\nX=1\n\n"
                     "[FILE.2147483647]\nCapacity=8\n\n"
                     "[Audio.1]\nInDevice=Mic_#1\nOutDevice=Spk_#1\n\n"
                     "[SIPX]\nA=1\n\n"
                     "[Radio.3]\nA=1\n"));
    CServerSettings settings(m_path);

    // The numbers are the Kind values. "RADIO-VEXA.5" has to be 1 and not 0, although "VEXA."
    // occurs inside its name.
    const QMap<QString, int> expectedKinds{{"sip.5", 3},        {"SIP.5", 3},  {"RADIO-VEXA.5", 1}, {"VEXA.2", 0},
                                           {"H323.1", 2},       {"FILE.2147483647", 4}, {"Audio.1", 5}};
    // A map leaves out the table order, which follows the prefixes and not the file. It would also
    // hide a name entered twice, but then the pointer comparison in the loop fails for one of the
    // two.
    QMap<QString, int> kinds;
    for (int i = 0; i < settings.SignallingPointCount(); ++i) {
        const CSignallingPointConfig* p = settings.SignallingPointAt(i);
        QVERIFY(p);
        kinds.insert(p->Name(), p->Kind());
        QCOMPARE(settings.FindSignallingPoint(p->Name()), p);
    }
    QCOMPARE(kinds, expectedKinds);
    QVERIFY(!settings.SignallingPointAt(-1));
    QVERIFY(!settings.SignallingPointAt(settings.SignallingPointCount()));
    // Two spellings of this name are in the table, and a third must match neither.
    QVERIFY(!settings.FindSignallingPoint("Sip.5"));

    const CSignallingPointConfig* sip = settings.FindSignallingPoint("SIP.5");
    QVERIFY(sip);
    // The keys of "sip.5" must not leak in here. The semicolons and the second "=" of UACRegister0
    // belong to the value and do not start a comment or end the text.
    QCOMPARE(sip->Entries(), (QStringList{"Type=udp", "Capacity=4", "UACRegisterCount=1",
                                          "UACRegister0=user:pa;ss:60@host;publish=no",
                                          "MediaPorts=40000-40100,41000"}));
    QCOMPARE(sip->Value("uacregister0"), QString("user:pa;ss:60@host;publish=no"));
    QCOMPARE(sip->Value("UACRegister"), QString()); // a key is matched whole, not as a prefix
    QCOMPARE(settings.FindSignallingPoint("sip.5")->Value("Type"), QString("tcp"));

    const CSignallingPointConfig* vexa = settings.FindSignallingPoint("VEXA.2");
    QVERIFY(vexa);
    // The blanks around the value are gone, and "#" inside it does not start a comment.
    QCOMPARE(vexa->Value("location"), QString("Headset_#2"));
    QCOMPARE(vexa->Value("Capacity"), QString());
}

void TestServerSettings::channels_data()
{
    // The test puts these groups after two fixed points, SIP.12 and FILE.2147483647, the ones a
    // channel can connect to.
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QStringList>("expected"); // "id/gid GROUPNAME -> point"
    QTest::addColumn<QStringList>("messages");

    // The expected name has the upper-case prefix because it is rebuilt from the ids, not copied
    // from the file.
    QTest::newRow("channel on a SIP point") << QByteArray("[Channel.12]\nConnection=SIP.12\n")
                                            << QStringList{"12/0 CHANNEL.12 -> SIP.12"} << QStringList{};
    QTest::newRow("voice file channel")
        << QByteArray("[Channel.2147483647]\nConnection=FILE.2147483647\n")
        << QStringList{"2147483647/0 CHANNEL.2147483647 -> FILE.2147483647"} << QStringList{};
    QTest::newRow("group id") << QByteArray("[CHANNEL.7:3]\nConnection=SIP.12\n")
                              << QStringList{"7/3 CHANNEL.7:3 -> SIP.12"} << QStringList{};
    // The group id falls to 0 and so also disappears from the name.
    QTest::newRow("group id not a number") << QByteArray("[CHANNEL.7:x]\nConnection=SIP.12\n")
                                           << QStringList{"7/0 CHANNEL.7 -> SIP.12"} << QStringList{};
    QTest::newRow("lower-case group") << QByteArray("[channel.9]\nConnection=SIP.12\n")
                                      << QStringList{"9/0 CHANNEL.9 -> SIP.12"} << QStringList{};
    // "x:3" and "0:5" go through the colon branch and stop at the test for zero, as does "0"; "x"
    // and an empty id are dropped as soon as they fail to parse. The empty message list pins that
    // none of them prints a warning.
    QTest::newRow("unreadable or zero ids skipped silently")
        << QByteArray("[CHANNEL.x:3]\nConnection=SIP.12\n[CHANNEL.0]\nConnection=SIP.12\n"
                      "[CHANNEL.x]\nConnection=SIP.12\n[CHANNEL.0:5]\nConnection=SIP.12\n[CHANNEL.]\nConnection=SIP.12\n")
        << QStringList{} << QStringList{};
    // A missing key arrives as an empty connection name, hence the empty quotes in the message.
    QTest::newRow("no connection key")
        << QByteArray("[Channel.9]\nName=x\n") << QStringList{}
        << QStringList{"WARNING: for channel 9 cannot find connection ''"};
    QTest::newRow("connection name is exact")
        << QByteArray("[Channel.9]\nConnection=sip.12\n") << QStringList{}
        << QStringList{"WARNING: for channel 9 cannot find connection 'sip.12'"};
    QTest::newRow("later channel of the same id replaces the earlier")
        << QByteArray("[Channel.7]\nConnection=SIP.12\n[Channel.7:3]\nConnection=FILE.2147483647\n")
        << QStringList{"7/3 CHANNEL.7:3 -> FILE.2147483647"} << QStringList{};
    // The named group does exist in the file, but channel groups are not entered in the point
    // table.
    QTest::newRow("channel groups are not points")
        << QByteArray("[Channel.5]\nConnection=Channel.5\n") << QStringList{}
        << QStringList{"WARNING: for channel 5 cannot find connection 'Channel.5'"};
}

void TestServerSettings::channels()
{
    QFETCH(QByteArray, groups);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, messages);

    QVERIFY(WriteAll(m_path, "[MAIN]\nConfVersion=1\n\n[SIP.12]\nType=udp\n\n[FILE.2147483647]\nCapacity=8\n\n" + groups));
    // The capture has to start before the constructor, because the warnings are printed by the
    // Load inside it.
    DebugCapture capture;
    CServerSettings settings(m_path);
    // The whole list is compared, so any additional debug message fails the row as well.
    QCOMPARE(capture.Messages(), messages);

    QStringList channels;
    for (int i = 0; i < settings.ChannelCount(); ++i) {
        const CChannelConfig* c = settings.ChannelAt(i);
        QVERIFY(c);
        // Compares addresses: the channel must refer to the very object in the table, not to a
        // copy with the same name.
        QCOMPARE(c->SignallingPoint(), settings.FindSignallingPoint(c->ConnectionName()));
        channels << Describe(c);
    }
    QCOMPARE(channels, expected);
    QVERIFY(!settings.ChannelAt(-1));
    QVERIFY(!settings.ChannelAt(settings.ChannelCount()));
}

void TestServerSettings::loadRebuildsTables()
{
    QVERIFY(WriteAll(m_path, "[SIP.1]\nA=1\n[SIP.2]\nA=2\n[Channel.1]\nConnection=SIP.1\n[Channel.2]\nConnection=SIP.2\n"));
    CServerSettings settings(m_path);
    QCOMPARE(settings.ChannelCount(), 2);
    QCOMPARE(settings.SignallingPointCount(), 2);

    // The second file shares no point and no channel with the first, so anything left over shows
    // in the counts below.
    QVERIFY(WriteAll(m_path, "[MAIN]\nMainInPort=37005\n[VEXA.3]\nLocation=Handset_#1\n[Channel.3]\nConnection=VEXA.3\n"));
    settings.Load();
    QCOMPARE(settings.MainInPort(), quint16(37005));
    QCOMPARE(settings.SignallingPointCount(), 1);
    QVERIFY(!settings.FindSignallingPoint("SIP.1"));
    QCOMPARE(settings.ChannelCount(), 1);
    QCOMPARE(Describe(settings.ChannelAt(0)), QString("3/0 CHANNEL.3 -> VEXA.3"));

    settings.ClearSignallingPoints();
    QCOMPARE(settings.SignallingPointCount(), 0);
    QCOMPARE(settings.ChannelCount(), 0); // no channel may outlive its point
}

void TestServerSettings::versionWriteChangesOnlyItsLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expectedLine");
    QTest::addColumn<QByteArray>("replacedLine"); // empty: the line is added after the last MAIN key

    QTest::newRow("UIConfVersion") << "UIConfVersion" << QByteArray("UIConfVersion=12") << QByteArray("UIConfVersion=3");
    // The blanks around "=" are part of the line as delivered and must stay.
    QTest::newRow("ConfVersion") << "ConfVersion" << QByteArray("ConfVersion = 12") << QByteArray("ConfVersion = 7");
    QTest::newRow("VoiceVersion missing") << "VoiceVersion" << QByteArray("VoiceVersion=12") << QByteArray();
}

// The file comes from the control program in its own order, with values QSettings would mangle.
void TestServerSettings::versionWriteChangesOnlyItsLine()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, expectedLine);
    QFETCH(QByteArray, replacedLine);

    // Comments, SNMP ahead of MAIN, blanks around one "=" and an unquoted comma list would each
    // reveal a write that sorts, strips or quotes more than the one line.
    const QByteArray original =
        "; per-host channel file\n"
        "[SNMP]\n"
        "ReceiverAddresses=10.0.0.1:162,10.0.0.2:162\n"
        "AgentAddress=127.0.0.1:37001\n"
        "\n"
        "[MAIN]\n"
        "UIConfVersion=3\n"
        "NetworkIFs=enp2s0,enp3s0\n"
        "# log to file, level 3\n"
        "LogLevel=11\n"
        "ConfVersion = 7\n"
        "\n"
        "[SIP.12]\n"
        "UACRegisterCount=1\n"
        "UACRegister0=user:pa;ss:60@host;publish=no\n"
        "\n"
        "[Channel.12]\n"
        "Connection=SIP.12\n";
    QVERIFY(WriteAll(m_path, original));

    CServerSettings settings(m_path);
    if (key == "UIConfVersion")
        settings.SetUIConfVersion(12);
    else if (key == "ConfVersion")
        settings.SetConfVersion(12);
    else
        settings.SetVoiceVersion(12);

    // The expected bytes are made by plain text replacement and not by QIniFile, so the comparison
    // does not depend on the class that wrote the file.
    QByteArray expected = original;
    // The added line goes after the last MAIN key and before the blank line that closes the group.
    if (replacedLine.isEmpty())
        expected.replace("ConfVersion = 7\n", "ConfVersion = 7\n" + expectedLine + "\n");
    else
        expected.replace(replacedLine + "\n", expectedLine + "\n");
    QCOMPARE(ReadAll(m_path), expected);

    // A second object reads from disk, which separates what was written from what the first one
    // holds in memory.
    CServerSettings reread(m_path);
    const quint32 value = key == "UIConfVersion" ? reread.UIConfVersion()
                          : key == "ConfVersion" ? reread.ConfVersion() : reread.VoiceVersion();
    QCOMPARE(value, quint32(12));
    // In the object that wrote, UIConfVersion is 12 only if it was the key set; otherwise it keeps
    // the 3 of the file.
    QCOMPARE(settings.UIConfVersion(), key == "UIConfVersion" ? quint32(12) : quint32(3));
    QCOMPARE(reread.NetworkIFs(), (QStringList{"enp2s0", "enp3s0"}));
    QCOMPARE(reread.FindSignallingPoint("SIP.12")->Value("UACRegister0"), QString("user:pa;ss:60@host;publish=no"));
}

ZEDI_TEST_GUILESS_MAIN(TestServerSettings)
#include "tst_serversettings.moc"
