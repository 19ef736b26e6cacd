// The scheme kept in the database: start-up load, per-item store, conversion of the older blob and
// links, on an embedded database built from the real schema and patches.
#include "appstate.h"
#include "arrow.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "fbtestsupport.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "schemedatastream.h"
#include "schemestore.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

// Runs a SchemeStore against a freshly built database and a DiagramScene, and checks the scene,
// the table rows and the reported lines after each step. These statements are the common starting
// data: init() builds the database, runs them and creates the store, and cleanup() takes
// everything down again, so no test sees another's rows. Tests that need an older scheme add
// OldRows for the table form and legacyBlob() for the single-value form. The store reaches the
// outside through callbacks, which makeStore() points at m_log and m_events. The fixture removes
// SCHEME_VERSION, so a test that needs a version inserts it itself.
const QStringList Fixture = {
    "update or insert into tb_sys_element_types (se_type_id, se_type_desc) values (1, 'Desk') matching (se_type_id)",
    "update or insert into tb_sys_element_types (se_type_id, se_type_desc) values (2, 'Control') matching (se_type_id)",
    "update or insert into tb_sys_element_types (se_type_id, se_type_desc) values (3, 'Gateway') matching (se_type_id)",
    "update or insert into tb_sys_element_types (se_type_id, se_type_desc) values (16, 'Desk2') matching (se_type_id)",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (501, 1, 'Desk 1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (502, 2, 'Control 1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (503, 3, 'Gateway 1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (504, 16, 'Desk 2')",
    "delete from db_options where option_name = 'SCHEME_VERSION'",
};

// Rows that a converted scheme must replace, or keep when the conversion fails.
const QStringList OldRows = {
    "insert into tb_scheme_items (item_id, item_type, item_x, item_y, item_z, se_type_id, host_id, title_text)"
    " values (901, 65551, 10, 20, 1, 1, 501, 'kept 1')",
    "insert into tb_scheme_items (item_id, item_type, item_x, item_y, item_z, title_text, title_color)"
    " values (902, 65539, 30, 40, 1, 'kept 2', '#123456')",
};

// A failing statement from inside scheme_create_item: the procedure raises for that title.
const QString FailingTitle = QStringLiteral("BOOM");
// The division by zero raises an error for a row with this title and lets other rows through. The
// literal must stay equal to FailingTitle, or the failure tests would store their item without an
// error.
const QString FailTrigger = QStringLiteral(
    "create trigger tg_test_fail for tb_scheme_items before insert or update as begin "
    "if (new.title_text = 'BOOM') then new.item_x = 1 / 0; end");

// The older single-blob form: area 7 holding an element and a text, a second area 8 inside area 7,
// and a top-level element, in format version 3.
QByteArray legacyBlob(const QString& lastTitle = QStringLiteral("Gate"))
{
    // The desk and the inner area refer to id 7, the text to id 8, and the gate has no parent.
    // conversion() relies on the sizes 300 and 50 to find the two areas again after their ids have
    // changed.
    QList<QGraphicsItem*> items;
    auto* area = new GeoItem(nullptr, 300, 200);
    area->setItemId(7);
    // Both coordinates are -1 on purpose, since conversion() checks that this value survives as a
    // coordinate.
    area->setPos(-1, -1);
    area->titleItem()->setPlainText("Hall");
    auto* inner = new GeoItem(nullptr, 50, 40);
    inner->setItemId(8);
    inner->parentId = 7;
    auto* desk = new DiagramItem(1);
    desk->hostId = 501;
    desk->setTitle("Desk 1");
    desk->geoParentId = 7;
    desk->setPos(15, 25);
    auto* text = new DiagramTextItem();
    text->setPlainText("note");
    text->geoParentId = 8;
    auto* gate = new DiagramItem(3);
    gate->hostId = 503;
    // The title under the caller's control belongs to the last item, so with FailingTitle the
    // error comes when the items before it have already been handled.
    gate->setTitle(lastTitle);
    gate->setPos(400, 50);
    items << area << inner << desk << text << gate;
    QByteArray data;
    {
        // The inner block ends the stream's life before the items written through it are deleted.
        SchemeDataStream out(&data, QIODevice::WriteOnly, 3);
        out.writeSchemeItems(items);
    }
    // The items were given no scene and are linked by plain ids rather than as Qt children of one
    // another, so they are owned here and each is deleted once.
    qDeleteAll(items);
    return data;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not just around every test function,
// so each row starts with a new database file, scene and store. A slot with a _data partner runs
// once per row defined there.
class TestSchemeStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void conversion();
    void failedConversion_data();
    void failedConversion();
    void failedVersionRead_data();
    void failedVersionRead();
    void otherVersions_data();
    void otherVersions();
    void oldDatabaseShowsUnstored_data();
    void oldDatabaseShowsUnstored();
    void storeAndReload_data();
    void storeAndReload();
    void reloadChecks();
    void links_data();
    void links();
    void twoPositions();
    void remoteOperations_data();
    void remoteOperations();
    void remoteElementWithoutStoredItem();
    void schemeFile();
    void missingElements();
    void refreshFromDb();
    void localAddresses_data();
    void localAddresses();
    void linkColours_data();
    void linkColours();

private:
    void runAll(const QStringList& statements);
    QVariant value(const QString& sql);
    int count(const QString& where = QString());
    void setBlob(const QByteArray& data);
    // The caller owns the returned store and must destroy it before the database passed in.
    SchemeStore* makeStore(ZURVDatabase* db);

    // Lives as long as the test object and removes its directory at the end. It is declared before
    // the database so that it is destroyed after it.
    QTemporaryDir m_dir;
    QString m_file;
    // The store works on raw pointers to the database and the scene. Members are destroyed in
    // reverse order of declaration, so the store goes first even if cleanup() did not run.
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<DiagramScene> m_scene;
    std::unique_ptr<SchemeStore> m_store;
    // Event lines as severity, a space and the text, for example "4 Обновление схемы...OK". Tests
    // compare the whole string, so the severity is checked with it.
    QStringList m_events;
    QStringList m_log;
};

void TestSchemeStore::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
}

void TestSchemeStore::init()
{
    // The process id keeps the name apart from that of another running test process. Rows in one
    // process reuse the same name, which works because cleanup() removes the file.
    m_file = QDir(m_dir.path()).filePath(QStringLiteral("scheme-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QString());
    runAll(Fixture);
    m_scene = std::make_unique<DiagramScene>(nullptr, nullptr, nullptr, nullptr, nullptr);
    // The store is created after the fixture statements, so it finds the database already filled.
    m_store.reset(makeStore(m_db.get()));
    m_events.clear();
    m_log.clear();
}

SchemeStore* TestSchemeStore::makeStore(ZURVDatabase* db)
{
    auto* store = new SchemeStore(db, m_scene.get());
    // The callbacks write into members of this object and stay valid for stores that a test
    // creates for itself, such as the one in failedVersionRead().
    store->logMessage = [this](const QString& text) { m_log << text; };
    store->eventLine = [this](const QString& text, int severity) { m_events << QStringLiteral("%1 %2").arg(severity).arg(text); };
    // No waiting time, so the row of otherVersions() whose version is 1 does not slow the run.
    store->conversionWaitMs = 0;
    return store;
}

void TestSchemeStore::cleanup()
{
    // The order matters: the store holds pointers to the scene and the database, and the database
    // object must be gone before its file is removed.
    m_store.reset();
    m_scene.reset();
    m_db.reset();
    QFile::remove(m_file);
}

// Every statement gets its own transaction, so the ones before a failing statement stay in effect.
// QVERIFY2 returns just from this helper: the test is marked as failed, but the calling function
// goes on with its next line.
void TestSchemeStore::runAll(const QStringList& statements)
{
    for (const QString& statement : statements) {
        QString error;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, error), qPrintable(statement + ": " + error));
    }
}

// Gives the first column of the first row. Without a row, or when the query cannot be made, the
// result is an invalid QVariant, while a null column gives a valid one that is null. So isValid()
// tells whether there is a row, but isNull() is true in both cases.
QVariant TestSchemeStore::value(const QString& sql)
{
    QVariant v;
    if (QSqlQuery* query = m_db->dbQuery(sql)) {
        if (query->next())
            v = query->value(0);
        // The caller of dbQuery() owns the query. It is finished and deleted here, so that no open
        // cursor remains between two checks.
        query->finish();
        delete query;
    }
    return v;
}

// The argument is appended as it stands and must bring its own "where"; left out, it counts the
// whole table. A query that fails counts as 0.
int TestSchemeStore::count(const QString& where)
{
    return value("select count(*) from tb_scheme_items " + where).toInt();
}

// Writes the settings row with id 1, replacing it if present. The data is bound as a parameter
// because a serialized scheme is binary and cannot be pasted into the statement. An empty array is
// allowed and gives the "empty blob" rows.
void TestSchemeStore::setBlob(const QByteArray& data)
{
    QString error;
    QVERIFY2(m_db->dbExecuteInTransaction(
                 "update or insert into tb_stm_settings (stm_settings_id, settings_data) values (1, ?) matching (stm_settings_id)",
                 QVariantList{data}, error),
             qPrintable(error));
}

// Two starts on the same database: the first replaces the two old rows by the blob's items, the
// second must load those rows and leave the blob alone.
void TestSchemeStore::conversion()
{
    runAll(OldRows);
    setBlob(legacyBlob());
    QCOMPARE(m_store->loadOldScheme(), QString());
    QVERIFY(!m_store->schemeLoading);
    QCOMPARE(m_events.last(), QStringLiteral("4 Обновление схемы...OK"));
    QVERIFY(m_log.contains("loadOldScheme: loaded ver 3, supported ver 2-4"));

    QCOMPARE(value("select int_value from db_options where option_name = 'SCHEME_VERSION'").toInt(), 2);
    // Five items from the blob, with the two old rows gone; had the old rows been kept the count
    // would be 7.
    QCOMPARE(count(), 5);
    QCOMPARE(count("where item_id in (901, 902)"), 0);
    // The areas got new ids, and every parent id follows them.
    const int outer = value("select item_id from tb_scheme_items where item_type = 65552 and item_w = 300").toInt();
    // The areas are found by their widths, 300 and 50, since their stored ids are not known
    // beforehand.
    const int inner = value("select item_id from tb_scheme_items where item_type = 65552 and item_w = 50").toInt();
    QVERIFY(outer > 0 && inner > 0 && outer != 7 && inner != 8);
    // Ids 7 and 8 mean something just inside the blob. The inner area must now point to the new id
    // of the outer one, and the same holds for the desk below; the text must follow the inner
    // area.
    QCOMPARE(value("select item_parentid from tb_scheme_items where item_id = " + QString::number(inner)).toInt(), outer);
    QCOMPARE(value("select item_parentid from tb_scheme_items where host_id = 501").toInt(), outer);
    QCOMPARE(value("select item_parentid from tb_scheme_items where item_type = 65539").toInt(), inner);
    // An item without a parent is stored with a null parent, not with 0.
    QVERIFY(value("select item_parentid from tb_scheme_items where host_id = 503").isNull());
    // An area at -1,-1 keeps its place (no null from a coordinate's value).
    QCOMPARE(value("select item_x || ' ' || item_y from tb_scheme_items where item_id = " + QString::number(outer)).toString(),
             QStringLiteral("-1.000000000000000 -1.000000000000000"));

    // The scene holds the converted items under their areas.
    auto* desk = m_store->findDiagramItem(501);
    // The items must also be nested in the scene itself, not just in the table: parentItem() is
    // the Qt parent, which makes a child move with its area.
    QVERIFY(desk);
    QCOMPARE(desk->parentItem(), m_store->findSchemeItem(outer));
    QCOMPARE(m_store->findSchemeItem(inner)->parentItem(), m_store->findSchemeItem(outer));

    // A second start loads the table and converts nothing again.
    m_events.clear();
    m_log.clear();
    m_store->loadOldScheme();
    // Still two areas and not four: the second load replaces what the first one put into the
    // scene. For that reason the desk is looked up again by host id, and the earlier pointer is no
    // longer used.
    QCOMPARE(SchemeStore::itemsOfType(m_scene->items(), GeoItem::Type).size(), 2);
    QCOMPARE(m_store->findDiagramItem(501)->parentItem(), m_store->findSchemeItem(outer));
    QCOMPARE(static_cast<GeoItem*>(m_store->findSchemeItem(outer))->titleItem()->toPlainText(), QStringLiteral("Hall"));
    // The "loaded ver" line is logged when the blob is read, so its absence shows that the second
    // start did not touch the blob.
    QVERIFY(!m_log.join('\n').contains("loaded ver"));
}

// The rows reach the failure at different depths: the database refuses the last item, the blob is
// empty, it does not carry a usable version, or a record in it breaks off.
void TestSchemeStore::failedConversion_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("failTrigger");
    QTest::addColumn<QString>("version");   // the option before the start ("" missing)
    QTest::newRow("error at the last item") << legacyBlob(FailingTitle) << true << QString();
    QTest::newRow("error, version -5") << legacyBlob(FailingTitle) << true << QStringLiteral("-5");
    QTest::newRow("empty blob") << QByteArray() << false << QString();
    QTest::newRow("version 0 blob") << QByteArray("not a scheme at all") << false << QString();
    QByteArray truncated = legacyBlob();
    // Seven bytes are cut and four are added, so the data ends three bytes short, with junk inside
    // the last record. The beginning stays intact, so the items before it can still be read.
    truncated.chop(7);
    truncated.append(QByteArray(4, '\x7f'));
    QTest::newRow("unreadable record") << truncated << false << QString();
}

