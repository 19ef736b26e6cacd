// Best signal selection: the engine of one group driven by a hand-held clock, and the
// processor that routes and defers the group configuration.
#include <QSignalSpy>
#include <QtTest>

#include "BSS/source/bssprocessor.h"
#include "BSS/source/voqumproxy.h"
#include "core/generalsettings.h"
#include "radiotoolssuites.h"

namespace {

qint64 clockNow = 1000000;

VoqumConfig groupOf(const QStringList& names, const QList<bool>& used)
{
    VoqumConfig c;
    for (int i = 0; i < names.size(); ++i)
        c.channels[i] = ChannelConfig{names.at(i), used.value(i, true)};
    c.chAmount = names.size();
    return c;
}

QString activeOf(const GroupActivity& ac)
{
    QString active;
    for (int i = 0; i < ac.count; ++i)
        if (ac.channels[i].isActive)
            active += ac.channels[i].chName;
    return active;
}

} // namespace

class TestBss : public QObject
{
    Q_OBJECT

    struct Rig
    {
        explicit Rig(const VoqumConfig& config)
            : proxy(config)
            , activity(&proxy, &VoqumProxy::ActivityUpdated)
            , log(&proxy, &VoqumProxy::LogMessage)
        {
        }
        VoqumProxy proxy;
        QSignalSpy activity;
        QSignalSpy log;
        QStringList lines() const
        {
            QStringList out;
            for (const QList<QVariant>& l : log)
                out << l.at(0).toString();
            return out;
        }
        void score(const QString& ch, float s) { proxy.SetVoqumScore(VoqumScore{ch, s}); }
        void timer() { QVERIFY(QMetaObject::invokeMethod(&proxy, "TimerHandler")); }
        GroupActivity lastActivity() const { return activity.last().at(0).value<GroupActivity>(); }
    };

private slots:
    void initTestCase()
    {
        registerVoqumTypes();
        VoqumProxy::setTimeSource([] { return clockNow; });
    }
    void cleanupTestCase() { VoqumProxy::setTimeSource(nullptr); }

    void scoreAdmission_data()
    {
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<float>("storedFirst");
        QTest::addColumn<float>("storedSecond");
        QTest::newRow("too weak is not admitted") << 0.3f << 0.25f << 0.0f << 0.0f;
        QTest::newRow("first counts half, next as is") << 0.8f << 0.6f << 0.4f << 0.6f;
        QTest::newRow("negative admitted by size") << -0.8f << -2.0f << -0.4f << -2.0f;
    }
    void scoreAdmission()
    {
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(float, storedFirst);
        QFETCH(float, storedSecond);
        Rig rig(groupOf({"a", "b"}, {true, true}));
        rig.score("a", first);
        QCOMPARE(rig.proxy.storedScore("a"), storedFirst);
        rig.score("a", second);
        QCOMPARE(rig.proxy.storedScore("a"), storedSecond);
        rig.score("unknown", 5.0f); // not a receiver of the group: ignored
        QVERIFY(!rig.lines().join('\n').contains("Score[-"));
    }

    // One used receiver scoring 2.0: the halved first report opens the session with mos 8,
    // later reports give mos 16 and the accumulation settles at 481, the first fixed point
    // of 16 + (x * 31 >> 5) reached from below.
    void singleReceiverSession()
    {
        Rig rig(groupOf({"a"}, {true}));
        QCOMPARE(rig.proxy.activeChannel(), QString("a"));
        rig.score("a", 2.0f);
        QVERIFY(rig.lines().contains("Session opened: active_id=0, activeMos=8"));
        QVERIFY(rig.lines().contains("Score[0]: 2, mosAcc: 8"));
        QVERIFY(rig.proxy.stateFlags() & VoqumProxy::SessionOpen);
        for (int i = 0; i < 400; ++i) {
            clockNow += 65;
            rig.score("a", 2.0f);
        }
        QCOMPARE(rig.proxy.mos("a"), 16);
        QCOMPARE(rig.proxy.mosAcc("a"), 481);
        QCOMPARE(rig.lines().filter("Session opened").size(), 1);
        QVERIFY(rig.lines().contains("Recalculation raised by opened session: 0x60000000"));
    }

