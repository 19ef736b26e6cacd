/*
 * Restores one database, adds a few rows to it and registers a factory per form in m_forms; the
 * test functions then ask for a form by name and compare its child widgets with expected values.
 * Most plain properties come from table rows in a folder, while the hand-written functions cover
 * what those rows can't express, such as column widths, menus, validators, stretch factors and
 * focus order. The children are found by object name, so renaming a widget in a form breaks its
 * test. The forms depend on the database and one of them on a shared parent widget, which fixes
 * the order of setup and teardown.
 */
#include "appstate.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "baseparamdialog.h"
#include "controleditor.h"
#include "mccomplect.h"
#include "mcindicator.h"
#include "mcreitem.h"
#include "monitoringalerter.h"
#include "controleditornoweb.h"
#include "dirueditor.h"
#include "ed137radioeditor.h"
#include "hyteraeditor.h"
#include "monitoringcomplect.h"
#include "monitoringeditor.h"
#include "norggweditor.h"
#include "pelogweditor.h"
#include "reporttool.h"
#include "rsstationeditor.h"
#include "trainerupdater.h"
#include "zurvdatabase.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <QDir>
#include <QSpinBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableView>
#include <QMenu>
#include <QPushButton>
#include <QGroupBox>
#include <QTableWidget>
#include <QLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

// The control GUI's editor windows and their dialogs, each built by its own constructor on a
// patched database restored from the built-in backup, checked against the rows of their tables.
class TestFormsEditors : public QObject
{
    Q_OBJECT

public:
    // The web views of the device editors need contexts shared before the application exists.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void modelEditorColumns();
    // Qt Test pairs this with gatewayEditorGroups through the _data suffix, so the two need not
    // stand together. The tests themselves run in the order of their declarations.
    void gatewayEditorGroups_data();
    void trainerUpdaterMenus();
    void cursors();
    void validators_data();
    void validators();
    void splitterStretches_data();
    void splitterStretches();
    void alerterFlags();
    void optionPageMargins();
    void optionColumns();
    void styledSizes_data();
    void styledSizes();
    void captionsWhole_data();
    void captionsWhole();
    void optionPanelLabels();
    void focusChains_data();
    void focusChains();
    void gatewayEditorGroups();

private:
    CguiTest::ScratchProgram m_program;
    // Holds the database and the geometry file; declared before m_db so that it is removed only
    // after the connection is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ZURVDatabase> m_db;
    // Handed to MonitoringComplect by its factory, so it has to exist before that form is asked
    // for.
    std::unique_ptr<QWidget> m_main;
    // The factories by form name. The test functions use what get() returns without deleting it;
    // clear() in the cleanup ends its use.
    FormTable::Forms m_forms;
};

