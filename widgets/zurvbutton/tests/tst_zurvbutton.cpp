/*
 * Exercises ZURVButton from outside, through its setters, public fields, dynamic properties,
 * signals, mouse events and painted pixels. Each test builds its own buttons, so the tests can run
 * in any order; the application font is the one global changed, and it is restored. Helpers send
 * mouse events synchronously and count pixels that stand out from a background. Timer behaviour is
 * observed by running the event loop, with limits that allow for late timers. The last test saves
 * pictures for viewing.
 */
#include "zurvbutton.h"
#include "zurvradiostation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <limits>

using Kind = ZURVButton::ZURVButtonKind;

namespace {

// The style sheet properties that follow the logic state. Tests loop over this list to show that
// one of them at most is true, so a new state property belongs here and in flatStyle.
const char *const logicProperties[] = {"logic_wsessionactivate", "logic_insession", "logic_inerror",
                                       "logic_wmux",             "logic_inmux",     "logic_inmuxother"};

// Has to equal the base colour in flatStyle and in the style sheets written out in the tests,
// because it means "nothing special painted".
const QColor plainBackground(200, 200, 200);

// A flat look whose colours the tests can read back from a grab.
const char *const flatStyle = R"(
ZURVButton { background-color: rgb(200, 200, 200); border: none; color: black; }
ZURVButton[logic_wsessionactivate="true"] { background-color: rgb(255, 255, 0); }
ZURVButton[logic_insession="true"] { background-color: rgb(0, 160, 0); }
ZURVButton[logic_inerror="true"] { background-color: rgb(255, 0, 0); }
ZURVButton[logic_wmux="true"] { background-color: rgb(0, 0, 255); }
ZURVButton[logic_inmux="true"] { background-color: rgb(0, 255, 255); }
ZURVButton[logic_inmuxother="true"] { background-color: rgb(255, 0, 255); }
)";

// Delivers the event through sendEvent, so the widget has handled it when the call returns. button
// names the one that changed and buttons those held afterwards; the callers below differ mainly in
// this pair. The widget need not be shown.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget *w, QPoint pos = QPoint(10, 10))
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

// A move changes no button, hence NoButton, but the mask still holds the left one. Without it
// QAbstractButton would not treat the move as a drag.
void moveHeld(QWidget *w, QPoint pos)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

// The left button is already absent from the held mask, as in a real release. A position outside
// the widget is allowed and is used to test dragging out.
void release(QWidget *w, QPoint pos = QPoint(10, 10))
{
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Pixels in r that differ clearly from the background colour.
int inkPixels(const QImage &image, const QRect &r, const QColor &background = plainBackground)
{
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops. The rectangle has to lie within the image.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are summed. Against 200,200,200 a pixel of 180,180,180
            // gives exactly 60 and is not counted, while 179,179,179 gives 63 and is. This keeps
            // faint smoothing from counting as ink.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 60)
                ++count;
        }
    }
    return count;
}

// Works on a widget that was never shown, since grab() renders it directly. Format_RGB32 has no
// alpha, so the pixels compare equal to the opaque colours used in the tests.
QImage grabImage(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestZurvButton : public QObject
{
    Q_OBJECT
private slots:
    void constructionDefaults();
    void logicStateStyle_data();
    void logicStateStyle();
    void firstKindWins();
    void conferenceModeKeepsConfiguredKind();
    void flagSettersSetStyleProperties_data();
    void flagSettersSetStyleProperties();
    void idleStateClearsCallMarks();
    void overallCalledStatus_data();
    void overallCalledStatus();
    void subChannelStatusReported();
    void fewerAddressesDropOldStatuses();
    void alertingDefersAddressStatus();
    void alertingSignalsAndFlash();
    void missedCallsReportedOnceEachWay();
    void missedIndicationTimeout();
    void releaseCodes();
    void receiveVadReporting();
    void listenerIcon_data();
    void listenerIcon();
    void pttDevice_data();
    void pttDevice();
    void muxedDevicesSkipLinesAndUnknown();
    void pttButtonList();
    void pttButtonTextReadLikeStations_data();
    void pttButtonTextReadLikeStations();
    void enabledState_data();
    void enabledState();
    void callButtonSignals();
    void dragOutReleaseReportedOnce_data();
    void dragOutReleaseReportedOnce();
    void alarmControls();
    void tdoHoldBelowThreshold();
    void tdoHoldAboveThreshold();
    void fpReleaseTriggersBelowAndAboveRepeatDelay_data();
    void fpReleaseTriggersBelowAndAboveRepeatDelay();
    void alarmCallStatuses();
    void designerModeEditing();
    void deletedOnlyInDesignerMode();
    void deviceIconsPainted_data();
    void deviceIconsPainted();
    void framesAndMarksPainted();
    void screenshots();
};

void TestZurvButton::constructionDefaults()
{
    ZURVButton button;
    QCOMPARE(button.size(), QSize(80, 50));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(!button.autoDefault());
    for (const char *name : {"alerting", "alertOn", "alertOnHoldOn", "selectedInDesigner"})
        QCOMPARE(button.property(name), QVariant(false));
    QCOMPARE(button.property("addressstatus"), QVariant(0));
    QCOMPARE(button.buttonKind(), ZURVButton::FixationKind);
    // The configured kind and the kind in force are separate values. The former already has a
    // default, while the latter stays undefined until a kind is set.
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::UndefinedKind);
    QCOMPARE(button.effectivePtt(), -1);
    QVERIFY(button.isEmptyButton());

    // Reading halfduplex hides it while the generator runs.
    button.setHalfduplex(true);
    // The flag only affects reading: once it is cleared, the half-duplex value set earlier shows
    // again without another call to the setter.
    button.generatorOn = true;
    QCOMPARE(button.property("halfduplex"), QVariant(false));
    button.generatorOn = false;
    QCOMPARE(button.property("halfduplex"), QVariant(true));

    const QFont before = QApplication::font();
    QApplication::setFont(QFont(before.family(), 7));
    const QFont font = ZURVButton::fontDefault();
    // The application font goes back before the comparisons, because a failing QCOMPARE leaves the
    // function at once and would skip a later restore.
    QApplication::setFont(before);
    QCOMPARE(font.pointSize(), 18);
    QCOMPARE(font.weight(), 75);
}

void TestZurvButton::logicStateStyle_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("property"); // the one set true, or empty
    QTest::addColumn<QColor>("colour");
    const QColor plain = plainBackground;
    QTest::newRow("0 None") << 0 << "" << plain;
    QTest::newRow("1 Err") << 1 << "logic_inerror" << QColor(255, 0, 0);
    QTest::newRow("2 WSA") << 2 << "logic_wsessionactivate" << QColor(255, 255, 0);
    QTest::newRow("3 S") << 3 << "logic_insession" << QColor(0, 160, 0);
    // States without a property of their own, such as this one, have to look exactly like state 0.
    QTest::newRow("4 WSD") << 4 << "" << plain;
    QTest::newRow("5 WM") << 5 << "logic_wmux" << QColor(0, 0, 255);
    QTest::newRow("6 M") << 6 << "logic_inmux" << QColor(0, 255, 255);
    QTest::newRow("7 WD") << 7 << "" << plain;
    QTest::newRow("8 MO") << 8 << "logic_inmuxother" << QColor(255, 0, 255);
    QTest::newRow("9 IN") << 9 << "" << plain;
    QTest::newRow("10 IA") << 10 << "" << plain;
    QTest::newRow("11 AR") << 11 << "" << plain;
}

void TestZurvButton::logicStateStyle()
{
    QFETCH(int, state);
    QFETCH(QString, property);
    QFETCH(QColor, colour);
    ZURVButton button;
    button.setStyleSheet(flatStyle);
    // Come from a state that sets a different property, so every state is a change.
    button.setLogicState(state == 3 ? ZURV::LogicErr : ZURV::LogicS);
    button.setLogicState(ZURV::ButtonLogicState(state));
    QCOMPARE(int(button.logicState()), state);
    // Checks all six properties: the named one has to be true and the others false. For rows with
    // an empty name no property matches, so all six must be false.
    for (const char *name : logicProperties)
        QCOMPARE(button.property(name), QVariant(property == QLatin1String(name)));
    // The point is the centre of the default 80 x 50 button. With no text set, nothing covers the
    // background there.
    QCOMPARE(grabImage(&button).pixelColor(40, 25), colour);
}

