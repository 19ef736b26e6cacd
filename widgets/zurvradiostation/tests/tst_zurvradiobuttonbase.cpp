/*
 * Drives the radio sub-button widgets through their setters and public fields, then checks the
 * properties, signals, icon paths and painted pixels that result. Table-driven slots feed device
 * maps to a fresh button and compare the icon and position it picks; the timing slots use signal
 * spies and a clock to check flashing and delayed stopping. The pixel slots build a button in a
 * shown window, grab it as an image and compare regions with a flat background. The last slot
 * paints a sheet of states per button kind and saves it, checking that the files can be written
 * and not how they look.
 */
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

using DeviceTable = QMap<int, QString>;
using MuxedTable = QMap<unsigned int, QString>;
// The aliases are needed here: QMap<int, QString> written directly would be split at its comma
// into two macro arguments. The declaration lets QTest::addColumn() and QFETCH carry the maps
// through QVariant.
Q_DECLARE_METATYPE(DeviceTable)
Q_DECLARE_METATYPE(MuxedTable)

namespace {

// Must stay equal to the plain background-color in panelStyle below, because marks() compares
// untouched pixels with it exactly.
const QColor background(30, 30, 30);

// A panel-like style: flat colours so that pixels can be compared.
const char *const panelStyle =
    "ZURVRadioButtonBase { background-color: rgb(30,30,30); border: none; color: white; }"
    "ZURVRadioButtonBase[logic_inerror=\"true\"] { background-color: rgb(170,30,30); }"
    "ZURVRadioButtonBase[logic_wsessionactivate=\"true\"] { background-color: rgb(170,150,40); }"
    "ZURVRadioButtonBase[logic_insession=\"true\"] { background-color: rgb(40,130,60); }"
    "ZURVRadioButtonBase[logic_wmux=\"true\"] { background-color: rgb(40,140,150); }"
    "ZURVRadioButtonBase[logic_inmux=\"true\"] { background-color: rgb(30,70,170); }"
    "ZURVRadioButtonBase[logic_inmuxother=\"true\"] { background-color: rgb(130,60,150); }"
    "ZURVRadioButtonBase[alertOn=\"true\"] { background-color: rgb(90,140,230); }";

// A shown window holding one sub-button of the given size.
struct Fixture {
    // Owns the button through the Qt parent link, so the button dies with the window and must not
    // be deleted separately.
    QWidget window;
    // Not owning; null until make() has run.
    ZURVRadioButtonBase *button = nullptr;

    // The button is created before show(), so it becomes visible together with its window. A
    // second call on the same fixture would leave the first button in the window and point button
    // at the new one.
    template <typename Button>
    Button *make(int w = 80, int h = 50)
    {
        window.setStyleSheet(QString::fromLatin1(panelStyle));
        auto *b = new Button(&window);
        b->setGeometry(0, 0, w, h);
        window.resize(w, h);
        window.show();
        button = b;
        return b;
    }
    // Needs make() first, since button is dereferenced. The tests index the result with widget
    // coordinates, which fits as long as the device pixel ratio is 1.
    QImage grab() const { return button->grab().toImage(); }
};

// Both edges are inclusive, matching QRect built from two corner points: (61,3)-(76,18) is 16 by
// 16 pixels. One differing pixel is enough. The box must lie inside the image, because
// pixelColor() outside it yields an invalid colour that differs from bg and would count as
// drawing.
bool boxHasDrawing(const QImage &image, const QRect &box, const QColor &bg)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y) != bg)
                return true;
    return false;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding in alpha blending,
// where an exact match would depend on how the painter rounds.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// QtTest runs the slots in declaration order. A slot ending in _data is not a test of its own: it
// fills the rows for the slot of the same name, which then runs once per row.
class TestZurvRadioButtonBase : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void flashingStartsAtOnceAndToggles();
    void lazyStopWaitsForTheStopTimer();
    void sessionlessVoice();
    void logicStatesAndVoice();
    void deviceIcons_data();
    void deviceIcons();
    void extraDevices();
    void designerModeClearsOnlyNoDevice();
    void muxedDevice_data();
    void muxedDevice();
    void deviceIconVisibility_data();
    void deviceIconVisibility();
    void muxedIconInMultiplexing();
    void bssExtraDevicesInEveryState_data();
    void bssExtraDevicesInEveryState();
    void marks();
    void screenshots();
};