void TestFormsEditors::initTestCase()
{
    QString reason;
    // A skip in initTestCase skips all the tests of the class, which is right here since nearly
    // every form takes the database.
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_program.isValid());
    m_program.useSettingsPaths();
    applicationTitle = QStringLiteral("ЗУРВ Test");
    // Set before any form is built, so that the path lies in the temporary directory from the
    // start.
    geoConfigFile = m_dir.filePath(QStringLiteral("geometry.conf"));
    const QString file = m_dir.filePath(QStringLiteral("forms.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    // Once the embedded server is there, failing to make the database is an error and not a reason
    // to skip.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // One element of each kind the device editors open, on unreachable addresses.
    const QStringList fixture{
        "insert into tb_sys_element_types (se_type_id, se_type_desc) values (950, 'Шлюз тест')",
        "insert into tb_sys_elements (host_id, se_type_id, se_desc, se_desc2, tech_status, tech_status_bak)"
        " values (700, 950, 'Шлюз 1', '', 0, 0)",
        "insert into tb_ip_address (host_id, host_ip) values (700, '10.0.0.7')",
        "insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (602, 'Пустой', '')",
    };
    for (const QString& sql : fixture)
        QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
    m_main = std::make_unique<QWidget>();
    m_main->resize(1000, 700);

    m_forms.add(QStringLiteral("MonitoringComplect"),
                [this] { return new MonitoringComplect(m_db.get(), nullptr, m_main.get()); });
    // The lambdas capture this and read m_db when they run, so they may be used only between this
    // setup and the cleanup.
    m_forms.add(QStringLiteral("TrainerUpdater"), [this] { return new TrainerUpdater(m_db.get()); });
    m_forms.add(QStringLiteral("BaseParamDialog"), [this] { return new BaseParamDialog(m_db.get()); });
    m_forms.add(QStringLiteral("ControlEditor"), [this] { return new ControlEditor(700, m_db.get(), nullptr); });
    m_forms.add(QStringLiteral("ControlEditorNoWeb"),
                [this] { return new ControlEditorNoWeb(700, m_db.get(), nullptr); });
    m_forms.add(QStringLiteral("DiRuEditor"), [this] { return new DiRuEditor(700, m_db.get(), nullptr); });
    m_forms.add(QStringLiteral("ED137RadioEditor"),
                [this] { return new ED137RadioEditor(700, m_db.get(), 113, nullptr); });
    m_forms.add(QStringLiteral("HyteraEditor"), [this] { return new HyteraEditor(700, m_db.get(), 126, nullptr); });
    m_forms.add(QStringLiteral("MCcomplect"), [this] { return new MCcomplect(m_db.get(), nullptr, -1); });
    // A dialog whose focus chain is set the way the reports window's was.
    m_forms.add(QStringLiteral("MCIndicator"),
                [this] { return new MCIndicator(m_db.get(), nullptr, nullptr, -1, QString(), -1); });
    m_forms.add(QStringLiteral("MCREitem"), [this] {
        // The type number and its name repeat the fixture's row for type 950.
        return new MCREitem(m_db.get(), nullptr, 0, 950, QStringLiteral("Шлюз тест"), 0, QString(), QString(), 0, 0);
    });
    m_forms.add(QStringLiteral("MonitoringAlerter"), [] { return new MonitoringAlerter; });
    m_forms.add(QStringLiteral("MonitoringEditor"),
                [this] { return new MonitoringEditor(700, m_db.get(), nullptr, nullptr); });
    m_forms.add(QStringLiteral("NorgGwEditor"), [this] { return new NorgGwEditor(700, m_db.get(), 12, nullptr); });
    m_forms.add(QStringLiteral("PeloGwEditor"), [this] { return new PeloGwEditor(700, m_db.get(), 36, nullptr); });
    m_forms.add(QStringLiteral("ReportTool"), [this] { return new ReportTool(m_db.get()); });
    m_forms.add(QStringLiteral("RSStationEditor"),
                [this] { return new RSStationEditor(700, m_db.get(), 101, nullptr); });
    // The pair panels come with the count the user sets; rows name the first as "complexPanel".
    m_forms.add(QStringLiteral("complexPanel"), [this] {
        // A second dialog of this class under its own name, so that setting the count does not
        // alter the one that trainerUpdaterMenus looks at.
        auto* dialog = new TrainerUpdater(m_db.get());
        // setValue() emits its change signal before it returns, so slots connected directly have
        // run by the time the dialog is handed back.
        dialog->findChild<QSpinBox*>(QStringLiteral("edAutonomCfgCount"))->setValue(2);
        return dialog;
    });
}

void TestFormsEditors::cleanupTestCase()
{
    // The order matters: the forms go first, since they use the other two, then the widget one of
    // them was given, and the database last.
    m_forms.clear();
    m_main.reset();
    m_db.reset();
}

void TestFormsEditors::properties_data()
{
    FormTable::addColumn();
    // The folder is fixed at build time by the macro. New table files add rows to properties()
    // without a change to this source.
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_EDITORS_DIR)));
}

