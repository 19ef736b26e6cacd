// The built terminal GUI and panel files nested 16,000 deep behind a byte that the tree parser
// reads on past (where a stream reader stops), or declaring thousands of entities: found at the
// start, such a file is refused and the program reaches its P1 link at once; served over P1, it
// is refused at once, the old panel stays on the screen and the link stays up; the next sound
// panel loads. Served as the form of an update, each refused form ends the update: the old panel
// is reloaded and the position unlocked, in AUTO and MANUAL mode.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "guisettings.h"
#include "panelforms.h"
#include "pinglog.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/lenientxml.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/refusedforms.h"
#include "testsupport/testmain.h"
#include "testsupport/udploglistener.h"
#include "testsupport/xvfbrun.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

constexpr int deep = 16000;
const QString guiReadyLine = QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.");

// An XML configuration whose panels nest deep levels behind the kind's byte.
QByteArray DeepPanel(const TestSupport::LenientXml& kind)
{
    return TestSupport::LenientXmlDocument(
        kind, "terminal", "<configuration>" + TestSupport::NestedElements("termpanel", deep) + "</configuration>");
}

// The server's word that a new panel form is applied: the program asks for it at once.
QByteArray FormApplied()
{
    return P1Records::setupNotice(SETUP_UI_FORM, 0);
}

#ifdef TERMINAL_GUI_PATH
// The built program in a test folder, ended with the test.
struct GuiRun
{
    QProcess process;
    ~GuiRun()
    {
        process.kill();
        process.waitForFinished();
    }
    bool Start(const QString& folder, const QString& platform, const QString& display = QString(),
               const QProcessEnvironment& extra = QProcessEnvironment())
    {
        return StartGuiProgram(process, QStringLiteral(TERMINAL_GUI_PATH), folder, QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                               platform, display, {}, extra);
    }
};
#endif

void SaveScreen(const XvfbRun& xvfb, const QString& name)
{
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        xvfb.Screen().save(shots + QLatin1Char('/') + name);
}

} // namespace

Q_DECLARE_METATYPE(TestSupport::LenientXml)

class TestPanelNesting : public QObject
{
    Q_OBJECT
private slots:
    void refusedFileLeavesTheStartFree_data();
    void refusedFileLeavesTheStartFree();
    void refusedFormKeepsTheOldPanel();
    void refusedFormEndsTheUpdate_data();
    void refusedFormEndsTheUpdate();
};

void TestPanelNesting::refusedFileLeavesTheStartFree_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("unreadable"); // why the file is refused, empty for a sound one
    const QString deepText = QStringLiteral("elements nested more than 256 deep");
    const QString declaring = QStringLiteral("a document type with declarations");
    QTest::newRow("sound panel") << xmlConfiguration("Main", {{"P", xmlButton("b1", "Director", 1, 1)}}) << QString();
    for (const TestSupport::LenientXml& kind : TestSupport::LenientXmlKinds())
        QTest::newRow(kind.name) << DeepPanel(kind) << deepText;
    // 33 s at 100 % CPU before the declarations were refused at the first one.
    QTest::newRow("16,000 chained declarations") << TestSupport::DeclaringPanel(16000, true, false) << declaring;
    QTest::newRow("8,000 declarations in a form") << TestSupport::DeclaringPanel(8000, false, true) << declaring;
}

// The program started on the stored file: it reaches its P1 link within 5 s, the file read as an
// unreadable one; the form the server then serves loads.
void TestPanelNesting::refusedFileLeavesTheStartFree()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QFETCH(QByteArray, stored);
    QFETCH(QString, unreadable);
    const bool refused = !unreadable.isEmpty();
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    peer.SetForm(plainForm(callButton("c1", "Tower", 10, 10)));
    UdpLogListener log;
    QVERIFY(log.Start());
    QTemporaryDir folder;
    QVERIFY(WriteGuiSettings(folder.path(), peer.Address(), log.Address()));
    QFile file(folder.filePath(QStringLiteral("config/terminalgui.ui")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size());
    file.close();

    GuiRun gui;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(gui.Start(folder.path(), QStringLiteral("offscreen")));
    const int linkBound = TestSupport::ScaledMs(5000);
    QVERIFY2(peer.WaitFor(P1_PING, linkBound) >= 0,
             qPrintable(QStringLiteral("no P1 link %1 ms after the start\n").arg(sinceStart.elapsed()) + log.Tail()));
    qInfo("P1 link %lld ms after the start", sinceStart.elapsed());
    if (refused) {
        QVERIFY2(log.WaitFor(QStringLiteral("error reading config file: ") + unreadable, linkBound), qPrintable(log.Tail()));
        qInfo("file refused %lld ms after the start", sinceStart.elapsed());
    }
    QVERIFY2(log.WaitFor(guiReadyLine, TestSupport::ProgramStartMs), qPrintable(log.Tail()));
    if (!refused)
        QVERIFY2(log.Lines().filter(QStringLiteral("error reading config file")).isEmpty(), qPrintable(log.Tail()));
    QCOMPARE(peer.Connections(), 1);
#endif
}