void TestZurvRadioButtonBase::construction()
{
    ZURVRadioButtonBase base;
    QCOMPARE(base.focusPolicy(), Qt::NoFocus);
    QVERIFY(!base.autoDefault());
    QCOMPARE(base.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // In milliseconds. lazyStopWaitsForTheStopTimer() shortens it to keep its waits brief.
    QCOMPARE(base.voiceDetectFlashTimeout(), 3000);
    // Compares with QVariant(false) and not through toBool(), so a property that was never set
    // fails too instead of passing as false.
    for (const char *p : {"alerting", "alertOn", "alertExOn"})
        QCOMPARE(base.property(p), QVariant(false));

    // Each role sub-button marks itself for the style sheet.
    QVERIFY(ZURVRadioButtonMain().property("radioMain").toBool());
    // A missing property reads as false through toBool(), so a constructor that does not set its
    // own marker fails here.
    QVERIFY(ZURVRadioButtonRx().property("radioRX").toBool());
    QVERIFY(ZURVRadioButtonTx().property("radioTX").toBool());
    QVERIFY(ZURVRadioButtonPower().property("radioPower").toBool());
    QVERIFY(ZURVRadioButtonBss().property("radioBSS").toBool());
    QVERIFY(ZURVRadioButtonSelcal().property("radioSELCAL").toBool());
}

void TestZurvRadioButtonBase::flashingStartsAtOnceAndToggles()
{
    ZURVRadioButtonRx rx;
    rx.isRx = true;
    // Set before the spies exist, so that signals from entering the session are not counted below.
    rx.setLogicState(ZURV::LogicS);
    QSignalSpy flashing(&rx, &ZURVRadioButtonBase::flashingChanged);
    QSignalSpy alerting(&rx, &ZURVRadioButtonBase::alertingChanged);
    QSignalSpy log(&rx, &ZURVRadioButtonBase::logmsg);

    QElapsedTimer clock;
    rx.setMediaOn(true, false, false);
    // Started after the first report, hence slightly after the flash timer. Measured times can
    // therefore come out a little short, which the lower bounds below leave room for.
    clock.start();
    rx.setMediaOn(true, false, false); // repeated report: one indication, one flash timer
    // The first three numbers follow the arguments of setMediaOn() in order. The text is compared
    // whole, so any change to the log format must be made here too.
    QCOMPARE(log.first().first().toString(), QStringLiteral("setMediaOn(v=1,lz=0,sl=0,rx=1)"));
    QVERIFY(rx.alerting());
    QVERIFY(rx.property("alerting").toBool());
    QVERIFY(rx.property("alertExOn").toBool()); // first phase is on at once
    QVERIFY(!rx.property("alertOn").toBool());
    QCOMPARE(flashing.count(), 1);
    QCOMPARE(alerting.count(), 1);
    // The second argument is true for this receiver and false for the transmitter in
    // lazyStopWaitsForTheStopTimer(), so a listener can tell the two directions apart.
    QCOMPARE(alerting.first(), (QVariantList{true, true}));
    // One of these exists only while the indication flashes: the count drops to 1 after the stop
    // at the end of this test. A repeated report that created another flash timer would give 3.
    QCOMPARE(rx.findChildren<QTimer *>().size(), 2);

    // The phase changes every 300 ms (coarse timers may fire up to 5 % early).
    QVERIFY(flashing.wait(1000));
    // 5 % off 300 ms is 285 ms, and 280 leaves a few more for the late clock start. The 1000 in
    // wait() is only an upper limit; it returns as soon as the signal arrives.
    QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(flashing.last().first().toBool(), false);
    QVERIFY(!rx.property("alertExOn").toBool());
    QVERIFY(flashing.wait(1000));
    // Counted from the same start, so two phases: 2 x 285 = 570 ms at the earliest, checked as
    // 560.
    QVERIFY2(clock.elapsed() >= 560, qPrintable(QString::number(clock.elapsed()))); // coarse timers: 5 %
    QVERIFY(rx.property("alertExOn").toBool());

    // In multiplexing the other property flashes.
    rx.setLogicState(ZURV::LogicM);
    // Called directly to step the phase without waiting for the timer. The phase was on, so the
    // first call turns it off and the second on again, now through alertOn because the state is
    // multiplexing.
    rx.flashButton();
    rx.flashButton();
    QVERIFY(rx.property("alertOn").toBool());
    QVERIFY(!rx.property("alertExOn").toBool());

    // With the second argument false the stop is immediate: the properties, both signals and the
    // flash timer are checked without running the event loop.
    rx.setMediaOn(false, false, false);
    QVERIFY(!rx.alerting());
    QVERIFY(!rx.property("alertOn").toBool());
    QCOMPARE(alerting.last(), (QVariantList{false, true}));
    QCOMPARE(flashing.last().first().toBool(), false);
    QCOMPARE(rx.findChildren<QTimer *>().size(), 1);
}

void TestZurvRadioButtonBase::lazyStopWaitsForTheStopTimer()
{
    ZURVRadioButtonTx tx;
    tx.setLogicState(ZURV::LogicS);
    // Replaces the default of 3000 ms; every wait below is chosen around this 150.
    tx.setVoiceDetectFlashTimeout(150);
    QSignalSpy alerting(&tx, &ZURVRadioButtonBase::alertingChanged);
    QSignalSpy log(&tx, &ZURVRadioButtonBase::logmsg);

    // Nothing to stop: only the log line.
    tx.setMediaOn(false, true, false);
    // The report is logged even though no indication was on, and no stop signal may follow from
    // it.
    QCOMPARE(log.count(), 1);
    QCOMPARE(alerting.count(), 0);

    tx.setMediaOn(true, false, false);
    QElapsedTimer clock;
    tx.setMediaOn(false, true, false);
    clock.start();
    // Shorter than the 150 ms timeout, so the indication must still be on afterwards.
    QTest::qWait(100);
    QVERIFY(tx.alerting());
    // If this call did not restart the timer, it would fire about 50 ms from now, since 100 of the
    // 150 ms have passed, and the check for 140 ms below would fail.
    tx.setMediaOn(false, true, false); // restarts the stop timer
    clock.restart();
    QVERIFY(alerting.wait(1000));
    // 140 sits just under 150 less 5 %, which is 142.5 ms, the earliest a coarse timer may fire.
    QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!tx.alerting());
    QCOMPARE(alerting.last(), (QVariantList{false, false}));

    // Voice coming back while stopping keeps the indication on.
    tx.setMediaOn(true, false, false);
    tx.setMediaOn(false, true, false);
    tx.setMediaOn(true, false, false);
    // Longer than the 150 ms timeout, so a stop timer that the returning voice had failed to
    // cancel would have fired by now.
    QTest::qWait(250);
    QVERIFY(tx.alerting());
}

