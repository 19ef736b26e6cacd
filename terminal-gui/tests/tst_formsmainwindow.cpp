// The main window's form, the telephone dialogs (dialer, DTMF pad, PTT panel, intercept list)
// and the main window as its constructor leaves it, checked row by row against the tables in
// forms/mainwindow; what a table cannot say is checked here by hand.
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "mainwindow/terminalmainform.h"
#include "managertestbase.h"

#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

namespace formsmainwindow {

const char* const panel = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel"/>
</ui>)";

// The main window's form on a plain window, kept with it.
class FormWindow : public QMainWindow
{
public:
    FormWindow() { ui.setupUi(this); }
    Ui_TerminalMain ui;
};

} // namespace formsmainwindow

class TestFormsMainwindow : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void dialerBeyondTable();

private:
    FormTable::Forms m_forms;
};

void TestFormsMainwindow::initTestCase()
{
    setUpConfigDirectory();
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    dialHistoryFilePath = m_dir.filePath("config/dialhistory.conf");
    setUpRig(formsmainwindow::panel);
    m_forms.add("Dialer", [this] { return new Dialer(m_manager); });
    m_forms.add("DialerDTMF", [this] { return new DialerDTMF(m_manager); });
    m_forms.add("PTTPanel", [this] { return new PTTPanel(m_manager); });
    m_forms.add("interceptList", [this] { return new interceptList(m_manager); });
    m_forms.add("Ui_TerminalMain", [] { return new formsmainwindow::FormWindow; });
}

void TestFormsMainwindow::cleanupTestCase()
{
    m_forms.clear();
    tearDownRig();
    qDeleteAll(Dialer::phonebookItems);
    Dialer::phonebookItems.clear();
    qDeleteAll(Dialer::phonebookGroupItems);
    Dialer::phonebookGroupItems.clear();
}

void TestFormsMainwindow::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_MAINWINDOW_DIR)));
}

void TestFormsMainwindow::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Empty grid rows, column stretches and the gateway menu's title.
void TestFormsMainwindow::dialerBeyondTable()
{
    QWidget* dialer = m_forms.get(QStringLiteral("Dialer"));
    auto* grid = dialer->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    for (int row : {0, 1, 2, 7})
        for (int column = 0; column < grid->columnCount(); ++column)
            QVERIFY2(!grid->itemAtPosition(row, column), qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
    auto* history = dialer->findChild<QGridLayout*>(QStringLiteral("gridLayout_7"));
    QVERIFY(history);
    QCOMPARE(history->columnStretch(0), 1);
    QStringList menus;
    for (QMenu* menu : dialer->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menus << menu->title();
    QVERIFY2(menus.contains(QStringLiteral("Выбор выхода")), qPrintable(menus.join('|')));
}

ZEDI_TEST_MAIN(TestFormsMainwindow)
#include "tst_formsmainwindow.moc"