void TestZurvButton::firstKindWins()
{
    ZURVButton button;
    button.setButtonKind(ZURVButton::FixationKind);
    button.setButtonKind(ZURVButton::NoFixationKind);
    QCOMPARE(button.buttonKind(), ZURVButton::NoFixationKind);
    // The first call set both kinds. The second changed the configured kind to NoFixationKind and
    // left FixationKind in force.
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::FixationKind);

    // Conference membership latches, intrusion makes it momentary; both end in the kind in force.
    button.setConfOn(true);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::FixationKind);
    button.setConfOn(false);
    // FixationKind was in force before the conference mark as well, yet ending it leaves
    // NoFixationKind, the same as the configured kind.
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);
    button.setIntrusionOn(true);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);
    button.setIntrusionOn(false);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);

    // The kind in force set outright, whatever it was; the configured kind stays and a later
    // configured kind no longer changes the one in force.
    button.setEffectiveButtonKind(ZURVButton::FixationKind);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::FixationKind);
    QCOMPARE(button.buttonKind(), ZURVButton::NoFixationKind);
    button.setButtonKind(ZURVButton::NoFixationKind);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::FixationKind);
    button.setEffectiveButtonKind(ZURVButton::NoFixationKind);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);
}

void TestZurvButton::conferenceModeKeepsConfiguredKind()
{
    ZURVButton button;
    button.setButtonKind(ZURVButton::NoFixationKind); // press to talk
    button.setSimplex(true);
    button.setAutoanswer(true);
    button.setConferenceMode(true);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::FixationKind);
    QCOMPARE(button.buttonKind(), ZURVButton::NoFixationKind);
    QCOMPARE(button.property("confmode"), QVariant(true));
    QVERIFY(!button.displayVexasAtIdle());
    // Both flags were switched on above and must read false for as long as the conference mode
    // lasts.
    QVERIFY(!button.simplex());
    QVERIFY(!button.autoanswer());

    button.setConferenceMode(false);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);
    QCOMPARE(button.property("confmode"), QVariant(false));
    // Entering again and leaving again still restores press to talk.
    button.setConferenceMode(true);
    button.setConferenceMode(false);
    QCOMPARE(button.effectiveButtonKind(), ZURVButton::NoFixationKind);
}

namespace {
// One row for each boolean setter: the setter as a member pointer, the dynamic property it drives,
// and whether it also restyles the button. Qt evaluates property selectors of a style sheet when a
// widget is polished, so a setter that only stores the property leaves the old colours on screen;
// restyles is false for such a setter.
struct FlagSetter
{
    const char *name;
    const char *property;
    bool restyles;
    void (ZURVButton::*set)(bool);
};
const FlagSetter flagSetters[] = {
    {"setEavesdropOn", "eavesdrop", true, &ZURVButton::setEavesdropOn},
    {"setPriorityOn", "priority", true, &ZURVButton::setPriorityOn},
    {"setIntrusionOn", "intrusion", true, &ZURVButton::setIntrusionOn},
    {"setSimplexOn", "simplexon", true, &ZURVButton::setSimplexOn},
    {"setAutoRedial", "autoredial", true, &ZURVButton::setAutoRedial},
    {"setConfOn", "confon", true, &ZURVButton::setConfOn},
    {"setConferenceMode", "confmode", true, &ZURVButton::setConferenceMode},
    {"setOnHold", "onhold", true, &ZURVButton::setOnHold},
    {"setAutoanswer", "autoanswer", true, &ZURVButton::setAutoanswer},
    {"setEmergency", "emergency", true, &ZURVButton::setEmergency},
    {"setSimplex", "simplex", true, &ZURVButton::setSimplex},
    {"setHalfduplex", "halfduplex", true, &ZURVButton::setHalfduplex},
    // Only marks the property; the panel's next restyling shows it.
    {"setOnHoldLocally", "onholdactive", false, &ZURVButton::setOnHoldLocally},
};
} // namespace

void TestZurvButton::flagSettersSetStyleProperties_data()
{
    QTest::addColumn<int>("index");
    // Rows carry an index into flagSetters rather than the struct itself, so no metatype is
    // needed. The setter's name serves as the row title.
    for (int i = 0; i < int(sizeof(flagSetters) / sizeof(flagSetters[0])); ++i)
        QTest::newRow(flagSetters[i].name) << i;
}

void TestZurvButton::flagSettersSetStyleProperties()
{
    QFETCH(int, index);
    const FlagSetter &setter = flagSetters[index];
    ZURVButton button;
    // The sheet gives a special colour only to the property under test, so the colour in the
    // middle tells whether that very setter restyled the button.
    button.setStyleSheet(QStringLiteral("ZURVButton { background-color: rgb(200, 200, 200); border: none; }"
                                        "ZURVButton[%1=\"true\"] { background-color: rgb(10, 20, 30); }")
                             .arg(QLatin1String(setter.property)));
    (button.*setter.set)(true);
    QCOMPARE(button.property(setter.property).toBool(), true);
    if (setter.restyles)
        QCOMPARE(grabImage(&button).pixelColor(40, 25), QColor(10, 20, 30));
    (button.*setter.set)(false);
    QCOMPARE(button.property(setter.property).toBool(), false);
    // Switching off is checked like switching on: a setter that restyled only for true would leave
    // the special colour here.
    if (setter.restyles)
        QCOMPARE(grabImage(&button).pixelColor(40, 25), plainBackground);
}

void TestZurvButton::idleStateClearsCallMarks()
{
    ZURVButton button;
    // Starts in a session so that the later change to LogicNone is a real transition. The marks
    // are set after it.
    button.setLogicState(ZURV::LogicS);
    button.setMediaOn(true);
    button.setIntrusionOn(true);
    button.setSimplexOn(true);
    button.setOnHold(true);
    button.setConfOn(true);
    button.setAutoRedial(true);
    button.referText = "5001";
    button.referIncoming = true;
    // Set against the value that going idle restores: the check below expects true, which a field
    // left alone would not show.
    button.referExternal = false;

    button.setLogicState(ZURV::LogicWSD); // unstyled, clears nothing
    QVERIFY(button.intrusionOn());
    for (const char *name : logicProperties)
        QCOMPARE(button.property(name), QVariant(false));

    button.setLogicState(ZURV::LogicNone);
    QVERIFY(!button.mediaOn());
    QVERIFY(!button.intrusionOn());
    QVERIFY(!button.simplexOn());
    QVERIFY(!button.onHold());
    QVERIFY(!button.confOn());
    // Auto redial outlives the idle state, since it was set before this change, and is dropped
    // only on entering LogicS below.
    QVERIFY(button.autoRedial()); // only a session clears it
    QVERIFY(button.referText.isEmpty());
    QVERIFY(button.referExternal);
    QVERIFY(!button.referIncoming);
    button.setLogicState(ZURV::LogicS);
    QVERIFY(!button.autoRedial());

    // In conference selection mode the conference mark survives the idle state.
    button.setConferenceMode(true);
    button.setConfOn(true);
    button.setLogicState(ZURV::LogicNone);
    QVERIFY(button.confOn());
}

void TestZurvButton::overallCalledStatus_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("parallel");
    QTest::addColumn<int>("overall");
    // Without the parallel setting a single idle address is enough to make the whole button idle:
    // 0 and 3 give 0. With it, the next row gives 3 for the same pair.
    QTest::newRow("idle and in call") << 0 << 3 << false << 0;
    QTest::newRow("idle and in call, parallel") << 0 << 3 << true << 3;
    QTest::newRow("both unavailable") << 1 << 1 << false << 1;
    // Status 1 yields to another one: 1 and 4 give 4, and 8 and 1 further down give 8. It becomes
    // the overall status when both addresses have it.
    QTest::newRow("unavailable and calling") << 1 << 4 << false << 4;
    QTest::newRow("both blocked") << 7 << 7 << false << 7;
    // Blocked counts as overall only when both addresses are blocked. 7 with 1 matches neither
    // uniform case and falls back to 0, although 7 is the larger number.
    QTest::newRow("blocked and unavailable") << 7 << 1 << false << 0;
    QTest::newRow("two busy, largest wins") << 2 << 5 << false << 5;
    QTest::newRow("on radio and unavailable") << 8 << 1 << false << 8;
    // Taking the largest number would give 7 here; a blocked address is passed over and the busy
    // one decides.
    QTest::newRow("blocked and busy, parallel") << 7 << 3 << true << 3;
}