void TestZurvRadioButtonBase::sessionlessVoice()
{
    ZURVRadioButtonRx rx;
    rx.isRx = true;
    QSignalSpy log(&rx, &ZURVRadioButtonBase::logmsg);
    QSignalSpy alerting(&rx, &ZURVRadioButtonBase::alertingChanged);

    // Idle: shown, but the station hears no alerting change.
    rx.setMediaOn(true, false, true);
    // The flag records what was reported and is separate from alerting(), which tells whether it
    // is shown. The cases below pull the two apart.
    QVERIFY(rx.sessionlessVoice());
    QVERIFY(rx.alerting());
    QCOMPARE(alerting.count(), 0);
    rx.setMediaOn(false, false, true);
    QVERIFY(!rx.alerting());

    // In multiplexing: only logged.
    rx.setLogicState(ZURV::LogicM);
    // Drops the lines logged so far, so the count below belongs to the single report that follows.
    log.clear();
    rx.setMediaOn(true, false, true);
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.first().first().toString(), QStringLiteral("setMediaOn(v=1,lz=0,sl=1,rx=1)->HIDE"));
    QVERIFY(!rx.alerting());

    // Back to idle, the voice still reported shows again.
    rx.setLogicState(ZURV::LogicNone);
    // No new setMediaOn() is made here: the change of state itself has to look at the kept flag
    // and turn the indication on.
    QVERIFY(rx.alerting());

    // Hidden sessionless voice: no log, no indication, the flag is kept.
    ZURVRadioButtonRx quiet;
    // Set before the report, so that the report is already handled as hidden.
    quiet.showSessionlessVad = false;
    QSignalSpy quietLog(&quiet, &ZURVRadioButtonBase::logmsg);
    quiet.setMediaOn(true, false, true);
    QCOMPARE(quietLog.count(), 0);
    QVERIFY(quiet.sessionlessVoice());
    QVERIFY(!quiet.alerting());
    // Goes through a session and back to idle, because returning to idle is what brought the kept
    // voice back for rx above. Here the same return must show nothing.
    quiet.setLogicState(ZURV::LogicS);
    quiet.setLogicState(ZURV::LogicNone);
    QVERIFY(!quiet.alerting());
    for (const QList<QVariant> &line : quietLog) // only the state changes' own lines
        QVERIFY2(!line.first().toString().contains("sl=1"), qPrintable(line.first().toString()));
}

void TestZurvRadioButtonBase::logicStatesAndVoice()
{
    ZURVRadioButtonTx tx;
    tx.setLogicState(ZURV::LogicS);
    tx.setMediaOn(true, false, false);
    // Set straight on the field, to see which state changes clear it: state 4 must leave it, idle
    // must not.
    tx.reserveMark = true;
    // Unstyled state 4 keeps the indication and the marks.
    tx.setLogicState(ZURV::LogicWSD);
    QVERIFY(tx.alerting());
    QVERIFY(tx.reserveMark);
    // Each style property must be exactly false. One left over from the session would keep the
    // session colour, as the style sheet selects on these properties.
    for (const char *p : {"logic_wsessionactivate", "logic_insession", "logic_inerror", "logic_wmux", "logic_inmux",
                          "logic_inmuxother"})
        QCOMPARE(tx.property(p), QVariant(false));
    // Idle clears both.
    tx.setLogicState(ZURV::LogicNone);
    QVERIFY(!tx.alerting());
    QVERIFY(!tx.reserveMark);
    // Leaving idle clears an indication shown while idle.
    tx.setMediaOn(true, false, false);
    QVERIFY(tx.alerting());
    tx.setLogicState(ZURV::LogicWSA);
    QVERIFY(!tx.alerting());
}

