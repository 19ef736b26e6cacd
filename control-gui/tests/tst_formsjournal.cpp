#include "appstate.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QTimeEdit>
#include <QGridLayout>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The main window's journal and statistics pages, the login dialog, the database tools, the
// scheme tools and the system setup tabs as their classes build them, against the form tables.
class TestFormsJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void stretchesAndPages();
    void iconsWhenOnAndMenuEntries();
    void filterEditsShowTheirWholeText();
    void containerStyleSheets_data();
    void containerStyleSheets();

private:
    CguiTest::ScratchProgram m_program;
    FormTable::Forms m_forms;
};

namespace FormsJournal {

// The main window form as its setup builds it, before the window construction changes it.
class MainFormHost : public QMainWindow
{
public:
    MainFormHost() { ui.setupUi(this); }
    Ui_MainWindow ui;
};

} // namespace FormsJournal

void TestFormsJournal::initTestCase()
{
    initControlGuiResources();
    QVERIFY(m_program.isValid());
    m_forms.add(QStringLiteral("MainWindow"), [this]() -> QWidget* {
        m_program.writeConfig(QStringLiteral("control-gui.conf"), "[MAIN]\nLogLevel=0\n");
        m_program.useSettingsPaths();
        resetCurrentUser();
        currentDbProfile = defaultDbProfile();
        trainerEnabled = false;
        return new MainWindow;
    });
    m_forms.add(QStringLiteral("Ui_MainWindow"), [] { return new FormsJournal::MainFormHost; });
}

void TestFormsJournal::cleanupTestCase()
{
    m_forms.clear();
}

void TestFormsJournal::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_JOURNAL_DIR)));
}

void TestFormsJournal::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

namespace FormsJournal {

int boxStretch(QWidget* form, const char* layout, int index)
{
    auto* box = form->findChild<QBoxLayout*>(QLatin1String(layout));
    return box ? box->stretch(index) : -1;
}

int rowStretch(QWidget* form, const char* layout, int row)
{
    auto* grid = form->findChild<QGridLayout*>(QLatin1String(layout));
    return grid ? grid->rowStretch(row) : -1;
}

int pageIndex(QWidget* form, const char* tabs, const char* page)
{
    auto* tabWidget = form->findChild<QTabWidget*>(QLatin1String(tabs));
    auto* pageWidget = form->findChild<QWidget*>(QLatin1String(page));
    return tabWidget && pageWidget ? tabWidget->indexOf(pageWidget) : -2;
}

int paneIndex(QWidget* form, const char* splitter, const char* pane)
{
    auto* s = form->findChild<QSplitter*>(QLatin1String(splitter));
    auto* w = form->findChild<QWidget*>(QLatin1String(pane));
    return s && w ? s->indexOf(w) : -2;
}

} // namespace FormsJournal

