/*
 * Tests a SIP engine at three depths: pure helpers checked against tables, an engine driven by
 * hand-made sessions and commands, and a live sofia-sip stack talking to a scripted peer on
 * loopback. Two recorders take the place of the engine's surroundings and keep the posted
 * messages, the log lines and the media port ranges for comparison. A network test adds a
 * signalling point, starts the accounts, answers the requests that arrive one by one, and finally
 * shuts the wrapper down. The stack's work needs the event loop, so its results are awaited with
 * the QTRY macros instead of being read straight after a call. The test class has no data members;
 * recorders, peers and wrappers are locals of the test that uses them.
 */
#include "sippeer.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/sip/outgoingregistrations.h"
#include "callmanager/sip/pjsipsession.h"
#include "callmanager/sip/pjsiptransport.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipgate.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/sip/sipmediaslot.h"

#include <QDomDocument>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"

#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sofia-sip/msg.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_protos.h>
#include <sofia-sip/su_log.h>

extern "C" {
// The stack's own log object, declared without a size so that it decays to the pointer su_llog
// takes. longStackLinesReachTheLogWhole writes through it to feed the wrapper lines just as the
// library would.
extern su_log_t nua_log[];
}

namespace {

class RecordingQueue : public SlotSignallingInterface<EngineNamespace::SlotMSG>
{
public:
    // Takes ownership of the raw pointer: the message lives in a unique_ptr until the queue is
    // destroyed, so neither the engine nor a test may delete it. emplace_back is needed because
    // unique_ptr's constructor from a raw pointer is explicit.
    bool Post(EngineNamespace::SlotMSG* message) override
    {
        // Returning true tells the engine that the message was taken; refusal by the queue is not
        // exercised here.
        messages.emplace_back(message);
        return true;
    }
    // Kept in posting order, which the tests rely on when they use at(0), at(1) and back().
    // Growing the vector moves the unique_ptrs, not the messages, so a pointer from get() stays
    // valid while more are posted.
    std::vector<std::unique_ptr<EngineNamespace::SlotMSG>> messages;
};

// What the wrapper reports, kept for the test.
class RecordingCommunicator : public CPJWrapperCommunicator
{
public:
    // Declines the call and keeps no pointer to the session, so this recorder has nothing to free.
    // Tests of accepted calls use the real engine instead.
    bool OnIncomingCall(CPJSIPSession*) override { return false; }
    void OnSessionStateChanged(CPJSIPSession*, quint8) override {}
    void OnMediaMustBeUp(CPJSIPSession*, const RadioSessionParams&) override {}
    void OnAddressStatus(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&) override {}
    void OnDtmfReceived(CPJSIPSession*, const QString&, const QString&) override {}
    // The level is dropped, so the tests check what was logged but would not notice a line moving
    // to another level.
    void Log(int, const QString& text) override { lines << text; }
    void OnRefer(CPJSIPSession*, int, const QString&, const QString&) override {}
    void OnTolvanConfirm(CPJSIPSession*) override {}
    void OnMessageReceived(CPJSIPSession*, const QByteArray&) override {}
    void AcceptMediaPortRange(const QString& address, int first, quint16 last) override
    {
        ranges << QStringLiteral("%1 %2-%3").arg(address).arg(first).arg(last);
    }
    void ClearMediaPortRanges() override {}
    void RemoveMediaAddress(const QString&) override {}
    void ReleaseMediaPort(const QString&, int) override {}
    // Gives no port and leaves the address as it was; the tests that use this recorder set up no
    // media.
    quint16 ReserveMediaPort(QString&) override { return 0; }

    // Substring search over the lines logged so far. Lines are not removed, so once true it stays
    // true and can be polled by QTRY_VERIFY. A negated check speaks just for the moment it runs,
    // which is why such checks stand after a wait or a finished call.
    bool Logged(const QString& part) const
    {
        for (const QString& line : lines) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    // One element per Log call, without joining or splitting, so longStackLinesReachTheLogWhole
    // can compare whole elements and not just parts.
    QStringList lines;
    QStringList ranges;
};

// Builds the key=value list of a loopback point. The count is taken from the accounts, so it
// always covers the numbered entries: one account gives UACRegisterCount=1 and UACRegister0=...,
// an empty list gives UACRegisterCount=0 and no entry.
QStringList PointParameters(quint16 port, const QStringList& accounts)
{
    // Signalling and media both stay on 127.0.0.1. The range 9000-9098 is repeated as literal text
    // in the tests that compare reported ranges and the attach line, so a change here has to be
    // made there too.
    QStringList p{QStringLiteral("Type=udp"), QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port),
                  QStringLiteral("MediaAddress=127.0.0.1"), QStringLiteral("MediaPorts=9000-9098"),
                  QStringLiteral("UACRegisterCount=%1").arg(accounts.size())};
    // Numbering starts at 0 because entries 0 to count - 1 are read; starting at 1 would lose the
    // last account.
    for (int i = 0; i < accounts.size(); ++i)
        p << QStringLiteral("UACRegister%1=%2").arg(i).arg(accounts.at(i));
    return p;
}

} // namespace

// The SIP engine's settings, tables and texts, and its stack against a registrar scripted over
// UDP on 127.0.0.1.
class TestSipEngine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order of declaration. A slot ending in _data is not a
    // test: it fills the table for the slot of the same name without the suffix, so renaming one
    // of a pair without the other leaves the test without its rows.
    void valueOf_data();
    void valueOf();
    void receiverAddress_data();
    void receiverAddress();
    void mediaRange_data();
    void mediaRange();
    void pointWithInvertedMediaRange();
    void numberedEntriesSkipEmptyOnes();
    void registrationEntry_data();
    void registrationEntry();
    void q850ToSip_data();
    void q850ToSip();
    void sipToQ850_data();
    void sipToQ850();
    void sessionStates_data();
    void sessionStates();
    void gateSettingsOfAPoint_data();
    void gateSettingsOfAPoint();
    void findByServer_data();
    void findByServer();
    void uriHelpers_data();
    void uriHelpers();
    void callTypeHeaders_data();
    void callTypeHeaders();
    void infoBodies();
    void receivedMessageTexts();
    void longSubscriptionState_data();
    void longSubscriptionState();
    void presenceDocument();
    void engineWithoutStack();
    void engineTurnsStackReportsIntoMessages();

    // These tests bind real UDP ports and, apart from the last, wait on the event loop. Ports come
    // from FreeUdpPort, so no fixed number has to be free on the machine.
    void optionsOnAnyAddressAndShutdownWithoutStop();
    void pointOnATakenPortAttachesOnceFree();
    void registerWithDigestThenPublishAndLogOff();
    void repeatedChallengeFailsAndForbiddenRetriesAfterOneMinute();
    void longStackLinesReachTheLogWhole();
};

// A row holds the point's parameters, one address that must be served, one that must not, and the
// limits expected after defaults and bounds have been applied.
void TestSipEngine::gateSettingsOfAPoint_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("served");
    QTest::addColumn<QString>("notServed");
    QTest::addColumn<int>("requestRate");
    QTest::addColumn<int>("inviteRate");
    QTest::addColumn<int>("ringingMs");
    QTest::newRow("defaults: loopback and the private ranges") << QStringList{} << "192.168.4.4" << "203.0.113.2" << 100
                                                               << 10 << 120000;
    QTest::newRow("narrowed to a voice network") << QStringList{"AllowedNetworks=10.20.0.0/16", "RequestRate=30",
                                                                "InviteRate=3", "RingingLimit=45"}
                                                 << "10.20.1.1" << "10.21.0.1" << 30 << 3 << 45000;
    QTest::newRow("nothing that reads keeps the defaults")
        << QStringList{"AllowedNetworks=nowhere", "RequestRate=0", "InviteRate=x", "RingingLimit=0"} << "172.16.0.9"
        << "8.8.8.8" << 100 << 10 << 120000;
    // A value past its bound is replaced by the default, not cut to the bound: 3601 seconds gives
    // 120000 ms, not 3600000. InviteRate is absent and keeps its 10.
    QTest::newRow("one step past the bounds") << QStringList{"RequestRate=100001", "RingingLimit=3601"} << "127.0.0.1"
                                              << "203.0.113.9" << 100 << 10 << 120000;
}

// The parameters go straight to the reading methods, so no point is added and no communicator is
// needed.
void TestSipEngine::gateSettingsOfAPoint()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, served);
    QFETCH(QString, notServed);
    QFETCH(int, requestRate);
    QFETCH(int, inviteRate);
    QFETCH(int, ringingMs);
    CPJSIPWrapper wrapper(nullptr, 0);
    const SipGateSettings gate = wrapper.ReadGateSettings(parameters, "SIP.1");
    const SipRequestGate judge(gate);
    QVERIFY(judge.Serves(QHostAddress(served).toIPv4Address()));
    QVERIFY(!judge.Serves(QHostAddress(notServed).toIPv4Address()));
    QCOMPARE(gate.requestRate, requestRate);
    // The burst has no parameter in these rows; it follows the rate at twice its value, so
    // RequestRate=30 gives 60 and the default 100 gives 200.
    QCOMPARE(gate.requestBurst, 2 * requestRate);
    QCOMPARE(gate.inviteRate, inviteRate);
    // The ringing limit is read by a method of its own and is no part of the gate settings, so
    // both readers get the same parameter list.
    QCOMPARE(wrapper.ReadRingingLimitMs(parameters), ringingMs);
}

