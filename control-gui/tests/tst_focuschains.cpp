/*
 * Runs one data-driven test over a map of window factories. initTestCase fills the map by name,
 * rings_data pairs each name with the object names expected in order, and rings builds a fresh
 * window for its row and hands it to FocusRing::check. Windows that need a database are registered
 * through a wrapper that also notes their names, so their rows are skipped when no database could
 * be prepared while the others still run. The name in a row must match the factory's name exactly,
 * as that string is the only link between them.
 */
#include "appstate.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "fbtestsupport.h"
#include "logindialog.h"
#include "mccomplect.h"
#include "mcindicator.h"
#include "mcitem.h"
#include "mcsnmpcomunity.h"
#include "prober.h"
#include "reporttool.h"
#include "resources/resourceseditor.h"
#include "selectiondialogs/sipentrydialogs.h"
#include "terminaleditor.h"
#include "terminaleditorresources.h"
#include "zurvdatabase.h"
#include "testsupport/focusring.h"
#include "testsupport/testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QFont>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// Every control GUI window that sets its own focus order, shown and walked with Tab and Shift+Tab:
// each control that takes the focus is reached once, in the window's order, and the ring closes.
class TestFocusChains : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rings_data();
    void rings();

private:
    CguiTest::ScratchProgram m_program;
    // Holds the database file, so it has to outlive the connection in m_db. Members are destroyed
    // in reverse order, which keeps this true even if the cleanup is not reached.
    QTemporaryDir m_dir;
    std::unique_ptr<ZURVDatabase> m_db;
    // Why there is no database, for the skip message; empty once the file has been made.
    QString m_noDatabase;
    // Each factory returns a new window without an owner; rings takes it into a unique_ptr.
    QMap<QString, std::function<QWidget*()>> m_windows;
    QSet<QString> m_databaseWindows;
};

void TestFocusChains::initTestCase()
{
    initControlGuiResources();
    initTerminalEditorResources();
    TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    QVERIFY(m_program.isValid() && m_dir.isValid());
    m_program.useSettingsPaths();
    applicationTitle = QStringLiteral("ЗУРВ Test");
    // Neither failure ends the run here: the reason stays in m_noDatabase and m_db stays null,
    // because the windows without a database must still be tested. makePatchedDatabase returns an
    // empty string on success, hence the check that follows.
    if (FbTest::prepareEmbedded(&m_noDatabase)) {
        const QString file = m_dir.filePath(QStringLiteral("focus.fdb"));
        m_noDatabase = FbTest::makePatchedDatabase(file);
        if (m_noDatabase.isEmpty()) {
            m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            // The MCitem factory below passes the same type number, 950, so the two must be
            // changed together.
            QVERIFY(m_db->dbExecute(
                "insert into tb_sys_element_types (se_type_id, se_type_desc) values (950, 'Шлюз тест')"));
        }
    }
    // Registers a factory and marks its window as needing the database. The connection is looked
    // up when the factory runs, not here, so registering is harmless while m_db is null.
    auto withDb = [this](const QString& name, std::function<QWidget*(ZURVDatabase*)> make) {
        m_databaseWindows << name;
        // The maker is captured by copy, since the parameter is gone by the time rings calls the
        // factory.
        m_windows.insert(name, [this, make] { return make(m_db.get()); });
    };
    withDb("ReportTool", [](ZURVDatabase* d) { return new ReportTool(d); });
    withDb("MCcomplect", [](ZURVDatabase* d) { return new MCcomplect(d, nullptr, -1); });
    withDb("MCIndicator", [](ZURVDatabase* d) { return new MCIndicator(d, nullptr, nullptr, -1, QString(), -1); });
    withDb("MCitem", [](ZURVDatabase* d) {
        return new MCitem(d, nullptr, nullptr, 0, 950, 0, QString(), QString(), 1, 0);
    });
    withDb("MCSnmpComunity", [](ZURVDatabase* d) { return new MCSnmpComunity(d, nullptr, nullptr, -1, 1); });
    withDb("MCSnmpComunity v3", [](ZURVDatabase* d) {
        auto* dialog = new MCSnmpComunity(d, nullptr, nullptr, -1, 1);
        dialog->findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(true);
        return dialog;
    });
    // Ticks and unticks the box before the window is shown. Its row expects the same names as the
    // untouched dialog, so a toggle that leaves the order changed is caught.
    withDb("MCSnmpComunity v3 and back", [](ZURVDatabase* d) {
        auto* dialog = new MCSnmpComunity(d, nullptr, nullptr, -1, 1);
        auto* version3 = dialog->findChild<QCheckBox*>(QStringLiteral("checkBox"));
        version3->setChecked(true);
        version3->setChecked(false);
        return dialog;
    });
    withDb("ResourcesEditor", [](ZURVDatabase* d) { return new ResourcesEditor(0, d, {}, -1, nullptr); });
    // A new resource being entered: its fields and the save and cancel buttons take part.
    withDb("ResourcesEditor adding", [](ZURVDatabase* d) {
        auto* editor = new ResourcesEditor(0, d, {}, -1, nullptr);
        // click() runs the connected slots before it returns, so the editor is already in its
        // adding state when rings shows it.
        editor->findChild<QAbstractButton*>(QStringLiteral("btResAdd"))->click();
        return editor;
    });
    m_windows.insert("Prober", [] { return new Prober(nullptr, nullptr, nullptr); });
    m_windows.insert("createsipreg", [] { return new createsipreg(true, {QStringLiteral("reg1")}, nullptr); });
    m_windows.insert("LoginDialog", [] { return new LoginDialog(nullptr, false); });
    m_windows.insert("LoginDialog database", [] { return new LoginDialog(nullptr, true); });
    m_windows.insert("TerminalEditor", [] { return new TerminalEditor(1, nullptr); });
}

