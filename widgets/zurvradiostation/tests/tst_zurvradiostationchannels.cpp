/*
 * Drives real ZURVRadioStation objects through their setters, and in places through
 * channelStatusTable directly, then checks which subchannel counts as active and what the
 * sub-buttons show. Each test builds its own station, gives it channels, reports standby,
 * sessionless or called status, and reads the answers and signals back. In the session state
 * LogicS the standby reports choose the active channel; while idle the sessionless reports do.
 * Channels have to be set before anything is reported, because setting them rebuilds the table and
 * loses the reports. The exact answers are cached per direction, so several tests ask the same
 * question twice or change something between two questions.
 */
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>

namespace {

// The keys are sorted so that a comparison with a literal list does not depend on the table's own
// order.
QList<uint> sortedKeys(const ZURVRadioStation &s)
{
    QList<uint> keys = s.channelStatusTable.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The position in the result is the subchannel index, so {0, LogicM, 0, 0} says that the second
// choice alone is lit. The enum values become int to let one list comparison cover the whole row.
QList<int> standbyStates(const ZURVRadioStation &s)
{
    QList<int> states;
    for (ZURVRadioButtonBase *b : s.standbyButtons())
        states << int(b->logicState());
    return states;
}

// Reads the dynamic property that the style uses, not the addressStatus member. toInt() also gives
// 0 for a property that was never set, so a 0 here does not prove that a status was written.
QList<int> standbyAddressStatus(const ZURVRadioStation &s)
{
    QList<int> statuses;
    for (ZURVRadioButtonBase *b : s.standbyButtons())
        statuses << b->property("addressstatus").toInt();
    return statuses;
}

// A station with the receive and transmit lists 7, 9 (two subchannels).
void twoChannels(ZURVRadioStation &s)
{
    // Each setter writes the same slot of both lists: setChannelID slot 0, setChannelID2 slot 1.
    s.setChannelID(7);
    s.setChannelID2(9);
}

// What the GUI's channel object does with a sessionless report.
void reportSessionless(ZURVRadioStation &s, uint id, qint64 time, quint8 flags)
{
    // operator[] adds an entry for an id the table lacks, so pass only ids that the station
    // already carries.
    RadioChannelStatus &entry = s.channelStatusTable[id];
    entry.seslessValid = true;
    entry.seslessTime = time;
    entry.seslessFlags = flags;
    // The write above goes past the station's setters, so both cached answers are marked stale by
    // hand. Without this, activeSubchannelId(true) could go on returning the channel chosen before
    // the report.
    s.activeTxDirty = true;
    s.activeRxDirty = true;
}

// Takes the first argument of each recorded signal as text, so the spied signal needs at least one
// argument.
QStringList messages(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &args : spy)
        lines << args.at(0).toString();
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared, except that exactAnswerCachedAlone_data
// only supplies rows for the test of that name. The class has no members, so any slot can also run
// alone.
class TestZurvRadioStationChannels : public QObject
{
    Q_OBJECT
private slots:
    void newStationHasNoChannel();
    void channelIdsBuildListsAndTable();
    void availability();
    void exactAnswerCachedAlone_data();
    void exactAnswerCachedAlone();
    void rebuildMarksCachesStale();
    void latestStandbyReportWins();
    void standbySidesSeparately();
    void standbyForUnknownChannelDoesNothing();
    void sessionlessChoiceAndMarks();
    void calledStatusPerChannel();
    void calledStatusOfSingleChannelStation();
    void calledStatusMovesActiveChannel();
    void standbyButtonUnavailableOnlyWithBothSides();
    void idleEndsStandbySelection();
    void liStatusAndBestSignalIndex();
};

// An unused slot holds 0, and the lists have four slots from the start. Questions for an id
// therefore answer 0 when there is no channel, and questions for an index answer -1.
void TestZurvRadioStationChannels::newStationHasNoChannel()
{
    ZURVRadioStation s;
    QCOMPARE(s.rxChannels, (QVector<uint>{0, 0, 0, 0}));
    QCOMPARE(s.txChannels, (QVector<uint>{0, 0, 0, 0}));
    QVERIFY(s.channelStatusTable.isEmpty());
    QCOMPARE(s.activeSubchannelId(true), 0u);
    QCOMPARE(s.activeSubchannelId(false), 0u);
    QCOMPARE(s.activeSubchannelIdRx(false, false), 0u);
    QCOMPARE(s.activeSubchannelIndex(), -1);
    QCOMPARE(s.activeSubchannelIndexRx(), -1);
    QVERIFY(s.isNoActiveChannel() && s.isNoActiveChannelRx());
    QVERIFY(!s.isFirstChannelActive() && !s.isFirstChannelActiveRx());
    // The sessionless variants answer true on an empty station, the opposite of the plain ones
    // above, so one cannot stand in for the other.
    QVERIFY(s.isFirstChannelActive_Sessionless() && s.isFirstChannelActiveRx_Sessionless());
    // Index -1 asks about the active channel instead of a fixed slot; with none active it is
    // unavailable like the rest.
    for (int index : {-1, 0, 1, 2, 3}) {
        QVERIFY(!s.isChannelAvailable(index));
        QVERIFY(!s.isSubchannelAvailable(index, true));
        QVERIFY(!s.isSubchannelAvailable(index, false));
    }
    QVERIFY(!s.isThirdChannelAvailable());
    QVERIFY(!s.isMultichannel() && !s.isMultichannelRx());
    // Id 0 asks for the status of the station as a whole.
    QCOMPARE(s.calledStatus(0), 0);
}

void TestZurvRadioStationChannels::channelIdsBuildListsAndTable()
{
    ZURVRadioStation s;
    twoChannels(s);
    QCOMPARE(s.rxChannels, (QVector<uint>{7, 9, 0, 0}));
    QCOMPARE(s.txChannels, (QVector<uint>{7, 9, 0, 0}));
    QCOMPARE(sortedKeys(s), (QList<uint>{7, 9}));
    QVERIFY(s.isMultichannel() && s.isMultichannelRx());
    QCOMPARE(s.channelID(), 7u);
    QCOMPARE(s.channelID2(), 9u);
    // The start values carry meaning: seslessTime -1 goes with no sessionless report, and
    // txActiveTime 0 with a channel never activated. A channel put into standby gets txActiveTime
    // -1 instead, which is treated differently when the active one is chosen.
    const RadioChannelStatus entry = s.channelStatusTable.value(9);
    QCOMPARE(entry.channelId, 9u);
    QCOMPARE(entry.seslessTime, qint64(-1));
    QVERIFY(entry.powerOn);
    QVERIFY(!entry.seslessValid && !entry.standbyValid);
    QCOMPARE(entry.txActiveTime, qint64(0));

    // The designer's placeholder is stored but configures nothing.
    s.setChannelID2(0xFFFFFFFFu);
    QCOMPARE(s.channelID2(), 0xFFFFFFFFu);
    // Getter and lists now disagree: channelID2() returns 0xFFFFFFFF while slot 1 still carries 9.
    QCOMPARE(s.rxChannels, (QVector<uint>{7, 9, 0, 0}));

    // A rebuild loses what was reported; 0 clears a subchannel.
    s.channelStatusTable[7].calledStatus = 5;
    s.setChannelID2(0);
    QCOMPARE(sortedKeys(s), QList<uint>{7});
    QCOMPARE(s.channelStatusTable.value(7).calledStatus, 0);
    QVERIFY(!s.isMultichannel());

    // Separate lists; an id in both gets one entry.
    s.setRxChannels({7, 9});
    // A short list is filled up with zeros to four slots, but a longer one keeps its length, so 14
    // in the fifth slot still gets a table entry.
    s.setTxChannels({9, 12, 0, 0, 14});
    QCOMPARE(s.rxChannels, (QVector<uint>{7, 9, 0, 0}));
    QCOMPARE(s.txChannels.size(), 5);
    QCOMPARE(sortedKeys(s), (QList<uint>{7, 9, 12, 14}));
    QCOMPARE(s.channelID(), 9u); // the first transmit channel
    QCOMPARE(s.firstAvailableChannelId(ZURVRadioStation::RadioChannelsRx), 7u);
    // With RadioChannelsAll the transmit list goes first: 9 is returned although the receive list
    // starts with 7.
    QCOMPARE(s.firstAvailableChannelId(ZURVRadioStation::RadioChannelsAll), 9u);
}

void TestZurvRadioStationChannels::availability()
{
    ZURVRadioStation s;
    // Slot 0 is filled on the receive side only and slot 1 on the transmit side only.
    // isChannelAvailable accepts a channel on either side, while the second argument of
    // isSubchannelAvailable picks one: true for receive, false for transmit.
    s.setRxChannels({7, 0, 0, 0});
    s.setTxChannels({0, 9, 0, 0});
    QVERIFY(s.isChannelAvailable(0));
    QVERIFY(s.isChannelAvailable(1));
    QVERIFY(!s.isChannelAvailable(2));
    // Only -1 stands for the active channel; other negative indices are simply unavailable.
    QVERIFY(!s.isChannelAvailable(-2));
    QVERIFY(s.isSubchannelAvailable(0, true) && !s.isSubchannelAvailable(0, false));
    QVERIFY(!s.isSubchannelAvailable(1, true) && s.isSubchannelAvailable(1, false));
    QVERIFY(!s.isSubchannelAvailable(7, true)); // past the list
    // One channel per side: each is active.
    QVERIFY(s.isChannelAvailable(-1));
    QVERIFY(s.isSubchannelAvailable(-1, true) && s.isSubchannelAvailable(-1, false));
    QCOMPARE(s.activeSubchannelIndex(), 1);
    QCOMPARE(s.activeSubchannelIndexRx(), 0);
    // "First" is not tied to slot 0: the active transmit channel sits at index 1 and still counts,
    // being the first one configured on its side.
    QVERIFY(s.isFirstChannelActive() && s.isFirstChannelActiveRx());
    QVERIFY(!s.isThirdChannelAvailable());
    // A channel in the fourth slot is enough for isThirdChannelAvailable(), even though slot 2 is
    // empty on both sides.
    s.setChannelID4(13);
    QVERIFY(s.isThirdChannelAvailable());
}

void TestZurvRadioStationChannels::exactAnswerCachedAlone_data()
{
    QTest::addColumn<bool>("exactFirst");
    QTest::newRow("exact first") << true;
    QTest::newRow("non-exact first") << false;
}

void TestZurvRadioStationChannels::exactAnswerCachedAlone()
{
    QFETCH(bool, exactFirst);
    // Idle, two channels, no sessionless report: no channel is active. The non-exact
    // answer falls back to the first channel, whichever question comes first.
    ZURVRadioStation s;
    twoChannels(s);
    // The second round meets whatever the first one left in the cache. If the fallback answer 7
    // were stored, the exact question would then return 7 instead of 0.
    for (int round = 0; round < 2; ++round) {
        if (exactFirst) {
            QCOMPARE(s.activeSubchannelId(true), 0u);
            QCOMPARE(s.activeSubchannelId(false), 7u);
        } else {
            QCOMPARE(s.activeSubchannelId(false), 7u);
            QCOMPARE(s.activeSubchannelId(true), 0u);
        }
    }
    QVERIFY(!s.activeTxDirty); // the exact answer is cached

    // Receive side: receive list empty, two transmit channels.
    ZURVRadioStation r;
    // With no receive channel, a 7 can only come from the transmit list. The second argument true
    // keeps the question on the receive side; false lets it pass on to the transmit side, where a
    // first argument of false allows the fallback to 7.
    r.setTxChannels({7, 9});
    if (exactFirst) {
        QCOMPARE(r.activeSubchannelIdRx(true, true), 0u);
        QCOMPARE(r.activeSubchannelIdRx(true, false), 0u); // the exact transmit answer is 0 too
        QCOMPARE(r.activeSubchannelIdRx(false, false), 7u);
    } else {
        QCOMPARE(r.activeSubchannelIdRx(false, false), 7u);
        QCOMPARE(r.activeSubchannelIdRx(true, false), 0u);
        QCOMPARE(r.activeSubchannelIdRx(true, true), 0u);
    }
    // The receive questions above must not leave their fallback 7 in the transmit cache either.
    QCOMPARE(r.activeSubchannelId(true), 0u);
}

void TestZurvRadioStationChannels::rebuildMarksCachesStale()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    s.setStandby(7, 0, false);
    s.setStandby(9, 0, false);
    // These two questions fill both caches with 9. Without them there would be no old answer for
    // the new lists to displace.
    QCOMPARE(s.activeSubchannelId(true), 9u);
    QCOMPARE(s.activeSubchannelIdRx(true, true), 9u);
    // A new transmit list without 9: the old answer must not survive.
    s.setTxChannels({7, 11});
    QCOMPARE(s.activeSubchannelId(true), 7u);
    s.setRxChannels({12, 13});
    // Neither 12 nor 13 has been reported, so the first of the new receive list is taken.
    QCOMPARE(s.activeSubchannelIdRx(true, true), 12u);
}

// The standby values used in these tests: 0 makes a channel active in both directions, 1 in the
// receive direction only, and 3 in neither. Among the active channels the one reported last is
// chosen, for each direction on its own.
void TestZurvRadioStationChannels::latestStandbyReportWins()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    QSignalSpy changed(&s, &ZURVRadioStation::standbyActiveChanged);
    QSignalSpy log(&s, &ZURVRadioStation::logmsg);
    // Never reported: the first subchannel.
    QCOMPARE(s.activeSubchannelId(true), 7u);