void TestSipEngine::valueOf_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // The list holds the awkward cases together: a key in lower case with blanks around its value,
    // a second entry for the same key, a key that begins with another key, and a key with nothing
    // after the "=".
    const QStringList p{"Type=udp", "mediaports= 9000-9100 ", "ReceiverAddress=10.0.0.1:5070",
                        "ReceiverAddressX=1", "MediaPorts=1-2", "UACRegister0="};
    QTest::newRow("exact key") << p << "Type" << "udp";
    // A case-sensitive search would skip "mediaports" and return 1-2 from the later entry. The
    // blanks on both sides of 9000-9100 must go, since the value is parsed further.
    QTest::newRow("key in other case, value trimmed, first wins") << p << "MediaPorts" << "9000-9100";
    QTest::newRow("longer key is not the key") << p << "ReceiverAddressX" << "1";
    // "<default>" is the fallback the test itself passes in. It equals no value in the list, so a
    // missing key can be told from an empty one.
    QTest::newRow("missing gives the default") << p << "URIScheme" << "<default>";
    // A key that is present but empty gives empty text, not the fallback: an administrator can
    // blank a value without getting the default back.
    QTest::newRow("empty value") << p << "UACRegister0" << "";
    // The longer key stands alone here, so a search by prefix would find it and return something
    // other than the fallback. The key has to match up to the "=".
    QTest::newRow("prefix of a key does not match") << QStringList{"ReceiverAddressX=1"} << "ReceiverAddress"
                                                    << "<default>";
}

void TestSipEngine::valueOf()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(CPJSIPWrapper::ValueOf(parameters, key, "<default>"), value);
}

// The default port is the caller's choice, 5060 or 5061 in these rows, and it is used whenever the
// text yields no port of its own.
void TestSipEngine::receiverAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("defaultPort");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host and port") << "10.1.1.5:5070" << 5060 << true << "10.1.1.5" << 5070;
    QTest::newRow("host only") << "10.1.1.5" << 5060 << true << "10.1.1.5" << 5060;
    QTest::newRow("host only with sips") << "10.1.1.5" << 5061 << true << "10.1.1.5" << 5061;
    // An unreadable port does not reject the address: the host is kept, the default port is used
    // and the result is still true.
    QTest::newRow("port not a number") << "10.1.1.5:abc" << 5060 << true << "10.1.1.5" << 5060;
    // A refused address still leaves the default in the port, which is compared on this path as
    // well; the host is compared for accepted rows alone.
    QTest::newRow("IPv6 literal") << "[::1]:5060" << 5060 << false << "" << 5060;
}

void TestSipEngine::receiverAddress()
{
    QFETCH(QString, text);
    QFETCH(int, defaultPort);
    QFETCH(bool, accepted);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString gotHost;
    // Starts at 0, which no row expects, so the comparison of the port shows that the function
    // wrote it, also when it returned false.
    quint16 gotPort = 0;
    QCOMPARE(CPJSIPWrapper::SplitReceiverAddress(text, quint16(defaultPort), gotHost, gotPort), accepted);
    if (accepted)
        QCOMPARE(gotHost, host);
    QCOMPARE(int(gotPort), port);
}

// The last column is the return value, "used as given". Where it is false the bounds must be the
// default 8000-8999, so a caller gets a usable range either way.
void TestSipEngine::mediaRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("asGiven");

    QTest::newRow("range") << "9000-9100" << 9000 << 9100 << true;
    // Both bounds belong to the range, so equal bounds mean one port and not an empty range.
    QTest::newRow("equal bounds: one port") << "9000-9000" << 9000 << 9000 << true;
    QTest::newRow("whole port space") << "1-65535" << 1 << 65535 << true;
    // Five characters of the last bound are read: "123456" becomes 12345, which lies above 9000,
    // and the range is accepted. An overlong number is therefore not refused for its length.
    QTest::newRow("last cut to five characters") << "9000-123456" << 9000 << 12345 << true;
    QTest::newRow("empty") << "" << 8000 << 8999 << false;
    QTest::newRow("single number") << "9000" << 8000 << 8999 << false;
    QTest::newRow("not a number") << "a-9100" << 8000 << 8999 << false;
    QTest::newRow("garbage") << "ports please" << 8000 << 8999 << false;
    QTest::newRow("missing last") << "9000-" << 8000 << 8999 << false;
    QTest::newRow("inverted, last cut short") << "8000-8" << 8000 << 8999 << false;
    // Comparing the bounds as text would pass this row, as "899" sorts after "8000"; as numbers
    // 899 is less than 8000 and the range is inverted.
    QTest::newRow("inverted by a digit") << "8000-899" << 8000 << 8999 << false;
    QTest::newRow("inverted high range") << "30000-20000" << 8000 << 8999 << false;
    QTest::newRow("port 0") << "0-100" << 8000 << 8999 << false;
    // The check has to come before the values are narrowed to 16 bits: 70000 would wrap to 4464
    // and 70010 to 4474, which looks like a good range.
    QTest::newRow("first beyond 65535") << "70000-70010" << 8000 << 8999 << false;
    // 65536 has five characters, so nothing is cut off and the bound itself is tested, one step
    // past the highest port.
    QTest::newRow("last beyond 65535") << "9000-65536" << 8000 << 8999 << false;
    QTest::newRow("negative first") << "-5-100" << 8000 << 8999 << false;
}

void TestSipEngine::mediaRange()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, asGiven);
    // Both outputs start at 0, a port number no row expects, so a path that left them unset would
    // fail the comparison.
    quint16 a = 0;
    quint16 b = 0;
    QCOMPARE(CPJSIPWrapper::ParseMediaRange(text, a, b), asGiven);
    QCOMPARE(int(a), first);
    QCOMPARE(int(b), last);
}

// A point whose range holds no port gets the default range, and the log says what was given
// and what is used; a good range is not logged as a fault.
void TestSipEngine::pointWithInvertedMediaRange()
{
    // Declared before the wrapper and so destroyed after it: the wrapper reports through this
    // pointer and must not outlive it. The other tests keep the same order.
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 1);
    const quint16 bad = FreeUdpPort();
    const quint16 good = FreeUdpPort();
    // 899 is below 8000, so the range holds no port, yet adding the point succeeds: bad media
    // ports must not cost the point its signalling.
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(bad),
                                        "MediaAddress=127.0.0.1", "MediaPorts=8000-899"},
                                       "SIP.bad"));
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(good),
                                        "MediaAddress=127.0.0.2", "MediaPorts=9000-9010"},
                                       "SIP.good"));
    QCOMPARE(communicator.ranges, QStringList({"127.0.0.1 8000-8999", "127.0.0.2 9000-9010"}));
    QVERIFY(communicator.Logged("FAIL media ports [address=127.0.0.1, given=8000-899]: using 8000-8999"));
    // The search text ends right after the address, so it would match a complaint about that point
    // whatever range it named.
    QVERIFY(!communicator.Logged("FAIL media ports [address=127.0.0.2"));
    wrapper.Shutdown();
}

// Entries 0 to count - 1 are read; an empty or missing one is skipped, one past the count is not read.
void TestSipEngine::numberedEntriesSkipEmptyOnes()
{
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 1);
    const QString bob = QStringLiteral("bob:pw:60@127.0.0.1:5999");
    const QString watch = QStringLiteral("PRESENCE:60:200@127.0.0.1:5998");
    const QString watch2 = QStringLiteral("PRESENCE:60:300@127.0.0.1:5998");
    // The count is 2, so UACRegister0 (missing) and UACRegister1 are looked at and UACRegister2 is
    // past the end: bob alone remains. Of the three subscribers, number 0 is kept, number 1 is
    // empty and skipped, and number 2 loses its surrounding blanks. The count key in lower case is
    // found as well.
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(FreeUdpPort()),
                                        "MediaAddress=127.0.0.1", "uacregistercount=2", "UACRegister1=" + bob,
                                        "UACRegister2=carol:pw:60@127.0.0.1:5997", "UACSubscriberCount=3",
                                        "UACSubscriber0=" + watch, "UACSubscriber1=", "UACSubscriber2= " + watch2 + " "},
                                       "SIP.entries"));
    // What was read is visible on the transport itself. StartAccounts is not called in this test,
    // so the servers named in the entries need no peer.
    PJIOQUEUE::cpjsiptransport* point = wrapper.FindTransportByName("SIP.entries");
    QVERIFY(point);
    QCOMPARE(point->registrations, QStringList{bob});
    QCOMPARE(point->subscribers, QStringList({watch, watch2}));

    // A count far past the entries given reads those entries at once, in the order of their numbers.
    QElapsedTimer clock;
    clock.start();
    // The register count is the largest 32-bit int. Number 3 must come before 7 although 7 is
    // given first, "UACRegister07" is not another spelling of entry 7 and is dropped, and of the
    // two entries for subscriber 2 the first wins.
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(FreeUdpPort()),
                                        "UACRegisterCount=2147483647", "UACRegister7=" + bob, "UACRegister07=x:y:60@h",
                                        "UACRegister3=carol:pw:60@127.0.0.1:5997", "UACSubscriberCount=999999999",
                                        "UACSubscriber2=" + watch, "UACSubscriber2=" + watch2},
                                       "SIP.counts"));
    // Looking up each number below the count in turn, about two billion of them, would not fit in
    // five seconds. The time guards the way the entries are read: it has to follow the entries
    // present, not the count.
    QVERIFY(clock.elapsed() < 5000);
    point = wrapper.FindTransportByName("SIP.counts");
    QVERIFY(point);
    QCOMPARE(point->registrations, QStringList({"carol:pw:60@127.0.0.1:5997", bob}));
    QCOMPARE(point->subscribers, QStringList{watch});
    wrapper.Shutdown();
}

