/*
 * Exercises the resource table model, its delegate and sort proxy, the resources and agents
 * dialogs, and the ordering of agent addresses. For each test function, and for each data row of
 * one, init builds a new database file, opens it as m_db and seeds two elements and five resources
 * that the tests then find by name; cleanup closes and deletes it. A test drives a model or a
 * dialog's widgets and then reads the tables directly through value(), so the shown state and the
 * stored state are checked against each other. The globals elementTypes and geoConfigFile outlive
 * a test, so a test that fills the first empties or restores it, and tests that compare stored
 * layouts point the second into a temporary directory.
 */
#include "cguidbtestutil.h"
#include "fbtestsupport.h"
#include "agentseditor.h"
#include "agentstableaddressitem.h"
#include "appstate.h"
#include "diagramitem.h"
#include "elementtypes.h"
#include "resourceitemdelegate.h"
#include "resourcemodel.h"
#include "resourceseditor.h"
#include "resourcesortfilterproxymodel.h"
#include "zurvdatabase.h"

#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTextEdit>
#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <vector>

// The resource table model, its delegate and its sort proxy on a patched database.
class TestResources : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test's database; init sets it and cleanup removes the file.
    QString m_file;
    // Raised by init before use, so the files are res-1.fdb, res-2.fdb and so on, and a file left
    // behind by an earlier test is never opened again.
    int m_copy = 0;
    // Owns the connection. Models and dialogs receive the raw pointer; they are locals of init or
    // of a test, so they are gone before cleanup resets it.
    std::unique_ptr<ZURVDatabase> m_db;
    // Host ids that the database gave the two seeded elements; they are read anew for every
    // database and must not be carried from one test to another.
    int m_terminal = 0, m_gateway = 0;

    // Reads past the models, straight from the connection, so a comparison shows what was really
    // stored. Callers convert the result; toInt() turns an invalid value into 0, which is why new
    // ids are checked with "> 0".
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        return CguiDbTest::value(*m_db, sql, values);
    }
    // The strings keep the order of the query's rows, so a caller that compares the list needs an
    // "order by".
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return CguiDbTest::column(*m_db, sql, values);
    }
    // Has to be armed before the click that opens the dialog: that click does not return while the
    // dialog is open, so the handler must also be the one to close it.
    void onModal(std::function<void(QWidget*)> handler) { CguiDbTest::onModal(this, handler); }
    // Takes the names in row order, so a comparison checks the model's sorting together with its
    // filter. The local spies called names in edits and createDuplicates hide this method there.
    QStringList names(const ResourceModel& m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, ResourceModel::ColName).data().toString();
        return out;
    }

