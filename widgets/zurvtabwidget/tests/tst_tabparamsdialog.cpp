// The page container's tab bar and its page parameters dialog.
#include "modalanswer.h"
#include "tabparamsdialog.h"
#include "zurvtabbar.h"
#include "zurvtabwidget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>
#include "testsupport/testmain.h"

// Tests the dialog alone, then through double-clicks on the tab bar of a container. A slot ending
// in _data supplies the rows for the slot of the same name. Each test builds its own widgets, so
// none relies on what another left behind.
class TestTabParamsDialog : public QObject
{
    Q_OBJECT
private slots:
    void dialogForm();
    void titleIsTrimmed_data();
    void titleIsTrimmed();
    void positionChoice_data();
    void positionChoice();
    void tabBarLooks();
    void doubleClick_data();
    void doubleClick();
};

void TestTabParamsDialog::dialogForm()
{
    TabParamsDialog dialog;
    QCOMPARE(dialog.objectName(), QString("TabParamsDialog"));
    QCOMPARE(dialog.windowTitle(), QString("Параметры страницы"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // fixed at the form's size
    QCOMPARE(dialog.size(), QSize(400, 164));
    // Masks out everything but the two hints; an empty result proves that neither is set.
    QCOMPARE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
             Qt::WindowFlags());
    auto *title = dialog.findChild<QPlainTextEdit *>("edPageTitle");
    auto *position = dialog.findChild<QComboBox *>("cbTabPosition");
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(title && position && buttons);
    // The Tab key then moves on to the next field and does not put a tab character into the title.
    QVERIFY(title->tabChangesFocus());
    QCOMPARE(position->count(), 2);
    // The order of the items matters: tabPosition() reads index 0 as North and 1 as South.
    QCOMPARE(position->itemText(0), QString("Сверху"));
    QCOMPARE(position->itemText(1), QString("Снизу"));
    QVERIFY(qobject_cast<QStyledItemDelegate *>(position->itemDelegate()));
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("OK"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
}

void TestTabParamsDialog::titleIsTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Alpha" << "Alpha";
    QTest::newRow("blanks around") << "  Alpha  " << "Alpha";
    QTest::newRow("line breaks around") << "\nAlpha\n\n" << "Alpha";
    // Only the outer white space goes: the leading blank and the trailing tab are cut, the blank
    // before the 2 stays.
    QTest::newRow("inner blank kept") << " Sector 2\t" << "Sector 2";
}

void TestTabParamsDialog::titleIsTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TabParamsDialog dialog;
    dialog.setPageTitle(typed);
    // The setter stores the text as given; the trimming happens when the title is read.
    QCOMPARE(dialog.pageTitle(), stored);
}

void TestTabParamsDialog::positionChoice_data()
{
    QTest::addColumn<QTabWidget::TabPosition>("shown");
    QTest::addColumn<int>("index");
    QTest::newRow("top") << QTabWidget::North << 0;
    QTest::newRow("bottom") << QTabWidget::South << 1;
    // For the two side positions the combo box has no item, so index -1 is expected while the
    // position itself must survive.
    QTest::newRow("left: no choice shown, kept") << QTabWidget::West << -1;
    QTest::newRow("right: no choice shown, kept") << QTabWidget::East << -1;
}

void TestTabParamsDialog::positionChoice()
{
    QFETCH(QTabWidget::TabPosition, shown);
    QFETCH(int, index);
    TabParamsDialog dialog;
    dialog.setTabPosition(shown);
    auto *combo = dialog.findChild<QComboBox *>("cbTabPosition");
    QCOMPARE(combo->currentIndex(), index);
    // With West shown the combo box stands at -1, and tabPosition() falls back to the stored West.
    QCOMPARE(dialog.tabPosition(), shown);
    // A choice made in the combo box takes precedence over the stored position: from West, index 1
    // gives South and index 0 then gives North.
    combo->setCurrentIndex(1);
    QCOMPARE(dialog.tabPosition(), QTabWidget::South);
    combo->setCurrentIndex(0);
    QCOMPARE(dialog.tabPosition(), QTabWidget::North);
}

void TestTabParamsDialog::tabBarLooks()
{
    ZURVTabWidget tabs;
    auto *bar = qobject_cast<ZURVTabBar *>(tabs.tabBar());
    // Fails here if the container uses a plain QTabBar.
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &tabs);
    QVERIFY(!bar->expanding());
    QVERIFY(!bar->drawBase());
    QVERIFY(!bar->designerMode());
    // The mode is set on the container only, and the bar has to follow.
    tabs.setDesignerMode(true);
    QVERIFY(bar->designerMode());
}