void TestSchemeStore::failedConversion()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, failTrigger);
    QFETCH(QString, version);
    // The old rows go in before the trigger, and their titles do not match it anyway, so the
    // trigger affects just the conversion.
    runAll(OldRows);
    if (failTrigger)
        runAll({FailTrigger});
    if (!version.isEmpty())
        runAll({"insert into db_options (option_name, int_value) values ('SCHEME_VERSION', " + version + ")"});
    setBlob(blob);

    m_store->loadOldScheme();
    // The old rows stay, with no version change, and the scene shows them.
    QCOMPARE(count(), 2);
    // Checked by id as well as by number: a count of 2 alone could also come from two newly
    // converted rows.
    QCOMPARE(count("where item_id in (901, 902)"), 2);
    const QVariant stored = value("select int_value from db_options where option_name = 'SCHEME_VERSION'");
    // An absent option must stay absent, and -5 must stay -5. A changed value here would make the
    // next start treat the scheme as converted.
    if (version.isEmpty())
        QVERIFY(!stored.isValid());
    else
        QCOMPARE(stored.toString(), version);
    QVERIFY(m_store->findSchemeItem(901));
    QVERIFY(m_store->findSchemeItem(902));
    // OldRows holds one element and one text, so one of each shows that the table's rows are
    // displayed and none of the blob's items are mixed in.
    QCOMPARE(SchemeStore::itemsOfType(m_scene->items(), DiagramItem::Type).size(), 1);
    QCOMPARE(SchemeStore::itemsOfType(m_scene->items(), DiagramTextItem::Type).size(), 1);
    // The final line is the successful one although the conversion failed, because the load that
    // follows it from the table succeeds.
    QCOMPARE(m_events.last(), QStringLiteral("4 Обновление схемы...OK"));
}