void TestFormsEditors::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Column widths and hidden columns, which the table rows do not reach.
void TestFormsEditors::modelEditorColumns()
{
    auto* editor = m_forms.get(QStringLiteral("MonitoringComplect"));
    QVERIFY(editor);
    // Gives null both for an unknown name and for a widget of another class, so a table replaced
    // by a different view type is not found either.
    auto table = [editor](const char* name) { return editor->findChild<QTableWidget*>(QLatin1String(name)); };
    QTableWidget* types = table("tableWidget_1");
    QTableWidget* modules = table("tableWidget_2");
    QTableWidget* variables = table("tableWidget_3");
    // Both tables must have been filled from the database, so that the widths are those of a
    // loaded editor and not of an empty one.
    QVERIFY(types->rowCount() > 0 && modules->rowCount() > 0);
    QCOMPARE(types->columnWidth(0), 40);
    // The id column is asked for 20 px and keeps the header's minimum section size.
    const QList<int> moduleWidths{qMax(20, modules->horizontalHeader()->minimumSectionSize()), 200, 130};
    for (int c = 0; c < moduleWidths.size(); ++c)
        QCOMPARE(modules->columnWidth(c), moduleWidths.at(c));
    QVERIFY(modules->isColumnHidden(3));
    QCOMPARE(modules->columnWidth(4), 50);
    QCOMPARE(variables->columnWidth(0), 40);
    QCOMPARE(variables->columnWidth(1), 200);
    // Checks both sides of the limit: columns 0 to 2 must be shown and 3 to 8 hidden.
    for (int c = 0; c < 9; ++c)
        QCOMPARE(variables->isColumnHidden(c), c >= 3);
    QTableWidget* indicators = table("tableWidget_4");
    QTableWidget* indicatorVariables = table("tableWidget_5");
    QCOMPARE(indicators->columnWidth(0), 60);
    QCOMPARE(indicators->columnWidth(1), 250);
    QVERIFY(indicators->isColumnHidden(3));
    QVERIFY(indicators->rowCount() > 0);
    QCOMPARE(indicatorVariables->columnWidth(0), 60);
    QCOMPARE(indicatorVariables->columnWidth(1), 300);
    QVERIFY(indicatorVariables->isColumnHidden(3) && indicatorVariables->isColumnHidden(4));
    QCOMPARE(table("tableWidget_6")->columnWidth(0), 40);
    QCOMPARE(table("tableWidget_11")->columnWidth(0), 40);
    auto tree = [editor](const char* name) { return editor->findChild<QTreeView*>(QLatin1String(name)); };
    QTreeView* objects = tree("treeView_3");
    QTreeView* indicatorTree = tree("treeView_4");
    for (int c = 1; c <= 3; ++c)
        QCOMPARE(objects->columnWidth(c), 40);
    // Column 4 is checked as shown as well, so hiding one column too many is noticed.
    QVERIFY(objects->isColumnHidden(5) && !objects->isColumnHidden(4));
    // Set to 40 px; as the last shown column it takes the rest of the width, as a tree's header does.
    QVERIFY(indicatorTree->header()->stretchLastSection() ? indicatorTree->columnWidth(1) >= 40
                                                          : indicatorTree->columnWidth(1) == 40);
    QVERIFY(indicatorTree->isColumnHidden(2) && indicatorTree->isColumnHidden(3));
    // The dictionary page's two panes lie in grids without margins.
    for (const char* name : {"label_13", "label_14"})
        QCOMPARE(editor->findChild<QWidget*>(QLatin1String(name))->parentWidget()->layout()->contentsMargins(),
                 QMargins(0, 0, 0, 0));
}

// The unnamed flat group boxes around the gateway editor's views.
void TestFormsEditors::gatewayEditorGroups_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("title");
    // Zero means that the row makes no demand on the height.
    QTest::addColumn<int>("minimumHeight");
    QTest::newRow("receive routes") << "treeRoutesR" << "Прием" << 0;
    QTest::newRow("transmit routes") << "treeRoutesT" << "Передача" << 0;
    QTest::newRow("standby state") << "tableStandbyStatus" << "Состояние" << 100;
    QTest::newRow("standby setting") << "tableStandby" << "Настройка" << 100;
}