    s.setStandby(7, 0, false);
    // 7 was already the answer as the first subchannel, so its first report changes nothing and no
    // signal is sent.
    QCOMPARE(changed.count(), 0);
    s.setStandby(9, 0, true);
    QCOMPARE(s.activeSubchannelId(true), 9u);
    QCOMPARE(changed.count(), 1);
    // The new pair of ids comes first, then the pair it replaces.
    QCOMPARE(changed.at(0), (QVariantList{9u, 9u, 7u, 7u}));
    // The last field of the log text mirrors the third argument: R for true, a dash for false.
    QVERIFY(messages(log).contains("setStandby(7,0,-)"));
    QVERIFY(messages(log).contains("setStandby(9,0,R)"));
    // The index in brackets counts from 0 and the button number from 1, so index 1 belongs to bt2.
    QVERIFY(messages(log).contains("updStandby(1) bt2 rxtx"));
    QCOMPARE(standbyStates(s), (QList<int>{0, int(ZURV::LogicM), 0, 0}));
    const RadioChannelStatus entry = s.channelStatusTable.value(9);
    QVERIFY(entry.standbyValid);
    QCOMPARE(int(entry.standby), 0);
    QVERIFY(entry.txActiveTime > 0 && entry.rxActiveTime > 0);

    // Reports back to back, many within one millisecond: the later one always counts.
    for (int i = 0; i < 50; ++i) {
        // 7 and 9 take turns so that a tie cannot go unnoticed: if equal time stamps favoured one
        // fixed channel, one of the two checks would fail.
        s.setStandby(7, 0, false);
        QCOMPARE(s.activeSubchannelId(true), 7u);
        s.setStandby(9, 0, false);
        QCOMPARE(s.activeSubchannelId(true), 9u);
    }