// Two ways for the version query itself to fail: a user without rights on the existing file, and a
// file that does not exist.
void TestSchemeStore::failedVersionRead_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("file");
    QTest::newRow("no rights") << "GUEST" << QString();
    QTest::newRow("no database") << "SYSDBA" << "missing.fdb";
}

void TestSchemeStore::failedVersionRead()
{
    QFETCH(QString, user);
    QFETCH(QString, file);
    runAll(OldRows);
    setBlob(legacyBlob());
    // A second connection is used for the failing start, while m_db stays open with full rights to
    // inspect the tables afterwards. The store declared below it is destroyed first, as it uses
    // this connection.
    ZURVDatabase other(QString(), file.isEmpty() ? m_file : m_dir.filePath(file), user, QStringLiteral("x"));
    std::unique_ptr<SchemeStore> store(makeStore(&other));
    store->loadOldScheme();
    QVERIFY(!store->schemeLoading);
    // An unreadable version differs from a missing one, which starts a conversion: here the start
    // stops with one error line of severity 1, leaves the scene empty and writes nothing.
    QCOMPARE(m_events.size(), 2);
    QVERIFY2(m_events.last().startsWith("1 Обновление схемы...ОШИБКА: "), qPrintable(m_events.last()));
    QVERIFY(m_scene->items().isEmpty());
    // Nothing written.
    QCOMPARE(count(), 2);
    QVERIFY(!value("select int_value from db_options where option_name = 'SCHEME_VERSION'").isValid());
}

// The version is pasted into the insert statement, so the text null becomes an SQL null, a row
// that exists without a value. Versions 1 and 2 lead to the table being loaded, the other values
// to an empty scene.
void TestSchemeStore::otherVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("items");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("3") << "3" << 0;
    QTest::newRow("1 waits, then loads") << "1" << 2;
    QTest::newRow("2") << "2" << 2;
}

void TestSchemeStore::otherVersions()
{
    QFETCH(QString, version);
    QFETCH(int, items);
    runAll(OldRows);
    runAll({"insert into db_options (option_name, int_value) values ('SCHEME_VERSION', " + version + ")"});
    setBlob(legacyBlob());
    m_store->loadOldScheme();
    // Elements and texts are added together: OldRows has one of each, hence 2 for a loaded table
    // and 0 otherwise.
    QCOMPARE(SchemeStore::itemsOfType(m_scene->items(), DiagramItem::Type).size()
                 + SchemeStore::itemsOfType(m_scene->items(), DiagramTextItem::Type).size(),
             items);
    // A valid blob is present in each row, yet the two table rows stay as they are: once the
    // option exists with one of these values, the blob is not converted.
    QCOMPARE(count(), 2);
    QCOMPARE(m_events.last(), QStringLiteral("4 Обновление схемы...OK"));
}

// The counts are elements only. The blob has two, the desk and the gate; its areas and its text
// are not counted.
void TestSchemeStore::oldDatabaseShowsUnstored_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("elements");
    QTest::newRow("older scheme") << legacyBlob() << 2;
    // Nothing to show, but the database still needs its update.
    QTest::newRow("empty blob") << QByteArray() << 0;
}