void TestFormsEditors::gatewayEditorGroups()
{
    QFETCH(QString, view);
    QFETCH(QString, title);
    QFETCH(int, minimumHeight);
    QWidget* editor = m_forms.get(QStringLiteral("NorgGwEditor"));
    QVERIFY(editor);
    auto* widget = editor->findChild<QWidget*>(view);
    QVERIFY(widget);
    // The box is unnamed and so is reached from the view inside it. The cast gives null if another
    // widget is put between the two, so the view must stay a direct child of its box.
    auto* box = qobject_cast<QGroupBox*>(widget->parentWidget());
    QVERIFY(box);
    QCOMPARE(box->title(), title);
    QVERIFY(box->isFlat());
    if (minimumHeight > 0)
        QCOMPARE(box->minimumHeight(), minimumHeight);
}

// The preset menus of the trainer updater's buttons and the placeholders its constructor removes.
void TestFormsEditors::trainerUpdaterMenus()
{
    QWidget* dialog = m_forms.get(QStringLiteral("TrainerUpdater"));
    QVERIFY(dialog);
    auto* load = dialog->findChild<QPushButton*>(QStringLiteral("btConfigLoad"));
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("btConfigSave"));
    // Buttons and menus are checked together before use; the && chain stops at the first null.
    QVERIFY(load && load->menu() && save && save->menu());
    QCOMPARE(load->menu()->title(), QStringLiteral("Открыть набор конфигураций"));
    QCOMPARE(save->menu()->title(), QStringLiteral("Сохранить набор конфигураций"));
    const QList<QAction*> actions = save->menu()->actions();
    // Only the first two entries are fixed; more may follow them, so the count is a lower limit.
    QVERIFY(actions.size() >= 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Сохранить как..."));
    QVERIFY(actions.at(1)->isSeparator());
    // Searched as plain QObject and through all levels, so a leftover of any class, at any depth,
    // would be found.
    QVERIFY(!dialog->findChild<QObject*>(QStringLiteral("btDummy")));
    QVERIFY(!dialog->findChild<QObject*>(QStringLiteral("btDummy2")));
}

// Cursors, which the table rows do not compare.
void TestFormsEditors::cursors()
{
    QWidget* dialog = m_forms.get(QStringLiteral("MCcomplect"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("pushButton"))->cursor().shape(), Qt::PointingHandCursor);
}

// Top margins of the option editor's pages, which the table rows give only as all four.
void TestFormsEditors::optionPageMargins()
{
    QWidget* dialog = m_forms.get(QStringLiteral("BaseParamDialog"));
    QVERIFY(dialog);
    for (const char* page : {"page0", "page1", "page2", "page3", "page4"}) {
        auto* widget = dialog->findChild<QWidget*>(QLatin1String(page));
        // The page's name doubles as the failure message, since the loop would otherwise not tell
        // which page is wrong.
        QVERIFY2(widget && widget->layout(), page);
        QCOMPARE(widget->layout()->contentsMargins().top(), 18);
    }
    auto* weekDays = dialog->findChild<QWidget*>(QStringLiteral("pWeekDays"));
    QVERIFY(weekDays && weekDays->layout());
    const QMargins m = weekDays->layout()->contentsMargins();
    // The bottom margin is left out of the comparison. The round brackets around the braces keep
    // their commas from being taken as separators of the macro's arguments.
    QCOMPARE(QList<int>({m.left(), m.top(), m.right()}), QList<int>({0, 4, 0}));
}

// The patterns of the address and port fields.
void TestFormsEditors::validators_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("pattern");
    const QString address = QStringLiteral("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                                           "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])");
    for (const char* form : {"ControlEditorNoWeb", "ControlEditor", "NorgGwEditor", "DiRuEditor", "PeloGwEditor",
                             "ED137RadioEditor", "HyteraEditor", "RSStationEditor"})
        QTest::newRow(form) << form << "edIPAddress" << address;
    // These three forms also have an address row, so the suffix keeps the row names apart.
    for (const char* form : {"ED137RadioEditor", "HyteraEditor", "RSStationEditor"})
        QTest::newRow(qPrintable(QStringLiteral("%1 port").arg(QLatin1String(form)))) << form << "edPort" << "^[0-9]*$";
}