    // Drops the changes signalled by the loop, so that the next count covers a single report.
    changed.clear();
    s.setStandby(9, 3, false);
    // 9 leaves the choice and the older activation of 7 takes over. The -1 checked below marks 9
    // as withdrawn.
    QCOMPARE(s.activeSubchannelId(true), 7u);
    QCOMPARE(s.activeSubchannelIdRx(true, true), 7u);
    QCOMPARE(s.channelStatusTable.value(9).txActiveTime, qint64(-1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0), (QVariantList{7u, 7u, 9u, 9u}));
    QCOMPARE(standbyStates(s), (QList<int>{int(ZURV::LogicM), 0, 0, 0}));
    QVERIFY(s.isFirstChannelActive());
    QCOMPARE(s.activeSubchannelIndex(), 0);

    // Both in standby: none active.
    s.setStandby(7, 3, false);
    // Withdrawn channels do not fall back to the first one as never reported channels do: with -1
    // on both, the answer is none.
    QVERIFY(s.isNoActiveChannel());
    QCOMPARE(standbyStates(s), (QList<int>{0, 0, 0, 0}));
}

void TestZurvRadioStationChannels::standbySidesSeparately()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    s.setStandby(7, 0, false);
    // 9's transmit side stays in standby, its receive side becomes active.
    s.setStandby(9, 1, false);
    QCOMPARE(s.activeSubchannelId(true), 7u);
    QCOMPARE(s.activeSubchannelIdRx(true, true), 9u);
    // The transmit side decides who gets LogicM. 9 is active for receive alone and gets LogicWM,
    // and 7 keeps LogicM although 9 has taken over its receive side.
    QCOMPARE(standbyStates(s), (QList<int>{int(ZURV::LogicM), int(ZURV::LogicWM), 0, 0}));
    QVERIFY(!s.isFirstChannelActiveRx());
    QCOMPARE(s.activeSubchannelIndexRx(), 1);
}

