/*
 * Checks how an ED-137 radio station selects, shows and reports its four subchannels, which can
 * have separate receive and transmit addresses. Selection rests on time stamps kept as properties
 * of the standby sub-buttons: setStandby writes them, the active-subchannel look-ups compare them,
 * and switchToNextAvailableSubchannel moves on from the result. Session states enter through a map
 * that updateStandbyStatus turns into station and button states. Status reports enter through
 * setCalledStatus, which feeds a table and a derived station status. Each test builds its own
 * station, so selections and statuses do not carry over between tests.
 */
#include "zurvradioed137buttonbase.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"
#include "zurvradiostationed137.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include <algorithm>
#include <memory>

using Station = ZURVRadioStationEd137;

namespace {

// Passed in place of a subchannel number to address the station as a whole; the change signal then
// reports subchannel -1.
const uint Whole = uint(-1);

QStringList addresses(const QString &pattern)
{
    // "ab-d": addresses for subchannels 0, 1 and 3; "-" for none.
    QStringList list;
    // The position in the pattern becomes the subchannel number. "-b" gives an empty address for 0
    // and a real one for 1, while 2 and above lie outside the list. An empty pattern gives an
    // empty list.
    for (QChar c : pattern)
        list << (c == '-' ? QString() : QString("sip:%1@127.0.0.1").arg(c));
    return list;
}

// The same letter in both patterns gives the same address, so a radio can be made to appear in one
// direction or in both.
std::unique_ptr<Station> station(const QString &rx, const QString &tx)
{
    auto s = std::make_unique<Station>();
    s->setChannelID(7);
    s->setRxAddrList(addresses(rx));
    s->setTxAddrList(addresses(tx));
    return s;
}

// Puts the station in session with the given subchannel session keys active.
void startSession(Station &s, const QList<uint> &keys)
{
    // The states go straight into the station's own map, so updateStandbyStatus has to follow to
    // bring the station and its sub-buttons in line with them.
    for (uint key : keys)
        s.subchannelStatesForUpdate()[key] = ZURV::LogicS;
    s.updateStandbyStatus();
}

// Plain integers in subchannel order, so that one comparison covers all standby sub-buttons and a
// failure names the first differing index.
QList<int> standbyStates(const Station &s)
{
    QList<int> states;
    for (ZURVRadioEd137ButtonBase *b : s.standbyButtons())
        states << int(b->logicState());
    return states;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table for the test of the same name and is not run as a test itself.
class TestZurvRadioStationEd137Subchannels : public QObject
{
    Q_OBJECT
private slots:
    void newStation();
    void selectionByStamps();
    void stampsUseMonotonicClock();
    void justUsedLastsUnder100ms();
    void availability();
    void switchToNextAvailable_data();
    void switchToNextAvailable();
    void updateStandbyStatusFollowsSessions();
    void setStandbyLogAndMainChannelWarning();
    void idleKeepsSelection();
    void calledStatus_data();
    void calledStatus();
    void calledStatusQuery();
    void reserveStandbyShowsItsOwnStatus();
    void findCalledIndexes_data();
    void findCalledIndexes();
    void findCalledIndex();
};

void TestZurvRadioStationEd137Subchannels::newStation()
{
    Station s;
    QCOMPARE(s.activeSubchannelId(), 0);
    QCOMPARE(s.activeSubchannelIdRx(), 0);
    QCOMPARE(s.channelsAvailable(), 0);
    QVERIFY(!s.isThirdChannelAvailable());
    QVERIFY(!s.isEnabled());
    QCOMPARE(s.logicState(), ZURV::LogicNone);
    QList<QVariant> cids;
    for (ZURVRadioEd137ButtonBase *b : s.standbyButtons())
        cids << b->property("radiocid");
    // The list position and the radiocid agree, which is what lets the other tests use
    // standbyButton(i) as subchannel i.
    QCOMPARE(cids, (QList<QVariant>{0, 1, 2, 3}));
    // The start value 1 against 0 makes subchannel 0 the selected one before anybody has chosen.
    // The receive stamp of -1 goes with receive following transmit for as long as no receive
    // choice was made.
    QCOMPARE(s.standbyButton(0)->property("radioatime").toLongLong(), 1);
    QCOMPARE(s.standbyButton(1)->property("radioatime").toLongLong(), 0);
    QCOMPARE(s.standbyButton(0)->property("radioatimerx").toLongLong(), -1);
    // No other sub-button takes part in the subchannel searches.
    QVERIFY(!s.mainButton()->property("radiocid").isValid());
    QVERIFY(!s.configButton()->property("radiocid").isValid());
}

void TestZurvRadioStationEd137Subchannels::selectionByStamps()
{
    auto s = station("abcd", "abcd");
    // The second argument is the direction: 2 for transmit, 1 for receive, 0 for both. The third
    // tells whether the choice is stamped and so becomes the selection.
    s->setStandby(2, 2, true);
    QCOMPARE(s->activeSubchannelId(), 2);
    QCOMPARE(s->activeSubchannelIdRx(), 2); // receive follows transmit until chosen itself
    s->setStandby(1, 1, true);
    QCOMPARE(s->activeSubchannelIdRx(), 1);
    QCOMPARE(s->activeSubchannelId(), 2);

    // Equal times: the lower subchannel counts.
    const qint64 old = s->standbyButton(2)->property("radioatime").toLongLong() - 5000;
    // The three stamps are made equal but must stay above the initial 1 of subchannel 0, otherwise
    // 0 would win instead of the lowest of the tied ones.
    for (int i : {1, 2, 3})
        s->standbyButton(i)->setProperty("radioatime", old);
    QCOMPARE(s->activeSubchannelId(), 1);

    // Selections made one right after the other: the last one counts, whatever its index.
    for (int i : {3, 2, 1, 0, 2}) {
        // These calls can fall within the same millisecond. If 0 and the final 2 got equal stamps,
        // the tie rule above would leave 0 selected, so a later choice needs a strictly higher
        // stamp.
        s->setStandby(uchar(i), 2, true);
        QCOMPARE(s->activeSubchannelId(), i);
    }

    // A stamp of both directions at once.
    s->setStandby(3, 0, true);
    QCOMPARE(s->activeSubchannelId(), 3);
    QCOMPARE(s->activeSubchannelIdRx(), 3);
    // Without stamp nothing is selected.
    s->setStandby(0, 0, false);
    QCOMPARE(s->activeSubchannelId(), 3);
    // An index that no standby sub-button carries changes nothing.
    QSignalSpy log(s.get(), &Station::logmsg);
    // A setStandby call that finds its sub-button logs a message, so an empty log shows that this
    // one stopped before doing anything.
    s->setStandby(9, 0, true);
    QCOMPARE(log.count(), 0);
    QCOMPARE(s->activeSubchannelId(), 3);
}

void TestZurvRadioStationEd137Subchannels::stampsUseMonotonicClock()
{
    auto s = station("ab", "ab");
    // Reading the same clock before and after the call gives exact bounds for the stamp, with no
    // tolerance for slow machines.
    const qint64 before = Station::selectionClockMs();
    s->setStandby(1, 2, true);
    const qint64 after = Station::selectionClockMs();
    const qint64 stamp = s->standbyButton(1)->property("radioatime").toLongLong();
    QVERIFY(stamp >= before && stamp <= after);
    // The clock only moves forward and is not the wall clock, which may be set back.
    QVERIFY(qAbs(stamp - QDateTime::currentMSecsSinceEpoch()) > 1000);
}

void TestZurvRadioStationEd137Subchannels::justUsedLastsUnder100ms()
{
    auto s = station("ab", "ab");
    QVERIFY(!s->isSubchannelJustUsed(1, false));
    QElapsedTimer sinceStamp;
    // Started before the stamp is made, so the elapsed time is at least the age of the stamp. That
    // makes it usable both as an upper bound for "still recent" and for the minimum duration
    // checked at the end.
    sinceStamp.start();
    s->setStandby(1, 2, true);
    const bool justUsed = s->isSubchannelJustUsed(1, false);
    // The answer was taken before the time is read. Less than 90 ms here therefore means the stamp
    // was younger than 100 ms when it was asked about.
    if (sinceStamp.elapsed() < 90) // unless the machine stalled right here
        QVERIFY(justUsed);
    QVERIFY(!s->isSubchannelJustUsed(1, true)); // only the transmit side was stamped
    // No standby sub-button has index 7, so there is no stamp and the answer is no.
    QVERIFY(!s->isSubchannelJustUsed(7, false));
    QTRY_VERIFY_WITH_TIMEOUT(!s->isSubchannelJustUsed(1, false), TestSupport::ScaledMs(1000));
    // 99 rather than 100 leaves room for the two clocks rounding to whole milliseconds
    // differently.
    QVERIFY2(sinceStamp.elapsed() >= 99, qPrintable(QString::number(sinceStamp.elapsed())));
}

void TestZurvRadioStationEd137Subchannels::availability()
{
    // Subchannel 0 can receive, 1 can transmit, 2 can receive again and 3 has no address. The
    // transmit list ends after 1, so the short list is covered as well as the empty entry.
    auto s = station("a-c", "-b");
    QVERIFY(s->isSubchannelAvailable(0, true));
    QVERIFY(!s->isSubchannelAvailable(0, false));
    QVERIFY(s->isSubchannelAvailable(1, false));
    QVERIFY(!s->isSubchannelAvailable(7, true)); // outside the lists: no address
    QVERIFY(!s->isSubchannelAvailable(-2, true));
    QVERIFY(s->isSubchannelAvailable(-1, true)); // the active receive subchannel, 0
    // Transmit is on subchannel 0 too, but that one has no transmit address.
    QVERIFY(!s->isSubchannelAvailable(-1, false));
    QVERIFY(s->isChannelAvailable(0));
    QVERIFY(s->isChannelAvailable(1));
    QVERIFY(s->isChannelAvailable(2));
    QVERIFY(!s->isChannelAvailable(3));
    // Of the negative numbers, -1 stands for the active subchannel; others are simply not
    // available.
    QVERIFY(!s->isChannelAvailable(-5));
    // An address in one direction is enough to be counted: 0, 1 and 2 make three.
    QCOMPARE(s->channelsAvailable(), 3);
    QVERIFY(s->isThirdChannelAvailable());
    // -1 looks at the active subchannel of each direction.
    s->setStandby(1, 2, true);
    // Receive has followed transmit to subchannel 1, which has no receive address. The transmit
    // address alone makes the channel available.
    QVERIFY(s->isChannelAvailable(-1));
    QVERIFY(s->isSubchannelAvailable(-1, false));
}

void TestZurvRadioStationEd137Subchannels::switchToNextAvailable_data()
{
    QTest::addColumn<QString>("rx");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QList<int>>("transmitStamps"); // made in this order before switching
    QTest::addColumn<QList<int>>("unavailable");    // subchannels reported as status 1
    QTest::addColumn<bool>("isRx");
    QTest::addColumn<QList<bool>>("answers");       // of consecutive calls
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("otherDirection");

    QTest::newRow("two radios: on to the reserve")
        << "ab" << "ab" << QList<int>() << QList<int>() << false << QList<bool>{true} << 1 << 1;
    // The first call goes from 0 to 1 and the second back to 0. Subchannel 0 still has its initial
    // stamp, so the 100 ms rule does not hold it back.
    QTest::newRow("at once back to the main radio, its time is old")
        << "ab" << "ab" << QList<int>() << QList<int>() << false << QList<bool>{true, true} << 0 << 0;
    // Subchannel 0 is reported unavailable between the two calls. The second call finds no other
    // candidate, answers false and leaves 1 selected.
    QTest::newRow("not back while the main radio is unavailable")
        << "ab" << "ab" << QList<int>() << QList<int>{0} << false << QList<bool>{true, false} << 1 << 1;
    // Subchannel 1 has a receive address but no transmit address, so a transmit switch has nowhere
    // to go.
    QTest::newRow("the only transmitter is never offered to itself")
        << "ab" << "a" << QList<int>() << QList<int>() << false << QList<bool>{false} << 0 << 0;
    QTest::newRow("active without address, one other has one")
        << "--c" << "--c" << QList<int>() << QList<int>() << false << QList<bool>{true} << 2 << 2;
    // The stamps leave 0 active with 1 chosen just before it. The search starts at 1, passes over
    // it as just used and ends at 2.
    QTest::newRow("a radio chosen less than 100 ms ago is skipped")
        << "abc" << "abc" << QList<int>{1, 0} << QList<int>() << false << QList<bool>{true} << 2 << 2;
    // A receive switch stamps the receive side, which ends its following of transmit; transmit
    // stays on 0.
    QTest::newRow("receive moves alone")
        << "ab" << "ab" << QList<int>() << QList<int>() << true << QList<bool>{true} << 1 << 0;
    QTest::newRow("wraps round from the last radio")
        << "abcd" << "abcd" << QList<int>{3} << QList<int>() << false << QList<bool>{true} << 0 << 0;
}

void TestZurvRadioStationEd137Subchannels::switchToNextAvailable()
{
    QFETCH(QString, rx);
    QFETCH(QString, tx);
    QFETCH(QList<int>, transmitStamps);
    QFETCH(QList<int>, unavailable);
    QFETCH(bool, isRx);
    QFETCH(QList<bool>, answers);
    QFETCH(int, active);
    QFETCH(int, otherDirection);

    auto s = station(rx, tx);
    QElapsedTimer sinceStamps;
    sinceStamps.start();
    // The order matters: the last entry becomes the active subchannel, the earlier ones are merely
    // recent.
    for (int i : transmitStamps)
        s->setStandby(uchar(i), 2, true);
    QList<bool> got;
    for (int call = 0; call < answers.size(); ++call) {
        // Reported after the first call, so that this call still moves away from subchannel 0 with
        // every radio available.
        if (call == 1) {
            for (int i : unavailable)
                s->setCalledStatus(1, uint(i), isRx);
        }
        got << s->switchToNextAvailableSubchannel(isRx);
    }
    // Checked after the switching so that the measured time covers all of it. Beyond 90 ms a stamp
    // may have passed the 100 ms limit and the expected answers would no longer hold. Rows without
    // stamps do not depend on this.
    if (!transmitStamps.isEmpty() && sinceStamps.elapsed() >= 90)
        QSKIP("the machine stalled for 90 ms; the stamps are no longer recent");
    QCOMPARE(got, answers);
    QCOMPARE(isRx ? s->activeSubchannelIdRx() : s->activeSubchannelId(), active);
    QCOMPARE(isRx ? s->activeSubchannelId() : s->activeSubchannelIdRx(), otherDirection);
}

void TestZurvRadioStationEd137Subchannels::updateStandbyStatusFollowsSessions()
{
    auto s = station("abcd", "abcd");
    s->setStandbySwitch(true);
    // Only zeros: idle.
    s->subchannelStatesForUpdate()[0] = ZURV::LogicNone;
    // Entries with state zero count like missing ones, so a map that is not empty can still mean
    // idle.
    s->subchannelStatesForUpdate()[1001] = ZURV::LogicNone;
    s->updateStandbyStatus();
    QCOMPARE(s->logicState(), ZURV::LogicNone);
    QCOMPARE(standbyStates(*s), (QList<int>{0, 0, 0, 0}));

    // Transmit on subchannel 2, receive on 1: in session the choice shows.
    s->setStandby(2, 2, true);
    s->setStandby(1, 1, true);
    // A single receive session is enough to put the whole station in session and to show the
    // transmit choice on subchannel 2 as well.
    startSession(*s, {Station::subchannelKey(1, true)});
    QCOMPARE(s->logicState(), ZURV::LogicS);
    // LogicM marks the transmitting subchannel and LogicWM one that is used for receiving alone.
    QCOMPARE(standbyStates(*s), (QList<int>{0, int(ZURV::LogicWM), int(ZURV::LogicM), 0}));
    QVERIFY(s->rxButton()->mainChannelWarning); // the main radio does not transmit

    // Transmit and receive on the same radio show as transmitting.
    s->setStandby(1, 0, true);
    s->updateStandbyStatus();
    QCOMPARE(standbyStates(*s), (QList<int>{0, int(ZURV::LogicM), 0, 0}));

    // All sessions over: idle again, the selection stays.
    s->subchannelStatesForUpdate()[Station::subchannelKey(1, true)] = ZURV::LogicNone;
    // The ended session stays in the map with state zero. The update clears the button states but
    // not the stamps, which is why subchannel 1 is still active below.
    s->updateStandbyStatus();
    QCOMPARE(s->logicState(), ZURV::LogicNone);
    QCOMPARE(standbyStates(*s), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(s->activeSubchannelId(), 1);
}

void TestZurvRadioStationEd137Subchannels::setStandbyLogAndMainChannelWarning()
{
    auto s = station("ab", "ab");
    s->setStandbySwitch(true);
    QSignalSpy log(s.get(), &Station::logmsg);
    s->setStandby(1, 2, true); // outside a session the sub-button stays idle
    // The message holds the three arguments as numbers and then whether the sub-button was lit.
    QCOMPARE(log.takeFirst().at(0).toString(), QString("setStandby(1,2,1)->btn off"));
    QVERIFY(!s->rxButton()->mainChannelWarning);

    startSession(*s, {0});
    // Drops whatever was logged while the session started, so that takeFirst returns the message
    // of the next call.
    log.clear();
    // Subchannel 1 has the newer transmit stamp, yet this unstamped call lights sub-button 0: what
    // is shown follows the arguments, not the stamps.
    s->setStandby(0, 2, false);
    QCOMPARE(log.takeFirst().at(0).toString(), QString("setStandby(0,2,0)->btn on"));
    QCOMPARE(s->standbyButton(0)->logicState(), ZURV::LogicM);
    QVERIFY(!s->rxButton()->mainChannelWarning); // the main radio transmits
    // The default -5 is no status used here, so it tells a stored 0 from a missing entry.
    QCOMPARE(s->calledStatusTable().value(0, -5), 0); // the look-up made the entry

    // The main radio transmits but is unavailable.
    s->setCalledStatus(1, 0, false);
    // The mark is worked out in setStandby, so the call is repeated after each status report
    // before the mark is checked.
    s->setStandby(0, 2, false);
    QVERIFY(s->rxButton()->mainChannelWarning);
    s->setCalledStatus(0, 0, false);
    s->setStandby(0, 2, false);
    QVERIFY(!s->rxButton()->mainChannelWarning);

    // Only receiving on the main radio.
    s->setStandby(0, 1, false);
    QCOMPARE(s->standbyButton(0)->logicState(), ZURV::LogicWM);
    QVERIFY(s->rxButton()->mainChannelWarning);

    // With the standby sub-buttons hidden the mark is left as it is.
    s->setStandbySwitch(false);
    // With the sub-buttons shown, this same call cleared the mark earlier; here the mark set by
    // the receive-only choice has to survive.
    s->setStandby(0, 2, false);
    QVERIFY(s->rxButton()->mainChannelWarning);
}

void TestZurvRadioStationEd137Subchannels::idleKeepsSelection()
{
    auto s = station("abc", "abc");
    s->setStandbySwitch(true);
    s->setSelcal(true);
    s->setStandby(2, 0, true);
    startSession(*s, {2});
    QCOMPARE(s->standbyButton(2)->logicState(), ZURV::LogicM);
    const qint64 stamp = s->standbyButton(2)->property("radioatime").toLongLong();

    // State 3 only stores the state.
    s->setLogicState(ZURV::LogicS);
    QCOMPARE(s->standbyButton(2)->logicState(), ZURV::LogicM);

    // Each sub-button is first taken out of idle, so that the checks below can tell a real reset
    // from a state that was idle all along.
    s->mainButton()->setLogicState(ZURV::LogicM);
    s->rxButton()->setLogicState(ZURV::LogicM);
    s->txButton()->setLogicState(ZURV::LogicS);
    s->selcalButton()->setSelcalOn(true);
    // Watches that SELCAL being switched off by the station is not reported as if the user had
    // clicked it.
    QSignalSpy selcalClicked(s.get(), &Station::radioSelcalClicked);
    s->setLogicState(ZURV::LogicNone);
    QCOMPARE(standbyStates(*s), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(s->mainButton()->logicState(), ZURV::LogicNone);
    QCOMPARE(s->rxButton()->logicState(), ZURV::LogicNone);
    QCOMPARE(s->txButton()->logicState(), ZURV::LogicNone);
    QVERIFY(!s->selcalButton()->selcalOn());
    QCOMPARE(selcalClicked.count(), 0);
    // The unchanged stamp is the reason the selection outlives the session: the active subchannel
    // is derived from it.
    QCOMPARE(s->standbyButton(2)->property("radioatime").toLongLong(), stamp);
    QCOMPARE(s->activeSubchannelId(), 2);
    QCOMPARE(s->activeSubchannelIdRx(), 2);
}

void TestZurvRadioStationEd137Subchannels::calledStatus_data()
{
    QTest::addColumn<QString>("rx");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QStringList>("reports"); // "status:subchannel:t|r"
    QTest::addColumn<QStringList>("emitted"); // "status,previous,subchannel,rx"
    QTest::addColumn<int>("station");

    // Radio 1 is still available, so the report is signalled for subchannel 0 and the station
    // status stays 0.
    QTest::newRow("one of two radios unavailable")
        << "" << "ab" << QStringList{"1:0:t"} << QStringList{"1,0,0,0"} << 0;
    // The reserve subchannels without an address do not hold the station available.
    QTest::newRow("both radios unavailable")
        << "" << "ab" << QStringList{"1:0:t", "1:1:t"} << QStringList{"1,0,0,0", "1,0,1,0", "1,0,-1,0"} << 1;
    // Each change of the station status is signalled after the subchannel change that caused it,
    // with -1 as subchannel. The third report brings radio 1 back and with it the station.
    QTest::newRow("one comes back")
        << "" << "ab" << QStringList{"1:0:t", "1:1:t", "0:1:t"}
        << QStringList{"1,0,0,0", "1,0,1,0", "1,0,-1,0", "0,1,1,0", "0,1,-1,0"} << 0;
    QTest::newRow("four radios need all four")
        << "" << "abcd" << QStringList{"1:0:t", "1:1:t", "1:2:t"} << QStringList{"1,0,0,0", "1,0,1,0", "1,0,2,0"}
        << 0;
    // After two reports each direction still has one available radio. The third takes the last
    // transmitter away, and the station turns unavailable although receive on subchannel 0 was not
    // reported.
    QTest::newRow("receive and transmit sides")
        << "ab" << "ab" << QStringList{"1:0:t", "1:1:r", "1:1:t"}
        << QStringList{"1,0,0,0", "1,0,1,1", "1,0,1,0", "1,0,-1,0"} << 1;
    QTest::newRow("same status twice: once")
        << "" << "ab" << QStringList{"2:1:t", "2:1:t"} << QStringList{"2,0,1,0"} << 0;
    // With one address in the list a report for it is taken as a report for the station: the
    // signal carries -1 and the table is left alone.
    QTest::newRow("single radio: the station as a whole")
        << "" << "a" << QStringList{"2:0:t"} << QStringList{"2,0,-1,0"} << 2;
    QTest::newRow("single radio, receive side")
        << "a" << "" << QStringList{"1:0:r"} << QStringList{"1,0,-1,1"} << 1;
    QTest::newRow("the station directly")
        << "" << "ab" << QStringList{"4:-1:r"} << QStringList{"4,0,-1,1"} << 4;
    QTest::newRow("subchannel without address: ignored")
        << "ab" << "ab" << QStringList{"1:2:t", "1:3:r", "1:7:t"} << QStringList() << 0;
}

void TestZurvRadioStationEd137Subchannels::calledStatus()
{
    QFETCH(QString, rx);
    QFETCH(QString, tx);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, emitted);
    QFETCH(int, station);

    // The fetched column named station hides the helper function, so the helper needs the leading
    // colons.
    auto s = ::station(rx, tx);
    // Compared again at the end when the expected signals all concern the station. That includes
    // rows expecting no signal, as all_of is true for an empty list.
    const QHash<uint, int> tableBefore = s->calledStatusTable();
    QSignalSpy changed(s.get(), &Station::calledStatusChanged);
    for (const QString &report : reports) {
        const QStringList f = report.split(':');
        const int sub = f[1].toInt();
        s->setCalledStatus(f[0].toInt(), sub < 0 ? Whole : uint(sub), f[2] == "r");
    }
    QStringList got;
    // The arguments arrive as variants; toInt turns the direction flag into 0 or 1 to match the
    // row text.
    for (const auto &args : changed)
        got << QString("%1,%2,%3,%4").arg(args[0].toInt()).arg(args[1].toInt()).arg(args[2].toInt()).arg(args[3].toInt());
    QCOMPARE(got, emitted);
    QCOMPARE(s->stationCalledStatus(), station);
    QCOMPARE(s->property("addressstatus").toInt(), station);
    QCOMPARE(s->calledStatus(Whole, false), station);

    // The station form leaves the table alone, and so do the ignored reports.
    if (std::all_of(emitted.cbegin(), emitted.cend(), [](const QString &x) { return x.contains(",-1,"); }))
        QCOMPARE(s->calledStatusTable(), tableBefore);
    // Every sub-button shows the station's unavailability; standby 1 keeps the station's.
    if (station == 1) {
        QCOMPARE(s->mainButton()->addressStatus, 1);
        QCOMPARE(s->mainButton()->property("addressstatus").toInt(), 1);
        QCOMPARE(s->standbyButton(0)->property("addressstatus").toInt(), 1);
        QCOMPARE(s->configButton()->property("addressstatus").toInt(), 1);
    }
}

void TestZurvRadioStationEd137Subchannels::calledStatusQuery()
{
    auto s = station("ab", "ab");
    s->setCalledStatus(-1, 1, false); // unknown
    QCOMPARE(s->calledStatusTable().value(1), -1);
    s->setCalledStatus(5, Whole, false);
    QCOMPARE(s->calledStatus(Whole, false), 5);
    // The stored -1 is not returned to the caller; an unknown status gives way to the station's 5.
    QCOMPARE(s->calledStatus(1, false), 5); // unknown: the station's
    QCOMPARE(s->calledStatus(1, true), 5);  // no entry: the station's
    // A subchannel report derives the station status anew.
    s->setCalledStatus(3, 1, false);
    // The report for subchannel 1 replaces the 5 set directly: with radio 0 not unavailable the
    // station goes to 0, and the receive query without an entry now follows that 0.
    QCOMPARE(s->calledStatus(1, false), 3);
    QCOMPARE(s->stationCalledStatus(), 0);
    QCOMPARE(s->calledStatus(1, true), 0);
    QCOMPARE(s->calledStatus(Whole, true), s->stationCalledStatus());
}

void TestZurvRadioStationEd137Subchannels::reserveStandbyShowsItsOwnStatus()
{
    auto s = station("abc", "abc");
    s->setStandbySwitch(true);
    ZURVRadioEd137ButtonBase *reserve = s->standbyButton(1);
    // A session and running voice make the sub-button alert first; otherwise the later check would
    // pass without the status having any effect.
    reserve->setLogicState(ZURV::LogicS);
    reserve->setMediaOn(true, false, false);
    QVERIFY(reserve->alerting());

    s->setCalledStatus(1, 1, false);
    QCOMPARE(reserve->addressStatus, 1);
    QCOMPARE(reserve->property("addressstatus").toInt(), 1);
    QVERIFY(!reserve->alerting()); // an unavailable radio shows no voice
    QCOMPARE(s->standbyButton(2)->property("addressstatus").toInt(), 0);
    QCOMPARE(s->standbyButton(0)->addressStatus, 0);

    // A receive report does not touch the standby sub-buttons' transmit status.
    s->setCalledStatus(1, 2, true);
    QCOMPARE(s->standbyButton(2)->addressStatus, 0);
    s->setCalledStatus(4, 2, false);
    QCOMPARE(s->standbyButton(2)->addressStatus, 4);
    // The member keeps the exact status 4, while the sub-button's property changes for
    // unavailability, status 1, and stays 0 here.
    QCOMPARE(s->standbyButton(2)->property("addressstatus").toInt(), 0);
}

void TestZurvRadioStationEd137Subchannels::findCalledIndexes_data()
{
    const QString a = "sip:radio@127.0.0.1";
    const QString b = "sip:other@127.0.0.1";
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVector<int>>("positions");

    // Positions 0 and 3 hold the bare address, 2 the same one with the port and 1 a different
    // radio.
    const QStringList mixed{a, b, a + ":5060", a};
    QTest::newRow("with the default port: both forms, the earlier one too")
        << mixed << a + ":5060" << QVector<int>{0, 2, 3};
    // The match is one-sided: an address with port 5060 also finds bare entries, but a bare
    // address does not find position 2.
    QTest::newRow("without port: exactly that") << mixed << a << QVector<int>{0, 3};
    QTest::newRow("once") << mixed << b << QVector<int>{1};
    QTest::newRow("default port added to a bare entry") << mixed << b + ":5060" << QVector<int>{1};
    QTest::newRow("other port") << mixed << a + ":5070" << QVector<int>{};
    QTest::newRow("absent") << mixed << "sip:none@127.0.0.1" << QVector<int>{};
    QTest::newRow("empty address matches no unconfigured slot") << QStringList{a} << "" << QVector<int>{};
}

void TestZurvRadioStationEd137Subchannels::findCalledIndexes()
{
    QFETCH(QStringList, list);
    QFETCH(QString, address);
    QFETCH(QVector<int>, positions);
    Station s;
    s.setTxAddrList(list);
    QCOMPARE(s.findCalledIndexes(address, false), positions);
    // The same address is present in the transmit list, so an empty result shows that the
    // directions are searched separately.
    QCOMPARE(s.findCalledIndexes(address, true), QVector<int>{}); // the receive list is empty
    s.setRxAddrList(list);
    QCOMPARE(s.findCalledIndexes(address, true), positions);
}

void TestZurvRadioStationEd137Subchannels::findCalledIndex()
{
    auto s = station("abc", "cd");
    const QString c = "sip:c@127.0.0.1";
    bool isRx = false;
    // The address is in both lists, at 2 for receive and 0 for transmit. The result 2 with isRx
    // true shows that receive is searched first.
    QCOMPARE(s->findCalledIndex(c, isRx), 2);
    QVERIFY(isRx);
    QCOMPARE(s->findCalledIndex("sip:d@127.0.0.1", isRx), 1);
    QVERIFY(!isRx);
    // Set to true beforehand to show that a failed search resets the flag.
    isRx = true;
    // Unlike findCalledIndexes, this look-up does not match an address with the default port to a
    // bare entry.
    QCOMPARE(s->findCalledIndex(c + ":5060", isRx), -1);
    QVERIFY(!isRx);
    QCOMPARE(s->findCalledIndex(QString(), isRx), -1);
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included below, after the class.
ZEDI_TEST_MAIN(TestZurvRadioStationEd137Subchannels)
#include "tst_zurvradiostationed137subchannels.moc"
