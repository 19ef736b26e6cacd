/*
 * Checks how slot commands are numbered, cloned and owned, without a running engine. MakeCommand
 * builds a command for a type number, and the data-driven clone test and the slotless test both
 * draw on it, so its case labels must equal what Type() returns. A counter passed to the
 * constructor gives each command its id, and a clone has to keep that id instead of drawing a new
 * one. The remaining tests follow ownership: an activation copies the records it is given, and a
 * response deletes the command handed to it.
 */
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <memory>
#include <typeinfo>

using namespace EngineNamespace;

namespace {

// Counts its own destruction, to see who deletes a command.
class CountedCMD : public SlotCMD
{
public:
    CountedCMD(SlotCMDCounter& counter, int* deaths) : SlotCMD(Destroy, 7, counter), m_deaths(deaths) {}
    ~CountedCMD() override { ++*m_deaths; }
    // The copy constructor copies the pointer, so the original and its clones add to the same int.
    SlotCMD* Clone() const override { return new CountedCMD(*this); }

private:
    // Belongs to the test and has to outlive the original and its clones.
    int* m_deaths;
};

// Cases 0, 6, 14 and 17 take no slot, so the argument is dropped for them. A number outside 0 to
// 23 gives null.
std::unique_ptr<SlotCMD> MakeCommand(int type, SlotCMDCounter& c, quint64 slot)
{
    // Both records die when the function returns; the command of case 2 stays valid because it
    // holds copies of them.
    RadioSessionParams radio;
    TolvanActivateParams tolvan;
    switch (type) {
    case 0: return std::make_unique<SlotCMDCreate>(c, 3);
    case 1: return std::make_unique<SlotCMDDestroy>(c, slot);
    case 2: return std::make_unique<SlotCMDActivate>(c, slot, "sip1", true, "a", "b", 5, &radio, &tolvan, 11, 12);
    case 3: return std::make_unique<SlotCMDTangenta>(c, slot, 1, 4);
    case 4: return std::make_unique<SlotCMDFrequency>(c, slot, 2, 118.5f);
    case 5: return std::make_unique<SlotCMDContinue>(c, slot, 3);
    case 6: return std::make_unique<NoSlotCMDAddress>(c, "", "FREE", "note");
    case 7: return std::make_unique<SlotCMDDTMF>(c, slot, "F", 270, 2);
    case 8: return std::make_unique<SlotCMDRefer>(c, slot, "sip:7@h");
    case 9: return std::make_unique<SlotCMDRadio>(c, slot, true, SlotCMDRadio::RadioSQL, 4);
    case 10: return std::make_unique<SlotCMDReserveRadio>(c, slot, 1, 2);
    case 11: return std::make_unique<SlotCMDSelCal>(c, slot, 1, 2, QByteArray("ABCD"));
    case 12: return std::make_unique<SlotCMDFile>(c, slot, "f.wav");
    case 13: return std::make_unique<SlotCMDSeek>(c, slot, 1000);
    case 14: return std::make_unique<NoSlotCMDDelFile>(c, "f.wav");
    case 15: return std::make_unique<SlotCMDRTPKeepAlife>(c, slot);
    case 16: return std::make_unique<SlotCMDCtlDevice>(c, slot, 0, 0x1234, 0x56, 0x789ABCDE);
    case 17: return std::make_unique<NoSlotCMDAudioDeviceCtl>(c, 0x00030201);
    case 18: return std::make_unique<SlotCMDMesureAudio>(c, slot, 9, 1);
    case 19: return std::make_unique<SlotCMDRadioGWStandby>(c, slot, 1);
    case 20: return std::make_unique<SlotVadCMD>(c, slot, 1, 300, 0x01020304);
    case 21: return std::make_unique<SlotCMDPCMAudioControl>(c, slot, 1, 20);
    case 22: return std::make_unique<SlotCMDSendMSG>(c, slot, QByteArray("hi"));
    case 23: return std::make_unique<SlotEcCMD>(c, slot, 2);
    }
    return nullptr;
}

} // namespace

class TestSlotCommands : public QObject
{
    Q_OBJECT

private slots:
    void counterNumbersFromOneAndWrapsToZero()
    {
        SlotCMDCounter manager;
        SlotCMDCounter sessions;
        SlotCMDDestroy first(manager, 1);
        SlotCMDDestroy second(manager, 1);
        SlotCMDDestroy fromSessions(sessions, 1);
        QCOMPARE(first.CommandId(), 1);
        QCOMPARE(second.CommandId(), 2);
        // Separate counters: ids of the manager and of the sessions may coincide.
        QCOMPARE(fromSessions.CommandId(), 1);

        // The counter holds the last number given, so a start value of -1 yields 0 first and then
        // 1.
        SlotCMDCounter atEnd(-1);
        SlotCMDDestroy wrapped(atEnd, 1);
        SlotCMDDestroy next(atEnd, 1);
        QCOMPARE(wrapped.CommandId(), 0);
        QCOMPARE(next.CommandId(), 1);
    }

    void cloneKeepsTypeSlotIdAndCommandId_data()
    {
        QTest::addColumn<int>("type");
        // 23 is the highest case in MakeCommand. A new type needs a case there and a higher bound
        // here to be tested.
        for (int type = 0; type <= 23; ++type)
            QTest::addRow("type %d", type) << type;
    }