// An entry reads login:password:interval@server, with an optional ";publish=no" at the end. The
// rows go from complete to unusable and fix what is left in the object at each stage.
void TestSipEngine::registrationEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("expiry");
    QTest::addColumn<QString>("registrarUri");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("addressOfRecord");
    QTest::addColumn<bool>("publish");

    // The identity carries the login twice, as display name and as user part, while the address of
    // record has no scheme. Both include the port.
    QTest::newRow("full entry") << "1001:pw:300@10.0.0.5:5070" << "1001" << 300 << "sip:10.0.0.5:5070"
                                << "1001 <sip:1001@10.0.0.5:5070>" << "1001@10.0.0.5:5070" << true;
    // An interval of 30 is raised to 60 seconds and a missing port becomes 5060, written out in
    // the URIs. The option is found in any case and with a blank after the semicolon.
    QTest::newRow("short interval, no port, publish=no")
        << "1001:pw:30@10.0.0.5; Publish=No" << "1001" << 60 << "sip:10.0.0.5:5060"
        << "1001 <sip:1001@10.0.0.5:5060>" << "1001@10.0.0.5:5060" << false;
    // Unreadable text gives the same 60 seconds as a too short interval, and the account stays
    // usable.
    QTest::newRow("interval not a number") << "1001:pw:x@gw" << "1001" << 60 << "sip:gw:5060"
                                           << "1001 <sip:1001@gw:5060>" << "1001@gw:5060" << true;
    // Without a server the interval stays 0 although 300 was given, and the URIs stay empty; the
    // login read before that point is kept. An empty registrar URI thus marks an entry that cannot
    // be used.
    QTest::newRow("no @: unusable") << "1001:pw:300" << "1001" << 0 << "" << "" << "" << true;
    QTest::newRow("no second colon: login only") << "1001:pw" << "1001" << 0 << "" << "" << "" << true;
    QTest::newRow("no colon: nothing") << "1001" << "" << 0 << "" << "" << "" << true;
}

void TestSipEngine::registrationEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, login);
    QFETCH(int, expiry);
    QFETCH(QString, registrarUri);
    QFETCH(QString, identity);
    QFETCH(QString, addressOfRecord);
    QFETCH(bool, publish);

    COutgoingRegistrations list;
    // Add returns an object for an unusable entry as well, so a caller has to look at the URIs and
    // not at the pointer. The pointer is not deleted here.
    COutgoingRegistration* r = list.Add(entry, "SIP.1");
    QCOMPARE(QString::fromLatin1(r->LoginName()), login);
    QCOMPARE(int(r->Expiry()), expiry);
    QCOMPARE(QString::fromLatin1(r->RegistrarUri()), registrarUri);
    QCOMPARE(QString::fromLatin1(r->Identity()), identity);
    QCOMPARE(QString::fromLatin1(r->AddressOfRecord()), addressOfRecord);
    QCOMPARE(r->PublishEnabled(), publish);
    // The point's name given to Add is kept with the account, which ties the account to the point
    // it belongs to.
    QCOMPARE(list.TransportNameOf(r), QString("SIP.1"));
}

void TestSipEngine::q850ToSip_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("code");
    // Several causes share a code, so the way back through sipToQ850 does not restore the cause: 2
    // gives 404, and 404 gives 1; 16 gives 486, and 486 gives 17. Values outside the known causes,
    // such as 128 or 255, give 500 like cause 0.
    const QList<QPair<int, int>> table{
        {0, 500},   {1, 404},   {2, 404},   {3, 404},   {4, 500},   {16, 486},  {17, 486},  {18, 408},
        {19, 480},  {20, 480},  {21, 403},  {22, 301},  {23, 410},  {26, 404},  {27, 502},  {28, 484},
        {29, 501},  {31, 480},  {34, 503},  {38, 503},  {41, 503},  {42, 503},  {47, 503},  {55, 403},
        {57, 403},  {58, 503},  {65, 488},  {70, 488},  {79, 488},  {87, 403},  {88, 503},  {102, 504},
        {111, 500}, {127, 500}, {128, 500}, {200, 500}, {255, 500}};
    // The row is named after the cause, so a failure in the report points at the number without a
    // search through the table.
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
}

void TestSipEngine::q850ToSip()
{
    QFETCH(int, cause);
    QFETCH(int, code);
    QCOMPARE(CPJSIPWrapper::sipCodeForQ850(cause), code);
}

void TestSipEngine::sipToQ850_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cause");
    // Codes with no cause of their own, here 180, 302 and 600, give 127. The table is no mirror of
    // the other one: 504 gives 111, while it is cause 102 that gives 504.
    const QList<QPair<int, int>> table{{200, 16}, {301, 22}, {403, 21}, {404, 1},   {408, 18}, {410, 22},
                                       {480, 19}, {484, 28}, {486, 17}, {487, 16},  {488, 65}, {501, 29},
                                       {502, 27}, {503, 41}, {504, 111}, {180, 127}, {302, 127}, {600, 127}};
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
}

void TestSipEngine::sipToQ850()
{
    QFETCH(int, code);
    QFETCH(int, cause);
    QCOMPARE(CPJSIPWrapper::q850ForSipCode(code), cause);
}

void TestSipEngine::sessionStates_data()
{
    QTest::addColumn<int>("callState");
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("sessionState");
    QTest::addColumn<QString>("text");

    QTest::newRow("init") << int(nua_callstate_init) << false << 1 << "Down(1)";
    QTest::newRow("calling") << int(nua_callstate_calling) << false << 3 << "Outgoing(3)";
    QTest::newRow("ringing out") << int(nua_callstate_proceeding) << false << 4 << "OutgoingFree(4)";
    // The direction goes in beside the call state and separates the two halves of the numbering:
    // an unanswered call ends in 5 or 6 when incoming and in 3 or 4 when outgoing.
    QTest::newRow("received") << int(nua_callstate_received) << true << 5 << "Incoming(5)";
    QTest::newRow("early in") << int(nua_callstate_early) << true << 6 << "IncomingFree(6)";
    // A call counts as Up while it is still completing, before the stack calls it ready; both give
    // 2.
    QTest::newRow("completing") << int(nua_callstate_completing) << false << 2 << "Up(2)";
    QTest::newRow("ready") << int(nua_callstate_ready) << true << 2 << "Up(2)";
    QTest::newRow("terminated") << int(nua_callstate_terminated) << true << 1 << "Down(1)";
    // A number that is no call state gives Error and not Down, so an unknown state is not mistaken
    // for a call that has ended.
    QTest::newRow("unknown") << 99 << true << 8 << "Error(8)";
}

void TestSipEngine::sessionStates()
{
    QFETCH(int, callState);
    QFETCH(bool, incoming);
    QFETCH(int, sessionState);
    QFETCH(QString, text);
    // The conversion has two steps, from the stack's call state to an invite state and from there,
    // with the direction, to the session state. The row checks both together.
    const int state = CPJSIPWrapper::sessionStateFromInvState(CPJSIPWrapper::InvStateFromCallState(callState), incoming);
    QCOMPARE(state, sessionState);
    QCOMPARE(CPJSIPSession::StateText(state), text);
    // The slot shows the session's state, Error for anything unknown.
    QCOMPARE(CSIPMediaEngine::sessionStateToSlotState(state), state);
    // The checks from here on do not depend on the row. 0 and 9 lie just outside the lowest and
    // highest state in the table, 1 and 8, and must come out as Error on the slot.
    QCOMPARE(CSIPMediaEngine::sessionStateToSlotState(9), 8);
    QCOMPARE(CSIPMediaEngine::sessionStateToSlotState(0), 8);
    QCOMPARE(CSIPMediaEngine::sessionStateToSlotState(13), 8);
    // The text keeps the unknown number, while the slot state for the same 9 is folded into 8: the
    // log can still tell what came in.
    QCOMPARE(CPJSIPSession::StateText(9), QString("Unknown(9)"));
    QCOMPARE(CPJSIPWrapper::invStateName(5), QString("INV_STATE_CONFIRMED"));
    QCOMPARE(CPJSIPWrapper::invStateName(7), QString("INV_STATE_UNKNOWN_7"));
    // 8 is the last number with a name of its own; 9 is the first to get the text with the number
    // in it.
    QCOMPARE(CPJSIPWrapper::tsxStateName(8), QString("TSX_STATE_MAX"));
    QCOMPARE(CPJSIPWrapper::tsxStateName(9), QString("TSX_STATE_UNKNOWN_9"));
}