void TestSchemeStore::oldDatabaseShowsUnstored()
{
    QFETCH(QByteArray, blob);
    QFETCH(int, elements);
    runAll(OldRows);
    setBlob(blob);
    // One below the level the scheme table needs, which is the closest value that must still be
    // refused.
    m_store->patchLevel = SchemeStore::TablePatchLevel - 1;
    m_store->loadOldScheme();
    QCOMPARE(m_events.last(), QStringLiteral("0 Обновление схемы...ТРЕБУЕТСЯ ОБНОВЛЕНИЕ БД!"));
    // The table holds one element from OldRows, so 2 or 0 shows that the scene is filled from the
    // blob and not from the table.
    QCOMPARE(SchemeStore::itemsOfType(m_scene->items(), DiagramItem::Type).size(), elements);
    QCOMPARE(count(), 2);
    // The blob is shown without being converted, so the option must not appear; otherwise a start
    // after the database update would skip the conversion.
    QVERIFY(!value("select int_value from db_options where option_name = 'SCHEME_VERSION'").isValid());
    QVERIFY(!m_store->schemeLoading);
}

// The rows use -1 for one or both coordinates, and for z, because -1 is an ordinary position and
// must not be taken for "no value".
void TestSchemeStore::storeAndReload_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<double>("z");
    QTest::newRow("element at -1,-1") << int(DiagramItem::Type) << QPointF(-1, -1) << -1.0;
    QTest::newRow("element") << int(DiagramItem::Type) << QPointF(12.5, 300) << 3.0;
    QTest::newRow("text at -1") << int(DiagramTextItem::Type) << QPointF(-1, 7) << -1.0;
    QTest::newRow("area at -1") << int(GeoItem::Type) << QPointF(5, -1) << 0.0;
}

// Saves an item, then loads it into a second, empty item of the same kind and compares the two.
// Each kind fills a different set of columns, so the checks at the end depend on it.
void TestSchemeStore::storeAndReload()
{
    QFETCH(int, kind);
    QFETCH(QPointF, pos);
    QFETCH(double, z);
    QGraphicsItem* item = nullptr;
    QGraphicsItem* copy = nullptr;
    if (kind == DiagramItem::Type) {
        auto* element = new DiagramItem(16);
        element->hostId = 504;
        element->setTitle("Desk 2");
        item = element;
        copy = new DiagramItem(16);
    } else if (kind == DiagramTextItem::Type) {
        auto* text = new DiagramTextItem();
        text->setPlainText("free text");
        text->setDefaultTextColor(QColor("#a0b0c0"));
        text->setAlignment(Qt::AlignRight);
        // Size 17 and the colour and alignment above are unlike usual defaults, so a copy that was
        // not really loaded fails the comparison.
        QFont font("Sans", 17);
        text->setFont(font);
        item = text;
        copy = new DiagramTextItem();
    } else {
        auto* area = new GeoItem(nullptr, 120, 80);
        area->titleItem()->setPlainText("Room");
        area->titleItem()->setPos(-1, -20);
        item = area;
        copy = new GeoItem();
    }
    m_scene->addSchemeItem(item);
    item->setPos(pos);
    item->setZValue(z);
    // The first save gives the item its id and writes it back into the item. A second save finds
    // that id and must update the row, which is why the count stays 1.
    const int id = m_store->saveSchemeItem(item);
    QVERIFY(id > 0);
    QCOMPARE(SchemeStore::schemeItemId(item), id);
    // Stored again under the same id.
    QCOMPARE(m_store->saveSchemeItem(item), id);
    QCOMPARE(count(), 1);

    // Giving the blank copy the stored id is what ties it to the row. Original and copy then share
    // an id in the scene, so the copy is passed to the store directly and not searched for.
    SchemeStore::setSchemeItemId(copy, id);
    m_scene->addSchemeItem(copy);
    QCOMPARE(m_store->reloadSchemeItem(copy, false), id);
    QCOMPARE(copy->pos(), pos);
    QCOMPARE(copy->zValue(), z);
    QVERIFY(!value(QString("select item_x from tb_scheme_items where item_id = %1").arg(id)).isNull());
    if (kind == DiagramItem::Type) {
        QCOMPARE(static_cast<DiagramItem*>(copy)->hostId, 504);
        QCOMPARE(static_cast<DiagramItem*>(copy)->title(), QStringLiteral("Desk 2"));
        // Columns that have no meaning for a kind stay null: an element has no width or font, and
        // a text has no host.
        QVERIFY(value(QString("select item_w from tb_scheme_items where item_id = %1").arg(id)).isNull());
        QVERIFY(value(QString("select title_font from tb_scheme_items where item_id = %1").arg(id)).isNull());
    } else if (kind == DiagramTextItem::Type) {
        auto* text = static_cast<DiagramTextItem*>(copy);
        QCOMPARE(text->toPlainText(), QStringLiteral("free text"));
        QCOMPARE(text->defaultTextColor(), QColor("#a0b0c0"));
        QCOMPARE(text->font().pointSize(), 17);
        QVERIFY(text->alignment() & Qt::AlignRight);
        QVERIFY(value(QString("select host_id from tb_scheme_items where item_id = %1").arg(id)).isNull());
    } else {
        auto* area = static_cast<GeoItem*>(copy);
        QCOMPARE(area->rect(), QRectF(0, 0, 120, 80));
        QCOMPARE(area->titleItem()->toPlainText(), QStringLiteral("Room"));
        QCOMPARE(area->titleItem()->pos(), QPointF(-1, -20));
    }
}