void TestZurvButton::overallCalledStatus()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, parallel);
    QFETCH(int, overall);
    ZURVButton button;
    button.setParallelChannel(parallel);
    // Two addresses are needed before the statuses are set, since with a single one the
    // sub-channel number is ignored.
    button.setCalled("1001,1002");
    QSignalSpy spy(&button, &ZURVButton::calledStatusChanged);
    button.setCalledStatus(first, 1);
    button.setCalledStatus(second, 2);
    QCOMPARE(button.addressStatus(), overall);
    QCOMPARE(button.property("addressstatus").toInt(), overall); // idle and not alerting: at once
    QCOMPARE(button.calledStatus(1), first);
    QCOMPARE(button.calledStatus(2), second);
    // Sub-channel 0 addresses the overall status, while 1 and 2 are the called addresses in order.
    QCOMPARE(button.calledStatus(0), overall);
    // An overall 0 never differs from the initial value, so no overall report is expected.
    // Otherwise the last signal must be the overall one, marked by -1 as its third argument and
    // sent after the report of the sub-channel.
    if (overall != 0) {
        QCOMPARE(spy.last().at(0).toInt(), overall);
        QCOMPARE(spy.last().at(2).toInt(), -1);
    }
}

void TestZurvButton::subChannelStatusReported()
{
    ZURVButton button;
    button.setCalled("1001,1002");
    QSignalSpy spy(&button, &ZURVButton::calledStatusChanged);
    button.setCalledStatus(3, 2);
    QCOMPARE(spy.size(), 1); // the overall status stays 0: nothing more to report
    // The arguments are the new status, the previous one and the sub-channel.
    QCOMPARE(spy.at(0), (QVariantList{3, 0, 2}));
    // Setting the same status again must stay silent.
    button.setCalledStatus(3, 2);
    QCOMPARE(spy.size(), 1);

    // One address: the sub-channel is ignored and the overall status is set.
    ZURVButton single;
    single.setCalled("1001");
    QSignalSpy singleSpy(&single, &ZURVButton::calledStatusChanged);
    single.setCalledStatus(4, 1);
    QCOMPARE(singleSpy.size(), 1);
    QCOMPARE(singleSpy.at(0), (QVariantList{4, 0, -1}));
    // With one address a query for sub-channel 1 answers the overall status, so callers need not
    // treat the single-address case separately.
    QCOMPARE(single.calledStatus(1), 4);
}

void TestZurvButton::fewerAddressesDropOldStatuses()
{
    ZURVButton button;
    button.setCalled("1001,1002,1003");
    button.setCalledStatus(4, 3);
    // Drops the third address together with its status 4. If that record stayed, the statuses 1, 1
    // and 4 would yield 4 overall instead of the 1 checked below.
    button.setCalled("1001,1002");
    QCOMPARE(button.subchannelStatus().size(), 2);
    button.setCalledStatus(1, 1);
    button.setCalledStatus(1, 2);
    // Only the two called addresses count: both unavailable.
    QCOMPARE(button.addressStatus(), 1);
    button.setCalled("1001");
    // One address keeps no sub-channel records at all; its state lives in the overall status.
    QVERIFY(button.subchannelStatus().isEmpty());
}

void TestZurvButton::alertingDefersAddressStatus()
{
    ZURVButton button;
    button.setCalledStatus(3, 0);
    QCOMPARE(button.property("addressstatus").toInt(), 3);
    button.setAlerting(true);
    QCOMPARE(button.property("addressstatus").toInt(), 0); // looks "Ready" while alerting

    QSignalSpy spy(&button, &ZURVButton::calledStatusChanged);
    // The signal reports the change from 3 to 4 at once. Only the property that drives the look is
    // held back while the button alerts.
    button.setCalledStatus(4, 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), (QVariantList{4, 3, -1}));
    QCOMPARE(button.property("addressstatus").toInt(), 0);

    QElapsedTimer clock;
    clock.start();
    button.setAlerting(false);
    // The end of alerting does not show the new status at once; it arrives by a timer, which
    // QTRY_COMPARE waits for by running the event loop.
    QCOMPARE(button.property("addressstatus").toInt(), 0);
    QTRY_COMPARE(button.property("addressstatus").toInt(), 4);
    // The status update timer has an interval of 200 ms, so 150 proves there was a real delay and
    // still tolerates a timer that fires somewhat early.
    QVERIFY(clock.elapsed() >= 150);

    // "Unavailable" ends alerting and shows at once.
    button.setAlerting(true);
    // Here the status itself ends the alerting, and the property follows without the delay seen
    // above.
    button.setCalledStatus(1, 0);
    QVERIFY(!button.alerting());
    QCOMPARE(button.property("addressstatus").toInt(), 1);
}

void TestZurvButton::alertingSignalsAndFlash()
{
    ZURVButton button;
    QSignalSpy spy(&button, &ZURVButton::alertingChanged);
    button.setAlerting(true);
    button.setAlerting(true);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), (QVariantList{true, false}));
    QCOMPARE(button.property("alerting"), QVariant(true));
    QCOMPARE(button.property("alertOn"), QVariant(true));
    // alertOn is the flashing phase, separate from alerting. Waiting for false and then for true
    // covers a full cycle and shows that the timer keeps running.
    QTRY_COMPARE(button.property("alertOn"), QVariant(false));
    QTRY_COMPARE(button.property("alertOn"), QVariant(true));

    button.setPriorityOn(true);
    button.setAlerting(false);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), (QVariantList{false, false}));
    QCOMPARE(button.property("alertOn"), QVariant(false));
    // The priority mark belongs to the alerting call, so ending the alert removes it as well.
    QVERIFY(!button.priorityOn());
    // The timer is found by its object name and has to be gone directly after the end of alerting,
    // with no event loop run in between.
    QVERIFY(!button.findChild<QTimer *>("alertFlashTimer"));

    // Simulated alerting is reported once, and only when the button was not alerting.
    spy.clear();
    button.simulateAlerting();
    button.simulateAlerting();
    QCOMPARE(spy.size(), 1);
    QVERIFY(button.alertingSimulated());
    // Real alerting over a simulated one is no new start for listeners, so the count stays 1. The
    // stop below brings it to 2 and the fresh start after that to 3, which a further simulation
    // leaves unchanged.
    button.setAlerting(true);
    QCOMPARE(spy.size(), 1);
    button.setAlerting(false);
    QCOMPARE(spy.size(), 2);
    button.setAlerting(true);
    button.simulateAlerting();
    QCOMPARE(spy.size(), 3);

    // An alarm button does not report alerting.
    ZURVButton alarm;
    // Mode and id are both needed for an alarm button; with either absent the button would report
    // alerting like a call button.
    alarm.setAlarmMode(ZURVButton::AlarmModeTdo);
    alarm.setAlarmId(3);
    QSignalSpy alarmSpy(&alarm, &ZURVButton::alertingChanged);
    alarm.setAlerting(true);
    alarm.setAlerting(false);
    QCOMPARE(alarmSpy.size(), 0);
}

void TestZurvButton::missedCallsReportedOnceEachWay()
{
    ZURVButton button;
    QSignalSpy spy(&button, &ZURVButton::missedCallsChanged);

    button.setMissedCallsCount(3); // straight from 0 to 3
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QVariantList{true});
    QCOMPARE(button.property("missedcalls"), QVariant(true));
    // The signal follows the question whether there is anything to show, not the counts. Going
    // from 3 to 1 and adding a rejected call both leave the answer at yes.
    button.setMissedCallsCount(1);
    button.setRejectedCallsCount(1);
    QCOMPARE(button.property("rejectedcalls"), QVariant(true));
    QCOMPARE(spy.size(), 1);
    button.setMissedCallsCount(0); // a rejected call is still shown
    QCOMPARE(spy.size(), 1);
    button.setRejectedCallsCount(0);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), QVariantList{false});
    QCOMPARE(button.property("missedcalls"), QVariant(false));
    QCOMPARE(button.property("rejectedcalls"), QVariant(false));

    // A rejected call alone is also enough to raise the indication again after everything was
    // cleared.
    button.setRejectedCallsCount(1);
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(2), QVariantList{true});
}