void TestSipEngine::findByServer_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("found"); // index of the account, -1 none

    // Account 0 is written without a port, so this row and the next hold if the default 5060 is
    // filled in on both sides before comparing.
    QTest::newRow("exact") << "10.0.0.1:5060" << 0;
    QTest::newRow("no port means 5060") << "10.0.0.1" << 0;
    QTest::newRow("longer port is another server") << "10.0.0.1:50601" << -1;
    QTest::newRow("shorter port is another server") << "10.0.0.1:506" << -1;
    QTest::newRow("other port") << "10.0.0.1:5070" << 1;
    QTest::newRow("parameters are no part of the port") << "10.0.0.1:5070;transport=udp" << 1;
    QTest::newRow("longer host") << "10.0.0.11:5060" << -1;
}

void TestSipEngine::findByServer()
{
    QFETCH(QString, wanted);
    QFETCH(int, found);
    COutgoingRegistrations list;
    // The accounts share the host and differ in the port, so the port alone decides. An
    // initialiser list is evaluated from left to right, which makes "a" index 0 and "b" index 1,
    // as the table expects.
    const QList<COutgoingRegistration*> accounts{list.Add("a:p:60@10.0.0.1", "SIP.1"),
                                                 list.Add("b:p:60@10.0.0.1:5070", "SIP.1")};
    QCOMPARE(list.FindByServer(wanted), found < 0 ? nullptr : accounts.at(found));
}

void TestSipEngine::uriHelpers_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("normalised");

    // With no "@" in the URI the host stands in as the user part, so the result is not empty.
    QTest::newRow("host only") << "sip:10.0.0.5" << "10.0.0.5" << "sip:10.0.0.5:5060";
    // The normalised form is always written with "sip:", whatever scheme came in; here
    // "tel:1001@gw" becomes "sip:gw:5060".
    QTest::newRow("tel with host") << "tel:1001@gw" << "1001" << "sip:gw:5060";
    QTest::newRow("user and port") << "sip:1001@10.0.0.5:5070" << "1001" << "sip:10.0.0.5:5070";
    // Parameters are dropped and the port becomes 5060 for "sips" too, not 5061.
    QTest::newRow("sips with parameters") << "sips:1001@gw;transport=tls" << "1001" << "sip:gw:5060";
}

void TestSipEngine::uriHelpers()
{
    QFETCH(QString, uri);
    QFETCH(QString, user);
    QFETCH(QString, normalised);
    QCOMPARE(CPJSIPWrapper::UriUserPart(uri), user);
    QCOMPARE(CPJSIPWrapper::NormalisedHostPort(uri), normalised);

    COutgoingRegistrations list;
    COutgoingRegistration* account = list.Add("1001:pw:60@10.0.0.5:5070", "SIP.1");
    // Starts at -1 so that both results, 1 for a match and 0 for none, must have been written by
    // the lookup.
    int count = -1;
    QCOMPARE(list.FindByUri("sip:1001@10.0.0.5:5070", count), account);
    QCOMPARE(count, 1);
    // Same server, other user: unlike FindByServer, this lookup also compares the login.
    QCOMPARE(list.FindByUri("sip:1002@10.0.0.5:5070", count), nullptr);
    QCOMPARE(count, 0);
    // Credentials are looked up by the server's URI without a user part, the form in which
    // NormalisedHostPort returns it.
    QCOMPARE(list.FindCredentials("sip:10.0.0.5:5070", 10).size(), 1);
    // Port 0 means "leave the port out", not ":0"; the next line shows the same call with a port.
    QCOMPARE(CPJSIPWrapper::BuildSipUri("sip", "1001", "gw", 0), QByteArray("sip:1001@gw"));
    QCOMPARE(CPJSIPWrapper::BuildSipUri("sip", "1001", "gw", 5070), QByteArray("sip:1001@gw:5070"));
    // A user text that is already a complete URI is returned as it is: host "gw" and port 5070 are
    // ignored.
    QCOMPARE(CPJSIPWrapper::BuildSipUri("sip", "sip:x@y", "gw", 5070), QByteArray("sip:x@y"));
    // A user part with an "@" and no host after it takes the point's host.
    QCOMPARE(CPJSIPWrapper::BuildSipUri("sip", "ALARM5_@", "gw", 5070), QByteArray("sip:ALARM5_@gw:5070"));
    char buffer[21];
    // Filled with 'x' so that the terminating zero has to come from the copy itself. 25 characters
    // are cut to 20 and the zero lands in buffer[20], so the buffer must be one byte larger than
    // the length passed.
    std::memset(buffer, 'x', sizeof buffer);
    CPJSIPWrapper::CopyToFixedBuffer(20, buffer, QByteArray(25, 'a'));
    QCOMPARE(QByteArray(buffer), QByteArray(20, 'a'));
}

void TestSipEngine::callTypeHeaders_data()
{
    QTest::addColumn<int>("callType");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<int>("parsed");

    // The call type packs two things into one byte: the kind in the low bits, and the priority as
    // 0 normal, 8 urgent, 16 emergency or 24 non-urgent. 5 is thus radio at normal priority.
    QTest::newRow("radio, normal") << 5 << "radio" << "normal" << 5;
    // Kind 6 has no subject text, so it cannot be recovered: 6 | 16 is 22 going out and 16 coming
    // back. The other rows return unchanged, for example 7 | 24 as 31.
    QTest::newRow("no subject, emergency") << (6 | 16) << "" << "emergency" << 16;
    QTest::newRow("IA call, urgent") << (1 | 8) << "IA call" << "urgent" << 9;
    QTest::newRow("inspection, non-urgent") << (7 | 24) << "inspection" << "non-urgent" << 31;
}

void TestSipEngine::callTypeHeaders()
{
    QFETCH(int, callType);
    QFETCH(QString, subject);
    QFETCH(QString, priority);
    QFETCH(int, parsed);
    QString s;
    QString p;
    CPJSIPWrapper::CallTypeHeaders(quint8(callType), s, p);
    QCOMPARE(s, subject);
    QCOMPARE(p, priority);
    quint8 back = 0;
    bool present = false;
    // A null QString stands for a header that is absent, which differs from one that is present
    // but empty. An empty subject is therefore turned into a null one; the priority alone still
    // makes the result "present".
    CPJSIPWrapper::ParseCallTypeHeaders(s.isEmpty() ? QString() : s, p, back, present);
    QCOMPARE(int(back), parsed);
    QVERIFY(present);

    // A Subject that differs only in case is present but of kind 0.
    CPJSIPWrapper::ParseCallTypeHeaders("Radio", QString(), back, present);
    QCOMPARE(int(back), 0);
    QVERIFY(present);
    // With both headers absent nothing is present. The value in back is not compared, since it has
    // no meaning then.
    CPJSIPWrapper::ParseCallTypeHeaders(QString(), QString(), back, present);
    QVERIFY(!present);
}

void TestSipEngine::infoBodies()
{
    QCOMPARE(CPJSIPWrapper::DtmfInfoBody("5", 160), QByteArray("Signal=5\r\nDuration=160"));
    // The body is limited to 79 bytes: the 100 characters of the signal alone would exceed that,
    // so an overlong text is cut and does not run on.
    QCOMPARE(CPJSIPWrapper::DtmfInfoBody(QString(100, 'x'), 1).size(), 79);

    // A message longer than the old fixed buffer arrives whole.
    QByteArray data;
    for (int i = 0; i < 2000; ++i)
        data.append(char(i % 251));
    // The bytes run from 0 to 250 and repeat, so zeros, line ends and values above 127 are among
    // them: treating the data as a C string would stop at the first byte. 2000 bytes grow to 2668
    // characters of base64.
    const QByteArray body = CPJSIPWrapper::DataInfoBody(data);
    QVERIFY(body.startsWith("Data="));
    QByteArray decoded;
    QString base64;
    QVERIFY(CPJSIPWrapper::ParseDataInfoBody(QString::fromLatin1(body), decoded, base64));
    QCOMPARE(decoded, data);

    // The key may stand on a later line and in another case. The value ends in "=", so the line
    // must be split at the first "=" and not at the last.
    QVERIFY(CPJSIPWrapper::ParseDataInfoBody("x\r\nDATA=aGVsbG8=", decoded, base64));
    QCOMPARE(decoded, QByteArray("hello"));
    QCOMPARE(base64, QString("aGVsbG8="));
    QVERIFY(!CPJSIPWrapper::ParseDataInfoBody("Signal=1", decoded, base64));
}