void TestZurvRadioButtonBase::deviceIcons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    // Keys in the table: the button's own id comes first, then 2147483647 minus that id for a
    // device that is configured but absent, then negative keys. -3 and -1 serve listeners, -4 and
    // -2 talkers, the widget's own key before the common one. -5 is used by the PTT buttons.
    QTest::addColumn<DeviceTable>("table");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<QString>("icon");
    // Taken from the number after "#" in the device name, or -1 when there is no device to number.
    QTest::addColumn<int>("position");
    // Stays empty for rx and tx here, since their multiplexing icon comes from
    // setMuxedVexaChannels(). The main and bss buttons derive it from this table.
    QTest::addColumn<QString>("muxedIcon");

    const QString v = QStringLiteral(":/icons/vexa/");
    QTest::newRow("own device") << "rx" << 5 << DeviceTable{{5, "Headset_#2"}, {-3, "Handset_#1"}} << false
                                << v + "headset.png" << 2 << "";
    // Headset number 6 becomes the headspk icon at position 2, and muxedDevice_data() has 7
    // becoming position 3: the number less 4.
    QTest::newRow("headspk side") << "rx" << 5 << DeviceTable{{5, "Headset_#6"}} << false << v + "headspk.png" << 2
                                  << "";
    // Id 5 has no entry, so the search goes on to the negative keys, where -3 wins over -1.
    QTest::newRow("widget listener") << "rx" << 5 << DeviceTable{{-3, "Handset_#3"}, {-1, "Speaker_#1"}} << false
                                     << v + "handset.png" << 3 << "";
    // Key -3 is a listener key, so a talker passes over it and takes -4.
    QTest::newRow("widget talker") << "tx" << 5
                                   << DeviceTable{{-4, "Table_microphone_#2"}, {-3, "Handset_#1"}} << false
                                   << v + "table_microphone.png" << 2 << "";
    // Key 2147483647 - 5 belongs to id 5. It wins over the common listener at -1, so an absent
    // device is shown as such and not hidden behind a fallback.
    QTest::newRow("absent device in red")
        << "rx" << 5 << DeviceTable{{-1, "Headset_#1"}, {2147483647 - 5, "Handset_#4"}} << false
        << v + "handset-red.png" << 4 << "";
    QTest::newRow("common listener") << "rx" << 5 << DeviceTable{{-1, "Speaker_#1"}} << false << v + "speaker.png"
                                     << 1 << "";
    // With no id set, an entry at 2147483647 must not be taken for an absent device; the common
    // talker at -2 is used.
    QTest::newRow("no id, common talker") << "tx" << -1
                                          << DeviceTable{{-2, "Handset_#2"}, {2147483647, "Headset_#3"}} << false
                                          << v + "handset.png" << 2 << "";
    QTest::newRow("receive ignores talker keys") << "rx" << 5 << DeviceTable{{-2, "Handset_#2"}, {-4, "Handset_#1"}}
                                                 << false << v + "nodevice.png" << -1 << "";
    QTest::newRow("no device") << "tx" << 5 << DeviceTable{} << false << v + "nodevice.png" << -1 << "";
    // Designer mode leaves the icon empty although -2 would serve a talker, and "no device" is not
    // shown either.
    QTest::newRow("no device in designer") << "tx" << 5 << DeviceTable{{-2, "Handset_#2"}} << true << "" << -1 << "";

    // The button's own entry wins over the "*" at -5.
    QTest::newRow("ptt device") << "main" << 5 << DeviceTable{{5, "Handset_#2"}, {-5, "*"}} << false
                                << v + "handset.png" << 2 << v + "handset-white.png";
    // No entry for the id, so "*" at -5 decides and gives the multiptt icon. It names no single
    // device, hence position -1.
    QTest::newRow("several ptt devices") << "main" << 7777 << DeviceTable{{-5, "*"}} << false << v + "multiptt.png"
                                         << -1 << v + "multiptt-white.png";
    // A "-" at -5 means no icon at all, unlike a missing -5 in the next row, which gives "no
    // device" in both forms.
    QTest::newRow("no ptt device") << "main" << -1 << DeviceTable{{-5, "-"}} << false << "" << -1 << "";
    QTest::newRow("ptt entry missing") << "main" << -1 << DeviceTable{{-1, "Headset_#1"}} << false
                                       << v + "nodevice.png" << -1 << v + "nodevice.png";
    // Any other text at -5 is read as a device name: the part before "_#" in lower case gives the
    // file name and the number gives the position.
    QTest::newRow("ptt entry by name") << "bss" << 3 << DeviceTable{{-5, "PTT_pedal_interface_#2"}} << false
                                       << v + "ptt_pedal_interface.png" << 2 << v + "ptt_pedal_interface-white.png";
    QTest::newRow("ptt in designer") << "main" << 7777 << DeviceTable{{-5, "*"}} << true << "" << -1 << "";
}

