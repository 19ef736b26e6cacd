/*
 * Drives the monitoring model editor, its record dialogs, the XML and SQL export and import of the
 * model and the live views through real widgets, then reads the Firebird tables back with plain
 * SQL to see what was stored. init() runs before each test function and each data row: it makes a
 * numbered database file, opens it as m_db, inserts a small model and one device whose id goes to
 * m_host, and cleanup() takes all that down again. Modal dialogs block the test in their own event
 * loop, so the timer that will answer one has to be armed before the click that opens it. Texts of
 * answered boxes gather in m_boxTexts, which the tests read by position.
 */
#include "appstate.h"
#include "testsupport/lenientxml.h"
#include "testsupport/timeoutscale.h"
#include "cp3monitoringclient.h"
#include "fakep3collector.h"
#include "monitoringeditor.h"
#include "fbtestsupport.h"
#include "mccomplect.h"
#include "ipdelegates.h"
#include "mcevent.h"
#include "mcindicator.h"
#include "modelimport.h"
#include "modelsql.h"
#include "modelxml.h"
#include "mcitem.h"
#include "mcindparam.h"
#include "mcparam.h"
#include "mcreitem.h"
#include "mcparamstatus.h"
#include "mcsnmpcomunity.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "sourcehighlighter.h"
#include "zurvdatabase.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QBuffer>
#include <QCheckBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

// The form's labels are found under their object names with their texts.
static void compareLabels(QWidget* form, const QStringList& names, const QStringList& texts)
{
    // The two lists are parallel: texts.at(i) is read for each index of names, so texts must be at
    // least as long. A failed check returns from this helper alone; the calling test is marked
    // failed but continues with its next statement.
    for (int i = 0; i < names.size(); ++i) {
        // findChild searches the whole subtree and returns one match, so a form that repeats a
        // name such as "label" inside a group needs that group passed as the form.
        // snmpAccessDialog does this with dialog.groupBox.
        auto* label = form->findChild<QLabel*>(names.at(i));
        QVERIFY2(label, qPrintable(names.at(i)));
        QCOMPARE(label->text(), texts.at(i));
    }
}

// A variables dialog whose table load fails, as when the database does not answer.
class FailingLoadParam : public MCparam
{
public:
    using MCparam::MCparam;
    // One flag for the whole class, so it outlives a single dialog. A test that raises it has to
    // lower it again right after the call it wants to fail. It starts out false, so the dialog's
    // first load goes to the database.
    static inline bool failTable = false;

protected:
    // While the MCparam constructor runs, virtual calls still reach MCparam's own runQuery, as
    // this part of the object does not exist yet. The override counts from the end of construction
    // on.
    QSqlQuery* runQuery(const QString& sql) override
    {
        // The statement is recognised by a piece of its text, so the other queries of the dialog
        // still reach the database. If the wording of the table query changes in MCparam, this
        // piece must change with it, or the simulated failure no longer happens.
        if (failTable && sql.contains(QLatin1String("method_param from tb_snmp_params where se_type_id")))
            return nullptr;
        // A statement that does not match, or a lowered flag, gets the real query object or
        // whatever MCparam returns for its own failures.
        return MCparam::runQuery(sql);
    }
};

// The editor with file choices that return the test's file.
class FileChoosingEditor : public MonitoringComplect
{
public:
    using MonitoringComplect::MonitoringComplect;
    // The path handed back by both choosers. A cleared string stands for a cancelled choice:
    // dictionaryExportAndImport clears it and expects the list already shown to stay.
    QString file;
    // The start paths offered by the editor, saves and opens together in the order of the calls,
    // so value(0) is the path of the first choice made in the test.
    QStringList startPaths;

protected:
    // Overriding the choosers keeps a native file dialog from opening, which no timer of this test
    // could answer. The offered start path is recorded first, then the prepared file is returned.
    QString chooseSaveFile(const QString& startPath) override
    {
        startPaths << startPath;
        return file;
    }
    QString chooseOpenFile(const QString& startPath) override
    {
        startPaths << startPath;
        return file;
    }
};

// An element type dialog whose picture choice returns a file of the test.
class PickingTypeDialog : public MCcomplect
{
public:
    using MCcomplect::MCcomplect;
    // Read at the moment the picture button is clicked, so a test can point it at another file
    // between two clicks on the same dialog.
    QString file;

protected:
    QString chooseImageFile() override { return file; }
};