void TestSipEngine::longSubscriptionState_data()
{
    QTest::addColumn<int>("length");
    // 511 and 512 lie on either side of a power of two, where an error of one byte in a fixed
    // buffer would show.
    QTest::newRow("511 bytes") << 511;
    QTest::newRow("512 bytes") << 512;
    // Found by fuzzing: up to ~500 bytes of stack memory went into the refer progress text.
    QTest::newRow("1500 bytes") << 1500;
    QTest::newRow("8000 bytes") << 8000;
}

// A REFER NOTIFY's Subscription-State of any length comes through whole in the progress text.
void TestSipEngine::longSubscriptionState()
{
    QFETCH(int, length);
    QByteArray state = "active;expires=60";
    // Numbered parameters with changing letters make a lost, repeated or shifted piece visible in
    // the comparison. The start has 17 bytes and the first round adds ";p0=" and 40 letters, 61 in
    // all; the loop overshoots and the cut below sets the exact length.
    for (int i = 0; state.size() < length; ++i)
        state += ";p" + QByteArray::number(i) + "=" + QByteArray(40, char('a' + i % 26));
    state = state.left(length);
    // The cut may fall right behind a "=" or ";" and leave an unfinished parameter. Dropping that
    // one character keeps the header well formed; the state is then one byte shorter than the row
    // says.
    if (state.endsWith('=') || state.endsWith(';'))
        state.chop(1);
    // Content-Length 16 counts "SIP/2.0 200 OK", 14 characters, and its line end. It has to follow
    // any change of the body, as the parser takes the body by this number.
    const QByteArray text = "NOTIFY sip:1001@10.0.0.5:5060 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bK-3\r\n"
                            "From: <sip:2002@10.0.0.9>;tag=a\r\nTo: <sip:1001@10.0.0.5>;tag=b\r\n"
                            "Call-ID: n3\r\nCSeq: 3 NOTIFY\r\nEvent: refer\r\nSubscription-State: " + state + "\r\n"
                            "Content-Type: message/sipfrag\r\nContent-Length: 16\r\n\r\nSIP/2.0 200 OK\r\n";
    // Parses the text as a received message, without a socket or a running stack. The result has
    // to be released with msg_destroy.
    msg_t* msg = msg_make(sip_default_mclass(), 0, text.constData(), text.size());
    QVERIFY(msg);
    QString out;
    // sip_object points into the message, so the text has to be taken before msg_destroy; out is a
    // QString of its own and outlives it.
    QVERIFY(CPJSIPWrapper::NotifyContentText(sip_object(msg), out));
    msg_destroy(msg);
    // The result is the two headers, one on a line, followed directly by the body with no empty
    // line between them.
    QCOMPARE(out, QString::fromLatin1("Content-Type: message/sipfrag\r\nSubscription-State: " + state + "\r\n"
                                      "SIP/2.0 200 OK\r\n"));
}

void TestSipEngine::receivedMessageTexts()
{
    // One message with the cases that differ: a From with display name and port, a tel URI in To,
    // and a Content-Type with a parameter. Content-Length 5 covers "<x/>" and its line feed.
    const QByteArray text =
        "NOTIFY sip:1001@10.0.0.5:5060 SIP/2.0\r\n"
        "Via: SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bK-1\r\n"
        "From: \"Desk 2\" <sip:2002@10.0.0.9:5070>;tag=a\r\n"
        "To: <tel:+4930123>;tag=b\r\n"
        "Call-ID: n1\r\nCSeq: 2 NOTIFY\r\nEvent: presence\r\n"
        "Subscription-State: active;expires=600\r\n"
        "Content-Type: application/pidf+xml;charset=utf-8\r\n"
        "Content-Length: 5\r\n\r\n<x/>\n";
    msg_t* msg = msg_make(sip_default_mclass(), 0, text.constData(), text.size());
    QVERIFY(msg);
    const sip_t* sip = sip_object(msg);
    QVERIFY(sip && sip->sip_from);
    // The URI comes without the display name and the tag around it.
    QCOMPARE(CPJSIPWrapper::HeaderUriText(sip->sip_from), QString("sip:2002@10.0.0.9:5070"));
    // A tel URI gives the bare number, while sip URIs keep their scheme, as the line below shows.
    QCOMPARE(CPJSIPWrapper::UriText(sip->sip_to->a_url), QString("+4930123"));
    QCOMPARE(CPJSIPWrapper::UriText(sip->sip_request->rq_url), QString("sip:1001@10.0.0.5:5060"));
    QString out;
    QVERIFY(CPJSIPWrapper::NotifyContentText(sip, out));
    QCOMPARE(out, QString("Content-Type: application/pidf+xml;charset=utf-8\r\n"
                          "Subscription-State: active;expires=600\r\n<x/>\n"));
    msg_destroy(msg);

    const QByteArray bare = "NOTIFY sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP c;branch=z9hG4bK-2\r\nFrom: Desk <http://x>;tag=a\r\n"
                            "To: <sip:a@b>\r\nCall-ID: n2\r\nCSeq: 1 NOTIFY\r\nContent-Length: 0\r\n\r\n";
    msg = msg_make(sip_default_mclass(), 0, bare.constData(), bare.size());
    QVERIFY(msg);
    // out still holds the text of the first message here, so the next line shows that a NOTIFY
    // without content clears it instead of leaving old text behind.
    QVERIFY(!CPJSIPWrapper::NotifyContentText(sip_object(msg), out));
    QVERIFY(out.isEmpty());
    // Another scheme gives no URI text: the display name stands in.
    QCOMPARE(CPJSIPWrapper::HeaderUriText(sip_object(msg)->sip_from), QString("Desk"));
    msg_destroy(msg);
}

void TestSipEngine::presenceDocument()
{
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 0);
    // The statistic contains "<" and "&" on purpose: it has to be escaped when written, or the
    // document would no longer parse below.
    QVERIFY(wrapper.SetOwnStatus("BUSY", "line 7 < 8 & more"));
    QByteArray body = CPJSIPWrapper::CreatePidf("1001@10.0.0.5:5060");
    // The empty text selects the wrapper's own status, and true asks for the "operator:started"
    // note. The body is changed in place.
    QVERIFY(wrapper.DecoratePresence(body, QString(), true));

    QDomDocument doc;
    // Parsed with namespace processing off, so that names keep their prefix:
    // "zurv:terminal:status", with two colons, can be looked up as written and xmlns:zurv is seen
    // as a plain attribute.
    QVERIFY(doc.setContent(body, false));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QString("presence"));
    QCOMPARE(root.attribute("entity"), QString("1001@10.0.0.5:5060"));
    QCOMPARE(root.attribute("xmlns:zurv"), QString("NORG ZURV"));
    const QDomElement tuple = root.firstChildElement("tuple");
    QCOMPARE(tuple.attribute("id"), QString("operator"));
    QCOMPARE(tuple.firstChildElement("note").text(), QString("operator:started"));
    QCOMPARE(tuple.firstChildElement("contact").text(), QString("1001@10.0.0.5:5060"));
    const QDomElement status = tuple.firstChildElement("status");
    QCOMPARE(status.firstChildElement("basic").text(), QString("open"));
    QCOMPARE(status.firstChildElement("zurv:terminal:status").text(), QString("BUSY"));
    QCOMPARE(status.firstChildElement("zurv:terminal:statistic").text(), QString("line 7 < 8 & more"));

    // A text message replaces the own status; no note unless started.
    body = CPJSIPWrapper::CreatePidf("1001@gw:5060");
    QVERIFY(wrapper.DecoratePresence(body, QStringLiteral("hello"), false));
    QVERIFY(doc.setContent(body, false));
    const QDomElement t = doc.documentElement().firstChildElement("tuple");
    QVERIFY(t.firstChildElement("note").isNull());
    QCOMPARE(t.firstChildElement("status").firstChildElement("zurv:terminal:status").text(), QString("MSG"));
    QCOMPARE(t.firstChildElement("status").firstChildElement("zurv:terminal:statistic").text(), QString("hello"));

    // This is valid XML but has none of the elements CreatePidf supplies, so there is nothing to
    // decorate and the call has to report false.
    QByteArray broken("<presence/>");
    QVERIFY(!wrapper.DecoratePresence(broken, QString(), false));
}