    // The active receiver at mos 10 against a candidate: kept with the 25% hysteresis up to
    // 12, lost at 13.
    void sessionOpenHysteresis_data()
    {
        QTest::addColumn<float>("bScore");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("line");
        QTest::newRow("12 keeps a") << 3.0f << "a" << "Session opened: active_id=0, activeMos=10";
        QTest::newRow("13 takes b") << 3.25f << "b" << "Session opened: active_id=1, activeMos=13";
    }
    void sessionOpenHysteresis()
    {
        QFETCH(float, bScore);
        QFETCH(QString, active);
        QFETCH(QString, line);
        Rig rig(groupOf({"a", "b", "c"}, {true, true, false}));
        rig.proxy.SetVadActivity("a", true); // a becomes active by its voice
        QCOMPARE(rig.proxy.activeChannel(), QString("a"));
        rig.proxy.SetVadActivity("a", false);
        rig.score("c", 4.0f);   // unused, only sets the best score 4
        rig.score("a", -1.0f);  // admitted, not voiced: no session yet
        rig.score("b", 0.5f);
        rig.score("a", 2.5f);   // mos 10
        rig.score("b", bScore); // mos 12 or 13
        QVERIFY(!(rig.proxy.stateFlags() & VoqumProxy::SessionOpen));
        clockNow += 64;
        rig.timer();
        QVERIFY2(rig.lines().contains(line), qPrintable(rig.lines().join('\n')));
        QCOMPARE(rig.proxy.activeChannel(), active);
        QCOMPARE(activeOf(rig.lastActivity()), active);
        QCOMPARE(rig.lastActivity().count, 2); // only the used receivers, in order
        QCOMPARE(rig.lastActivity().channels[0].chName, QString("a"));
    }

    // Scores of 0 make the group silent: one recalculation at the silence threshold, the
    // timer alone closes the session at the session end and the VAD check follows.
    void silenceClosesSession()
    {
        Rig rig(groupOf({"a", "b"}, {true, true}));
        rig.score("a", 2.0f);
        QVERIFY(rig.proxy.stateFlags() & VoqumProxy::SessionOpen);
        rig.proxy.SetVadActivity("b", true); // voice during the session activates nothing
        QCOMPARE(rig.proxy.activeChannel(), QString("a")); // the session chose the heard one
        clockNow += 64;
        rig.score("a", 0.0f);
        QVERIFY(rig.proxy.stateFlags() & VoqumProxy::GroupSilent);
        rig.log.clear();
        clockNow += 1200;
        rig.timer();
        QVERIFY(!rig.lines().contains("Session closed"));
        clockNow += 320;
        rig.timer();
        QVERIFY(rig.lines().contains("Session closed"));
        QVERIFY(!(rig.proxy.stateFlags() & VoqumProxy::SessionOpen));
        // b still speaks: the close hands over to it.
        QCOMPARE(rig.proxy.stateFlags(), quint32(VoqumProxy::VadActivated));
        QCOMPARE(rig.proxy.activeChannel(), QString("b"));
    }

    // PTT makes a used receiver active at once and locks the voice activity that starts
    // during it until the lock after the release ends.
    void pttLocksVad()
    {
        VoqumConfig c = groupOf({"a", "b"}, {true, true});
        c.pttReleaseDelay = 100;
        Rig rig(c);
        rig.proxy.SetPttActivity(VoqumPtt{true, "a"});
        QCOMPARE(rig.proxy.activeChannel(), QString("a"));
        QVERIFY(rig.lines().contains("PTT activated on channel[0]"));
        rig.proxy.SetVadActivity("b", true);
        rig.proxy.SetPttActivity(VoqumPtt{false, "a"});
        QCOMPARE(rig.proxy.activeChannel(), QString("a"));
        rig.score("b", 3.0f); // scores are not used during the lock
        QCOMPARE(rig.proxy.storedScore("b"), 0.0f);
        auto* handler = rig.proxy.findChild<PTTHandler*>();
        QVERIFY(handler);
        QCOMPARE(handler->lockInterval, 130);
        QVERIFY(QMetaObject::invokeMethod(handler, "TimerHandler"));
        QVERIFY(rig.lines().contains("VADs unlocked from ptt"));
        QVERIFY(rig.lines().contains("Channel[1] activated by VAD"));
        QCOMPARE(activeOf(rig.lastActivity()), QString("b"));
        rig.proxy.SetPttActivity(VoqumPtt{true, "elsewhere"});
        QVERIFY(rig.lines().contains("PTT activated outside of group"));
    }

    // The count of receivers with voice follows their flags across a session close and a
    // configuration change, and never goes below 0, so a pending receiver can still be chosen.
    void vadCountFollowsFlags()
    {
        Rig rig(groupOf({"a", "b"}, {true, true}));
        rig.proxy.SetVadActivity("a", true);
        QCOMPARE(rig.proxy.vadCount(), 1);
        rig.proxy.SetPttActivity(VoqumPtt{true, "x"}); // closes the session; a keeps its voice
        QCOMPARE(rig.proxy.vadCount(), 1);
        rig.proxy.SetVadActivity("a", false);
        QCOMPARE(rig.proxy.vadCount(), 0);
        rig.proxy.SetVadActivity("a", false);
        QCOMPARE(rig.proxy.vadCount(), 0);
        QVERIFY(QMetaObject::invokeMethod(rig.proxy.findChild<PTTHandler*>(), "TimerHandler"));
        rig.proxy.SetVadActivity("b", true);
        QCOMPARE(rig.proxy.vadCount(), 1);
        // b leaves use with its voice on: it no longer counts.
        rig.proxy.SetConfig(groupOf({"a", "b"}, {true, false}));
        QCOMPARE(rig.proxy.vadCount(), 0);
        rig.proxy.SetConfig(groupOf({"a", "b"}, {true, true}));
        QCOMPARE(rig.proxy.vadCount(), 1);
    }

