/*
 * Checks the button settings dialog as built from its form: its title, modality, two empty pages
 * and button box. A data-driven test then clicks OK and Cancel and compares the dialog result. The
 * widgets are looked up by object name, so renaming them in the form breaks these tests.
 */
#include "buttonconfig.h"
#include "ui_buttonconfig.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include "testsupport/testmain.h"

class TestButtonConfig : public QObject
{
    Q_OBJECT
private slots:
    void showsEmptyPages();
    void okAcceptsCancelRejects_data();
    void okAcceptsCancelRejects();
};

void TestButtonConfig::showsEmptyPages()
{
    ButtonConfig dialog;
    QCOMPARE(dialog.objectName(), QString("ButtonConfig"));
    QCOMPARE(dialog.windowTitle(), QString("Параметры кнопки"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    auto *tabs = dialog.findChild<QTabWidget *>("tabs");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("Основные"));
    QCOMPARE(tabs->tabText(1), QString("Устройства"));
    QCOMPARE(tabs->currentIndex(), 0);
    // Both pages must have no child objects at all, layouts included, so putting anything on a
    // page means changing this check.
    QVERIFY(tabs->widget(0)->children().isEmpty());
    QVERIFY(tabs->widget(1)->children().isEmpty());
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(box);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // The form keeps a name the dialog already has.
    QDialog named;
    // The name is set before setupUi, which is what makes the next comparison meaningful: the form
    // must not overwrite it.
    named.setObjectName("panelButtonConfig");
    Ui_ButtonConfig form;
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QString("panelButtonConfig"));
    QCOMPARE(form.tabs->count(), 2);
}

void TestButtonConfig::okAcceptsCancelRejects_data()
{
    QTest::addColumn<int>("standardButton");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
}

void TestButtonConfig::okAcceptsCancelRejects()
{
    QFETCH(int, standardButton);
    QFETCH(int, result);
    ButtonConfig dialog;
    // Accepted is 1 and Rejected is 0, so starting from -1 keeps an untouched result from passing
    // as Cancel.
    dialog.setResult(-1);
    dialog.show();
    // The dialog has to be on screen first, otherwise the later check that the click hid it would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(standardButton)), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

ZEDI_TEST_MAIN(TestButtonConfig)
#include "tst_buttonconfig.moc"
