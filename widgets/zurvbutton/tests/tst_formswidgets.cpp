/*
 * Compares a freshly built ZURVButton with the rows of its form tables and adds direct checks for
 * what those rows leave out. initTestCase registers a factory in m_forms, the property and timer
 * tests take the button from there, and cleanupTestCase clears the registry. The alarm test builds
 * its own button because it changes modes, and the font test needs only a static function.
 */
#include "zurvbutton.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <algorithm>

// The call button against its table (forms/widgets/*.tsv), and what a table cannot name: its
// unnamed timers and an alarm button's auto-repeat and hold bar.
class TestFormsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_forms.clear(); }
    void properties_data();
    void properties() { FORM_TABLE_CHECK(m_forms); }
    void builtInImages();
    void timers();
    void alarmButtonRepeatsAndBar();
    void defaultFont();

private:
    // Shared by the whole run: filled in initTestCase, read by properties() and timers(), and
    // cleared in cleanupTestCase. A test that altered a button taken from here could disturb the
    // others.
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    // The class name is the key that timers() looks up, so the two strings have to agree.
    m_forms.add("ZURVButton", [] { return new ZURVButton(nullptr); });
}

// Each table read from the folder supplies rows here, so a new property check needs a table entry
// and no code. The folder comes from a macro that must expand to a string literal, as
// QStringLiteral accepts nothing else.
void TestFormsWidgets::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

// Five single-shot children, none running: receive VAD 2000 ms, missed and rejected
// indications 2147483647 ms, called status update 200 ms, overload 1500 ms.
void TestFormsWidgets::timers()
{
    QList<int> intervals;
    for (QTimer *timer : m_forms.get("ZURVButton")->findChildren<QTimer *>()) {
        // These checks run inside the loop and cover every QTimer below the button, so a timer
        // added to the button also has to be single-shot and idle after construction.
        QVERIFY(timer->isSingleShot());
        QVERIFY(!timer->isActive());
        intervals << timer->interval();
    }
    // findChildren returns timers in the order of the object tree; sorting makes the comparison
    // independent of the order in which the button creates them.
    std::sort(intervals.begin(), intervals.end());
    // 2147483647 is the largest int and amounts to nearly 25 days, so the two indications
    // practically do not expire by default. The extra parentheses keep the macro from splitting
    // the braced list at its commas.
    QCOMPARE(intervals, (QList<int>{200, 1500, 2000, 2147483647, 2147483647}));
}

void TestFormsWidgets::alarmButtonRepeatsAndBar()
{
    ZURVButton button;
    // The size is set before the alarm mode because the bar geometry checked below is derived from
    // the width of 120.
    button.resize(120, 60);
    button.setAlarmId(3);
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    QVERIFY(button.autoRepeat());
    QCOMPARE(button.autoRepeatDelay(), 100);
    QCOMPARE(button.autoRepeatInterval(), 50);
    const QList<QProgressBar *> bars = button.findChildren<QProgressBar *>();
    QCOMPARE(bars.size(), 1);
    QProgressBar *bar = bars.first();
    QVERIFY(bar->isHidden());
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 21);
    QCOMPARE(bar->value(), 0);
    // QRect takes two corner points here, both inclusive: x runs from 2 to 116 and y from 1 to 8,
    // which makes a bar of 115 by 8 pixels.
    QCOMPARE(bar->geometry(), QRect(QPoint(2, 1), QPoint(120 - 4, 8)));
    for (const char *flag : {"autoanswer", "emergency", "simplex", "halfduplex"})
        QCOMPARE(button.property(flag), QVariant(false));
    QCOMPARE(button.property("alarmmode").toInt(), 1);

    // Back to a call button, and once more an alarm button.
    button.setAlarmMode(ZURVButton::AlarmModeNone);
    QVERIFY(!button.autoRepeat());
    // Leaving alarm mode switches auto-repeat off but leaves the delay and interval as they were
    // set.
    QCOMPARE(button.autoRepeatDelay(), 100);
    QCOMPARE(button.autoRepeatInterval(), 50);
    // The bar has to be gone at once. One that only waited for deletion while still a child of the
    // button would be found here.
    QVERIFY(button.findChildren<QProgressBar *>().isEmpty());
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    QVERIFY(button.autoRepeat());
    // Exactly one bar after the second entry shows that repeated mode changes do not pile up bars.
    QCOMPARE(button.findChildren<QProgressBar *>().size(), 1);
}