void TestZurvRadioButtonBase::deviceIcons()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(DeviceTable, table);
    QFETCH(bool, designer);
    QFETCH(QString, icon);
    QFETCH(int, position);
    QFETCH(QString, muxedIcon);

    std::unique_ptr<ZURVRadioButtonBase> button;
    if (kind == "rx") {
        button = std::make_unique<ZURVRadioButtonRx>();
        button->isRx = true;
    } else if (kind == "tx") {
        button = std::make_unique<ZURVRadioButtonTx>();
        button->isTx = true;
    } else if (kind == "main") {
        button = std::make_unique<ZURVRadioButtonMain>();
    } else {
        button = std::make_unique<ZURVRadioButtonBss>();
    }
    // Designer mode goes first so that it is in force when the table is applied. Switched on
    // afterwards it would only clear a "no device" icon, as designerModeClearsOnlyNoDevice()
    // shows.
    button->setDesignerMode(designer);
    button->setVexa(id);
    button->setVexaChannelsInfo(table);
    QCOMPARE(button->deviceIcon(), icon);
    QCOMPARE(button->devicePosition(), position);
    QCOMPARE(button->muxedIcon(), muxedIcon);
}

void TestZurvRadioButtonBase::extraDevices()
{
    ZURVRadioButtonMain main;
    main.setVexaExtraListener(3);
    main.setVexaExtraTalker(4);
    // The listener 3 has its own entry. The talker 4 is found only under 2147483647 - 4, which
    // must win over the common talker at -2.
    main.setVexaChannelsInfo({{3, "Headset_#2"}, {-2, "Handset_#1"}, {2147483647 - 4, "Handset_#3"}});
    QCOMPARE(main.extraListener().icon, QStringLiteral(":/icons/vexa/headset.png"));
    QCOMPARE(main.extraListener().position, 2);
    QCOMPARE(main.extraListener().muxedIcon, QStringLiteral(":/icons/vexa/headset-white.png"));
    QCOMPARE(main.extraListener().muxedPosition, 2);
    // The talker is configured but absent: red, and white for multiplexing.
    QCOMPARE(main.extraTalker().icon, QStringLiteral(":/icons/vexa/handset-red.png"));
    QCOMPARE(main.extraTalker().position, 3);
    QCOMPARE(main.extraTalker().muxedIcon, QStringLiteral(":/icons/vexa/handset-white.png"));

    // The widget's own keys come before the common ones; nothing at all shows "no device".
    main.setVexaExtraListener(-1);
    main.setVexaExtraTalker(-1);
    main.setVexaChannelsInfo({{-4, "Table_microphone_#2"}, {-2, "Handset_#1"}});
    QCOMPARE(main.extraTalker().icon, QStringLiteral(":/icons/vexa/table_microphone.png"));
    QCOMPARE(main.extraListener().icon, QStringLiteral(":/icons/vexa/nodevice.png"));
    // For an extra device "no device" has no multiplexing form, while the PTT device in
    // deviceIcons_data() repeats it there.
    QCOMPARE(main.extraListener().muxedIcon, QString());
    QCOMPARE(main.extraListener().muxedPosition, -1);
}

void TestZurvRadioButtonBase::designerModeClearsOnlyNoDevice()
{
    ZURVRadioButtonBss bss;
    bss.setVexa(2);
    bss.setVexaExtraTalker(9);
    bss.setVexaChannelsInfo({{2, "Handset_#1"}, {9, "Headset_#1"}});
    QCOMPARE(bss.extraListener().icon, QStringLiteral(":/icons/vexa/nodevice.png"));
    // No table is sent after this, so the change must come from the mode switch alone. The two
    // real devices keep their icons.
    bss.setDesignerMode(true);
    QCOMPARE(bss.extraListener().icon, QString());
    QCOMPARE(bss.extraTalker().icon, QStringLiteral(":/icons/vexa/headset.png"));
    QCOMPARE(bss.deviceIcon(), QStringLiteral(":/icons/vexa/handset.png"));
    bss.setDesignerMode(false);
    QCOMPARE(bss.extraListener().icon, QString()); // until the next device update
}

void TestZurvRadioButtonBase::muxedDevice_data()
{
    QTest::addColumn<MuxedTable>("devices");
    // The keys are unsigned, so -1 can stand for "no usable device" without meeting a real key.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("position");
    // Both names are skipped, so the match on "line" ignores case and does not need the full
    // interface name.
    QTest::newRow("only line interfaces") << MuxedTable{{3, "Line_interface_#1"}, {4, "LINE in"}} << -1 << "" << -1;
    // QMap iterates in ascending key order, so 4 is met before 6, whatever order the entries are
    // written in.
    QTest::newRow("first non-line device")
        << MuxedTable{{1, "Line_interface_#1"}, {4, "Handset_#2"}, {6, "Headset_#1"}} << 4
        << ":/icons/vexa/handset-white.png" << 2;
    QTest::newRow("empty names skipped") << MuxedTable{{1, ""}, {2, "Headset_#7"}} << 2
                                         << ":/icons/vexa/headspk-white.png" << 3;
    QTest::newRow("none") << MuxedTable{} << -1 << "" << -1;
}