void TestFormsEditors::validators()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QString, pattern);
    QWidget* window = m_forms.get(form);
    QVERIFY(window);
    auto* edit = window->findChild<QLineEdit*>(object);
    QVERIFY(edit);
    // A missing validator and one of another class both end as null here, and so fail the next
    // check.
    const auto* validator = qobject_cast<const QRegularExpressionValidator*>(edit->validator());
    QVERIFY(validator);
    // Compares the text of the pattern, not what it accepts: an equivalent expression written
    // differently fails and needs the row changed with it.
    QCOMPARE(validator->regularExpression().pattern(), pattern);
}

// Stretch factors of the splitters' panes, which are unnamed.
void TestFormsEditors::splitterStretches_data()
{
    QTest::addColumn<QString>("splitter");
    // The expected list has one entry per pane from the first on, so it fixes the number of panes
    // too.
    QTest::addColumn<QList<int>>("stretches");
    QTest::newRow("types") << "splitter" << QList<int>{18, 22, 20};
    QTest::newRow("objects") << "splitter_2" << QList<int>{10, 20};
    QTest::newRow("indicators") << "splitter_3" << QList<int>{9, 20};
    QTest::newRow("dictionary") << "splitter_5" << QList<int>{2, 1};
}

void TestFormsEditors::splitterStretches()
{
    QFETCH(QString, splitter);
    QFETCH(QList<int>, stretches);
    QWidget* editor = m_forms.get(QStringLiteral("MonitoringComplect"));
    QVERIFY(editor);
    auto* s = editor->findChild<QSplitter*>(splitter);
    QVERIFY(s);
    QList<int> have;
    // QSplitter keeps a pane's stretch factor in the size policy of the widget and has no getter
    // for it. setStretchFactor() sets the horizontal and the vertical value alike, so reading the
    // horizontal one serves either orientation.
    for (int i = 0; i < s->count(); ++i)
        have << s->widget(i)->sizePolicy().horizontalStretch();
    QCOMPARE(have, stretches);
}

// The option table shows only the display name and the value.
void TestFormsEditors::optionColumns()
{
    QWidget* dialog = m_forms.get(QStringLiteral("BaseParamDialog"));
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableView*>(QStringLiteral("tableDBOptions"));
    QVERIFY(table && table->model());
    QList<int> shown;
    // Collects the visible columns instead of testing two of them, so a column added to the model
    // and left visible fails the test as well.
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (!table->isColumnHidden(c))
            shown << c;
    QCOMPARE(shown, QList<int>({2, 3}));
}

// Window flags, which are no property of the table's kind.
void TestFormsEditors::alerterFlags()
{
    QWidget* alerter = m_forms.get(QStringLiteral("MonitoringAlerter"));
    QVERIFY(alerter);
    const Qt::WindowFlags flags = alerter->windowFlags();
    // Qt::Tool consists of several bits and testFlag() asks for all of them, so a window that is
    // merely a dialog or a popup does not pass as a tool window.
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::CustomizeWindowHint})
        QVERIFY(flags.testFlag(flag));
}

// Least sizes that style sheets give, which the widgets' own minimum sizes do not show.
void TestFormsEditors::styledSizes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QSize>("least");
    QTest::newRow("EC apply") << "DiRuEditor" << "btApplyConfig" << QSize(130, 40);
    QTest::newRow("EC reboot") << "DiRuEditor" << "btReboot" << QSize(130, 40);
    QTest::newRow("gateway apply") << "NorgGwEditor" << "btApplyConfig" << QSize(130, 40);
}

void TestFormsEditors::styledSizes()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QSize, least);
    QWidget* window = m_forms.get(form);
    QVERIFY(window);
    auto* widget = window->findChild<QWidget*>(object);
    QVERIFY(widget);
    // A style sheet takes effect when the widget is polished, which normally happens just before
    // it is first shown. Without this call the sizes read next could lack the style's minimum.
    widget->ensurePolished();
    // Takes the larger value in each direction, as a layout may not go below either. A hint of 90
    // x 24 with a minimum of 130 x 40 gives 130 x 40 and meets the rows above.
    const QSize hint = widget->sizeHint().expandedTo(widget->minimumSize());
    QVERIFY2(hint.width() >= least.width() && hint.height() >= least.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(hint.width()).arg(hint.height())));
}

