// The check combo box and the alarm pop-up, offscreen. Writes screenshots to ZEDI_SCREENSHOT_DIR
// when it is set.
#include "checkcombobox.h"
#include "monitoringalerter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// Neither this set of flags nor Header contains Qt::ItemIsSelectable, which comboGroups relies on
// when it checks that an added row cannot be selected.
const Qt::ItemFlags Item = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
// Qt::ItemIsDropEnabled is the one bit that sets a group's header apart from its items; a header's
// group runs from the row below it to the next header.
const Qt::ItemFlags Header = Item | Qt::ItemIsDropEnabled;
// Stands for an empty choice: it is expected both as the box's text while nothing is ticked and as
// the edit field's placeholder.
const QString All = QStringLiteral("< выбраны все >");

// The result of save() is not looked at, so a picture that cannot be written does not fail a test;
// without the variable nothing is grabbed at all.
void writeShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name));
}

// Changes the state through the model's check role and not through a method of the box, so the box
// has to notice the model's change itself, update its text and emit checkedChanged.
void setChecked(CheckComboBox& box, int row, bool checked)
{
    box.model()->setData(box.model()->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Use this instead of reading the edit field directly after a change: without the pass through the
// event loop the field may still hold the text from before the change.
QString shown(CheckComboBox& box)
{
    QCoreApplication::processEvents(); // the display text follows from the event loop
    return box.lineEdit()->text();
}

} // namespace

class TestJournalWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void comboChoice();
    void comboGroups();
    void comboUncheckAll();
    void comboEditField();
    void comboRowsAddedLater();
    void alerterSlides();
    void alerterLooks();
};