// Covers the return values of reloadSchemeItem(): the id on success, -2 when the row belongs to
// another kind of item, and -1 when there is no item or its id is 0.
void TestSchemeStore::reloadChecks()
{
    runAll(OldRows);
    runAll({"update tb_scheme_items set title_color = 'nocolour' where item_id = 902"});
    auto* text = new DiagramTextItem();
    text->itemId = 902;
    // Starts as red, so the black seen afterwards must come from the reload: a colour text that
    // cannot be parsed gives black and does not make the reload fail.
    text->setDefaultTextColor(Qt::red);
    m_scene->addSchemeItem(text);
    QCOMPARE(m_store->reloadSchemeItem(text, true), 902);
    QCOMPARE(text->defaultTextColor(), QColor(Qt::black));

    // A row of another kind leaves the item unchanged.
    auto* element = new DiagramItem(1);
    // Row 902 is a text, so loading it into an element must be refused before anything is copied;
    // the untouched position shows that.
    element->itemId = 902;
    m_scene->addSchemeItem(element);
    QCOMPARE(m_store->reloadSchemeItem(element, true), -2);
    QCOMPARE(element->pos(), QPointF());
    element->itemId = 0;
    QCOMPARE(m_store->reloadSchemeItem(element, true), -1);
    QCOMPARE(m_store->reloadSchemeItem(nullptr, true), -1);
    // The element above has id 0 and is in the scene, yet 0 means "not stored" and must not find
    // it.
    QVERIFY(!m_store->findSchemeItem(0));

    // A failed store keeps the id and reports -1.
    runAll({FailTrigger});
    text->setPlainText(FailingTitle);
    QCOMPARE(m_store->saveSchemeItem(text), -1);
    // The id must survive a failed save, since the old row still exists and a later save has to
    // update it.
    QCOMPARE(text->itemId, 902);
}

// The modes differ in visibility alone: in each of them both arrows are created.
void TestSchemeStore::links_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("visible");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("selected") << 1 << false;
    QTest::newRow("all") << 2 << true;
}

void TestSchemeStore::links()
{
    QFETCH(int, mode);
    QFETCH(bool, visible);
    // With version 2 in place, loadOldScheme() further down goes straight to the tables.
    runAll({"insert into db_options (option_name, int_value) values ('SCHEME_VERSION', 2)"});
    QList<DiagramItem*> elements;
    for (int host : {501, 502, 503}) {
        auto* element = new DiagramItem(1);
        element->hostId = host;
        m_scene->addSchemeItem(element);
        QVERIFY(m_store->saveSchemeItem(element) > 0);
        elements << element;
    }
    int recoloured = 0;
    // Counts the requests to recolour. Three saves, the repeated one included, must give 3 calls,
    // so there is one for each save and not one for each end.
    m_store->updateArrowState = [&recoloured](DiagramItem*) { ++recoloured; };
    std::unique_ptr<Arrow> first(new Arrow(elements[0], elements[1]));
    const int id = m_store->updateSchemeLinkInDb(first.get());
    QVERIFY(id > 0);
    // Drawn again (either way round): the existing link's id.
    std::unique_ptr<Arrow> again(new Arrow(elements[1], elements[0]));
    QCOMPARE(m_store->updateSchemeLinkInDb(again.get()), id);
    std::unique_ptr<Arrow> second(new Arrow(elements[1], elements[2]));
    QVERIFY(m_store->updateSchemeLinkInDb(second.get()) > id);
    // The arrows point to elements that the load below replaces, so they are destroyed first.
    // After the load the elements list is not used either, and items are found by host id.
    first.reset();
    again.reset();
    second.reset();
    QCOMPARE(recoloured, 3);
    QCOMPARE(value("select count(*) from tb_sys_links").toInt(), 2);

    m_store->loadLinks = true;
    m_store->linkViewMode = mode;
    m_store->loadOldScheme();
    const QList<QGraphicsItem*> arrows = SchemeStore::itemsOfType(m_scene->items(), Arrow::Type);
    QCOMPARE(arrows.size(), 2);
    for (QGraphicsItem* item : arrows) {
        QCOMPARE(item->isVisible(), visible);
        QCOMPARE(item->zValue(), 2.0);
    }
    // Host 502 is an end of both links, 501 to 502 and 502 to 503, so it must know both arrows.
    QCOMPARE(m_store->findDiagramItem(502)->arrows().size(), 2);
}

// Position A changes the scheme through its scene; position B, on its own connection, applies the
// operations A announces and shows the same scheme.
void TestSchemeStore::twoPositions()
{
    runAll({"insert into db_options (option_name, int_value) values ('SCHEME_VERSION', 2)"});
    QList<QPair<int, int>> sent;
    // Records what would be sent to other positions as pairs of id and operation code. The test
    // passes them on to the second store by hand.
    m_store->sendElementOperation = [&sent](int id, uchar code) { sent.append({id, code}); };
    auto* area = new GeoItem(nullptr, 200, 100);
    auto* desk = new DiagramItem(1);
    desk->hostId = 501;
    desk->setTitle("Desk 1");
    auto* gate = new DiagramItem(3);
    gate->hostId = 503;
    auto* text = new DiagramTextItem();
    text->setPlainText("door");
    for (QGraphicsItem* item : QList<QGraphicsItem*>{area, desk, gate, text}) {
        m_scene->addSchemeItem(item);
        QVERIFY(m_store->saveSchemeItem(item) > 0);
    }
    // Drops whatever was announced while the four items were being set up, so the next comparison
    // sees the move alone.
    sent.clear();

    // The order of these three decides their destruction: the second store goes before its scene,
    // and the scene before its connection.
    ZURVDatabase dbB(QString(), m_file, QStringLiteral("SYSDBA"), QString());
    DiagramScene sceneB(nullptr, nullptr, nullptr, nullptr, nullptr);
    SchemeStore storeB(&dbB, &sceneB);
    storeB.loadOldScheme();
    QCOMPARE(storeB.findDiagramItem(501)->pos(), QPointF());

    // A move is stored and announced as operation 8; B reloads the item.
    desk->setPos(-1, 75);
    // No save is called here: moving an item that has an id is enough. The list is compared as a
    // whole, so a second message for the same move would fail.
    QCOMPARE(sent, (QList<QPair<int, int>>{{desk->itemId, 8}}));
    QVERIFY(storeB.applyRemoteOperation(8, desk->itemId).applied);
    QCOMPARE(storeB.findDiagramItem(501)->pos(), QPointF(-1, 75));
    // Moved into the area: B re-parents it too.
    sent.clear();
    desk->setParentItem(area);
    // Checks for the message among those sent and does not fix their number, unlike the check
    // after the plain move.
    QVERIFY(sent.contains({desk->itemId, 8}));
    QCOMPARE(value(QString("select item_parentid from tb_scheme_items where item_id = %1").arg(desk->itemId)).toInt(),
             area->itemId);
    const SchemeStore::RemoteResult moved = storeB.applyRemoteOperation(8, desk->itemId);
    QVERIFY(moved.treesChanged);
    QCOMPARE(storeB.findDiagramItem(501)->parentItem(), storeB.findSchemeItem(area->itemId));

    // A text taken off the scene loses its row and is announced as operation 7.
    sent.clear();
    // The id is kept because the item is deleted before the id is needed for the checks.
    const int textId = text->itemId;
    // removeItem() hands the item back to the caller, hence the delete after it.
    m_scene->removeItem(text);
    delete text;
    QCOMPARE(sent, (QList<QPair<int, int>>{{textId, 7}}));
    QCOMPARE(count(QString("where item_id = %1").arg(textId)), 0);
    const SchemeStore::RemoteResult removed = storeB.applyRemoteOperation(7, textId);
    QVERIFY(removed.applied);
    QVERIFY(!removed.treesChanged);
    QVERIFY(!storeB.findSchemeItem(textId));

    // A deleted element: its row goes with it, B removes the item (and deletes no row itself).
    QString error;
    // The gate's own item row must vanish with its element. Operation 1 then carries the host id,
    // 503, whereas operations 6, 7 and 8 carry the id of a scheme item.
    QVERIFY2(m_db->dbDeleteSystemElement(503, error) > 0, qPrintable(error));
    QVERIFY(storeB.applyRemoteOperation(1, 503).treesChanged);
    QVERIFY(!storeB.findDiagramItem(503));
    // Four items were stored; the text and the gate are gone, and the area and the desk remain.
    QCOMPARE(count(), 2);

    // A new item stored at A appears at B under its area.
    auto* note = new DiagramTextItem();
    note->setPlainText("new");
    m_scene->addSchemeItem(note);
    // The parent is set before the first save, so the new row already names its area and the
    // second position can place the item from that one message.
    note->setParentItem(area);
    QVERIFY(m_store->saveSchemeItem(note) > 0);
    QVERIFY(storeB.applyRemoteOperation(6, note->itemId).applied);
    QGraphicsItem* noteB = storeB.findSchemeItem(note->itemId);
    QVERIFY(noteB);
    QCOMPARE(noteB->parentItem(), storeB.findSchemeItem(area->itemId));
    QCOMPARE(static_cast<DiagramTextItem*>(noteB)->toPlainText(), QStringLiteral("new"));

    // Applying those changes wrote nothing at B.
    QCOMPARE(count(), 3);
    // Hidden first, a removed item deletes no row.
    const int deskId = desk->itemId;
    // Visibility decides what a removal means: the visible text above lost its row, the hidden
    // desk must keep it.
    desk->hide();
    m_scene->removeItem(desk);
    delete desk;
    QCOMPARE(count(QString("where item_id = %1").arg(deskId)), 1);
}