// The editor's font of a new button: 18 points, weight 75, whatever the application's font.
void TestFormsWidgets::defaultFont()
{
    // The application font is global to the process, so it is kept here and put back after the
    // loop for the tests that follow.
    const QFont before = QApplication::font();
    // One size lies below the expected 18 points and one above it, so neither a minimum nor a
    // maximum taken from the application font would pass both rounds.
    for (int size : {9, 30}) {
        QFont font = before;
        font.setPointSize(size);
        QApplication::setFont(font);
        const QFont editorFont = ZURVButton::fontDefault();
        QCOMPARE(editorFont.pointSize(), 18);
        QCOMPARE(editorFont.weight(), 75);
    }
    QApplication::setFont(before);
}

// The images the library carries for its widgets to draw.
void TestFormsWidgets::builtInImages()
{
    const char *const images[] = {
        "/icons/button.png",
        "/icons/call_incoming_mute.png",
        "/icons/checkmark.png",
        "/icons/conference.png",
        "/icons/conference-white.png",
        "/icons/config.png",
        "/icons/delete.png",
        "/icons/edit_copy.png",
        "/icons/edit_cut.png",
        "/icons/edit_paste.png",
        "/icons/generator.png",
        "/icons/generator-white.png",
        "/icons/headset.png",
        "/icons/headset24.png",
        "/icons/media.png",
        "/icons/media-white.png",
        "/icons/media_speaker.png",
        "/icons/media_speaker-green.png",
        "/icons/media_speaker-norxtx.png",
        "/icons/media_speaker-red.png",
        "/icons/media_speaker-rx.png",
        "/icons/media_speaker-rxtx.png",
        "/icons/media_speaker-tx.png",
        "/icons/media_speaker-white.png",
        "/icons/media_speaker-yellow.png",
        "/icons/radiotel.png",
        "/icons/radiotel-white.png",
        "/icons/redial.png",
        "/icons/redial-white.png",
        "/icons/redirect.png",
        "/icons/redirect-white.png",
        "/icons/refer_in.png",
        "/icons/refer_in-int.png",
        "/icons/refer_out.png",
        "/icons/refer_out-int.png",
        "/icons/resize.png",
        "/icons/resize_corner.png",
        "/icons/retranslate.png",
        "/icons/retranslate-white.png",
        "/icons/telradio.png",
        "/icons/telradio-white.png",
        "/icons/vexa/multiptt.png",
        "/icons/vexa/multiptt-white.png",
        "/icons/vexa/nodevice.png",
        "/icons/vexa/headset.png",
        "/icons/vexa/headset-red.png",
        "/icons/vexa/headset-white.png",
        "/icons/vexa/headspk.png",
        "/icons/vexa/headspk-red.png",
        "/icons/vexa/headspk-white.png",
        "/icons/vexa/handset.png",
        "/icons/vexa/handset-red.png",
        "/icons/vexa/handset-white.png",
        "/icons/vexa/table_microphone.png",
        "/icons/vexa/table_microphone-red.png",
        "/icons/vexa/table_microphone-white.png",
        "/icons/vexa/microphone.png",
        "/icons/vexa/microphone-red.png",
        "/icons/vexa/microphone-white.png",
        "/icons/vexa/speaker.png",
        "/icons/vexa/speaker-red.png",
        "/icons/vexa/speaker-white.png",
        "/icons/vexa/ptt_pedal_interface.png",
        "/icons/vexa/ptt_pedal_interface-red.png",
        "/icons/vexa/ptt_pedal_interface-white.png",
        "/icons/vexa/tangenta.png",
        "/icons/vexa/tangenta-red.png",
        "/icons/vexa/tangenta-white.png",
        "/icons/vexa/aux_control_b.png",
        "/icons/vexa/aux_control_b-red.png",
        "/icons/vexa/aux_control_b-white.png",
        "/icons/vexa/aux_control_c.png",
        "/icons/vexa/aux_control_c-red.png",
        "/icons/vexa/aux_control_c-white.png",
        "/icons/vexa/mhub_control_3.png",
        "/icons/vexa/mhub_control_3-red.png",
        "/icons/vexa/mhub_control_3-white.png",
        "/icons/vexa/line_interface.png",
        "/icons/vexa/line_interface-red.png",
        "/icons/vexa/line_interface-white.png",
        "/icons/vexa/encoder.png",
        "/icons/vexa/encoder-red.png",
        "/icons/vexa/encoder-white.png",
        "/icons/vexa/unknown.png",
        "/icons/vexa/unknown-red.png",
        "/icons/vexa/unknown-white.png",
    };
    // The list holds paths from the resource root; the colon turns "/icons/button.png" into
    // ":/icons/button.png". The path doubles as the failure message, and the test stops at the
    // first image it cannot find.
    for (const char *image : images)
        QVERIFY2(QFile::exists(QLatin1Char(':') + QLatin1String(image)), image);
}

ZEDI_TEST_MAIN(TestFormsWidgets)
#include "tst_formswidgets.moc"
