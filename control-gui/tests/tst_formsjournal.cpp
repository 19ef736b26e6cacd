/*
 * Builds the main window, the login dialog, the two database tools and the system setup dialog,
 * and compares their widgets with fixed expectations: layout stretches, icons, menus, tool bars,
 * captions, tool tips and style sheets. initTestCase registers a factory for each form under a
 * name in m_forms; the tests ask m_forms for a form by that name, look widgets up by object name
 * and compare their properties. Checks of the setup dialog depend on m_db, which exists when the
 * embedded Firebird database could be prepared; otherwise they skip and print the reason held in
 * m_noDatabase. Plain property checks come from table files through properties, and the other
 * tests cover what needs code. cleanupTestCase drops the forms before the database.
 */
#include "appstate.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "dbtools.h"
#include "dbtoolsremote.h"
#include "fbtestsupport.h"
#include "logindialog.h"
#include "systemsetupdialog.h"
#include "zurvdatabase.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <QBoxLayout>
#include <QTextBlock>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QIntValidator>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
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
    // Qt Test finds the tests through these private slots: initTestCase runs first,
    // cleanupTestCase last, and a slot ending in _data supplies the rows for the slot of the same
    // name. A test method declared outside this section is not run.
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void stretchesAndPages();
    void iconsWhenOnAndMenuEntries();
    void widenedToTheirText_data();
    void widenedToTheirText();
    void captionsWhole_data();
    void captionsWhole();
    void dbtoolsButtons();
    void drawingTools();
    void windowConstruction();
    void elementActions_data();
    void elementActions();
    void windowMenus();
    void loginButtonsAndTabOrder();
    void systemSetupFrame();
    void scenarioTextToolbar();
    void richToolTips_data();
    void richToolTips();
    void containerStyleSheets_data();
    void containerStyleSheets();
    void outputButtonNames();

private:
    // Holds the directory that the configuration and the database file are written to. As the
    // first member it is destroyed last, after the forms and the database that use the directory.
    CguiTest::ScratchProgram m_program;
    // The system setup dialog loads its pages from a database: embedded Firebird.
    QString m_noDatabase;
    // Path of forms.fdb inside the scratch directory; stays empty when the embedded engine could
    // not be prepared.
    QString m_databaseFile;
    // Null when there is no database. The tests of the setup dialog check this pointer before they
    // ask for the form.
    std::unique_ptr<ZURVDatabase> m_db;
    // Declared after m_db, so it is destroyed before it even if the explicit clean-up does not
    // run.
    FormTable::Forms m_forms;
};

namespace FormsJournal {

// The main window form as its setup builds it, before the window construction changes it.
class MainFormHost : public QMainWindow
{
public:
    // The form's widgets become children of this window, so findChild on the host reaches them
    // just as it does on the real main window.
    MainFormHost() { ui.setupUi(this); }
    Ui_MainWindow ui;
};

} // namespace FormsJournal

// Runs once before the tests. A failed check here makes Qt Test skip the test functions, so a
// missing scratch directory is reported once and not by each test.
void TestFormsJournal::initTestCase()
{
    initControlGuiResources();
    QVERIFY(m_program.isValid());
    m_program.writeConfig(QStringLiteral("control-gui.conf"), "[MAIN]\nLogLevel=0\n");
    m_program.useSettingsPaths();
    // The setup dialog's factory below leaves an administrator in the process-wide user variables.
    // The user, the profile and the trainer flag are therefore set again right before the window
    // is built; windowConstruction relies on this when it expects "?" as the user's text in the
    // status bar.
    m_forms.add(QStringLiteral("MainWindow"), [this]() -> QWidget* {
        resetCurrentUser();
        currentDbProfile = defaultDbProfile();
        trainerEnabled = false;
        return new MainWindow;
    });
    // The bare form is registered next to the finished window because the two differ: the form's
    // menu bar holds two menus, while the finished window shows five.
    m_forms.add(QStringLiteral("Ui_MainWindow"), [] { return new FormsJournal::MainFormHost; });
    // This dialog and the ones below get no parent, so no other widget deletes them and their
    // lifetime is left to m_forms.
    m_forms.add(QStringLiteral("dbtools"), [] { return new dbtools(nullptr); });
    m_forms.add(QStringLiteral("LoginDialog"), [] { return new LoginDialog(nullptr, false); });
    m_forms.add(QStringLiteral("dbtoolsremote"), [] { return new dbtoolsremote(nullptr); });
    // Two steps can fail, and both leave their reason in m_noDatabase: preparing the engine, then
    // creating the database file. The second assignment replaces the text of the first, so an
    // empty string afterwards means that both went through.
    if (FbTest::prepareEmbedded(&m_noDatabase)) {
        m_databaseFile = QDir(m_program.dir()).filePath(QStringLiteral("forms.fdb"));
        m_noDatabase = FbTest::makePatchedDatabase(m_databaseFile);
    }
    // One check covers both steps above. With a reason present m_db stays null, and the setup
    // dialog's tests skip with that text instead of failing.
    if (m_noDatabase.isEmpty())
        m_db = std::make_unique<ZURVDatabase>(QString(), m_databaseFile, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // An administrator with every page of the dialog allowed.
    m_forms.add(QStringLiteral("SystemSetupDialog"), [this]() -> QWidget* {
        // Returning nullptr here is why the lambda states its return type: deduction would reject
        // a null pointer and a dialog pointer in one lambda.
        if (!m_db)
            return nullptr;
        // The user and the feature flags are set before the dialog is constructed, so that the
        // constructor already sees them.
        currentUserId = 0;
        currentUserRole = 1;
        currentUserName = QStringLiteral("root");
        for (const char* flag : {"ShowSao", "ShowReserves", "ShowOperatorFeatures", "ShowDBList", "ShowZURVControlConfig",
                                 "ShowBranding", "ShowResources"})
            featureSettings.insert(QLatin1String(flag), true);
        // The dialog gets a plain pointer while m_db keeps ownership, so the database has to
        // outlive the dialog.
        auto* dialog = new SystemSetupDialog(m_db.get());
        // Running the event loop once here means a test receives a settled dialog, and the page
        // change does not arrive in the middle of its checks.
        QCoreApplication::processEvents(); // the queued first page change
        return dialog;
    });
}

void TestFormsJournal::cleanupTestCase()
{
    // The order matters: the setup dialog was built on a pointer into m_db, so the forms go first
    // and the database after them.
    m_forms.clear();
    m_db.reset();
}

void TestFormsJournal::properties_data()
{
    FormTable::addColumn();
    // The folder comes from the build as a macro. It has to be a string literal, because
    // QStringLiteral builds its string at compile time.
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_JOURNAL_DIR)));
}

void TestFormsJournal::properties()
{
    QFETCH(FormTable::Row, row);
    // The skip applies to single rows, so rows for the other forms are still checked on a machine
    // without the embedded database. It comes before the form is requested, as the factory would
    // return null.
    if (row.form == QLatin1String("SystemSetupDialog") && !m_db)
        QSKIP(qPrintable(QStringLiteral("no database for the system setup dialog: ") + m_noDatabase));
    FORM_TABLE_CHECK(m_forms);
}

