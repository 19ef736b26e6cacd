#include "zurvbutton.h"

#include <QProgressBar>
#include <QTimer>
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
    void timers();
    void alarmButtonRepeatsAndBar();

private:
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    m_forms.add("ZURVButton", [] { return new ZURVButton(nullptr); });
}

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
        QVERIFY(timer->isSingleShot());
        QVERIFY(!timer->isActive());
        intervals << timer->interval();
    }
    std::sort(intervals.begin(), intervals.end());
    QCOMPARE(intervals, (QList<int>{200, 1500, 2000, 2147483647, 2147483647}));
}

void TestFormsWidgets::alarmButtonRepeatsAndBar()
{
    ZURVButton button;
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
    QCOMPARE(bar->geometry(), QRect(QPoint(2, 1), QPoint(120 - 4, 8)));
    for (const char *flag : {"autoanswer", "emergency", "simplex", "halfduplex"})
        QCOMPARE(button.property(flag), QVariant(false));
    QCOMPARE(button.property("alarmmode").toInt(), 1);

    // Back to a call button, and once more an alarm button.
    button.setAlarmMode(ZURVButton::AlarmModeNone);
    QVERIFY(!button.autoRepeat());
    QVERIFY(button.findChildren<QProgressBar *>().isEmpty());
    button.setAlarmMode(ZURVButton::AlarmModeTdo);
    QVERIFY(button.autoRepeat());
    QCOMPARE(button.findChildren<QProgressBar *>().size(), 1);
}

ZEDI_TEST_MAIN(TestFormsWidgets)
#include "tst_formswidgets.moc"