// For codes 0 and 1 the id is a host, for 6, 7 and 8 it is a scheme item. The host column is -1
// unless an element was added. The warning is expected when the item to remove or reload is not in
// the scene, but not when a row to add is missing.
void TestSchemeStore::remoteOperations_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("trees");
    QTest::addColumn<int>("host");
    QTest::addColumn<bool>("warning");
    QTest::newRow("0 element with a row") << 0 << 501 << true << true << 501 << false;
    // Host 502 has neither a scheme row nor an address here, so there is nothing to build an item
    // from; remoteElementWithoutStoredItem() adds the address and gets one.
    QTest::newRow("0 element without a row") << 0 << 502 << false << false << -1 << false;
    QTest::newRow("1 unknown element") << 1 << 504 << false << false << -1 << true;
    QTest::newRow("5 address") << 5 << 901 << false << false << -1 << false;
    QTest::newRow("6 stored text") << 6 << 902 << true << true << -1 << false;
    QTest::newRow("6 no row") << 6 << 999 << false << false << -1 << false;
    QTest::newRow("7 missing item") << 7 << 999 << false << false << -1 << true;
    QTest::newRow("8 missing item") << 8 << 999 << false << false << -1 << true;
    QTest::newRow("9 unknown code") << 9 << 901 << false << false << -1 << false;
}

void TestSchemeStore::remoteOperations()
{
    QFETCH(int, code);
    QFETCH(int, id);
    QFETCH(bool, applied);
    QFETCH(bool, trees);
    QFETCH(int, host);
    QFETCH(bool, warning);
    runAll(OldRows);
    // The scheme is not loaded beforehand, so the scene is empty and an item found afterwards was
    // added by this operation.
    const SchemeStore::RemoteResult result = m_store->applyRemoteOperation(uchar(code), id);
    QCOMPARE(result.applied, applied);
    QCOMPARE(result.treesChanged, trees);
    QCOMPARE(result.changedHost, host);
    QCOMPARE(m_log.contains("WARNING! Scheme item does not exist!"), warning);
    QVERIFY(!m_store->schemeLoading);
    // Whatever the code, applying a message must leave the table as it was.
    QCOMPARE(count(), 2);
}

void TestSchemeStore::remoteElementWithoutStoredItem()
{
    // The other position created the element but stored no item for it yet: it comes from the
    // element's own rows, at the first free place, and is stored here.
    runAll({"insert into tb_ip_address (host_id, host_ip) values (502, '10.0.0.2')"});
    QList<QPair<int, int>> sent;
    m_store->sendElementOperation = [&sent](int id, uchar code) { sent.append({id, code}); };
    // The rectangle is the area in which a free place is looked for; in an empty scene this gives
    // the point (48, 24).
    const SchemeStore::RemoteResult result = m_store->applyRemoteOperation(0, 502, QRectF(0, 0, 5000, 5000));
    QVERIFY(result.applied);
    QVERIFY(result.treesChanged);
    QCOMPARE(result.changedHost, 502);
    DiagramItem* item = m_store->findDiagramItem(502);
    QVERIFY(item);
    QCOMPARE(item->title(), QStringLiteral("Control 1"));
    QCOMPARE(item->address(), QStringLiteral("10.0.0.2"));
    QCOMPARE(item->pos(), QPointF(48, 24));
    QCOMPARE(count("where host_id = 502"), 1);
    // Although the item is stored here, nothing is announced. An echo would make positions answer
    // one another's messages.
    QVERIFY(sent.isEmpty());
    QVERIFY(!m_store->schemeLoading);
}