void TestZurvRadioButtonBase::muxedDevice()
{
    QFETCH(MuxedTable, devices);
    QFETCH(int, id);
    QFETCH(QString, icon);
    QFETCH(int, position);
    ZURVRadioButtonRx rx;
    // Without a full replacement, this speaker would still be found in the rows where no usable
    // device is expected.
    rx.setMuxedVexaChannels({{9, "Speaker_#2"}}); // replaced by the next map
    rx.setMuxedVexaChannels(devices);
    QCOMPARE(rx.muxedVexa(), id);
    QCOMPARE(rx.muxedIcon(), icon);
    QCOMPARE(rx.muxedPosition(), position);
}

void TestZurvRadioButtonBase::deviceIconVisibility_data()
{
    // Raw state numbers, cast to the enum in the test. The rows with atIdle false and states 2, 5
    // and 7 show that the flag matters at idle only.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("atIdle");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("idle") << 0 << true << false << true << true;
    QTest::newRow("idle, hidden at idle") << 0 << false << false << true << false;
    QTest::newRow("waiting for session") << 2 << false << false << true << true;
    QTest::newRow("in session") << 3 << true << false << true << false;
    QTest::newRow("waiting for multiplexing") << 5 << false << false << true << true;
    QTest::newRow("state 7") << 7 << false << false << true << true;
    // The same state as "in session", where the icon is hidden; designer mode alone makes it
    // appear.
    QTest::newRow("in session, designer") << 3 << false << true << true << true;
    QTest::newRow("disabled") << 2 << true << false << false << false;
}

void TestZurvRadioButtonBase::deviceIconVisibility()
{
    QFETCH(int, state);
    QFETCH(bool, atIdle);
    QFETCH(bool, designer);
    QFETCH(bool, enabled);
    QFETCH(bool, drawn);
    Fixture f;
    auto *rx = f.make<ZURVRadioButtonRx>();
    rx->isRx = true;
    rx->setVexa(1);
    rx->setVexaChannelsInfo({{1, "Handset_#3"}});
    rx->displayVexasAtIdle = atIdle;
    rx->setDesignerMode(designer);
    rx->setEnabled(enabled);
    rx->setLogicState(ZURV::ButtonLogicState(state));
    const QImage image = f.grab();
    // Taken from the image itself, at a corner clear of the icon and number boxes, because the
    // background colour changes with the state.
    const QColor bg = image.pixelColor(5, 45);
    // Icon box (w-19, 3)-(w-4, 18) and the number box left of it.
    QCOMPARE(boxHasDrawing(image, QRect(QPoint(61, 3), QPoint(76, 18)), bg), drawn);
    QCOMPARE(boxHasDrawing(image, QRect(QPoint(46, 3), QPoint(60, 18)), bg), drawn);
}

void TestZurvRadioButtonBase::muxedIconInMultiplexing()
{
    Fixture f;
    auto *rx = f.make<ZURVRadioButtonRx>();
    rx->isRx = true;
    // The only device this button is given, so whatever is drawn in the box must come from the
    // multiplexing map.
    rx->setMuxedVexaChannels({{4, "Handset_#2"}});
    rx->setLogicState(ZURV::LogicM);
    rx->setEnabled(false); // shown even when disabled
    const QRect box(QPoint(61, 3), QPoint(76, 18));
    QImage image = f.grab();
    QVERIFY(boxHasDrawing(image, box, image.pixelColor(5, 45)));

    // A receiver that is not the active one of its best-signal group hides it.
    rx->setBssOn(true);
    rx->setBssActiveChannel(false);
    image = f.grab();
    QVERIFY(!boxHasDrawing(image, box, image.pixelColor(5, 45)));
    rx->setBssActiveChannel(true);
    image = f.grab();
    QVERIFY(boxHasDrawing(image, box, image.pixelColor(5, 45)));
}

void TestZurvRadioButtonBase::bssExtraDevicesInEveryState_data()
{
    QTest::addColumn<bool>("bssOn");
    QTest::newRow("idle") << false;
    QTest::newRow("best signal on (multiplexed)") << true;
}