void TestZurvButton::missedIndicationTimeout()
{
    ZURVButton button;
    auto *timer = button.findChild<QTimer *>("missedIndicationTimer");
    QVERIFY(timer);
    // The first missed call starts the timer. Its default interval is the largest int, which means
    // it runs but will not expire during normal use.
    button.setMissedCallsCount(1);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), std::numeric_limits<int>::max());

    // The count returns to 0 before each change of timeout, so that the next missed call is a new
    // start and takes up the new value.
    button.setMissedCallsCount(0);
    button.setMissedIndicationTimeout(0);
    button.setMissedCallsCount(2);
    // A timeout of 0 means no expiry: the timer is not started at all, rather than firing at once.
    QVERIFY(!timer->isActive());

    button.setMissedCallsCount(0);
    QSignalSpy spy(&button, &ZURVButton::missedCallsChanged);
    button.setMissedIndicationTimeout(50);
    button.setMissedCallsCount(2);
    // The signal for true was already sent inside setMissedCallsCount, so this wait ends with the
    // one for false, sent when the 50 ms have passed.
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), QVariantList{false});
    // Expiry resets the count itself and not merely the mark, so a call missed later starts a new
    // indication.
    QCOMPARE(button.missedCalls(), 0);
}

void TestZurvButton::releaseCodes()
{
    ZURVButton button;
    QCOMPARE(button.releaseCode(0, 0), 0);
    // The setter takes the code and a sub-channel, and sub-channel 0 is the default record. The
    // getter takes the sub-channel and the greatest accepted age in milliseconds.
    button.setReleaseCode(16, 0);
    button.setReleaseCode(486, 2);
    button.setReleaseCode(-1, 3);
    QCOMPARE(button.releaseCode(2, 0), 486);
    QCOMPARE(button.releaseCode(2, 60000), 486);
    QCOMPARE(button.releaseCode(4, 0), 16); // no record: the default one answers
    QCOMPARE(button.releaseCode(3, 0), 16); // -1 counts as no record
    QCOMPARE(button.releaseCode(0, 0), 16);
    // The default record was stored before that of sub-channel 2, so by now it is too old as well.
    // The answer is therefore 0 and not the fallback 16.
    QTRY_COMPARE(button.releaseCode(2, 1), 0); // older than 1 ms
    QCOMPARE(button.releaseCode(2, 0), 486);   // 0: any age
}

void TestZurvButton::receiveVadReporting()
{
    ZURVButton button;
    QSignalSpy spy(&button, &ZURVButton::mediaVadRxStatusChanged);
    button.setMediaVad(true, false, false);
    QCOMPARE(spy.size(), 0); // not asked for

    // Returns to silence before reports are requested. Otherwise the next true would be no change
    // and would not be reported.
    button.setMediaVad(false, false, false);
    button.setRequireRxVadEvents(true);
    button.setMediaVad(true, false, false);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), QVariantList{true});
    // The first argument is receiving and the second is sending. Sending starts here, but only the
    // end of receiving matters for this signal.
    button.setMediaVad(false, true, false);
    QCOMPARE(spy.size(), 1); // the stop waits 2 s
    auto *timer = button.findChild<QTimer *>("rxVadTimer");
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // Receiving resumes within the 2 seconds. Listeners still believe it is on, so neither a stop
    // nor a second start may reach them.
    button.setMediaVad(true, true, false);
    QCOMPARE(spy.size(), 1); // a pending stop is cancelled, not reported
    QVERIFY(button.vadRx() && button.vadTx());

    // Starts another delayed stop. Without the flush on going idle, the signal would arrive only
    // 2000 ms later, when the call is long over.
    button.setMediaVad(false, false, false);
    button.setLogicState(ZURV::LogicS);
    button.setLogicState(ZURV::LogicNone); // going idle delivers the pending stop now
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), QVariantList{false});
    // The timer has to stop along with the early report, or the same stop would be reported twice.
    QVERIFY(!timer->isActive());
}

void TestZurvButton::listenerIcon_data()
{
    QTest::addColumn<bool>("designer");
    QTest::addColumn<int>("listener");
    QTest::addColumn<QVariantMap>("table"); // keys as decimal text
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("position");

    const int max = std::numeric_limits<int>::max();
    // The part before "_#" selects the picture, and the number after it becomes the position, here
    // 2.
    QTest::newRow("own device") << false << 3 << QVariantMap{{"3", "Headset_#2"}} << ":/icons/vexa/headset.png" << 2;
    // For a headset numbered 6 both results change: the picture is the headspk one and the
    // position is 2, not 6.
    QTest::newRow("headspk side of a headset")
        << false << 3 << QVariantMap{{"3", "Headset_#6"}} << ":/icons/vexa/headspk.png" << 2;
    QTest::newRow("no table") << false << 3 << QVariantMap{} << ":/icons/vexa/nodevice.png" << -1;
    // The same empty table gives no icon in the editor, where a mark for an absent device would
    // only be noise.
    QTest::newRow("no table, designer") << true << 3 << QVariantMap{} << "" << -1;
    // Key -3 is tried before key -1, so the microphone is shown although a speaker is present too.
    QTest::newRow("widget's own fallback first")
        << false << -1 << QVariantMap{{"-3", "Microphone_#1"}, {"-1", "Speaker_#1"}} << ":/icons/vexa/microphone.png" << 1;
    QTest::newRow("common fallback") << false << 9 << QVariantMap{{"-1", "Handset_#3"}} << ":/icons/vexa/handset.png" << 3;
    // The entry for an absent device is stored under the largest int minus its id: for 5 that is
    // 2147483642. It takes precedence over the common fallback and selects the red picture.
    QTest::newRow("configured device absent, shown red")
        << false << 5 << QVariantMap{{"-1", "Speaker_#1"}, {QString::number(max - 5), "Handset_#2"}}
        << ":/icons/vexa/handset-red.png" << 2;
    // max - (-1) would wrap to the smallest int: no device may be looked up there.
    QTest::newRow("no device id, no absent lookup")
        << false << -1
        << QVariantMap{{"-1", "Speaker_#1"}, {QString::number(std::numeric_limits<int>::min()), "Handset_#2"}}
        << ":/icons/vexa/speaker.png" << 1;
    QTest::newRow("no fallback") << false << 9 << QVariantMap{{"7", "Headset_#1"}} << ":/icons/vexa/nodevice.png" << -1;
}

void TestZurvButton::listenerIcon()
{
    QFETCH(bool, designer);
    QFETCH(int, listener);
    QFETCH(QVariantMap, table);
    QFETCH(QString, icon);
    QFETCH(int, position);
    // QVariantMap accepts only string keys, so the rows write device ids as text and they are
    // turned back into numbers here.
    QMap<int, QString> info;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        info.insert(it.key().toInt(), it.value().toString());

    ZURVButton button;
    button.setDesignerMode(designer);
    button.setVexaListener(listener);
    button.setVexaChannelsInfo(info);
    // Called explicitly after the setters, so the icon is computed from the complete set of
    // values.
    button.updateVexasInfo();
    QCOMPARE(button.listenerIcon(), icon);
    QCOMPARE(button.listenerPosition(), position);

    // The talker side takes its own fallback keys the same way.
    QMap<int, QString> talkerInfo;
    // Translates the listener's fallback keys into those of the talker: -1 becomes -2 and -3
    // becomes -4, and other keys stay. One table thereby tests both sides and must give the same
    // icon.
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        talkerInfo.insert(it.key() == -1 ? -2 : it.key() == -3 ? -4 : it.key(), it.value());
    ZURVButton talker;
    talker.setDesignerMode(designer);
    talker.setVexaTalker(listener);
    talker.setVexaChannelsInfo(talkerInfo);
    talker.updateVexasInfo();
    QCOMPARE(talker.talkerIcon(), icon);
}

void TestZurvButton::pttDevice_data()
{
    QTest::addColumn<QStringList>("pttList");
    QTest::addColumn<int>("vexaPtt");
    QTest::addColumn<QString>("pttName"); // table entry -5
    QTest::addColumn<int>("effective");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("activeIcon");

    QTest::newRow("one listed device") << QStringList{"12"} << -1 << "" << 12 << ":/icons/vexa/tangenta.png"
                                       << ":/icons/vexa/tangenta-white.png";
    // Several listed devices and none configured: the effective device is 7777, which is neither
    // 12 nor 13, and the icon is the one for multiple devices.
    QTest::newRow("several listed devices") << QStringList{"12", "13"} << -1 << "*" << 7777
                                            << ":/icons/vexa/multiptt.png" << ":/icons/vexa/multiptt-white.png";
    // An explicitly configured device overrides the list, so the result is 12 with its own icon
    // even though two devices are listed.
    QTest::newRow("configured device wins") << QStringList{"12", "13"} << 12 << "" << 12 << ":/icons/vexa/tangenta.png"
                                            << ":/icons/vexa/tangenta-white.png";
    QTest::newRow("no device, none named") << QStringList{} << -1 << "" << -1 << ":/icons/vexa/nodevice.png"
                                           << ":/icons/vexa/nodevice.png";
    // The name "-" suppresses the icon altogether, in contrast to the row before it, where no
    // entry leads to the picture for an absent device.
    QTest::newRow("no device, marked none") << QStringList{} << -1 << "-" << -1 << "" << "";
    // The form may carry anything: a wrong entry must not pick device 0, as on the stations.
    QTest::newRow("entry that is no number") << QStringList{"abc"} << -1 << "" << -1 << ":/icons/vexa/nodevice.png"
                                             << ":/icons/vexa/nodevice.png";
    // The name affects only the picture. The effective device stays -1, since nothing is listed or
    // configured.
    QTest::newRow("no device, named one") << QStringList{} << -1 << "PTT_pedal_interface_#2" << -1
                                          << ":/icons/vexa/ptt_pedal_interface.png"
                                          << ":/icons/vexa/ptt_pedal_interface-white.png";
}