void TestZurvRadioStationChannels::standbyForUnknownChannelDoesNothing()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    QSignalSpy changed(&s, &ZURVRadioStation::standbyActiveChanged);
    QSignalSpy log(&s, &ZURVRadioStation::logmsg);
    s.setStandby(55, 0, false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(log.count(), 0);
    // Looking the id up with operator[] would add an entry for 55, and the station would seem to
    // carry that channel.
    QVERIFY(!s.channelStatusTable.contains(55));
}

void TestZurvRadioStationChannels::sessionlessChoiceAndMarks()
{
    ZURVRadioStation s;
    twoChannels(s);
    // Idle: the latest sessionless report chooses.
    reportSessionless(s, 7, 1000, 0x01);
    reportSessionless(s, 9, 2000, 0x06);
    QCOMPARE(s.activeSubchannelId(true), 9u);
    QCOMPARE(s.activeSubchannelIdRx(true, true), 9u);
    // The buttons are refreshed by this call. The table was written by hand, so nothing else has
    // told them about the reports.
    s.updateSessionlessState(ZURVRadioStation::RadioChannelsAll);
    QVERIFY(!s.rxButton()->alerting());
    QVERIFY(s.txButton()->alerting()); // transmit activity on 9
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicMO);
    QVERIFY(!s.rxButton()->reserveMark); // 7 counts as active outside a session
    QVERIFY(!s.rxButton()->noActiveChannel);

    // Flags AND 24 equal to 8: 7 no longer counts, although it reports later.
    reportSessionless(s, 7, 3000, 0x08);
    QCOMPARE(s.activeSubchannelId(true), 9u);
    QVERIFY(!s.isFirstChannelActive_Sessionless());
    s.updateSessionlessState(ZURVRadioStation::RadioChannelsRx);
    // The reserve mark shows that the active channel is not the first one. It belongs to each
    // direction separately, so each part sets its own button.
    QVERIFY(s.rxButton()->reserveMark);
    QVERIFY(!s.txButton()->reserveMark); // the transmit part did not run
    s.updateSessionlessState(ZURVRadioStation::RadioChannelsTx);
    QVERIFY(s.txButton()->reserveMark);

    // 7 active again, but with the bits 3 and 4 both set it does count (AND 24 is 24).
    reportSessionless(s, 7, 4000, 0x18);
    QCOMPARE(s.activeSubchannelId(true), 7u);
    // No channel counts: nothing active, the marks say so.
    reportSessionless(s, 7, 4000, 0x08);
    reportSessionless(s, 9, 5000, 0x0c);
    QVERIFY(s.isNoActiveChannel() && s.isNoActiveChannelRx());
    s.updateSessionlessState(ZURVRadioStation::RadioChannelsAll);
    QVERIFY(s.rxButton()->noActiveChannel && s.txButton()->noActiveChannel);
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicNone);
}