void TestSipEngine::engineWithoutStack()
{
    RecordingQueue queue;
    CSIPMediaEngine engine(nullptr, &queue, nullptr);
    EngineNamespace::SlotCMDCounter counter;
    // Nothing registered: shutdown is done at once, presence has no stack, unknown slots answer 2.
    QVERIFY(engine.IsShutdownComplete());
    EngineNamespace::NoSlotCMDAddress presence(counter, "", "BUSY", "x");
    QCOMPARE(engine.MakeSlotCMD(&presence), EngineNamespace::MediaFailed);
    // No slot has been created yet, so no id can be known. A missing slot and a failed action have
    // different results, which lets the caller tell them apart.
    EngineNamespace::SlotCMDActivate unknown(counter, 999999, "SIP.1", true, "a", "b", 0, nullptr, nullptr, 0, 0);
    QCOMPARE(engine.MakeSlotCMD(&unknown), EngineNamespace::MediaNoSlot);

    // A created slot is answered; a call or DTMF on it is not possible yet (9).
    EngineNamespace::SlotCMDCreate create(counter, 3);
    // "Pending" means that the outcome comes through the queue; here the answer is posted before
    // MakeSlotCMD returns. The new slot is handed back in the command itself.
    QCOMPARE(engine.MakeSlotCMD(&create), EngineNamespace::MediaPending);
    QVERIFY(dynamic_cast<CSIPMediaSlot*>(create.createdSlot));
    QCOMPARE(queue.messages.size(), size_t(1));
    QCOMPARE(queue.messages.front()->Type(), int(EngineNamespace::SlotMSG::Resp));
    const quint64 id = create.createdSlot->SlotId();
    EngineNamespace::SlotCMDActivate call(counter, id, "SIP.1", true, "sip:1@a", "sip:2@b", 0, nullptr, nullptr, 3, 4);
    QCOMPARE(engine.MakeSlotCMD(&call), EngineNamespace::MediaFailed);
    // The name already carries the point and both addresses although the call failed: the slot
    // takes them over before the attempt, so logs can name the call that did not work.
    QCOMPARE(create.createdSlot->Name(), QString("SIP<SIP.1>:[sip:1@a,sip:2@b]"));
    EngineNamespace::SlotCMDDTMF dtmf(counter, id, "1", 160, 0);
    QCOMPARE(engine.MakeSlotCMD(&dtmf), EngineNamespace::MediaFailed);
    QByteArray frame("x");
    QCOMPARE(create.createdSlot->PutAudio(new QByteArray(frame)), EngineNamespace::MediaFailed);
}

void TestSipEngine::engineTurnsStackReportsIntoMessages()
{
    RecordingQueue queue;
    CSIPMediaEngine engine(nullptr, &queue, nullptr);
    // A point without accounts brings up the stack and registers nowhere, so the reports below
    // come from this test alone.
    QVERIFY(engine.RegisterSignallingPoint("SIP.1", PointParameters(FreeUdpPort(), {}), 5));
    QVERIFY(engine.Wrapper() && engine.Wrapper()->EndpointUp());

    // A call without a point name is not taken: no slot, no message.
    auto* nameless = new CPJSIPSession;
    nameless->incoming = 1;
    nameless->state = CPJSIPSession::Incoming;
    QVERIFY(!engine.OnIncomingCall(nameless));
    // A refused call stays with the caller, which therefore deletes the session. An accepted one
    // is kept by its slot, so the session below is not deleted until it has been taken back.
    delete nameless;
    QVERIFY(engine.Slots().isEmpty());
    QVERIFY(queue.messages.empty());

    auto* session = new CPJSIPSession;
    session->incoming = 1;
    session->state = CPJSIPSession::Incoming;
    session->pointName = "SIP.1";
    session->callerText = "sip:1@a";
    session->calledText = "sip:2@b";
    session->callType = 5;
    session->callTypePresent = 1;
    QVERIFY(engine.OnIncomingCall(session));
    QCOMPARE(engine.Slots().size(), 1);
    // One incoming call gives two messages, and their order matters: the first introduces the
    // slot, the second reports the state of that slot.
    QCOMPARE(queue.messages.size(), size_t(2));
    auto* incoming = static_cast<EngineNamespace::SlotIncomingMSG*>(queue.messages.at(0).get());
    // The type is compared before a field of the derived message is read, because the static_cast
    // above checks nothing.
    QCOMPARE(incoming->Type(), int(EngineNamespace::SlotMSG::Incoming));
    QCOMPARE(incoming->connectionName, QString("SIP.1"));
    QCOMPARE(incoming->callerAddress, QString("sip:1@a"));
    QCOMPARE(int(incoming->mode), 5);
    auto* ringing = static_cast<EngineNamespace::SlotStatusMSG*>(queue.messages.at(1).get());
    QCOMPARE(int(ringing->state), 5);
    QCOMPARE(int(ringing->cause), 0);
    // Session and slot refer to each other, and the reference text is the slot's address in
    // hexadecimal; "0x0" would mean that it was written before the slot existed.
    QCOMPARE(session->slot, static_cast<CSIPMediaSlot*>(incoming->newSlot));
    QVERIFY(session->slotReference.startsWith("0x") && session->slotReference != "0x0");

    // Downing without a cause reports normal clearing; Up reports no cause whatever was given.
    session->state = CPJSIPSession::Downing;
    // The new state is read from the session, so it has to be set first; the number passed along
    // is the cause.
    engine.OnSessionStateChanged(session, 0);
    QCOMPARE(int(static_cast<EngineNamespace::SlotStatusMSG*>(queue.messages.back().get())->cause), 16);
    session->state = CPJSIPSession::Up;
    engine.OnSessionStateChanged(session, 31);
    QCOMPARE(int(static_cast<EngineNamespace::SlotStatusMSG*>(queue.messages.back().get())->state), 2);
    QCOMPARE(int(static_cast<EngineNamespace::SlotStatusMSG*>(queue.messages.back().get())->cause), 0);

    // The duration arrives as a word, not a number: "long" comes out as 160.
    engine.OnDtmfReceived(session, "7", "long");
    auto* dtmf = static_cast<EngineNamespace::SlotDtmfMSG*>(queue.messages.back().get());
    QCOMPARE(dtmf->digit, QString("7"));
    QCOMPARE(int(dtmf->duration), 160);
    QCOMPARE(int(dtmf->mode), 2);

    // An outgoing-style start on the incoming call that is already up re-posts its state.
    const size_t before = queue.messages.size();
    EngineNamespace::SlotCMDCounter counter;
    EngineNamespace::SlotCMDActivate answer(counter, incoming->newSlot->SlotId(), "SIP.1", true, "a", "b", 0,
                                            nullptr, nullptr, 0, 0);
    // Done and not Pending: there is nothing to start, and the addresses "a" and "b" in the
    // command play no part.
    QCOMPARE(engine.MakeSlotCMD(&answer), EngineNamespace::MediaDone);
    QCOMPARE(queue.messages.size(), before + 1);

    // Reports for a slot that is gone are dropped.
    CSIPMediaSlot* slot = static_cast<CSIPMediaSlot*>(incoming->newSlot);
    // Takes the session out of the slot before the slot is destroyed, so that the test still has a
    // session to report about and owns it from here on.
    CPJSIPSession* kept = slot->TakeSession();
    EngineNamespace::SlotCMDDestroy destroy(counter, slot->SlotId());
    QCOMPARE(engine.MakeSlotCMD(&destroy), EngineNamespace::MediaDone);
    kept->slot = slot;
    // The slot pointer was put back after the slot was destroyed, so it dangles on purpose. The
    // engine has to look the slot up among those it knows and must not follow the pointer. The
    // count below also shows that destroying the slot posted nothing.
    engine.OnMessageReceived(kept, "x");
    QCOMPARE(queue.messages.size(), before + 1);
    delete kept;

    // With a running stack this just starts the shutdown; the end is reported through the event
    // loop, hence the wait. Without a stack it is complete at once, as engineWithoutStack shows.
    engine.BeginShutdown();
    QTRY_VERIFY_WITH_TIMEOUT(engine.IsShutdownComplete(), TestSupport::ScaledMs(5000));
}

void TestSipEngine::optionsOnAnyAddressAndShutdownWithoutStop()
{
    SipPeer probe;
    const quint16 port = FreeUdpPort();
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 1);
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("receiveraddress=0.0.0.0:%1").arg(port)}, "SIP.any"));
    // No media keys: the default range of the any-address.
    QCOMPARE(communicator.ranges, QStringList{"0.0.0.0 8000-8999"});
    QVERIFY(communicator.Logged(QStringLiteral("endpt transport <UDP> [0.0.0.0:%1]: attached [media=0.0.0.0:]").arg(port)));
    // The same point named again is attached once.
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=0.0.0.0:%1").arg(port)}, "SIP.any"));
    // Adding it again succeeds but must not open a second socket on the same port, so the number
    // of transports is what counts.
    QCOMPARE(wrapper.TransportManager()->Transports().size(), 1);
    wrapper.StartAccounts();

    probe.SendOptions(port, "any-1");
    QTRY_COMPARE(probe.Responses().size(), 1);
    const SipMessage answer = probe.Responses().at(0);
    QCOMPARE(answer.Status(), 200);
    // Compared as a list, so a header sent twice would fail as well as a wrong value.
    QCOMPARE(answer.Headers("WG67-Version"), QStringList{"radio.01,phone.01"});
    QCOMPARE(answer.Headers("User-Agent"), QStringList{"KOVRA ZEDI ver. 3.1"});
    // These must be there and not empty; their contents are left open, as they depend on what the
    // stack supports.
    for (const char* name : {"Allow", "Accept", "Supported", "Allow-Events"})
        QVERIFY2(!answer.Header(name).isEmpty(), name);

    // Torn down without the orderly stop: the stack still ends before it is destroyed.
    QElapsedTimer clock;
    clock.start();
    wrapper.Shutdown();
    QVERIFY(!wrapper.EndpointUp());
    // Reaching the grace time would mean that the stack did not end by itself and the wait was
    // given up. Staying below it, with no "unfinished" line in the log, shows an orderly end.
    QVERIFY(clock.elapsed() < CPJSIPWrapper::ShutdownGraceMs);
    QVERIFY(!communicator.Logged("stack shutdown unfinished"));
    // The port is free again.
    QUdpSocket again;
    QVERIFY(again.bind(QHostAddress(QHostAddress::LocalHost), port));
}