    void voicedThresholdZeroNeverRecalculates()
    {
        VoqumConfig c = groupOf({"a", "b"}, {true, true});
        c.voicedThreshold = 0;
        c.silenceThreshold = 0; // continuous recalculation would run on every step
        Rig rig(c);
        rig.proxy.SetVadActivity("a", true);
        rig.proxy.SetVadActivity("a", false);
        rig.score("a", 1.0f);
        rig.score("b", 8.0f);
        for (int i = 0; i < 30; ++i) {
            clockNow += 65;
            rig.score("a", 1.0f);
            rig.score("b", 8.0f);
        }
        QCOMPARE(rig.proxy.activeChannel(), QString("a"));
    }

    void processorRoutesAndDefers()
    {
        generalSettings = GeneralSettings();
        generalSettings.BSS_ALH = 40;
        BssProcessor bss;
        QSignalSpy log(&bss, &BssProcessor::LogMsg);
        QSignalSpy activity(&bss, &BssProcessor::ActivityUpdated);
        bss.setGroupConfig(1, "r1");
        bss.setGroupConfig(1, "r2");
        bss.setGroupConfig(1, "r3");
        bss.setGroupConfig(1, "r1"); // known: not duplicated
        bss.setGroupConfig(2, "s1");
        QCOMPARE(bss.groupConfig(1).chAmount, 3);
        QCOMPARE(bss.groupConfig(1).activityLostHyst, 40);
        QVERIFY(bss.updateTimerActive());
        QVERIFY(log.isEmpty()); // the new engines' own "Session closed" lines stay inside

        bss.setChannelUsage(1, "r9", true, true);
        QCOMPARE(log.last().at(1).toString(), QString("set channel usage r9 1 1 0"));
        for (const char* r : {"r1", "r2", "r3"})
            bss.setChannelUsage(1, r, true, true);
        QCOMPARE(log.last().at(1).toString(), QString("set channel usage r3 1 1 1"));
        bss.setChannelUsage(1, "r3", true, true);
        QCOMPARE(log.last().at(1).toString(), QString("set channel usage r3 1 1 0"));
        QVERIFY(activity.isEmpty());

        // One tick applies the three changes together; the next one stops the timer.
        QVERIFY(QMetaObject::invokeMethod(&bss, "onGroupUpdateTimer"));
        GroupActivity g1;
        int reports = 0;
        for (const auto& a : activity)
            if (a.at(0).toInt() == 1) {
                g1 = a.at(1).value<GroupActivity>();
                ++reports;
            }
        QVERIFY(reports > 0);
        QCOMPARE(g1.count, 3);
        QCOMPARE(activeOf(g1), QString("r3"));
        QVERIFY(QMetaObject::invokeMethod(&bss, "onGroupUpdateTimer"));
        QVERIFY(!bss.updateTimerActive());

        // At once when not deferred, or when deferral is switched off.
        activity.clear();
        bss.setChannelUsage(2, "s1", true, false);
        QCOMPARE(activity.size(), 2); // SetConfig's list and the one asked for
        QCOMPARE(activity.last().at(0).toInt(), 2);
        bss.ignoreDelayedGroupConfigUpdate = true;
        bss.setChannelUsage(1, "r2", false, true);
        QCOMPARE(activity.last().at(1).value<GroupActivity>().count, 2);
        QVERIFY(bss.engine(1)->property("cfgc").toBool());

        // PTT of every group: the other group logs it as outside.
        log.clear();
        bss.setPttActivity(BssProcessor::AllGroups, VoqumPtt{true, "s1"});
        QStringList lines;
        for (const auto& l : log)
            lines << QString::number(l.at(0).toInt()) + ":" + l.at(1).toString();
        QVERIFY(lines.contains("2:PTT activated on channel[0]"));
        QVERIFY(lines.contains("1:PTT activated outside of group"));

        bss.setVoqumScore(7, VoqumScore{"r1", 1.0f}); // no such group: ignored
        bss.init();
        QVERIFY(bss.groupIds().isEmpty());
        QCOMPARE(log.last().at(0).toInt(), -1);
        QCOMPARE(log.last().at(1).toString(), QString("init"));
        generalSettings = GeneralSettings();
    }