// Served over P1 after a sound panel, each kind in turn: refused within 5 s of the server's word,
// the file and the panel on the screen kept, the link up; then the next sound form loads.
void TestPanelNesting::refusedFormKeepsTheOldPanel()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    const QByteArray first = plainForm(callButton("c1", "Director", 10, 10));
    peer.SetForm(first);
    UdpLogListener log;
    QVERIFY(log.Start());
    QTemporaryDir folder;
    QVERIFY(WriteGuiSettings(folder.path(), peer.Address(), log.Address()));
    GuiRun gui;
    QVERIFY(gui.Start(folder.path(), QStringLiteral("xcb"), xvfb.Display(), bus.Environment()));
    bus.Follow(gui.process.processId());
    QVERIFY2(log.WaitFor(guiReadyLine, TestSupport::ProgramStartMs), qPrintable(log.Tail()));
    QVERIFY2(!bus.WaitFor(QStringLiteral("push button"), QStringLiteral("Director"), TestSupport::EventWaitMs).isNull(),
             qPrintable(bus.Dump()));

    const auto storedForm = [&folder] {
        QFile file(folder.filePath(QStringLiteral("config/terminalgui.ui")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(storedForm(), first);
    QList<TestSupport::LenientXml> kinds = TestSupport::LenientXmlKinds();
    // The form the control GUI writes, behind the declaration of another XML version.
    const QByteArray form = "<ui version=\"4.0\">\n<class>Panel</class>\n" + TestSupport::NestedElements("widget", deep) + "\n</ui>\n";
    const QByteArray version11 = "<?xml version=\"1.1\"?>\n" + form;
    int requests = peer.ReceivedWithCode(1).size();
    for (int i = 0; i <= kinds.size(); ++i) {
        const QString name = i < kinds.size() ? QString::fromLatin1(kinds.at(i).name) : QStringLiteral("form behind version 1.1");
        const QByteArray served = i < kinds.size() ? DeepPanel(kinds.at(i)) : version11;
        peer.SetForm(served);
        const int from = log.Lines().size();
        QElapsedTimer sinceOrder;
        sinceOrder.start();
        QVERIFY(peer.Inject(FormApplied()));
        const QString refusal = QStringLiteral("Receiving config: error: the received configuration (%1 bytes) holds "
                                               "elements nested more than 256 deep, the old one is kept")
                                    .arg(served.size());
        QVERIFY2(log.WaitFor(refusal, TestSupport::ScaledMs(5000), from),
                 qPrintable(QStringLiteral("%1: not refused %2 ms after the order\n").arg(name).arg(sinceOrder.elapsed()) +
                            log.Tail()));
        QCOMPARE(peer.ReceivedWithCode(1).size() > requests, true);
        requests = peer.ReceivedWithCode(1).size();
        QVERIFY2(storedForm() == first, qPrintable(name));
        if (i == 0)
            SaveScreen(xvfb, QStringLiteral("terminal-gui-deep-form-refused.png"));
    }
    QVERIFY(!bus.WaitFor(QStringLiteral("push button"), QStringLiteral("Director"), TestSupport::EventWaitMs).isNull());

    // A sound form after them loads, on the same link.
    const QByteArray next = plainForm(callButton("c2", "Tower", 10, 10));
    peer.SetForm(next);
    const int from = log.Lines().size();
    QVERIFY(peer.Inject(FormApplied()));
    QVERIFY2(log.WaitFor(guiReadyLine, TestSupport::ProgramStartMs, from), qPrintable(log.Tail()));
    QVERIFY2(!bus.WaitFor(QStringLiteral("push button"), QStringLiteral("Tower"), TestSupport::EventWaitMs).isNull(),
             qPrintable(bus.Dump()));
    QCOMPARE(storedForm(), next);
    QCOMPARE(peer.Connections(), 1);
    SaveScreen(xvfb, QStringLiteral("terminal-gui-sound-form-after-refusals.png"));
#endif
}

void TestPanelNesting::refusedFormEndsTheUpdate_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("refusal");
    for (const bool manual : {false, true})
        for (const TestSupport::RefusedForm& form : TestSupport::RefusedForms())
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(manual ? "MANUAL" : "AUTO", form.name)))
                << manual << form.bytes << QString::fromLatin1(form.refusal);
}