// What a table row cannot name: stretch factors of box items and grid rows, a page's index in
// its tab widget and a pane's index in its splitter.
void TestFormsJournal::stretchesAndPages()
{
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    // Journal pages: the table container takes the free height.
    for (const char* box : {"verticalLayout", "verticalLayout_8", "verticalLayout_18", "verticalLayout_15"})
        QCOMPARE(FormsJournal::boxStretch(main, box, 2), 1);
    // Filter groups: the filter form takes the spare width.
    for (const char* box : {"horizontalLayout", "horizontalLayout_17", "horizontalLayout_27", "horizontalLayout_20",
                            "horizontalLayout_2", "horizontalLayout_31"})
        QCOMPARE(FormsJournal::boxStretch(main, box, 1), 1);
    // Message groups: the description takes the spare width.
    QCOMPARE(FormsJournal::boxStretch(main, "horizontalLayout_6", 2), 1);
    QCOMPARE(FormsJournal::boxStretch(main, "horizontalLayout_34", 2), 1);
    for (const char* box : {"horizontalLayout_26", "horizontalLayout_19", "horizontalLayout_10"})
        QCOMPARE(FormsJournal::boxStretch(main, box, 1), 1);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbLog"), 1);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbStats"), 2);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbLogins"), 3);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbOperatorActions"), 4);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbSao"), 5);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbStatistics"), 6);
    // Statistics pages.
    QCOMPARE(FormsJournal::rowStretch(main, "gridLayout_15", 2), 1);
    const int statisticsRows[] = {2, 10, 100, 2};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(FormsJournal::rowStretch(main, "gridLayout_21", row), statisticsRows[row]);
    QCOMPARE(FormsJournal::paneIndex(main, "splitterEventLog_Stat", "pEventLogContainer_Stat"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitterEventLog_Stat", "pEventLogContainer_StatChans"), 1);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter_2", "gridLayoutWidget"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter_2", "gridLayoutWidget_4"), 1);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter", "gridLayoutWidget_2"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter", "gridLayoutWidget_3"), 1);
    QCOMPARE(FormsJournal::pageIndex(main, "tabsSchemeTrees_2", "tabTreeTypes_2"), 0);
    QCOMPARE(FormsJournal::pageIndex(main, "tabsSchemeTrees_2", "tabTreeGeo_2"), 1);
}

namespace FormsJournal {

QImage iconPicture(const QIcon& icon, QIcon::State state)
{
    return icon.pixmap(QSize(16, 16), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Entries of a menu, tool bar or menu bar: object names, "-" for a separator.
QStringList entries(const QWidget* widget)
{
    QStringList names;
    for (QAction* a : widget->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

} // namespace FormsJournal

// The picture a two-state button shows while on, and the order of the form's menus and tool bar.
void TestFormsJournal::iconsWhenOnAndMenuEntries()
{
    QWidget* form = m_forms.get(QStringLiteral("Ui_MainWindow"));
    QVERIFY(form);
    const QList<QPair<const char*, const char*>> onIcons = {
        {"btAlarmSound", ":/images/audio-volume-high.png"},   {"btEventCountEmergency", ":/images/log/emergency.png"},
        {"btEventCountError", ":/images/log/error.png"},      {"btEventCountAlarm", ":/images/log/alarm.png"},
        {"btEventCountWarning", ":/images/log/warning.png"},  {"btEventCountOk", ":/images/log/success.png"},
        {"btEventCountInfo", ":/images/log/info.png"},
    };
    for (const auto& on : onIcons) {
        auto* button = form->findChild<QToolButton*>(QLatin1String(on.first));
        QVERIFY2(button, on.first);
        QVERIFY2(FormsJournal::iconPicture(button->icon(), QIcon::On) == FormsJournal::iconPicture(QIcon(QLatin1String(on.second)), QIcon::Off), on.first);
    }
    auto menu = [form](const char* name) { return form->findChild<QWidget*>(QLatin1String(name)); };
    QVERIFY(menu("menuBar") && menu("miFile") && menu("miDBTools") && menu("menuPower") && menu("miOptions") && menu("mainToolbar"));
    QCOMPARE(FormsJournal::entries(menu("menuBar")), QStringList({"miFile", "miOptions"}));
    QCOMPARE(FormsJournal::entries(menu("miFile")), QStringList({"miDBTools", "-", "miSchemePrint", "-", "acUserChange", "menuPower", "-", "acExitToTech"}));
    QCOMPARE(FormsJournal::entries(menu("miDBTools")), QStringList({"acDBBackup", "acDBRestore", "-", "acDBFileman"}));
    QCOMPARE(FormsJournal::entries(menu("menuPower")), QStringList({"acPowerRestartApp", "acPowerCloseApp", "-", "acPowerRestart", "acPowerShutdown"}));
    QCOMPARE(FormsJournal::entries(menu("miOptions")),
             QStringList({"miSetup", "-", "miSystemAccessControl", "acZURVControlConfig", "-", "acResources", "acAgents", "-",
                          "acDBParameterUpdate", "acMonitoringComplect", "-", "acTrainerUpdater", "acTrainerUpdaterPresetMenu"}));
    QCOMPARE(FormsJournal::entries(menu("mainToolbar")), QStringList({"acExitToTech", "miFileLoad", "miFileSave"}));
    auto* window = qobject_cast<QMainWindow*>(form);
    QCOMPARE(window->toolBarArea(qobject_cast<QToolBar*>(menu("mainToolbar"))), Qt::TopToolBarArea);
    QCOMPARE(FormsJournal::boxStretch(form, "horizontalLayout_3", 10), 1);
}

// The filter's date and time edits keep at least their stated widths and never cut their text.
void TestFormsJournal::filterEditsShowTheirWholeText()
{
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    const QList<QDateTimeEdit*> edits = main->findChildren<QDateTimeEdit*>(QRegularExpression(QStringLiteral("^edEventFilter")));
    QCOMPARE(edits.size(), 24);
    for (QDateTimeEdit* edit : edits) {
        const int stated = qobject_cast<QTimeEdit*>(edit) ? 90 : 110;
        QVERIFY2(edit->minimumWidth() >= stated, qPrintable(edit->objectName()));
        QVERIFY2(edit->minimumWidth() >= edit->sizeHint().width(), qPrintable(edit->objectName()));
    }
}

// Each journal table container's sheet names its own container, table and counter bar.
void TestFormsJournal::containerStyleSheets_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QString>("minWidth");
    QTest::newRow("tbLog") << "pEventLogContainer" << "tableEventLog" << "pEventLogCounters" << "80px";
    QTest::newRow("tbStats") << "pEventLogContainer_Stat" << "tableEventLog_Stat" << "pEventLogCounters_Stat" << "50px";
    QTest::newRow("tbLogins") << "pEventLogContainer_Logins" << "tableEventLog_Logins" << "pEventLogCounters_Logins" << "50px";
    QTest::newRow("tbOperatorActions") << "pEventLogContainer_Actions" << "tableEventLog_Actions" << "pEventLogCounters_Actions"
                                       << "50px";
    QTest::newRow("tbSao") << "pEventLogContainer_Sao" << QString() << "pEventLogCounters_Sao" << "50px";
}

void TestFormsJournal::containerStyleSheets()
{
    QFETCH(QString, container);
    QFETCH(QString, table);
    QFETCH(QString, counters);
    QFETCH(QString, minWidth);
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    auto* widget = main->findChild<QWidget*>(container);
    QVERIFY(widget);
    QString sheet = widget->styleSheet();
    sheet.remove(QRegularExpression(QStringLiteral("\\s")));
    auto rule = [&sheet](const QString& selector) {
        const int at = sheet.indexOf(QString(selector).remove(QLatin1Char(' ')) + QLatin1Char('{'));
        return at < 0 ? QString() : sheet.mid(at, sheet.indexOf(QLatin1Char('}'), at) - at);
    };
    const QString own = rule(QStringLiteral("QWidget#") + container);
    QVERIFY2(own.contains(QStringLiteral("border:1pxsolidgray")) && own.contains(QStringLiteral("rgb(255,255,255)")), qPrintable(sheet));
    if (!table.isEmpty())
        QVERIFY2(rule(QStringLiteral("QTableView#") + table).contains(QStringLiteral("border:1pxsolidgray")), qPrintable(sheet));
    QVERIFY2(rule(QLatin1Char('#') + counters + QStringLiteral(" QToolButton")).contains(QStringLiteral("min-width:") + minWidth),
             qPrintable(sheet));
}

ZEDI_TEST_MAIN(TestFormsJournal)
#include "tst_formsjournal.moc"