// Called status 1 makes a channel unavailable. The signal carries the new status, the old status
// and the channel id, with -1 in place of the id when the whole station changes.
void TestZurvRadioStationChannels::calledStatusPerChannel()
{
    ZURVRadioStation s;
    twoChannels(s);
    QSignalSpy called(&s, &ZURVRadioStation::calledStatusChanged);

    s.setCalledStatus(1, 9);
    QCOMPARE(called.count(), 1);
    QCOMPARE(called.at(0), (QVariantList{1, 0, 9}));
    QCOMPARE(s.calledStatus(9), 1);
    // The station itself stays at 0 as long as one of its channels, here 7, is still available.
    QCOMPARE(s.calledStatus(0), 0);
    // 9 is no candidate any more, even with the latest report.
    reportSessionless(s, 7, 1000, 0);
    reportSessionless(s, 9, 2000, 0);
    QCOMPARE(s.activeSubchannelId(true), 7u);

    s.setCalledStatus(1, 7);
    // Two signals for one call: first for channel 7, then for the station, which has no available
    // channel left.
    QCOMPARE(called.count(), 3);
    QCOMPARE(called.at(1), (QVariantList{1, 0, 7}));
    QCOMPARE(called.at(2), (QVariantList{1, 0, -1}));
    QCOMPARE(s.calledStatus(0), 1);
    QCOMPARE(s.property("addressstatus"), QVariant(1));
    // Every sub-button shows it, except the standby choices without a channel (3 and 4),
    // which the following standby refresh gives their own status 0.
    const QList<ZURVRadioButtonBase *> unconfigured = s.standbyButtons().mid(2);
    for (ZURVRadioButtonBase *b : s.findChildren<ZURVRadioButtonBase *>()) {
        const int expected = unconfigured.contains(b) ? 0 : 1;
        QCOMPARE(b->property("addressstatus"), QVariant(expected));
        QCOMPARE(b->addressStatus, expected);
    }
    QVERIFY(s.isNoActiveChannel());

    s.setCalledStatus(1, 7); // unchanged
    QCOMPARE(called.count(), 3);

    s.setCalledStatus(0, 7);
    // Again the channel is signalled first and the station second: one channel returning is enough
    // to bring the station back, although 9 is still at 1.
    QCOMPARE(called.count(), 5);
    QCOMPARE(called.at(4), (QVariantList{0, 1, -1}));
    QCOMPARE(s.mainButton()->property("addressstatus"), QVariant(0));

    // A channel the station does not carry is ignored: no signal, no new entry.
    s.setCalledStatus(1, 55);
    QCOMPARE(called.count(), 5);
    QVERIFY(!s.channelStatusTable.contains(55));
    QCOMPARE(s.calledStatus(55), 0);
}