void TestZurvButton::pttDevice()
{
    QFETCH(QStringList, pttList);
    QFETCH(int, vexaPtt);
    QFETCH(QString, pttName);
    QFETCH(int, effective);
    QFETCH(QString, icon);
    QFETCH(QString, activeIcon);
    ZURVButton button;
    // Device 0 exists on purpose: if the entry "abc" were read as 0, the test would see a headset
    // instead of the picture for no device.
    QMap<int, QString> info{{0, "Headset_#1"}, {12, "Tangenta_#1"}, {13, "Tangenta_#2"}};
    // An empty name leaves entry -5 out of the table, which is a different case from storing an
    // empty text there.
    if (!pttName.isEmpty())
        info.insert(-5, pttName);
    button.setVexaChannelsInfo(info);
    button.setVexaPttList(pttList);
    // For -1 the setter is not called, so those rows also test the value a new button starts with.
    if (vexaPtt != -1)
        button.setVexaPtt(vexaPtt);
    QCOMPARE(button.effectivePtt(), effective);
    QCOMPARE(button.pttIcon(), icon);
    QCOMPARE(button.activePttIcon(), activeIcon);
}

void TestZurvButton::muxedDevicesSkipLinesAndUnknown()
{
    ZURVButton button;
    button.setVexaChannelsInfo({{2, "Line_interface_#1"}, {4, "Headset_#3"}, {6, "Microphone_#1"}});
    // The first usable device wins on each side. For receiving, 1 is not in the channel table and
    // 2 is a line interface, so 4 is taken; for sending, 5 has no name, so 6 is taken.
    button.setMuxedVexaChannels({{1, "Handset_#1"}, {2, "Line_interface_#1"}, {4, "Headset_#3"}},
                                {{5, ""}, {6, "Microphone_#1"}});
    QCOMPARE(button.muxedRxDevice(), 4);
    QCOMPARE(button.activeListenerIcon(), QString(":/icons/vexa/headset-white.png"));
    QCOMPARE(button.activeListenerPosition(), 3);
    QCOMPARE(button.muxedTxDevice(), 6);
    QCOMPARE(button.muxedTxName(), QString("Microphone_#1"));
    QCOMPARE(button.activeTalkerIcon(), QString(":/icons/vexa/microphone-white.png"));

    // Empty lists must reset the results of the previous call instead of leaving the last devices
    // shown.
    button.setMuxedVexaChannels({}, {});
    QCOMPARE(button.muxedRxDevice(), -1);
    QVERIFY(button.activeListenerIcon().isEmpty());
    QCOMPARE(button.activeTalkerPosition(), -1);
}

void TestZurvButton::pttButtonList()
{
    ZURVButton button;
    // Two buttons for channel 3, a part whose channel is not a number and is dropped, and a
    // channel without a button, which gets button 0. The buttons of a channel come back with the
    // last one first: 2, then 1.
    button.setVexaPttButtonList(QStringLiteral("3:1,3:2,x:5,4"));
    QCOMPARE(button.vexaPttButtonList(3), (QVector<uchar>{2, 1}));
    QCOMPARE(button.vexaPttButtonList(4), QVector<uchar>{0});
    QVERIFY(button.vexaPttButtonList(0).isEmpty());
    // After a setting by text the same text is returned unchanged, including the part that was not
    // used.
    QCOMPARE(button.vexaPttButtonList(), QString("3:1,3:2,x:5,4"));

    // Setting by channel replaces the buttons of that channel only, and from then on the text is
    // rebuilt from the table, so "x:5" is gone below.
    button.setVexaPttButtonList(3, {7});
    button.setVexaPttButtonList(5, {8, 9});
    QCOMPARE(button.vexaPttButtonList(3), QVector<uchar>{7});
    QCOMPARE(button.vexaPttButtonList(5), (QVector<uchar>{9, 8}));
    QStringList items = button.vexaPttButtonList().split(',');
    // The order of the rebuilt parts is not part of the check, hence the sorting.
    items.sort();
    QCOMPARE(items, (QStringList{"3:7", "4:0", "5:8", "5:9"}));

    // The rewritten text, stored in the form and read again, gives the same buttons in the same order.
    ZURVButton reloaded;
    reloaded.setVexaPttButtonList(button.vexaPttButtonList());
    QCOMPARE(reloaded.vexaPttButtons(), button.vexaPttButtons());
    // Buttons are returned in reverse order of insertion. The rebuilt text therefore has to name 8
    // before 9, or each save and load would turn the order round.
    QCOMPARE(reloaded.vexaPttButtonList(5), (QVector<uchar>{9, 8}));
}

// One panel form text configures call buttons and radio stations alike.
void TestZurvButton::pttButtonTextReadLikeStations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table"); // channel:button pairs in table order

    QTest::newRow("pairs, bad channel, channel alone") << "3:1,3:2,x:5,4" << "3:2 3:1 4:0";
    // The empty section before the colon is skipped, so 5 moves into the place of the channel and
    // its button defaults to 0.
    QTest::newRow("empty channel section skipped") << ":5" << "5:0";
    // Nothing remains: "abc" is no number, channel 0 is not accepted, and the trailing comma adds
    // only an empty part.
    QTest::newRow("channel 0 and empty parts") << "abc,0:3," << "";
    // A button number is stored in one byte, so 300 becomes 300 - 256 = 44.
    QTest::newRow("button keeps 8 bits") << "6:300" << "6:44";
}

void TestZurvButton::pttButtonTextReadLikeStations()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    // A generic lambda, so it can walk the tables of the button and of the station whatever
    // container types they return. The result keeps the table order, which makes the order part of
    // the comparison.
    auto pairs = [](const auto &buttons) {
        QStringList items;
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
            items << QStringLiteral("%1:%2").arg(it.key()).arg(uint(it.value()));
        return items.join(' ');
    };
    ZURVButton button;
    button.setVexaPttButtonList(text);
    ZURVRadioStation station;
    station.setVexaPttButtonList(text);
    QCOMPARE(pairs(button.vexaPttButtons()), table);
    QCOMPARE(pairs(station.vexaPttButtons()), table);
    QCOMPARE(button.vexaPttButtonList(), text);
}

void TestZurvButton::enabledState_data()
{
    QTest::addColumn<QString>("buttonId");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<bool>("circular");
    QTest::addColumn<bool>("enabled");
    // Ids beginning with "BTN-" or "BTN_" belong to configured buttons, which need both a channel
    // and an address. This row lacks the channel and the next one the address.
    QTest::newRow("configured, no channel") << "BTN-7" << 0u << "1001" << false << false << false;
    QTest::newRow("configured, no address") << "BTN_7" << 4u << "" << false << false << false;
    QTest::newRow("configured, channel and address") << "BTN-7" << 4u << "1001" << false << false << true;
    // These two ids are exempt from that rule and are enabled with neither a channel nor an
    // address.
    QTest::newRow("PTT button") << "BTN-PTT-1" << 0u << "" << false << false << true;
    QTest::newRow("plain id") << "BTN7" << 0u << "" << false << false << true;
    QTest::newRow("designer mode") << "BTN-7" << 0u << "" << true << false << true;
    QTest::newRow("circular group") << "BTN-7" << 0u << "" << false << true << true;
}

void TestZurvButton::enabledState()
{
    QFETCH(QString, buttonId);
    QFETCH(uint, channel);
    QFETCH(QString, called);
    QFETCH(bool, designer);
    QFETCH(bool, circular);
    QFETCH(bool, enabled);
    ZURVButton button;
    button.setButtonID(buttonId);
    button.setChannelID(channel);
    button.setCalled(called);
    // A circular group takes the place of the address and channel, so the setter is called only
    // for that row; the others keep an empty list.
    if (circular)
        button.setCircularList({"1001", "1002"});
    button.setDesignerMode(designer);
    QCOMPARE(button.isEnabled(), enabled);
}