// The monitoring model editor and its record dialogs on a database restored from the built-in
// backup and patched, with a small model of its own: one fresh copy per test function.
class TestModelEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the current test's database. init() sets it and cleanup() deletes the file;
    // liveTreeKeptWhenTypeQueryFails also uses it to reconnect m_db after pointing it elsewhere.
    QString m_file;
    // Counts up over the whole run and goes into the file name, so the first test works on copy 1
    // and the next on copy 2, and a file that could not be deleted does not get in the way of the
    // following test.
    int m_copy = 0;
    // Declared after m_dir and before m_main. Members are destroyed in reverse order, so even
    // without cleanup() the widgets would go before the connection, and the connection before the
    // directory with its file.
    std::unique_ptr<ZURVDatabase> m_db;
    // Parent for the editors, resized to 1000 by 700 in init() and not shown.
    // frameAndFocusTracking expects the editor to open with exactly this size.
    std::unique_ptr<QWidget> m_main;
    // Texts of the message boxes answered by answerNextBox(), oldest first. init() empties it; a
    // test with several phases clears it itself before it reads value(0) again.
    QStringList m_boxTexts;
    // Id of the one device "Router A" of type 901. The database assigns it, so tests bind it as a
    // parameter and have no fixed number for it.
    int m_host = 0;

    // Returns the first column of the first row. A failed query and an empty result both give an
    // invalid QVariant, so a caller that must tell them apart needs a second check.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        // The query object comes back as a pointer that belongs to the caller here: it is deleted
        // below, and may be null when the statement failed.
        QSqlQuery* q = m_db->dbExec(sql, values);
        QVariant v;
        if (q) {
            if (q->next())
                v = q->value(0);
            // Just one row was fetched, so the statement may still have an open cursor; finish()
            // releases it before the object goes.
            q->finish();
            delete q;
        }
        return v;
    }
    // Used for integer columns as much as for count(*). NULL, a missing row and a failed query all
    // convert to 0, so an expected 0 says no more than that no other number was found.
    int count(const QString& sql, const QVariantList& values = {}) { return value(sql, values).toInt(); }
    // Writes through the database object's transaction call. On failure the statement and the
    // database's error text go to the test log and false comes back, so QVERIFY(run(...)) stops
    // the test at the statement that did not work.
    bool run(const QString& sql, const QVariantList& values = {})
    {
        QString error;
        const bool ok = m_db->dbExecuteInTransaction(sql, values, error);
        if (!ok)
            qWarning() << sql << error;
        return ok;
    }

    // Gives a valid 40 by 20 picture in one colour. It is wider than high and matches none of the
    // square sizes 16, 28 and 50 that the tests expect from icons, so an icon of such a size must
    // have been scaled.
    static QByteArray pngBytes(Qt::GlobalColor colour)
    {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        // QBuffer writes straight into the array it was given, so bytes holds the complete PNG as
        // soon as save() returns.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Types 901 (used by a device), 902 (free), 903 (fixed set); module types 801, 802; variables
    // of the pairs; indicators 601 (variables of two types), 602 (none), 603 (with live values).
    bool makeFixture()
    {
        // The three element types differ in their access flag: 901 and 902 have 1, 903 has 0,
        // which the editor treats as part of the fixed set. Type 902 holds two module types, 901
        // holds one and 903 none.
        const QStringList statements{
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_icon, se_type_access) values "
            "(901, 'Fixture router', ?, 1)",
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_access) values (902, 'Fixture switch', 1)",
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_access) values (903, 'Fixture fixed', 0)",
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (801, 'Fan', 'fan_#')",
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (802, 'PSU', 'psu')",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (902, 801, 2, 0)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (902, 802, 1, 1)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (901, 801, 1, 0)",
        };
        // The first statement alone has a placeholder, for the picture, so index 0 alone gets a
        // value. A statement added in front of it would shift the picture to the wrong insert.
        for (int i = 0; i < statements.size(); ++i)
            if (!run(statements.at(i), i == 0 ? QVariantList{pngBytes(Qt::red)} : QVariantList{}))
                return false;
        // One SNMP variable of the model, with the element type (se) and module type (re) it
        // belongs to. The remaining columns are the same for all four and stand in the insert
        // below.
        struct Param {
            int id, se, re;
            const char* description;
        };
        // Module type 801 has variables under two element types: 7001 and 7002 under 902, and 7020
        // under 901. A lookup by module type alone would return three variables, so the tests
        // notice when the element type is left out of a filter.
        const Param params[] = {{7001, 902, 801, "Fan speed"}, {7002, 902, 801, "Fan state"},
                                {7010, 902, 802, "Voltage"},   {7020, 901, 801, "Router fan"}};
        for (const Param& p : params)
            if (!run("insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
                     "is_trap_oid, method, timeout, retry_count, description, method_param) values "
                     "(?, '.1.3.6.1.4.1.99.X.1', ?, ?, 1, 30, 0, 'get_2c', 1, 0, ?, 'i:0')",
                     {p.id, p.se, p.re, QString::fromLatin1(p.description)}))
                return false;
        // add_sys_element is called as a selectable procedure that creates the device and returns
        // its id. Other tests rely on the module rows and variable statuses that exist for the
        // device afterwards: paramStatusDialog and snmpAccessDialog look them up by m_host.
        m_host = value("select host_id from add_sys_element('10.9.9.1', 901, 'Router A')").toInt();
        if (m_host <= 0)
            return false;
        // Indicator 601 is linked to 7001 of type 902 and to 7020 of type 901, so it shows up
        // under both types. 602 gets no link at all, and 603 is linked to 7020 alone.
        if (!run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (601, 'Temperature', 'x')") ||
            !run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (602, 'Empty', '')") ||
            !run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (603, 'Live', '')") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (601, 7001)") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (601, 7020)") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (603, 7020)"))
            return false;
        // Indicator 603 needs a live value, because that is what stops its deletion. The insert
        // runs only if there is no such row yet; coalesce makes the new id 1 when the value table
        // is empty.
        if (count("select count(*) from tb_snmp_indicators_value where ind_type_id = 603") == 0 &&
            !run("insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id) "
                 "select coalesce(max(ind_id), 0) + 1, 603, ? from tb_snmp_indicators_value",
                 {m_host}))
            return false;
        return true;
    }

    // Opens the editor as a visible, active window. Focus changes reach widgets of the active
    // window only, and much of the editor's behaviour hangs on the focus.
    std::unique_ptr<MonitoringComplect> openEditor()
    {
        // The caller owns the editor although m_main is its parent. It must be destroyed before
        // cleanup() resets m_main, which a local unique_ptr in the test takes care of.
        auto editor = std::make_unique<MonitoringComplect>(m_db.get(), nullptr, m_main.get());
        editor->show();
        editor->activateWindow();
        // A window that does not become active gives a warning and no failure, so tests that do
        // not depend on focus can still pass; the others fail later at their own focus checks.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning() << "editor window not active";
        return editor;
    }

    // Answers the next message box with the button of that text and keeps the box's text.
    void answerNextBox(const QString& buttonText)
    {
        // The timer is a child of the test object, which lets cleanup() find and delete it if no
        // box came up. It polls every 10 ms because the box runs its own event loop inside the
        // click that opened it.
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        // deleteType arms two of these at once, one for the question and one for the message after
        // it. They must be armed in the order in which the boxes appear.
        connect(timer, &QTimer::timeout, this, [this, timer, buttonText] {
            // Other modal widgets do not match the cast, so the timer keeps waiting while a record
            // dialog is up and acts when a message box opens above it.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the click, so the same answerer cannot take a second box. It is
            // deleted later because this code is still running in the timer's own signal.
            timer->stop();
            timer->deleteLater();
            // Copied before the button is pressed, since the code that opened the box may destroy
            // it as soon as it closes.
            m_boxTexts << box->text();
            // The button is found by its visible text, which has to match exactly, Cyrillic
            // letters included.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == buttonText) {
                    b->click();
                    return;
                }
            // No button has that text: the box is closed all the same, so that the test ends with
            // a failed comparison and does not hang in the box's event loop.
            box->reject();
        });
        timer->start();
    }

    // Runs the action on the next modal dialog of that class, once it is up.
    template <class Dialog>
    void onNextModal(std::function<void(Dialog*)> action)
    {
        // Arm it before the call that opens the dialog. The action runs inside the dialog's event
        // loop and has to close the dialog by a button or reject(), or the opening call does not
        // return.
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, action] {
            // Message boxes and dialogs of another class are passed over, and the timer goes on
            // polling until a Dialog is the active modal widget.
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The timer ends before the action starts, so a further dialog opened by the action is
            // not handled by the same callback.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        });
        timer->start();
    }

    // A click as the mouse gives it: the button takes the focus first.
    static void pressButton(QPushButton* button)
    {
        // With the focus on the button, the table that had it before becomes the last focused one,
        // and that is the table the editor's add, edit and delete buttons act on.
        button->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void setCell(QTableWidget* table, int row, int column, const QString& text)
    {
        // The table takes ownership of the new item and deletes the one that was in the cell.
        table->setItem(row, column, new QTableWidgetItem(text));
    }
    // Lists the stored IP ranges of a type as "min-max" texts. They are trimmed and sorted, so a
    // comparison depends neither on padding nor on the order of the rows.
    QStringList ranges(int typeId)
    {
        QStringList result;
        QSqlQuery* q = m_db->dbExec(QStringLiteral("select min_ip, max_ip from tb_se_type_ip_range where se_type_id = ?"),
                                    QVariantList{typeId});
        // A failed query gives the same empty list as a type without ranges.
        while (q && q->next())
            result << q->value(0).toString().trimmed() + QLatin1Char('-') + q->value(1).toString().trimmed();
        delete q;
        result.sort();
        return result;
    }

    // Finds a row by the id in column 0, whatever the current sort order. With several rows for
    // one id, as indicator 601 has, the first one is returned; -1 means no row has it.
    static int rowOfId(QTableWidget* table, int id)
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->text().toInt() == id)
                return r;
        return -1;
    }
    // Ids in the order of the rows on screen, so comparisons with it also check the order. A cell
    // without a number counts as 0, and each row must have an item in column 0.
    static QList<int> ids(QTableWidget* table)
    {
        QList<int> result;
        for (int r = 0; r < table->rowCount(); ++r)
            result << table->item(r, 0)->text().toInt();
        return result;
    }
    static void focusTable(QTableWidget* table, int row)
    {
        // The focus goes first, because it is what tells the editor which table its buttons refer
        // to; the row is chosen after that.
        table->setFocus(Qt::MouseFocusReason);
        table->selectRow(row);
    }
    void screenshot(QWidget* w, const QString& name)
    {
        // Pictures are written only when this environment variable names a directory. In other
        // runs the call does nothing, so no check may depend on it.
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // Live rows of the fixture's router: module 95001 (no description, place 1) with two variable
    // statuses, one matching the model variable exactly and one by its place suffix; indicator
    // 603's live row fed by the first.
    bool makeLiveRows(int* indicatorId)
    {
        *indicatorId = value("select ind_id from tb_snmp_indicators_value where ind_type_id = 603 and se_id = ?",
                             {m_host}).toInt();
        // The && chain stops at the first failing insert. Its order follows the references: the
        // module first, then the two variable statuses that name it, then the link from the
        // indicator to status 96001. Without a live row for indicator 603 the id is 0 and nothing
        // is inserted.
        return *indicatorId > 0 &&
               run("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc) "
                   "values (95001, 801, ?, 1, '', 3, 'Fan stopped')",
                   {m_host}) &&
               run("insert into tb_snmp_param_statuses (param_id, re_id, oid, oid_value, scan_step, method) values "
                   "(96001, 95001, '.1.3.6.1.4.1.99.X.1', 'v1', 30, 'get_2c')") &&
               run("insert into tb_snmp_param_statuses (param_id, re_id, oid, oid_value, scan_step, method, "
                   "last_scan_moment) values (96002, 95001, '.1.3.6.1.4.1.99.X.1.1', '9', 30, 'get_2c', "
                   "'2026-03-04 05:06:07')") &&
               run("insert into tb_snmp_indicators (indicator_id, param_id) values (?, 96001)", {*indicatorId});
    }
    // Searches one level of a tree by the id text in column 1 and returns the index in column 0,
    // where the children hang, so calls can be chained from type to element to module. An invalid
    // parent means the top level, so a failed inner call makes the outer one search there.
    static QModelIndex childWithId(const QAbstractItemModel* model, const QModelIndex& parent, const QString& id)
    {
        for (int r = 0; r < model->rowCount(parent); ++r)
            if (model->index(r, 1, parent).data().toString() == id)
                return model->index(r, 0, parent);
        return QModelIndex();
    }
    // Header texts from left to right. Each column needs a header item, as the pointer is used
    // unchecked.
    static QStringList headers(QTableWidget* t)
    {
        QStringList result;
        for (int c = 0; c < t->columnCount(); ++c)
            result << t->horizontalHeaderItem(c)->text();
        return result;
    }
    static QString cell(QTableWidget* t, int row, const QString& header)
    {
        const int column = headers(t).indexOf(header);
        return column >= 0 && t->item(row, column) ? t->item(row, column)->text() : QStringLiteral("<none>");
    }


private slots:
    // Runs once before the tests. A skip here skips the whole class, so a machine where the
    // embedded database cannot be prepared reports the reason and no failures.
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        // The editor's titles begin with this text, as frameAndFocusTracking and
        // indicatorListEditor check, so it has to be set before the first window is built.
        applicationTitle = QStringLiteral("ЗУРВ Test");
        // The path lies in the temporary directory, so what is written there disappears with the
        // test object.
        geoConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("geometry.conf"));
    }

    // The steps build on each other: the file must exist before it is opened, and makeFixture()
    // works through m_db.
    void init()
    {
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("modeleditor-%1.fdb").arg(++m_copy));
        // The helper returns the error text, and an empty string means that the database is ready.
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QVERIFY(makeFixture());
        m_main = std::make_unique<QWidget>();
        m_main->resize(1000, 700);
        m_boxTexts.clear();
    }

    void cleanup()
    {
        // A box answerer that found no box must not answer the next test's question.
        qDeleteAll(findChildren<QTimer*>());
        // Widgets go before the database object they hold a pointer to, and the connection is
        // closed before its file is deleted.
        m_main.reset();
        m_db.reset();
        QFile::remove(m_file);
    }

    // Moves the focus from table to table and checks what the editor derives from it: the caption
    // styles, the group title, the enabled buttons and the refresh timers.
    void frameAndFocusTracking()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        QCOMPARE(editor->windowTitle(), QStringLiteral("ЗУРВ Test - Редактор мониторинга"));
        // The record id carried by the window. The model editor belongs to no device and has -1,
        // while MonitoringEditor sets the device's id in the same property.
        QCOMPARE(editor->property("hostid").toInt(), -1);
        QCOMPARE(editor->size(), QSize(1000, 700));
        QCOMPARE(ui->tabWidget_1->count(), 5);
        QCOMPARE(ui->tabWidget_1->tabText(4), QStringLiteral("Словарь"));
        QCOMPARE(ui->buttonBox->buttons().value(0)->text(), QStringLiteral("Закрыть"));

        // Opening the tab: the type table has the focus and row 0, its caption is bold.
        ui->tabWidget_1->setCurrentIndex(1);
        // No click was made here: changing the page is enough to put the focus into the type table
        // and choose its first row.
        QCOMPARE(editor->focusName(), QStringLiteral("tableWidget_1"));
        QCOMPARE(ui->tableWidget_1->currentRow(), 0);
        QVERIFY(ui->label->styleSheet().contains("bold"));
        QCOMPARE(ui->groupBox->title(), QStringLiteral("Системный объект"));

        ui->tabWidget_1->setCurrentIndex(1);
        // Type 902 has modules and variables, so both detail tables have rows when the focus moves
        // into them.
        ui->tableWidget_1->selectRow(rowOfId(ui->tableWidget_1, 902));
        focusTable(ui->tableWidget_2, 0);
        ui->tableWidget_3->setFocus(Qt::MouseFocusReason);
        // The editor remembers two names. With the focus now in tableWidget_3, the table focused
        // just before it is the last one.
        QCOMPARE(editor->lastFocusName(), QStringLiteral("tableWidget_2"));
        QVERIFY(ui->label_2->styleSheet().contains("normal"));
        QVERIFY(ui->label_3->styleSheet().contains("bold"));
        QCOMPARE(ui->groupBox->title(), QStringLiteral("Переменная мониторинга"));
        // While the variable table has the focus, adding and deleting are off and editing is on.
        // In the other tests these same buttons add, delete and edit types and modules.
        QVERIFY(!ui->pushButton->isEnabled());
        QVERIFY(!ui->pushButton_3->isEnabled());
        QVERIFY(ui->pushButton_2->isEnabled());
        screenshot(editor.get(), QStringLiteral("editor-system"));

        // The live buttons follow tableWidget_7 and lose it again as soon as they take the focus.
        ui->tabWidget_1->setCurrentIndex(0);
        ui->tableWidget_7->setFocus(Qt::MouseFocusReason);
        QVERIFY(ui->pushButton_14->isEnabled());
        // Taking the focus away from tableWidget_7, even to a neighbouring live button, is enough
        // to disable pushButton_14.
        ui->pushButton_15->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ui->pushButton_14->isEnabled());

        // Refresh timers run only with "Мониторинг" checked and the focus in their view.
        ui->treeView_3->setFocus(Qt::MouseFocusReason);
        // The focus is already in a live view here, but the check box is still off, so the timer
        // must not run.
        QVERIFY(!editor->sysObjectTimer()->isActive());
        ui->checkBox_4->setChecked(true);
        ui->tableWidget_7->setFocus(Qt::MouseFocusReason);
        QVERIFY(editor->sysObjectTimer()->isActive());
        // The interval is in milliseconds, so the live view is read again every five seconds.
        QCOMPARE(editor->sysObjectTimer()->interval(), 5000);
        // The page has to be current before its tree can take the focus, since a hidden widget
        // cannot have it.
        ui->tabWidget_2->setCurrentIndex(1);
        ui->treeView_4->setFocus(Qt::MouseFocusReason);
        QVERIFY(!editor->sysObjectTimer()->isActive());
        QVERIFY(editor->indicatorTimer()->isActive());
        // The check box is still ticked, but it lies outside the live views, so giving it the
        // focus stops the refresh.
        ui->checkBox_4->setFocus(Qt::MouseFocusReason);
        QVERIFY(!editor->indicatorTimer()->isActive());
    }

    // Follows the chain type, module, variable: choosing a row in one table refills those below
    // it. The ids expected here come straight from makeFixture().
    void masterDetailFills()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        QTableWidget* types = ui->tableWidget_1;
        QVERIFY(rowOfId(types, 901) >= 0);
        QVERIFY(types->item(rowOfId(types, 901), 1)->icon().availableSizes().value(0) == QSize(28, 28) ||
                !types->item(rowOfId(types, 901), 1)->icon().isNull());
        QVERIFY(types->item(rowOfId(types, 902), 1)->icon().isNull());

        // Choosing 902 fills the module table and selects its first module, so the variable table
        // shows the pair 902 and 801 at once, without a click on a module.
        types->setCurrentCell(rowOfId(types, 902), 0);
        QCOMPARE(ids(ui->tableWidget_2), (QList<int>{801, 802}));
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7001, 7002}));
        // Row 1 is module type 802, whose only variable under type 902 is 7010.
        ui->tableWidget_2->setCurrentCell(1, 0);
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7010}));
        // A type without modules: both detail tables empty; refilled tables keep their wiring.
        types->setCurrentCell(rowOfId(types, 903), 0);
        QCOMPARE(ui->tableWidget_2->rowCount(), 0);
        QCOMPARE(ui->tableWidget_3->rowCount(), 0);
        // Refills the type table directly. The choice made next must still reach the detail
        // tables, so the signal connections have to survive the refill.
        editor->populateSysElementType();
        types->setCurrentCell(rowOfId(types, 901), 0);
        // Only the variable of the pair 901 and 801 is listed. 7001 and 7002 have the same module
        // type but belong to type 902.
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7020}));

        // The id column sorts numerically.
        types->sortItems(0, Qt::AscendingOrder);
        const QList<int> sorted = ids(types);
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()));
        // The fixture's three ids all have three digits and would sort alike as text and as
        // numbers. More than ten rows show that the types from the restored backup are in the
        // table too.
        QVERIFY(sorted.size() > 10);

        // Indicators: one row per type of its variables; one without variables has an empty type.
        ui->tabWidget_1->setCurrentIndex(2);
        QTableWidget* inds = ui->tableWidget_4;
        // Counted by hand, as rowOfId() stops at the first match. Variable 7001 puts indicator 601
        // under type 902 and 7020 puts it under 901, which makes two rows.
        int temperatureRows = 0;
        for (int r = 0; r < inds->rowCount(); ++r)
            if (inds->item(r, 0)->text() == "601")
                ++temperatureRows;
        QCOMPARE(temperatureRows, 2);
        QCOMPARE(inds->item(rowOfId(inds, 602), 2)->text(), QString());
        inds->setCurrentCell(rowOfId(inds, 601), 0);
        // The chosen row stands for one of the two types, yet the variables of both are listed:
        // the detail table follows the indicator's id.
        QCOMPARE(ids(ui->tableWidget_5), (QList<int>{7001, 7020}));
        inds->setCurrentCell(rowOfId(inds, 602), 0);
        QCOMPARE(ui->tableWidget_5->rowCount(), 0);
        screenshot(editor.get(), QStringLiteral("editor-indicators"));
    }

    // Double-clicks a variable and checks, from inside the modal dialog, that the dialog opened on
    // that variable and on the right pair.
    void variableDoubleClickOpensDialog()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        ui->tableWidget_1->setCurrentCell(rowOfId(ui->tableWidget_1, 902), 0);
        focusTable(ui->tableWidget_1, rowOfId(ui->tableWidget_1, 902));
        // A start value that no variable has, so a dialog that did not open at all fails the
        // comparison below.
        int selected = -2;
        QString label;
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        // The locals are captured by reference because the results are read after the dialog has
        // closed. The double click below does not return before that, so they are still alive when
        // this runs.
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto* dialog = qobject_cast<MCparam*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            selected = MonitoringComplect::idAt(dialog->table(), dialog->table()->currentRow());
            // The second label of the dialog shows the path from element type to module type.
            label = dialog->findChildren<QLabel*>().value(1)->text();
            dialog->reject();
        });
        timer->start();
        // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport
        // and not to the table itself.
        const QRect cell = ui->tableWidget_3->visualItemRect(ui->tableWidget_3->item(1, 1));
        // A single click comes first, as with a real mouse, and makes row 1 current. The double
        // click then blocks until the timer rejects the dialog.
        QTest::mouseClick(ui->tableWidget_3->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(ui->tableWidget_3->viewport(), Qt::LeftButton, {}, cell.center());
        timer->stop();
        QCOMPARE(selected, 7002);
        QCOMPARE(label, QStringLiteral("Fixture switch -> Fan"));
    }

    void deleteType_data()
    {
        // An empty message means that no second box is expected. noAccessFlag makes the test set
        // the type's access column to NULL before the editor opens.
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("noAccessFlag");
        QTest::newRow("device of the type") << 901 << "Да"
                                            << "Комплекс содержит системные объекты данного типа.\n Удаление невозможно!"
                                            << false << false;
        QTest::newRow("fixed set") << 903 << "Да"
                                   << "Тип системного объекта входит в фиксированный набор.\n Удаление невозможно!"
                                   << false << false;
        QTest::newRow("free type") << 902 << "Да" << QString() << true << false;
        // A type without any deletion flag is not one of the fixed set.
        QTest::newRow("no deletion flag") << 902 << "Да" << QString() << true << true;
        QTest::newRow("answered no") << 902 << "Нет" << QString() << false << false;
    }

    void deleteType()
    {
        // Each row asks for the deletion of one type and then compares the boxes, the tables in
        // the database and the table on screen with what the row expects.
        QFETCH(int, typeId);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        QFETCH(bool, noAccessFlag);
        // NULL is not 0: type 903 is protected by its 0, whereas type 902 with no flag at all can
        // still be deleted.
        if (noAccessFlag)
            QVERIFY(run("update tb_sys_element_types set se_type_access = null where se_type_id = ?", {typeId}));
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        const int row = rowOfId(ui->tableWidget_1, typeId);
        const int rowsBefore = ui->tableWidget_1->rowCount();
        focusTable(ui->tableWidget_1, row);
        // The question comes up in each case. The second answerer is armed only when a refusal is
        // due, as it would otherwise wait for a box that does not come.
        answerNextBox(answer);
        if (!message.isEmpty())
            answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_3, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Удалить тип системного объекта \"%1-%2\"?")
                                          .arg(typeId)
                                          .arg(typeId == 901 ? "Fixture router" : typeId == 902 ? "Fixture switch"
                                                                                                 : "Fixture fixed"));
        // value(1) is an empty string when there was no second box, which equals the empty message
        // of the rows without a refusal.
        QCOMPARE(m_boxTexts.value(1), message);
        QCOMPARE(count("select count(*) from tb_sys_element_types where se_type_id = ?", {typeId}), deleted ? 0 : 1);
        // The variables go with a deleted type and stay with a kept one. Type 903 has none from
        // the start, so for it the count is 0 although the type remains.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = ?", {typeId}) == 0, deleted || typeId == 903);
        QCOMPARE(ui->tableWidget_1->rowCount(), rowsBefore - (deleted ? 1 : 0));
        // The row index stays (it now shows the following row after a deletion).
        QCOMPARE(ui->tableWidget_1->currentRow(), row);
        // The window takes the activation back from the closed box (a window manager does it).
        QApplication::setActiveWindow(editor.get());
        // The activation is delivered by the event loop, so the focus is polled for and not read
        // at once.
        QTRY_COMPARE(editor->focusName(), QStringLiteral("tableWidget_1"));
    }

    // Deletes the link between element type 902 and module type 802. The variable recorded for
    // this pair is not part of the link and has to stay.
    void unbindModuleKeepsVariables()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        ui->tableWidget_1->setCurrentCell(rowOfId(ui->tableWidget_1, 902), 0);
        // The focus in the module table is what makes the shared delete button remove a module
        // link here and not a type. Row 1 is 802, the power supply.
        focusTable(ui->tableWidget_2, 1);
        answerNextBox(QStringLiteral("Да"));
        QTest::mouseClick(ui->pushButton_3, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Удалить элемент 802-PSU?"));
        QCOMPARE(ids(ui->tableWidget_2), (QList<int>{801}));
        // The last row went: the new last row is selected.
        QCOMPARE(ui->tableWidget_2->currentRow(), 0);
        QCOMPARE(count("select count(*) from tb_sys_element_complect where se_type_id = 902 and re_type_id = 802"), 0);
        // Variable 7010 is still stored for the pair 902 and 802 although the two are no longer
        // linked.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 802"), 1);
    }

    void deleteIndicator_data()
    {
        // Indicator 603 has a live value from the fixture and is refused. 601 occupies two rows of
        // the table, one for each type, and both have to go with a single deletion.
        QTest::addColumn<int>("indicatorId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("live values") << 603 << "По индикатору есть данные.\n Индикатор не был удален!" << false;
        QTest::newRow("two types") << 601 << QString() << true;
        QTest::newRow("no variables") << 602 << QString() << true;
    }

    void deleteIndicator()
    {
        QFETCH(int, indicatorId);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(2);
        focusTable(ui->tableWidget_4, rowOfId(ui->tableWidget_4, indicatorId));
        // Read back from the table after focusTable(), so that the expected selection below starts
        // from the row that is really current.
        const int row = ui->tableWidget_4->currentRow();
        const int rows = ui->tableWidget_4->rowCount();
        answerNextBox(QStringLiteral("Да"));
        if (!message.isEmpty())
            answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        // The refilled table selects the same row index, the row before it when the last was taken.
        const int selected = message.isEmpty() && row == rows - 1 ? rows - 2 : row;
        // Indicator 601 takes two rows with it, while the expected index allows for one. If these
        // were the last two of ten rows, index 8 would be expected in a table that now has eight
        // rows, so nothing is compared then.
        if (selected < ui->tableWidget_4->rowCount())
            QCOMPARE(ui->tableWidget_4->currentRow(), selected);
        // The question begins with the id. The name after it is left out of the check, so one
        // comparison serves all three data rows.
        QVERIFY(m_boxTexts.value(0).startsWith(QStringLiteral("Удалить индикатор \"%1-").arg(indicatorId)));
        QCOMPARE(m_boxTexts.value(1), message);
        QCOMPARE(count("select count(*) from tb_snmp_indicator_list where ind_type_id = ?", {indicatorId}),
                 deleted ? 0 : 1);
        QCOMPARE(rowOfId(ui->tableWidget_4, indicatorId) < 0, deleted);
    }

    void buttonsFollowLastTable()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(2);
        // Focus last on a widget outside the tables: the delete button asks nothing.
        QLineEdit other;
        other.setObjectName(QStringLiteral("lineEdit"));
        // Added to a page that is already visible, so it needs its own show(); a hidden widget
        // would not accept the focus and the button would still act on the previous table.
        auto* edit = new QLineEdit(ui->tab_2);
        edit->setObjectName(QStringLiteral("lineEdit"));
        edit->show();
        edit->setFocus(Qt::MouseFocusReason);
        // No answerer is armed for this click. A question would block here, so the test relies on
        // the button doing nothing.
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        QCOMPARE(editor->lastFocusName(), QStringLiteral("lineEdit"));
        QVERIFY(m_boxTexts.isEmpty());
        // The same button acts on the indicator table focused last.
        focusTable(ui->tableWidget_4, 0);
        answerNextBox(QStringLiteral("Нет"));
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        QVERIFY(m_boxTexts.value(0).startsWith(QStringLiteral("Удалить индикатор")));
    }
    // ---- SNMP variables dialog ---------------------------------------------------------------

    void paramDialogSaves()
    {
        // The last argument is the variable to select: 7002 is row 1 of the pair's two variables.
        // The second dialog further down passes 0 and opens with no current row.
        MCparam dialog(m_db.get(), nullptr, nullptr, 1, 902, 801, "Fixture switch", "Fan", 7002);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка переменных мониторинга"));
        compareLabels(&dialog, {"label", "label_2"}, {"Выбор параметра", "Fixture switch -> Fan"});
        QTableWidget* table = dialog.table();
        QCOMPARE(ids(table), (QList<int>{7001, 7002}));
        QCOMPARE(table->currentRow(), 1);
        // The dialog's own type is not in the tree; the others are, with their modules and variables.
        auto* model = qobject_cast<QStandardItemModel*>(dialog.tree()->model());
        QVERIFY(model);
        // The first row is a template for a new variable. The real types with their modules and
        // variables come after it.
        QCOMPARE(model->item(0, 1)->text(), QStringLiteral("NEW"));
        QVERIFY(model->findItems("Fixture switch").isEmpty());
        QCOMPARE(model->findItems("Fixture router").size(), 1);

        screenshot(&dialog, QStringLiteral("dialog-mcparam"));
        // Quotes, a semicolon and a comment mark would break a statement put together from text,
        // so an unchanged copy in the database shows that the name went through as data.
        table->item(0, 1)->setText(QStringLiteral("It's \"quoted\"; --"));
        table->selectRow(1);
        // toolButton_2 takes the selected row, variable 7002, out of the table. Nothing is deleted
        // in the database before OK.
        QTest::mouseClick(dialog.findChild<QToolButton*>("toolButton_2"), Qt::LeftButton);
        // With the template chosen, each press of toolButton adds one new variable.
        dialog.tree()->setCurrentIndex(model->index(0, 0));
        QTest::mouseClick(dialog.findChild<QToolButton*>("toolButton"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QToolButton*>("toolButton"), Qt::LeftButton);
        // A module row copies all its variables, a type row nothing.
        const QModelIndex router = model->indexFromItem(model->findItems("Fixture router").value(0));
        dialog.tree()->setCurrentIndex(router);
        QTest::mouseClick(dialog.findChild<QToolButton*>("toolButton"), Qt::LeftButton);
        // Two variables less the removed one plus two new ones make three; the type row chosen
        // last added nothing. The module row chosen next brings in the router's single variable,
        // which makes four.
        QCOMPARE(table->rowCount(), 3);
        dialog.tree()->setCurrentIndex(model->index(0, 0, router));
        QTest::mouseClick(dialog.findChild<QToolButton*>("toolButton"), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(3, 1)->text(), QStringLiteral("Router fan"));
        // A copy has no id yet. The empty cell is what sets new rows apart from the stored ones
        // before the save.
        QCOMPARE(table->item(3, 0)->text(), QString());

        // The spy has to exist before OK is pressed, because the signal is sent while the click is
        // being handled.
        QSignalSpy changed(&dialog, &MCparam::ParamTypeChange);
        // The question comes up because a stored variable was removed from the table.
        answerNextBox(QStringLiteral("Да"));
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Внимание, некоторые переменные были удалены! \nСохранить изменения?"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), -1);
        QCOMPARE(value("select description from tb_snmp_params where param_type_id = 7001").toString(),
                 QStringLiteral("It's \"quoted\"; --"));
        QCOMPARE(count("select count(*) from tb_snmp_params where param_type_id = 7002"), 0);
        // The two rows added from the template carry its defaults: method get_2c, parameter i:0, a
        // scan step of 30 and a timeout of 1.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 801 "
                       "and description = 'Новая переменная' and method = 'get_2c' and method_param = 'i:0' "
                       "and scan_step = 30 and timeout = 1"),
                 2);
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 801 "
                       "and description = 'Router fan'"),
                 1);
        // A question answered "Нет" writes nothing.
        MCparam again(m_db.get(), nullptr, nullptr, 1, 902, 801, "Fixture switch", "Fan", 0);
        QCOMPARE(again.table()->currentRow(), -1);
        again.table()->selectRow(0);
        // Removes the first variable from the second dialog's table, so that OK has a deletion to
        // ask about.
        QTest::mouseClick(again.findChild<QToolButton*>("toolButton_2"), Qt::LeftButton);
        answerNextBox(QStringLiteral("Нет"));
        QTest::mouseClick(again.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Still four rows: 7001, the two new ones and the copied "Router fan". The removal stayed
        // in the dialog because the question was answered with no.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 801"), 4);
    }

    void paramDialogEncodings_data()
    {
        // Each row gives the stored method and parameter and the form in which they come back
        // after OK without any edit. A method without a version gets _2c, a type without a value
        // gets :0, and two empty columns get both defaults.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("methodParam");
        QTest::addColumn<QString>("savedMethod");
        QTest::addColumn<QString>("savedParam");
        QTest::newRow("get alone") << "get" << "i" << "get_2c" << "i:0";
        QTest::newRow("empty") << "" << "" << "get_2c" << "i:0";
        // The first colon separates the type from the value. The second one belongs to the value
        // and must survive.
        QTest::newRow("set v3, colons") << "set_3" << "s:12:30" << "set_3" << "s:12:30";
        // An operation and a type that the dialog does not offer leave its choices empty, and both
        // columns are then saved empty.
        QTest::newRow("unknown operation and type") << "walk_2c" << "x:1" << "" << "";
    }

    void paramDialogEncodings()
    {
        QFETCH(QString, method);
        QFETCH(QString, methodParam);
        QFETCH(QString, savedMethod);
        QFETCH(QString, savedParam);
        // Variable 7010 is changed before the dialog is built. It is the only variable of the pair
        // 902 and 802, so it is row 0 of the table.
        QVERIFY(run("update tb_snmp_params set method = ?, method_param = ? where param_type_id = 7010",
                    {method, methodParam}));
        MCparam dialog(m_db.get(), nullptr, nullptr, 0, 902, 802, "Fixture switch", "PSU", 0);
        // Reads the method as the row's widgets show it. The normal form is thus there before the
        // save, not made by it.
        QCOMPARE(MCparam::rowMethod(dialog.table(), 0), savedMethod);
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // coalesce lets a column saved as NULL and one saved as an empty string pass alike.
        QCOMPARE(value("select coalesce(method, '') from tb_snmp_params where param_type_id = 7010").toString(),
                 savedMethod);
        QCOMPARE(value("select coalesce(method_param, '') from tb_snmp_params where param_type_id = 7010").toString(),
                 savedParam);
    }

    // A table that could not be read looks like one whose rows were all removed, and removed rows
    // are deleted at OK. The dialog has to tell the two cases apart.
    void paramDialogFailedLoadKeepsVariables()
    {
        FailingLoadParam dialog(m_db.get(), nullptr, nullptr, 1, 902, 801, "Fixture switch", "Fan", 0);
        // The constructor's own load reached the database, so the dialog starts out in a good
        // state.
        QVERIFY(!dialog.loadFailed());
        // The load of the table fails (the hook takes effect once the dialog is built).
        FailingLoadParam::failTable = true;
        // Loads the table once more, this time with the hook answering null for its query.
        dialog.populateTableWidgetParam();
        FailingLoadParam::failTable = false;
        QVERIFY(dialog.loadFailed());
        QCOMPARE(dialog.table()->rowCount(), 0);
        QSignalSpy changed(&dialog, &MCparam::ParamTypeChange);
        QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
        // No answerer is armed: the refusal has to come without a question about deleted
        // variables.
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 801"), 2);
        // The refused save is logged, not dropped without a word.
        QStringList refusals;
        // The log may hold other lines as well, so only those with "not saved" are collected;
        // exactly one is expected.
        for (const QList<QVariant>& line : log)
            if (line.first().toString().contains(QLatin1String("not saved")))
                refusals << line.first().toString();
        QCOMPARE(refusals, QStringList{"SNMP variables of element type 902, module type 801 not saved: their list "
                                       "could not be read"});
    }

    // ---- variable request settings dialog ----------------------------------------------------

    void paramStatusDialog_data()
    {
        // The stored text has the form type:value, while the form offers a type list and a number
        // box. The rows show what appears for a given text and what is written when the user
        // changes only something else.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shownType");
        QTest::addColumn<int>("shownValue");
        QTest::addColumn<QString>("saved");
        QTest::newRow("integer") << "i:5" << "i" << 5 << "i:5";
        // No type chosen is saved as one blank, so an empty column comes back as a blank and a
        // blank stays as it is.
        QTest::newRow("empty") << "" << "" << 0 << " ";
        QTest::newRow("blank") << " " << "" << 0 << " ";
        QTest::newRow("type alone") << "u" << "u" << 0 << "u:0";
        // The type is not in the list and shows as empty, although its number 1 still appears in
        // the box. With no type the save writes the blank and the number is lost.
        QTest::newRow("unknown type") << "x:1" << "" << 1 << " ";
        QTest::newRow("string kept") << "s:abc" << "s" << 0 << "s:abc";
        // The number box takes the 12 up to the next colon, but the stored text is written back
        // whole since the value was not edited.
        QTest::newRow("colons kept") << "s:12:30" << "s" << 12 << "s:12:30";
        QTest::newRow("negative kept") << "i:-3" << "i" << 0 << "i:-3";
        // The number is above the box's maximum and is shown as 9999999. Like the negative value
        // shown as 0, it is written back unchanged as long as nobody edits it.
        QTest::newRow("too large kept") << "u:12345678901" << "u" << 9999999 << "u:12345678901";
    }

    void paramStatusDialog()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shownType);
        QFETCH(int, shownValue);
        QFETCH(QString, saved);
        // Takes one of the variable statuses created together with the device; "first 1" is
        // Firebird's way to ask for a single row.
        const int paramId = value("select first 1 s.param_id from tb_snmp_param_statuses s join tb_removable_elements r "
                                  "on r.re_id = s.re_id where r.host_id = ?",
                                  {m_host})
                                .toInt();
        QVERIFY(paramId > 0);
        // A timeout of 7 shows below that the dialog loaded this very row.
        QVERIFY(run("update tb_snmp_param_statuses set method_param = ?, timeout = 7 where param_id = ?", {stored, paramId}));
        MCparamstatus dialog(m_db.get(), nullptr, nullptr, paramId);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Переменная"));
        compareLabels(&dialog, {"label", "label_2", "label_3", "label_4"},
                      {"Timeout", "Retry count", "Scan step", "Method param"});
        QCOMPARE(dialog.comboBox->currentText(), shownType);
        QCOMPARE(dialog.spinBox_4->value(), shownValue);
        QCOMPARE(dialog.spinBox->value(), 7);
        // Changes the retry count, so there is something to save while the method parameter stays
        // untouched.
        dialog.spinBox_2->setValue(2);
        dialog.show();
        screenshot(&dialog, QStringLiteral("dialog-mcparamstatus"));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(value("select method_param from tb_snmp_param_statuses where param_id = ?", {paramId}).toString(), saved);
        QCOMPARE(count("select retry_count from tb_snmp_param_statuses where param_id = ?", {paramId}), 2);

        // An edit of the value replaces even a kept one.
        MCparamstatus edit(m_db.get(), nullptr, nullptr, paramId);
        // Setting type and value in the form ends the special treatment of the stored text:
        // whatever the data row had, i:4 is written.
        edit.comboBox->setCurrentText(QStringLiteral("i"));
        edit.spinBox_4->setValue(4);
        QTest::mouseClick(edit.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(value("select method_param from tb_snmp_param_statuses where param_id = ?", {paramId}).toString(),
                 QStringLiteral("i:4"));
    }
    // ---- indicator dialogs -------------------------------------------------------------------

    void unreadDialogsRefuseToSave_data()
    {
        // One row for each dialog that loads a record before it can save one. The expected texts
        // carry the id 17 that the test passes in.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("request settings") << "MCparamstatus"
                                          << "Request settings of variable instance 17 not saved: they could not be read";
        QTest::newRow("indicator variables") << "MCIndParam"
                                             << "Variables of indicator 17 not saved: its variable list could not be read";
        QTest::newRow("SNMP access") << "MCSnmpComunity" << "SNMP access of element 17 not saved: it could not be read";
        QTest::newRow("indicator script") << "MCIndicator" << "Indicator 17 not saved: its script could not be read";
    }

    void unreadDialogsRefuseToSave()
    {
        // No database answers: nothing was read, so OK writes nothing and says why.
        QFETCH(QString, dialog);
        QFETCH(QString, refusal);
        // The file lies in a directory that does not exist, so no connection can be made and the
        // queries of the dialogs fail.
        ZURVDatabase unreachable(QString(), m_dir.filePath(QStringLiteral("missing/none.fdb")),
                                 QStringLiteral("SYSDBA"), QString());
        QSignalSpy log(&unreachable, &ZURVDatabase::LogMsg);
        // Holds whichever of the four dialogs the row asks for. The button box is kept next to it,
        // since QDialog has no common access to it.
        std::unique_ptr<QDialog> opened;
        QDialogButtonBox* buttons = nullptr;
        // Builds the dialog named by the data row. Each branch hands the new dialog to opened,
        // which destroys it at the end of the test.
        if (dialog == QLatin1String("MCparamstatus")) {
            auto* d = new MCparamstatus(&unreachable, nullptr, nullptr, 17);
            // This dialog reports whether its row was read. The others are judged by the log line
            // alone.
            QVERIFY(!d->loaded());
            buttons = d->buttonBox;
            opened.reset(d);
        } else if (dialog == QLatin1String("MCIndParam")) {
            auto* d = new MCIndParam(&unreachable, nullptr, nullptr, 17, 902, "Fixture switch", "Any");
            buttons = d->buttonBox;
            opened.reset(d);
        } else if (dialog == QLatin1String("MCSnmpComunity")) {
            auto* d = new MCSnmpComunity(&unreachable, nullptr, nullptr, 17, 1);
            buttons = d->buttonBox;
            opened.reset(d);
        } else {
            auto* d = new MCIndicator(&unreachable, nullptr, nullptr, 17, QStringLiteral("Any"), 902);
            buttons = d->buttonBox;
            opened.reset(d);
        }
        opened->show();
        // No answerer waits here, so a refusal shown in a message box would block the test; it is
        // expected in the log.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QStringList refusals;
        for (const QList<QVariant>& line : log)
            if (line.first().toString().contains(QLatin1String("not saved")))
                refusals << line.first().toString();
        QCOMPARE(refusals, QStringList{refusal});
    }

    void indicatorDialogRefusalsAndAdd()
    {
        // An indicator id of -1 opens the dialog for a new indicator, and the type -1 preselects
        // no element type.
        MCIndicator dialog(m_db.get(), nullptr, nullptr, -1, QString(), -1);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавление индикатора"));
        compareLabels(&dialog, {"label", "label_4", "label_2", "label_3"},
                      {"Индикатор", "Скрипт", "Тип объекта", "Элемент замены"});
        const int typeIndex = dialog.comboBox_1->findText("Fixture switch");
        QVERIFY(typeIndex >= 0);
        // Choosing the type fills the module list. Its first entry, Fan, becomes current at once
        // and brings its two variables into the table.
        dialog.comboBox_1->setCurrentIndex(typeIndex);
        QCOMPARE(dialog.comboBox_2->currentText(), QStringLiteral("Fan"));
        QCOMPARE(dialog.tableWidget->rowCount(), 2);
        QSignalSpy changed(&dialog, &MCIndicator::IndicatorListChange);

        // No name, then no variable: each refused with its message; the dialog stays open.
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A name of two blanks passes the check for a missing name, so the next refusal is about
        // the variables.
        dialog.lineEdit->setText(QStringLiteral("  "));
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The two refusals are compared as a whole list, which also shows that no further box came
        // up.
        QCOMPARE(m_boxTexts, (QStringList{"Укажите название индикатора!", "Укажите переменные индикатора!"}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(changed.size(), 0);

        // Checks are cleared by another module; a name of blanks and a script with quotes are stored as typed.
        dialog.tableWidget->item(0, 2)->setCheckState(Qt::Checked);
        // Goes to the other module and back. The table is filled anew each time, and the tick set
        // before is gone.
        dialog.comboBox_2->setCurrentIndex(1);
        dialog.comboBox_2->setCurrentIndex(0);
        QCOMPARE(dialog.tableWidget->item(0, 2)->checkState(), Qt::Unchecked);
        dialog.tableWidget->item(0, 2)->setCheckState(Qt::Checked);
        dialog.tableWidget->item(1, 2)->setCheckState(Qt::Checked);
        // Single quotes, double quotes and backslashes in one text; it has to come back from the
        // database and into the next dialog unchanged.
        const QString script = QStringLiteral("if (v['a'] == \"b\\\\c\") return 1;");
        dialog.textEdit->setPlainText(script);
        screenshot(&dialog, QStringLiteral("dialog-mcindicator"));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        // The dialog reports the id under which it stored the indicator. The fixture ends at 603,
        // so a higher number is a new row.
        const int id = dialog.indicatorId();
        QVERIFY(id > 603);
        QCOMPARE(changed.at(0).at(0).toInt(), id);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(value("select name from tb_snmp_indicator_list where ind_type_id = ?", {id}).toString(),
                 QStringLiteral("  "));
        QCOMPARE(value("select logic from tb_snmp_indicator_list where ind_type_id = ?", {id}).toString(), script);
        QCOMPARE(count("select count(*) from tb_snmp_indicator_params where ind_type_id = ? and param_type_id in "
                       "(7001, 7002)", {id}),
                 2);

        // Edit: type preset, selection disabled, only name and script change.
        MCIndicator edit(m_db.get(), nullptr, nullptr, id, QStringLiteral("  "), 902);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Редактирование индикатора"));
        QCOMPARE(edit.comboBox_1->currentText(), QStringLiteral("Fixture switch"));
        // The choice of type and variables is fixed once the indicator exists. This dialog then
        // changes the name and the script.
        QVERIFY(!edit.comboBox_1->isEnabled() && !edit.tableWidget->isEnabled());
        QCOMPARE(edit.textEdit->toPlainText(), script);
        edit.lineEdit->setText(QStringLiteral("Fan 'pair'"));
        QTest::mouseClick(edit.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(value("select name from tb_snmp_indicator_list where ind_type_id = ?", {id}).toString(),
                 QStringLiteral("Fan 'pair'"));
        // Both links are still there after the edit: saving with the table disabled must not clear
        // them.
        QCOMPARE(count("select count(*) from tb_snmp_indicator_params where ind_type_id = ?", {id}), 2);
    }

    void indicatorVariablesDialog()
    {
        // Indicator 602 has no variables: the tree offers every variable of the type.
        MCIndParam dialog(m_db.get(), nullptr, nullptr, 602, 902, "Fixture switch", "Empty");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка индикатора"));
        compareLabels(&dialog, {"label", "label_2"}, {"Fixture switch", "Индикатор: Empty"});
        // The buttons have to be reachable both as members and by object name, and both ways must
        // lead to the same widget.
        QCOMPARE(dialog.findChild<QToolButton*>(QStringLiteral("toolButton")), dialog.toolButton);
        QCOMPARE(dialog.findChild<QToolButton*>(QStringLiteral("toolButton_2")), dialog.toolButton_2);
        QAbstractItemModel* model = dialog.treeView->model();
        // One top-level row for each module type of 902 that has variables left to offer: Fan and
        // PSU.
        QCOMPARE(model->rowCount(), 2);
        // ">" with nothing chosen changes nothing.
        QTest::mouseClick(dialog.toolButton, Qt::LeftButton);
        // The click with no current tree row is expected to add nothing and to raise no error box.
        QCOMPARE(dialog.tableWidget->rowCount(), 0);
        // ">" on the module "Fan" takes both its variables and removes the module from the tree.
        dialog.treeView->setCurrentIndex(model->index(0, 0));
        QTest::mouseClick(dialog.toolButton, Qt::LeftButton);
        // Choosing a module row moves all its variables in one step. In the tree Fan had nothing
        // left to offer, so its row went as well.
        QCOMPARE(ids(dialog.tableWidget), (QList<int>{7001, 7002}));
        QCOMPARE(dialog.treeView->model()->rowCount(), 1);
        // "<" puts one back into the rebuilt tree.
        dialog.tableWidget->selectRow(1);
        QTest::mouseClick(dialog.toolButton_2, Qt::LeftButton);
        QCOMPARE(ids(dialog.tableWidget), (QList<int>{7001}));
        // The tree is rebuilt after a move, so the model is fetched again; the pointer taken
        // earlier may no longer be the one in use.
        model = dialog.treeView->model();
        QCOMPARE(model->rowCount(), 2);
        // Fan is back with a single child, since 7001 is still in the table. Column 3 of a child
        // holds the variable's id.
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
        QCOMPARE(model->index(0, 3, model->index(0, 0)).data().toString(), QStringLiteral("7002"));
        // A variable row of the other module.
        dialog.treeView->setCurrentIndex(model->index(0, 0, model->index(1, 0)));
        // PSU is the second module row and 7010 its only child, so the table then holds variables
        // of two modules.
        QTest::mouseClick(dialog.toolButton, Qt::LeftButton);
        QCOMPARE(ids(dialog.tableWidget), (QList<int>{7001, 7010}));
        screenshot(&dialog, QStringLiteral("dialog-mcindparam"));
        QSignalSpy changed(&dialog, &MCIndParam::IndParamChange);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        // The first count shows that both variables are linked, and the second that nothing else
        // is.
        QCOMPARE(count("select count(*) from tb_snmp_indicator_params where ind_type_id = 602 and param_type_id in "
                       "(7001, 7010)"),
                 2);
        QCOMPARE(count("select count(*) from tb_snmp_indicator_params where ind_type_id = 602"), 2);
    }

    void editorOpensIndicatorDialogForRowType()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(2);
        QTableWidget* inds = ui->tableWidget_4;
        // Indicator 601 has one row for each of two types. rowOfId() would return the first of
        // them, so the row is looked up by id and type name together.
        int routerRow = -1;
        for (int r = 0; r < inds->rowCount(); ++r)
            if (inds->item(r, 0)->text() == "601" && inds->item(r, 2)->text() == "Fixture router")
                routerRow = r;
        QVERIFY(routerRow >= 0);
        focusTable(inds, routerRow);
        QString presetType;
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        // Runs inside the dialog: notes the preset type, changes the name and presses OK, so the
        // click on the edit button below can return.
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto* dialog = qobject_cast<MCIndicator*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            presetType = dialog->comboBox_1->currentText();
            dialog->lineEdit->setText(QStringLiteral("Temperature 2"));
            QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        timer->start();
        // Blocks until the timer has closed the dialog. By then the indicator table has been
        // filled again.
        QTest::mouseClick(ui->pushButton_5, Qt::LeftButton);
        // The same indicator can be opened under another type, so the preset must come from the
        // chosen row and not from the id.
        QCOMPARE(presetType, QStringLiteral("Fixture router"));
        // The refilled table selects the saved indicator and has the focus.
        QCOMPARE(inds->item(inds->currentRow(), 1)->text(), QStringLiteral("Temperature 2"));
        QCOMPARE(inds->item(inds->currentRow(), 0)->text(), QStringLiteral("601"));
    }
    // ---- script highlighter (no database needed, but cheap) ----------------------------------

    void highlighter_data()
    {
        // A colour of -1 means that the fragment is expected without any foreground colour, in
        // which case its weight is not checked either.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("bold");
        // Shared by most rows, so each of them tests its own rule next to the others in one line.
        const QString line = QStringLiteral("if ($a > 10) returnINDStatus(IND, 'ok');");
        QTest::newRow("if") << line << "if" << int(Qt::darkBlue) << true;
        QTest::newRow("variable") << line << "$a" << int(Qt::darkMagenta) << true;
        QTest::newRow("operator") << line << ">" << int(Qt::black) << true;
        QTest::newRow("or operator") << "$a || $b" << "||" << int(Qt::black) << true;
        // A single bar stays plain, while the double bar in the row before counts as an operator.
        QTest::newRow("single bar plain") << "a | b" << "|" << -1 << false;
        QTest::newRow("keyword") << line << "IND" << int(Qt::red) << true;
        QTest::newRow("string") << line << "'ok'" << int(Qt::darkGreen) << false;
        QTest::newRow("function") << line << "returnINDStatus" << int(Qt::blue) << false;
        QTest::newRow("digits plain") << line << "10" << -1 << false;
        // Keywords are coloured wherever their letters occur, so the first three letters of INDEX
        // are marked too.
        QTest::newRow("inside word") << "INDEX" << "IND" << int(Qt::red) << true;
        QTest::newRow("time stamp") << "12:30:45,123 x" << "12:30:45,123 " << int(Qt::darkGray) << false;
        // The same digits after a leading x are not taken for a time stamp: the stamp counts at
        // the start of the line only.
        QTest::newRow("no stamp later") << "x 12:30:45,123 y" << "12" << -1 << false;
        QTest::newRow("sip") << "to sip:100@10.0.0.1:5060 now" << "sip:100@10.0.0.1:5060" << int(Qt::darkGreen) << true;
        QTest::newRow("block comment") << "a /* if $b */ c" << "/* if $b */" << int(Qt::darkGray) << false;
        // Inside a line comment a quoted text keeps the colour of a string. A block comment, in
        // the row before, covers everything in it.
        QTest::newRow("line comment keeps strings") << "// IND 'x'" << "'x'" << int(Qt::darkGreen) << false;
    }

    void highlighter()
    {
        QFETCH(QString, text);
        QFETCH(QString, fragment);
        QFETCH(int, colour);
        QFETCH(bool, bold);
        QTextDocument document;
        auto* highlighter = new SourceHighlighter(&document);
        document.setPlainText(text);
        // Formats the document at once, so the ranges can be read below without running the event
        // loop.
        highlighter->rehighlight();
        const QTextBlock block = document.firstBlock();
        // The last occurrence is meant. In the shared line the letters IND come first inside
        // returnINDStatus, which has the function colour, and then as an argument, which has the
        // keyword colour.
        const int start = text.lastIndexOf(fragment);
        QVERIFY(start >= 0);
        const auto formats = block.layout()->formats();
        // Each character of the fragment is checked, so a rule that colours just part of it fails.
        for (int i = start; i < start + fragment.size(); ++i) {
            QTextCharFormat at;
            // The ranges cover stretches of the line. The loop keeps the last one that contains
            // position i, or an empty format if there is none.
            for (const QTextLayout::FormatRange& r : formats)
                if (i >= r.start && i < r.start + r.length)
                    at = r.format;
            if (colour < 0) {
                QVERIFY2(!at.hasProperty(QTextFormat::ForegroundBrush), qPrintable(QString::number(i)));
                continue;
            }
            QCOMPARE(at.foreground().color(), QColor(Qt::GlobalColor(colour)));
            QCOMPARE(at.fontWeight() == QFont::Bold, bold);
        }
    }

    // A block comment that runs over a line end has to be carried from one text block to the next
    // through the user state of the block.
    void highlighterOpenComment()
    {
        QTextDocument document;
        auto* highlighter = new SourceHighlighter(&document);
        document.setPlainText(QStringLiteral("a /* open\nIND $x\nend */ IND"));
        highlighter->rehighlight();
        const QTextBlock second = document.firstBlock().next();
        // State 1 says that the block ends inside an open comment. The middle line has no comment
        // marks of its own and takes this from the line before.
        QCOMPARE(second.userState(), 1);
        const auto formats = second.layout()->formats();
        QVERIFY(!formats.isEmpty());
        // The variable and the keyword in the middle line have to be grey like the rest, so no
        // other rule may colour them.
        for (const QTextLayout::FormatRange& r : formats)
            QCOMPARE(r.format.foreground().color(), QColor(Qt::darkGray));
        // The comment closes in the third line, and its state goes back to 0.
        QCOMPARE(second.next().userState(), 0);
    }
    // ---- module type dialog ------------------------------------------------------------------

    void moduleDialogNewCopyExisting()
    {
        // New: a name equal to an existing one in other letter case is refused.
        {
            // The fourth argument is the element type that receives the module, here 903, which
            // starts without any.
            MCREitem dialog(m_db.get(), nullptr, 0, 903, "Fixture fixed", 0, QString(), QString(), 0, 0);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавление элемента замены: Fixture fixed"));
            screenshot(&dialog, QStringLiteral("dialog-mcreitem"));
            dialog.lineEdit->setText(QStringLiteral("fAN"));
            answerNextBox(QStringLiteral("OK"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(m_boxTexts.value(0), QStringLiteral("Недопустимое название элемента замены!"));
            QVERIFY(dialog.isVisible());
            dialog.lineEdit->setText(QStringLiteral("Board 'A'"));
            dialog.lineEdit_2->setText(QStringLiteral("brd_#"));
            // The amount is no number and is stored as 0, which the query below expects next to
            // place 2.
            dialog.lineEdit_3->setText(QStringLiteral("x"));
            dialog.lineEdit_4->setText(QStringLiteral("2"));
            QSignalSpy changed(&dialog, &MCREitem::RemElementTypeChange);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(changed.size(), 1);
            QCOMPARE(count("select count(*) from tb_sys_element_complect c join tb_removable_element_types t on "
                           "t.re_type_id = c.re_type_id where c.se_type_id = 903 and t.re_type_desc = ? "
                           "and t.signature = 'brd_#' and c.amount = 0 and c.place = 2",
                           {QStringLiteral("Board 'A'")}),
                     1);
        }
        // Copy: the chosen pair's variables come along under a new module type.
        {
            MCREitem dialog(m_db.get(), nullptr, 0, 903, "Fixture fixed", 0, QString(), QString(), 0, 0);
            dialog.show();
            // Heights are compared with the one before the panel opened, because the total height
            // depends on fonts and style. Opening the tree panel adds 444 pixels.
            const int before = dialog.height();
            dialog.radioButton2->click();
            QCOMPARE(dialog.height(), before + 444);
            QAbstractItemModel* model = dialog.TreeViewRE->model();
            // Top-level rows are module types, and the match is on the visible name. An unknown
            // name gives an invalid index, which the next check catches.
            const QModelIndex fan = model->match(model->index(0, 0), Qt::DisplayRole, "Fan", 1, Qt::MatchExactly).value(0);
            QVERIFY(fan.isValid());
            QModelIndex pair;
            // Below a module type stand the element types that hold it, with their id in column 2.
            // Fan is held by 901 and 902, and their variables differ, so the right one has to be
            // picked.
            for (int r = 0; r < model->rowCount(fan); ++r)
                if (model->index(r, 2, fan).data().toInt() == 902)
                    pair = model->index(r, 0, fan);
            QVERIFY(pair.isValid());
            dialog.TreeViewRE->setCurrentIndex(pair);
            // The copy gets its name from the chosen module type plus a suffix, so it does not
            // collide with the name already there.
            QCOMPARE(dialog.lineEdit->text(), QStringLiteral("Fan - copy"));
            QCOMPARE(dialog.tableWidget->rowCount(), 2);
            // Existing shows the chosen type's own name; the panel stays; new hides it, copy shows it again.
            dialog.radioButton3->click();
            QCOMPARE(dialog.lineEdit->text(), QStringLiteral("Fan"));
            QCOMPARE(dialog.height(), before + 444);
            // The new type starts from an empty name. The choice in the tree is not lost by this:
            // going back to copy brings its proposal again.
            dialog.radioButton1->click();
            QCOMPARE(dialog.height(), before);
            QVERIFY(dialog.lineEdit->text().isEmpty());
            dialog.radioButton2->click();
            QCOMPARE(dialog.height(), before + 444);
            QCOMPARE(dialog.lineEdit->text(), QStringLiteral("Fan - copy"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            const int copy = dialog.moduleTypeId();
            QVERIFY(copy > 802);
            // Both Fan variables of type 902 now exist a second time under type 903 and the new
            // module type.
            QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 903 and re_type_id = ?", {copy}), 2);
        }
        // Existing: requires a chosen module type; then binds it and copies the pair's variables.
        {
            MCREitem dialog(m_db.get(), nullptr, 0, 903, "Fixture fixed", 0, QString(), QString(), 0, 0);
            dialog.show();
            dialog.radioButton3->click();
            QVERIFY(!dialog.lineEdit->isEnabled());
            // The first block left its refusal in the list, and value(0) below must be the new
            // one.
            m_boxTexts.clear();
            answerNextBox(QStringLiteral("OK"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(m_boxTexts.value(0), QStringLiteral("Выберите элемент замены!"));
            QVERIFY(dialog.isVisible());
            QAbstractItemModel* model = dialog.TreeViewRE->model();
            const QModelIndex psu = model->match(model->index(0, 0), Qt::DisplayRole, "PSU", 1, Qt::MatchExactly).value(0);
            // In this database PSU belongs to type 902, so its first child is that pair, with
            // variable 7010.
            dialog.TreeViewRE->setCurrentIndex(model->index(0, 0, psu));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(dialog.moduleTypeId(), 802);
            QCOMPARE(count("select count(*) from tb_sys_element_complect where se_type_id = 903 and re_type_id = 802"), 1);
            QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 903 and re_type_id = 802"), 1);
        }
        // Edit: no name check; name, signature, amount and place stored.
        {
            MCREitem dialog(m_db.get(), nullptr, 1, 902, "Fixture switch", 802, "PSU", "psu", 1, 1);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Редактирование элемента замены: Fixture switch"));
            QVERIFY(dialog.frame->isHidden());
            // The first activation lifts the dialog by half the tree panel, later ones leave it.
            const QPoint at = dialog.pos();
            // The dialog is not shown in this block, so the activation is sent by hand. The shift
            // of 222 is half of the 444 pixels of the panel.
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&dialog, &activate);
            QCOMPARE(dialog.pos(), at - QPoint(0, 222));
            QCoreApplication::sendEvent(&dialog, &activate);
            QCOMPARE(dialog.pos(), at - QPoint(0, 222));
            QCOMPARE(dialog.lineEdit->text(), QStringLiteral("PSU"));
            // The name of another module type is accepted here; the check for duplicates belongs
            // to the creation of new ones.
            dialog.lineEdit->setText(QStringLiteral("Fan"));
            dialog.lineEdit_3->setText(QStringLiteral("4"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(value("select re_type_desc from tb_removable_element_types where re_type_id = 802").toString(),
                     QStringLiteral("Fan"));
            QCOMPARE(count("select amount from tb_sys_element_complect where se_type_id = 902 and re_type_id = 802"), 4);
        }
    }

    // ---- element type dialog -----------------------------------------------------------------

    void typeDialogFromEditor()
    {
        // Stored icon bytes that are no image survive an edit of the name.
        const QByteArray garbage("\x01\x02 not an image", 16);
        QVERIFY(run("update tb_sys_element_types set se_type_icon = ? where se_type_id = 902", {garbage}));
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        // With the focus in the type table, the add button opens the dialog for an element type.
        focusTable(ui->tableWidget_1, 0);
        const QString name = QStringLiteral("Gateway \"A\" 'b'");
        const QString script = QStringLiteral("if ($a > 1) returnINDStatus(IND, 'x'); // \"q\"");
        QString title;
        // The capture by reference works because pressButton() below returns only after the dialog
        // has closed, while the locals are still in scope.
        onNextModal<MCcomplect>([&](MCcomplect* d) {
            title = d->windowTitle();
            d->lineEdit->setText(name);
            d->textEdit->setPlainText(script);
            d->checkBox->setChecked(true);
            d->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        pressButton(ui->pushButton);
        QCOMPARE(title, QStringLiteral("Добавление типа объекта"));
        // The new id is looked up by the name. The name contains both kinds of quotes, so finding
        // it also shows that it was stored as typed.
        const int added = value("select se_type_id from tb_sys_element_types where se_type_desc = ?", {name}).toInt();
        QVERIFY(added > 903);
        QCOMPARE(value("select logic_text from tb_snmp_logic where se_type_id = ?", {added}).toString(), script);
        QCOMPARE(count("select se_type_access from tb_sys_element_types where se_type_id = ?", {added}), 1);
        QVERIFY(rowOfId(ui->tableWidget_1, added) >= 0);
        // The live tree of the monitoring tab follows the new type at once.
        QCOMPARE(childWithId(ui->treeView_3->model(), QModelIndex(), QString::number(added)).data().toString(), name);

        // After the modal dialog has closed, the editor must be active again before a focus change
        // can count.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        focusTable(ui->tableWidget_1, rowOfId(ui->tableWidget_1, 902));
        QString idText;
        onNextModal<MCcomplect>([&](MCcomplect* d) {
            title = d->windowTitle();
            idText = d->lineEdit_4->text();
            d->lineEdit->setText(QStringLiteral("Fixture switch 2"));
            d->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        pressButton(ui->pushButton_2);
        QCOMPARE(title, QStringLiteral("Редактирование типа объекта"));
        QCOMPARE(idText, QStringLiteral("902"));
        // Renaming must write back the stored picture bytes as they are, even though no picture
        // can be made from them.
        QCOMPARE(value("select se_type_icon from tb_sys_element_types where se_type_id = 902").toByteArray(), garbage);
        QCOMPARE(ui->tableWidget_1->item(rowOfId(ui->tableWidget_1, 902), 1)->text(), QStringLiteral("Fixture switch 2"));
        QCOMPARE(childWithId(ui->treeView_3->model(), QModelIndex(), QStringLiteral("902")).data().toString(),
                 QStringLiteral("Fixture switch 2"));
        ui->tabWidget_1->setCurrentIndex(0);
        // Looked up again in the current model, since the tree was rebuilt when the type changed.
        const QModelIndex renamed = childWithId(ui->treeView_3->model(), QModelIndex(), QStringLiteral("902"));
        ui->treeView_3->setCurrentIndex(renamed);
        ui->treeView_3->scrollTo(renamed, QAbstractItemView::PositionAtCenter);
        ui->treeView_3->horizontalScrollBar()->setValue(0);
        screenshot(editor.get(), QStringLiteral("editor-live-tree-after-rename"));
    }

    void typeDialogNewWithPicture()
    {
        // A picture of 80 by 40 in JPEG form. The database should hold it afterwards as a PNG of
        // 50 by 50.
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString jpeg = QDir(m_dir.path()).filePath(QStringLiteral("icon.jpg"));
        QVERIFY(image.save(jpeg, "JPEG"));
        // The name ends in .png but the content is plain text, so the file must be judged by its
        // content.
        const QString text = QDir(m_dir.path()).filePath(QStringLiteral("notes.png"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
        f.close();

        // Type -1 opens the dialog for a new type, which has no id to show.
        PickingTypeDialog dialog(m_db.get(), nullptr, -1);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавление типа объекта"));
        QVERIFY(dialog.lineEdit_4->text().isEmpty());
        QVERIFY(dialog.tableWidget_1->isHidden());
        QVERIFY(dialog.label_3->isHidden());
        // The range table is hidden for this type but has its 25 empty rows all the same.
        QCOMPARE(dialog.tableWidget_1->rowCount(), 25);
        QCOMPARE(dialog.pushButton->toolTip(), QStringLiteral("Выбор изображения"));
        dialog.file = jpeg;
        QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
        QVERIFY(!dialog.pushButton->icon().isNull());
        // A file that is no image leaves the chosen picture in place.
        dialog.file = text;
        QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
        QVERIFY(!dialog.pushButton->icon().isNull());
        dialog.lineEdit->setText(QStringLiteral("Camera"));
        dialog.textEdit->setPlainText(QStringLiteral("/* start */\nif (VALUE > 3 || $a == 1) returnINDStatus(IND, 2);"));
        screenshot(&dialog, QStringLiteral("dialog-mccomplect"));
        QSignalSpy changed(&dialog, &MCcomplect::SysElementTypeChange);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!dialog.isVisible());
        const int id = dialog.typeId();
        QVERIFY(id > 903);
        QCOMPARE(value("select se_type_desc from tb_sys_element_types where se_type_id = ?", {id}).toString(),
                 QStringLiteral("Camera"));
        QCOMPARE(count("select se_type_access from tb_sys_element_types where se_type_id = ?", {id}), 0);
        QImage stored;
        // Read strictly as PNG, so a JPEG stored as it was chosen would fail here.
        QVERIFY(stored.loadFromData(
            value("select se_type_icon from tb_sys_element_types where se_type_id = ?", {id}).toByteArray(), "PNG"));
        QCOMPARE(stored.size(), QSize(50, 50));
        // JPEG does not keep colours exactly, so the middle pixel is checked against limits and
        // not for pure blue.
        QVERIFY(qBlue(stored.pixel(25, 25)) > 200 && qRed(stored.pixel(25, 25)) < 60);
        // The empty rows of the hidden table must not be stored as ranges.
        QVERIFY(ranges(id).isEmpty());
    }

    void typeDialogClearPictureAndCancel()
    {
        // Type 901 has no P7 hardware id: its stored range is loaded into the hidden table and kept.
        QVERIFY(run("insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (901, '10.3.3.1', '10.3.3.8')"));
        // Kept to compare with after the cancelled dialog, byte by byte.
        const QByteArray red = value("select se_type_icon from tb_sys_element_types where se_type_id = 901").toByteArray();
        {
            PickingTypeDialog dialog(m_db.get(), nullptr, 901);
            dialog.show();
            QVERIFY(dialog.checkBox->isChecked());
            QVERIFY(!dialog.pushButton->icon().isNull());
            QCOMPARE(dialog.pushButton->iconSize(), QSize(50, 50));
            QVERIFY(dialog.tableWidget_1->isHidden());
            dialog.lineEdit->setText(QStringLiteral("Changed"));
            // Called by name through the meta-object system. If the slot is renamed this still
            // compiles, and the mistake shows as a warning at run time and a failed check.
            QMetaObject::invokeMethod(&dialog, "onImageClear");
            QSignalSpy changed(&dialog, &MCcomplect::SysElementTypeChange);
            // Name and picture were both changed in the dialog; after Cancel the database must
            // have the old ones and no signal may be sent.
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            QCOMPARE(changed.size(), 0);
            QCOMPARE(value("select se_type_desc from tb_sys_element_types where se_type_id = 901").toString(),
                     QStringLiteral("Fixture router"));
            QCOMPARE(value("select se_type_icon from tb_sys_element_types where se_type_id = 901").toByteArray(), red);
        }
        {
            PickingTypeDialog dialog(m_db.get(), nullptr, 901);
            dialog.show();
            // The first column holds the address without its last number. The two ends of the
            // range are in the columns after it.
            QCOMPARE(dialog.tableWidget_1->item(0, 0)->text(), QStringLiteral("10.3.3"));
            QMetaObject::invokeMethod(&dialog, "onImageClear");
            QVERIFY(dialog.pushButton->icon().isNull());
            dialog.checkBox->setChecked(false);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // A cleared picture is stored as an empty or NULL column, and toByteArray() reads both
            // as empty.
            QVERIFY(value("select se_type_icon from tb_sys_element_types where se_type_id = 901").toByteArray().isEmpty());
            QCOMPARE(count("select se_type_access from tb_sys_element_types where se_type_id = 901"), 0);
            // OK saves the hidden table too, so the range has to come through unchanged although
            // the user could not see it.
            QCOMPARE(ranges(901), QStringList{QStringLiteral("10.3.3.1-10.3.3.8")});
        }
    }

    void typeDialogRanges_data()
    {
        QTest::addColumn<QStringList>("rows"); // subnet|min|max per range row
        // The text expected from the dialog's parser: minimum and maximum of each row in turn,
        // each followed by a comma. An empty text marks a row of data that the dialog has to
        // refuse.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("two ranges") << QStringList{"10.0.5|1|20", "10.0.6|7|7"}
                                    << "10.0.5.1,10.0.5.20,10.0.6.7,10.0.6.7,"
                                    << QStringList{"10.0.5.1-10.0.5.20", "10.0.6.7-10.0.6.7"};
        QTest::newRow("leading zeros as typed") << QStringList{"10.0.5|007|9"} << "10.0.5.007,10.0.5.9,"
                                                << QStringList{"10.0.5.007-10.0.5.9"};
        // The row without a minimum leaves an empty entry in the list and is not stored, while the
        // range after it still is.
        QTest::newRow("max only, then a range") << QStringList{"10.0.5||9", "10.0.6|1|2"}
                                                << ",10.0.5.9,10.0.6.1,10.0.6.2,"
                                                << QStringList{"10.0.6.1-10.0.6.2"};
        // The first column is put in front of the last number as it stands, so a short subnet
        // gives a shorter text and is not refused.
        QTest::newRow("incomplete subnet") << QStringList{"10.1|5|6"} << "10.1.5,10.1.6,"
                                           << QStringList{"10.1.5-10.1.6"};
        QTest::newRow("empty subnet") << QStringList{"|5|6"} << ".5,.6," << QStringList{".5-.6"};
        // These three are refused as a whole: the ends are in the wrong order, the maximum is
        // missing, or a subnet number is above 255.
        QTest::newRow("min above max") << QStringList{"10.0.5|20|10"} << QString() << QStringList();
        QTest::newRow("min without max") << QStringList{"10.0.5|5|"} << QString() << QStringList();
        QTest::newRow("bad subnet") << QStringList{"10.0.256|1|2"} << QString() << QStringList();
    }

    void typeDialogRanges()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, list);
        QFETCH(QStringList, stored);
        // A row in this table for type 902 is what makes the dialog show its range table. Type 901
        // in the previous test has none and keeps it hidden.
        QVERIFY(run("insert into tb_p7_system_elements (p7_hard_id, se_type_id) values (77, 902)"));
        QVERIFY(run("insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (902, '10.0.4.1', '10.0.4.9')"));
        MCcomplect dialog(m_db.get(), nullptr, 902);
        dialog.show();
        QVERIFY(dialog.tableWidget_1->isVisible());
        // One stored range plus 25 empty rows for new ones.
        QCOMPARE(dialog.tableWidget_1->rowCount(), 26);
        QCOMPARE(dialog.tableWidget_1->item(0, 1)->text(), QStringLiteral("1"));
        if (QTest::currentDataTag() == QLatin1String("two ranges"))
            screenshot(&dialog, QStringLiteral("dialog-mccomplect-ranges"));
        // The first column takes 55 percent of the table's width, cut down to whole pixels.
        QCOMPARE(dialog.tableWidget_1->columnWidth(0), int(dialog.tableWidget_1->width() * 0.55));
        // Row 0 holds the stored range, so the test's rows start at row 1. Each text is split at
        // the bars into subnet, minimum and maximum.
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows.at(i).split(QLatin1Char('|'));
            for (int c = 0; c < 3; ++c)
                setCell(dialog.tableWidget_1, i + 1, c, cells.at(c));
        }
        const bool valid = !list.isEmpty();
        if (valid) {
            // The parser is called through the meta-object system and returns the list for the
            // whole table, so the stored range comes first.
            QString parsed;
            QMetaObject::invokeMethod(&dialog, "parse_tableWidget_1", Q_RETURN_ARG(QString, parsed));
            QCOMPARE(parsed, QStringLiteral("10.0.4.1,10.0.4.9,") + list);
        }
        // Armed for the valid rows too: an unexpected box is then answered and shows up in
        // m_boxTexts, and does not block the test. Without a box, cleanup() removes the timer.
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        if (valid) {
            QVERIFY(m_boxTexts.isEmpty());
            QVERIFY(!dialog.isVisible());
            // The stored range stays next to the new ones. Both sides are sorted, as ranges()
            // sorts its result.
            QStringList expected = QStringList{QStringLiteral("10.0.4.1-10.0.4.9")} + stored;
            expected.sort();
            QCOMPARE(ranges(902), expected);
        } else {
            QTRY_COMPARE(m_boxTexts.value(0), QStringLiteral("Некорректные данные ip-диапазонов!"));
            QVERIFY(dialog.isVisible());
            // A refusal must leave the stored ranges alone, so no old row may be deleted before
            // the input has been checked.
            QCOMPARE(ranges(902), QStringList{QStringLiteral("10.0.4.1-10.0.4.9")});
            dialog.reject();
        }
    }

    void rangeEditors_data()
    {
        // Feeds the validators of the two cell editors directly. Intermediate means that the text
        // may be typed but is not complete yet, while invalid text is not accepted as it is typed.
        QTest::addColumn<bool>("subnet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("octet 007") << false << "007" << int(QValidator::Acceptable);
        QTest::newRow("octet 255") << false << "255" << int(QValidator::Acceptable);
        QTest::newRow("octet 256") << false << "256" << int(QValidator::Invalid);
        QTest::newRow("subnet") << true << "192.168.12" << int(QValidator::Acceptable);
        QTest::newRow("subnet prefix") << true << "10.1" << int(QValidator::Intermediate);
        QTest::newRow("four octets") << true << "10.1.2.3" << int(QValidator::Invalid);
        QTest::newRow("letters") << true << "10.a" << int(QValidator::Invalid);
    }

    void rangeEditors()
    {
        QFETCH(bool, subnet);
        QFETCH(QString, text);
        QFETCH(int, state);
        QWidget parent;
        Delegate_IP_Net net;
        Delegate_IP_Num num;
        // Both delegates ignore style option and index here, so empty ones are passed. The editor
        // belongs to the parent widget and goes with it.
        QWidget* editor = subnet ? net.createEditor(&parent, {}, {}) : num.createEditor(&parent, {}, {});
        auto* line = qobject_cast<QLineEdit*>(editor);
        QVERIFY(line && !line->hasFrame());
        // validate() takes the cursor position by reference, so it needs a variable.
        int pos = 0;
        QCOMPARE(int(line->validator()->validate(text, pos)), state);
    }

    // ---- module type dialog with element type tree -------------------------------------------

    void moduleItemDialogAdd()
    {
        // A free module type, held by no element type.
        QVERIFY(run("insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (803, 'Spare', 'sp')"));
        // Opens the dialog to add a module type to element type 903. That type is left out of the
        // tree, as it cannot be its own source.
        MCitem dialog(m_db.get(), nullptr, nullptr, 0, 903, 0, QString(), QString(), 1, 0);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавление элемента замены"));
        QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("0"));
        compareLabels(&dialog, {"label", "label_3", "label_2", "label_5", "label_4"},
                      {"Название", "ID", "Сигнатура", "Количество / Расположение", "Выбор элемента замены"});
        QAbstractItemModel* model = dialog.TreeViewRE->model();
        // Collects the names of the top-level rows: the element types, and at the end a group for
        // module types that no element type holds.
        QStringList top;
        for (int r = 0; r < model->rowCount(); ++r)
            top << model->index(r, 0).data().toString();
        QVERIFY(!top.contains(QStringLiteral("Fixture fixed")));
        QVERIFY(top.contains(QStringLiteral("Fixture switch")) && top.contains(QStringLiteral("Fixture router")));
        QCOMPARE(top.last(), QStringLiteral("Свободные элементы"));
        const QModelIndex freeRow = model->index(model->rowCount() - 1, 0);
        QVERIFY(!model->match(model->index(0, 0, freeRow), Qt::DisplayRole, "Spare", 1, Qt::MatchExactly).isEmpty());
        const QModelIndex switchRow = model->match(model->index(0, 0), Qt::DisplayRole, "Fixture switch", 1,
                                                   Qt::MatchExactly).value(0);
        // Below an element type stand its module types; 902 has Fan and PSU.
        QCOMPARE(model->rowCount(switchRow), 2);

        // A top-level row: "NEW" on green, its text as description, empty signature.
        dialog.TreeViewRE->setCurrentIndex(switchRow);
        QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("NEW"));
        QVERIFY(dialog.lineEdit_3->styleSheet().contains("94,252,54"));
        QCOMPARE(dialog.lineEdit->text(), QStringLiteral("Fixture switch"));
        QVERIFY(dialog.lineEdit_2->text().isEmpty());
        // A module type row: its id on white, its variables and the types holding it.
        const QModelIndex fan = model->index(0, 0, switchRow);
        dialog.TreeViewRE->setCurrentIndex(fan);
        QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("801"));
        QVERIFY(dialog.lineEdit_3->styleSheet().contains("255,255,255"));
        QCOMPARE(dialog.lineEdit_2->text(), QStringLiteral("fan_#"));
        // Two variables belong to the pair 902 and 801. The second table also has two rows, since
        // 901 and 902 both hold module type 801.
        QCOMPARE(dialog.tableWidget->rowCount(), 2);
        QCOMPARE(dialog.tableWidget_2->rowCount(), 2);
        screenshot(&dialog, QStringLiteral("dialog-mcitem"));

        // A key released in the description makes a new module type; the chosen pair's variables are copied.
        dialog.checkBox->setChecked(true);
        dialog.lineEdit->setFocus();
        // Typed as keys because the release of a key is what the dialog reacts to. The text is
        // appended to "Fan", and from then on the dialog treats it as a new module type.
        QTest::keyClicks(dialog.lineEdit, QStringLiteral(" 'B'"));
        QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("NEW"));
        dialog.lineEdit_4->setText(QStringLiteral("3"));
        QSignalSpy changed(&dialog, &MCitem::RemElementTypeChange);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().value(0).toInt(), -1);
        const int created = dialog.moduleTypeId();
        QVERIFY(created > 803);
        QCOMPARE(value("select re_type_desc from tb_removable_element_types where re_type_id = ?", {created}).toString(),
                 QStringLiteral("Fan 'B'"));
        QCOMPARE(count("select amount from tb_sys_element_complect where se_type_id = 903 and re_type_id = ?", {created}), 3);
        // Copies of 7001 and 7002. They came along because the check box was ticked; the next test
        // leaves it alone and gets none.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 903 and re_type_id = ?", {created}), 2);
    }

    void moduleItemDialogExistingAndEdit()
    {
        // Linking an existing module type; the quantity goes as typed.
        {
            MCitem dialog(m_db.get(), nullptr, nullptr, 0, 903, 0, QString(), QString(), 0, 0);
            QAbstractItemModel* model = dialog.TreeViewRE->model();
            const QModelIndex switchRow = model->match(model->index(0, 0), Qt::DisplayRole, "Fixture switch", 1,
                                                       Qt::MatchExactly).value(0);
            // The second module row under type 902 is 802, and its id in the field means that the
            // existing type will be linked.
            dialog.TreeViewRE->setCurrentIndex(model->index(1, 0, switchRow));
            QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("802"));
            dialog.show();
            dialog.lineEdit_4->setText(QStringLiteral("2"));
            QSignalSpy changed(&dialog, &MCitem::RemElementTypeChange);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(changed.size(), 1);
            QCOMPARE(dialog.moduleTypeId(), 802);
            QCOMPARE(count("select amount from tb_sys_element_complect where se_type_id = 903 and re_type_id = 802"), 2);
            // The link alone was made: without the tick no variables are copied.
            QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 903"), 0);
        }
        // Edit look: fields only, 140 pixels high; a quantity that is no number is stored as 0.
        {
            MCitem dialog(m_db.get(), nullptr, nullptr, 1, 902, 802, QStringLiteral("PSU"), QStringLiteral("psu"), 1, 1);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Редактирование элемента замены"));
            QCOMPARE(dialog.height(), 140);
            QVERIFY(dialog.TreeViewRE->isHidden() && dialog.tabWidget->isHidden());
            QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("802"));
            screenshot(&dialog, QStringLiteral("dialog-mcitem-edit"));
            dialog.lineEdit->setText(QStringLiteral("PSU \"main\""));
            dialog.lineEdit_4->setText(QStringLiteral("many"));
            dialog.lineEdit_5->setText(QStringLiteral("4"));
            // A key without text is released in the description. In edit mode the id must stay 802
            // and not turn into a new type.
            QTest::keyClick(dialog.lineEdit, Qt::Key_End);
            QCOMPARE(dialog.lineEdit_3->text(), QStringLiteral("802"));
            QSignalSpy changed(&dialog, &MCitem::RemElementTypeChange);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(changed.size(), 1);
            QCOMPARE(value("select re_type_desc from tb_removable_element_types where re_type_id = 802").toString(),
                     QStringLiteral("PSU \"main\""));
            QCOMPARE(count("select amount from tb_sys_element_complect where se_type_id = 902 and re_type_id = 802"), 0);
            QCOMPARE(count("select place from tb_sys_element_complect where se_type_id = 902 and re_type_id = 802"), 4);
        }
    }

    // ---- monitoring model document, export and import ----------------------------------------

    // Types by name with their icon, access, script, modules, variables and indicators, ids left out.
    QStringList modelSummary(ZURVDatabase* db, const QStringList& typeNames)
    {
        // Two databases give different ids to the same model, so the summary is built from names
        // and values alone and can be compared between them.
        QStringList lines;
        // Runs a query and returns its rows as texts. NULL gets a mark of its own, so it differs
        // from an empty string in the comparison.
        auto rows = [db](const QString& sql, const QVariantList& values) {
            QList<QStringList> result;
            QSqlQuery* q = db->dbExec(sql, values);
            while (q && q->next()) {
                QStringList row;
                for (int i = 0; i < q->record().count(); ++i)
                    row << (q->value(i).isNull() ? QStringLiteral("<null>") : q->value(i).toString());
                result << row;
            }
            delete q;
            return result;
        };
        for (const QString& name : typeNames) {
            // A missing script or icon travels as an empty one.
            const auto types = rows("select t.se_type_id, coalesce(t.se_type_icon, ''), t.se_type_access, "
                                    "coalesce(l.logic_text, '') from "
                                    "tb_sys_element_types t left join tb_snmp_logic l on l.se_type_id = t.se_type_id "
                                    "where t.se_type_desc = ?",
                                    {name});
            // Also counts the types with this name, so a missing or a doubled type shows in the
            // summary.
            lines << QStringLiteral("type %1 x%2").arg(name).arg(types.size());
            if (types.isEmpty())
                continue;
            const QStringList t = types.first();
            lines << QStringLiteral("icon %1 access %2 logic %3")
                         .arg(QString::fromLatin1(t.at(1).toLatin1().toHex().left(16)), t.at(2), t.at(3));
            QStringList detail;
            // One line for each variable of a module. The left join keeps a module without
            // variables in the list, with the NULL mark in the variable columns.
            for (const QStringList& m : rows("select r.re_type_desc, r.signature, c.amount, c.place, p.description, "
                                             "p.oid, p.scan_step, p.method, p.timeout, p.method_param from "
                                             "tb_sys_element_complect c join tb_removable_element_types r on "
                                             "r.re_type_id = c.re_type_id left join tb_snmp_params p on "
                                             "p.se_type_id = c.se_type_id and p.re_type_id = c.re_type_id "
                                             "where c.se_type_id = ?",
                                             {t.at(0).toInt()}))
                detail << m.join(QLatin1Char('|'));
            // One line for each link between an indicator and a variable of this type, so two
            // linked variables give two lines.
            for (const QStringList& i : rows("select l.name, l.logic, p.description from tb_snmp_indicator_list l "
                                             "join tb_snmp_indicator_params x on x.ind_type_id = l.ind_type_id "
                                             "join tb_snmp_params p on p.param_type_id = x.param_type_id "
                                             "where p.se_type_id = ?",
                                             {t.at(0).toInt()}))
                detail << QStringLiteral("indicator ") + i.join(QLatin1Char('|'));
            // The queries set no order, and two databases may return the same rows differently.
            detail.sort();
            lines << detail;
        }
        return lines;
    }

    // Makes a further patched database without the fixture's model in it. Returns null if that
    // fails, so the caller has to check the pointer.
    std::unique_ptr<ZURVDatabase> secondDatabase(const QString& name)
    {
        const QString file = QDir(m_dir.path()).filePath(name);
        const QString error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty()) {
            qWarning() << error;
            return nullptr;
        }
        return std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    }

    // Sends the model through text, a file in UTF-8, the parser and the import, then compares what
    // both databases hold.
    void xmlRoundTripIntoSecondDatabase()
    {
        const QString awkward = QStringLiteral("Switch <A> & \"B\" 'c'\nsecond line");
        const QString script = QStringLiteral("if ($a < 1 && $b > 2)\n  returnINDStatus(IND, \"x\");");
        // A type name with markup characters, both quotes and a line break, which is the text most
        // likely to suffer on the way.
        QVERIFY(run("update tb_sys_element_types set se_type_desc = ?, se_type_icon = ? where se_type_id = 902",
                    {awkward, pngBytes(Qt::green)}));
        QVERIFY(run("insert into tb_snmp_logic (se_type_id, logic_text) values (902, ?)", {script}));
        QVERIFY(run("update tb_snmp_params set description = 'Fan <speed> & more' where param_type_id = 7001"));
        // Cuts the link of indicator 601 to the variable of type 901. That type is not exported,
        // so with the link the two databases could not agree.
        QVERIFY(run("delete from tb_snmp_indicator_params where ind_type_id = 601 and param_type_id = 7020"));
        const QStringList names{awkward, QStringLiteral("Fixture fixed")};

        // The list chooses the types to write, and the empty braces leave the export options at
        // their defaults.
        const QString document = MonitoringModelXml::write(m_db.get(), {902, 903}, {});
        QVERIFY(document.startsWith(QStringLiteral("<!DOCTYPE system_elements>\n<system_elements>\n")));
        // The opening bracket and the ampersand are escaped in the text; the closing bracket, the
        // quotes and the line break stay as they are.
        QVERIFY(document.contains(QStringLiteral("Switch &lt;A> &amp; \"B\" 'c'\nsecond line")));
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("model.xml"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(document.toUtf8());
        out.close();

        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QList<SSysElementTypeData> types = MonitoringModelXml::parse(QString::fromUtf8(in.readAll()));
        QCOMPARE(types.size(), 2);
        QCOMPARE(types.at(0).SE_TYPE_DESC, awkward);
        QCOMPARE(types.at(0).LOGIC_TEXT, script);
        QCOMPARE(types.at(0).modules.size(), 2);
        // The linked variable ids are joined with a comma after each one, so a single id also ends
        // in a comma.
        QCOMPARE(types.at(0).indicators.value(0).PARAM_LIST, QStringLiteral("7001,"));
        // Type 903 has no picture. Its empty element is read as an empty text and not as a null
        // one, which would mean that the element was not there.
        QVERIFY(types.at(1).SE_TYPE_ICON.isEmpty() && !types.at(1).SE_TYPE_ICON.isNull());

        auto target = secondDatabase(QStringLiteral("import-target.fdb"));
        QVERIFY(target);
        // load() returns the number of failed calls, so 0 says that everything went in.
        QCOMPARE(MonitoringModelImport::load(target.get(), types, {}), 0);
        // The import writes the id given by the target database back into the list; the id from
        // the document was only a reference.
        QVERIFY(types.at(0).SE_TYPE_ID.toInt() != 902);
        const QStringList expected = modelSummary(m_db.get(), names);
        QCOMPARE(modelSummary(target.get(), names), expected);
        QVERIFY(expected.join('\n').contains(QStringLiteral("indicator Temperature|x|Fan <speed> & more")));
        QVERIFY(expected.join('\n').contains(QStringLiteral("Fan <speed> & more|.1.3.6.1.4.1.99.X.1|30|get_2c|1|i:0")));
        target.reset();
    }

    // Pins down the layout of the export line by line, using a type with one module, one variable
    // and one indicator.
    void xmlExampleDocument()
    {
        // Three bytes as a picture: they appear in the document as six small hex digits, 89504e.
        QVERIFY(run("insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_icon, se_type_access) values "
                    "(950, 'Example', ?, 1)",
                    {QByteArray("\x89PN", 3)}));
        QVERIFY(run("insert into tb_snmp_logic (se_type_id, logic_text) values (950, 'returnINDStatus(IND, 0);')"));
        QVERIFY(run("insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (850, 'Card', 'c_#')"));
        QVERIFY(run("insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (950, 850, 1, 2)"));
        QVERIFY(run("insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
                    "is_trap_oid, method, timeout, retry_count, description, method_param) values "
                    "(7050, '.1.3.6.1.2.1.1.3.0', 950, 850, 0, 60, 0, 'get_2c', 2, 1, 'Uptime', null)"));
        QVERIFY(run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (650, 'Up', 'VALUE > 0')"));
        QVERIFY(run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (650, 7050)"));
        // An IP range element is written even though the type has no range, and a NULL column such
        // as METHOD_PARAM becomes an empty element. The last, empty entry stands for the line
        // break at the end of the document.
        const QStringList expected{
            "<!DOCTYPE system_elements>",
            "<system_elements>",
            " <TB_SYS_ELEMENT_TYPES id=\"950\">",
            "  <SE_TYPE_ID>950</SE_TYPE_ID>",
            "  <SE_TYPE_DESC>Example</SE_TYPE_DESC>",
            "  <SE_TYPE_ICON>89504e</SE_TYPE_ICON>",
            "  <SE_TYPE_ACCESS>1</SE_TYPE_ACCESS>",
            "  <TB_SNMP_LOGIC>",
            "   <SE_TYPE_ID>950</SE_TYPE_ID>",
            "   <LOGIC_TEXT>returnINDStatus(IND, 0);</LOGIC_TEXT>",
            "  </TB_SNMP_LOGIC>",
            "  <TB_SE_TYPE_IP_RANGE>",
            "   <RANGE_ID/>",
            "   <SE_TYPE_ID>950</SE_TYPE_ID>",
            "   <MIN_IP/>",
            "   <MAX_IP/>",
            "  </TB_SE_TYPE_IP_RANGE>",
            "  <TB_REMOVABLE_ELEMENT_TYPES>",
            "   <SE_TYPE_ID>950</SE_TYPE_ID>",
            "   <RE_TYPE_ID>850</RE_TYPE_ID>",
            "   <RE_TYPE_DESC>Card</RE_TYPE_DESC>",
            "   <SIGNATURE>c_#</SIGNATURE>",
            "   <AMOUNT>1</AMOUNT>",
            "   <PLACE>2</PLACE>",
            "   <TB_SNMP_PARAMS>",
            "    <PARAM_TYPE_ID>7050</PARAM_TYPE_ID>",
            "    <OID>.1.3.6.1.2.1.1.3.0</OID>",
            "    <SE_TYPE_ID>950</SE_TYPE_ID>",
            "    <RE_TYPE_ID>850</RE_TYPE_ID>",
            "    <OID_BY_PLACE>0</OID_BY_PLACE>",
            "    <SCAN_STEP>60</SCAN_STEP>",
            "    <IS_TRAP_OID>0</IS_TRAP_OID>",
            "    <METHOD>get_2c</METHOD>",
            "    <TIMEOUT>2</TIMEOUT>",
            "    <RETRY_COUNT>1</RETRY_COUNT>",
            "    <DESCRIPTION>Uptime</DESCRIPTION>",
            "    <METHOD_PARAM/>",
            "   </TB_SNMP_PARAMS>",
            "  </TB_REMOVABLE_ELEMENT_TYPES>",
            "  <TB_SNMP_INDICATOR_LIST>",
            "   <IND_TYPE_ID>650</IND_TYPE_ID>",
            "   <NAME>Up</NAME>",
            "   <LOGIC>VALUE > 0</LOGIC>",
            "   <TB_SNMP_INDICATOR_PARAMS>",
            "    <IND_TYPE_ID>650</IND_TYPE_ID>",
            "    <PARAM_TYPE_ID>7050</PARAM_TYPE_ID>",
            "   </TB_SNMP_INDICATOR_PARAMS>",
            "  </TB_SNMP_INDICATOR_LIST>",
            " </TB_SYS_ELEMENT_TYPES>",
            "</system_elements>",
            ""};
        QCOMPARE(MonitoringModelXml::write(m_db.get(), {950}, {}).split(QLatin1Char('\n')), expected);
        // Nothing chosen: the root alone.
        QCOMPARE(MonitoringModelXml::write(m_db.get(), {}, {}),
                 QStringLiteral("<!DOCTYPE system_elements>\n<system_elements/>\n"));
        // Without script and variables: no logic element, modules without variables, links still listed.
        const QString lean = MonitoringModelXml::write(m_db.get(), {950}, {false, false, true});
        // The first check looks for the opening tag with its bracket, as the name also occurs in
        // other parts of the format.
        QVERIFY(!lean.contains(QStringLiteral("TB_SNMP_LOGIC")) && !lean.contains(QStringLiteral("<TB_SNMP_PARAMS>")));
        QVERIFY(lean.contains(QStringLiteral("<PARAM_TYPE_ID>7050</PARAM_TYPE_ID>")));
        const QList<SSysElementTypeData> read = MonitoringModelXml::parse(lean);
        // With no script element in the document the text stays null, in contrast to the empty
        // text of an element that is there.
        QVERIFY(read.value(0).LOGIC_TEXT.isNull());
        QCOMPARE(read.value(0).SE_TYPE_ICON, QStringLiteral("89504e"));
    }

    void xmlReaderEdgeCases_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("summary"); // types/modules/params/indicators, then chosen fields
        // The beginning of most documents below. The type element is left open, so each row adds
        // its own content and the closing tags.
        const QString head = QStringLiteral("<system_elements><TB_SYS_ELEMENT_TYPES><SE_TYPE_ID>5</SE_TYPE_ID>"
                                            "<SE_TYPE_DESC>T</SE_TYPE_DESC>");
        // Under another root nothing is read, even if the elements inside have the right names.
        QTest::newRow("other root") << "<elements><TB_SYS_ELEMENT_TYPES><SE_TYPE_ID>5</SE_TYPE_ID>"
                                       "</TB_SYS_ELEMENT_TYPES></elements>"
                                    << "0";
        // The summary reads: one type, one module, no variables, no indicators, then the type name
        // and the module id. The variable is not counted, since it stands beside the module and
        // not in it.
        QTest::newRow("variable under the type") << head + "<TB_REMOVABLE_ELEMENT_TYPES><RE_TYPE_ID>8</RE_TYPE_ID>"
                                                           "</TB_REMOVABLE_ELEMENT_TYPES><TB_SNMP_PARAMS><OID>1</OID>"
                                                           "</TB_SNMP_PARAMS></TB_SYS_ELEMENT_TYPES></system_elements>"
                                                 << "1/1/0/0 T 8";
        QTest::newRow("two ranges keep the last") << head + "<TB_SE_TYPE_IP_RANGE><MIN_IP>1.1.1.1</MIN_IP>"
                                                            "</TB_SE_TYPE_IP_RANGE><TB_SE_TYPE_IP_RANGE><MIN_IP>2.2.2.2"
                                                            "</MIN_IP></TB_SE_TYPE_IP_RANGE></TB_SYS_ELEMENT_TYPES>"
                                                            "</system_elements>"
                                                  << "1/0/0/0 T 2.2.2.2";
        // Whatever was read before the break is kept: the module, and the variable with its id 9,
        // although its OID element is not finished.
        QTest::newRow("cut in the middle") << head + "<TB_REMOVABLE_ELEMENT_TYPES><RE_TYPE_ID>8</RE_TYPE_ID>"
                                                     "<RE_TYPE_DESC>Card</RE_TYPE_DESC><TB_SNMP_PARAMS><PARAM_TYPE_ID>9"
                                                     "</PARAM_TYPE_ID><OID>.1.3</O"
                                           << "1/1/1/0 T Card 8 9";
        // The picture text is passed on as it stands, without a change to small letters.
        QTest::newRow("capital hex kept") << "<system_elements><TB_SYS_ELEMENT_TYPES><SE_TYPE_ICON>89AB</SE_TYPE_ICON>"
                                             "</TB_SYS_ELEMENT_TYPES></system_elements>"
                                          << "1/0/0/0 89AB";
        QTest::newRow("not xml") << "just text" << "0";
        // A value of blanks alone is a value, not layout.
        QTest::newRow("blank value kept") << head + "\n <TB_REMOVABLE_ELEMENT_TYPES>\n  <RE_TYPE_ID>8</RE_TYPE_ID>"
                                                    "<RE_TYPE_DESC>  </RE_TYPE_DESC>\n </TB_REMOVABLE_ELEMENT_TYPES>\n"
                                                    "</TB_SYS_ELEMENT_TYPES></system_elements>"
                                          << "1/1/0/0 T    8";
        // What comes before an element nested past the bound is read, at once.
        QTest::newRow("nested past the bound") << head + "<TB_REMOVABLE_ELEMENT_TYPES><RE_TYPE_ID>8</RE_TYPE_ID>"
                                                         "</TB_REMOVABLE_ELEMENT_TYPES>" +
                                                      QString::fromLatin1(TestSupport::NestedElements("a", 16000)) +
                                                      "</TB_SYS_ELEMENT_TYPES></system_elements>"
                                               << "1/1/0/0 T 8";
        // A model file declares nothing (the export writes a bare document type): 64,000
        // attribute lists held the stream reader 7.8 s before its first element.
        QString declaring = QStringLiteral("<!DOCTYPE system_elements [\n");
        // Each declaration has another element name, so none can be skipped as a repetition.
        for (int i = 0; i < 64000; ++i)
            declaring += QStringLiteral("<!ATTLIST a%1 x CDATA \"v\">\n").arg(i);
        QTest::newRow("64,000 declarations, refused at once")
            << declaring + "]>\n" + head.mid(head.indexOf(QLatin1String("<system_elements>"))) +
                   "</TB_SYS_ELEMENT_TYPES></system_elements>"
            << "0";
        // The counterpart to the row before: a document type without declarations, as the export
        // writes it, must not be refused.
        QTest::newRow("bare document type read")
            << "<!DOCTYPE system_elements>\n" + head.mid(head.indexOf(QLatin1String("<system_elements>"))) +
                   "</TB_SYS_ELEMENT_TYPES></system_elements>"
            << "1/0/0/0 T";
    }

    // The opened file is shown as the document reads, indented one blank a level, whatever
    // layout the file had.
    void openedFileShownReserialised()
    {
        const QString source = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system_elements>\n    <TB_SYS_ELEMENT_TYPES>\n"
            "        <SE_TYPE_ID>1</SE_TYPE_ID>\n        <SE_TYPE_DESC>Шлюз 1</SE_TYPE_DESC>\n"
            "    </TB_SYS_ELEMENT_TYPES>\n</system_elements>\n");
        QDomDocument shown;
        // The second argument receives the document for display, from the same call that reads the
        // types.
        QCOMPARE(MonitoringModelXml::parse(source, &shown).size(), 1);
        // Qt's own reader gives the reference. Both documents are written with an indent of one,
        // so the four blanks of the source must not shine through.
        QDomDocument reference;
        QVERIFY(reference.setContent(source));
        QCOMPARE(shown.toString(1), reference.toString(1));
        QVERIFY(shown.toString(1).contains(QStringLiteral("\n <TB_SYS_ELEMENT_TYPES>\n  <SE_TYPE_ID>1</SE_TYPE_ID>")));
    }

    void xmlReaderEdgeCases()
    {
        // Parses one document and condenses the result into the short form used by the data rows.
        QFETCH(QString, document);
        QFETCH(QString, summary);
        QElapsedTimer timer;
        timer.start();
        const QList<SSysElementTypeData> types = MonitoringModelXml::parse(document);
        // The limit holds for each row, not just for the large ones, and is stretched by ScaledMs
        // for slow runs.
        QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
        QString result = QString::number(types.size());
        if (!types.isEmpty()) {
            const SSysElementTypeData& t = types.first();
            int params = 0;
            for (const SRemElementTypeData& m : t.modules)
                params += m.params.size();
            result += QStringLiteral("/%1/%2/%3").arg(t.modules.size()).arg(params).arg(t.indicators.size());
            // The fields come in a fixed order: type name, picture, lower address, module name,
            // module id, variable id. Empty ones are left out, so a summary names only what was
            // read.
            QStringList fields{t.SE_TYPE_DESC, t.SE_TYPE_ICON, t.MIN_IP};
            if (!t.modules.isEmpty()) {
                fields << t.modules.first().RE_TYPE_DESC << t.modules.first().RE_TYPE_ID;
                if (!t.modules.first().params.isEmpty())
                    fields << t.modules.first().params.first().PARAM_TYPE_ID;
            }
            // A value of blanks is not empty and is added with its separator. Two blanks between
            // the type name and the module id thus give four in a row.
            for (const QString& field : fields)
                if (!field.isEmpty())
                    result += QLatin1Char(' ') + field;
        }
        QCOMPARE(result, summary);
    }

    void importCountsFailedCalls()
    {
        // The first type's name is longer than its column: that call fails, the second type loads.
        const QString document =
            QStringLiteral("<system_elements><TB_SYS_ELEMENT_TYPES><SE_TYPE_ID>1</SE_TYPE_ID><SE_TYPE_DESC>%1"
                           "</SE_TYPE_DESC><SE_TYPE_ICON/><SE_TYPE_ACCESS/></TB_SYS_ELEMENT_TYPES>"
                           "<TB_SYS_ELEMENT_TYPES><SE_TYPE_ID>2</SE_TYPE_ID><SE_TYPE_DESC>Loaded</SE_TYPE_DESC>"
                           "<SE_TYPE_ICON/><SE_TYPE_ACCESS/><TB_SE_TYPE_IP_RANGE><MIN_IP/><MAX_IP/>"
                           "</TB_SE_TYPE_IP_RANGE></TB_SYS_ELEMENT_TYPES></system_elements>")
                .arg(QString(200, QLatin1Char('x')));
        QList<SSysElementTypeData> types = MonitoringModelXml::parse(document);
        // One failed call for the type with 200 letters in its name, where the column takes 128;
        // the import goes on with the next type.
        QCOMPARE(MonitoringModelImport::load(m_db.get(), types, {}), 1);
        // The empty access element of the second type is stored as 0.
        QCOMPARE(count("select count(*) from tb_sys_element_types where se_type_desc = 'Loaded' and se_type_access = 0"), 1);
        // The type came without a script, so no script row may be created for it.
        QCOMPARE(count("select count(*) from tb_snmp_logic l join tb_sys_element_types t on t.se_type_id = l.se_type_id "
                       "where t.se_type_desc = 'Loaded'"),
                 0);
    }

    void sqlScriptRunsOnSecondDatabase()
    {
        // A picture above one binary literal's limit, a variable without timeout, quotes in texts.
        QByteArray icon(180000, '\0');
        // The bytes vary along the picture, so a lost or swapped piece would be noticed. The
        // largest product, 179999 times 7919, is 1425412081 and fits into a 32-bit int.
        for (int i = 0; i < icon.size(); ++i)
            icon[i] = char((i * 7919) >> 3);
        QVERIFY(run("update tb_sys_element_types set se_type_icon = ? where se_type_id = 902", {icon}));
        QVERIFY(run("update tb_snmp_params set timeout = null where param_type_id = 7002"));
        QVERIFY(run("update tb_snmp_params set description = ? where param_type_id = 7010", {QStringLiteral("PSU 'main'")}));
        QVERIFY(run("insert into tb_snmp_logic (se_type_id, logic_text) values (902, ?)",
                    {QStringLiteral("if ($a == 'x') break;")}));
        // As in the XML test, the indicator keeps only the variable of the exported type, or the
        // script would refer to a variable that the target lacks.
        QVERIFY(run("delete from tb_snmp_indicator_params where ind_type_id = 601 and param_type_id = 7020"));

        const QString script = MonitoringModelSql::write(m_db.get(), {902}, {});
        // The statements are separated by carriage returns alone, so a line feed can only come
        // from a stored text, and this model has none in its texts.
        QVERIFY(!script.contains(QLatin1Char('\n')));
        // A quote inside a literal is doubled, which is how SQL writes it.
        QVERIFY(script.contains(QStringLiteral("'PSU ''main'''")));
        QVERIFY(script.contains(QStringLiteral("cast(x'")));
        // The missing timeout is written as NULL, followed by the retry count 0 and the
        // description.
        QVERIFY(script.contains(QStringLiteral(",NULL,0,'Fan state'")));
        // With nothing chosen the script is two separators and no statement.
        QCOMPARE(MonitoringModelSql::write(m_db.get(), {}, {}), QStringLiteral("\r\r"));

        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("script-target.fdb"));
        QCOMPARE(FbTest::makePatchedDatabase(file), QString());
        QString text = script;
        // The command-line tool gets line feeds for the carriage returns.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // The script ends its statements with ^, so the tool's terminator is switched first. The
        // commit makes the rows visible to the connection opened below.
        const QByteArray input = "SET TERM ^ ;\n" + text.toUtf8() + "\nCOMMIT^\n";
        // With -bail the tool stops at the first error, so the exit code checked below covers the
        // whole script.
        const FbTest::ToolResult result = FbTest::runTool(
            QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
             QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), QStringLiteral("masterkey"),
             file},
            input);
        QVERIFY2(result.started && result.exitCode == 0, result.output.left(2000).constData());
        ZURVDatabase target(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The same as value(), but for the target database and without parameters.
        auto read = [&target](const QString& sql) {
            QSqlQuery* q = target.dbQuery(sql);
            QVariant v;
            if (q && q->next())
                v = q->value(0);
            delete q;
            return v;
        };
        // The whole picture is compared, so the pieces into which the script splits it must have
        // been joined in the right order.
        QCOMPARE(read("select se_type_icon from tb_sys_element_types where se_type_id = 902").toByteArray(), icon);
        QVERIFY(read("select timeout from tb_snmp_params where param_type_id = 7002").isNull());
        QCOMPARE(read("select description from tb_snmp_params where param_type_id = 7010").toString(),
                 QStringLiteral("PSU 'main'"));
        QCOMPARE(read("select logic_text from tb_snmp_logic where se_type_id = 902").toString(),
                 QStringLiteral("if ($a == 'x') break;"));
        QCOMPARE(read("select count(*) from tb_snmp_indicator_params where ind_type_id = 601").toInt(), 1);
        QCOMPARE(read("select count(*) from tb_sys_element_complect where se_type_id = 902").toInt(), 2);
    }

    // The export text follows each tick and each option at once, without a button being pressed.
    void exportPageFollowsTicksAndForm()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        auto* model = qobject_cast<QStandardItemModel*>(ui->treeView->model());
        QVERIFY(model);
        int row = -1;
        // The type's id is in column 1, while the tick box and the module children belong to
        // column 0.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->item(r, 1)->text() == QLatin1String("902"))
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(model->item(row, 0)->rowCount(), 2);
        // The tick alone fills the text page, in XML as long as the format has not been changed.
        model->item(row, 0)->setCheckState(Qt::Checked);
        QVERIFY(ui->textEdit->toPlainText().contains(QStringLiteral("<TB_SYS_ELEMENT_TYPES id=\"902\">")));
        ui->radioButton_2->click();
        QVERIFY(ui->textEdit->toPlainText().startsWith(QStringLiteral("UPDATE OR INSERT INTO TB_SYS_ELEMENT_TYPES")));
        // Takes the variables out of the script. The opening bracket in the search text keeps
        // other table names with the same beginning from matching.
        ui->checkBox_2->setChecked(false);
        QVERIFY(!ui->textEdit->toPlainText().contains(QStringLiteral("TB_SNMP_PARAMS (")));
        // A change from a module row exports nothing; unticking leaves the empty script.
        model->item(row, 0)->child(0, 0)->setText(QStringLiteral("Fan 2"));
        // The empty script is two carriage returns, and the text field gives them back as two line
        // breaks.
        QCOMPARE(ui->textEdit->toPlainText(), QStringLiteral("\n\n"));
        model->item(row, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(ui->textEdit->toPlainText(), QStringLiteral("\n\n"));
        // An option changed with no type ticked writes the empty script again.
        ui->checkBox->setChecked(false);
        QCOMPARE(ui->textEdit->toPlainText(), QStringLiteral("\n\n"));
    }

    void importPageLoadsAndReportsFailures()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        // Type 902 exists: its row offers "Создать новый" with code 1; the second type's name is too long.
        QString document = MonitoringModelXml::write(m_db.get(), {902}, {true, true, false});
        // Adds a second type in front of the closing root tag. Its name has 200 letters, which its
        // column cannot take.
        document.replace(QStringLiteral("</system_elements>"),
                         QStringLiteral("<TB_SYS_ELEMENT_TYPES><SE_TYPE_ID>77</SE_TYPE_ID><SE_TYPE_DESC>%1"
                                        "</SE_TYPE_DESC></TB_SYS_ELEMENT_TYPES></system_elements>")
                             .arg(QString(200, QLatin1Char('y'))));
        ui->textEdit_2->setPlainText(document);
        // Parses the text into editor->xmlTypes and fills the list of actions and the tree from
        // it.
        QTest::mouseClick(ui->pushButton_9, Qt::LeftButton);
        QCOMPARE(editor->xmlTypes.size(), 2);
        QCOMPARE(ui->tableWidget->rowCount(), 2);
        QCOMPARE(ui->tableWidget->item(0, 0)->text(),
                 QStringLiteral("Тип системного объекта id = 902 существует. Fixture switch"));
        QVERIFY(ui->tableWidget->item(1, 0)->text().startsWith(QStringLiteral("Новый тип объекта id = 77. yyy")));
        QCOMPARE(editor->GetLoadAction(0, 0, 0).value(0).action, 1);
        QCOMPARE(ui->treeView_2->model()->rowCount(), 2);
        // A name edited in the tree is what the load passes.
        ui->treeView_2->model()->setData(ui->treeView_2->model()->index(0, 0), QStringLiteral("Imported switch"));
        // The tree edits the parsed data itself, so the new name is in the list that the next
        // button loads.
        QCOMPARE(editor->xmlTypes.at(0).SE_TYPE_DESC, QStringLiteral("Imported switch"));
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_10, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Загрузка завершена с ошибками: 1"));
        const int loaded = value("select se_type_id from tb_sys_element_types where se_type_desc = 'Imported switch'").toInt();
        QVERIFY(loaded > 903);
        // Three variables arrived under the new id: 7001 and 7002 of Fan and 7010 of PSU.
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = ?", {loaded}), 3);
        // "Не загружать" on both rows: no type is created; the module types offered to type 902 are
        // bound to it already, so those two calls fail and the box says so.
        QTest::mouseClick(ui->pushButton_9, Qt::LeftButton);
        // The action boxes sit in column 1 as cell widgets, and entry 1 stands for not loading the
        // type.
        for (int r = 0; r < 2; ++r)
            qobject_cast<QComboBox*>(ui->tableWidget->cellWidget(r, 1))->setCurrentIndex(1);
        // The long name is replaced, so it can no longer cause an error. The two failures counted
        // below are then those of the module links.
        editor->xmlTypes[1].SE_TYPE_DESC = QStringLiteral("short");
        const int types = count("select count(*) from tb_sys_element_types");
        m_boxTexts.clear();
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_10, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Загрузка завершена с ошибками: 2"));
        // The number of types is unchanged, which is the point of the chosen action even though
        // the box reports errors.
        QCOMPARE(count("select count(*) from tb_sys_element_types"), types);
        // Nothing to load: the plain message.
        ui->textEdit_2->setPlainText(QStringLiteral("<system_elements/>"));
        // Parsing an empty model clears the result of the document before, so the load that
        // follows has nothing to do.
        QTest::mouseClick(ui->pushButton_9, Qt::LeftButton);
        m_boxTexts.clear();
        answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_10, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Данные загружены"));
    }

    void eventPhraseDialog()
    {
        // The highest stored id plus one, which is also what the dialog is expected to propose for
        // a new phrase.
        const int next = count("select max(id_event) from tb_snmp_event_language") + 1;
        // Add: proposes the next id; an existing pair is refused and the dialog stays open.
        {
            MCEvent dialog(m_db.get(), nullptr, nullptr, 0, QString(), QString(), 1);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавление фразы"));
            QCOMPARE(dialog.lineEdit->text(), QString::number(next));
            QCOMPARE(dialog.comboBox->currentText(), QStringLiteral("en"));
            compareLabels(&dialog, {"label_2", "label", "label_3"}, {"Язык", "ID", "Текст"});
            screenshot(&dialog, QStringLiteral("dialog-mcevent"));
            // Quotes and markup characters have to be stored as typed.
            dialog.lineEdit_2->setText(QStringLiteral("Fan 'broken' <now>"));
            QSignalSpy changed(&dialog, &MCEvent::EventLanguageChange);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(changed.size(), 1);
            QCOMPARE(value("select status_text from tb_snmp_event_language where id_event = ? and lang = 'en'", {next})
                         .toString(),
                     QStringLiteral("Fan 'broken' <now>"));
        }
        {
            MCEvent dialog(m_db.get(), nullptr, nullptr, 0, QString(), QString(), 1);
            dialog.show();
            // The dialog proposes the following number by now, so the used one is put back to
            // provoke the clash. The language is still en.
            dialog.lineEdit->setText(QString::number(next));
            QSignalSpy changed(&dialog, &MCEvent::EventLanguageChange);
            answerNextBox(QStringLiteral("OK"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(m_boxTexts.value(0), QStringLiteral("Запись с идентификатором \"%1 en\" уже существует.\n "
                                                         "Повторное добавление невозможно!")
                                              .arg(next));
            QVERIFY(dialog.isVisible());
            QCOMPARE(changed.size(), 0);
            // The other language of the same id is free.
            dialog.comboBox->setCurrentIndex(1);
            dialog.lineEdit_2->setText(QStringLiteral("Вентилятор"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // One signal in all: the refused attempt before sent none.
            QCOMPARE(changed.size(), 1);
            QCOMPARE(count("select count(*) from tb_snmp_event_language where id_event = ?", {next}), 2);
        }
        // Edit: only the text changes.
        {
            // The language comes with blanks around it, as a padded column would give it, and must
            // still select the entry ru.
            MCEvent dialog(m_db.get(), nullptr, nullptr, next, QStringLiteral(" ru "), QStringLiteral("Вентилятор"), 2);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Редактирование фразы"));
            QVERIFY(!dialog.lineEdit->isEnabled() && !dialog.comboBox->isEnabled());
            QCOMPARE(dialog.comboBox->currentText(), QStringLiteral("ru"));
            dialog.lineEdit_2->clear();
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(value("select status_text from tb_snmp_event_language where id_event = ? and lang = 'ru'", {next})
                         .toString(),
                     QString(""));
            // An empty string and NULL look the same as text, so the column is checked for NULL
            // separately.
            QVERIFY(!value("select status_text from tb_snmp_event_language where id_event = ? and lang = 'ru'", {next})
                         .isNull());
        }
        // Add with the text field never touched: an empty string as well.
        {
            MCEvent dialog(m_db.get(), nullptr, nullptr, 0, QString(), QString(), 1);
            // The highest id rose by one in the first block, so the proposal has moved on as well.
            QCOMPARE(dialog.lineEdit->text(), QString::number(next + 1));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            const QVariant text =
                value("select status_text from tb_snmp_event_language where id_event = ? and lang = 'en'", {next + 1});
            QVERIFY(!text.isNull());
            QCOMPARE(text.toString(), QString());
        }
    }

    void snmpAccessDialog()
    {
        QStringList log;
        // Collects the log of the whole test. The loop at the end searches it for a piece of text
        // that the community and both passwords have in common.
        connect(m_db.get(), &ZURVDatabase::LogMsg, this, [&log](const QString& line) { log << line; });
        QVERIFY(run("delete from tb_snmp_comunity where se_id = ?", {m_host}));
        // No row: empty fields; a community and password fill it, the port stays NULL.
        {
            // Mode 1 works on the element itself. The dialog opens in its short form.
            MCSnmpComunity dialog(m_db.get(), nullptr, nullptr, m_host, 1);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры SNMP-запроса"));
            QCOMPARE(dialog.height(), 190);
            QVERIFY(dialog.groupBox->isHidden() && dialog.accessFields.at(2)->isHidden());
            // Fields 0, 1 and 7 hold the community and the two passwords, so they must not show
            // what is typed.
            for (int i : {0, 1, 7})
                QCOMPARE(dialog.accessFields.at(i)->echoMode(), QLineEdit::Password);
            dialog.checkBox->setChecked(true);
            // The check box opens the further fields and makes the dialog 170 pixels higher;
            // unticking takes it back to 190.
            QCOMPARE(dialog.height(), 360);
            screenshot(&dialog, QStringLiteral("dialog-mcsnmpcomunity"));
            dialog.checkBox->setChecked(false);
            QCOMPARE(dialog.height(), 190);
            dialog.accessFields.at(0)->setText(QStringLiteral("cmty-s3cret"));
            dialog.accessFields.at(1)->setText(QStringLiteral("pass-s3cret"));
            dialog.accessFields.at(7)->setText(QStringLiteral("priv-s3cret"));
            dialog.accessFields.at(3)->setText(QStringLiteral("authPriv"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(value("select comunity from tb_snmp_comunity where se_id = ?", {m_host}).toString(),
                 QStringLiteral("cmty-s3cret"));
        QVERIFY(value("select port from tb_snmp_comunity where se_id = ?", {m_host}).isNull());
        // A stored row opens with its values; a port updates it.
        {
            MCSnmpComunity dialog(m_db.get(), nullptr, nullptr, m_host, 1);
            QCOMPARE(dialog.accessFields.at(3)->text(), QStringLiteral("authPriv"));
            // The authentication settings are stored, but the check box still starts unticked.
            QVERIFY(!dialog.checkBox->isChecked());
            dialog.accessFields.at(8)->setText(QStringLiteral("1161"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(count("select port from tb_snmp_comunity where se_id = ?", {m_host}), 1161);
        // Storing the port must leave the other columns as they were.
        QCOMPARE(value("select v3priv_passwd from tb_snmp_comunity where se_id = ?", {m_host}).toString(),
                 QStringLiteral("priv-s3cret"));
        // Module mode: the module's element; when the module is gone nothing is stored.
        const int module = count("select first 1 re_id from tb_removable_elements where host_id = ?", {m_host});
        QVERIFY(module > 0);
        {
            MCSnmpComunity dialog(m_db.get(), nullptr, nullptr, module, 2);
            QCOMPARE(dialog.height(), 360);
            // The module has no access row of its own here: the dialog finds that of the element
            // it belongs to.
            QCOMPARE(dialog.accessFields.at(8)->text(), QStringLiteral("1161"));
            // The module's own row is loaded into its (hidden) group under the form's names.
            QVERIFY(dialog.groupBox->isHidden());
            // The names label, label_2 and label_3 are looked up inside the group, since the rest
            // of the form has labels too.
            compareLabels(dialog.groupBox, {"label", "label_2", "label_3"}, {"Место", "Статус", "Описание статуса"});
            // The module disappears while its dialog is open, so at OK its element can no longer
            // be found.
            QVERIFY(run("delete from tb_removable_elements where re_id = ?", {module}));
            // Empties the fields. In the last block this leads to the deletion of the row, so a
            // row that is still there afterwards shows that the save did not take place.
            dialog.on_pushButton_clicked();
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(count("select count(*) from tb_snmp_comunity where se_id = ?", {m_host}), 1);
        // Exactly one refusal in the log up to this point, that of the module dialog.
        QVERIFY(log.filter(QStringLiteral("not saved")).size() == 1);
        // Clear and OK deletes the row.
        {
            MCSnmpComunity dialog(m_db.get(), nullptr, nullptr, m_host, 1);
            QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
            QVERIFY(dialog.accessFields.at(0)->text().isEmpty() && dialog.accessFields.at(8)->text().isEmpty());
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(count("select count(*) from tb_snmp_comunity where se_id = ?", {m_host}), 0);
        QVERIFY(!log.isEmpty());
        // The entered values must not appear in any line, neither in the statements nor in their
        // parameters.
        for (const QString& line : log)
            QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
    }

    // Typing past a column's width stops at the width, and a number column takes digits only, so
    // the entry is stored: the whole text, or a word for a number, would make the statement fail
    // while the dialog closes as if it had been saved.
    void textsTakeWhatTheirColumnsHold()
    {
        // Sends one key event for each character with its text, so length limits and validators
        // act as they do for a user. The key code does not matter here.
        const auto type = [](QWidget* widget, const QString& text) {
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        };
        // One character more than the column takes. The letter is Cyrillic and needs two bytes in
        // UTF-8, so a limit counted in bytes would stop too early.
        const auto typeOver = [&type](QWidget* widget, int width) { type(widget, QString(width + 1, QChar(0x0416))); };
        const auto length = [this](const QString& sql, const QVariantList& values) { return value(sql, values).toString().size(); };

        // SNMP access: each field at its column's width; the port takes digits only.
        QVERIFY(run("delete from tb_snmp_comunity where se_id = ?", {m_host}));
        {
            MCSnmpComunity dialog(m_db.get(), nullptr, nullptr, m_host, 1);
            dialog.show();
            dialog.checkBox->setChecked(true);
            // One width for each of the first eight fields, in the order of accessFields. The list
            // of column names further down follows the same order.
            const int widths[] = {64, 64, 10, 12, 64, 10, 64, 64};
            for (int i = 0; i < 8; ++i)
                typeOver(dialog.accessFields.at(i), widths[i]);
            // The x is refused and the digits around it are taken, so 161 is stored.
            type(dialog.accessFields.at(8), QStringLiteral("16x1"));
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        const QStringList columns{"comunity", "passwd", "v3auth_protocol", "v3level", "v3context", "v3priv_protocol",
                                  "v3user_name", "v3priv_passwd"};
        const int widths[] = {64, 64, 10, 12, 64, 10, 64, 64};
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(length(QStringLiteral("select %1 from tb_snmp_comunity where se_id = ?").arg(columns.at(i)), {m_host}),
                     widths[i]);
        QCOMPARE(count("select port from tb_snmp_comunity where se_id = ?", {m_host}), 161);

        // An indicator's description, edited in its cell.
        int live = 0;
        QVERIFY(makeLiveRows(&live));
        {
            MonitoringEditor editor(m_host, m_db.get(), nullptr, nullptr);
            editor.show();
            QTreeWidgetItem* row = nullptr;
            // The tree keeps the id of the live indicator in the user data of column 0, and the
            // row is found by that.
            for (int i = 0; i < editor.tree()->topLevelItemCount(); ++i)
                if (editor.tree()->topLevelItem(i)->data(0, Qt::UserRole).toInt() == live)
                    row = editor.tree()->topLevelItem(i);
            QVERIFY(row);
            // Opens the cell editor of the description column. The line edit that now exists
            // inside the tree is that editor.
            editor.tree()->editItem(row, 1);
            auto* cell = editor.tree()->findChild<QLineEdit*>();
            QVERIFY(cell);
            cell->clear();
            typeOver(cell, 128);
            QTest::keyClick(cell, Qt::Key_Return);
            // The text reaches the row after the Return has been handled by the event loop, so it
            // is waited for.
            QTRY_COMPARE(row->text(1).size(), 128);
            editor.saveButton()->click();
        }
        QCOMPARE(length("select ind_desc from tb_snmp_indicators_value where ind_id = ?", {live}), 128);

        // An indicator's name.
        {
            // The name is passed in empty, so typing starts from an empty field and no clear() is
            // needed.
            MCIndicator dialog(m_db.get(), nullptr, nullptr, 603, QString(), 902);
            dialog.show();
            typeOver(dialog.lineEdit, 128);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(length("select name from tb_snmp_indicator_list where ind_type_id = ?", {603}), 128);

        // A module type's description and signature, in either module type dialog.
        {
            MCREitem dialog(m_db.get(), nullptr, 1, 902, "Fixture switch", 802, "PSU", "psu", 1, 1);
            dialog.show();
            dialog.lineEdit->clear();
            typeOver(dialog.lineEdit, 128);
            // The field already holds the three letters psu. Typing adds to them and stops at 32
            // in all.
            typeOver(dialog.lineEdit_2, 32);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(length("select re_type_desc from tb_removable_element_types where re_type_id = ?", {802}), 128);
        QCOMPARE(length("select signature from tb_removable_element_types where re_type_id = ?", {802}), 32);
        // Puts the short texts back, so that the lengths checked after the second dialog cannot
        // come from the first.
        QVERIFY(run("update tb_removable_element_types set re_type_desc = 'PSU', signature = 'psu' where re_type_id = 802"));
        {
            MCitem dialog(m_db.get(), nullptr, nullptr, 1, 902, 802, QString(), QString(), 1, 1);
            dialog.show();
            typeOver(dialog.lineEdit, 128);
            typeOver(dialog.lineEdit_2, 32);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(length("select re_type_desc from tb_removable_element_types where re_type_id = ?", {802}), 128);
        QCOMPARE(length("select signature from tb_removable_element_types where re_type_id = ?", {802}), 32);

        // A variable's description and OID cells and its set value.
        {
            MCparam dialog(m_db.get(), nullptr, nullptr, 1, 902, 801, "Fixture switch", "Fan", 7001);
            dialog.show();
            QTableWidget* table = dialog.table();
            QCOMPARE(table->item(0, 0)->text(), QStringLiteral("7001"));
            // Columns 1 and 2 are the description and the OID, both 128 characters wide. Each cell
            // is opened, filled and closed before the next one.
            for (int column : {1, 2}) {
                table->editItem(table->item(0, column));
                auto* cell = table->viewport()->findChild<QLineEdit*>();
                QVERIFY(cell);
                cell->clear();
                typeOver(cell, 128);
                QTest::keyClick(cell, Qt::Key_Return);
                QTRY_COMPARE(table->item(0, column)->text().size(), 128);
            }
            // A letter in the scan step is not taken; an emptied place offset is not written.
            table->editItem(table->item(0, 4));
            auto* step = table->viewport()->findChild<QLineEdit*>();
            QVERIFY(step);
            step->clear();
            // The letter is left out and the digits remain, so the cell shows 42.
            type(step, QStringLiteral("4x2"));
            QTest::keyClick(step, Qt::Key_Return);
            QTRY_COMPARE(table->item(0, 4)->text(), QStringLiteral("42"));
            table->editItem(table->item(0, 3));
            auto* place = table->viewport()->findChild<QLineEdit*>();
            QVERIFY(place);
            place->clear();
            QTest::keyClick(place, Qt::Key_Return);
            QCoreApplication::processEvents(); // a commit would have been queued by the Return
            QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1"));
            // The editor of the emptied cell is still open, as its input was not acceptable.
            // Escape closes it and leaves the old value.
            QTest::keyClick(place, Qt::Key_Escape);
            // The method parameter has a small table of its own inside the cell, with the type in
            // its first column and the value in its second.
            auto* frame = qobject_cast<QTableWidget*>(table->cellWidget(0, 9));
            QVERIFY(frame);
            auto* setValue = qobject_cast<QLineEdit*>(frame->cellWidget(0, 1));
            QVERIFY(setValue);
            setValue->clear();
            // The value field takes 126 characters: together with the type letter and the colon
            // this makes the 128 of the column.
            typeOver(setValue, 126);
            QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(length("select description from tb_snmp_params where param_type_id = ?", {7001}), 128);
        QCOMPARE(length("select oid from tb_snmp_params where param_type_id = ?", {7001}), 128);
        QCOMPARE(length("select method_param from tb_snmp_params where param_type_id = ?", {7001}), 128);
        QCOMPARE(count("select scan_step from tb_snmp_params where param_type_id = ?", {7001}), 42);
        QCOMPARE(count("select oid_by_place from tb_snmp_params where param_type_id = ?", {7001}), 1);

        // An element type's name.
        {
            MCcomplect dialog(m_db.get(), nullptr, 902);
            dialog.show();
            dialog.lineEdit->clear();
            typeOver(dialog.lineEdit, 128);
            QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QCOMPARE(length("select se_type_desc from tb_sys_element_types where se_type_id = ?", {902}), 128);

        // An event phrase: its id takes digits only, OK waits for one, the text stops at 255.
        QVERIFY(run("delete from tb_snmp_event_language where id_event = 91"));
        {
            MCEvent dialog(m_db.get(), nullptr, nullptr, 0, QString(), QString(), 1);
            dialog.show();
            // Fetched once, because its enabled state is checked before and after the id is typed.
            QPushButton* ok = dialog.buttonBox->button(QDialogButtonBox::Ok);
            dialog.lineEdit->clear();
            QVERIFY(!ok->isEnabled());
            // The x is not accepted, which leaves 91 and makes OK available.
            type(dialog.lineEdit, QStringLiteral("9x1"));
            QVERIFY(ok->isEnabled());
            typeOver(dialog.lineEdit_2, 255);
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QCOMPARE(length("select status_text from tb_snmp_event_language where id_event = ? and lang = 'en'", {91}), 255);
    }

    // Edits and then deletes one phrase through the buttons of the dictionary page, with the focus
    // on its table as the editor's buttons need it.
    void eventTextTabAddsEditsDeletes()
    {
        QVERIFY(run("insert into tb_snmp_event_language (id_event, lang, status_text) values (90001, 'en', 'Old')"));
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(4);
        QTableWidget* t = ui->tableWidget_6;
        int row = -1;
        // Searched by the text of the id, since the restored backup brings phrases of its own and
        // the row number is not known.
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == QLatin1String("90001"))
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(t->item(row, 2)->text(), QStringLiteral("Old"));
        // Edit through the dialog opened by the edit button.
        focusTable(t, row);
        t->setCurrentCell(row, 0);
        onNextModal<MCEvent>([](MCEvent* d) {
            d->lineEdit_2->setText(QStringLiteral("New 'text'"));
            d->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        // Presses the edit button as a mouse would. The action armed above changes the text and
        // closes the dialog.
        pressButton(ui->pushButton_12);
        QCOMPARE(value("select status_text from tb_snmp_event_language where id_event = 90001").toString(),
                 QStringLiteral("New 'text'"));
        // Delete after the question.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        // The table was filled again after the edit, so the row is looked up once more.
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == QLatin1String("90001"))
                row = r;
        focusTable(t, row);
        t->setCurrentCell(row, 0);
        answerNextBox(QStringLiteral("Да"));
        pressButton(ui->pushButton_13);
        // The question quotes the new text, which shows that the table was refreshed and not just
        // the database.
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Удалить фразу \"90001 en - New 'text'\"?"));
        QCOMPARE(count("select count(*) from tb_snmp_event_language where id_event = 90001"), 0);
    }

    void liveTreeKeptWhenTypeQueryFails()
    {
        const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("missing.fdb"));
        // No database at first: no tree.
        {
            // A database object without a reachable file. The editor has to open on it all the
            // same and leaves the tree without a model.
            ZURVDatabase none(QString(), missing, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            MonitoringComplect editor(&none, nullptr, nullptr);
            QVERIFY(!editor.form()->treeView_3->model());
        }
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        // Kept to compare the pointer later: after a failed rebuild the very same model must still
        // be in place.
        const QAbstractItemModel* before = ui->treeView_3->model();
        const QModelIndex type = childWithId(before, QModelIndex(), QStringLiteral("901"));
        QVERIFY(type.isValid());
        // Chooses the device, which gives the variable table its layout of 12 columns.
        ui->treeView_3->setCurrentIndex(childWithId(before, type, QString::number(m_host)));
        QCOMPARE(ui->tableWidget_7->columnCount(), 12);
        // The database goes away: the rebuild keeps the tree, a refresh keeps the layout without rows.
        m_db->changeDatabase(QString(), missing, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // Sends the signal that a saved type dialog leads to, so the editor tries to rebuild the
        // live tree with the database gone.
        emit editor->SysElementTypeChange();
        QCOMPARE(ui->treeView_3->model(), before);
        QVERIFY(childWithId(before, QModelIndex(), QStringLiteral("901")).isValid());
        editor->refresh_Monitoring_SysObject();
        // The columns belong to the chosen row and not to the answer of the query, so they stay
        // while the rows go.
        QCOMPARE(ui->tableWidget_7->columnCount(), 12);
        QCOMPARE(ui->tableWidget_7->rowCount(), 0);
        // Points the connection back at the real file before the editor is destroyed.
        m_db->changeDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    }

    // Walks through the live object tree and its variable table, then the timed refresh, the
    // double clicks and the rebuild of the tree.
    void liveObjectView()
    {
        int indicatorId = 0;
        QVERIFY(makeLiveRows(&indicatorId));
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        const QAbstractItemModel* tree = ui->treeView_3->model();
        QVERIFY(tree);
        QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Системный объект / Элемент замены"));
        QVERIFY(ui->treeView_3->isColumnHidden(5));
        const QModelIndex type = childWithId(tree, QModelIndex(), QStringLiteral("901"));
        // The device stands below its type and the module below the device, each found by the id
        // in column 1.
        const QModelIndex element = childWithId(tree, type, QString::number(m_host));
        const QModelIndex module = childWithId(tree, element, QStringLiteral("95001"));
        QVERIFY(module.isValid());
        // The stored picture at 16x16 on the type and its elements; a module without a description.
        QCOMPARE(type.data(Qt::DecorationRole).value<QIcon>().availableSizes().value(0), QSize(16, 16));
        QVERIFY(!element.data(Qt::DecorationRole).value<QIcon>().isNull());
        // A type without stored bytes shows its scheme picture (50x50 from the scheme item).
        const QModelIndex plain = childWithId(tree, QModelIndex(), QStringLiteral("902"));
        QVERIFY(plain.isValid());
        QCOMPARE(plain.data(Qt::DecorationRole).value<QIcon>().availableSizes().value(0), QSize(50, 50));
        // The module was stored with an empty description, so the name of its module type is
        // shown.
        QCOMPARE(module.data().toString(), QStringLiteral("Fan"));
        QCOMPARE(module.sibling(module.row(), 3).data().toString(), QStringLiteral("3"));
        QCOMPARE(module.sibling(module.row(), 5).data().toString(), QStringLiteral("2"));

        QTableWidget* t = ui->tableWidget_7;
        ui->treeView_3->setCurrentIndex(module);
        // The layout follows the kind of the chosen row: 11 columns for a module, 12 for a device,
        // which also names the module, and 10 for a type, whose table stays empty.
        QCOMPARE(t->columnCount(), 11);
        QCOMPARE(headers(t).first(), QStringLiteral("Переменная"));
        QCOMPARE(t->rowCount(), 2);
        // Column 10 is the last of the 11 and holds the variable's id, so 96001 comes before
        // 96002.
        t->sortByColumn(10, Qt::AscendingOrder);
        QCOMPARE(cell(t, 0, "Param ID"), QStringLiteral("96001"));
        QCOMPARE(cell(t, 0, "Переменная"), QStringLiteral("Router fan"));
        // Status 96001 was stored without a scan time and shows an empty cell; 96002 has one and
        // shows it with day, month and year in that order.
        QCOMPARE(cell(t, 0, "Last scan"), QString());
        QCOMPARE(cell(t, 1, "Переменная"), QStringLiteral("Router fan"));  // by the place suffix
        QCOMPARE(cell(t, 1, "Last scan"), QStringLiteral("04.03.2026 05:06:07"));
        // A refresh keeps the user's sort, also on the id column that only the wider layouts have.
        for (const QModelIndex& index : {module, element}) {
            ui->treeView_3->setCurrentIndex(index);
            // The id is the last column in both layouts, but at another index, 10 for the module
            // and 11 for the device.
            const int idColumn = t->columnCount() - 1;
            t->sortByColumn(idColumn, Qt::DescendingOrder);
            QCOMPARE(cell(t, 0, "Param ID"), QStringLiteral("96002"));
            // Called directly, so the test does not have to wait for the timer. The rows are
            // filled again and must come out in the chosen order.
            editor->refresh_Monitoring_SysObject();
            QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), idColumn);
            QCOMPARE(cell(t, 0, "Param ID"), QStringLiteral("96002"));
        }
        ui->treeView_3->setCurrentIndex(element);
        QCOMPARE(t->columnCount(), 12);
        QCOMPARE(headers(t).mid(0, 3), (QStringList{"Элемент", "Переменная", "OID"}));
        // A device lists the variables of all its modules, so the one of module 95001 is searched
        // by its id and not by a row number.
        const QList<QTableWidgetItem*> mine = t->findItems(QStringLiteral("96001"), Qt::MatchExactly);
        QCOMPARE(mine.size(), 1);
        QCOMPARE(cell(t, mine.first()->row(), "Элемент"), QStringLiteral("Fan"));
        ui->treeView_3->setCurrentIndex(type);
        QCOMPARE(t->columnCount(), 10);
        QCOMPARE(t->rowCount(), 0);

        // Monitoring on: the value changed in the database shows at the next refresh.
        ui->treeView_3->setCurrentIndex(module);
        // The tick alone does not start the timer here; the focus that the next statement gives to
        // the tree is also needed.
        ui->checkBox_4->setChecked(true);
        ui->treeView_3->setFocus(Qt::MouseFocusReason);
        QVERIFY(editor->sysObjectTimer()->isActive());
        QCOMPARE(editor->sysObjectTimer()->interval(), 5000);
        QVERIFY(run("update tb_snmp_param_statuses set oid_value = 'changed' where param_id = 96001"));
        // The refresh runs every 5 seconds. The 7 seconds leave room for one full interval and the
        // query after it.
        QTRY_COMPARE_WITH_TIMEOUT(t->findItems(QStringLiteral("changed"), Qt::MatchExactly).size(), 1, TestSupport::ScaledMs(7000));
        screenshot(editor.get(), QStringLiteral("editor-live-object"));
        {
            // The variable table with all its columns in view, as wide as a 1280x1024 screen allows.
            const QSize size = editor->size();
            editor->resize(1280, 984);
            t->resizeColumnsToContents();
            QApplication::processEvents();
            screenshot(t, QStringLiteral("editor-live-variables"));
            // No header may be cut off when the window is this wide.
            for (int c = 0; c < t->columnCount(); ++c)
                QVERIFY(t->horizontalHeader()->sectionSize(c) >= t->horizontalHeader()->sectionSizeHint(c));
            editor->resize(size);
        }
        ui->checkBox_4->setChecked(false);
        QVERIFY(!editor->sysObjectTimer()->isActive());
        QVERIFY(!editor->indicatorTimer()->isActive());

        // Double clicks: the variable's own dialog; the access dialog in element and module mode.
        t->setCurrentCell(1, 0);
        int opened = 0;
        onNextModal<MCparamstatus>([&opened](MCparamstatus* d) {
            ++opened;
            d->reject();
        });
        // The slot is called directly for the current cell. It returns after the armed action has
        // rejected the dialog.
        editor->on_tableWidget_7_doubleClicked();
        QCOMPARE(opened, 1);
        // The table is filled again after the dialog, and the second row must still be the current
        // one.
        QCOMPARE(t->currentRow(), 1);
        // The module's place and status are loaded only in module mode.
        QStringList moduleFields;
        // The device first, then the module, so the order of the collected texts is known: the
        // first has both fields empty, the second has place 1 and the status text.
        for (const QModelIndex& index : {element, module}) {
            onNextModal<MCSnmpComunity>([&moduleFields](MCSnmpComunity* d) {
                moduleFields << d->lineEdit->text() + QLatin1Char('|') + d->lineEdit_3->text();
                d->reject();
            });
            editor->on_treeView_3_doubleClicked(index);
        }
        QCOMPARE(moduleFields, (QStringList{"|", "1|Fan stopped"}));
        editor->on_treeView_3_doubleClicked(type);  // nothing opens
        qDeleteAll(findChildren<QTimer*>());
        // A type row must not open a dialog; there is no action armed that could have closed one.
        QVERIFY(!QApplication::activeModalWidget());

        // A rebuild shows what the database holds now.
        QVERIFY(run("update tb_sys_elements set se_desc = 'Renamed' where host_id = ?", {m_host}));
        // Sends the change signal by hand. The description written just before has to appear in
        // the rebuilt tree.
        emit editor->SysElementTypeChange();
        const QAbstractItemModel* rebuilt = ui->treeView_3->model();
        QCOMPARE(childWithId(rebuilt, childWithId(rebuilt, QModelIndex(), "901"), QString::number(m_host)).data().toString(),
                 QStringLiteral("Renamed"));
    }

    // The same kind of walk through the tree of indicators, where the rows below a device are its
    // indicators.
    void liveIndicatorView()
    {
        int indicatorId = 0;
        QVERIFY(makeLiveRows(&indicatorId));
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        const QAbstractItemModel* tree = ui->treeView_4->model();
        QVERIFY(tree);
        QVERIFY(ui->treeView_4->isColumnHidden(2));
        QVERIFY(ui->treeView_4->isColumnHidden(3));
        const QModelIndex element = childWithId(tree, childWithId(tree, QModelIndex(), "901"), QString::number(m_host));
        const QModelIndex indicator = childWithId(tree, element, QString::number(indicatorId));
        QVERIFY(indicator.isValid());
        // The row shows the name from the list of indicators, found through the type of the live
        // value.
        QCOMPARE(indicator.data().toString(), QStringLiteral("Live"));
        QTableWidget* t = ui->tableWidget_8;
        ui->treeView_4->setCurrentIndex(indicator);
        QCOMPARE(t->columnCount(), 14);
        QCOMPARE(headers(t).mid(0, 4), (QStringList{"Элемент", "place", "status", "Переменная"}));
        // Only the exact OID joins here: the status with the place suffix is not listed.
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(cell(t, 0, "Элемент"), QStringLiteral("Fan"));
        QCOMPARE(cell(t, 0, "place"), QStringLiteral("1"));
        QCOMPARE(cell(t, 0, "Переменная"), QStringLiteral("Router fan"));
        QCOMPARE(cell(t, 0, "Param ID"), QStringLiteral("96001"));
        // An element row asks for an indicator with its own id on element 0: nothing.
        ui->treeView_4->setCurrentIndex(element);
        QCOMPARE(t->columnCount(), 14);
        QCOMPARE(t->rowCount(), 0);
        // Only element rows open the access dialog.
        int opened = 0;
        // Armed once for two double clicks: the first, on the indicator, must open nothing, and
        // the second one uses up the action.
        onNextModal<MCSnmpComunity>([&opened](MCSnmpComunity* d) {
            ++opened;
            d->reject();
        });
        editor->on_treeView_4_doubleClicked(indicator);
        editor->on_treeView_4_doubleClicked(element);
        QCOMPARE(opened, 1);
        // The indicator page's timer runs while its page has the focus and monitoring is on.
        ui->tabWidget_2->setCurrentIndex(1);
        // The focus has to move inside the editor, so the editor must be the active window again.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        ui->checkBox_4->setChecked(true);
        ui->treeView_4->setFocus(Qt::MouseFocusReason);
        QVERIFY(editor->indicatorTimer()->isActive());
        QVERIFY(!editor->sysObjectTimer()->isActive());
        screenshot(editor.get(), QStringLiteral("editor-live-indicator"));
    }

    // Works on the list of indicators of one device: first a change that is thrown away, then one
    // that is saved and passed on to the collector.
    void indicatorListEditor()
    {
        int live = 0;
        QVERIFY(makeLiveRows(&live));
        QVERIFY(run("update tb_snmp_indicators_value set ind_status = 1, ind_desc = 'Live one' where ind_id = ?", {live}));
        // Adds an indicator of type 601 that is hidden and has status 3, so the list has one
        // visible and one hidden row.
        QVERIFY(run("insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_hidden, ind_status, ind_desc) "
                    "select max(ind_id) + 1, 601, ?, 1, 3, 'Hidden one' from tb_snmp_indicators_value",
                    {m_host}));
        const int hidden = value("select ind_id from tb_snmp_indicators_value where ind_desc = 'Hidden one'").toInt();
        // Reads the three columns the editor may change. An id that is not found gives an empty
        // list, which no comparison below accepts.
        const auto row = [this](int id) {
            QSqlQuery* q = m_db->dbExec(
                QStringLiteral("select ind_hidden, ind_status, ind_desc from tb_snmp_indicators_value where ind_id = ?"),
                QVariantList{id});
            QVariantList r;
            if (q && q->next())
                r = {q->value(0), q->value(1), q->value(2)};
            delete q;
            return r;
        };
        // The state before the editors open, to show that closing without a save changes nothing.
        const QVariantList liveBefore = row(live);
        const QVariantList hiddenBefore = row(hidden);
        // Rows are found by the indicator's name in column 0, which comes from its type: Live for
        // 603 and Temperature for 601.
        const auto findRow = [](QTreeWidget* tree, const QString& name) -> QTreeWidgetItem* {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->text(0) == name)
                    return tree->topLevelItem(i);
            return nullptr;
        };

        // A bulk button and then closing: nothing written, nothing emitted.
        {
            MonitoringEditor editor(m_host, m_db.get(), nullptr, nullptr);
            QCOMPARE(editor.property("hostid").toInt(), m_host);
            QCOMPARE(editor.windowTitle(), QStringLiteral("ЗУРВ Test - Параметры мониторинга системного объекта: Router A"));
            QTreeWidgetItem* hiddenRow = findRow(editor.tree(), QStringLiteral("Temperature"));
            QVERIFY(hiddenRow);
            // A hidden indicator has an empty check box and a visible one a tick.
            QCOMPARE(hiddenRow->checkState(0), Qt::Unchecked);
            QCOMPARE(findRow(editor.tree(), QStringLiteral("Live"))->checkState(0), Qt::Checked);
            QSignalSpy changed(&editor, &MonitoringEditor::configChanged);
            // The third bulk button puts the rows into the half-checked state. It works on the
            // list alone and writes nothing.
            editor.bulkButton(2)->click();
            QCOMPARE(hiddenRow->checkState(0), Qt::PartiallyChecked);
            editor.closeButton()->click();
            QCOMPARE(changed.size(), 0);
            QCOMPARE(row(live), liveBefore);
            QCOMPARE(row(hidden), hiddenBefore);
        }

        // A save: hiding keeps the status, showing clears it; a state cycled back writes nothing.
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        client.connectToCollector(fake.hostPort(), nullptr);
        // The connection may be up before the spy starts to wait, so a signal that has already
        // come counts as well.
        QVERIFY(up.count() == 1 || up.wait(5000));
        {
            MonitoringEditor editor(m_host, m_db.get(), nullptr, nullptr);
            // Joins the editor to the client as one signal to one slot, so the saved change goes
            // out to the collector without further code in between.
            connect(&editor, &MonitoringEditor::configChanged, &client, &CP3MonitoringClient::sendElementOperation);
            QSignalSpy changed(&editor, &MonitoringEditor::configChanged);
            editor.show();
            screenshot(&editor, QStringLiteral("dialog-monitoringeditor"));
            QTreeWidgetItem* liveRow = findRow(editor.tree(), QStringLiteral("Live"));
            QTreeWidgetItem* hiddenRow = findRow(editor.tree(), QStringLiteral("Temperature"));
            // Hides the visible indicator and renames it, and shows the hidden one. Both rows
            // change in a single save.
            liveRow->setCheckState(0, Qt::Unchecked);
            liveRow->setText(1, QStringLiteral("Live renamed"));
            hiddenRow->setCheckState(0, Qt::Checked);
            hiddenRow->setText(1, QStringLiteral("edited"));
            hiddenRow->setText(1, QStringLiteral("Hidden one"));  // back to the loaded text
            editor.saveButton()->click();
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed.first().at(0).toInt(), m_host);
            QCOMPARE(changed.first().at(1).value<uchar>(), uchar(2));
        }
        // Hidden is now 1 and the status is still 1: hiding an indicator does not touch its
        // status.
        QCOMPARE(row(live), (QVariantList{1, 1, QStringLiteral("Live renamed")}));
        QCOMPARE(row(hidden).value(0).toInt(), 0);
        // Showing an indicator sets its status to NULL, so the 3 from before it was hidden is
        // gone.
        QVERIFY(row(hidden).value(1).isNull());
        QCOMPARE(row(hidden).value(2).toString(), QStringLiteral("Hidden one"));
        // Element operation 2 for this element reaches the collector.
        QByteArray expected = QByteArray::fromHex("01 00000000 00000000");
        const quint32 host = quint32(m_host);
        // The expected message is nine fixed bytes, the four bytes of the device id in the
        // machine's own order, and one byte with the operation 2, which makes 14 in all.
        expected += QByteArray(reinterpret_cast<const char*>(&host), 4) + char(2);
        // The request travels over a socket, so it is waited for. Keep-alive messages may come in
        // between and are left out of the count.
        QTRY_COMPARE(fake.requestsBesidesKeepAlive().size(), 1);
        QCOMPARE(fake.requestsBesidesKeepAlive().first(), expected);
    }

    // Takes the phrases out as XML and SQL, saves them to a file, reads a prepared file back in
    // and loads it, first without and then with replacing.
    void dictionaryExportAndImport()
    {
        QVERIFY(run("insert into tb_snmp_event_language (id_event, lang, status_text) values (90001, 'en', 'It''s up')"));
        QVERIFY(run("insert into tb_snmp_event_language (id_event, lang, status_text) values (90002, 'ru', 'Old')"));
        QTemporaryDir dir;
        // An editor whose file choosers return the path set in its file member, so the save and
        // open buttons work without a native dialog.
        FileChoosingEditor editor(m_db.get(), nullptr, m_main.get());
        editor.show();
        Ui_MonitoringComplect* ui = editor.form();
        ui->tabWidget_1->setCurrentIndex(3);
        ui->tabWidget->setCurrentIndex(ui->tabWidget->indexOf(ui->tab_10));
        QTableWidget* out = ui->tableWidget_11;
        // The id is in column 1 of the export table but in column 2 of the import table, so the
        // column is an argument here.
        const auto rowOf = [](QTableWidget* t, int column, const QString& id) {
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->item(r, column)->text() == id)
                    return r;
            return -1;
        };
        const int r1 = rowOf(out, 1, "90001");
        QVERIFY(r1 >= 0);
        out->item(r1, 0)->setCheckState(Qt::Checked);
        QCOMPARE(ui->textEdit_4->toPlainText(),
                 QStringLiteral("<!DOCTYPE snmp_event_language>\n<snmp_event_language>\n"
                                " <TB_SNMP_EVENT_LANGUAGE id=\"90001\">\n  <ID_EVENT>90001</ID_EVENT>\n"
                                "  <LANG>en</LANG>\n  <STATUS_TEXT>It's up</STATUS_TEXT>\n"
                                " </TB_SNMP_EVENT_LANGUAGE>\n</snmp_event_language>\n"));
        ui->radioButton_6->click();
        // The quote in the text is doubled, and the statement ends with ^ as in the script of the
        // model.
        QCOMPARE(ui->textEdit_4->toPlainText(),
                 QStringLiteral("UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES "
                                "(90001, 'en', 'It''s up') MATCHING (ID_EVENT, LANG)^\n"));
        out->item(r1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(ui->textEdit_4->toPlainText(), QString());
        // "Все" regenerates once, not per row.
        QSignalSpy regenerated(ui->textEdit_4, &QTextEdit::textChanged);
        ui->radioButton_5->click();
        // The change to XML writes the text once by itself. That is dropped from the count before
        // the box for all rows is ticked.
        regenerated.clear();
        ui->checkBox_7->setChecked(true);
        QCOMPARE(regenerated.size(), 1);
        // The blank at the end of the search text limits the match to opening tags with an id, so
        // each phrase counts once.
        QCOMPARE(ui->textEdit_4->toPlainText().count(QStringLiteral("<TB_SNMP_EVENT_LANGUAGE ")), out->rowCount());
        screenshot(&editor, QStringLiteral("editor-dictionary-page"));
        // Saved in UTF-8 under the dictionary's start path.
        editor.file = dir.filePath(QStringLiteral("saved.xml"));
        QTest::mouseClick(ui->pushButton_20, Qt::LeftButton);
        QCOMPARE(editor.startPaths.value(0), QStringLiteral("/snmp_event_language"));
        QFile saved(editor.file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file must hold the shown text in UTF-8, Cyrillic letters from the backup's phrases
        // included.
        QCOMPARE(QString::fromUtf8(saved.readAll()), ui->textEdit_4->toPlainText());

        // Import: an existing pair in red with a replace mark, a new text with a quote, a text of
        // blanks alone, an entry nested too deep that is not read.
        editor.file = dir.filePath(QStringLiteral("import.xml"));
        QFile doc(editor.file);
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("<!DOCTYPE snmp_event_language>\n<snmp_event_language>\n"
                  " <TB_SNMP_EVENT_LANGUAGE id=\"90001\"><ID_EVENT>90001</ID_EVENT><LANG>en</LANG>"
                  "<STATUS_TEXT>Replaced</STATUS_TEXT></TB_SNMP_EVENT_LANGUAGE>\n"
                  " <TB_SNMP_EVENT_LANGUAGE><ID_EVENT>90003</ID_EVENT><LANG>ru</LANG>"
                  "<STATUS_TEXT>Вентилятор 'стоп'</STATUS_TEXT></TB_SNMP_EVENT_LANGUAGE>\n"
                  " <TB_SNMP_EVENT_LANGUAGE>\n  <ID_EVENT>90005</ID_EVENT>\n  <LANG>en</LANG>\n"
                  "  <STATUS_TEXT>   </STATUS_TEXT>\n </TB_SNMP_EVENT_LANGUAGE>\n"
                  " <x><TB_SNMP_EVENT_LANGUAGE><ID_EVENT>90004</ID_EVENT><LANG>en</LANG></TB_SNMP_EVENT_LANGUAGE></x>\n"
                  "</snmp_event_language>\n");
        doc.close();
        QTest::mouseClick(ui->pushButton_21, Qt::LeftButton);
        QTableWidget* in = ui->tableWidget_12;
        // Three of the four entries are read: the one inside the element x is not a direct child
        // of the root.
        QCOMPARE(in->rowCount(), 3);
        const int existing = rowOf(in, 2, "90001");
        const int fresh = rowOf(in, 2, "90003");
        const int blank = rowOf(in, 2, "90005");
        QVERIFY(existing >= 0 && fresh >= 0 && blank >= 0);
        QCOMPARE(in->item(blank, 3)->text(), QStringLiteral("en"));
        QCOMPARE(in->item(blank, 4)->text(), QStringLiteral("   "));
        // Red marks a phrase whose id and language are already stored. Such a row alone has a
        // check box in column 1, which decides about replacing.
        QCOMPARE(in->item(existing, 2)->background().color(), QColor(255, 92, 92));
        QVERIFY(in->item(existing, 1)->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!(in->item(fresh, 1)->flags() & Qt::ItemIsUserCheckable));
        // Column 0 decides whether the row is loaded at all, and it starts ticked.
        QCOMPARE(in->item(existing, 0)->checkState(), Qt::Checked);
        screenshot(&editor, QStringLiteral("editor-dictionary-import"));
        const auto stored = [this](int id) {
            return value("select status_text from tb_snmp_event_language where id_event = ?", {id}).toString();
        };
        // Without replacing: only the new text is written.
        answerNextBox(QStringLiteral("Да"));
        QTest::mouseClick(ui->pushButton_22, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Загрузить данные в систему?"));
        // The existing phrase was ticked for loading but not for replacing, so its old text stays.
        QCOMPARE(stored(90001), QStringLiteral("It's up"));
        QCOMPARE(stored(90003), QStringLiteral("Вентилятор 'стоп'"));
        // The three blanks are a text like any other and are stored as they are.
        QCOMPARE(stored(90005), QStringLiteral("   "));
        QVERIFY(ui->progressBar->isHidden());
        QVERIFY(rowOf(out, 1, "90003") >= 0);  // the export list was filled again
        // With replacing.
        ui->checkBox_9->setChecked(true);
        // One check box sets the replace mark in the rows that have one.
        QCOMPARE(in->item(existing, 1)->checkState(), Qt::Checked);
        answerNextBox(QStringLiteral("Да"));
        QTest::mouseClick(ui->pushButton_22, Qt::LeftButton);
        QCOMPARE(stored(90001), QStringLiteral("Replaced"));
        QCOMPARE(count("select count(*) from tb_snmp_event_language where id_event = 90004"), 0);
        // A cancelled choice keeps the list; a file that is not XML empties it.
        editor.file.clear();
        QTest::mouseClick(ui->pushButton_21, Qt::LeftButton);
        // No file was chosen, so the list read before is still there for the next load.
        QCOMPARE(in->rowCount(), 3);
        editor.file = dir.filePath(QStringLiteral("broken.xml"));
        QFile broken(editor.file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Closed before the button is pressed, so the content is on disk when the editor reads it.
        broken.write("not xml <");
        broken.close();
        QTest::mouseClick(ui->pushButton_21, Qt::LeftButton);
        QCOMPARE(in->rowCount(), 0);
        // Nor is one nested far past the bound behind a byte the tree parser reads on past.
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("<snmp_event_language>&#1;<TB_SNMP_EVENT_LANGUAGE><ID_EVENT>90005</ID_EVENT><LANG>en</LANG>"
                     "</TB_SNMP_EVENT_LANGUAGE>" + TestSupport::NestedElements("x", 4000) + "</snmp_event_language>");
        broken.close();
        QTest::mouseClick(ui->pushButton_21, Qt::LeftButton);
        QCOMPARE(in->rowCount(), 0);
    }

    // Opens each page of the data tab once, and gives the first two something to show before the
    // picture is taken.
    void dataPagesScreenshots()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(3);
        for (int i = 0; i < ui->tabWidget->count(); ++i) {
            ui->tabWidget->setCurrentIndex(i);
            QVERIFY(ui->tabWidget->currentWidget()->isVisible());
            // The first page needs a ticked type, or its text field would be empty.
            if (i == 0) {
                auto* model = qobject_cast<QStandardItemModel*>(ui->treeView->model());
                QVERIFY(model && model->rowCount() > 0);
                model->item(0, 0)->setCheckState(Qt::Checked);
            }
            // The second page gets a document written from the fixture's own type 902, and the
            // button reads it into the list and the tree.
            if (i == 1) {
                ui->textEdit_2->setPlainText(MonitoringModelXml::write(m_db.get(), {902}, {true, true, true}));
                QTest::mouseClick(ui->pushButton_9, Qt::LeftButton);
            }
            screenshot(editor.get(), QStringLiteral("editor-data-page-%1").arg(i));
        }
    }
};

// Supplies main() for the class. The .moc file is included after it because a class with Q_OBJECT
// that is defined in a source file needs its generated code in the same file.
ZEDI_TEST_MAIN(TestModelEditor)
#include "tst_modeleditor.moc"