void TestZurvRadioStationChannels::calledStatusOfSingleChannelStation()
{
    ZURVRadioStation s;
    s.setChannelID(7);
    // Voice is switched on beforehand, so that the called status has something to suppress.
    s.rxButton()->setLogicState(ZURV::LogicS);
    s.rxButton()->setMediaOn(true, false, false);
    QSignalSpy called(&s, &ZURVRadioStation::calledStatusChanged);
    s.setCalledStatus(1, 7);
    QCOMPARE(called.count(), 1);
    // With one channel, its status and the station's are the same thing: a single signal is sent,
    // with -1 although the call named 7.
    QCOMPARE(called.at(0), (QVariantList{1, 0, -1}));
    QCOMPARE(s.calledStatus(0), 1);
    QVERIFY(!s.rxButton()->alerting()); // an unavailable radio shows no voice
    QCOMPARE(s.txButton()->property("addressstatus"), QVariant(1));

    // Other statuses reach the sub-buttons' style as 0.
    s.setCalledStatus(5, 0);
    QCOMPARE(s.property("addressstatus"), QVariant(5));
    QCOMPARE(s.txButton()->property("addressstatus"), QVariant(0));
    QCOMPARE(s.txButton()->addressStatus, 5);
}

void TestZurvRadioStationChannels::calledStatusMovesActiveChannel()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    s.setStandby(7, 0, false);
    s.setStandby(9, 0, false);
    QSignalSpy changed(&s, &ZURVRadioStation::standbyActiveChanged);
    QSignalSpy log(&s, &ZURVRadioStation::logmsg);
    // 9 is the active channel at this point, so losing it hands both directions to 7 during the
    // session, without a new standby report.
    s.setCalledStatus(1, 9);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0), (QVariantList{7u, 7u, 9u, 9u}));
    QCOMPARE(standbyStates(s), (QList<int>{int(ZURV::LogicM), 0, 0, 0}));
    QCOMPARE(standbyAddressStatus(s), (QList<int>{0, 1, 0, 0}));
    QVERIFY(messages(log).contains("setCStatus(0) bt2 1"));
}

void TestZurvRadioStationChannels::standbyButtonUnavailableOnlyWithBothSides()
{
    ZURVRadioStation s;
    // The lists are crossed: button 1 receives on 7 and transmits on 9, button 2 the other way
    // round. With 7 gone each button still has one usable side and stays at 0; once 9 goes too,
    // both sides of both buttons are lost.
    s.setRxChannels({7, 9, 11, 0});
    s.setTxChannels({9, 7, 11, 0});
    QSignalSpy log(&s, &ZURVRadioStation::logmsg);
    s.setCalledStatus(1, 7);
    QCOMPARE(standbyAddressStatus(s), (QList<int>{0, 0, 0, 0}));
    s.setCalledStatus(1, 9);
    QCOMPARE(standbyAddressStatus(s), (QList<int>{1, 1, 0, 0}));
    QCOMPARE(s.calledStatus(0), 0); // 11 is still available
    QVERIFY(messages(log).contains("setCStatus(2) bt1 1"));
    QVERIFY(messages(log).contains("setCStatus(2) bt3 0"));

    // One side only configured: that side decides.
    ZURVRadioStation t;
    t.setRxChannels({7, 0, 12, 0});
    t.setTxChannels({0, 9, 12, 0});
    // 9 is the only channel behind button 2, so that button turns unavailable at once; buttons 1
    // and 3 do not use it.
    t.setCalledStatus(1, 9);
    QCOMPARE(standbyAddressStatus(t), (QList<int>{0, 1, 0, 0}));
}