namespace FormsJournal {

// Stretch factor of one item of a box layout, found by the layout's object name at any depth of
// the form. The index counts layout items, so spacers and nested layouts count as well as widgets.
// A missing layout gives -1, which makes the caller's comparison fail instead of crashing on a
// null pointer.
int boxStretch(QWidget* form, const char* layout, int index)
{
    auto* box = form->findChild<QBoxLayout*>(QLatin1String(layout));
    return box ? box->stretch(index) : -1;
}

// The grid counterpart of boxStretch, with the same -1 for a layout that is missing or is not a
// grid.
int rowStretch(QWidget* form, const char* layout, int row)
{
    auto* grid = form->findChild<QGridLayout*>(QLatin1String(layout));
    return grid ? grid->rowStretch(row) : -1;
}

// Position of a page in its tab widget. The two failures stay apart: -2 says that the tab widget
// or the page was not found, while -1, from indexOf, says that both exist but the page is not in
// that tab widget.
int pageIndex(QWidget* form, const char* tabs, const char* page)
{
    auto* tabWidget = form->findChild<QTabWidget*>(QLatin1String(tabs));
    auto* pageWidget = form->findChild<QWidget*>(QLatin1String(page));
    return tabWidget && pageWidget ? tabWidget->indexOf(pageWidget) : -2;
}

// Works like pageIndex for a splitter: -2 for a missing name, -1 for a widget that is not a direct
// pane of the splitter, and otherwise the pane's position from 0.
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
    // A failed QVERIFY returns from the test function, so the lookups below do not run on a null
    // window.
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
    // In these two message groups the growing item is the third one, index 2; in the three layouts
    // that follow it is the second, index 1.
    QCOMPARE(FormsJournal::boxStretch(main, "horizontalLayout_34", 2), 1);
    for (const char* box : {"horizontalLayout_26", "horizontalLayout_19", "horizontalLayout_10"})
        QCOMPARE(FormsJournal::boxStretch(main, box, 1), 1);
    // The six named pages take the indexes 1 to 6, so another page holds index 0. Inserting a page
    // among them shifts the later ones and shows up here.
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbLog"), 1);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbStats"), 2);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbLogins"), 3);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbOperatorActions"), 4);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbSao"), 5);
    QCOMPARE(FormsJournal::pageIndex(main, "mainTabs", "tbStatistics"), 6);
    // Statistics pages.
    QCOMPARE(FormsJournal::rowStretch(main, "gridLayout_15", 2), 1);
    // Stretches weigh against each other: they add up to 2 + 10 + 100 + 2 = 114, so row 2 takes
    // about 100 of every 114 parts and the rows around it stay near their minimum.
    const int statisticsRows[] = {2, 10, 100, 2};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(FormsJournal::rowStretch(main, "gridLayout_21", row), statisticsRows[row]);
    QCOMPARE(FormsJournal::paneIndex(main, "splitterEventLog_Stat", "pEventLogContainer_Stat"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitterEventLog_Stat", "pEventLogContainer_StatChans"), 1);
    // These pane names say little about their content, but the lookup depends on them: after a
    // rename in the form the helper returns -2.
    QCOMPARE(FormsJournal::paneIndex(main, "splitter_2", "gridLayoutWidget"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter_2", "gridLayoutWidget_4"), 1);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter", "gridLayoutWidget_2"), 0);
    QCOMPARE(FormsJournal::paneIndex(main, "splitter", "gridLayoutWidget_3"), 1);
    // The type tree has to come first and the geographic tree second; the check fixes the order as
    // well as the presence of both.
    QCOMPARE(FormsJournal::pageIndex(main, "tabsSchemeTrees_2", "tabTreeTypes_2"), 0);
    QCOMPARE(FormsJournal::pageIndex(main, "tabsSchemeTrees_2", "tabTreeGeo_2"), 1);
}

namespace FormsJournal {

// The picture an icon draws; a picture the program does not have draws none.
QImage iconPicture(const QIcon& icon, QIcon::State state)
{
    // A fixed size, mode and pixel format make two icons comparable pixel by pixel. Two missing
    // pictures would both come out as null images and compare equal, which is why the callers also
    // check with QFile::exists that the expected picture is there.
    return icon.pixmap(QSize(16, 16), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Entries of a menu, tool bar or menu bar: object names, "-" for a separator.
QStringList entries(const QWidget* widget)
{
    QStringList names;
    // A separator is tested first, then a submenu, which is listed by the object name of its menu
    // and not of its action; what remains is a plain action. The file menu thus begins with
    // "miDBTools" for a submenu, then "-", then "miSchemePrint".
    for (QAction* a : widget->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

} // namespace FormsJournal

// The picture a two-state button shows while on, and the order of the form's menus and tool bar.
void TestFormsJournal::iconsWhenOnAndMenuEntries()
{
    // Uses the bare form on purpose: the finished window adds menus of its own, which windowMenus
    // checks.
    QWidget* form = m_forms.get(QStringLiteral("Ui_MainWindow"));
    QVERIFY(form);
    // Each pair holds a button's object name and the picture it must show while checked.
    const QList<QPair<const char*, const char*>> onIcons = {
        {"btAlarmSound", ":/images/audio-volume-high.png"},   {"btEventCountEmergency", ":/images/log/emergency.png"},
        {"btEventCountError", ":/images/log/error.png"},      {"btEventCountAlarm", ":/images/log/alarm.png"},
        {"btEventCountWarning", ":/images/log/warning.png"},  {"btEventCountOk", ":/images/log/success.png"},
        {"btEventCountInfo", ":/images/log/info.png"},
    };
    for (const auto& on : onIcons) {
        auto* button = form->findChild<QToolButton*>(QLatin1String(on.first));
        // The second argument is printed on failure and tells which button of the loop was at
        // fault.
        QVERIFY2(button, on.first);
        QVERIFY2(QFile::exists(QLatin1String(on.second)), on.second);
        // The button is asked for its On picture, while the expected icon, made from a single
        // file, is asked for its Off one. Asking the button for Off would compare the picture it
        // shows when it is not checked.
        QVERIFY2(FormsJournal::iconPicture(button->icon(), QIcon::On) == FormsJournal::iconPicture(QIcon(QLatin1String(on.second)), QIcon::Off), on.first);
    }
    // Looks for a plain QWidget because the names below belong to three different classes: a menu
    // bar, menus and a tool bar.
    auto menu = [form](const char* name) { return form->findChild<QWidget*>(QLatin1String(name)); };
    // All six are checked before use, since entries dereferences its argument without a check.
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
    // The tool bar is docked at the top of the bare form, before the window adds further bars.
    QCOMPARE(window->toolBarArea(qobject_cast<QToolBar*>(menu("mainToolbar"))), Qt::TopToolBarArea);
    QCOMPARE(FormsJournal::boxStretch(form, "horizontalLayout_3", 10), 1);
}

// Widgets that grow past their stated minimum width so as never to cut their text: at least
// the stated width, at least their size hint.
void TestFormsJournal::widenedToTheirText_data()
{
    // The second column is a regular expression on object names and the third the number of
    // widgets it has to match. The last one is the stated minimum width in pixels.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stated");
    // The expression is anchored at the start and open at the end, so that names with a suffix
    // after Date match too. The 12 is the total over Start and End edits.
    QTest::newRow("date edits") << "MainWindow" << "^edEventFilter(Start|End)Date" << 12 << 110;
    QTest::newRow("time edits") << "MainWindow" << "^edEventFilter(Start|End)Time" << 12 << 90;
    // Here the expression is closed with a dollar sign, so that exactly one name fits.
    QTest::newRow("remote start") << "dbtoolsremote" << "^btBackupStart$" << 1 << 90;
    QTest::newRow("remote cancel") << "dbtoolsremote" << "^bt(Backup|Restore)Terminate$" << 2 << 90;
    QTest::newRow("remote restore") << "dbtoolsremote" << "^btRestoreStart$" << 1 << 120;
}

void TestFormsJournal::widenedToTheirText()
{
    QFETCH(QString, form);
    QFETCH(QString, objects);
    QFETCH(int, count);
    QFETCH(int, stated);
    QWidget* built = m_forms.get(form);
    QVERIFY(built);
    const QList<QWidget*> widgets = built->findChildren<QWidget*>(QRegularExpression(objects));
    // The count is compared before the loop. Without it an expression that no longer matches after
    // a rename would give an empty list, and the test would pass without looking at a widget.
    QCOMPARE(widgets.size(), count);
    for (QWidget* widget : widgets) {
        // Both bounds have to hold. With 90 stated and a size hint of 104, for example, a minimum
        // width of 104 passes, while 90 passes this line and fails the next one.
        QVERIFY2(widget->minimumWidth() >= stated, qPrintable(widget->objectName()));
        QVERIFY2(widget->minimumWidth() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
    }
}

// The local database tools' dialog buttons: "Закрыть" closes, the hidden "Отмена" rejects.
void TestFormsJournal::dbtoolsButtons()
{
    QWidget* form = m_forms.get(QStringLiteral("dbtools"));
    QVERIFY(form);
    auto* box = form->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    // The close button is the standard Ok button under another caption, so it is looked up by its
    // kind and not by its text.
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Закрыть"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    // isHidden reads whether the button itself was hidden and so gives an answer on a dialog that
    // is not on screen. isVisible would be false there for both buttons.
    QVERIFY(box->button(QDialogButtonBox::Cancel)->isHidden());
    QVERIFY(!box->button(QDialogButtonBox::Ok)->isHidden());
    QCOMPARE(form->windowTitle(), applicationTitle + QStringLiteral(" - управление БД"));
    // The remote tools: the same buttons, the backup operations' values, the trees' sections.
    QWidget* remote = m_forms.get(QStringLiteral("dbtoolsremote"));
    QVERIFY(remote);
    box = remote->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Закрыть"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QVERIFY(box->button(QDialogButtonBox::Cancel)->isHidden());
    QCOMPARE(remote->windowTitle(), applicationTitle + QStringLiteral(" - управление БД"));
    // The width rules hang together: the dialog opens at its minimum, which is at least 745, and
    // may grow to four times that. A minimum of exactly 745 gives an upper limit of 2980.
    QVERIFY(remote->minimumWidth() >= 745);
    QCOMPARE(remote->width(), remote->minimumWidth());
    QCOMPARE(remote->maximumWidth(), 4 * remote->minimumWidth());
    auto* operation = remote->findChild<QComboBox*>(QStringLiteral("cbBackupOp"));
    QVERIFY(operation);
    QCOMPARE(operation->count(), 3);
    // The operation travels in the item data and not in the position: item 0 carries 3, item 1
    // carries 0 and item 2 carries 2. Reordering the items needs their data to move along.
    QCOMPARE(operation->itemData(0).toInt(), 3);
    QCOMPARE(operation->itemData(1).toInt(), 0);
    QCOMPARE(operation->itemData(2).toInt(), 2);
    // A combo box comes with a delegate of another class by default, so the cast succeeds only if
    // a styled delegate was set on it.
    QVERIFY(qobject_cast<QStyledItemDelegate*>(operation->itemDelegate()));
    auto* row = remote->findChild<QWidget*>(QStringLiteral("widget"));
    // Checks the layout's class first, so that the static_cast on the next line is valid.
    QVERIFY(row && qobject_cast<QHBoxLayout*>(row->layout()));
    QCOMPARE(static_cast<QHBoxLayout*>(row->layout())->stretch(0), 1);
    for (const char* name : {"treeBackups", "treeBackups2"}) {
        auto* tree = remote->findChild<QTreeWidget*>(QLatin1String(name));
        QVERIFY2(tree, name);
        // Column 0 follows the width of its content, so a long entry is not cut and the user
        // cannot drag the column narrower.
        QCOMPARE(tree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QVERIFY(qobject_cast<QStyledItemDelegate*>(tree->itemDelegate()));
    }
    auto* restorePage = remote->findChild<QWidget*>(QStringLiteral("tabRestore"));
    // A missing page yields a null layout here, and the QVERIFY that follows reports it.
    auto* restoreBox = restorePage ? qobject_cast<QBoxLayout*>(restorePage->layout()) : nullptr;
    QVERIFY(restoreBox);
    // Items 0 and 2 share the free space two to one, so 300 spare pixels would be split into 200
    // and 100 if the item between them does not stretch.
    QCOMPARE(restoreBox->stretch(0), 2);
    QCOMPARE(restoreBox->stretch(2), 1);
}

// The login dialog's button texts and the tab order of its fields.
void TestFormsJournal::loginButtonsAndTabOrder()
{
    QWidget* form = m_forms.get(QStringLiteral("LoginDialog"));
    QVERIFY(form);
    auto* box = form->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(form->windowTitle(), applicationTitle + QStringLiteral(" - Авторизация"));
    // The three fields are fetched as plain widgets because only their place in the focus chain is
    // compared.
    auto* user = form->findChild<QWidget*>(QStringLiteral("userEdit"));
    auto* password = form->findChild<QWidget*>(QStringLiteral("passwordEdit"));
    auto* list = form->findChild<QWidget*>(QStringLiteral("cbDatabase"));
    QVERIFY(user && password && list);
    // The focus chain links the widgets of a window, including those that do not take the focus by
    // the Tab key, such as labels. The helper walks on until it meets one that does, so a label
    // between two fields does not disturb the result.
    auto nextTabStop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        // The chain is a ring. The comparison with the starting widget ends the walk after one
        // round when nothing else takes the Tab key; the helper then returns the starting widget
        // itself.
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    // Two steps fix the whole order: user name, then password, then the database list.
    QCOMPARE(nextTabStop(user), password);
    QCOMPARE(nextTabStop(password), list);
}

// The system setup dialog's frame and pages where a row cannot say it: the close button, the
// stretching column, the gateway columns' widths, the emergency sub-pages' icons.
void TestFormsJournal::systemSetupFrame()
{
    // The factory returns null without a database, so this has to come before the form is
    // requested.
    if (!m_db)
        QSKIP(qPrintable(QStringLiteral("no database for the system setup dialog: ") + m_noDatabase));
    QWidget* dialog = m_forms.get(QStringLiteral("SystemSetupDialog"));
    QVERIFY(dialog);
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    // With a single button, which the lines below find under the Cancel kind, the dialog has
    // nothing to accept and can only be closed.
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(dialog->windowTitle(), applicationTitle + QStringLiteral(" - основные системные настройки"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Закрыть"));
    QVERIFY(box->button(QDialogButtonBox::Cancel)->minimumHeight() >= 28);
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    QVERIFY(grid);
    // Column 0 keeps the width it needs and column 1 receives the extra width when the dialog is
    // enlarged.
    QCOMPARE(grid->columnStretch(0), 0);
    QCOMPARE(grid->columnStretch(1), 1);
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabsMain"));
    // The tab widget's own bar is hidden, so the user picks a page through the list checked below.
    QVERIFY(tabs && tabs->tabBar()->isHidden());
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listTabs"));
    QVERIFY(list && list->count() > 0);
    // Reference picture that the loop below expects on each row of the page list.
    const QImage empty = FormsJournal::iconPicture(QIcon(QStringLiteral(":/images/empty_24x1.png")), QIcon::Off);
    // Without this check a missing file would give a null reference image, and rows without an
    // icon would match it.
    QVERIFY(QFile::exists(QStringLiteral(":/images/empty_24x1.png")));
    for (int i = 0; i < list->count(); ++i)
        QVERIFY(FormsJournal::iconPicture(list->item(i)->icon(), QIcon::Off) == empty);

    auto* gateways = dialog->findChild<QTreeWidget*>(QStringLiteral("treeGws"));
    QVERIFY(gateways);
    // The header's minimum section size, 130, holds the narrower columns at 130.
    const int widths[] = {150, 100, 230, 80, 150};
    // With a minimum of 130 the columns read 150, 130, 230, 130 and 150. The bound is taken from
    // the header itself, so the expectation follows a style that uses another minimum.
    for (int c = 0; c < 5; ++c)
        QCOMPARE(gateways->columnWidth(c), qMax(widths[c], gateways->header()->minimumSectionSize()));
    QVERIFY(!gateways->header()->isSortIndicatorShown());

    auto* emergency = dialog->findChild<QTabWidget*>(QStringLiteral("tabsEmergencyMenu"));
    QVERIFY(emergency);
    const char* tabIcons[] = {":/images/user.png", ":/images/accept_list.png", ":/images/tab_control.png"};
    // The icons are compared by position, so swapping two of the sub-pages fails just as a wrong
    // picture does.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QFile::exists(QLatin1String(tabIcons[i])));
        QVERIFY(FormsJournal::iconPicture(emergency->tabIcon(i), QIcon::Off)
                == FormsJournal::iconPicture(QIcon(QLatin1String(tabIcons[i])), QIcon::Off));
    }
    // Each pair is a page's grid layout and the column that takes its spare width. Some of these
    // names occur in the main window as well; the search starts at the dialog and so finds the
    // dialog's own layouts.
    const QList<QPair<const char*, int>> stretches = {{"gridLayout_15", 2}, {"gridLayout_16", 1}, {"gridLayout_21", 2}};
    for (const auto& stretch : stretches) {
        auto* page = dialog->findChild<QGridLayout*>(QLatin1String(stretch.first));
        QVERIFY2(page, stretch.first);
        QCOMPARE(page->columnStretch(stretch.second), 1);
    }
    // Pictures of the pages whose layout the form gives, where screenshots are asked for.
    if (!qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR")) {
        // The dialog has to be shown for this part, since each picture is taken of a page after it
        // was made current.
        dialog->show();
        for (const char* name : {"tabSNMP", "tabOuterGw", "tabAlarms", "tabReserves", "tabUsers", "tabEmergencyMenu"}) {
            tabs->setCurrentWidget(dialog->findChild<QWidget*>(QLatin1String(name)));
            // The emergency page is pictured on its second sub-page and not on the first.
            if (qstrcmp(name, "tabEmergencyMenu") == 0)
                emergency->setCurrentIndex(1);
            CguiTest::writeScreenshot(dialog, QStringLiteral("forms-setup-%1.png").arg(QLatin1String(name)));
        }
        // Returns to the first page and sub-page and hides the dialog again, so that taking
        // pictures does not change what the following checks start from.
        emergency->setCurrentIndex(0);
        tabs->setCurrentIndex(0);
        dialog->hide();
    }
    // The alarm editor keeps its width of at least 500 px.
    auto* alarmEdit = dialog->findChild<QWidget*>(QStringLiteral("gbAlarmEdit"));
    QVERIFY(alarmEdit);
    // The minimum size hint of a box comes from the widgets laid out in it, so it also shows a
    // width that one of the inner widgets demands. The measured value is printed on failure.
    QVERIFY2(alarmEdit->minimumSizeHint().width() >= 500, qPrintable(QString::number(alarmEdit->minimumSizeHint().width())));
}

// The scenario text tool bar as the first visit of the emergency page sets it up: the style and
// size entries, the colour swatch and the document's indent.
void TestFormsJournal::scenarioTextToolbar()
{
    // Skips for the same reason as the other setup dialog tests: without the database there is no
    // dialog to open.
    if (!m_db)
        QSKIP(qPrintable(QStringLiteral("no database for the system setup dialog: ") + m_noDatabase));
    QWidget* dialog = m_forms.get(QStringLiteral("SystemSetupDialog"));
    QVERIFY(dialog);
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabsMain"));
    QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("tabEmergencyMenu"));
    QVERIFY(tabs && page);
    // Makes the page current, which is the visit that fills the tool bar; the items checked below
    // depend on it.
    tabs->setCurrentWidget(page);
    auto* style = dialog->findChild<QComboBox*>(QStringLiteral("cbEMScnText_Style"));
    auto* size = dialog->findChild<QComboBox*>(QStringLiteral("cbEMScnText_Size"));
    QVERIFY(style && size);
    // Retries while the event loop runs, because the entries may arrive after the page change
    // itself. Once the three items are there, the plain comparisons below can read them without
    // waiting.
    QTRY_COMPARE(style->count(), 3);
    QCOMPARE(style->itemText(0), QStringLiteral("Обычный"));
    QCOMPARE(style->itemText(1), QStringLiteral("Список *"));
    QCOMPARE(style->itemText(2), QStringLiteral("Список 1"));
    // The ordinary style carries no item data, which shows as an invalid QVariant.
    QVERIFY(!style->itemData(0).isValid());
    QVERIFY(qobject_cast<QStyledItemDelegate*>(style->itemDelegate()));
    QVERIFY(style->minimumWidth() >= 106);
    const QList<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    // Comparing the counts first keeps the loop from running over a shorter list and also catches
    // surplus entries.
    QCOMPARE(size->count(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        // The size is stored twice, as text for display and as an integer in the item data: the
        // first item reads "8" and carries 8.
        QCOMPARE(size->itemText(i), QString::number(sizes.at(i)));
        QCOMPARE(size->itemData(i).toInt(), sizes.at(i));
    }
    QVERIFY(qobject_cast<QStyledItemDelegate*>(size->itemDelegate()));
    // Equal minimum and maximum fix the width at 48 pixels, so no layout can stretch the box.
    QCOMPARE(size->minimumWidth(), 48);
    QCOMPARE(size->maximumWidth(), 48);
    auto* colour = dialog->findChild<QToolButton*>(QStringLiteral("btEMScnText_Color"));
    QVERIFY(colour);
    // Searches direct children only, so labels nested deeper in the button would not count towards
    // the single swatch.
    const QList<QLabel*> swatches = colour->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(swatches.size(), 1);
    QLabel* swatch = swatches.first();
    // The label lies on top of the button. With this attribute mouse clicks pass through it, and
    // without it the swatch would take clicks meant for the button.
    QVERIFY(swatch->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The swatch covers the pixels 2 to 27 in both directions, which leaves a border of 2 pixels
    // at the left and the top.
    QCOMPARE(swatch->geometry(), QRect(2, 2, 26, 26));
    QCOMPARE(swatch->alignment(), Qt::AlignCenter);
    QVERIFY(!swatch->isHidden());
    auto* text = dialog->findChild<QTextEdit*>(QStringLiteral("edEMScnText"));
    QVERIFY(text);
    // The width is a floating-point value, hence 30.0: QCOMPARE needs both sides to be of the same
    // type.
    QCOMPARE(text->document()->indentWidth(), 30.0);
    // Leaves the dialog on its first page, as systemSetupFrame does after its pictures.
    tabs->setCurrentIndex(0);
}

// What the window construction adds around the form: the information tool window, the status
// bar labels, the trainer preset button, the clock and monitoring tool bars.
void TestFormsJournal::windowConstruction()
{
    auto* main = qobject_cast<QMainWindow*>(m_forms.get(QStringLiteral("MainWindow")));
    // The cast gives null both for a missing form and for one that is not a main window, so one
    // check covers both cases.
    QVERIFY(main);
    QVERIFY(!main->findChild<QWidget*>(QStringLiteral("pScenePlaceholder")));
    // The link display mode starts at 0: no links shown.
    QCOMPARE(main->findChild<QAction*>(QStringLiteral("acSchemeArrowView"))->data(), QVariant(0));
    auto* props = main->findChild<QWidget*>(QStringLiteral("pSystemElementProps"));
    // The panel is found as a child of the main window and is a window of its own at the same
    // time: a tool window keeps its parent.
    QVERIFY(props && props->isWindow());
    // windowType strips the hint bits from the flags, so the type can be compared exactly while
    // the hints are tested one by one below.
    QCOMPARE(props->windowType(), Qt::Tool);
    QVERIFY(props->windowFlags() & Qt::WindowTitleHint);
    // With this hint the default title bar decorations are switched off and just the requested
    // ones, here the title, remain.
    QVERIFY(props->windowFlags() & Qt::CustomizeWindowHint);
    // The panel may appear without taking the keyboard focus away from the window the user is
    // working in.
    QVERIFY(props->testAttribute(Qt::WA_ShowWithoutActivating));

    // Status bar: the user and the database, each an icon and a text.
    QStatusBar* bar = main->statusBar();
    QVERIFY(bar);
    QList<QLabel*> pictures;
    QStringList texts;
    // Goes over the direct children of the status bar, since the parts have no names to search
    // for. A part counts when it has exactly two labels of its own in a horizontal layout, and
    // other children are passed over.
    for (QWidget* part : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QList<QLabel*> labels = part->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() != 2 || !qobject_cast<QHBoxLayout*>(part->layout()))
            continue;
        QCOMPARE(part->layout()->spacing(), 4);
        QCOMPARE(part->layout()->contentsMargins(), QMargins(0, 0, 10, 0));
        // Children come in the order they were added, so within a part label 0 is the picture and
        // label 1 the text, and the first part found is the user's.
        pictures << labels.at(0);
        texts << labels.at(1)->text();
    }
    // Comes before the indexed reads below, because QList::at must not be called with an index
    // beyond the end.
    QCOMPARE(pictures.size(), 2);
    const QImage user = QPixmap(QStringLiteral(":/images/user.png")).toImage();
    const QImage database = QPixmap(QStringLiteral(":/images/database-go.png")).toImage();
    QVERIFY(!user.isNull() && !database.isNull());
    // pixmap returns a pointer that is null for a label without a picture, so it is tested before
    // it is used.
    QVERIFY(pictures.at(0)->pixmap() && pictures.at(0)->pixmap()->toImage() == user);
    QVERIFY(pictures.at(1)->pixmap() && pictures.at(1)->pixmap()->toImage() == database);
    // A window built without a logged-in user shows a question mark in place of the name.
    QCOMPARE(texts.at(0), QStringLiteral("?"));

    // The trainer preset button of the main tool bar.
    auto* mainBar = main->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    QVERIFY(mainBar);
    // The button is searched by its caption among the widgets that the tool bar keeps for its
    // actions. The action may stand for a widget that is no tool button, in which case the cast
    // gives null and the loop goes on.
    QToolButton* preset = nullptr;
    for (QAction* a : mainBar->actions())
        if (auto* b = qobject_cast<QToolButton*>(mainBar->widgetForAction(a)); b && b->text() == QStringLiteral("Загрузка конфигураций"))
            preset = b;
    QVERIFY(preset);
    QCOMPARE(preset->toolTip(), QStringLiteral("Загрузка готовых наборов конфигураций"));
    // A click opens the menu at once; the button has no separate click action of its own.
    QCOMPARE(preset->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(preset->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The button's menu, its own or that of the action it shows.
    QMenu* presetMenu = preset->menu() ? preset->menu() : preset->defaultAction() ? preset->defaultAction()->menu() : nullptr;
    QVERIFY(presetMenu);
    // Compares pointers: the action and the button must share one menu object, so entries added to
    // it show up in both places.
    QCOMPARE(main->findChild<QAction*>(QStringLiteral("acTrainerUpdaterPresetMenu"))->menu(), presetMenu);
    // A tool bar's toggle action is what the main window's context menu offers for hiding it.
    // While the action is disabled the user cannot remove the bar that way.
    QVERIFY(!mainBar->toggleViewAction()->isEnabled());

    // Clock and monitoring tool bars.
    auto* clock = main->findChild<QToolBar*>(QStringLiteral("clockToolBar"));
    auto* monitoring = main->findChild<QToolBar*>(QStringLiteral("monToolBar"));
    QVERIFY(clock && monitoring);
    QVERIFY(!clock->toggleViewAction()->isEnabled());
    QVERIFY(!monitoring->toggleViewAction()->isEnabled());
    const QList<QAction*> clockEntries = clock->actions();
    // The positions used below are label, separator, label, UTC switch and clock setting button, 0
    // to 4. The count is checked first so that the indexed reads stay in range.
    QCOMPARE(clockEntries.size(), 5);
    QVERIFY(qobject_cast<QLabel*>(clock->widgetForAction(clockEntries.at(0))));
    QVERIFY(clockEntries.at(1)->isSeparator());
    QVERIFY(qobject_cast<QLabel*>(clock->widgetForAction(clockEntries.at(2))));
    auto* utc = qobject_cast<QToolButton*>(clock->widgetForAction(clockEntries.at(3)));
    auto* setClock = qobject_cast<QToolButton*>(clock->widgetForAction(clockEntries.at(4)));
    QVERIFY(utc && setClock);
    // The switch keeps its state after a click and starts unchecked.
    QVERIFY(utc->isCheckable() && utc->autoRaise() && !utc->isChecked());
    QCOMPARE(utc->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Looks for two phrases instead of the whole text, so the wording around the local time and
    // the UTC time may change.
    QVERIFY(utc->toolTip().contains(QStringLiteral("локальное время")) && utc->toolTip().contains(QStringLiteral("время UTC")));
    QVERIFY(setClock->autoRaise());
    QCOMPARE(setClock->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(setClock->toolTip(), QStringLiteral("Изменить системное время"));
    QVERIFY(QFile::exists(QStringLiteral(":/images/config.png")));
    QVERIFY(FormsJournal::iconPicture(setClock->icon(), QIcon::Off)
            == FormsJournal::iconPicture(QIcon(QStringLiteral(":/images/config.png")), QIcon::Off));
    // value returns a null action for an empty tool bar where at would assert; the status check
    // below then reports the missing label.
    auto* status = qobject_cast<QLabel*>(monitoring->widgetForAction(monitoring->actions().value(0)));
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("МОНИТОРИНГ\n..."));
    QCOMPARE(status->alignment(), Qt::AlignCenter);
    QCOMPARE(monitoring->actions().value(1), main->findChild<QAction*>(QStringLiteral("acMonitoringSync")));
}

// The window's own actions, found by text and status tip: icon, shortcut and data.
void TestFormsJournal::elementActions_data()
{
    // An action is identified by its text together with its status tip; the other three columns
    // are what the found action must have.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QVariant>("data");
    // An invalid QVariant, expected of actions that carry no data.
    const QVariant none;
    QTest::newRow("delete") << "&Удалить объект" << "Удалить объект из системы" << ":/images/delete_red.png" << "" << none;
    QTest::newRow("update") << "&Обновить конфигурацию" << "Обновить конфигурацию объекта" << ":/images/upload.png" << "Ctrl+U" << none;
    // Apart from its text and icon, this action differs from the ordinary update in its data, the
    // value 4.
    QTest::newRow("update, no question") << "Обновить конфигурацию (без подтверждения)"
                                         << "Обновить конфигурацию объекта (без подтверждения)" << ":/images/upload_red.png" << ""
                                         << QVariant(4);
    QTest::newRow("update trainer") << "Обновить конфигурацию (&Тренажер)" << "Обновить конфигурацию (Тренажер)"
                                    << ":/images/upload.png" << "" << none;
    QTest::newRow("acknowledge") << "Подтвердить наличие неисправности"
                                 << "Подтвердить наличие неисправности и отключить звуковое оповещение"
                                 << ":/images/accept_list.png" << "" << none;
    // The two maintenance actions differ in their data as well: 1 for setting the object to
    // maintenance and 0 for returning it to work.
    QTest::newRow("maintenance on") << "&Поставить на техобслуживание" << "Поставить объект на техобслуживание"
                                    << ":/images/maintenance.png" << "" << QVariant(1);
    QTest::newRow("maintenance off") << "&Вернуть в работу после техобслуживания"
                                     << "Вернуть объект в работу после техобслуживания" << ":/images/start.png" << ""
                                     << QVariant(0);
    QTest::newRow("detail") << "&Состав объекта" << "Открыть окно редактирования состава объекта" << ":/images/details.png"
                            << "Ctrl+M" << none;
    QTest::newRow("monitoring") << "&Параметры мониторинга" << "Открыть окно редактирования параметров мониторинга объекта"
                                << ":/images/database-gear.png" << "" << none;
    // The expected text is run through QKeySequence first, because the action's shortcut is read
    // back in the same way and what Qt makes of this word need not be the word itself.
    QTest::newRow("configure") << "&Конфигурация объекта" << "Открыть окно конфигурации объекта" << ":/images/config.png"
                               << QKeySequence(QStringLiteral("DlbClick")).toString() << none;
    QTest::newRow("refresh") << "Обновить информацию Системы Мониторинга" << "Обновить информацию Системы Мониторинга"
                             << ":/images/refresh.png" << "" << none;
    // The data tells the commands apart: 0 for the compute module, 1 for the system service and 2
    // for the graphical interface, while the shutdown command further down carries 3.
    QTest::newRow("reboot compute") << "Вычислительный модуль" << "Выполнить перезагрузку вычислительного модуля" << ""
                                    << "" << QVariant(0);
    QTest::newRow("reboot service") << "Системная служба" << "Выполнить перезагрузку системной службы" << "" << ""
                                    << QVariant(1);
    QTest::newRow("reboot gui") << "Графический интерфейс" << "Выполнить перезагрузку графического интерфейса" << "" << ""
                                << QVariant(2);
    QTest::newRow("manual address") << "Задать адрес вручную..." << "Задать адрес вручную" << "" << "" << QVariant(1);
    QTest::newRow("shutdown") << "Завершение работы вычислительного модуля" << "Выполнить завершение работы вычислительного модуля"
                              << ":/images/power/shutdown.png" << "" << QVariant(3);
    QTest::newRow("power on") << "Включить вычислительный модуль" << "Выполнить включение вычислительного модуля"
                              << ":/images/power/poweron.png" << "" << none;
    QTest::newRow("power on all") << "Включить все терминалы" << "Выполнить включение всех терминалов системы"
                                  << ":/images/power/poweron.png" << "" << none;
    QTest::newRow("power off all") << "Выключить все терминалы" << "Выполнить выключение всех терминалов системы"
                                   << ":/images/power/shutdown.png" << "" << none;
    QTest::newRow("about") << "&О программе..." << "" << "" << "" << none;
    QTest::newRow("delete link") << "&Удалить линию коммутации" << "Удалить линию коммутации" << ":/images/delete_red.png" << ""
                                 << none;
    QTest::newRow("contents") << "Состав комплекса" << "" << ":/images/info3.png" << "Ctrl+F" << none;
}

void TestFormsJournal::elementActions()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);
    QFETCH(QVariant, data);
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    QAction* found = nullptr;
    // Only the actions that belong to the window directly are searched, so actions owned by a menu
    // or a tool bar are not found here. If two actions matched both strings, the later one would
    // be used.
    for (QAction* a : main->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->text() == text && a->statusTip() == tip)
            found = a;
    QVERIFY2(found, qPrintable(text));
    // A row without a picture path demands that the action has no icon, so an icon added by
    // mistake is noticed too.
    if (icon.isEmpty()) {
        QVERIFY(found->icon().isNull());
    } else {
        QVERIFY2(QFile::exists(icon), qPrintable(icon));
        QVERIFY(FormsJournal::iconPicture(found->icon(), QIcon::Off) == FormsJournal::iconPicture(QIcon(icon), QIcon::Off));
    }
    // toString gives the portable form of the shortcut, such as "Ctrl+U", which does not depend on
    // the platform or the language.
    QCOMPARE(found->shortcut().toString(), shortcut);
    QCOMPARE(found->data(), data);
    // Checks the one action that is set in bold: 75 is QFont::Bold on the weight scale from 0 to
    // 99.
    if (text == QLatin1String("Подтвердить наличие неисправности"))
        QCOMPARE(found->font().weight(), 75);
}

// The menus the window adds to the form's menu bar and their entries.
void TestFormsJournal::windowMenus()
{
    auto* main = qobject_cast<QMainWindow*>(m_forms.get(QStringLiteral("MainWindow")));
    QVERIFY(main);
    // Both lists are filled in the same step, so a title and its menu share an index; the checks
    // below use 2 for the tools, 3 for the object menu and 4 for the help.
    QStringList titles;
    QList<QMenu*> menus;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu()) {
            titles << a->menu()->title();
            menus << a->menu();
        }
    // The first two titles belong to the form's own menus and the window appends the other three.
    // The comparison also guarantees the five menus that the indexed reads below rely on.
    QCOMPARE(titles, QStringList({"Файл", "Настройки системы", "&Инструменты", "&Объект", "&Справка"}));
    // Lists captions, where FormsJournal::entries lists object names; a submenu appears with the
    // text of its action.
    auto texts = [](QMenu* menu) {
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return entries;
    };
    QMenu* tools = menus.at(2);
    QStringList toolEntries = texts(tools);
    // Just the first two entries are tied to their positions. The component list entry may stand
    // anywhere in the menu.
    QCOMPARE(toolEntries.mid(0, 2), QStringList({"&Создать системный объект", "Управление питанием"}));
    QVERIFY(toolEntries.contains(QStringLiteral("Состав комплекса")));
    QMenu* element = menus.at(3);
    // Both the menu and its entry in the menu bar must be disabled; the entry's state is what
    // greys out the title.
    QVERIFY(!element->isEnabled());
    QVERIFY(!element->menuAction()->isEnabled());
    QCOMPARE(texts(element), QStringList({"Подтвердить наличие неисправности", "-", "&Обновить конфигурацию",
                                          "Обновить конфигурацию (без подтверждения)", "Обновить конфигурацию (&Тренажер)", "-",
                                          "Сменить роль", "Резервный режим", "Включить переадресацию ГГС",
                                          "&Поставить на техобслуживание", "&Вернуть в работу после техобслуживания",
                                          "Управление", "-", "&Удалить объект", "-", "&Состав объекта",
                                          "&Параметры мониторинга", "&Конфигурация объекта", "-",
                                          "Обновить информацию Системы Мониторинга"}));
    // The submenu is picked by its text, so its position in the object menu does not matter here.
    QMenu* control = nullptr;
    for (QAction* a : element->actions())
        if (a->menu() && a->text() == QStringLiteral("Управление"))
            control = a->menu();
    QVERIFY(control);
    QCOMPARE(texts(control), QStringList({"Выполнить &перезагрузку", "-", "Завершение работы вычислительного модуля",
                                          "Включить вычислительный модуль"}));
    // The comparison above has fixed the restart entry at position 0, so its submenu can be taken
    // by index.
    QMenu* reboot = control->actions().at(0)->menu();
    QVERIFY(reboot);
    QCOMPARE(texts(reboot), QStringList({"Графический интерфейс", "Системная служба", "Вычислительный модуль", "-",
                                         "Со сменой IP адреса"}));
    // Separators count as actions: three targets at 0 to 2, the separator at 3 and the submenu for
    // a changed address at 4. The status tip of a submenu belongs to its menu action.
    QCOMPARE(reboot->actions().at(4)->menu()->menuAction()->statusTip(), QStringLiteral("Выполнить перезагрузку со сменой IP адреса"));
    QCOMPARE(texts(menus.at(4)), QStringList({"&О программе..."}));
    const QList<QPair<const char*, const char*>> menuIcons = {
        {"&Создать системный объект", ":/images/adddevice.png"}, {"Управление питанием", ":/images/power/standby.png"},
        {"Сменить роль", ":/images/role2.png"},                   {"Резервный режим", ":/images/reserve.png"},
        {"Включить переадресацию ГГС", ":/images/refer.png"},      {"Управление", ":/images/power/standby.png"},
        {"Выполнить &перезагрузку", ":/images/power/restart.png"}};
    for (const auto& entry : menuIcons) {
        QMenu* menu = nullptr;
        // Searches menus at any depth by title, since the menus in the list lie on different
        // levels. Titles are decoded as UTF-8 because they are Cyrillic, while the resource paths
        // are plain ASCII.
        for (QMenu* m : main->findChildren<QMenu*>())
            if (m->title() == QString::fromUtf8(entry.first))
                menu = m;
        QVERIFY2(menu, entry.first);
        QVERIFY2(QFile::exists(QLatin1String(entry.second)), entry.second);
        QVERIFY2(FormsJournal::iconPicture(menu->icon(), QIcon::Off) == FormsJournal::iconPicture(QIcon(QLatin1String(entry.second)), QIcon::Off),
                 entry.first);
    }
}

// Rich-text tool tips: the text they read and the part they set in bold.
void TestFormsJournal::richToolTips_data()
{
    // The columns are the widget's object name, the text its tool tip begins with and the words
    // that must be bold.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("bold");
    QTest::newRow("agent") << "edSNMP_AGENT_ADDRESS" << "Строка вида 127.0.0.1:37001" << "127.0.0.1:37001";
    QTest::newRow("receivers") << "edSNMP_RECEIVER_ADDRESS" << "Строка вида 192.168.12.1,192.168.12.2,..."
                               << "192.168.12.1,192.168.12.2,...";
    QTest::newRow("signal duration") << "edAlarmSignalDur"
                                     << "Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения"
                                     << "Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения";
    QTest::newRow("signal duration picture") << "label_38"
                                             << "Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения"
                                             << "Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения";
    QTest::newRow("confirmation") << "edAlarmPathConfirmTimeout"
                                  << "Таймаут на подтверждение приёма вызова Аварийного Оповещения абонентом"
                                  << "Таймаут на подтверждение приёма вызова Аварийного Оповещения абонентом";
    QTest::newRow("caller") << "edAlarmExternalCaller" << "" << "АОН по умолчанию";
}

void TestFormsJournal::richToolTips()
{
    if (!m_db)
        QSKIP(qPrintable(QStringLiteral("no database for the system setup dialog: ") + m_noDatabase));
    QFETCH(QString, object);
    QFETCH(QString, starts);
    QFETCH(QString, bold);
    QWidget* dialog = m_forms.get(QStringLiteral("SystemSetupDialog"));
    QVERIFY(dialog);
    auto* widget = dialog->findChild<QWidget*>(object);
    QVERIFY(widget);
    QTextDocument tip;
    // Parsing the tip as HTML drops the markup, so the comparison works on the words a user reads
    // and a different way of writing the tags does not matter.
    tip.setHtml(widget->toolTip());
    const QString plain = tip.toPlainText();
    QVERIFY2(plain.startsWith(starts), qPrintable(plain));
    // The bold part is one run of text in a bold font.
    bool found = false;
    // A fragment is a stretch of text with one character format. The wanted words must lie within
    // a single bold fragment, so text split between two formats is not accepted even if it reads
    // the same.
    for (QTextBlock block = tip.begin(); block.isValid() && !found; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(bold) && it.fragment().charFormat().fontWeight() > QFont::Normal)
                found = true;
    QVERIFY2(found, qPrintable(widget->toolTip()));
    // This tip also explains what happens when the time runs out, so its second part is checked in
    // full.
    if (object == QLatin1String("edAlarmPathConfirmTimeout"))
        QVERIFY(plain.contains(QStringLiteral("Если за указанное время абонент не ответил на вызов или не подтвердил приём вызова "
                                              "и прослушивание сообщения, то вызывающая сторона отменяет вызов с соответствующей "
                                              "записью в журнале.")));
}

// The scheme editor's font, colour and pointer controls: items, values, colours and modes.
void TestFormsJournal::drawingTools()
{
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    auto* text = main->findChild<QToolBar*>(QStringLiteral("textToolBar"));
    auto* colour = main->findChild<QToolBar*>(QStringLiteral("colorToolBar"));
    auto* pointer = main->findChild<QToolBar*>(QStringLiteral("pointerToolBar"));
    QVERIFY(text && colour && pointer);
    // Returns the widgets in the order of the tool bar's actions, so a position in the list equals
    // the position on the bar and a separator would take a place too.
    auto widgetsOf = [](QToolBar* bar) {
        QList<QWidget*> widgets;
        for (QAction* a : bar->actions())
            widgets << bar->widgetForAction(a);
        return widgets;
    };
    const QList<QWidget*> textWidgets = widgetsOf(text);
    QCOMPARE(textWidgets.size(), 5);
    auto* family = qobject_cast<QFontComboBox*>(textWidgets.at(0));
    QVERIFY(family);
    QCOMPARE(family->maxVisibleItems(), 16);
    auto* size = qobject_cast<QComboBox*>(textWidgets.at(1));
    // A font box is a combo box as well, so the cast alone would also accept a second font box in
    // this place.
    QVERIFY(size && !qobject_cast<QFontComboBox*>(size));
    QVERIFY(size->isEditable());
    QVERIFY(qobject_cast<QStyledItemDelegate*>(size->itemDelegate()));
    // The numbers fit a step of two: 8 + 2 * 46 = 100 gives 47 entries, and index 3 is 8 + 2 * 3 =
    // 14, the size selected at the start.
    QCOMPARE(size->count(), 47);
    QCOMPARE(size->itemText(0), QStringLiteral("8"));
    QCOMPARE(size->itemText(46), QStringLiteral("100"));
    QCOMPARE(size->currentIndex(), 3);
    QCOMPARE(size->currentText(), QStringLiteral("14"));
    auto* sizes = qobject_cast<const QIntValidator*>(size->validator());
    QVERIFY(sizes);
    // The range for typed sizes, 6 to 120, is wider than the list from 8 to 100, so a value
    // outside the list can still be entered by hand.
    QCOMPARE(sizes->bottom(), 6);
    QCOMPARE(sizes->top(), 120);
    const QStringList fontTexts = {"Bold", "Italic", "Underline"};
    const char* fontIcons[] = {":/images/format-text-bold.png", ":/images/format-text-italic.png",
                               ":/images/format-text-underline.png"};
    for (int i = 0; i < 3; ++i) {
        // The font box and the size box take the positions 0 and 1, so bold, italic and underline
        // follow at 2, 3 and 4.
        QAction* a = text->actions().at(2 + i);
        QCOMPARE(a->text(), fontTexts.at(i));
        QVERIFY(a->isCheckable());
        QVERIFY(QFile::exists(QLatin1String(fontIcons[i])));
        QVERIFY(FormsJournal::iconPicture(a->icon(), QIcon::Off) == FormsJournal::iconPicture(QIcon(QLatin1String(fontIcons[i])), QIcon::Off));
    }

    const QList<QWidget*> colourWidgets = widgetsOf(colour);
    QCOMPARE(colourWidgets.size(), 3);
    const QStringList tips = {"Цвет текста", "Цвет заливки", "Цвет линий"};
    const QStringList names = {"Черный", "Серый", "Красный", "Зеленый", "Синий", "Желтый", "Красный темный",
                               "Зеленый темный", "Синий темный", "Желтый темный"};
    // Runs parallel to the names above, in the lower-case form that QColor::name returns.
    const QStringList rgb = {"#000000", "#808080", "#ff0000", "#00ff00", "#0000ff", "#ffff00", "#800000",
                             "#008000", "#000080", "#808000"};
    // The fill colour has no default entry. A null pointer becomes a null string, which equals the
    // empty QString that is used when the menu has no default action.
    const char* defaults[] = {"#000000", nullptr, "#000000"};
    for (int b = 0; b < 3; ++b) {
        auto* button = qobject_cast<QToolButton*>(colourWidgets.at(b));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tips.at(b));
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        // Of the three buttons just the text colour button fills its own background.
        QCOMPARE(button->autoFillBackground(), b == 0);
        QVERIFY(button->menu());
        const QList<QAction*> entries = button->menu()->actions();
        QCOMPARE(entries.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(entries.at(i)->text(), names.at(i));
            // The colour is stored in the action's data, so the caption can change without
            // changing what is drawn.
            QCOMPARE(entries.at(i)->data().value<QColor>().name(), rgb.at(i));
        }
        QAction* byDefault = button->menu()->defaultAction();
        QCOMPARE(byDefault ? byDefault->data().value<QColor>().name() : QString(), QString::fromLatin1(defaults[b]));
    }

    const QList<QWidget*> pointerWidgets = widgetsOf(pointer);
    // Positions 0 to 3 are the mode buttons, 4 is the scale box and 5 the scale slider.
    QCOMPARE(pointerWidgets.size(), 6);
    // Searched without a name, so this takes the first button group found under the window; a
    // second group placed before it would be picked instead.
    auto* group = main->findChild<QButtonGroup*>();
    QVERIFY(group);
    QVERIFY(group->exclusive());
    const QStringList modeTips = {"Выделение объектов", "Добавление прямоугольных границ", "Добавление текста",
                                  "Соединение объектов"};
    const char* modeIcons[] = {":/images/pointer.png", ":/images/geoitem.png", ":/images/textpointer.png",
                               ":/images/linepointer.png"};
    for (int id = 0; id < 4; ++id) {
        auto* button = qobject_cast<QToolButton*>(pointerWidgets.at(id));
        QVERIFY(button);
        // The button's id in the group equals its position on the bar, and a button outside the
        // group would give -1. Moving a mode button needs its id to be considered too.
        QCOMPARE(group->id(button), id);
        QCOMPARE(button->toolTip(), modeTips.at(id));
        QVERIFY(button->isCheckable());
        // Selection is the mode at the start; the exclusive group keeps the other three unchecked.
        QCOMPARE(button->isChecked(), id == 0);
        QVERIFY(QFile::exists(QLatin1String(modeIcons[id])));
        QVERIFY(FormsJournal::iconPicture(button->icon(), QIcon::Off) == FormsJournal::iconPicture(QIcon(QLatin1String(modeIcons[id])), QIcon::Off));
    }
    auto* scale = qobject_cast<QComboBox*>(pointerWidgets.at(4));
    QVERIFY(scale);
    QVERIFY(qobject_cast<QStyledItemDelegate*>(scale->itemDelegate()));
    // Steps of ten from 20% to 150% make (150 - 20) / 10 + 1 = 14 entries. The slider below has
    // the same range and step, so both controls cover the same scales.
    QCOMPARE(scale->count(), 14);
    QCOMPARE(scale->itemText(0), QStringLiteral("20%"));
    QCOMPARE(scale->itemText(13), QStringLiteral("150%"));
    QCOMPARE(scale->currentText(), QStringLiteral("100%"));
    auto* slider = qobject_cast<QSlider*>(pointerWidgets.at(5));
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 20);
    QCOMPARE(slider->maximum(), 150);
    QCOMPARE(slider->value(), 100);
    QCOMPARE(slider->tickInterval(), 10);
    QCOMPARE(slider->singleStep(), 10);
    // The page step equals the single step, so a click beside the handle moves the scale by 10
    // just as an arrow key does.
    QCOMPARE(slider->pageStep(), 10);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(slider->minimumWidth(), 150);
}

// Each journal table container's sheet names its own container, table and counter bar.
void TestFormsJournal::containerStyleSheets_data()
{
    // The table column holds a complete selector with its class, whereas the container and counter
    // columns are bare object names that the test builds its selectors from.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QString>("minWidth");
    const QString main = QStringLiteral("MainWindow");
    QTest::newRow("tbLog") << main << "pEventLogContainer" << "QTableView#tableEventLog" << "pEventLogCounters" << "80px";
    QTest::newRow("tbStats") << main << "pEventLogContainer_Stat" << "QTableView#tableEventLog_Stat" << "pEventLogCounters_Stat"
                             << "50px";
    QTest::newRow("tbLogins") << main << "pEventLogContainer_Logins" << "QTableView#tableEventLog_Logins"
                              << "pEventLogCounters_Logins" << "50px";
    QTest::newRow("tbOperatorActions") << main << "pEventLogContainer_Actions" << "QTableView#tableEventLog_Actions"
                                       << "pEventLogCounters_Actions" << "50px";
    // No selector is given for this page's table, so its table rule is not checked.
    QTest::newRow("tbSao") << main << "pEventLogContainer_Sao" << QString() << "pEventLogCounters_Sao" << "50px";
    // This container is taken from the bare form and its table is a list widget, which is why the
    // selector column includes the class.
    QTest::newRow("message log") << "Ui_MainWindow" << "pMessageLogContainer" << "QListWidget#messageLog"
                                 << "pMessageLogCounters" << "80px";
}

void TestFormsJournal::containerStyleSheets()
{
    QFETCH(QString, form);
    QFETCH(QString, container);
    QFETCH(QString, table);
    QFETCH(QString, counters);
    QFETCH(QString, minWidth);
    QWidget* main = m_forms.get(form);
    QVERIFY(main);
    auto* widget = main->findChild<QWidget*>(container);
    QVERIFY(widget);
    QString sheet = widget->styleSheet();
    // All white space is removed so that indentation and line breaks in the sheet do not matter.
    // The expected strings are therefore written without blanks: "border: 1px solid gray" becomes
    // "border:1pxsolidgray".
    sheet.remove(QRegularExpression(QStringLiteral("\\s")));
    // Returns the stripped rule from the selector up to its closing brace, or an empty string when
    // there is none, so a missing rule fails the contains check. The selector loses its blanks
    // like the sheet did, and the brace directly behind it keeps "pEventLogContainer" from
    // matching the longer "pEventLogContainer_Stat".
    auto rule = [&sheet](const QString& selector) {
        const int at = sheet.indexOf(QString(selector).remove(QLatin1Char(' ')) + QLatin1Char('{'));
        return at < 0 ? QString() : sheet.mid(at, sheet.indexOf(QLatin1Char('}'), at) - at);
    };
    const QString own = rule(QStringLiteral("QWidget#") + container);
    // A failure prints the whole stripped sheet, since the selector may be missing altogether.
    QVERIFY2(own.contains(QStringLiteral("border:1pxsolidgray")) && own.contains(QStringLiteral("rgb(255,255,255)")), qPrintable(sheet));
    if (!table.isEmpty())
        QVERIFY2(rule(table).contains(QStringLiteral("border:1pxsolidgray")), qPrintable(sheet));
    // The selector reaches the tool buttons inside the counter bar. It is the width in this rule
    // that differs between the pages, 80px or 50px.
    QVERIFY2(rule(QLatin1Char('#') + counters + QStringLiteral(" QToolButton")).contains(QStringLiteral("min-width:") + minWidth),
             qPrintable(sheet));
    // The alarm sound button has a rule of its own with 30px, narrower than the 80px of the other
    // buttons in the same bar.
    if (container == QLatin1String("pMessageLogContainer"))
        QVERIFY2(rule(QStringLiteral("#pMessageLogCounters #btAlarmSound")).contains(QStringLiteral("min-width:30px")), qPrintable(sheet));
}

// Export and print buttons keep names the window's output code finds them by; the message
// buttons' names stay outside those patterns.
void TestFormsJournal::outputButtonNames()
{
    QWidget* main = m_forms.get(QStringLiteral("MainWindow"));
    QVERIFY(main);
    // The pattern needs the full word Export after the prefix: a longer name such as
    // btEventLogExport_2 matches, while btEventLogExp does not.
    const QRegularExpression exportName(QStringLiteral("^bt(EventLog|Report)Export.*"));
    const QRegularExpression printName(QStringLiteral("^bt(EventLog|Report)Print.*"));
    int exports = 0, prints = 0;
    for (QToolButton* b : main->findChildren<QToolButton*>()) {
        // The button rows at the top of the pages.
        const bool rowButton = b->parentWidget() && b->parentWidget()->objectName().startsWith(QLatin1String("widgetButtons1"));
        // Captions alone are not enough, since other buttons may carry the same word; the parent's
        // name limits the check to the button rows.
        if (b->text() == QStringLiteral("Экспорт") && rowButton) {
            QVERIFY2(exportName.match(b->objectName()).hasMatch(), qPrintable(b->objectName()));
            ++exports;
        }
        if (b->text() == QStringLiteral("Печать") && rowButton) {
            QVERIFY2(printName.match(b->objectName()).hasMatch(), qPrintable(b->objectName()));
            ++prints;
        }
    }
    // The totals catch a button that was renamed, moved or lost its caption: the loop would pass
    // it over without a failure.
    QCOMPARE(exports, 5);
    QCOMPARE(prints, 5);
    for (const char* name : {"btEventLogExp", "btEventLogPri", "btEventLogExp_2", "btEventLogPri_2"}) {
        // The buttons must exist, as a name that is gone would satisfy the pattern check below
        // without proving anything.
        QVERIFY2(main->findChild<QToolButton*>(QLatin1String(name)), name);
        QVERIFY(!exportName.match(QLatin1String(name)).hasMatch() && !printName.match(QLatin1String(name)).hasMatch());
    }
}


// Captions that the form's own sizes would cut in the fonts installed here, whole as the form is
// built and shown: a widened button, box or column, or a wrapped list row.
void TestFormsJournal::captionsWhole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<int>("count");
    QTest::newRow("login labels") << "LoginDialog" << "^(label_2|label_3|lDatabase)$" << 3;
    QTest::newRow("setup page list") << "SystemSetupDialog" << "^listTabs$" << 1;
}

void TestFormsJournal::captionsWhole()
{
    QFETCH(QString, form);
    // Decided before the form is requested, because the factory returns null without a database
    // and the helper would receive that null.
    if (form == QLatin1String("SystemSetupDialog") && !m_db)
        QSKIP(qPrintable(QStringLiteral("no database for the system setup dialog: ") + m_noDatabase));
    // A check that fails inside a helper leaves the helper and not this function, so the call
    // stands last and no later step depends on its success.
    CguiTest::checkCaptionsWhole(m_forms.get(form));
}

// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header; without it the meta-object code would be missing at link time.
ZEDI_TEST_MAIN(TestFormsJournal)
#include "tst_formsjournal.moc"