// The best-signal sub-button shows its PTT device centred and the extra listener above and the
// extra talker below it, also while best signal is on (state 6, the white forms), and back.
void TestZurvRadioButtonBase::bssExtraDevicesInEveryState()
{
    QFETCH(bool, bssOn);
    Fixture f;
    auto *bss = f.make<ZURVRadioButtonBss>();
    bss->centeredIcon = true;
    bss->setVexaChannelsInfo({{3, "Tangenta_#1"}, {5, "Headset_#2"}, {6, "Handset_#1"}});
    bss->setVexa(3);
    bss->setVexaExtraListener(5);
    bss->setVexaExtraTalker(6);
    // Each round checks the state under test and then leaves it. The second round therefore sees
    // the icons after a trip to the other state, where one lost on the way would be missed.
    for (int round = 0; round < 2; ++round) {
        bss->setBssOn(bssOn);
        // For this sub-button switching best signal on or off changes the logic state itself,
        // without a call to setLogicState().
        QCOMPARE(int(bss->logicState()), bssOn ? int(ZURV::LogicM) : int(ZURV::LogicNone));
        const QImage image = f.grab();
        const QColor bg = image.pixelColor(5, 45);
        // The boxes overlap by two rows: each is looked at where the others do not reach.
        QVERIFY(boxHasDrawing(image, QRect(QPoint(61, 19), QPoint(76, 30)), bg)); // centred PTT device
        // On a height of 50 the 16-row boxes cover rows 3-18, 17-32 and 31-46. Leaving out the
        // shared rows 17-18 and 31-32 gives the ranges used here, so no icon can pass for its
        // neighbour.
        QVERIFY(boxHasDrawing(image, QRect(QPoint(61, 3), QPoint(76, 16)), bg));  // extra listener
        QVERIFY(boxHasDrawing(image, QRect(QPoint(61, 33), QPoint(76, 46)), bg)); // extra talker
        bss->setBssOn(!bssOn);
    }
}

void TestZurvRadioButtonBase::marks()
{
    Fixture f;
    auto *tx = f.make<ZURVRadioButtonTx>(60, 40);
    // The baseline: with no mark set, the middle pixel is exactly the style sheet's background.
    QCOMPARE(f.grab().pixelColor(30, 20), background);

    // Invalid: the whole sub-button is tinted with rgba(255, 0, 0, 30).
    tx->invalid = true;
    QImage image = f.grab();
    // Red at alpha 30 over 30,30,30: red is 30 + 30 * 225 / 255 = 56, green and blue are 26 in
    // integer arithmetic.
    const QColor tint(30 + 30 * 225 / 255, 30 * 225 / 255, 30 * 225 / 255);
    QVERIFY2(near(image.pixelColor(30, 20), tint), qPrintable(image.pixelColor(30, 20).name()));

    // Invalid hardware: a red cross from (4, 4).
    tx->invalid = false;
    tx->invalidHw = true;
    image = f.grab();
    QCOMPARE(image.pixelColor(4, 4), QColor(Qt::red));
    // The lower left end of the cross, 4 pixels from the bottom of 40. The point (30, 5) checked
    // next lies between the arms near the top and must stay untouched.
    QCOMPARE(image.pixelColor(4, 36), QColor(Qt::red));
    QCOMPARE(image.pixelColor(30, 5), background);

    // Voice frame: pen 20 % of 40 = 8 around (6, 6)-(53, 33) in rgba(255, 255, 32, 220).
    tx->invalidHw = false;
    tx->setLogicState(ZURV::LogicS);
    tx->setMediaOn(true, false, false);
    image = f.grab();
    // x = 6 is the middle of the left edge, where the pen covers about 2 to 10. Blended over the
    // session colour 40,130,60 it comes to roughly 225,238,36.
    QVERIFY2(image.pixelColor(6, 20).red() > 200 && image.pixelColor(6, 20).green() > 200
                 && image.pixelColor(6, 20).blue() < 80,
             qPrintable(image.pixelColor(6, 20).name()));
    // The session's blue is 60. Had the frame been filled, blue would be about 36 and fall below
    // this limit.
    QVERIFY(image.pixelColor(20, 20).blue() > 40); // inside the frame the session colour stays
    tx->showSessionlessVad = false;
    image = f.grab();
    // The flag also governs this frame, although the voice was not reported as sessionless.
    // Without the frame, red returns to the session's 40.
    QVERIFY(image.pixelColor(6, 20).red() < 100);
}