void TestTabParamsDialog::doubleClick_data()
{
    QTest::addColumn<bool>("designer");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("typed");   // empty: leave the title as shown
    QTest::addColumn<int>("chosen");      // -1: leave the position as shown
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QTabWidget::TabPosition>("position");
    // Although no dialog may open in this row and the next, they carry a title and a position. If
    // one opened and were accepted, the page would turn into "X" with its tabs at the bottom, and
    // the final checks would fail.
    QTest::newRow("outside designer mode") << false << int(Qt::LeftButton) << "X" << 1 << true << false << "Alpha"
                                           << QTabWidget::North;
    QTest::newRow("right button") << true << int(Qt::RightButton) << "X" << 1 << true << false << "Alpha"
                                  << QTabWidget::North;
    QTest::newRow("accepted unchanged") << true << int(Qt::LeftButton) << "" << -1 << true << true << "Alpha"
                                        << QTabWidget::North;
    QTest::newRow("new title with blanks") << true << int(Qt::LeftButton) << "  Sector 2 \n" << -1 << true << true
                                           << "Sector 2" << QTabWidget::North;
    QTest::newRow("tabs to the bottom") << true << int(Qt::LeftButton) << "" << 1 << true << true << "Alpha"
                                        << QTabWidget::South;
    // Both values are changed in the dialog before Cancel is pressed, so this row proves that they
    // are dropped.
    QTest::newRow("cancelled") << true << int(Qt::LeftButton) << "Other" << 1 << false << true << "Alpha"
                               << QTabWidget::North;
}

void TestTabParamsDialog::doubleClick()
{
    QFETCH(bool, designer);
    QFETCH(int, button);
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(bool, accept);
    QFETCH(bool, opened);
    QFETCH(QString, title);
    QFETCH(QTabWidget::TabPosition, position);

    QWidget window;
    auto *tabs = new ZURVTabWidget(&window);
    tabs->addTab(new QWidget, "Bravo");
    tabs->addTab(new QWidget, "Alpha");
    // The clicked page is the second one, so code that wrongly worked on index 0 would change
    // "Bravo" and be noticed.
    tabs->setCurrentIndex(1);
    tabs->resize(400, 300);
    window.show();
    // Lets the shown window lay itself out before tabRect() is used to aim the click.
    QCoreApplication::processEvents();
    tabs->setDesignerMode(designer);
    auto *bar = qobject_cast<ZURVTabBar *>(tabs->tabBar());
    // The spies start after the set-up, so they count only what the double-click causes.
    QSignalSpy barParams(bar, &ZURVTabBar::tabParamsChanged);
    QSignalSpy params(tabs, &ZURVTabWidget::tabParamsChanged);

    QString shownTitle;
    // No combo box index is -2, so the later comparison with 0 fails if the handler never filled
    // this in.
    int shownPosition = -2;
    // Has to exist before the double-click, because the modal dialog keeps mouseDClick() from
    // returning until this handler has pressed a button.
    ModalAnswer answer([&](QWidget *window) {
        auto *dialog = qobject_cast<TabParamsDialog *>(window);
        QVERIFY(dialog);
        // The bar as parent is also what lets the last check look for leftover dialogs among the
        // bar's children.
        QCOMPARE(dialog->parentWidget(), bar);
        auto *edit = dialog->findChild<QPlainTextEdit *>("edPageTitle");
        auto *combo = dialog->findChild<QComboBox *>("cbTabPosition");
        // What the dialog shows is recorded before the handler edits it; the comparison follows
        // after the dialog has closed.
        shownTitle = edit->toPlainText();
        shownPosition = combo->currentIndex();
        // An empty text means "leave as shown", so these rows cannot express clearing the title.
        if (!typed.isEmpty())
            edit->setPlainText(typed);
        if (chosen >= 0)
            combo->setCurrentIndex(chosen);
        auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox");
        // Ends the dialog, and with it the event loop in which this handler runs.
        box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseDClick(bar, Qt::MouseButton(button), {}, bar->tabRect(1).center());
    // An open dialog would have held up mouseDClick() until it was answered, so false here means
    // that none opened.
    QCOMPARE(answer.answered(), opened);
    if (opened) {
        QCOMPARE(shownTitle, QString("Alpha"));
        QCOMPARE(shownPosition, 0);
    }
    const bool accepted = opened && accept;
    // An accepted dialog reports once from the bar and once from the container, even when nothing
    // was changed in it, as the row "accepted unchanged" shows.
    QCOMPARE(barParams.count(), accepted ? 1 : 0);
    QCOMPARE(params.count(), accepted ? 1 : 0);
    // The argument is read only when a signal was recorded, since at(0) on an empty spy is an
    // error.
    if (accepted)
        QCOMPARE(params.at(0).at(0).toInt(), 1); // the current page
    QCOMPARE(tabs->tabText(1), title);
    // The neighbouring page must keep its title.
    QCOMPARE(tabs->tabText(0), QString("Bravo"));
    QCOMPARE(tabs->tabPosition(), position);
    // The dialog does not outlive its double-click.
    QCOMPARE(bar->findChildren<TabParamsDialog *>().size(), 0);
}

ZEDI_TEST_MAIN(TestTabParamsDialog)
#include "tst_tabparamsdialog.moc"