// QtTest runs this before the first test. The resource has to be registered before the ":/" path
// can be opened, and the sheet is set on the application so that the alerter objects made later
// are styled by it.
void TestJournalWidgets::initTestCase()
{
    Q_INIT_RESOURCE(controlgui);
    QFile css(QStringLiteral(":/styles/alerter.css"));
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

void TestJournalWidgets::comboChoice()
{
    CheckComboBox box;
    QCOMPARE(shown(box), All);
    QVERIFY(box.checkedData().isEmpty());
    box.addCheckItem(QStringLiteral("One"), Item, Qt::Unchecked, 10);
    box.addCheckItem(QStringLiteral("Two  and   more"), Item, Qt::Unchecked, 20);
    box.addCheckItem(QStringLiteral("Three"), Item, Qt::Unchecked, 30);
    QCOMPARE(shown(box), All);
    QSignalSpy changed(&box, &CheckComboBox::checkedChanged);
    // Row 1 is ticked before row 0, yet the text ends as "One, Two and more" and the data as 10,
    // 20: the order is that of the rows, not of the ticking.
    setChecked(box, 1, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(shown(box), QStringLiteral("Two and more"));
    QCOMPARE(box.lineEdit()->toolTip(), QStringLiteral("Two and more"));
    setChecked(box, 0, true);
    QCOMPARE(shown(box), QStringLiteral("One, Two and more"));
    QCOMPARE(box.checkedData(), (QVector<int>{10, 20}));
    // The display text and the tool tip collapse runs of blanks, while checkedText returns the
    // item's text with its blanks intact and takes its own separator.
    QCOMPARE(box.checkedText(QStringLiteral("; "), true), QStringLiteral("One; Two  and   more"));
    QCOMPARE(box.currentIndex(), -1);
    box.resize(260, box.sizeHint().height());
    writeShot(&box, QStringLiteral("checkcombobox.png"));
}

void TestJournalWidgets::comboGroups()
{
    CheckComboBox box;
    box.addCheckItem(QStringLiteral("Gateways"), Header, Qt::Unchecked, 1);
    box.addCheckItem(QStringLiteral("   G1"), Item, Qt::Unchecked, 501);
    box.addCheckItem(QStringLiteral("   G2"), Item, Qt::Unchecked, 502);
    box.addCheckItem(QStringLiteral("Radios"), Header, Qt::Unchecked, 2);
    box.addCheckItem(QStringLiteral("   R1"), Item, Qt::Unchecked, 601);
    QSignalSpy changed(&box, &CheckComboBox::checkedChanged);
    // Ticking header row 0 passes the state on to rows 1 and 2, so three signals come from one
    // change. The header's own data value, 1, stays out of checkedData.
    setChecked(box, 0, true);
    QCOMPARE(changed.count(), 3); // the header and its two items
    QCOMPARE(box.checkedData(), (QVector<int>{501, 502}));
    QCOMPARE(shown(box), QStringLiteral("G1, G2"));
    // Unticking the header unticks its group only.
    setChecked(box, 4, true);
    setChecked(box, 0, false);
    QCOMPARE(box.checkedData(), (QVector<int>{601}));
    // A header alone is never a chosen item.
    setChecked(box, 4, false);
    box.model()->setData(box.model()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(box.checkedData(), (QVector<int>{601}));
    QStandardItemModel* model = qobject_cast<QStandardItemModel*>(box.model());
    QVERIFY(model);
    QVERIFY(!(model->item(1)->flags() & Qt::ItemIsSelectable));
}

void TestJournalWidgets::comboUncheckAll()
{
    CheckComboBox box;
    for (int i = 0; i < 4; ++i)
        box.addCheckItem(QStringLiteral("Item %1").arg(i), Item, i % 2 ? Qt::Checked : Qt::Unchecked, i);
    QCOMPARE(shown(box), QStringLiteral("Item 1, Item 3"));
    QSignalSpy changed(&box, &CheckComboBox::checkedChanged);
    // Rows 1 and 3 start ticked, so two signals are expected for four rows: a row that is already
    // unticked reports nothing.
    box.uncheckAll();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(shown(box), All);
    box.setAllChecked(true);
    QCOMPARE(box.checkedData(), (QVector<int>{0, 1, 2, 3}));
}

void TestJournalWidgets::comboEditField()
{
    CheckComboBox box;
    box.addCheckItem(QStringLiteral("One"), Item, Qt::Unchecked, 1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.lineEdit()->isReadOnly());
    QCOMPARE(box.lineEdit()->placeholderText(), All);
    // The keys reach the field itself, so this shows that a read-only field keeps the summary
    // text; the click after it must still open the list.
    QTest::keyClicks(box.lineEdit(), QStringLiteral("xyz"));
    QCOMPARE(shown(box), All);
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(box.view()->isVisible());
    writeShot(box.view()->window(), QStringLiteral("checkcombobox-open.png"));
    box.hidePopup();
}

// Rows added after the list was first opened all show the next time it opens.
void TestJournalWidgets::comboRowsAddedLater()
{
    CheckComboBox box;
    // Ten rows fit below the limit of 20, so the list needs no scrolling and a row outside the
    // viewport means that the popup kept its earlier height for one row.
    box.setMaxVisibleItems(20);
    box.addCheckItem(QStringLiteral("Row 0"), Item, Qt::Unchecked, 0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(box.view()->isVisible());
    box.hidePopup();
    QTRY_VERIFY(!box.view()->isVisible());
    QSignalSpy changed(&box, &CheckComboBox::checkedChanged);
    for (int i = 1; i < 10; ++i)
        box.addCheckItem(QStringLiteral("Row %1").arg(i), Item, Qt::Unchecked, i);
    QCOMPARE(changed.count(), 0); // a new row is no change of the choice
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(box.view()->isVisible());
    QAbstractItemView* list = box.view();
    for (int row = 0; row < 10; ++row) {
        const QRect rect = list->visualRect(box.model()->index(row, 0));
        QVERIFY2(!rect.isEmpty() && list->viewport()->rect().contains(rect.center()), qPrintable(QString::number(row)));
    }
    box.hidePopup();
}

void TestJournalWidgets::alerterSlides()
{
    MonitoringAlerter alerter;
    alerter.setVisible(false);
    QSignalSpy finished(alerter.mover, &QPropertyAnimation::finished);
    alerter.showAlarm(false);
    QVERIFY(alerter.isVisible());
    // The expected geometry derives from the screen's width. With W = 800 the pop-up is 400 wide
    // and 44 high at x = 200, and slides from y = -44, just above the edge, to y = 0.
    const int W = alerter.screen()->availableGeometry().width();
    QCOMPARE(alerter.btOK->text(), QStringLiteral(" НЕИСПРАВНОСТЬ"));
    QCOMPARE(alerter.mover->state(), QAbstractAnimation::Running);
    QCOMPARE(alerter.mover->startValue().toPoint(), QPoint(W / 4, -44));
    QCOMPARE(alerter.mover->endValue().toPoint(), QPoint(W / 4, 0));
    QCOMPARE(alerter.width(), W / 2);
    QCOMPARE(alerter.height(), 44);
    QVERIFY(finished.wait(2000));
    QCOMPARE(alerter.pos(), QPoint(W / 4, 0));
    QVERIFY(alerter.isVisible());
    writeShot(&alerter, QStringLiteral("alerter-fault.png"));

    // An emergency changes the look in place; the slide does not start again.
    alerter.showAlarm(true);
    QCOMPARE(alerter.mover->state(), QAbstractAnimation::Stopped);
    QCOMPARE(alerter.btOK->text(), QStringLiteral(" АВАРИЯ"));
    QCOMPARE(alerter.btOK->property("emerg").toBool(), true);
    QCOMPARE(alerter.pos(), QPoint(W / 4, 0));
    writeShot(&alerter, QStringLiteral("alerter-emergency.png"));

    // The button slides it back up and hides it.
    QTest::mouseClick(alerter.btOK, Qt::LeftButton);
    QCOMPARE(alerter.mover->direction(), QAbstractAnimation::Backward);
    QVERIFY(finished.wait(2000));
    QVERIFY(!alerter.isVisible());
    // Hiding has to clear this flag, or the next fault would be taken for one that arrives during
    // a displayed emergency and would keep the emergency look.
    QVERIFY(!alerter.emergencyShown);
    QCOMPARE(alerter.pos(), QPoint(W / 4, -44));

    // The next fault shows it again with the fault look.
    alerter.showAlarm(false);
    QVERIFY(alerter.isVisible());
    QCOMPARE(alerter.btOK->text(), QStringLiteral(" НЕИСПРАВНОСТЬ"));
    QCOMPARE(alerter.mover->direction(), QAbstractAnimation::Forward);
    QVERIFY(finished.wait(2000));
}

void TestJournalWidgets::alerterLooks()
{
    MonitoringAlerter alerter;
    alerter.setVisible(false);
    alerter.showAlarm(true);
    QVERIFY(alerter.emergencyShown);
    // A fault never replaces a displayed emergency.
    alerter.showAlarm(false);
    QCOMPARE(alerter.btOK->text(), QStringLiteral(" АВАРИЯ"));
    QCOMPARE(alerter.btOK->property("emerg").toBool(), true);
    QVERIFY(alerter.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(alerter.windowFlags() & Qt::FramelessWindowHint);
    // A direct hide clears the emergency.
    alerter.hide();
    QVERIFY(!alerter.emergencyShown);
    alerter.showAlarm(false);
    QCOMPARE(alerter.btOK->property("emerg").toBool(), false);
}

ZEDI_TEST_MAIN(TestJournalWidgets)
#include "tst_journalwidgets.moc"
