/*
 * Checks how messages and mux contexts travel to a receiver as Qt events, and who frees them on
 * each path. Post() puts a message into an event for the receiver's thread: when it returns true
 * the message belongs to that event, when it returns false the caller still has it. The counted
 * classes add one to an int of the test when they are destroyed, so the int has to outlive them.
 * The event numbers are registered once per process and shared by the queues and the mux events.
 */
#include "messagecollector.h"

#include "callmanager/engine/channelmanagerqueue.h"
#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/mixer/muxmsgevent.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <memory>
#include <thread>

using namespace EngineNamespace;

namespace {

class CountedMessage : public SlotMSG
{
public:
    CountedMessage(quint64 slotId, int* deaths) : SlotMSG(Vad, slotId), m_deaths(deaths) {}
    ~CountedMessage() override { ++*m_deaths; }

private:
    int* m_deaths;
};

class CountedContext : public CMuxContext
{
public:
    // Of the fixed arguments, the 9 is the session id that muxEventCarriesAndOwnsItsContext reads
    // back.
    explicit CountedContext(int* deaths) : CMuxContext(nullptr, nullptr, 2, 9, 1, 2), m_deaths(deaths) {}
    ~CountedContext() override { ++*m_deaths; }

private:
    int* m_deaths;
};

} // namespace

class TestManagerQueue : public QObject
{
    Q_OBJECT

private slots:
    void messageFromAWorkerThreadArrivesAfterEarlierEvents()
    {
        MessageCollector receiver;
        CChannelManagerQueue<SlotMSG> queue(&receiver);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + i)));

        int accepted = 0;
        std::thread worker([&queue, &accepted] {
            for (quint64 id = 1; id <= 50; ++id)
                accepted += queue.Post(new SlotStatusMSG(id, 0, 2, 0)) ? 1 : 0;
        });
        // Makes the plain int accepted readable here. No events have been handled so far, so the
        // three earlier events and the fifty messages are all still pending.
        worker.join();
        QCOMPARE(accepted, 50);

        QTRY_COMPARE(receiver.records.size(), 53);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(receiver.records.at(i).eventType, QEvent::User + i);
        for (int i = 0; i < 50; ++i) {
            // Records 0 to 2 are the plain events, so message i sits at 3 + i: id 1 in record 3,
            // id 50 in record 52.
            const MessageCollector::Record& r = receiver.records.at(3 + i);
            QCOMPARE(r.eventType, int(CEngineEventTypes::SlotMessage()));
            QCOMPARE(r.type, int(SlotMSG::Status));
            QCOMPARE(r.slotId, quint64(i + 1)); // posting order kept
            QCOMPARE(r.thread, QThread::currentThread());
        }
    }

    void queueWithoutReceiverLeavesTheMessageWithTheCaller()
    {
        CChannelManagerQueue<SlotMSG> queue(nullptr);
        int deaths = 0;
        auto message = std::make_unique<CountedMessage>(1, &deaths);
        // The unique_ptr keeps ownership across the refused call. Had Post() deleted the message,
        // reset() below would delete it a second time.
        QVERIFY(!queue.Post(message.get()));
        QCOMPARE(deaths, 0);
        message.reset();
        QCOMPARE(deaths, 1);
    }

    void undeliveredEventDeletesItsMessage()
    {
        int deaths = 0;
        auto receiver = std::make_unique<MessageCollector>();
        CChannelManagerQueue<SlotMSG> queue(receiver.get());
        // Accepted, so nothing here deletes the message any more; only the destruction of its
        // pending event can.
        QVERIFY(queue.Post(new CountedMessage(1, &deaths)));
        receiver.reset(); // pending events of a deleted receiver are dropped
        QCOMPARE(deaths, 1);
    }

    void eventTypesAreRegisteredOnceAndSharedByEveryQueue()
    {
        const int slotType = CEngineEventTypes::SlotMessage();
        const int done = CEngineEventTypes::MuxDone();
        const int failed = CEngineEventTypes::MuxFailed();
        QVERIFY(slotType >= QEvent::User && done >= QEvent::User && failed >= QEvent::User);
        QVERIFY(slotType != done && done != failed && slotType != failed);

        int fromOtherThread = 0;
        std::thread([&fromOtherThread] { fromOtherThread = CEngineEventTypes::SlotMessage(); }).join();
        QCOMPARE(fromOtherThread, slotType);

        // The numbers are taken: asking again for them yields other numbers.
        const int other = QEvent::registerEventType(slotType);
        // registerEventType() returns the number it is given if that is still free, so a different
        // result shows that slotType was already registered.
        QVERIFY(other != slotType && other != done && other != failed);

        // A second manager in the same process (a restart) receives what is posted to it.
        for (int round = 0; round < 2; ++round) {
            MessageCollector receiver;
            CChannelManagerQueue<SlotMSG> queue(&receiver);
            QVERIFY(queue.Post(new SlotVadMSG(5, 1)));
            // Waits within the round, because the receiver and its pending events are gone when
            // the round ends.
            QTRY_COMPARE(receiver.records.size(), 1);
            QCOMPARE(receiver.records.first().type, int(SlotMSG::Vad));
        }
    }

    void muxEventCarriesAndOwnsItsContext()
    {
        int deaths = 0;
        {
            CMuxMSGEvent done(true, new CountedContext(&deaths));
            QCOMPARE(int(done.type()), int(CEngineEventTypes::MuxDone()));
            QVERIFY(done.Succeeded());
            QCOMPARE(done.Context()->sessionId, quint32(9));
            CMuxMSGEvent failed(false, new CountedContext(&deaths));
            QCOMPARE(int(failed.type()), int(CEngineEventTypes::MuxFailed()));
            QVERIFY(!failed.Succeeded());
        }
        // Both events left the inner block, and each deleted its context whether it stood for
        // success or failure.
        QCOMPARE(deaths, 2);
    }
};

ZEDI_TEST_GUILESS_MAIN(TestManagerQueue)
#include "tst_managerqueue.moc"