private slots:
    // A skip in initTestCase skips all tests of the class, so a machine where the embedded
    // database cannot be prepared reports a skip with the reason and not a row of failures.
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
    }

    // The order matters: the elements must exist before the resources, which refer to them by host
    // id. A failed check leaves init early, and Qt Test then does not run the test function.
    void init()
    {
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("res-%1.fdb").arg(++m_copy));
        // An empty string means success; otherwise the text becomes the failure message.
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        m_terminal = value("select host_id from add_sys_element('10.1.1.21', 1, 'Пульт')").toInt();
        m_gateway = value("select host_id from add_sys_element('10.1.1.30', 3, 'Шлюз')").toInt();
        QVERIFY(m_terminal > 0 && m_gateway > 0);
        // The icon is deliberately not square: fitted into 18x18 with its proportions kept, 30x10
        // becomes 18x6, which cellsAndEditability checks.
        QImage icon(30, 10, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        // The format has to be named because a buffer has no file suffix to take it from; save()
        // opens the buffer itself.
        icon.save(&buffer, "PNG");
        QString e;
        QVERIFY(m_db->dbExecuteInTransaction("update tb_sys_element_types set se_type_icon=? where se_type_id=3",
                                             QVariantList{png}, e));
        // Leaves element type 1 without a picture, for the test of the transparent icon.
        QVERIFY(m_db->dbExecuteInTransaction("update tb_sys_element_types set se_type_icon=null where se_type_id=1",
                                             std::nullopt, e));
        // One resource of every type (and none else); the phone and the agent belong to no element.
        QVERIFY(m_db->dbExecuteInTransaction("delete from tb_resources", std::nullopt, e));
        // The second argument lists the allowed resource types; an empty list sets no limit. This
        // model is used just to insert.
        ResourceModel m(m_db.get(), {});
        // The fields are name, host id, address, type, description, SIP name and short number.
        // Host id -1 stands for "no element" and is stored as null.
        QVERIFY(m.createResource({"term1", m_terminal, "10.1.1.21", 0, "", "201", "201"}) > 0);
        QVERIFY(m.createResource({"phone1", -1, "10.1.1.50", 1, "", "100", "100"}) > 0);
        QVERIFY(m.createResource({"e1-1", m_gateway, "10.1.1.30", 2, "2:9", "sip-e1", "300"}) > 0);
        QVERIFY(m.createResource({"board1", m_gateway, "10.1.1.30", 3, "2:10", "20", ""}) > 0);
        QVERIFY(m.createResource({"agent1", -1, "", 4, "", "", "400"}) > 0);
    }

    // The connection is closed first, since an open database file may refuse to be deleted.
    void cleanup()
    {
        m_db.reset();
        QFile::remove(m_file);
    }

    // Checks the text of the query as well as the rows it yields. Setting a filter loads the model
    // by itself, so reload() is called just for the unfiltered one.
    void filters()
    {
        ResourceModel all(m_db.get(), {});
        QCOMPARE(all.rowCount(), 0); // nothing before the first filter
        QVERIFY(!all.buildQuery().contains(" where "));
        QVERIFY(all.buildQuery().contains("se.se_desc, res.res_hostip, res.res_name"));
        all.reload();
        QCOMPARE(all.rowCount(), 5);

        ResourceModel phones(m_db.get(), {0, 1});
        QVERIFY(phones.buildQuery().contains(" where res.res_type in (0,1)"));
        // Host -1 selects resources without an element. Both phone1 and agent1 have none, but
        // agent1 is of type 4 and the model allows 0 and 1, so one row is left.
        phones.setHostFilter(-1);
        QCOMPARE(names(phones), QStringList{"phone1"});
        // The type list given to the constructor stays in force; the host condition is added to it
        // with "and".
        QVERIFY(phones.buildQuery().contains(" where res.res_type in (0,1) and res_hostid is null"));

        ResourceModel m(m_db.get(), {});
        m.setHostFilter(-1);
        // Without a type list both resources without an element appear: phone1 and agent1.
        QCOMPARE(names(m).size(), 2);
        m.setHostFilter(m_gateway);
        // board1 comes first although e1-1 was created before it: the two share element and
        // address, so the name settles their order.
        QCOMPARE(names(m), (QStringList{"board1", "e1-1"}));
        // Were the two filters combined, the gateway's host together with element type 1 would
        // match nothing; term1 appears because the host filter was replaced.
        m.setElementTypeFilter(1); // the last filter wins
        QCOMPARE(names(m), QStringList{"term1"});
        QCOMPARE(m.rowOfResource(m.index(0, ResourceModel::ColResId).data(Qt::EditRole).toInt()), 0);
        // An id that is not among the loaded rows gives -1, not row 0.
        QCOMPARE(m.rowOfResource(999999), -1);
    }

    // Follows the three seeded resources that fall under different rules: term1 in an element of
    // type 1, e1-1 in one of type 3, and phone1 in none.
    void cellsAndEditability()
    {
        ResourceModel m(m_db.get(), {});
        m.reload();
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Уникальное имя"));
        QCOMPARE(m.headerData(8, Qt::Horizontal).toString(), QString());
        // Rows are looked up by id, because their numbers depend on the order of the query.
        const int term = m.rowOfResource(value("select res_id from tb_resources where res_name='term1'").toInt());
        const int phone = m.rowOfResource(value("select res_id from tb_resources where res_name='phone1'").toInt());
        const int e1 = m.rowOfResource(value("select res_id from tb_resources where res_name='e1-1'").toInt());
        QCOMPARE(m.index(e1, ResourceModel::ColType).data().toString(), QStringLiteral("Поток"));
        // The display role gives the type's name and the edit role its number; the delegate's
        // combo box works from the number.
        QCOMPARE(m.index(e1, ResourceModel::ColType).data(Qt::EditRole).toInt(), 2);

        // Editable cells by the rules; the fixed ones are light grey only in an editable table.
        QVERIFY(!(m.flags(m.index(term, ResourceModel::ColIp)) & Qt::ItemIsEditable));
        // phone1 belongs to no element, so its address is its own and can be typed; term1's is
        // fixed.
        QVERIFY(m.flags(m.index(phone, ResourceModel::ColIp)) & Qt::ItemIsEditable);
        QVERIFY(!(m.flags(m.index(term, ResourceModel::ColType)) & Qt::ItemIsEditable)); // element type 1
        QVERIFY(m.flags(m.index(e1, ResourceModel::ColType)) & Qt::ItemIsEditable);
        // The description can be edited for e1-1 of type 2, but not for phone1 of type 1.
        QVERIFY(m.flags(m.index(e1, ResourceModel::ColDesc)) & Qt::ItemIsEditable);
        QVERIFY(!(m.flags(m.index(phone, ResourceModel::ColDesc)) & Qt::ItemIsEditable));
        QVERIFY(!(m.flags(m.index(phone, ResourceModel::ColElement)) & Qt::ItemIsEditable));
        // The grey background marks a fixed cell, so the editable address of phone1 must have
        // none.
        QVERIFY(m.index(term, ResourceModel::ColIp).data(Qt::BackgroundRole).isValid());
        QVERIFY(!m.index(phone, ResourceModel::ColIp).data(Qt::BackgroundRole).isValid());
        // Changing the mode must tell the views to repaint, as flags and background depend on it.
        // Setting the same mode again must stay silent, hence the count stays at 1.
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        m.setReadOnly(true);
        QCOMPARE(changed.size(), 1);
        m.setReadOnly(true);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!(m.flags(m.index(phone, ResourceModel::ColName)) & Qt::ItemIsEditable));
        // In a read-only table no cell stands out as fixed, so the grey goes away.
        QVERIFY(!m.index(term, ResourceModel::ColIp).data(Qt::BackgroundRole).isValid());
        m.setReadOnly(false);

        // Icons: 18x18, transparent for a type without an icon.
        const QPixmap gw = m.index(e1, 0).data(Qt::DecorationRole).value<QPixmap>();
        // The picture comes from the database here, as this test has not filled elementTypes yet.
        // 30x10 is scaled by 0.6 to 18x6.
        QCOMPARE(gw.size(), QSize(18, 6));
        const QPixmap none = m.index(term, 0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(none.size(), QSize(18, 18));
        // Full transparency shows that the placeholder is a real pixmap of the usual size, not an
        // empty one.
        QCOMPARE(none.toImage().pixelColor(5, 5).alpha(), 0);
        // The main window's element type table, once loaded, gives the pictures: the same as its tree.
        QImage red(12, 12, QImage::Format_ARGB32);
        // A 12x12 square, smaller than the 18x18 cell icon, so that scaling up is covered too.
        red.fill(Qt::red);
        QByteArray redPng;
        QBuffer redBuffer(&redPng);
        red.save(&redBuffer, "PNG");
        // The table is the reverse of the database: type 1 has a picture here and none there, type
        // 3 has one there and none here. The results therefore show in both directions that a
        // filled table wins.
        elementTypes.insert(1, ElementTypeInfo{1, QStringLiteral("Пульт"), redPng});
        elementTypes.insert(3, ElementTypeInfo{3, QStringLiteral("Шлюз"), QByteArray()});
        const QPixmap fromTable = m.index(term, 0).data(Qt::DecorationRole).value<QPixmap>();
        const QPixmap emptyInTable = m.index(e1, 0).data(Qt::DecorationRole).value<QPixmap>();
        // Cleared before the comparisons: a failing QCOMPARE returns at once and would otherwise
        // leave the global filled for the tests that follow.
        elementTypes.clear();
        QCOMPARE(fromTable.size(), QSize(18, 18));
        QCOMPARE(fromTable.toImage().pixelColor(9, 9), QColor(Qt::red));
        QCOMPARE(emptyInTable.size(), QSize(18, 18));
        // An empty picture in the table gives the transparent icon; the database's blue one is not
        // used as a fallback.
        QCOMPARE(emptyInTable.toImage().pixelColor(9, 9).alpha(), 0);

        // A type without a name shows its number.
        QString e;
        // The description holds a real line break followed by two spaces. The cell shows the whole
        // run of white space as one space, giving "a b".
        QVERIFY(m_db->dbExecuteInTransaction("update tb_resources set res_type=7, res_desc='a\n  b' where res_name='phone1'",
                                             std::nullopt, e));
        // The statement went past the model, so it must be reloaded. The row number in phone stays
        // usable, since neither type nor description moves the row.
        m.reload();
        QCOMPARE(m.index(phone, ResourceModel::ColType).data().toString(), QStringLiteral("7"));
        QCOMPARE(m.index(phone, ResourceModel::ColDesc).data().toString(), QStringLiteral("a b"));
    }

    // Here ok is the expected return value of setData and stored the field's value in the database
    // afterwards. The last two columns hold the expected signal arguments, with an empty string
    // where the signal must not be sent; the number signal is written as "number|owner".
    void edits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("nameSignal");
        QTest::addColumn<QString>("shortnumSignal");
        // Characters other than digits are dropped, so "12-34 " is stored as "1234".
        QTest::newRow("short number cleaned") << 6 << "12-34 " << true << "1234" << "" << "";
        // With no digits left the number becomes empty, and that is accepted.
        QTest::newRow("no digits") << 6 << "abc" << true << "" << "" << "";
        // phone1 already has 100, so the duplicate check must leave out the row being edited.
        QTest::newRow("own number") << 6 << "100" << true << "100" << "" << "";
        // Cleaning comes before the duplicate check: "4-00" becomes 400, which agent1 holds. The
        // edit is refused and 100 stays.
        QTest::newRow("taken number") << 6 << "4-00" << false << "100" << "" << "400|agent1";
        QTest::newRow("taken name") << 1 << "term1" << false << "phone1" << "term1" << "";
        QTest::newRow("new name") << 1 << "phone2" << true << "phone2" << "" << "";
        QTest::newRow("sip name") << 5 << "101" << true << "101" << "" << "";
    }
    // Edits one cell of phone1 and compares four things: the return value, the stored field, the
    // cell and the signals.
    void edits()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        QFETCH(QString, nameSignal);
        QFETCH(QString, shortnumSignal);
        ResourceModel m(m_db.get(), {});
        // With this filter term1 is not among the loaded rows, yet the row "taken name" must be
        // refused, so the duplicate check has to reach beyond the rows shown.
        m.setHostFilter(-1);
        const int id = value("select res_id from tb_resources where res_name='phone1'").toInt();
        const int row = m.rowOfResource(id);
        // The spies are attached before the edit, since they record just what is sent after their
        // creation.
        QSignalSpy names(&m, &ResourceModel::errorDuplicateResourceName);
        QSignalSpy numbers(&m, &ResourceModel::errorDuplicateResourceShortnum);
        QCOMPARE(m.setData(m.index(row, column), typed), ok);
        // Maps the model's column to the database field. Any column other than 1 and 5 is taken as
        // the short number, so a new data row for another column needs a branch here.
        const char* field = column == 1 ? "res_name" : column == 5 ? "res_sipname" : "res_shortnum";
        // coalesce lets a null field compare as an empty string. The field name is put into the
        // text, as it cannot be a bound parameter; the id is bound.
        QCOMPARE(value(QString("select coalesce(%1, '') from tb_resources where res_id=?").arg(field), {id}).toString(),
                 stored);
        // The cell must agree with the database after a refused edit too, and show the cleaned
        // number, not the typed text.
        QCOMPARE(m.index(row, column).data().toString(), stored);
        QCOMPARE(names.isEmpty() ? QString() : names.at(0).at(0).toString(), nameSignal);
        QCOMPARE(numbers.isEmpty() ? QString()
                                   : numbers.at(0).at(0).toString() + "|" + numbers.at(0).at(1).toString(),
                 shortnumSignal);
        // Column 0 refuses edits, and an editable column still refuses any write under the display
        // role.
        QVERIFY(!m.setData(m.index(row, 0), "x"));
        QVERIFY(!m.setData(m.index(row, 1), "x", Qt::DisplayRole));
    }

    // A duplicate name returns -1 and a duplicate number -2, each with its own signal, so a caller
    // can tell the reasons apart from an id, which is positive.
    void createDuplicates()
    {
        ResourceModel m(m_db.get(), {});
        m.reload();
        QSignalSpy names(&m, &ResourceModel::errorDuplicateResourceName);
        QSignalSpy numbers(&m, &ResourceModel::errorDuplicateResourceShortnum);
        QCOMPARE(m.createResource({"term1", -1, "", 1, "", "", ""}), -1);
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("term1"));
        // The name is free but 201 belongs to term1, whose name is the signal's second argument.
        QCOMPARE(m.createResource({"new1", -1, "", 1, "", "", "201"}), -2);
        QCOMPARE(numbers.at(0).at(1).toString(), QStringLiteral("term1"));
        QCOMPARE(m.rowCount(), 5);
        // Using new1 again also proves that the refused attempt left no row behind; otherwise this
        // call would return -1.
        const int id = m.createResource({"new1", -1, "", 1, "", "", "555"});
        QVERIFY(id > 0);
        // The new row is in the model without a call of reload().
        QCOMPARE(m.rowCount(), 6);
        QVERIFY(m.rowOfResource(id) >= 0);
    }

    // Checks that several rows are deleted with one statement and leave the model in an order that
    // keeps the remaining row numbers valid.
    void removal()
    {
        // Eight rows: remove rows 2, 7 and 4 in one statement, highest first.
        ResourceModel m(m_db.get(), {});
        // The three share an empty short number without being refused, so empty numbers do not
        // count as duplicates.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m.createResource({QString("extra%1").arg(i), -1, "", 1, "", "", ""}) > 0);
        // No reload() was called: after createResource the model shows the five seeded rows as
        // well as the three new ones.
        QCOMPARE(m.rowCount(), 8);
        // Read before the removal, while the row numbers still hold. The list follows the loop:
        // ids[0] is row 2, ids[1] row 7 and ids[2] row 4.
        QVector<int> ids;
        for (int r : {2, 7, 4})
            ids << m.index(r, ResourceModel::ColResId).data(Qt::EditRole).toInt();
        // The signal's arguments are parent, first row and last row, so at(1) below is the first
        // row.
        QSignalSpy removed(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
        // The indexes are passed unsorted, so the model has to do the ordering itself.
        QVERIFY(m.removeResources({m.index(2, 1), m.index(7, 1), m.index(4, 1)}));
        QCOMPARE(removed.size(), 3);
        // Removing 7 first leaves rows 4 and 2 where they are. Starting with row 2 would shift the
        // other two to 3 and 6.
        QCOMPARE(removed.at(0).at(1).toInt(), 7);
        QCOMPARE(removed.at(1).at(1).toInt(), 4);
        QCOMPARE(removed.at(2).at(1).toInt(), 2);
        // Counts the log messages with the exact statement. Its ids stand in the order of removal,
        // rows 7, 4 and 2, which is ids[1], ids[2], ids[0].
        int deletes = 0;
        for (const auto& args : log)
            deletes += args.at(0).toString().contains(
                QString("delete from tb_resources where res_id in (%1,%2,%3)").arg(ids[1]).arg(ids[2]).arg(ids[0]));
        QCOMPARE(deletes, 1);
        QCOMPARE(m.rowCount(), 5);
        for (int id : ids)
            QCOMPARE(m.rowOfResource(id), -1);
        QCOMPARE(value("select count(*) from tb_resources").toInt(), 5);
    }

    // Calls the delegate's methods by hand in the order a view would: create the editor, fill it,
    // write it back.
    void delegateTypeCombo()
    {
        ResourceModel m(m_db.get(), {});
        m.reload();
        QTableView view;
        ResourceItemDelegate delegate;
        view.setModel(&m);
        view.setItemDelegate(&delegate);
        const int e1 = m.rowOfResource(value("select res_id from tb_resources where res_name='e1-1'").toInt());
        const int term = m.rowOfResource(value("select res_id from tb_resources where res_name='term1'").toInt());
        QStyleOptionViewItem option;
        // The view is the editor's parent, but the unique_ptr is declared after the view and so
        // deletes the editor first. A deleted child leaves its parent's list, so it is not deleted
        // twice.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&view, option, m.index(e1, 3)));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The entries stand in the order of the type numbers 0 to 4, so an entry's index is the
        // number to store.
        QCOMPARE(items, (QStringList{"Терминал", "SIP-телефон", "Поток", "Плата", "Агент"}));
        delegate.setEditorData(combo, m.index(e1, 3));
        QCOMPARE(combo->currentText(), QStringLiteral("Поток"));
        combo->setCurrentIndex(3);
        // The write goes through the model to the database: index 3, chosen above, is stored as
        // type 3.
        delegate.setModelData(combo, &m, m.index(e1, 3));
        QCOMPARE(value("select res_type from tb_resources where res_name='e1-1'").toInt(), 3);

        // Refused cells get no editor; widths follow the table.
        QVERIFY(!delegate.createEditor(&view, option, m.index(term, 3)));
        QVERIFY(!delegate.createEditor(&view, option, m.index(term, 0)));
        QCOMPARE(delegate.sizeHint(option, m.index(0, 2)).width(), 60);
        QCOMPARE(delegate.sizeHint(option, m.index(0, 9)).width(), 100);

        // A type without a name opens on the first entry.
        QString e;
        // No entry matches type 9. The change is made behind the model, hence the reload before a
        // second editor is opened.
        QVERIFY(m_db->dbExecuteInTransaction("update tb_resources set res_type=9 where res_name='e1-1'", std::nullopt, e));
        m.reload();
        std::unique_ptr<QWidget> second(delegate.createEditor(&view, option, m.index(e1, 3)));
        delegate.setEditorData(second.get(), m.index(e1, 3));
        QCOMPARE(static_cast<QComboBox*>(second.get())->currentIndex(), 0);
    }

    // A cell takes no more than its column holds, so the typed text is stored, not refused.
    void delegateStopsAtColumnWidth_data()
    {
        // The column numbers are cast to int because a data row must supply exactly the type given
        // to addColumn.
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::addColumn<QChar>("letter");
        // U+0416 takes two bytes in UTF-8, so a limit counted in bytes would stop at half the
        // width and fail the test.
        QTest::newRow("name") << "phone1" << int(ResourceModel::ColName) << "res_name" << 256 << QChar(0x0416);
        QTest::newRow("address") << "phone1" << int(ResourceModel::ColIp) << "res_hostip" << 128 << QChar(0x0416);
        // Uses e1-1, because the description of phone1 cannot be edited and no editor would open.
        QTest::newRow("description") << "e1-1" << int(ResourceModel::ColDesc) << "res_desc" << 1024 << QChar(0x0416);
        QTest::newRow("SIP name") << "phone1" << int(ResourceModel::ColSipName) << "res_sipname" << 256 << QChar(0x0416);
        // Uses a digit, since other characters are dropped from a short number and nothing would
        // be left to count.
        QTest::newRow("short number") << "phone1" << int(ResourceModel::ColShortNum) << "res_shortnum" << 64 << QChar('7');
    }

    // Types one character too many into a real cell editor and expects the stored text to have
    // exactly the column's width.
    void delegateStopsAtColumnWidth()
    {
        QFETCH(QString, resource);
        QFETCH(int, column);
        QFETCH(QString, field);
        QFETCH(int, width);
        QFETCH(QChar, letter);
        // The id is taken first, because the case "name" overwrites the name by which the resource
        // was found.
        const int id = value("select res_id from tb_resources where res_name=?", {resource}).toInt();
        ResourceModel m(m_db.get(), {});
        m.reload();
        QTableView view;
        ResourceItemDelegate delegate;
        view.setModel(&m);
        view.setItemDelegate(&delegate);
        view.show();
        const QModelIndex cell = m.index(m.rowOfResource(id), column);
        view.edit(cell);
        // An item view makes its viewport the parent of cell editors, so the open one is found
        // there.
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Drops the present value, so the count starts from zero.
        editor->clear();
        // The "<=" sends width + 1 characters: for the name 257, of which the last must be
        // ignored. The letter goes as the event's text, since it has no key code.
        for (int i = 0; i <= width; ++i)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits, as the delegate commits after Return through the event loop and not within the
        // key event.
        QTRY_COMPARE(value(QString("select char_length(%1) from tb_resources where res_id=?").arg(field), {id}).toInt(),
                     width);
    }

    // The column picks the comparison, so the same kind of text can sort differently from row to
    // row. Each case lists its values out of order.
    void proxySort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("octets") << 2 << QStringList{"10.0.0.12", "192.168.1.10", "10.0.0.5", "192.168.1.9"}
                                << QStringList{"10.0.0.5", "10.0.0.12", "192.168.1.9", "192.168.1.10"};
        // The second octets, 1 and 0, decide: the zero counts as a value like any other.
        QTest::newRow("zero part falls to text") << 2 << QStringList{"10.1.0.1", "10.0.0.1"}
                                                 << QStringList{"10.0.0.1", "10.1.0.1"};
        // An empty address has no octets to compare and goes before all real ones.
        QTest::newRow("empty first") << 2 << QStringList{"10.0.0.1", ""} << QStringList{"", "10.0.0.1"};
        // Skipping zero parts made a cycle of these three, and sorting by it no order.
        QTest::newRow("zero parts count") << 2 << QStringList{"10.0.2.1", "10.0.0.10", "10.0.1.10"}
                                          << QStringList{"10.0.0.10", "10.0.1.10", "10.0.2.1"};
        // The parts around the colon compare as numbers, so 2:9 precedes 2:10, which text order
        // would reverse; the part before the colon weighs first.
        QTest::newRow("descriptions") << 4 << QStringList{"2:10", "2:9", "1:20"} << QStringList{"1:20", "2:9", "2:10"};
        QTest::newRow("sip numbers") << 5 << QStringList{"100", "20", "3"} << QStringList{"3", "20", "100"};
        QTest::newRow("sip text") << 5 << QStringList{"b1", "100"} << QStringList{"100", "b1"};
        // Numbers by value but a number against a text by the text was a cycle: 9 < 10 < 1x < 9.
        QTest::newRow("numbers before texts") << 5 << QStringList{"1x", "10", "9"} << QStringList{"9", "10", "1x"};
        QTest::newRow("short numbers") << 6 << QStringList{"1000", "999"} << QStringList{"999", "1000"};
        QTest::newRow("names by locale") << 1 << QStringList{"б", "а", "в"} << QStringList{"а", "б", "в"};
    }
    // The source is a plain item model, so the proxy must decide from the column number and the
    // cell's data alone, without help from ResourceModel.
    void proxySort()
    {
        QFETCH(int, column);
        QFETCH(QStringList, values);
        QFETCH(QStringList, sorted);
        // Ten columns, so that the column numbers used in the data exist; the other cells stay
        // empty.
        QStandardItemModel source(values.size(), 10);
        for (int r = 0; r < values.size(); ++r)
            source.setData(source.index(r, column), values.at(r));
        ResourceSortFilterProxyModel proxy;
        proxy.setSortLocaleAware(true);
        proxy.setSourceModel(&source);
        proxy.sort(column);
        QStringList out;
        // Read through the proxy, since the source keeps its own order.
        for (int r = 0; r < proxy.rowCount(); ++r)
            out << proxy.index(r, column).data().toString();
        QCOMPARE(out, sorted);
    }
    // ---- the editor and selector dialog --------------------------------------------------

    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
    {
        // Searches all levels for the exact text and takes the first hit, so the text should occur
        // once in the tree. The result is null when there is none; callers that cannot be sure
        // check it first.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Works through the dialog in mode 0: adding a resource without an element, then one under an
    // element, with a refused name in between.
    void editorAdds()
    {
        // The arguments are the mode, the database, the allowed resource types (empty for all),
        // the resource to preselect (-1 for none) and the parent.
        ResourcesEditor editor(0, m_db.get(), {}, -1, nullptr);
        QCOMPARE(editor.property("hostid").toInt(), 0);
        // isVisibleTo answers whether a widget would show if the dialog did. The dialog is never
        // shown here, so isVisible would be false for all its widgets.
        QVERIFY(editor.pEdit->isVisibleTo(&editor) && !editor.pSelect->isVisibleTo(&editor));
        QVERIFY(!editor.btSelect->isVisibleTo(&editor));
        QCOMPARE(editor.btClose->text(), QStringLiteral("Закрыть"));
        // Terminals first: its type node is the default node.
        QVERIFY(node(editor.treeSE, "Пульт"));
        QVERIFY(node(editor.treeSE, "Прочие ресурсы"));

        // Adding under "Прочие ресурсы": host -1, the address typed.
        editor.treeSE->setCurrentItem(node(editor.treeSE, "Прочие ресурсы"));
        // The seeded resources without an element: phone1 and agent1.
        QCOMPARE(editor.model()->rowCount(), 2);
        editor.btResAdd->click();
        QVERIFY(editor.pResParams->isVisibleTo(&editor));
        // Saving stays off until something has been entered.
        QVERIFY(!editor.btResSave->isEnabled());
        QVERIFY(editor.edResHostip->isEnabled());
        QCOMPARE(editor.edResType->currentText(), QStringLiteral("SIP-телефон"));
        // This form limits the number to 10 characters, while the table cell takes the column's
        // full 64.
        QCOMPARE(editor.edResShortnum->maxLength(), 10);
        editor.edResName->setText("phone9");
        // Sends key events, so the field goes through its typing path; setText does not emit
        // textEdited.
        QTest::keyClicks(editor.edResHostip, "10.9.9.9");
        QVERIFY(editor.btResSave->isEnabled());
        // Red marks changes that are not saved yet; the same style is expected again after a
        // refused save.
        QCOMPARE(editor.btResSave->styleSheet(), QStringLiteral("color: red;"));
        editor.btResSave->click();
        QVERIFY(!editor.pResParams->isVisibleTo(&editor));
        // Joins three fields into one string to check them at once; the missing element is stored
        // as null and shown here as -1.
        QCOMPARE(value("select coalesce(res_hostid, -1) || '|' || res_hostip || '|' || res_type from tb_resources "
                       "where res_name='phone9'").toString(),
                 QStringLiteral("-1|10.9.9.9|1"));

        // Under an element the address comes from the element; a duplicate name is shown and kept.
        editor.treeSE->setCurrentItem(node(editor.treeSE, "Шлюз"));
        editor.btResAdd->click();
        QVERIFY(!editor.edResHostip->isEnabled());
        QCOMPARE(editor.edResHostip->text(), QStringLiteral("10.1.1.30"));
        // The type offered depends on the node: here the third type, under the resources without
        // an element the SIP phone.
        QCOMPARE(editor.edResType->currentText(), QStringLiteral("Поток"));
        QTest::keyClicks(editor.edResName, "term1");
        QStringList shown;
        // The timer must be started before the click, because the message box blocks it. The
        // lambda then runs inside the box's own event loop, notes the text and closes the box so
        // that click() can return.
        QTimer::singleShot(0, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->accept();
            }
        });
        editor.btResSave->click();
        QCOMPARE(shown, QStringList{"Ошибка при сохранении изменений:<br>Ресурс с именем <b>term1</b> уже существует."});
        // A refused save keeps the panel open with the entered values, so correcting the name is
        // enough for the next attempt.
        QVERIFY(editor.pResParams->isVisibleTo(&editor));
        QCOMPARE(editor.btResSave->styleSheet(), QStringLiteral("color: red;"));
        editor.edResName->setText("e1-2");
        editor.btResSave->click();
        QCOMPARE(value("select res_hostid from tb_resources where res_name='e1-2'").toInt(), m_gateway);
        // The table moves to the new resource; the check waits in case that happens after the
        // click has returned.
        QTRY_COMPARE(editor.tableRes->currentIndex().data().toString(), QStringLiteral("e1-2"));
    }

    // An element name holding markup reads as typed in the editor's heading, both for the element
    // and again after another node was chosen.
    void markupNamesShowAsText()
    {
        // Holds a formatting tag and an image, both of which would vanish from the text if the
        // label took the name as rich text.
        const QString name = QStringLiteral("<b>Gw</b><img src=':/images/info4.png'>");
        QVERIFY(value("select host_id from add_sys_element('10.1.1.40', 3, ?)", {name}).toInt() > 0);
        ResourcesEditor editor(0, m_db.get(), {}, -1, nullptr);
        // Real mouse clicks follow, and they need a window with laid-out widgets.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTreeWidgetItem* element = node(editor.treeSE, name);
        // A parent proves that the element's own node was found and not a type node at the top
        // level.
        QVERIFY(element && element->parent());
        // Nodes in a collapsed branch have no rectangle to click on.
        QTest::mouseClick(editor.btExpandAll, Qt::LeftButton);
        // Reads the heading through the accessibility interface, which gives the label's text as
        // presented. Comparing lSeName's own string would not tell whether the tags were
        // interpreted.
        const auto shown = [&editor] {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editor.lSeName);
            return a ? a->text(QAccessible::Name) : QString();
        };
        // The element comes twice, with another node between, since the heading is set anew on
        // every change of node.
        for (QTreeWidgetItem* item : {element, node(editor.treeSE, "Пульт"), element}) {
            // Scrolling comes before visualItemRect, whose coordinates are those of the viewport
            // at that moment.
            editor.treeSE->scrollToItem(item);
            QTest::mouseClick(editor.treeSE->viewport(), Qt::LeftButton, Qt::NoModifier,
                              editor.treeSE->visualItemRect(item).center());
            QCOMPARE(editor.treeSE->currentItem(), item);
            const QString expected =
                item->parent() ? item->parent()->text(0) + QStringLiteral(" \\ ") + item->text(0) : item->text(0);
            QCOMPARE(shown(), expected);
        }
    }

    // Element nodes show the scheme's picture in the element's maintenance look; type nodes take
    // the program's element type table; the table's columns come back as the user left them.
    void treePicturesAndHeaderState()
    {
        // Stored layouts go to a directory of this test, so it starts without any and leaves the
        // user's own file alone.
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        QString e;
        // Just the gateway gets status 1, so the terminal's picture must still be the one for 0.
        QVERIFY(m_db->dbExecuteInTransaction("update tb_sys_elements set tech_status=1 where host_id=?",
                                             QVariantList{m_gateway}, e));
        // Kept to restore the global after the first dialog, which reads it while building its
        // tree.
        const QHash<int, ElementTypeInfo> savedTypes = elementTypes;
        elementTypes.clear();
        // These names differ from the database's, so the text of a type node reveals where it came
        // from.
        elementTypes.insert(3, ElementTypeInfo{3, QStringLiteral("Шлюзы по таблице"), QByteArray()});
        elementTypes.insert(1, ElementTypeInfo{1, QStringLiteral("Пульты по таблице"), QByteArray()});
        // Both helpers convert to one format, because images of different formats do not compare
        // as equal.
        const auto imageOf = [](const QIcon& icon) {
            return icon.pixmap(50, 50).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // Draws the expected picture with the diagram's own item, outside any scene, so the test
        // follows changes of the artwork.
        const auto schemePicture = [](int type, int tech) {
            DiagramItem item(type, nullptr, nullptr);
            item.setTechStatus(tech);
            return item.image().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        {
            // The enclosing block destroys this dialog before the next is built, so the column
            // widths can come back just through the stored state.
            ResourcesEditor editor(0, m_db.get(), {}, -1, nullptr);
            QTreeWidgetItem* gateway = node(editor.treeSE, "Шлюз");
            QTreeWidgetItem* terminal = node(editor.treeSE, "Пульт");
            QVERIFY(gateway && terminal);
            QCOMPARE(gateway->parent()->text(0), QStringLiteral("Шлюзы по таблице"));
            QCOMPARE(terminal->parent()->text(0), QStringLiteral("Пульты по таблице"));
            // A guard: if the two looks were alike, the comparison below could not show that the
            // status is used.
            QVERIFY(schemePicture(3, 1) != schemePicture(3, 0));
            QCOMPARE(imageOf(gateway->icon(0)), schemePicture(3, 1));
            QCOMPARE(imageOf(terminal->icon(0)), schemePicture(1, 0));
            editor.show();
            // Odd widths that are unlikely to be defaults, and a different one for each table, so
            // that mixing up the two would be noticed.
            editor.tableRes->horizontalHeader()->resizeSection(1, 333);
            editor.tableResSelected->horizontalHeader()->resizeSection(2, 177);
            editor.hide();
        }
        // Restored before the second dialog is built, so that its tree takes the type names from
        // the database.
        elementTypes = savedTypes;
        ResourcesEditor again(0, m_db.get(), {}, -1, nullptr);
        QCOMPARE(again.tableRes->horizontalHeader()->sectionSize(1), 333);
        QCOMPARE(again.tableResSelected->horizontalHeader()->sectionSize(2), 177);
        // Without the table the database's own type names are shown.
        QVERIFY(node(again.treeSE, "Шлюз")->parent()->text(0) != QStringLiteral("Шлюзы по таблице"));
    }

    // Follows the selected list through filling, moving and deleting in mode 2, then the choice of
    // one resource in mode 3.
    void selectorModes()
    {
        // Mode 2: unknown names keep the warning and no id; duplicates stay in the list.
        ResourcesEditor selector(2, m_db.get(), {}, -1, nullptr);
        QCOMPARE(selector.property("hostid").toInt(), -2);
        QVERIFY(selector.pSelect->isVisibleTo(&selector) && !selector.pEdit->isVisibleTo(&selector));
        QVERIFY(!selector.cbCreateSubs->isVisibleTo(&selector));
        QCOMPARE(selector.btClose->text(), QStringLiteral("Отмена"));
        // A selector shows the resources read-only, even the name, which the editor lets the user
        // change.
        QVERIFY(!(selector.model()->flags(selector.model()->index(0, 1)) & Qt::ItemIsEditable));
        selector.setSelection({"sip:100@x", "nosuch", "agent1"});
        // The argument caps how many rows from the top are looked at; INT_MAX takes all.
        QCOMPARE(selector.selectedResourceNames(INT_MAX), (QStringList{"sip:100@x", "nosuch", "agent1"}));
        const int agent = value("select res_id from tb_resources where res_name='agent1'").toInt();
        // The unknown names stay in the list of names but are left out of the ids, so the two
        // lists can differ in length and must not be matched by position.
        QCOMPARE(selector.selectedResourceIds(INT_MAX), QList<int>{agent});
        // A count names the same rows for names and ids: the first two rows hold no known id.
        QCOMPARE(selector.selectedResourceIds(2), QList<int>{});
        QCOMPARE(selector.selectedResourceIds(3), QList<int>{agent});
        QCOMPARE(selector.tableResSelected->item(2, 3)->text(), QStringLiteral("Агент"));
        // The row's first item carries the resource id under this role; it is null for a name the
        // database does not know.
        QVERIFY(selector.tableResSelected->item(1, 0)->data(Qt::UserRole + 1).isNull());
        QVERIFY(!selector.tableResSelected->item(1, 0)->icon().isNull()); // the warning icon

        selector.treeSE->setCurrentItem(node(selector.treeSE, "Шлюз"));
        selector.tableRes->selectRow(0);
        // Read from the table, so the test does not depend on which resource stands first.
        const QString first = selector.tableRes->currentIndex().siblingAtColumn(1).data().toString();
        selector.btSelectResAdd->click();
        selector.btSelectResAdd->click();
        // Three names from setSelection plus the same resource added twice.
        QCOMPARE(selector.tableResSelected->rowCount(), 5);
        const int firstId = value("select res_id from tb_resources where res_name=?", {first}).toInt();
        // The resource fills two rows but its id is returned once, after agent1's.
        QCOMPARE(selector.selectedResourceIds(INT_MAX), (QList<int>{agent, firstId}));
        // The address is that of the gateway to which the resource belongs.
        QCOMPARE(selector.selectedResourceAddresses(INT_MAX).last(), QStringLiteral("10.1.1.30"));
        QCOMPARE(selector.selectedResourceNames(1), QStringList{"sip:100@x"});

        // Moves: the first row up and the last row down change nothing.
        selector.tableResSelected->selectRow(0);
        selector.btSelectResUp->click();
        QCOMPARE(selector.selectedResourceNames(1), QStringList{"sip:100@x"});
        // The selection travels with the row: "nosuch" goes up to row 0, Down takes it back to row
        // 1, and Delete then removes it, leaving 4 of 5 rows.
        selector.tableResSelected->selectRow(1);
        selector.btSelectResUp->click();
        QCOMPARE(selector.selectedResourceNames(2), (QStringList{"nosuch", "sip:100@x"}));
        selector.btSelectResDown->click();
        QCOMPARE(selector.selectedResourceNames(2), (QStringList{"sip:100@x", "nosuch"}));
        selector.btSelectResDel->click();
        QCOMPARE(selector.tableResSelected->rowCount(), 4);

        // Mode 3: the resource preselected, a double click accepts with it.
        const int e1 = value("select res_id from tb_resources where res_name='e1-1'").toInt();
        // Limited to types 2 and 3, so e1-1 of type 2 can be preselected.
        ResourcesEditor one(3, m_db.get(), {2, 3}, e1, nullptr);
        QVERIFY(one.cbCreateSubs->isChecked());
        QCOMPARE(one.tableRes->currentIndex().data().toString(), QStringLiteral("e1-1"));
        one.tableRes->selectRow(one.tableRes->currentIndex().row());
        QSignalSpy accepted(&one, &QDialog::accepted);
        // The signal is sent directly, which needs no visible window or mouse position.
        emit one.tableRes->doubleClicked(one.tableRes->currentIndex());
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(one.selectedResourceIds(1), QList<int>{e1});
        // Only element types with resources of the allowed types are listed.
        QVERIFY(!node(one.treeSE, "Пульт"));

        // The pictures are made just when the variable names a directory; they check nothing.
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            selector.show();
            selector.grab().save(QDir(shots).filePath("resources-selector.png"));
            ResourcesEditor editor(0, m_db.get(), {}, e1, nullptr);
            editor.show();
            editor.btResAdd->click();
            editor.grab().save(QDir(shots).filePath("resources-editor.png"));
        }
    }
    // ---- the agents editor ---------------------------------------------------------------

    int group(const QString& name)
    {
        // The null leaves the choice of the id to the procedure, which returns it; toInt() gives 0
        // if nothing came back.
        return value("select out_group_id from agent_group_add(null, ?)", {name}).toInt();
    }
    // Adds through the same procedure style as group(); the group must exist, as the procedure
    // refuses an unknown one.
    int agent(int groupId, const QString& name)
    {
        return value("select out_agent_id from agent_add(?, null, ?)", {groupId, name}).toInt();
    }
    // Writes an agent's resources as "name=priority" in order of priority, for example
    // "e1-1=1,phone1=2". The numbers are included so that gaps show as well as the order.
    QString prios(int agentId)
    {
        return column("select r.res_name || '=' || a.resource_prio from tb_agents_resources a join tb_resources r "
                      "on r.res_id = a.resource_id where a.agent_id = ? order by a.resource_prio",
                      {agentId}).join(',');
    }
    static void clickButton(QWidget* box, QMessageBox::StandardButton which)
    {
        // The box must be a message box that has this button: the cast is unchecked and button()
        // returns null for a button it lacks.
        static_cast<QMessageBox*>(box)->button(which)->click();
    }

    // Takes groups through adding, renaming, refusals by the database and deletion. The steps
    // build on one another, since g2 stays the current group until it is deleted.
    void agentGroups()
    {
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        const int g1 = group("Диспетчеры");
        agent(g1, "Иванов");
        // The arguments are the mode, the database, the agent to preselect (-1 for none) and the
        // parent.
        AgentsEditor editor(0, m_db.get(), -1, nullptr);
        QVERIFY(!editor.pSelect->isVisibleTo(&editor) && !editor.btSelect->isVisibleTo(&editor));
        QCOMPARE(editor.btClose->text(), QStringLiteral("Закрыть"));
        // The group is current from the start, so its one agent is listed too.
        QCOMPARE(editor.tableGroups->rowCount(), 1);
        QCOMPARE(editor.tableAgents->rowCount(), 1);

        // Add: the new group is current, renamed in place; blank and same names store nothing.
        editor.btGroupAdd->click();
        QCOMPARE(editor.tableGroups->rowCount(), 2);
        QCOMPARE(editor.tableGroups->currentItem()->text(), QStringLiteral("Новая группа"));
        QCOMPARE(editor.tableAgents->rowCount(), 0);
        // The group's id is kept in its item; the checks below use it to read the stored row.
        const int g2 = editor.tableGroups->currentItem()->data(Qt::UserRole + 1).toInt();
        // The spy starts after the group was added, so any message would come from the two renames
        // below, which must not reach the database.
        QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
        // setText raises the table's change signal just as finishing an edit in place does. A
        // blank name is put back to the previous one.
        editor.tableGroups->currentItem()->setText("   ");
        QCOMPARE(editor.tableGroups->currentItem()->text(), QStringLiteral("Новая группа"));
        editor.tableGroups->currentItem()->setText("Новая группа");
        QCOMPARE(log.size(), 0);
        // The space at the end is kept: a name is tested for being blank but stored as typed.
        editor.tableGroups->currentItem()->setText("Резерв ");
        QCOMPARE(value("select agroup_name from tb_agents_groups where agroup_id=?", {g2}).toString(),
                 QStringLiteral("Резерв "));
        // A name the database refuses (longer than its 128 characters): the error with the
        // database's text, shown without holding the editor, and the stored name comes back.
        editor.tableGroups->currentItem()->setText(QString(200, QLatin1Char('x')));
        QCOMPARE(editor.tableGroups->currentItem()->text(), QStringLiteral("Резерв "));
        QMessageBox* refused = nullptr;
        // The box does not block the call, so no handler is needed; it is found as a child of the
        // editor once it has appeared.
        QTRY_VERIFY((refused = editor.findChild<QMessageBox*>()) != nullptr && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("Ошибка при сохранении изменений!"));
        QCOMPARE(refused->icon(), QMessageBox::Critical);
        QVERIFY2(!refused->informativeText().isEmpty(), "the database's error text is shown");
        refused->close();
        QCOMPARE(value("select agroup_name from tb_agents_groups where agroup_id=?", {g2}).toString(),
                 QStringLiteral("Резерв "));
        // Deleted at once, so that the next findChild cannot return this box in place of the new
        // one.
        delete refused;

        // A group another control program deleted meanwhile: the new agent is refused and the
        // database's answer is shown.
        QString deleteError;
        // Deleted past the editor, which still lists the group and has it as current.
        QVERIFY2(m_db->dbExecuteInTransaction("delete from tb_agents_groups where agroup_id=?", QVariantList{g2}, deleteError),
                 qPrintable(deleteError));
        editor.btAgentAdd->click();
        QTRY_VERIFY((refused = editor.findChild<QMessageBox*>()) != nullptr && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("Ошибка при сохранении изменений!"));
        // The procedure's own answer is shown as the detail under the general error text.
        QCOMPARE(refused->informativeText(), QStringLiteral("FAIL_NOGROUP"));
        refused->close();
        delete refused;
        QCOMPARE(value("select count(*) from tb_agents where agroup_id=?", {g2}).toInt(), 0);
        QCOMPARE(editor.tableAgents->rowCount(), 0);

        // An empty group goes without a question; one with agents asks first.
        editor.btGroupDel->click();
        // The group's row in the database is already gone; the deletion still has to take it out
        // of the table on screen.
        QCOMPARE(value("select count(*) from tb_agents_groups where agroup_id=?", {g2}).toInt(), 0);
        QCOMPARE(editor.tableGroups->rowCount(), 1);
        onModal([](QWidget* box) { clickButton(box, QMessageBox::No); });
        editor.btGroupDel->click();
        QCOMPARE(value("select count(*) from tb_agents_groups where agroup_id=?", {g1}).toInt(), 1);
        onModal([](QWidget* box) { clickButton(box, QMessageBox::Yes); });
        editor.btGroupDel->click();
        // The agents of a confirmed group are deleted along with it.
        QCOMPARE(value("select count(*) from tb_agents where agroup_id=?", {g1}).toInt(), 0);
        QCOMPARE(editor.tableGroups->rowCount(), 0);
        // With no group left there is nothing to add an agent to.
        QVERIFY(!editor.btAgentAdd->isEnabled());
    }

    // Follows one agent from creation to deletion: its text fields, its prioritised resources, and
    // the layout kept between two dialogs.
    void agentsAndPriorities()
    {
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        const int g = group("Смежники");
        AgentsEditor editor(0, m_db.get(), -1, nullptr);
        editor.show();
        editor.btAgentAdd->click();
        QVERIFY(editor.gbAgentEdit->isVisibleTo(&editor));
        QCOMPARE(editor.edAgentName->toPlainText(), QStringLiteral("Новый абонент"));
        // The agent's id is held in the list item under this role; groups use a different one.
        const int a = editor.tableAgents->currentItem()->data(Qt::UserRole + 3).toInt();
        QVERIFY(a > 0);

        // Every keystroke is stored.
        editor.edAgentName->clear();
        QTest::keyClicks(editor.edAgentName, "Pe");
        // Read between two bursts of typing, without leaving the field, so storing at the end of
        // the edit would not pass.
        QCOMPARE(value("select agent_name from tb_agents where agent_id=?", {a}).toString(), QStringLiteral("Pe"));
        QTest::keyClicks(editor.edAgentName, "trov");
        QCOMPARE(value("select agent_name from tb_agents where agent_id=?", {a}).toString(), QStringLiteral("Petrov"));
        QTest::keyClicks(editor.edAgentCalled, "sip:201@10.0.0.5");
        QCOMPARE(value("select agent_dialstring || '|' || agroup_id from tb_agents where agent_id=?", {a}).toString(),
                 QString("sip:201@10.0.0.5|%1").arg(g));
        QCOMPARE(editor.tableAgents->item(editor.tableAgents->currentRow(), 0)->text(), QStringLiteral("Petrov"));
        // Name and address stop at their columns' 128 characters, typed or pasted, and are stored.
        const auto typeOne = [](QWidget* w) {
            // The letter is sent as the event's text, because it has no key code that keyClick
            // could use.
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(QChar(0x0416)), Qt::NoModifier);
        };
        editor.edAgentName->moveCursor(QTextCursor::End);
        // "Petrov" has 6 characters and 122 more make 128, the full width, so the two letters
        // typed next must be dropped.
        editor.edAgentName->insertPlainText(QString(122, QChar(0x0416)));
        typeOne(editor.edAgentName);
        typeOne(editor.edAgentName);
        QCOMPARE(editor.edAgentName->toPlainText().size(), 128);
        QVERIFY(editor.edAgentName->toPlainText().startsWith(QLatin1String("Petrov")));
        QCOMPARE(value("select char_length(agent_name) from tb_agents where agent_id=?", {a}).toInt(), 128);
        editor.edAgentName->moveCursor(QTextCursor::Start);
        // Inserting at the start of a full field must be refused, not make room by pushing
        // characters off the end; hence the text still begins with "Petrov".
        editor.edAgentName->insertPlainText(QStringLiteral("xy"));
        QCOMPARE(editor.edAgentName->toPlainText().size(), 128);
        QVERIFY(editor.edAgentName->toPlainText().startsWith(QLatin1String("Petrov")));
        QCOMPARE(editor.tableAgents->item(editor.tableAgents->currentRow(), 0)->text().size(), 128);
        editor.edAgentName->selectAll();
        // Replaces the whole selection: the limit applies to the resulting 6 characters, not to
        // the full field plus the new text.
        editor.edAgentName->insertPlainText(QStringLiteral("Petrov"));
        // The address already has 16 characters, so 114 more would make 130, two above the limit.
        for (int i = 0; i < 130 - 16; ++i)
            typeOne(editor.edAgentCalled);
        QCOMPARE(value("select char_length(agent_dialstring) from tb_agents where agent_id=?", {a}).toInt(), 128);
        editor.edAgentCalled->selectAll();
        QTest::keyClicks(editor.edAgentCalled, "sip:201@10.0.0.5");
        QCOMPARE(value("select agent_name || '|' || agent_dialstring from tb_agents where agent_id=?", {a}).toString(),
                 QStringLiteral("Petrov|sip:201@10.0.0.5"));

        // "Изменить" through the selector: priorities 1..n in list order.
        onModal([](QWidget* d) {
            auto* selector = qobject_cast<ResourcesEditor*>(d);
            QVERIFY(selector);
            QCOMPARE(selector->property("hostid").toInt(), -2);
            // The order given here becomes the priorities: e1-1 gets 1, phone1 gets 2 and agent1
            // gets 3.
            selector->setSelection({"e1-1", "phone1", "agent1"});
            selector->btSelect->click();
        });
        editor.btAgentResourceAdd->click();
        QCOMPARE(prios(a), QStringLiteral("e1-1=1,phone1=2,agent1=3"));
        QCOMPARE(editor.tableAgentResources->rowCount(), 3);
        QCOMPARE(editor.tableAgentResources->item(0, 3)->text(), QStringLiteral("Поток"));

        // Moves renumber; the first row up changes nothing. The move buttons are off at the ends.
        auto moveButtons = [&editor] {
            // Two digits, Up then Down, with 1 for enabled: "10" means that just Up can be used,
            // as on the last row.
            return QString("%1%2").arg(editor.btAgentResourceUp->isEnabled()).arg(editor.btAgentResourceDn->isEnabled());
        };
        editor.tableAgentResources->setCurrentCell(2, 0);
        QCOMPARE(moveButtons(), QStringLiteral("10"));
        editor.btAgentResourceUp->click();
        // agent1 has changed places with phone1, both were renumbered, and the current row
        // followed agent1 to 1.
        QCOMPARE(prios(a), QStringLiteral("e1-1=1,agent1=2,phone1=3"));
        QCOMPARE(editor.tableAgentResources->currentRow(), 1);
        QCOMPARE(moveButtons(), QStringLiteral("11"));
        editor.tableAgentResources->setCurrentCell(0, 0);
        QCOMPARE(moveButtons(), QStringLiteral("01"));
        // Up is disabled on the first row, so this click does nothing and the priorities stay.
        editor.btAgentResourceUp->click();
        QCOMPARE(prios(a), QStringLiteral("e1-1=1,agent1=2,phone1=3"));
        editor.btAgentResourceDn->click();
        QCOMPARE(prios(a), QStringLiteral("agent1=1,e1-1=2,phone1=3"));
        QCOMPARE(moveButtons(), QStringLiteral("11"));
        // e1-1 goes from the middle to the end, where Down turns off, and the next click on Up
        // brings it back.
        editor.btAgentResourceDn->click();
        QCOMPARE(moveButtons(), QStringLiteral("10"));
        editor.btAgentResourceUp->click();
        QCOMPARE(prios(a), QStringLiteral("agent1=1,e1-1=2,phone1=3"));

        // Removal needs no question and does not renumber; Cancel in the selector stores nothing.
        editor.tableAgentResources->setCurrentCell(0, 0);
        editor.btAgentResourceDel->click();
        // agent1 had priority 1 and was removed; the others keep 2 and 3, so the numbers need not
        // start at 1.
        QCOMPARE(prios(a), QStringLiteral("e1-1=2,phone1=3"));
        // The first of the two remaining rows is now current, so just Down is enabled.
        QCOMPARE(moveButtons(), QStringLiteral("01"));
        onModal([](QWidget* d) { static_cast<ResourcesEditor*>(d)->btClose->click(); });
        editor.btAgentResourceAdd->click();
        QCOMPARE(prios(a), QStringLiteral("e1-1=2,phone1=3"));

        // State comes back after reopening.
        // (The offscreen screen is smaller than the dialog, so the size itself is clamped there.)
        editor.tableAgents->setColumnWidth(0, 250);
        editor.tableAgents->sortItems(1, Qt::DescendingOrder);
        editor.splitterGroups->setSizes({220, 800});
        // Read back from the splitter, which fits the requested sizes to its real width; comparing
        // with 220 and 800 would not hold.
        const QList<int> splitterSizes = editor.splitterGroups->sizes();
        // The first editor still exists when the second is built, so the layout must be stored on
        // hiding and not left to the destructor.
        editor.hide();
        AgentsEditor again(0, m_db.get(), a, nullptr);
        again.show();
        QCOMPARE(again.tableAgents->columnWidth(0), 250);
        QCOMPARE(again.tableAgents->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(again.tableAgents->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(again.splitterGroups->sizes(), splitterSizes);
        QCOMPARE(again.tableAgents->currentItem()->text(), QStringLiteral("Petrov"));

        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            AgentsEditor shot(2, m_db.get(), a, nullptr);
            shot.resize(1074, 695);
            shot.show();
            shot.btSelectAgentAdd->click();
            shot.grab().save(QDir(shots).filePath("agents-selector.png"));
        }

        // Deleting the agent asks; its resources go with it.
        onModal([](QWidget* box) { clickButton(box, QMessageBox::Yes); });
        again.btAgentDel->click();
        QCOMPARE(value("select count(*) from tb_agents_resources where agent_id=?", {a}).toInt(), 0);
        QCOMPARE(again.tableAgents->rowCount(), 0);
    }

    // Checks the list of chosen agents in mode 2 and the single choice in mode 3.
    void agentSelector()
    {
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        const int g = group("Все");
        const int a1 = agent(g, "Первый");
        const int a2 = agent(g, "Второй");
        AgentsEditor several(2, m_db.get(), -1, nullptr);
        QCOMPARE(several.property("hostid").toInt(), -2);
        QCOMPARE(several.btClose->text(), QStringLiteral("Отмена"));
        // Delete, up and down of the selected list follow its current row.
        auto listButtons = [&several] {
            // Three digits in the order Delete, Up, Down, with 1 for enabled; "000" is the empty
            // list.
            return QString("%1%2%3")
                .arg(several.btSelectAgentDel->isEnabled())
                .arg(several.btSelectAgentUp->isEnabled())
                .arg(several.btSelectAgentDn->isEnabled());
        };
        QCOMPARE(listButtons(), QStringLiteral("000"));
        several.tableAgents->setCurrentCell(0, 0);
        // Taken from the row itself, so the order of the two agents does not matter.
        const int first = several.tableAgents->item(0, 0)->data(Qt::UserRole + 3).toInt();
        several.btSelectAgentAdd->click();
        // A single row can be deleted but not moved.
        QCOMPARE(listButtons(), QStringLiteral("100"));
        several.btSelectAgentAdd->click();
        // The second addition becomes current as the last of two rows, so it can go up but not
        // down; after the move up it is the reverse.
        QCOMPARE(listButtons(), QStringLiteral("110"));
        several.btSelectAgentUp->click();
        QCOMPARE(listButtons(), QStringLiteral("101"));
        several.btSelectAgentDel->click();
        QCOMPARE(listButtons(), QStringLiteral("100"));
        several.btSelectAgentDel->click();
        QCOMPARE(listButtons(), QStringLiteral("000"));
        several.btSelectAgentAdd->click();
        several.btSelectAgentAdd->click();
        // The same agent may be listed twice and its id is then returned twice, unlike in the
        // resource selector, which returns an id once.
        QCOMPARE(several.selectedAgentIds(INT_MAX), (QVector<int>{first, first}));
        // Adding in mode 2 just fills the list; the dialog is not accepted by it.
        QVERIFY(several.isVisible() == false && several.result() == 0);

        // Mode 3 preselects the agent and accepts on the first addition.
        AgentsEditor one(3, m_db.get(), a2, nullptr);
        QCOMPARE(one.tableAgents->item(one.tableAgents->currentRow(), 0)->text(), QStringLiteral("Второй"));
        QSignalSpy accepted(&one, &QDialog::accepted);
        emit one.tableAgents->doubleClicked(one.tableAgents->currentIndex());
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(one.selectedAgentIds(1), QVector<int>{a2});
        Q_UNUSED(a1);
    }

    // Guards the structure of the form: which widget sits in which panel, and which panel grows.
    void agentPanels()
    {
        // The agent's fields sit in their named panels; the resources panel takes the spare height.
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        AgentsEditor editor(0, m_db.get(), -1, nullptr);
        // Each panel's object name with the children that must sit directly in it.
        const QList<QPair<QString, QStringList>> panels{
            {"pAgentEditMain", {"label_141", "edAgentName"}},
            {"pAgentEditTel", {"label_144", "edAgentCalled"}},
            {"pResources", {"label_145", "widgetButtons1_5", "tableAgentResources"}},
        };
        auto* box = editor.findChild<QGroupBox*>("gbAgentEdit");
        QVERIFY(box);
        for (const auto& panel : panels) {
            auto* w = box->findChild<QWidget*>(panel.first);
            // The panel has to be a direct child of the group box and a plain widget, not a nested
            // group box.
            QVERIFY2(w && w->parentWidget() == box && !w->inherits("QGroupBox"), qPrintable(panel.first));
            for (const QString& child : panel.second) {
                // Searched from the dialog and not from the panel, so a widget that sits in the
                // wrong place is found and fails on its parent.
                auto* c = editor.findChild<QWidget*>(child);
                QVERIFY2(c && c->parentWidget() == w, qPrintable(child));
            }
            // indexOf gives -1 for a widget outside the layout; the check comes first because the
            // index is used for the stretch below.
            QCOMPARE(box->layout()->indexOf(w) >= 0, true);
            // Stretch 1 against 0 gives the spare height to the resources panel and leaves the
            // other two at their own size.
            QCOMPARE(static_cast<QBoxLayout*>(box->layout())->stretch(box->layout()->indexOf(w)),
                     panel.first == "pResources" ? 1 : 0);
        }
        QCOMPARE(editor.btSelect->text(), QStringLiteral("OK"));
    }

    // As plain text "Sector 10" would come before "Sector 2"; the digits must count as a number.
    void agentNamesSortByNumber()
    {
        QTemporaryDir geoDir;
        geoConfigFile = geoDir.filePath("control-gui_geo.conf");
        const int g = group("Сектора");
        for (const char* name : {"Sector 10", "Sector 2", "Sector 9"})
            QVERIFY(agent(g, QString::fromUtf8(name)) > 0);
        AgentsEditor editor(0, m_db.get(), -1, nullptr);
        editor.show();
        QCOMPARE(editor.tableAgents->rowCount(), 3);
        // A click on the name header, as the user sorts the list.
        QHeaderView* header = editor.tableAgents->horizontalHeader();
        // The middle of the first section in the header's own coordinates, clear of the edges,
        // where a click would start a resize.
        const QPoint centre(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QStringList names;
        for (int r = 0; r < editor.tableAgents->rowCount(); ++r)
            names << editor.tableAgents->item(r, 0)->text();
        QStringList expected{"Sector 2", "Sector 9", "Sector 10"};
        // One click may leave either direction, depending on the indicator's state before it, so
        // the expectation is turned round to match.
        if (header->sortIndicatorOrder() == Qt::DescendingOrder)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(names, expected);
    }

    // The column less is the expected result of left < right; reversed pairs and a false case keep
    // an operator that is always true from passing.
    void agentAddressOrder_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("less");
        QTest::newRow("numbers") << "20" << "100" << true;
        QTest::newRow("sip octets") << "sip:1@10.0.0.9" << "sip:1@10.0.0.10" << true;
        // The addresses are equal, so the users decide, as numbers: 20 before 100.
        QTest::newRow("sip users") << "sip:20@10.0.0.9" << "sip:100@10.0.0.9" << true;
        // What follows the semicolon does not belong to the address, so the last octets 9 and 10
        // still decide.
        QTest::newRow("sip parameters") << "sip:1@10.0.0.9;transport=udp" << "sip:1@10.0.0.10" << true;
        QTest::newRow("text") << "b" << "a" << false;
        // The second octets 0 and 1 decide before the third, 5 and 0, is looked at. Skipping the
        // zero would turn the result round.
        QTest::newRow("zero octet decides") << "sip:1@10.0.5.1" << "sip:1@10.1.0.1" << true;
        QTest::newRow("zero octet, reversed") << "sip:1@10.1.0.1" << "sip:1@10.0.5.1" << false;
        QTest::newRow("zero last octet") << "sip:1@10.0.0.0" << "sip:1@10.0.0.1" << true;
        // A pure number precedes any text, even though "12a" comes before "9" when compared as
        // text.
        QTest::newRow("number before a text with digits") << "9" << "12a" << true;
    }

    // Compares two items directly; no table is needed for operator<.
    void agentAddressOrder()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, less);
        QCOMPARE(AgentsTableAddressItem(left) < AgentsTableAddressItem(right), less);
    }

    // A mixed column in its one order: every pair compares as its places do, so a sort cannot
    // depend on the rows' first order.
    void agentAddressOrderIsStrictWeak()
    {
        const QStringList sorted{"7", "20", "100", "sip:@10.0.0.1", "sip:5@10.0.0.1", "sip:30@10.0.0.1",
                                 "sip:ops@10.0.0.1", "sip:1@10.0.0.10", "sip:1@10.0.5.1", "sip:1@10.1.0.0",
                                 "sip:1@gw.local", "12a", "abc", "sipx"};
        std::vector<AgentsTableAddressItem> items;
        for (const QString& s : sorted)
            items.emplace_back(s);
        const auto less = [](const AgentsTableAddressItem& a, const AgentsTableAddressItem& b) { return a < b; };
        for (size_t i = 0; i < items.size(); ++i) {
            // No item may be less than itself, which sorting algorithms rely on.
            QVERIFY2(!less(items[i], items[i]), qPrintable(sorted.at(int(i))));
            for (size_t j = 0; j < items.size(); ++j) {
                if (i == j)
                    continue;
                // Both directions of each pair are tested: for 7 and 20, less must hold one way
                // and fail the other. That rules out ties and cycles among the listed values.
                QVERIFY2(less(items[i], items[j]) == (i < j),
                         qPrintable(sorted.at(int(i)) + QStringLiteral(" / ") + sorted.at(int(j))));
            }
        }
    }
};

// Supplies the program's entry point for the class. The .moc file is included after it because a
// Q_OBJECT class defined in a .cpp needs its generated code compiled in the same unit.
ZEDI_TEST_MAIN(TestResources)
#include "tst_resources.moc"