// A point whose port another socket holds keeps retrying and is served once the port is free.
void TestSipEngine::pointOnATakenPortAttachesOnceFree()
{
    const quint16 port = FreeUdpPort();
    // Held by pointer so that the port can be released in the middle of the test by destroying the
    // socket.
    auto holder = std::make_unique<QUdpSocket>();
    // Without sharing, a second bind to the same address and port is refused, which is the failure
    // the point has to live with.
    QVERIFY(holder->bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::DontShareAddress));
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 5);
    // The result is false because the point is not listening yet, but the point is not forgotten:
    // the log line below says that retrying has begun.
    QVERIFY(!wrapper.AddSignallingPoint(PointParameters(port, {}), "SIP.late"));
    const QString listen = QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - ").arg(port);
    QVERIFY(communicator.Logged(listen + "FAIL [RECONNECT STARTED]"));
    // Its media range is kept for the time it binds.
    QCOMPARE(communicator.ranges, QStringList{"127.0.0.1 9000-9098"});
    wrapper.StartAccounts();
    QTRY_VERIFY_WITH_TIMEOUT(communicator.Logged(listen + "FAIL [RECONNECT CONTINUE]"), TestSupport::ScaledMs(6000));
    // Checked while the port is still held; otherwise a success seen later would not prove that it
    // came from freeing the port.
    QVERIFY(!communicator.Logged(listen + "SUCCESS"));

    // Closes the socket and frees the port; the next retry of the point can then bind. Nobody
    // calls AddSignallingPoint again for it.
    holder.reset();
    QTRY_VERIFY_WITH_TIMEOUT(communicator.Logged(listen + "SUCCESS [RECONNECT STOPED]"), TestSupport::ScaledMs(6000));
    QVERIFY(communicator.Logged(QStringLiteral("endpt transport <UDP> [127.0.0.1:%1]: attached").arg(port)));
    SipPeer probe;
    probe.SendOptions(port, "late-1");
    // The log alone could be wrong, so a real request has to be answered before the point counts
    // as served.
    QTRY_COMPARE_WITH_TIMEOUT(probe.Responses().size(), 1, TestSupport::ScaledMs(5000));
    QCOMPARE(probe.Responses().at(0).Status(), 200);
    // Named again, the point is the one transport that now listens.
    QVERIFY(wrapper.AddSignallingPoint(PointParameters(port, {}), "SIP.late"));
    QCOMPARE(wrapper.TransportManager()->Transports().size(), 1);
    wrapper.Shutdown();
}

void TestSipEngine::registerWithDigestThenPublishAndLogOff()
{
    SipPeer registrar;
    const quint16 port = FreeUdpPort();
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 5);
    // The account points at the scripted registrar, whose port is not known until it runs, so the
    // entry and the expected texts are built from Port().
    const QString account = QStringLiteral("alice:s3cr3t:120@127.0.0.1:%1").arg(registrar.Port());
    QVERIFY(wrapper.AddSignallingPoint(PointParameters(port, {account}), "SIP.1"));
    QVERIFY(communicator.Logged(QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - SUCCESS").arg(port)));
    QVERIFY(communicator.Logged(QStringLiteral("endpt transport <UDP> [127.0.0.1:%1]: attached [media=127.0.0.1:9000-9098]").arg(port)));
    QCOMPARE(communicator.ranges, QStringList{"127.0.0.1 9000-9098"});
    wrapper.StartAccounts();

    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 1);
    const SipMessage first = registrar.Requests("REGISTER").at(0);
    QCOMPARE(first.RequestUri(), QStringLiteral("sip:127.0.0.1:%1").arg(registrar.Port()));
    // Contact names the point's own port, where requests for alice are to arrive, whereas From
    // below carries her address at the registrar.
    QVERIFY2(first.Header("Contact").contains(QStringLiteral("<sip:alice@127.0.0.1:%1>").arg(port)),
             qPrintable(first.Header("Contact")));
    // SIP allows a simple display name with or without quotes, so both spellings are accepted.
    QVERIFY(first.Header("Contact").startsWith("alice ") || first.Header("Contact").startsWith("\"alice\""));
    QCOMPARE(first.Header("Expires"), QString("120"));
    QCOMPARE(first.Header("User-Agent"), QString("KOVRA ZEDI ver. 3.1"));
    QCOMPARE(first.Header("WG67-Version"), QString("radio.01,phone.01"));
    QVERIFY(first.Header("From").contains(QStringLiteral("sip:alice@127.0.0.1:%1").arg(registrar.Port())));

    registrar.Respond(first, 401, "Unauthorized",
                      {"WWW-Authenticate: Digest realm=\"zedi-test\", nonce=\"n0nce\", algorithm=MD5"});
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 2);
    const SipMessage second = registrar.Requests("REGISTER").at(1);
    // The expected response is computed from the parameters the client itself sent, plus method
    // and password. The method is part of the hash, so a value calculated for another request
    // would not match.
    const QMap<QString, QString> digest = DigestParams(second.Header("Authorization"));
    QCOMPARE(digest.value("username"), QString("alice"));
    QCOMPARE(digest.value("realm"), QString("zedi-test"));
    QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, "REGISTER", "s3cr3t"));
    // The repeated request must carry the wrapper's own header again; being set on the first one
    // does not ensure that.
    QCOMPARE(second.Header("WG67-Version"), QString("radio.01,phone.01"));

    // The expiry in the Contact is what makes this a registration. A 200 without one leaves the
    // account unregistered, as the next test shows.
    registrar.Respond(second, 200, "OK", {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=120").arg(port)});
    QTRY_VERIFY(communicator.Logged(QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=alice] - SUCCESS")
                                        .arg(registrar.Port())));
    COutgoingRegistration* reg = wrapper.Registrations()->Registrations().at(0);
    QVERIFY(reg->IsRegistered());
    // The realm is kept with the quotes it had in the challenge.
    QCOMPARE(reg->Realm(), QByteArray("\"zedi-test\""));

    // One PUBLISH, challenged too, with the PIDF of the account and the terminal's status.
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 1);
    SipMessage publish = registrar.Requests("PUBLISH").at(0);
    // A proxy challenge uses its own pair of headers, Proxy-Authenticate and Proxy-Authorization,
    // so this is another path than the 401 above. The new nonce also makes a reused answer show.
    registrar.Respond(publish, 407, "Proxy Authentication Required",
                      {"Proxy-Authenticate: Digest realm=\"zedi-test\", nonce=\"n2\""});
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 2);
    publish = registrar.Requests("PUBLISH").at(1);
    QCOMPARE(DigestParams(publish.Header("Proxy-Authorization")).value("response").toLatin1(),
             ExpectedDigest(DigestParams(publish.Header("Proxy-Authorization")), "PUBLISH", "s3cr3t"));
    QCOMPARE(publish.RequestUri(), QStringLiteral("sip:127.0.0.1:%1").arg(registrar.Port()));
    QCOMPARE(publish.Header("Event"), QString("presence"));
    QCOMPARE(publish.Header("Content-Type"), QString("application/pidf+xml"));
    QCOMPARE(publish.Header("WG67-Version"), QString("radio.01,phone.01"));
    QDomDocument pidf;
    QVERIFY2(pidf.setContent(publish.body, false), publish.body.constData());
    const QDomElement tuple = pidf.documentElement().firstChildElement("tuple");
    QCOMPARE(pidf.documentElement().attribute("entity"), QStringLiteral("alice@127.0.0.1:%1").arg(registrar.Port()));
    QCOMPARE(tuple.attribute("id"), QString("operator"));
    QCOMPARE(tuple.firstChildElement("note").text(), QString("operator:started"));
    // No status was set on this wrapper, and "EMPTY" is what it publishes in that case.
    QCOMPARE(tuple.firstChildElement("status").firstChildElement("zurv:terminal:status").text(), QString("EMPTY"));
    // 412: a new publication at once (a new dialog, no SIP-If-Match).
    const QString firstCallId = publish.Header("Call-ID");
    registrar.Respond(publish, 412, "Conditional Request Failed");
    // Finds the first PUBLISH outside the old dialog by its Call-ID; a mere count could not tell a
    // new publication from a repeat of the old one. It reads the list anew on each call, as
    // QTRY_VERIFY needs, and gives an empty message while there is none.
    auto fresh = [&] {
        for (const SipMessage& m : registrar.Requests("PUBLISH")) {
            if (m.Header("Call-ID") != firstCallId)
                return m;
        }
        return SipMessage();
    };
    // The start line is checked too, which rules out the empty message that fresh() returns while
    // it is still waiting.
    QTRY_VERIFY(fresh().IsRequest() && !fresh().startLine.isEmpty());
    publish = fresh();
    // The old tag has just been refused, so sending it again would ask for another 412. The tag
    // "e1" given below is the one the logoff has to use.
    QVERIFY(!publish.Has("SIP-If-Match"));
    QCOMPARE(publish.Header("Event"), QString("presence"));
    registrar.Respond(publish, 200, "OK", {"Expires: 120", "SIP-ETag: e1"});
    QTRY_VERIFY(reg->IsPublished());
    // Remembered here because the number of requests so far is not the point; the logoff must add
    // exactly one.
    const int publishes = registrar.Requests("PUBLISH").size();

    // The password appears in no line.
    for (const QString& line : qAsConst(communicator.lines))
        QVERIFY2(!line.contains("s3cr3t"), qPrintable(line));

    // Stopping: un-PUBLISH and un-REGISTER; done once both are answered and the stack has ended.
    wrapper.StopServices();
    // Neither request has been answered at this moment, so being finished already would mean that
    // the answers are not waited for.
    QVERIFY(!wrapper.IsFinished());
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 3);
    const SipMessage unregister = registrar.Requests("REGISTER").at(2);
    // An expiry of 0 may stand in the Contact or in the Expires header; both end the registration.
    QVERIFY2(unregister.Header("Contact").contains("expires=0") || unregister.Header("Expires") == "0",
             qPrintable(unregister.Header("Contact")));
    QCOMPARE(unregister.Header("WG67-Version"), QString("radio.01,phone.01"));
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), publishes + 1);
    const SipMessage unpublish = registrar.Requests("PUBLISH").last();
    // A publication is ended by naming its tag with an expiry of 0; without "e1" the server could
    // not tell which one is meant.
    QCOMPARE(unpublish.Header("SIP-If-Match"), QString("e1"));
    QCOMPARE(unpublish.Header("Expires"), QString("0"));
    registrar.Respond(unregister, 200, "OK");
    registrar.Respond(unpublish, 200, "OK", {"Expires: 0"});
    QTRY_VERIFY(communicator.Logged(QStringLiteral("Logoff result [srv=sip:127.0.0.1:%1, login=alice] - OK")
                                        .arg(registrar.Port())));
    QTRY_VERIFY_WITH_TIMEOUT(wrapper.IsFinished(), TestSupport::ScaledMs(5000));
    wrapper.Shutdown();
    QVERIFY(!wrapper.EndpointUp());
}