// Focus chains, which rows of single objects do not show: from the first name, Tab reaches the
// others in this order.
void TestFormsEditors::focusChains_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("element type") << "MCcomplect" << QStringList{"buttonBox", "checkBox"};
    QTest::newRow("indicator") << "MCIndicator"
                               << QStringList{"lineEdit", "comboBox_1", "comboBox_2", "tableWidget", "textEdit", "buttonBox"};
    QTest::newRow("reports") << "ReportTool"
                             << QStringList{"tabs", "btReportExport_Dir", "btReportPrint_Dir", "cbDirFilterHostType",
                                            "edDirFilterText", "tableDir", "btClose"};
}

void TestFormsEditors::focusChains()
{
    QFETCH(QString, form);
    QFETCH(QStringList, names);
    QWidget* window = m_forms.get(form);
    QVERIFY(window);
    QStringList seen, chain;
    // The walk starts at the first name, so each row needs at least one.
    QWidget* at = window->findChild<QWidget*>(names.first());
    QVERIFY(at);
    // The chain is a circle that also holds hidden widgets and ones that take no focus, so the
    // form need not be shown. The walk ends once all names are found; the limit of 400 steps ends
    // it when a name is missing and it would go round for ever.
    for (int i = 0; i < 400 && seen.size() < names.size(); ++i, at = at->nextInFocusChain()) {
        chain << at->objectName();
        // Widgets not in the list, such as the inner parts of a composite control, are passed
        // over, and a name counts only the first time. For buttonBox, checkBox the walk may meet
        // other objects in between and still passes.
        if (names.contains(at->objectName()) && !seen.contains(at->objectName()))
            seen << at->objectName();
    }
    // Equal only if all names came up in the listed order. On failure the message holds the whole
    // path walked, where unnamed widgets show as extra spaces.
    QVERIFY2(seen == names, qPrintable(chain.join(QLatin1Char(' '))));
}


// Captions that the form's own sizes would cut in the fonts installed here, whole as the form is
// built and shown: widened buttons.
void TestFormsEditors::captionsWhole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<int>("count");
    QTest::newRow("model editor buttons") << "MonitoringComplect" << "^pushButton_(15|2|5|12|9|10|22)$" << 7;
}

void TestFormsEditors::captionsWhole()
{
    QFETCH(QString, form);
    CguiTest::checkCaptionsWhole(m_forms.get(form));
}


// Every page of the database options' 200 px editing panel shows its labels whole.
void TestFormsEditors::optionPanelLabels()
{
    QWidget* dialog = m_forms.get(QStringLiteral("BaseParamDialog"));
    QVERIFY(dialog);
    // The labels get their real widths only when the form is shown and laid out, so it must be on
    // screen before they are measured.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* stack = dialog->findChild<QStackedWidget*>(QStringLiteral("stackOptionEdit"));
    QVERIFY(stack);
    for (int page = 0; page < stack->count(); ++page) {
        // The new page may be laid out only when events are next handled, which is why the label
        // check below is retried and first asks for a width above zero.
        stack->setCurrentIndex(page);
        // Searches the page at all levels, so labels inside nested boxes are measured too.
        for (QLabel* label : stack->widget(page)->findChildren<QLabel*>())
            QTRY_VERIFY2(label->width() > 0 && CguiTest::clippedText(label).isEmpty(),
                         qPrintable(QStringLiteral("page %1: %2").arg(page).arg(CguiTest::clippedText(label))));
    }
    // Hidden and not deleted, because the form was obtained from m_forms, which the cleanup
    // clears.
    dialog->hide();
}

ZEDI_TEST_MAIN(TestFormsEditors)
#include "tst_formseditors.moc"