void TestZurvRadioStationChannels::idleEndsStandbySelection()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLogicState(ZURV::LogicS);
    s.setStandby(9, 0, false);
    QCOMPARE(standbyStates(s), (QList<int>{0, int(ZURV::LogicM), 0, 0}));
    // From here each button is put into a state that going idle has to undo.
    s.selcalButton()->setSelcalOn(true);
    s.rxButton()->setLogicState(ZURV::LogicM);
    s.rxButton()->selfListening = true;
    s.mainButton()->setLogicState(ZURV::LogicM);

    QSignalSpy selcal(&s, &ZURVRadioStation::radioSelcalSwitched);
    QSignalSpy log(&s, &ZURVRadioStation::logmsg);
    s.setLogicState(ZURV::LogicNone);
    QCOMPARE(selcal.count(), 1);
    QCOMPARE(selcal.at(0).at(0).toBool(), false);
    QVERIFY(!s.selcalButton()->selcalOn());
    QVERIFY(!s.rxButton()->selfListening);
    QCOMPARE(s.rxButton()->logicState(), ZURV::LogicNone);
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicNone);
    QCOMPARE(standbyStates(s), (QList<int>{0, 0, 0, 0}));
    // All channels are sent to standby, including 7, which was never reported in this session.
    QVERIFY(messages(log).contains("setStandby(7,3,R)"));
    QVERIFY(messages(log).contains("setStandby(9,3,R)"));
    for (const RadioChannelStatus &entry : qAsConst(s.channelStatusTable)) {
        QCOMPARE(int(entry.standby), 3);
        QVERIFY(!entry.standbyValid);
        // The times return to 0, not to the -1 of an ordinary standby report. With -1 left on both
        // channels the next session would start without an active one.
        QCOMPARE(entry.txActiveTime, qint64(0));
        QCOMPARE(entry.rxActiveTime, qint64(0));
    }
    // The station itself carries no logic style property.
    QVERIFY(!s.property("logic_insession").isValid());

    // Repeating the state does nothing.
    s.selcalButton()->setSelcalOn(true);
    selcal.clear();
    log.clear();
    s.setLogicState(ZURV::LogicNone);
    QCOMPARE(selcal.count(), 0);
    QCOMPARE(log.count(), 0);

    // A new session: every channel counts as never activated, so the first one is active.
    s.setLogicState(ZURV::LogicS);
    QCOMPARE(s.activeSubchannelId(true), 7u);
}

void TestZurvRadioStationChannels::liStatusAndBestSignalIndex()
{
    ZURVRadioStation s;
    twoChannels(s);
    s.setLIStatus(5, 7);
    QCOMPARE(s.channelStatusTable.value(7).liStatus, quint16(5));
    QCOMPARE(s.stationLiStatus, quint16(0));
    // An id the station does not carry sets the station's own status here, unlike setCalledStatus,
    // which ignores such an id.
    s.setLIStatus(6, 55);
    QCOMPARE(s.stationLiStatus, quint16(6));

    s.setBssActiveSubchannelId(9);
    // The button gets an index, not an id: 9 sits in slot 1. An id outside the list and id 0 both
    // become -1.
    QCOMPARE(s.rxButton()->bssActiveSubchannelIndex(), 1);
    s.setBssActiveSubchannelId(55);
    QCOMPARE(s.rxButton()->bssActiveSubchannelIndex(), -1);
    s.setBssActiveSubchannelId(7);
    s.setBssActiveSubchannelId(0);
    QCOMPARE(s.rxButton()->bssActiveSubchannelIndex(), -1);
    // In BSS-switch mode only the id is kept.
    s.setBSSSwitch(true);
    s.setBssActiveSubchannelId(9);
    QCOMPARE(s.bssActiveSubchannelId(), 9u);
    QCOMPARE(s.rxButton()->bssActiveSubchannelIndex(), -1);
}

// The moc output is included after the class because Q_OBJECT is used in this .cpp and the
// generated code needs the full class declaration.
ZEDI_TEST_MAIN(TestZurvRadioStationChannels)
#include "tst_zurvradiostationchannels.moc"
