#include "messagecollector.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/engine/channelmanagerqueue.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/placeholder/placeholdersipengine.h"

#include "callmanager/placeholder/standinengines.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <atomic>
#include <memory>
#include <thread>

using namespace EngineNamespace;
using EngineFactoryNamespace::CEngineFactory;

class TestEngineFactoryLifecycle : public QObject
{
    Q_OBJECT

private:
    ContextMixerNamespace::CContextMixer m_mixer;
    MessageCollector m_receiver;
    // Declared after m_receiver, whose address it takes: members are destroyed in reverse order,
    // so the queue goes before its receiver.
    CChannelManagerQueue<SlotMSG> m_queue{&m_receiver};

private slots:
    void initTestCase() { StandIn::Install(); }
    void housekeepingRunsTheRtpNetworkCheck()
    {
        CEngineFactory factory(m_mixer.SlotInterface(), &m_queue);
        // Zero right after construction: the check counted below comes from the event loop that
        // QTRY runs, not from the constructor.
        QCOMPARE(StandIn::Rtp(&factory)->TimerCalls(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(StandIn::Rtp(&factory)->TimerCalls() >= 1, TestSupport::ScaledMs(6000));
    }

    void engineLogLinesReachTheMainThread()
    {
        CEngineFactory factory(m_mixer.SlotInterface(), &m_queue);
        QList<QPair<int, QString>> lines;
        QList<QThread*> threads;
        connect(&factory, &CEngineFactory::DoLogMSG, this, [&](int level, const QString& text) {
            lines.append({level, text});
            threads.append(QThread::currentThread());
        });

        StandIn::RtpEngine* rtp = StandIn::Rtp(&factory);
        std::thread([rtp] { rtp->Log(3, "from a device thread"); }).join();
        rtp->Log(1, "from the main thread");

        QTRY_COMPARE(lines.size(), 2);
        // The device thread logged first and was joined, yet its line comes second: it waits for
        // the main event loop, while the main thread's own line is delivered at once.
        QCOMPARE(lines, (QList<QPair<int, QString>>{{1, "from the main thread"}, {3, "from a device thread"}}));
        QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    }

    void shutdownEndsAsSoonAsSipIsDone()
    {
        CEngineFactory factory(m_mixer.SlotInterface(), &m_queue);
        factory.NotifyGuiReady();
        factory.UpdateLocalAddresses();
        QCOMPARE(StandIn::Sip(&factory)->LocalAddressUpdates(), 1);
        QCOMPARE(StandIn::Rtp(&factory)->LocalAddressUpdates(), 1);

        QElapsedTimer clock;
        clock.start();
        factory.Shutdown(); // SIP completes at its first poll
        QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(1500), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(factory.IsFinished());
        QVERIFY(StandIn::Sip(&factory)->ShutdownBegun());
        QCOMPARE(StandIn::Sip(&factory)->ShutdownPolls(), 1);

        // Finished: address refreshes are ignored, a second shutdown returns at once.
        factory.NotifyGuiReady();
        factory.UpdateLocalAddresses();
        QCOMPARE(StandIn::Sip(&factory)->LocalAddressUpdates(), 1);
        QCOMPARE(StandIn::Rtp(&factory)->LocalAddressUpdates(), 1);
        factory.Shutdown();
        QCOMPARE(StandIn::Sip(&factory)->ShutdownPolls(), 1);
    }

    void shutdownKeepsServingEventsWhileItWaits()
    {
        CEngineFactory factory(m_mixer.SlotInterface(), &m_queue);
        StandIn::Sip(&factory)->SetShutdownPollsNeeded(60);
        m_receiver.records.clear();

        std::atomic<bool> posted{false};
        StandIn::RtpEngine* rtp = StandIn::Rtp(&factory);
        std::thread device([rtp, &posted] {
            QThread::msleep(20);
            rtp->PostSlotMessage(new SlotVadMSG(77, 1));
            posted = true;
        });
        factory.Shutdown();
        // Joining handles no events, so the record counted below can only have been delivered
        // during Shutdown().
        device.join();
        QVERIFY(posted);
        // Delivered inside the shutdown's own event loop, before it returned.
        QCOMPARE(m_receiver.records.size(), 1);
        QCOMPARE(m_receiver.records.first().slotId, quint64(77));
        // Sixty polls that find SIP unfinished and one that finds it done: 60 + 1. With nothing
        // set, as in the test above, the first poll already ends the wait.
        QCOMPARE(StandIn::Sip(&factory)->ShutdownPolls(), 61);
    }

    void shutdownGivesUpAtItsTimeLimit()
    {
        // Bounded on the clock, not by a count of ticks: on a busy host the ticks come late and
        // fewer of them fit, but the wait is neither longer nor shorter.
        CEngineFactory factory(m_mixer.SlotInterface(), &m_queue);
        StandIn::Sip(&factory)->SetShutdownPollsNeeded(-1);
        QElapsedTimer clock;
        clock.start();
        factory.Shutdown();
        const qint64 waited = clock.elapsed();
        QVERIFY(factory.IsFinished());
        const int polls = StandIn::Sip(&factory)->ShutdownPolls();
        const int ticks = CEngineFactory::ShutdownLimitMs / CEngineFactory::ShutdownTickMs;
        // A tenth more polls than the nominal ticks is tolerated, so 100 ticks would allow 1 to
        // 110 polls.
        QVERIFY2(polls >= 1 && polls <= ticks + ticks / 10, qPrintable(QString::number(polls)));
        // The lower bound is the plain limit; only the upper one is stretched for slow hosts.
        QVERIFY2(waited >= CEngineFactory::ShutdownLimitMs && waited < TestSupport::ScaledMs(20000), qPrintable(QString::number(waited)));
    }
};

ZEDI_TEST_GUILESS_MAIN(TestEngineFactoryLifecycle)
#include "tst_enginefactorylifecycle.moc"