void TestSchemeStore::schemeFile()
{
    const QString path = m_dir.filePath("scheme.dat");
    QFile::remove(path);
    // An empty scheme is a valid file that adds nothing.
    QCOMPARE(SchemeStore::saveSchemeFile(path, {}), QString());
    QCOMPARE(m_store->loadSchemeFile(path), QString());
    QVERIFY(m_scene->items().isEmpty());

    QByteArray blob = legacyBlob();
    QList<QGraphicsItem*> items;
    {
        SchemeDataStream in(&blob, QIODevice::ReadOnly);
        // Reads the items without a store, so the scene is filled without a database. The new
        // items belong to the list until the scene takes them over.
        in.readSchemeItems(items);
    }
    for (QGraphicsItem* item : items)
        m_scene->addSchemeItem(item);
    // The scene's count also includes child items such as titles, so it is measured here and
    // compared with its double later, instead of assuming 5.
    const int shown = m_scene->items().size();
    QCOMPARE(SchemeStore::saveSchemeFile(path, m_scene->items(Qt::DescendingOrder)), QString());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray good = saved.readAll();
    saved.close();
    // Loading adds beside what is there: twice the items.
    QCOMPARE(m_store->loadSchemeFile(path), QString());
    QCOMPARE(m_scene->items().size(), 2 * shown);
    // Loading from a file must not touch the database: no error is recorded and no row is written.
    QCOMPARE(m_db->lastError.type(), QSqlError::NoError);
    QCOMPARE(count(), 0);

    // A target that takes no more bytes: the error, and the old file as it was.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Lowers just the soft limit to 16 bytes, since a process may raise that again up to its hard
    // limit.
    small.rlim_cur = 16;
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the function can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = SchemeStore::saveSchemeFile(path, m_scene->items());
    // The limit applies to the whole process, the embedded database included, so it is restored
    // before the checks, which may leave the function early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!error.isEmpty());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte: a save that fails must not leave a shortened or empty file in place
    // of the old one.
    QCOMPARE(saved.readAll(), good);
    saved.close();

    // Not a scheme stream, or no file: refused, nothing added.
    QFile bad(path);
    // Opening for writing empties the file, so the good scheme is replaced by these eight bytes.
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray::fromHex("deadbeee00000004"));
    bad.close();
    QCOMPARE(m_store->loadSchemeFile(path), QStringLiteral("Invalid data"));
    QVERIFY(!m_store->loadSchemeFile(m_dir.filePath("none.dat")).isEmpty());
    QCOMPARE(m_scene->items().size(), 2 * shown);
}

void TestSchemeStore::missingElements()
{
    runAll({"insert into tb_ip_address (host_id, host_ip) values (501, '10.0.0.1')",
            "insert into tb_ip_address (host_id, host_ip) values (502, '10.0.0.2')",
            "insert into tb_ip_address (host_id, host_ip) values (503, '10.0.0.3')",
            "update tb_sys_elements set se_desc = '  Gateway   1 ' where host_id = 503",
            // Added in the element list's order (type, name, address), not by host id; a host with
            // two addresses gets its item once, with the first of them.
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (505, 1, 'Desk 3')",
            "insert into tb_ip_address (host_id, host_ip) values (505, '10.0.0.5')",
            "insert into tb_ip_address (host_id, host_ip) values (502, '10.0.0.12')"});
    // The free places are searched inside this rectangle, so it is fixed before the call.
    m_scene->setSceneRect(0, 0, 5000, 5000);
    auto* desk = new DiagramItem(1);
    // The desk was not saved and has no row, but its host id in the scene is enough for 501 not to
    // count as missing.
    desk->hostId = 501;
    m_scene->addSchemeItem(desk);
    // 504 has no address: not listed.
    QCOMPARE(m_store->addMissingElements(m_scene->sceneRect()), 3);
    QCOMPARE(m_events, (QStringList{"1 На схеме не обнаружен объект 'Desk 3' (идентификатор 505, адрес '10.0.0.5')! Добавлен.",
                                    "1 На схеме не обнаружен объект 'Control 1' (идентификатор 502, адрес '10.0.0.12')! Добавлен.",
                                    "1 На схеме не обнаружен объект 'Gateway 1' (идентификатор 503, адрес '10.0.0.3')! Добавлен."}));
    QCOMPARE(m_store->findDiagramItem(505)->pos(), QPointF(48, 24));
    // The places go along a row in steps of 96: x is 48, then 144, then 240, with y at 24.
    QCOMPARE(m_store->findDiagramItem(502)->pos(), QPointF(144, 24));
    QCOMPARE(m_store->findDiagramItem(502)->address(), QStringLiteral("10.0.0.12"));
    QCOMPARE(m_store->findDiagramItem(503)->pos(), QPointF(240, 24));
    QCOMPARE(m_store->findDiagramItem(503)->title(), QStringLiteral("Gateway 1"));
    // All stored by their move.
    QCOMPARE(count("where host_id in (502, 503, 505) and item_x is not null"), 3);
    // A second call finds every listed host in the scene and adds nothing, so it can be repeated
    // at will.
    QCOMPARE(m_store->addMissingElements(m_scene->sceneRect()), 0);
}