void TestZurvButton::callButtonSignals()
{
    ZURVButton button;
    // Any text makes the button non-empty. Without this line it would behave like the silent one
    // below.
    button.setText("Диспетчер");
    QSignalSpy pressed(&button, &ZURVButton::buttonPressed);
    QSignalSpy released(&button, &ZURVButton::buttonReleased);
    QSignalSpy clicked(&button, &ZURVButton::buttonClicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(released.size(), 1);
    QCOMPARE(clicked.size(), 1);

    // An empty button and one in designer mode report nothing.
    ZURVButton empty;
    QSignalSpy emptyPressed(&empty, &ZURVButton::buttonPressed);
    QSignalSpy emptyClicked(&empty, &ZURVButton::buttonClicked);
    QTest::mouseClick(&empty, Qt::LeftButton);
    QCOMPARE(emptyPressed.size(), 0);
    QCOMPARE(emptyClicked.size(), 0);
    button.setDesignerMode(true);
    button.setInChangeGeometryMode(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The counts still show the single click from the start, so the click made in designer mode
    // added nothing.
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(clicked.size(), 1);
}

void TestZurvButton::dragOutReleaseReportedOnce_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("clicks");
    QTest::newRow("moved out, released outside") << QList<QPoint>{{200, 10}} << QPoint(200, 10) << 1 << 0;
    // Without a move the button still believes the mouse is inside when the release comes from x =
    // 200. It must end the press without counting a click.
    QTest::newRow("released outside without a move") << QList<QPoint>{} << QPoint(200, 10) << 1 << 0;
    // Leaving releases the button and coming back presses it again, which makes two presses and
    // two releases. Only the last release happens inside, so there is one click.
    QTest::newRow("out and back in") << QList<QPoint>{{200, 10}, {10, 10}} << QPoint(10, 10) << 2 << 1;
}

void TestZurvButton::dragOutReleaseReportedOnce()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, presses);
    QFETCH(int, clicks);
    ZURVButton button;
    button.setText("PTT");
    button.setButtonKind(ZURVButton::NoFixationKind);
    QSignalSpy pressed(&button, &ZURVButton::buttonPressed);
    QSignalSpy released(&button, &ZURVButton::buttonReleased);
    QSignalSpy clicked(&button, &ZURVButton::buttonClicked);
    press(&button);
    for (const QPoint &p : moves)
        moveHeld(&button, p);
    // The default button is 80 pixels wide, so x = 200 in the rows lies well outside it and x = 10
    // inside.
    release(&button, releaseAt);
    QCOMPARE(pressed.size(), presses);
    QCOMPARE(released.size(), presses); // one release per press
    QCOMPARE(clicked.size(), clicks);
    // However the drag went, the button must not be left stuck down.
    QVERIFY(!button.isDown());
}

void TestZurvButton::alarmControls()
{
    ZURVButton button;
    button.setText("ТРЕВОГА");
    // Both flags are switched on before the alarm controls appear, so the test can show that alarm
    // mode hides them and that leaving it brings them back.
    button.setAutoanswer(true);
    button.setEmergency(true);
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    // No alarm id yet: still a call button.
    QVERIFY(!button.alarmEnabled());
    QVERIFY(!button.autoRepeat());
    QSignalSpy pressed(&button, &ZURVButton::buttonPressed);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);

    // The id completes the pair of settings, and only now do auto-repeat, the bar and the changed
    // properties appear.
    button.setAlarmId(5);
    QVERIFY(button.alarmEnabled());
    QVERIFY(button.autoRepeat());
    QCOMPARE(button.autoRepeatDelay(), 100);
    QCOMPARE(button.autoRepeatInterval(), 50);
    QCOMPARE(button.property("alarmmode"), QVariant(1));
    QVERIFY(button.alarmProgress());
    QVERIFY(button.alarmProgress()->isHidden());
    QCOMPARE(button.alarmProgress()->maximum(), 21);
    // The bar lies over the button; without this attribute a press on it would not reach the
    // button and the hold would not start.
    QVERIFY(button.alarmProgress()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(button.property("autoanswer"), QVariant(false));
    QCOMPARE(button.property("emergency"), QVariant(false));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The count stays at the 1 from the click made before the id was set.
    QCOMPARE(pressed.size(), 1); // an alarm button reports no call input

    button.setAlarmMode(ZURVButton::AlarmModeNone);
    QVERIFY(!button.alarmEnabled());
    QVERIFY(!button.alarmProgress());
    // The flags were kept while the alarm controls were active, so they return without being set
    // again.
    QCOMPARE(button.property("autoanswer"), QVariant(true));
    QCOMPARE(button.property("emergency"), QVariant(true));
    QCOMPARE(button.property("alarmmode"), QVariant(0));
}

// The TDO hold completes with the 21st auto-repeat click: 100 ms + 20 x 50 ms = 1.1 s.
void TestZurvButton::tdoHoldBelowThreshold()
{
    ZURVButton button;
    button.setText("ТРЕВОГА");
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    button.setAlarmId(5);
    // The bar is a child widget and isVisible() is true only when its window is shown too, so the
    // button has to be on screen for the checks below.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy status(&button, &ZURVButton::alarmStatusChanged);
    QSignalSpy released(&button, &ZURVButton::alarmReleased);

    press(&button);
    // Timers fire late, never much early: 900 ms of holding gives at most 17 clicks.
    QVERIFY(!status.wait(900));
    QVERIFY(button.alarmHoldCount() > 0);
    QVERIFY(button.alarmHoldCount() < 21);
    QVERIFY(button.alarmProgress()->isVisible());
    QCOMPARE(button.alarmProgress()->value(), button.alarmHoldCount());
    release(&button);
    // Letting go too early cancels the hold completely: no status change, no release report, and
    // the count and the bar start from zero next time.
    QCOMPARE(status.size(), 0);
    QCOMPARE(released.size(), 0);
    QCOMPARE(button.alarmHoldCount(), 0);
    QVERIFY(button.alarmProgress()->isHidden());
}

void TestZurvButton::tdoHoldAboveThreshold()
{
    ZURVButton button;
    button.setText("ТРЕВОГА");
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    button.setAlarmId(5);
    // The alarm counts as active already, so a completed hold must ask for the opposite, false.
    button.alarmOn = true;
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy status(&button, &ZURVButton::alarmStatusChanged);
    QSignalSpy released(&button, &ZURVButton::alarmReleased);
    QSignalSpy callPressed(&button, &ZURVButton::buttonPressed);

    QElapsedTimer clock;
    clock.start();
    press(&button);
    QVERIFY(status.wait(5000));
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(status.at(0), QVariantList{false}); // the inverse of alarmOn
    // The signal was sent by the 21st click itself, and the bar is hidden again in the same step.
    QCOMPARE(button.alarmHoldCount(), 21);
    QVERIFY(button.alarmProgress()->isHidden());
    QCOMPARE(released.size(), 0); // not before the real release

    // The click after completion raises the count to 22 and it stays there. That value marks a
    // hold already reported, so the status is not sent again while the button is down.
    QTRY_COMPARE(button.alarmHoldCount(), 22);
    // 120 ms is enough for two more repeats at 50 ms each, which would show up as 23 or 24 if the
    // count went on.
    QTest::qWait(120); // holding longer changes nothing
    QCOMPARE(button.alarmHoldCount(), 22);
    QCOMPARE(status.size(), 1);
    QVERIFY(button.alarmProgress()->isHidden());

    release(&button);
    // After a completed hold the real release is reported once, in contrast to the short hold in
    // the test above, which reports none.
    QCOMPARE(released.size(), 1);
    QCOMPARE(status.size(), 1);
    QCOMPARE(button.alarmHoldCount(), 0);
    QCOMPARE(callPressed.size(), 0);
}

void TestZurvButton::fpReleaseTriggersBelowAndAboveRepeatDelay_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::newRow("released before auto-repeat starts") << 0;
    QTest::newRow("released after several repeats") << 400;
}