void TestFocusChains::cleanupTestCase()
{
    // Closes the connection while the temporary directory with its file still exists.
    m_db.reset();
}

void TestFocusChains::rings_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // The tab widget whose every page is walked in turn, or none.
    QTest::addColumn<QString>("pages");
    // One list serves all three rows of this dialog: rings drops the fields that are hidden or
    // disabled in the state at hand and keeps the order of the rest.
    const QStringList snmp{"lineEdit_4", "lineEdit_5", "lineEdit_6", "lineEdit_7", "lineEdit_8",
                           "lineEdit_9", "lineEdit_10", "lineEdit_11", "lineEdit_12"};
    const QStringList resources{"treeSE", "tableRes", "edResName", "edResSipname", "btResAdd",
                                "btResDel", "btResSave", "btResCancel", "btClose"};
    QTest::newRow("reports") << "ReportTool"
                             << QStringList{"tabs", "btReportExport_Dir", "btReportPrint_Dir", "cbDirFilterHostType",
                                            "edDirFilterText", "tableDir", "btClose"}
                             << QString();
    QTest::newRow("element type") << "MCcomplect" << QStringList{"buttonBox", "checkBox"} << QString();
    QTest::newRow("indicator") << "MCIndicator"
                               << QStringList{"lineEdit", "comboBox_1", "comboBox_2", "tableWidget", "textEdit", "buttonBox"}
                               << QString();
    QTest::newRow("module type") << "MCitem"
                                 << QStringList{"lineEdit", "lineEdit_2", "lineEdit_4", "lineEdit_5", "TreeViewRE",
                                                "tableWidget", "checkBox", "lineEdit_3", "tabWidget", "buttonBox",
                                                "tableWidget_2"}
                                 << QString();
    QTest::newRow("snmp access") << "MCSnmpComunity" << snmp << QString();
    QTest::newRow("snmp access, version 3") << "MCSnmpComunity v3" << snmp << QString();
    QTest::newRow("snmp access, version 3 and back") << "MCSnmpComunity v3 and back" << snmp << QString();
    QTest::newRow("resources") << "ResourcesEditor" << resources << QString();
    QTest::newRow("resources, adding") << "ResourcesEditor adding" << resources << QString();
    QTest::newRow("prober") << "Prober" << QStringList{"treeSE", "btClose"} << QString();
    QTest::newRow("sip registration") << "createsipreg"
                                      << QStringList{"edRegDesc", "edRegAddress", "edLogin", "edPasswd", "sbInterval",
                                                     "cbRegPublish"}
                                      << QString();
    QTest::newRow("login") << "LoginDialog" << QStringList{"userEdit", "passwordEdit", "cbDatabase"} << QString();
    QTest::newRow("login, database only") << "LoginDialog database"
                                          << QStringList{"userEdit", "passwordEdit", "cbDatabase"} << QString();
    // The names are left empty, so for each page of mainTabs the check is given no expected
    // controls.
    QTest::newRow("terminal editor") << "TerminalEditor" << QStringList() << "mainTabs";
}

void TestFocusChains::rings()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    QFETCH(QString, pages);
    // Has to come before the factory is called, which would otherwise hand a null database to the
    // window.
    if (m_databaseWindows.contains(window) && !m_db)
        QSKIP(qPrintable(QStringLiteral("no embedded Firebird: ") + m_noDatabase));
    std::unique_ptr<QWidget> w(m_windows.value(window)());
    QVERIFY(w);
    w->show();
    // A window that shows a busy splash while it loads is active again once that has gone.
    QTRY_VERIFY((w->activateWindow(), QApplication::activeWindow() == w.get()));
    // Without a page name tabs is null and the loop below runs once over the window as it stands;
    // with one it runs once per tab.
    auto* tabs = pages.isEmpty() ? nullptr : w->findChild<QTabWidget*>(pages);
    // A tab widget that is named but not found fails here instead of passing as a window without
    // pages.
    QVERIFY(pages.isEmpty() || tabs);
    for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
        if (tabs)
            tabs->setCurrentIndex(page);
        // Only the controls shown count: a hidden group's fields are no stops.
        QStringList shown;
        // Rebuilt for each page, because switching the tab changes what is visible.
        for (const QString& name : order) {
            QWidget* c = w->findChild<QWidget*>(name);
            // A missing name fails even if the control would be hidden, so a renamed object can't
            // drop out of the test unnoticed.
            QVERIFY2(c, qPrintable(name));
            // isVisible() is true only when the ancestors are shown too, so this relies on show()
            // and on the page switch above. With the list a, b, c and b disabled, the expected
            // ring is a, c.
            if (c->isVisible() && c->isEnabled())
                shown << name;
        }
        const QString where = tabs ? QStringLiteral("page %1: ").arg(tabs->tabText(page)) : QString();
        // Gives a description of the first trouble or an empty string when the ring is right.
        const QString fault = FocusRing::check(w.get(), shown);
        QVERIFY2(fault.isEmpty(), qPrintable(where + fault));
        // The same ring a second time, from where the first walk left the focus.
        const QString again = FocusRing::check(w.get(), shown);
        QVERIFY2(again.isEmpty(), qPrintable(where + again));
    }
}

// The class with Q_OBJECT is declared in this source, so its moc output has to be included here as
// well.
ZEDI_TEST_MAIN(TestFocusChains)
#include "tst_focuschains.moc"