void TestSchemeStore::refreshFromDb()
{
    runAll({"insert into tb_ip_address (host_id, host_ip) values (501, '10.0.0.1')",
            "update tb_sys_elements set tech_status = 2, tech_status_bak = 1 where host_id = 501"});
    auto* desk = new DiagramItem(1);
    desk->hostId = 501;
    desk->setTitle("old");
    m_scene->addSchemeItem(desk);
    // The result tells whether something visible changed: address, status and title differ the
    // first time, and the repeated call below finds them equal and returns false.
    QVERIFY(m_store->refreshSchemeItemFromDb(desk));
    QCOMPARE(desk->address(), QStringLiteral("10.0.0.1"));
    // The element shows 1, the value of tech_status_bak, and not the 2 in tech_status.
    QCOMPARE(desk->techStatus, 1);
    QCOMPARE(desk->title(), QStringLiteral("Desk 1"));
    QVERIFY(!m_store->refreshSchemeItemFromDb(desk));

    // Lock text, terminal versions, gateway resources and the own-position check: none of them
    // counts as a change.
    runAll({"insert into tb_ip_address (host_id, host_ip) values (503, '10.0.0.3')",
            "insert into tb_se_editors (host_id, editorhost_id, editoruser_id, edit_starttime)"
            " values (501, 502, 0, timestamp '2026-01-02 03:04:05')",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (901, 16, 503, 5, 'LI')",
            "insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number, li_channel, li_type, resource_desc)"
            " values (801, 901, 503, 1, 0, 2, 'B')",
            "insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number, li_channel, li_type, resource_desc)"
            " values (802, 901, 503, 0, 1, 2, 'A')"});
    QStringList locks;
    QList<DiagramItem*> checked;
    m_store->editorLockText = [&](int host, int user, const QDateTime& start) {
        locks << QStringLiteral("%1/%2/%3").arg(host).arg(user).arg(start.toString("yyyy-MM-dd hh:mm:ss"));
        return host == -1 ? QString() : QStringLiteral("locked by %1").arg(host);
    };
    m_store->checkOwnPosition = [&](DiagramItem* item) { checked << item; };
    // A false version is planted; the refresh must replace it with quint32(-1), which is
    // 4294967295. A key that was simply removed would read as 0 and fail the check.
    desk->databaseVersions.insert(1, 77);
    QVERIFY(!m_store->refreshSchemeItemFromDb(desk));
    QCOMPARE(desk->editorInfo, QStringLiteral("locked by 502"));
    QCOMPARE(locks, QStringList{"502/0/2026-01-02 03:04:05"});
    QCOMPARE(desk->databaseVersions.value(1), quint32(-1));
    auto* gateway = new DiagramItem(3);
    gateway->hostId = 503;
    m_scene->addSchemeItem(gateway);
    QVERIFY(m_store->refreshSchemeItemFromDb(gateway));
    QStringList resources;
    for (const DiagramItemResource& r : gateway->resources)
        resources << QStringLiteral("%1:%2").arg(r.lineType).arg(r.description);
    // A comes first with li_number 0, although B was inserted earlier and has the lower resource
    // id and channel.
    QCOMPARE(resources, (QStringList{"2:A", "2:B"}));
    // The check is called for the desk too, whose refresh returned false, so it does not depend on
    // a change.
    QCOMPARE(checked, (QList<DiagramItem*>{desk, gateway}));
    // A released lock clears the text.
    runAll({"delete from tb_se_editors"});
    m_store->refreshSchemeItemFromDb(desk);
    QVERIFY(desk->editorInfo.isEmpty());
    // Both callbacks refer to local lists of this function, while the store outlives them until
    // cleanup(). They are cleared before the refreshes below.
    m_store->editorLockText = nullptr;
    m_store->checkOwnPosition = nullptr;

    // Missing from the database: one emergency line for the life of the item.
    auto* lost = new DiagramItem(16);
    // Host 504 has an element row but no address row, and that already counts as missing from the
    // database.
    lost->hostId = 504;
    lost->setTitle(" Desk   2 ");
    m_scene->addSchemeItem(lost);
    m_store->refreshAllSchemeItemsFromDb();
    // The second pass finds notInDatabase already set and must not repeat the line.
    m_store->refreshAllSchemeItemsFromDb();
    QCOMPARE(m_events, (QStringList{"0 В БД не обнаружена информация об объекте 'Desk 2' (системный идентификатор 504)!"}));
    QVERIFY(lost->notInDatabase);

    // A database that does not open marks nothing.
    ZURVDatabase closed(QString(), m_dir.filePath("missing.fdb"), QStringLiteral("SYSDBA"), QString());
    SchemeStore store(&closed, m_scene.get());
    auto* other = new DiagramItem(1);
    other->hostId = 502;
    m_scene->addSchemeItem(other);
    // Host 502 has no address either, so with an open database it would be marked like 504. A
    // failed query must not be read as "not there".
    QVERIFY(!store.refreshSchemeItemFromDb(other));
    QVERIFY(!other->notInDatabase);
}

void TestSchemeStore::localAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("documentation net") << "192.0.2.77" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not an address") << "desk-1" << false;
}

// Addresses that are empty or cannot be parsed give false and no error; the documentation range is
// used because no real interface should carry it.
void TestSchemeStore::localAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, local);
    QCOMPARE(SchemeStore::isLocalAddress(address), local);
}

// The higher level of the two ends decides: 1 is yellow, 2 orange, 3 and 4 red. With -1 for "no
// data" the other end decides, so -1 and 2 give orange. With no data at both ends, or with level
// 9, the colour stays as it was.
void TestSchemeStore::linkColours_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QColor>("colour");
    const QColor unchanged(Qt::gray);
    QTest::newRow("0 0 green") << 0 << 0 << QColor(0, 255, 0, 255);
    QTest::newRow("1 0 yellow") << 1 << 0 << QColor(255, 255, 0, 255);
    QTest::newRow("0 2 orange") << 0 << 2 << QColor(255, 128, 0, 255);
    QTest::newRow("3 1 red") << 3 << 1 << QColor(255, 0, 0, 255);
    QTest::newRow("4 0 red") << 4 << 0 << QColor(255, 0, 0, 255);
    QTest::newRow("no data at all") << -1 << -1 << unchanged;
    QTest::newRow("one end only") << -1 << 2 << QColor(255, 128, 0, 255);
    QTest::newRow("usage level") << 9 << 0 << unchanged;
}

void TestSchemeStore::linkColours()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QColor, colour);
    DiagramItem a(1), b(3);
    a.hostId = 501;
    b.hostId = 503;
    Arrow arrow(&a, &b);
    // The arrow is registered with the first element only, so colourLinks() must find it from
    // there and ask for the levels of both hosts.
    a.addArrow(&arrow);
    arrow.setLineColor(Qt::gray);
    SchemeStore::colourLinks(&a, [&](int host) { return host == 501 ? start : end; });
    QCOMPARE(arrow.lineColor(), colour);
    // The arrow was declared last and is destroyed first, so it is taken off the element, which
    // would otherwise keep a pointer to it.
    a.removeArrow(&arrow);
}

ZEDI_TEST_OWN_MAIN(tst_schemestore)
{
    // The application object must exist before graphics items and fonts are used. The test object
    // is declared after it and so is destroyed while it still exists.
    QApplication app(argc, argv);
    TestSchemeStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_schemestore.moc"