    void cloneKeepsTypeSlotIdAndCommandId()
    {
        QFETCH(int, type);
        // Starting at 41 makes the expected id 42; a clone that drew its own number would show 43.
        SlotCMDCounter counter(41);
        std::unique_ptr<SlotCMD> cmd = MakeCommand(type, counter, 0x1122334455667788ULL);
        QVERIFY(cmd);
        QCOMPARE(cmd->Type(), type);
        QCOMPARE(cmd->CommandId(), 42);

        std::unique_ptr<SlotCMD> copy(cmd->Clone());
        QVERIFY(copy.get() != cmd.get());
        // Compares the dynamic types. A class that inherited Clone() from its parent would return
        // a sliced parent object, which could still report the right Type().
        QVERIFY(typeid(*copy) == typeid(*cmd));
        QCOMPARE(copy->Type(), type);
        // Compared with the original and not with the constant, because slotless commands report
        // 0.
        QCOMPARE(copy->SlotId(), cmd->SlotId());
        QCOMPARE(copy->CommandId(), 42);
    }

    void engineWideCommandsHaveNoSlot()
    {
        SlotCMDCounter c;
        for (int type : {0, 6, 14, 17})
            QCOMPARE(MakeCommand(type, c, 99)->SlotId(), quint64(0));
    }

    void cloneCopiesTheFields()
    {
        SlotCMDCounter c;
        SlotCMDCtlDevice ctl(c, 5, 2, 0xBEEF, 0x42, 3);
        std::unique_ptr<SlotCMDCtlDevice> ctlCopy(static_cast<SlotCMDCtlDevice*>(ctl.Clone()));
        QCOMPARE(ctlCopy->subKind, quint32(2));
        QCOMPARE(ctlCopy->value16, quint16(0xBEEF));
        QCOMPARE(ctlCopy->value8, quint8(0x42));
        QCOMPARE(ctlCopy->value32, quint32(3));

        // The explicit length keeps the zero byte and the 3 after it; without it the array would
        // end after two bytes.
        SlotCMDSelCal sel(c, 5, 1, 7, QByteArray("\x01\x02\x00\x03", 4));
        std::unique_ptr<SlotCMDSelCal> selCopy(static_cast<SlotCMDSelCal*>(sel.Clone()));
        QCOMPARE(selCopy->callCode, QByteArray("\x01\x02\x00\x03", 4));
        QCOMPARE(selCopy->priority, quint8(7));

        SlotCMDCreate create(c, 7);
        // A made-up address that is compared but never dereferenced. A command that deleted its
        // createdSlot would crash here.
        create.createdSlot = reinterpret_cast<CCustomMediaSlot*>(0x1000);
        std::unique_ptr<SlotCMDCreate> createCopy(static_cast<SlotCMDCreate*>(create.Clone()));
        QCOMPARE(createCopy->engineKind, quint8(7));
        QCOMPARE(createCopy->createdSlot, create.createdSlot);
    }

    void activationOwnsDeepCopiesOfItsRecords()
    {
        SlotCMDCounter c;
        RadioSessionParams radio;
        radio.text = "118.500";
        radio.ptt_id = 5;
        TolvanActivateParams tolvan;
        tolvan.value1 = 7;

        auto original = std::make_unique<SlotCMDActivate>(c, 3, "radio", true, "me", "you", 5, &radio, &tolvan, 1, 2);
        // The command took copies, not the caller's records.
        radio.text = "changed";
        QCOMPARE(original->radioParams->text, QString("118.500"));

        std::unique_ptr<SlotCMDActivate> copy(static_cast<SlotCMDActivate*>(original->Clone()));
        QVERIFY(copy->radioParams.get() != original->radioParams.get());
        QVERIFY(copy->tolvanParams.get() != original->tolvanParams.get());
        // With the original gone, records shared between the two would be read after their
        // deletion.
        original.reset();
        QCOMPARE(copy->radioParams->text, QString("118.500"));
        QCOMPARE(copy->radioParams->ptt_id, quint8(5));
        QCOMPARE(copy->tolvanParams->value1, quint16(7));
        QCOMPARE(copy->connectionName, QString("radio"));
        QCOMPARE(copy->calledAddress, QString("you"));

        // Null records are allowed and have to stay null in the clone.
        SlotCMDActivate bare(c, 3, "radio", false, "", "", 16, nullptr, nullptr, 0, 0);
        std::unique_ptr<SlotCMDActivate> bareCopy(static_cast<SlotCMDActivate*>(bare.Clone()));
        QVERIFY(!bareCopy->radioParams);
        QVERIFY(!bareCopy->tolvanParams);
        QCOMPARE(bareCopy->mode, quint8(16));
    }

    void responseDeletesItsCommandCopy()
    {
        SlotCMDCounter c;
        int deaths = 0;
        CountedCMD cmd(c, &deaths);
        // The response owns the clone, while cmd stays on the stack until the test ends. The count
        // of 1 is therefore the clone's alone.
        auto* response = new SlotRespMSG(7, cmd.Clone());
        QCOMPARE(deaths, 0);
        delete response;
        QCOMPARE(deaths, 1);
    }
};

ZEDI_TEST_GUILESS_MAIN(TestSlotCommands)
#include "tst_slotcommands.moc"