// A whole update announced, the position locked and its setups applied, and then the form the
// server serves is refused: the update ends as a failed one at once, logged at level 0, the
// old panel is reloaded from the file kept and the position unlocked (its PINGs carry their own
// time-out again); the next update with a sound form completes on the same link.
void TestPanelNesting::refusedFormEndsTheUpdate()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QFETCH(bool, manual);
    QFETCH(QByteArray, served);
    QFETCH(QString, refusal);
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    Sections sections;
    if (manual)
        sections << qMakePair(QByteArray("toolbar"), QByteArray("btConfigUpdate=2"));
    const QByteArray first = plainForm(callButton("c1", "Director", 10, 10), sections);
    peer.SetForm(first);
    UdpLogListener log;
    QVERIFY(log.Start());
    QTemporaryDir folder;
    QVERIFY(WriteGuiSettings(folder.path(), peer.Address(), log.Address(), 8000));
    GuiRun gui;
    QVERIFY(gui.Start(folder.path(), QStringLiteral("offscreen")));
    QVERIFY2(log.WaitFor(guiReadyLine, TestSupport::ProgramStartMs), qPrintable(log.Tail()));
    const QStringList& lines = log.Lines();
    const auto setup = [&](quint8 type, quint8 status) { QVERIFY(peer.Inject(P1Records::setupNotice(type, status))); };

    for (int round = 0; round < 2; ++round) {
        // The second round's form is sound: the update completes.
        const QByteArray form = round == 0 ? served : plainForm(callButton("c2", "Tower", 10, 10), sections);
        const int from = lines.size();
        int applies = peer.ReceivedWithCode(P1_SETUP_APPLY).size();
        setup(SETUP_UI_FORM, 1);
        setup(SETUP_CHANNELS, 1);
        if (manual) {
            QVERIFY2(log.WaitFor(QStringLiteral("update mode is MANUAL"), TestSupport::EventWaitMs, from), qPrintable(log.Tail()));
            // The control position's order to update now.
            P1MSGGuiStatusIndicator order;
            order.kind = 3;
            QVERIFY(peer.Inject(P1Records::bytes(order)));
        }
        QVERIFY2(log.WaitFor(QStringLiteral("setting GUI not ready, preparing to receive"), TestSupport::EventWaitMs, from),
                 qPrintable(log.Tail()));
        // Locked: the PINGs carry the locked time-out.
        QVERIFY2(QTest::qWaitFor([&] { return LastPingTimeout(lines, from) == 65535; }, TestSupport::EventWaitMs), qPrintable(log.Tail()));
        QVERIFY(QTest::qWaitFor([&] { return peer.ReceivedWithCode(P1_SETUP_APPLY).size() > applies; }, TestSupport::EventWaitMs));
        applies = peer.ReceivedWithCode(P1_SETUP_APPLY).size();
        setup(SETUP_CHANNELS, 0);
        QVERIFY(QTest::qWaitFor([&] { return peer.ReceivedWithCode(P1_SETUP_APPLY).size() > applies; }, TestSupport::EventWaitMs));
        peer.SetForm(form);
        QElapsedTimer sinceForm;
        sinceForm.start();
        setup(SETUP_UI_FORM, 0);
        if (round == 0) {
            const QString failed = QStringLiteral("CONFIG: Configuration update failed (Receiving config: error: the received "
                                                  "configuration (%1 bytes) %2")
                                       .arg(form.size())
                                       .arg(refusal);
            QVERIFY2(log.WaitFor(failed, TestSupport::ScaledMs(5000), from), qPrintable(log.Tail()));
        }
        QVERIFY2(log.WaitFor(guiReadyLine, TestSupport::ScaledMs(30000), from), qPrintable(log.Tail()));
        qInfo("round %d: serving again %lld ms after the form", round, sinceForm.elapsed());
        QVERIFY2(QTest::qWaitFor([&] { return LastPingTimeout(lines, from) == 8000; },
                                 TestSupport::EventWaitMs),
                 qPrintable(log.Tail()));
        QFile stored(folder.filePath(QStringLiteral("config/terminalgui.ui")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), round == 0 ? first : form);
    }
    QCOMPARE(peer.Connections(), 1);
#endif
}

ZEDI_TEST_MAIN(TestPanelNesting)
#include "tst_panelnesting.moc"