void TestSipEngine::repeatedChallengeFailsAndForbiddenRetriesAfterOneMinute()
{
    SipPeer registrar;
    const quint16 port = FreeUdpPort();
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 5);
    // publish=no keeps PUBLISH out of the exchange, so the REGISTERs can be counted alone; the
    // check for an empty PUBLISH list further down relies on it.
    const QString account = QStringLiteral("bob:pw:60@127.0.0.1:%1;publish=no").arg(registrar.Port());
    QVERIFY(wrapper.AddSignallingPoint(PointParameters(port, {account}), "SIP.1"));
    wrapper.StartAccounts();
    // The same object serves all the attempts below, so its timer and state can be watched from
    // one to the next.
    COutgoingRegistration* reg = wrapper.Registrations()->Registrations().at(0);

    // A second challenge to the answered request fails the attempt: no third REGISTER.
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 1);
    registrar.Respond(registrar.Requests("REGISTER").at(0), 401, "Unauthorized", {"WWW-Authenticate: Digest realm=\"r\", nonce=\"a\""});
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 2);
    // The nonce is a new one, so the client could calculate a new answer. It must give up all the
    // same, or a wrong password would lead to an endless exchange.
    registrar.Respond(registrar.Requests("REGISTER").at(1), 401, "Unauthorized", {"WWW-Authenticate: Digest realm=\"r\", nonce=\"b\""});
    const QString fail401 = QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=bob] - FAIL[401->Unauthorized]")
                                .arg(registrar.Port());
    QTRY_VERIFY(communicator.Logged(fail401));
    // The client of the failed attempt is gone, so the retry starts afresh and does not carry on
    // the refused exchange.
    QVERIFY(!reg->HasRegistrationClient());
    QVERIFY(reg->RetryTimer().isActive());
    QCOMPARE(reg->RetryTimer().interval(), COutgoingRegistration::RetryIntervalMs);
    // The interval above was compared with the constant, which would follow any change; this line
    // pins the constant to one minute.
    QCOMPARE(COutgoingRegistration::RetryIntervalMs, 60000);

    // The minute is up: a fresh attempt, answered 403 this time, arms the same retry again.
    const_cast<QTimer&>(reg->RetryTimer()).start(0);
    // The retry timer was started with 0 to fire at once, which spares the test a minute of
    // waiting.
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 3);
    registrar.Respond(registrar.Requests("REGISTER").at(2), 403, "Forbidden");
    QTRY_VERIFY(communicator.Logged(QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=bob] - FAIL[403->Forbidden]")
                                        .arg(registrar.Port())));
    QVERIFY(reg->RetryTimer().isActive());
    // start(0) had set the interval to 0, so 60000 here proves that the 403 armed the timer anew
    // and that this is not the value from the first failure.
    QCOMPARE(reg->RetryTimer().interval(), 60000);
    // Lets the event loop run for a moment, so that a retry sent at once after the 403 would be
    // seen in the count.
    QTest::qWait(200);
    QCOMPARE(registrar.Requests("REGISTER").size(), 3);

    // A 2xx that grants no expiry leaves the account unregistered and retrying.
    const_cast<QTimer&>(reg->RetryTimer()).start(0);
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 4);
    // Neither Contact nor Expires is in this answer, so it grants no time. It is logged as a
    // logoff that went well, not as a login.
    registrar.Respond(registrar.Requests("REGISTER").at(3), 200, "OK");
    QTRY_VERIFY(communicator.Logged(QStringLiteral("Logoff result [srv=sip:127.0.0.1:%1, login=bob] - OK")
                                        .arg(registrar.Port())));
    QVERIFY(!reg->IsRegistered());
    QVERIFY(reg->RetryTimer().isActive());
    QCOMPARE(reg->RetryTimer().interval(), 60000);
    QVERIFY(registrar.Requests("PUBLISH").isEmpty());

    // Never registered: logoff sends nothing and leaves nothing to wait for.
    wrapper.StopServices();
    QVERIFY(!reg->RetryTimer().isActive());
    // Finishing still takes the event loop, as the stack itself has to end.
    QTRY_VERIFY_WITH_TIMEOUT(wrapper.IsFinished(), TestSupport::ScaledMs(5000));
    // Only the stack's own clean-up of the contact the server named may follow.
    const QList<SipMessage> registers = registrar.Requests("REGISTER");
    // Numbers 0 to 3 are the four REGISTERs answered above; anything after them must not register
    // again.
    for (int i = 4; i < registers.size(); ++i)
        QCOMPARE(registers.at(i).Header("Expires"), QString("0"));
}

// A line of the stack longer than the wrapper's first buffer reaches the log whole, in pieces
// or at once: the log cuts it once and counts what it leaves out.
void TestSipEngine::longStackLinesReachTheLogWhole()
{
    const quint16 port = FreeUdpPort();
    RecordingCommunicator communicator;
    CPJSIPWrapper wrapper(&communicator, 3);
    QVERIFY(wrapper.AddSignallingPoint({QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port)}, "SIP.long"));
    const QByteArray text(3000, 'n');
    // The newline ends the line. It is missing from the expected text, as the log keeps lines
    // without it.
    su_llog(nua_log, 1, "long line: %s\n", text.constData());
    // No newline yet: this part has to be held back until the next call completes the line.
    // Passing it on at once would give two log entries instead of one.
    su_llog(nua_log, 1, "in pieces: %s", text.constData());
    su_llog(nua_log, 1, "%s\n", text.constData());
    // contains on a string list compares whole elements, unlike Logged, so a line that was cut or
    // had something added would not be found.
    QVERIFY(communicator.lines.contains(QStringLiteral("long line: ") + QString::fromLatin1(text)));
    // The joined line has 6011 characters, 11 for the prefix and twice 3000, so the held text has
    // to grow beyond what one call brought.
    QVERIFY(communicator.lines.contains(QStringLiteral("in pieces: ") + QString::fromLatin1(text + text)));
    wrapper.Shutdown();
}

// The .moc file after this line holds the meta-object code of the test class. It has to be
// included because a class with Q_OBJECT is defined in a .cpp file here; without it the program
// does not link.
ZEDI_TEST_GUILESS_MAIN(TestSipEngine)
#include "tst_sipengine.moc"