void TestZurvButton::fpReleaseTriggersBelowAndAboveRepeatDelay()
{
    // holdMs is not an exact holding time. With 0 the release follows directly; otherwise the test
    // waits until three repeats were seen, and 400 only extends the limit of that wait to 2400 ms.
    QFETCH(int, holdMs);
    ZURVButton button;
    button.setText("ТРЕВОГА");
    button.setAlarmMode(ZURVButton::AlarmModeFp);
    button.setAlarmId(8);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy status(&button, &ZURVButton::alarmStatusChanged);
    QSignalSpy released(&button, &ZURVButton::alarmReleased);
    // QAbstractButton emits released() on every auto-repeat while the mouse is still down. The
    // button has to tell these apart from the real release, and this spy proves that they
    // occurred.
    QSignalSpy rawReleases(&button, &QAbstractButton::released);

    press(&button);
    if (holdMs > 0)
        QTRY_VERIFY_WITH_TIMEOUT(rawReleases.size() >= 3, holdMs + 2000); // repeats ran with the button down
    release(&button);
    // One report for both rows: the repeats alone must not have triggered it, and the release must
    // do so even when no repeat took place.
    QCOMPARE(released.size(), 1);
    // This mode acts on release, so it has no hold to complete and sends no status change.
    QCOMPARE(status.size(), 0);
    QCOMPARE(button.alarmHoldCount(), 0);
}

void TestZurvButton::alarmCallStatuses()
{
    ZURVButton button;
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    button.setAlarmId(2);
    QSignalSpy spy(&button, &ZURVButton::alarmCallStatusChanged);

    // Asking about an unknown address is allowed and gives a default record with the status
    // AlarmCallOther.
    QCOMPARE(button.alarmCallStatus("sip:1001").status, ZURVButton::AlarmCallOther);
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallCreated, 100);
    // Creating an alarm call makes the button alert.
    QVERIFY(button.alerting());
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallAnswered, 200);
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallConfirmed, 300);
    ZURVButton::SaoAlarmCallStatus record = button.alarmCallStatus("sip:1001");
    // Each status fills in its own time and keeps those before it, so a confirmed call still knows
    // when it was created and answered.
    QCOMPARE(record.status, ZURVButton::AlarmCallConfirmed);
    QCOMPARE(record.createdTime, 100);
    QCOMPARE(record.answeredTime, 200);
    QCOMPARE(record.confirmedTime, 300);

    // A restart keeps the creation time of 100 but clears the later stages, so the call can be
    // answered and confirmed afresh.
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallRestarted, 400);
    record = button.alarmCallStatus("sip:1001");
    QCOMPARE(record.createdTime, 100);
    QCOMPARE(record.answeredTime, 0);
    QCOMPARE(record.confirmedTime, 0);
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallCancelled, 500);
    button.setAlarmCallStatus("sip:1001", ZURVButton::AlarmCallOther, 600);
    record = button.alarmCallStatus("sip:1001");
    // After the cancellation and the last status the creation time is 0, while the time of
    // cancelling stays at 500.
    QCOMPARE(record.createdTime, 0);
    QCOMPARE(record.cancelledTime, 500);

    // Six calls of the setter gave six signals; the reading calls in between add none.
    QCOMPARE(spy.size(), 6);
    QCOMPARE(spy.at(0).at(0).toString(), QString("sip:1001"));
    QCOMPARE(spy.at(0).at(1).value<ZURVButton::AlarmCallStatus>(), ZURVButton::AlarmCallCreated);
    QCOMPARE(button.alarmCallStatus("sip:1002").createdTime, 0);
}

void TestZurvButton::designerModeEditing()
{
    // The button needs a parent here because dragging moves it within its parent's coordinates.
    // The canvas also owns it and deletes it at the end.
    QWidget canvas;
    canvas.resize(300, 200);
    auto *button = new ZURVButton(&canvas);
    button->move(16, 8);
    button->setButtonID("BTN-1");
    button->setVexaListener(4);
    button->setVexaChannelsInfo({{7, "Speaker_#1"}});
    // Listener 4 is not in the table, which holds only device 7, and there is no fallback entry.
    QCOMPARE(button->listenerIcon(), QString(":/icons/vexa/nodevice.png"));
    // The id marks a configured button without channel and address, so it is disabled until
    // designer mode makes it usable for editing.
    QVERIFY(!button->isEnabled());

    QSignalSpy selected(button, &ZURVButton::selected);
    QSignalSpy geometry(button, &ZURVButton::geometryChanged);
    button->setDesignerMode(true);
    QVERIFY(button->designerMode());
    QCOMPARE(button->changeGeometryMode(), quint8(1));
    QVERIFY(button->hasMouseTracking());
    QCOMPARE(button->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(button->isEnabled());
    QVERIFY(button->listenerIcon().isEmpty()); // no "missing device" mark in the editor

    press(button, QPoint(10, 10));
    // The press alone selects the button; no release or movement is needed.
    QCOMPARE(selected.size(), 1);
    moveHeld(button, QPoint(16, 10)); // 6 pixels right on the 4-pixel grid: 16 -> 24
    release(button, QPoint(16, 10));
    QCOMPARE(button->pos(), QPoint(24, 8));
    QCOMPARE(geometry.size(), 1);

    // The editor sets this property on the chosen button. Pressing it again must not announce the
    // selection a second time.
    button->setProperty("selectedInDesigner", true);
    press(button, QPoint(10, 10));
    release(button, QPoint(10, 10));
    QCOMPARE(selected.size(), 1);

    button->setDesignerMode(false);
    QCOMPARE(button->changeGeometryMode(), quint8(0));
    QCOMPARE(button->contextMenuPolicy(), Qt::DefaultContextMenu);
    // Leaving designer mode applies the usual rule again, and without channel and address the
    // button is disabled once more.
    QVERIFY(!button->isEnabled());
}

void TestZurvButton::deletedOnlyInDesignerMode()
{
    auto *editing = new ZURVButton;
    editing->setDesignerMode(true);
    QSignalSpy deleted(editing, &ZURVButton::deleted);
    // Deletion is deferred to the event loop, which the next line runs. The spy is a separate
    // object and keeps the recorded signal after the button is gone.
    editing->deleteLater();
    QTRY_COMPARE(deleted.size(), 1);

    auto *running = new ZURVButton;
    bool emitted = false;
    connect(running, &ZURVButton::deleted, this, [&emitted] { emitted = true; });
    // A direct delete runs the destructor on the spot, so the flag can be checked on the next
    // line. Outside designer mode a closing panel must not look like buttons being removed by the
    // user.
    delete running;
    QVERIFY(!emitted);
}

void TestZurvButton::deviceIconsPainted_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("media");
    QTest::addColumn<bool>("indicator");
    QTest::addColumn<bool>("painted");
    // Idle icons need an enabled, non-empty button with the indicator switched on; the rows below
    // change one of these at a time. In a session the device icon depends on media instead.
    QTest::newRow("idle") << true << true << false << 0 << false << true << true;
    QTest::newRow("waiting for the session") << true << true << false << 2 << false << true << true;
    QTest::newRow("disabled") << true << false << false << 0 << false << true << false;
    QTest::newRow("empty button") << false << true << false << 0 << false << true << false;
    // Designer mode paints the icons even on an empty button, so its devices can be seen while
    // editing.
    QTest::newRow("empty button in the editor") << false << true << true << 0 << false << true << true;
    QTest::newRow("in session, no media") << true << true << false << 3 << false << true << false;
    QTest::newRow("in session with media") << true << true << false << 3 << true << true << true;
    QTest::newRow("multiplexing") << true << true << false << 6 << false << true << false;
    // The device indicator switch concerns the idle icons only.
    QTest::newRow("idle, indicator off") << true << true << false << 0 << false << false << false;
    QTest::newRow("in session with media, indicator off") << true << true << false << 3 << true << false << true;
}

void TestZurvButton::deviceIconsPainted()
{
    QFETCH(bool, named);
    QFETCH(bool, enabled);
    QFETCH(bool, designer);
    QFETCH(int, state);
    QFETCH(bool, media);
    QFETCH(bool, indicator);
    QFETCH(bool, painted);
    ZURVButton button;
    button.setStyleSheet(QStringLiteral("ZURVButton { background-color: rgb(200, 200, 200); border: none; }"));
    // An object name is enough to make the button non-empty, so leaving it out gives the empty
    // case.
    if (named)
        button.setObjectName("btnCall");
    button.setDeviceIndicatorVisible(indicator);
    button.setVexaListener(3);
    button.setVexaChannelsInfo({{3, "Headset_#1"}});
    // The same device is set as the configured and as the active one, so idle and session states
    // both have an icon to paint in the same corner.
    button.setMuxedVexaChannels({{3, "Headset_#1"}}, {});
    button.setDesignerMode(designer);
    button.setLogicState(ZURV::ButtonLogicState(state));
    button.setMediaOn(media);
    // Comes after setDesignerMode, which changes the enabled state itself, so that the value of
    // the row is the one in force when painting.
    button.setEnabled(enabled);
    const int W = button.width() - 1;
    const QImage image = grabImage(&button);
    // In session the background is green; compare with what the state paints without icons.
    const QColor background = image.pixelColor(40, 25);
    // With a width of 80, W is 79 and the area runs from (61, 3) to (76, 18), 16 by 16 pixels in
    // the upper right corner. More than 20 of its 256 pixels must differ for an icon to count as
    // painted.
    QCOMPARE(inkPixels(image, QRect(QPoint(W - 18, 3), QPoint(W - 3, 18)), background) > 20, painted);
}