void TestZurvRadioButtonBase::screenshots()
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    // Key 2147483647 - 6 matches the id 6 given to the tx button below, which makes its icon red.
    const DeviceTable devices{{1, "Headset_#2"}, {2, "Handset_#1"}, {3, "PTT_pedal_interface_#1"},
                              {-1, "Headset_#2"}, {-2, "Handset_#1"}, {-5, "PTT_pedal_interface_#1"},
                              {2147483647 - 6, "Headset_#4"}};

    // setUp runs on a finished button that is already shown, so it exercises the change into the
    // state.
    struct Shot {
        QString caption;
        std::function<void(ZURVRadioButtonBase *)> setUp;
    };
    const QList<Shot> states = {
        {"idle", [](ZURVRadioButtonBase *) {}},
        {"error", [](ZURVRadioButtonBase *b) { b->setLogicState(ZURV::LogicErr); }},
        {"wait session", [](ZURVRadioButtonBase *b) { b->setLogicState(ZURV::LogicWSA); }},
        {"session", [](ZURVRadioButtonBase *b) { b->setLogicState(ZURV::LogicS); }},
        {"session, voice", [](ZURVRadioButtonBase *b) {
             b->setLogicState(ZURV::LogicS);
             b->setMediaOn(true, false, false);
         }},
        {"multiplexing", [](ZURVRadioButtonBase *b) { b->setLogicState(ZURV::LogicM); }},
        {"mux, voice", [](ZURVRadioButtonBase *b) {
             b->setLogicState(ZURV::LogicM);
             b->setMediaOn(true, false, false);
         }},
        {"other mux", [](ZURVRadioButtonBase *b) { b->setLogicState(ZURV::LogicMO); }},
        {"invalid", [](ZURVRadioButtonBase *b) {
             b->invalid = true;
             b->invalidHw = true;
         }},
    };

    // make returns a button owned by the given parent, so the caller must not delete it.
    struct Kind {
        QString name;
        std::function<ZURVRadioButtonBase *(QWidget *)> make;
    };
    const QList<Kind> kinds = {
        {"main", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonMain(p);
             b->setText("ТНГ\n118.25");
             b->setVexa(3);
             b->setVexaExtraListener(1);
             b->setVexaChannelsInfo(devices);
             b->shpdStatus = 1;
             return b;
         }},
        {"rx", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonRx(p);
             b->isRx = true;
             b->setText("ПРМ ");
             b->setVexa(1);
             b->setVexaChannelsInfo(devices);
             b->setMuxedVexaChannels({{2, "Handset_#1"}});
             b->setPriority(1);
             b->selfListening = true;
             b->retranslateMode = 3;
             b->radioToTel = true;
             return b;
         }},
        {"tx", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonTx(p);
             b->isTx = true;
             b->setText("ПРД ");
             b->setVexa(6); // configured but absent: red
             b->setVexaChannelsInfo(devices);
             b->generator = true;
             b->retranslateMode = 1;
             b->reserveMark = true;
             return b;
         }},
        {"power", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonPower(p);
             b->setText("ТНГ\nПИТАНИЕ");
             return b;
         }},
        {"bss", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonBss(p);
             b->centeredIcon = true;
             b->setBssMode(1);
             b->setText("ТНГ\nBSS:2");
             b->setVexa(3);
             b->setVexaExtraListener(1);
             b->setVexaExtraTalker(2);
             b->setVexaChannelsInfo(devices);
             return b;
         }},
        {"selcal", [&](QWidget *p) {
             auto *b = new ZURVRadioButtonSelcal(p);
             b->setWhatsThis("S\nE\nL\nC\nA\nL");
             b->setText(" ");
             return b;
         }},
    };

    const QSize cell(96, 64);
    const int captionHeight = 16;
    for (const Kind &kind : kinds) {
        const QSize size = kind.name == "selcal" ? QSize(40, 64) : cell;
        // Nine states at 96 pixels give 9 * (96 + 6) + 6 = 924 wide, with 64 + 16 + 12 = 92 high.
        QImage sheet(states.size() * (size.width() + 6) + 6, size.height() + captionHeight + 12,
                     QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so the gaps between cells need this fill.
        sheet.fill(QColor(60, 60, 64));
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int i = 0; i < states.size(); ++i) {
            // A new window per cell: the button is destroyed with it, so no state carries over to
            // the next cell.
            QWidget window;
            // The added rule has the same selector as the first one in panelStyle, and the later
            // one wins, so its border replaces "border: none" while the state colours still apply.
            window.setStyleSheet(QString::fromLatin1(panelStyle)
                                 + "ZURVRadioButtonBase { border: 1px solid rgb(120,120,120); border-radius: 4px;"
                                   " font-size: 12px; }");
            ZURVRadioButtonBase *b = kind.make(&window);
            b->setGeometry(QRect(QPoint(0, 0), size));
            window.resize(size);
            window.show();
            states.at(i).setUp(b);
            const int x = 6 + i * (size.width() + 6);
            painter.drawImage(x, 6, b->grab().toImage());
            // Starts 3 pixels left of the cell and is 6 wider, so neighbouring captions meet
            // without overlapping.
            painter.drawText(QRect(x - 3, size.height() + 8, size.width() + 6, captionHeight), Qt::AlignCenter,
                             states.at(i).caption);
        }
        // Painting must be finished before the image is saved.
        painter.end();
        const QString file = dir + "/radiobutton-" + kind.name + ".png";
        QVERIFY2(sheet.save(file), qPrintable(file));
    }
}

ZEDI_TEST_MAIN(TestZurvRadioButtonBase)
#include "tst_zurvradiobuttonbase.moc"