    // A reload of the general settings reaches the groups already built: their stored configuration
    // and their engine take the new BSS_* values and keep their receivers and engine; twice, and back.
    void reloadReappliesSettings()
    {
        generalSettings = GeneralSettings();
        BssProcessor bss;
        bss.setGroupConfig(1, "r1");
        bss.setGroupConfig(1, "r2");
        bss.setGroupConfig(2, "s1");
        bss.setChannelUsage(1, "r2", true, false);
        VoqumProxy* const engines[] = {bss.engine(1), bss.engine(2)};
        QSignalSpy activity(&bss, &BssProcessor::ActivityUpdated);
        const GeneralSettings defaults;
        for (int round = 0; round < 3; ++round) {
            const int k = round == 2 ? 0 : round + 1; // 0: the defaults again
            generalSettings = GeneralSettings();
            if (k) {
                generalSettings.BSS_ST = 900 + k;
                generalSettings.BSS_SST = 500 + k;
                generalSettings.BSS_SET = 1700 + k;
                generalSettings.BSS_PRD = 40 + k;
                generalSettings.BSS_VT = 10 + k;
                generalSettings.BSS_SRH = 20 + k;
                generalSettings.BSS_ALH = 30 + k;
            }
            activity.clear();
            bss.applySettings();
            for (int group : {1, 2}) {
                const VoqumConfig c = bss.groupConfig(group);
                QCOMPARE(c.silenceThreshold, k ? 900 + k : defaults.BSS_ST);
                QCOMPARE(c.sessionStartThreshold, k ? 500 + k : defaults.BSS_SST);
                QCOMPARE(c.sessionEndThreshold, k ? 1700 + k : defaults.BSS_SET);
                QCOMPARE(c.pttReleaseDelay, k ? 40 + k : defaults.BSS_PRD);
                QCOMPARE(int(c.voicedThreshold), k ? 10 + k : defaults.BSS_VT);
                QCOMPARE(c.sessionRecalcHyst, k ? 20 + k : defaults.BSS_SRH);
                QCOMPARE(c.activityLostHyst, k ? 30 + k : defaults.BSS_ALH);
                QCOMPARE(bss.engine(group), engines[group - 1]);
            }
            QCOMPARE(bss.groupConfig(1).chAmount, 2);
            QVERIFY(bss.groupConfig(1).channels[1].isUsed);
            QCOMPARE(bss.groupConfig(2).chAmount, 1);
            // Each engine was given its configuration and reported its group.
            QList<int> reported;
            for (const auto& a : activity)
                reported << a.at(0).toInt();
            QVERIFY(reported.contains(1) && reported.contains(2));
        }
        generalSettings = GeneralSettings();
    }

    // A radio whose receive line failed stays out of its group, whichever path asks to use it
    // (deferred or at once), until its line is back; twice over, and a new configuration starts
    // with every line good.
    void failedLineStaysOutUntilItsRecovery()
    {
        BssProcessor bss;
        QSignalSpy log(&bss, &BssProcessor::LogMsg);
        bss.setGroupConfig(3, "r1");
        bss.setGroupConfig(3, "r2");
        const auto used = [&bss](const char* name) {
            const VoqumConfig config = bss.groupConfig(3);
            for (int i = 0; i < config.chAmount; ++i)
                if (config.channels[i].chName == name)
                    return config.channels[i].isUsed;
            return false;
        };
        // An engine given a new configuration logs lines of its own after the usage line.
        const auto usage = [&log] {
            for (int i = log.size() - 1; i >= 0; --i)
                if (log.at(i).at(1).toString().startsWith(QLatin1String("set channel usage")))
                    return log.at(i).at(1).toString();
            return QString();
        };
        bss.setChannelUsage(3, "r1", true, true);
        bss.setChannelUsage(3, "r2", true, true);
        for (int round = 0; round < 2; ++round) {
            bss.setChannelLineFailed(3, "r1", true);
            bss.setChannelUsage(3, "r1", false, false);
            QCOMPARE(usage(), QString("set channel usage r1 0 0 1"));
            for (bool deferred : {true, false}) {
                bss.setChannelUsage(3, "r1", true, deferred);
                QCOMPARE(usage(),
                         QStringLiteral("set channel usage r1 0 %1 0, receive line failed").arg(deferred ? 1 : 0));
                QVERIFY(!used("r1"));
            }
            QVERIFY(used("r2"));
            bss.setChannelLineFailed(3, "r1", false);
            bss.setChannelUsage(3, "r1", true, false);
            QCOMPARE(usage(), QString("set channel usage r1 1 0 1"));
            QVERIFY(used("r1"));
        }
        bss.setChannelLineFailed(3, "r1", true);
        bss.init();
        bss.setGroupConfig(3, "r1");
        bss.setChannelUsage(3, "r1", true, false);
        QCOMPARE(usage(), QString("set channel usage r1 1 0 1"));
    }
};

int runBssTests(int argc, char** argv)
{
    TestBss test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bss.moc"