void TestZurvButton::framesAndMarksPainted()
{
    ZURVButton button;
    button.setObjectName("btnCall");
    button.setStyleSheet(QStringLiteral("ZURVButton { background-color: rgb(200, 200, 200); border: none; }"));

    // "OnRadio": a red frame; eavesdropping: a blue one, on top of it.
    button.setCalledStatus(8, 0);
    // The point lies on the left side of the frame at half height. Colours are checked by range,
    // not exactly, since the frame need not be a pure red or blue.
    QColor edge = grabImage(&button).pixelColor(7, 25);
    QVERIFY2(edge.red() > 200 && edge.blue() < 120, qPrintable(edge.name()));
    button.setEavesdropOn(true);
    edge = grabImage(&button).pixelColor(7, 25);
    QVERIFY2(edge.blue() > 160 && edge.red() < 120, qPrintable(edge.name()));
    // A disabled button paints no frame, although both conditions for one still hold.
    button.setEnabled(false);
    QCOMPARE(grabImage(&button).pixelColor(7, 25), plainBackground);
    button.setEnabled(true);
    button.setLogicState(ZURV::LogicS); // frames only at idle
    QCOMPARE(grabImage(&button).pixelColor(7, 25), plainBackground);
    // Returns to idle and clears both frame conditions, so that ink found below comes from the
    // marks alone.
    button.setLogicState(ZURV::LogicNone);
    button.setEavesdropOn(false);
    button.setCalledStatus(0, 0);

    // Marks in the left column and the conference-mode offset of the media speaker.
    const int H = button.height() - 1;
    button.setMediaOn(true);
    // With a height of 50, H is 49 and the area covers (3, 33) to (16, 46) in the lower left
    // corner.
    const QRect speaker(QPoint(3, H - 16), QPoint(16, H - 3));
    const int normalInk = inkPixels(grabImage(&button), speaker);
    QVERIFY(normalInk > 10);
    button.setConferenceMode(true);
    const QImage conference = grabImage(&button);
    // Conference mode moves the speaker up, so the area shifted up by 3 must hold more ink than
    // the one shifted down by 3. The lower one ends at row 49, the last row of the image, so a
    // larger shift would leave it.
    QVERIFY(inkPixels(conference, speaker.translated(0, -3)) > inkPixels(conference, speaker.translated(0, 3)));

    button.setInvalidHw(true);
    const QImage crossed = grabImage(&button);
    // The point near the upper left corner lies on the red cross drawn for invalid hardware.
    QCOMPARE(crossed.pixelColor(4, 4), QColor(Qt::red));
}

void TestZurvButton::screenshots()
{
    // The pictures go next to the test program, not into the current directory. An existing folder
    // is reused and its files are overwritten.
    const QString dir = QCoreApplication::applicationDirPath() + "/zurvbutton-screenshots";
    QVERIFY(QDir().mkpath(dir));
    // A theme like the panel's: grey buttons, green in session, yellow alert phase.
    const QString theme = QStringLiteral(R"(
        ZURVButton { background-color: rgb(214, 214, 214); border: 1px solid rgb(120, 120, 120);
                     border-radius: 4px; color: black; font: bold 13px "DejaVu Sans"; }
        ZURVButton[logic_wsessionactivate="true"] { background-color: rgb(240, 220, 120); }
        ZURVButton[logic_insession="true"] { background-color: rgb(40, 150, 60); color: white; }
        ZURVButton[logic_inerror="true"] { background-color: rgb(200, 60, 60); }
        ZURVButton[alertOn="true"] { background-color: rgb(255, 230, 0); }
        ZURVButton[alertOnHoldOn="true"] { background-color: rgb(120, 170, 240); }
        ZURVButton[missedcalls="true"] { border: 3px solid rgb(230, 120, 0); }
        ZURVButton[alarmmode="1"] { background-color: rgb(230, 120, 120); }
        ZURVButton:disabled { color: rgb(150, 150, 150); }
    )");
    // Devices 1 to 3 are the ones set on every button below. The negative keys are the fallback
    // entries for listener and talker and the name for the PTT device.
    const QMap<int, QString> table{{1, "Headset_#1"}, {2, "Handset_#2"}, {3, "Tangenta_#1"},
                                   {-1, "Headset_#1"}, {-2, "Headset_#1"}, {-5, "*"}};

    // One picture: its file name and the step that brings a prepared button into the state to be
    // shown. A new state needs only another entry, as the sheet grows with the list.
    struct Shot
    {
        const char *name;
        std::function<void(ZURVButton &)> setUp;
    };
    const QList<Shot> shots = {
        {"idle", [](ZURVButton &) {}},
        {"in-session-media", [](ZURVButton &b) {
             b.setLogicState(ZURV::LogicS);
             b.setMuxedVexaChannels({{1, "Headset_#1"}}, {{2, "Handset_#2"}});
             b.setMediaOn(true);
             b.setMediaVad(true, true, false);
             b.setConfOn(true);
         }},
        {"alerting", [](ZURVButton &b) { b.setAlerting(true); }},
        {"on-hold", [](ZURVButton &b) {
             b.setLogicState(ZURV::LogicS);
             b.setOnHold(true);
         }},
        {"multi-address-waiting", [](ZURVButton &b) {
             b.setCalled("1001,1002");
             b.calledIndex = 1;
             b.setLogicState(ZURV::LogicWSA);
             b.referText = "5001";
         }},
        {"on-radio-eavesdrop", [](ZURVButton &b) {
             b.setCalledStatus(8, 0);
             b.setEavesdropOn(true);
         }},
        {"missed-muted", [](ZURVButton &b) {
             b.setMissedCallsCount(2);
             b.setMuteIncomingCall(true);
             b.checkMarkOn = true;
         }},
        {"alarm-holding", [](ZURVButton &b) {
             b.setAlarmMode(ZURVButton::AlarmModeTdo);
             b.setAlarmId(1);
             // The bar is filled to 12 of 21 and shown by hand, so a half-finished hold can be
             // pictured without pressing and waiting.
             b.alarmProgress()->setValue(12);
             b.alarmProgress()->show();
         }},
        {"invalid-hardware", [](ZURVButton &b) {
             b.setInvalid(true);
             b.setInvalidHw(true);
         }},
        {"designer", [](ZURVButton &b) { b.setDesignerMode(true); }},
    };

    // Each cell is 130 by 90, four to a row, and the division rounds up: 10 pictures need (10 + 3)
    // / 4 = 3 rows, which makes a sheet of 520 by 270.
    QImage sheet(4 * 130, ((shots.size() + 3) / 4) * 90, QImage::Format_ARGB32);
    sheet.fill(QColor(70, 70, 70));
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i) {
        // A new button for each picture, so no state carries over from one to the next.
        ZURVButton button;
        button.setObjectName("btnShot");
        button.setStyleSheet(theme);
        button.resize(120, 80);
        button.setText(QStringLiteral("Диспетчер"));
        button.setVexaListener(1);
        button.setVexaTalker(2);
        button.setVexaPtt(3);
        button.setVexaChannelsInfo(table);
        // Runs after the common settings, so an entry may override any of them.
        shots.at(i).setUp(button);
        const QImage image = button.grab().toImage();
        QVERIFY(image.save(dir + QStringLiteral("/%1.png").arg(shots.at(i).name)));
        // The 120 by 80 picture sits in its cell with a margin of 5 on each side. Picture 5 lands
        // in column 1 and row 1, at (135, 95).
        painter.drawImage((i % 4) * 130 + 5, (i / 4) * 90 + 5, image);
    }
    // The painter has to finish with the sheet before the image is saved.
    painter.end();
    QVERIFY(sheet.save(dir + "/all-states.png"));
    qInfo() << "screenshots written to" << dir;
}

ZEDI_TEST_MAIN(TestZurvButton)
#include "tst_zurvbutton.moc"
