/*
 * Moves a network scheme between the graphics scene, the database tables and scheme files. A load
 * clears the scene, creates the items from tb_scheme_items or from an older binary blob that is
 * converted on the way, then hangs them under their areas and last draws the links, which need
 * both end elements in place. Afterwards the scene reports item changes, and a move, a new parent
 * or a removal is written to the item's row at once. Operations of other positions enter through
 * applyRemoteOperation(). These paths share the schemeLoading flag: while it is set, change
 * reports are ignored, so that filling the scene neither writes rows nor sends operations.
 */
#include "schemestore.h"

#include "log/onepassargs.h"

#include "arrow.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "mainwindowtr.h"
#include "schemedatastream.h"
#include "zurvdatabase.h"
#include "zurvrecords_terminaldata.h"

#include <QColor>
#include <QFont>
#include <QGraphicsScene>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QNetworkInterface>
#include <QSqlQuery>
#include <QSaveFile>
#include <QThread>
#include <QFile>

namespace {

// The db_options row that steers loading: missing means the blob is still to be converted, 1 that
// a conversion has begun, 2 that tb_scheme_items holds the scheme.
const QString VersionOption = QStringLiteral("SCHEME_VERSION");
const QString UpdatingText = QStringLiteral("Обновление схемы...");

// Typed nulls: the variant is null yet still names its type, so a bound parameter keeps the type
// of its column.
QVariant nullInt()
{
    return QVariant(QVariant::Int);
}
QVariant nullDouble()
{
    return QVariant(QVariant::Double);
}
QVariant nullString()
{
    return QVariant(QVariant::String);
}
// Ids and parent ids of 0 mean "not stored" / "no area".
QVariant idOrNull(int id)
{
    return id > 0 ? QVariant(id) : nullInt();
}

// A null or unreadable colour cell gives black rather than an invalid colour.
QColor colorOrBlack(const QString& name)
{
    const QColor color(name);
    return QColor::isValidColor(name) && color.isValid() ? color : QColor(Qt::black);
}

// The three kinds that have a row in tb_scheme_items. Anything else in the scene, such as a null
// pointer or an item of another type, is refused here, which lets the callers cast by type()
// afterwards.
bool isStorable(const QGraphicsItem* item)
{
    return item && (item->type() == DiagramItem::Type || item->type() == DiagramTextItem::Type
                    || item->type() == GeoItem::Type);
}

// Signals of the item (and an area's title) stay blocked while it lives: nothing is stored.
class SignalsBlocked
{
public:
    explicit SignalsBlocked(QGraphicsItem* item)
    {
        // A QGraphicsItem is no QObject by itself, so the cast to the concrete class is what gives
        // access to blockSignals().
        if (item->type() == DiagramItem::Type)
            block(static_cast<DiagramItem*>(item));
        else if (item->type() == DiagramTextItem::Type)
            block(static_cast<DiagramTextItem*>(item));
        else if (item->type() == GeoItem::Type) {
            block(static_cast<GeoItem*>(item));
            block(static_cast<GeoItem*>(item)->titleItem());
        }
    }
    ~SignalsBlocked()
    {
        // Puts back the state found at construction instead of simply unblocking, in reverse
        // order. With two nested blockers on one item the inner one recorded "already blocked" and
        // leaves it blocked for the outer one.
        for (auto it = m_objects.crbegin(); it != m_objects.crend(); ++it)
            it->first->blockSignals(it->second);
    }

private:
    void block(QObject* object)
    {
        // blockSignals() returns the previous state, which is what the destructor needs. An area
        // without a title passes null and is skipped.
        if (object)
            m_objects.append({object, object->blockSignals(true)});
    }
    QList<QPair<QObject*, bool>> m_objects;
};

} // namespace

// The scene is watched from construction on, so any code that fills it without wanting rows
// written must set schemeLoading first.
SchemeStore::SchemeStore(ZURVDatabase* db, DiagramScene* scene, QObject* parent)
    : QObject(parent), m_db(db), m_scene(scene)
{
    // Direct: the row is written inside the item's change notification.
    connect(m_scene, &DiagramScene::itemSchemeParamChange, this,
            [this](QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, const QVariant& value) {
                itemSchemeParamChange(item, change, value);
            });
}

// The callbacks are optional: without logMessage the text is dropped, and event() does the same
// without eventLine.
void SchemeStore::log(const QString& text) const
{
    if (logMessage)
        logMessage(text);
}

void SchemeStore::event(const QString& text, int severity) const
{
    if (eventLine)
        eventLine(text, severity);
}

// Reads the row id from whichever class the item has. A null pointer or another kind gives 0, the
// same value that stands for "not stored", so callers need no separate check.
int SchemeStore::schemeItemId(const QGraphicsItem* item)
{
    if (!item)
        return 0;
    switch (item->type()) {
    case DiagramItem::Type:
        return static_cast<const DiagramItem*>(item)->itemId;
    case DiagramTextItem::Type:
        return static_cast<const DiagramTextItem*>(item)->itemId;
    case GeoItem::Type:
        return static_cast<const GeoItem*>(item)->itemId;
    default:
        return 0;
    }
}

// The id of the area the item belongs to, as stored in item_parentid. It is kept apart from Qt's
// parentItem(): during a load the id is known before the area exists in the scene, and
// linkParents() turns the one into the other.
int SchemeStore::schemeParentId(const QGraphicsItem* item)
{
    if (!item)
        return 0;
    switch (item->type()) {
    case DiagramItem::Type:
        return static_cast<const DiagramItem*>(item)->geoParentId;
    case DiagramTextItem::Type:
        return static_cast<const DiagramTextItem*>(item)->geoParentId;
    case GeoItem::Type:
        return static_cast<const GeoItem*>(item)->parentId;
    default:
        return 0;
    }
}

void SchemeStore::setSchemeItemId(QGraphicsItem* item, int id)
{
    if (!item)
        return;
    if (item->type() == DiagramItem::Type)
        static_cast<DiagramItem*>(item)->itemId = id;
    else if (item->type() == DiagramTextItem::Type)
        static_cast<DiagramTextItem*>(item)->itemId = id;
    else if (item->type() == GeoItem::Type)
        static_cast<GeoItem*>(item)->itemId = id;
}

// Changes only the number. The item stays under its present Qt parent until linkParents() or
// reloadSchemeItem() applies it.
void SchemeStore::setSchemeParentId(QGraphicsItem* item, int id)
{
    if (!item)
        return;
    if (item->type() == DiagramItem::Type)
        static_cast<DiagramItem*>(item)->geoParentId = id;
    else if (item->type() == DiagramTextItem::Type)
        static_cast<DiagramTextItem*>(item)->geoParentId = id;
    else if (item->type() == GeoItem::Type)
        static_cast<GeoItem*>(item)->parentId = id;
}

// Keeps the order of the input and drops null entries.
QList<QGraphicsItem*> SchemeStore::itemsOfType(const QList<QGraphicsItem*>& items, int type)
{
    QList<QGraphicsItem*> out;
    for (QGraphicsItem* item : items)
        if (item && item->type() == type)
            out << item;
    return out;
}

// Builds the 16 parameters of scheme_create_item in the column order that reloadSchemeItem()
// selects: id, type, x, y, z, width, height, parent, element type, host, title text, font, colour,
// alignment, title x and title y. The values are positional, so a new column has to be added to
// all three kinds, to the count of placeholders in saveSchemeItem() and to the select.
QVariantList SchemeStore::schemeItemValues(QGraphicsItem* item)
{
    // Only the cells the row leaves empty for the kind are nulls: a coordinate of -1 is a place.
    const QVariantList place{item->pos().x(), item->pos().y(), item->zValue()};
    const QVariant id = idOrNull(schemeItemId(item));
    // An item outside any area has parent id 0 and stores null, which toInt() turns back into 0 on
    // reload.
    const QVariant parent = idOrNull(schemeParentId(item));
    switch (item->type()) {
    case DiagramItem::Type: {
        auto* element = static_cast<DiagramItem*>(item);
        // An element has no size or font of its own in the row. A host id of 0 or -1 is stored as
        // null, and reloadSchemeItem() reads that null as -1.
        return QVariantList{id, int(DiagramItem::Type)} + place
               + QVariantList{nullInt(), nullInt(), parent, element->elementType,
                              element->hostId > 0 ? QVariant(element->hostId) : nullInt(),
                              element->title(), nullString(), nullString(), nullInt(), nullDouble(),
                              nullDouble()};
    }
    case DiagramTextItem::Type: {
        auto* text = static_cast<DiagramTextItem*>(item);
        return QVariantList{id, int(DiagramTextItem::Type)} + place
               + QVariantList{nullInt(), nullInt(), parent, nullInt(), nullInt(), text->toPlainText(),
                              text->font().toString(), text->defaultTextColor().name(), int(text->alignment()),
                              nullDouble(), nullDouble()};
    }
    case GeoItem::Type: {
        auto* area = static_cast<GeoItem*>(item);
        GeoItemTitle* title = area->titleItem();
        // The area's text cells describe its title item, whose position is relative to the area.
        // Without a title the text is empty and the other title cells are null.
        return QVariantList{id, int(GeoItem::Type)} + place
               + QVariantList{area->width, area->height, parent, nullInt(), nullInt(),
                              title ? title->toPlainText() : QString(),
                              title ? QVariant(title->font().toString()) : nullString(),
                              title ? QVariant(title->defaultTextColor().name()) : nullString(), nullInt(),
                              title ? QVariant(title->pos().x()) : nullDouble(),
                              title ? QVariant(title->pos().y()) : nullDouble()};
    }
    default:
        return {};
    }
}

// Writes the whole row of the item, whatever part of it changed, and takes over the id the
// procedure returns, so that later saves, lookups and deletions address this row. Returns that id,
// or -1 when the item has no row kind, the statement fails or no id comes back; the item then
// keeps the id it had.
int SchemeStore::saveSchemeItem(QGraphicsItem* item)
{
    if (!isStorable(item))
        return -1;
    QString sql = QStringLiteral("execute procedure scheme_create_item(?");
    // One placeholder stands in the text already, the loop adds 15: together the 16 values of
    // schemeItemValues().
    for (int i = 0; i < 15; ++i)
        sql += QStringLiteral(",?");
    sql += QLatin1Char(')');
    QSqlQuery* query = m_db->dbExec(sql, schemeItemValues(item));
    if (!query)
        return -1;
    int id = -1;
    if (query->next() && !query->value(0).isNull())
        id = query->value(0).toInt();
    query->finish();
    delete query;
    if (id != -1)
        setSchemeItemId(item, id);
    return id;
}

// Creates the option or overwrites it. It opens no transaction of its own:
// storeLegacySchemeItems() calls it between begin and commit, so version 2 becomes visible
// together with the converted rows and not before them.
bool SchemeStore::setVersionInTransaction(int value)
{
    QSqlQuery* query = m_db->dbExec(
        QStringLiteral("update or insert into db_options(option_name, int_value) values(?, ?) matching(option_name)"),
        QVariantList{VersionOption, value});
    delete query;
    return query != nullptr;
}

// Replaces all stored rows by the items of the blob in one transaction, which means a failure at
// any step brings the old rows back. The items themselves are not restored: their ids may already
// be the new ones, so after a false result the caller has to discard them.
bool SchemeStore::storeLegacySchemeItems(const QList<QGraphicsItem*>& items, QString& errorText)
{
    errorText.clear();
    if (!m_db->dbBeginTransaction()) {
        errorText = ZURVDatabase::errTransactionStart + m_db->db.lastError().text();
        return false;
    }
    // Every error after the begin leaves through here, so that no path forgets the rollback. The
    // text is taken before the rollback runs, which could replace the last error.
    auto fail = [this, &errorText](const QString& text) {
        errorText = text;
        // A connection error has closed the connection and with it ended the transaction.
        if (m_db->db.isOpen())
            m_db->dbRollback();
        return false;
    };
    QSqlQuery* query = m_db->dbExec(QStringLiteral("delete from tb_scheme_items"));
    if (!query)
        return fail(m_db->lastError.text());
    delete query;

    // Maps the area ids of the blob to fresh ones. All areas get theirs before any item is saved,
    // since an item may stand before its area in the list. If the blob's area 3 receives id 120,
    // an element with parent 3 is saved with parent 120.
    QHash<int, int> newIds;
    for (QGraphicsItem* item : itemsOfType(items, GeoItem::Type)) {
        auto* area = static_cast<GeoItem*>(item);
        // Only the id is fetched here; the area's row is written by saveSchemeItem() in the second
        // loop, with this id as its first value.
        query = m_db->dbExec(QStringLiteral("execute procedure scheme_create_itemid"));
        if (!query)
            return fail(m_db->lastError.text());
        if (query->next() && !query->value(0).isNull()) {
            newIds.insert(area->itemId, query->value(0).toInt());
            area->itemId = query->value(0).toInt();
        }
        delete query;
    }
    for (QGraphicsItem* item : items) {
        const int parent = schemeParentId(item);
        // Areas can lie inside areas, so their parent ids are translated as well. A parent id that
        // is not in the map stays as it is.
        if (newIds.contains(parent))
            setSchemeParentId(item, newIds.value(parent));
        if (saveSchemeItem(item) == -1)
            return fail(m_db->lastError.text());
    }
    if (!setVersionInTransaction(2))
        return fail(m_db->lastError.text());
    if (!m_db->dbCommit())
        return fail(m_db->db.lastError().text());
    return true;
}

// Takes back the mark "conversion begun" after a failure. If the 1 stayed, the next load would
// read the table instead of trying the conversion again. An option that was missing is deleted, as
// writing a number would make it look present; otherwise the old number returns. A failure here is
// only logged.
void SchemeStore::restoreVersion(int previousVersion, bool versionMissing)
{
    QString error;
    if (versionMissing) {
        m_db->dbExecuteInTransaction(QStringLiteral("delete from db_options where option_name = ?"),
                                     QVariantList{VersionOption}, error);
    } else {
        m_db->dbSetIntOption(VersionOption, previousVersion, error);
    }
    if (!error.isEmpty())
        log(QStringLiteral("loadOldScheme: %1").arg(error));
}

// Reads the scheme from the binary blob into the scene and, where the table exists, stores it
// there. True means the scene shows the blob, or that the database is too old to have the table;
// false tells loadOldScheme() to show the stored rows instead.
bool SchemeStore::convertOldScheme(int previousVersion, bool versionMissing)
{
    QString error;
    const bool tableExists = patchLevel >= TablePatchLevel;
    // Marks the conversion as begun before the slow work starts. Another position that loads
    // meanwhile sees 1, waits and reads the table instead of converting a second time.
    if (tableExists && !m_db->dbSetIntOption(VersionOption, 1, error)) {
        log(QStringLiteral("loadOldScheme: %1").arg(error));
        return false;
    }
    QByteArray blob = m_db->dbGetStmSettings(error);
    // Kept at once because the error variable is used again further down for storing.
    const bool blobRead = error.isEmpty();
    if (!blobRead)
        log(QStringLiteral("loadOldScheme: %1").arg(error));
    SchemeDataStream stream(&blob, QIODevice::ReadOnly);
    const int version = stream.schemeVersion();
    log(QStringLiteral("loadOldScheme: loaded ver %1, supported ver %2-%3").arg(version).arg(2).arg(4));
    if (version == 0)
        log(QStringLiteral("loadOldScheme: %1").arg(QStringLiteral("Invalid data")));
    QList<QGraphicsItem*> items;
    if (version != 0)
        stream.readSchemeItems(items);
    if (!blobRead || !stream.isValidScheme()) {
        // A blob that does not read converts nothing: the stored rows stay the scheme.
        if (version != 0 && !stream.isValidScheme())
            log(QStringLiteral("loadOldScheme: %1").arg(stream.errorText()));
        // These items never reached the scene, so nobody else would delete them.
        qDeleteAll(items);
        // Without the table there are no rows to keep: the database still wants its update.
        if (!tableExists) {
            event(UpdatingText + QStringLiteral("ТРЕБУЕТСЯ ОБНОВЛЕНИЕ БД!"), 0);
            return true;
        }
        restoreVersion(previousVersion, versionMissing);
        return false;
    }
    // From here on the scene holds the items, and the failure path below clears the scene instead
    // of deleting the list.
    for (QGraphicsItem* item : items)
        m_scene->addSchemeItem(item);
    // A database below TablePatchLevel gets no write at all: the blob is only shown, with the
    // notice that the database needs an update.
    if (!tableExists) {
        event(UpdatingText + QStringLiteral("ТРЕБУЕТСЯ ОБНОВЛЕНИЕ БД!"), 0);
        return true;
    }
    if (!storeLegacySchemeItems(items, error)) {
        log(QStringLiteral("loadOldScheme: %1").arg(error));
        restoreVersion(previousVersion, versionMissing);
        // The scene shows what the table still holds.
        m_scene->clear();
        return false;
    }
    return true;
}

// Replaces the content of the scene by the stored scheme. The order matters: items first, then
// their parents, then the links. The returned text is empty on failure too; errors go to the log
// and the event line.
QString SchemeStore::loadOldScheme()
{
    // Set before the scene is touched, since a reported removal would delete the item's row. Each
    // return below has to reset it, otherwise later moves by the user would no longer be stored.
    schemeLoading = true;
    event(UpdatingText, 4);
    m_scene->clear();

    QString error;
    const int version = m_db->dbGetIntOption(VersionOption, error);
    // A connection that did not open reports -1 and may leave the error text empty.
    if (error.isEmpty() && !m_db->db.isOpen())
        error = QStringLiteral("no connection to the database");
    if (!error.isEmpty()) {
        // One failed read must not select the conversion, which replaces the stored scheme.
        log(QStringLiteral("loadOldScheme: %1").arg(error));
        event(UpdatingText + QStringLiteral("ОШИБКА: ") + error, 1);
        schemeLoading = false;
        return QString();
    }
    if (version < 0) {
        bool missing = true;
        // A negative version can mean a missing row or a stored negative number. The count tells
        // them apart, because restoreVersion() must delete in the first case and write back in the
        // second. If the count itself fails, the row is taken as missing.
        if (QSqlQuery* query = m_db->dbExec(QStringLiteral("select count(*) from db_options where option_name = ?"),
                                            QVariantList{VersionOption})) {
            missing = query->next() && query->value(0).toInt() == 0;
            query->finish();
            delete query;
        }
        const bool converted = convertOldScheme(version, missing);
        // Ends here without the closing OK line, so the notice about the database update stays the
        // last one. There is no table to read parents from either.
        if (converted && patchLevel < TablePatchLevel) {
            schemeLoading = false;
            return QString();
        }
        if (!converted && patchLevel >= TablePatchLevel)
            loadFromTable();
    } else if (version == 1 || version == 2) {
        // Version 1 means a conversion has begun and its rows may not be committed yet. The pause
        // gives it time; it happens once, blocks the calling thread, and the table is then read in
        // whatever state it has.
        if (version == 1 && conversionWaitMs > 0)
            QThread::msleep(conversionWaitMs);
        loadFromTable();
    }
    linkParents();
    if (loadLinks)
        loadSchemeLinks();
    event(UpdatingText + QStringLiteral("OK"), 4);
    schemeLoading = false;
    return QString();
}

// Creates one item for each row. The first query fetches only what is needed to choose the class;
// reloadSchemeItem() fills in the rest with a query per item. The rows are copied out first so
// that the outer query is finished before the inner ones start.
void SchemeStore::loadFromTable()
{
    struct Row
    {
        int id;
        int type;
        int elementType;
    };
    QList<Row> rows;
    QSqlQuery* query = m_db->dbExec(QStringLiteral("select item_id, item_type, se_type_id from tb_scheme_items"),
                                    std::nullopt, false, true);
    if (!query)
        return;
    while (query->next())
        rows.append({query->value(0).toInt(), query->value(1).toInt(), query->value(2).toInt()});
    query->finish();
    delete query;
    for (const Row& row : rows) {
        QGraphicsItem* item = nullptr;
        if (row.type == DiagramItem::Type)
            item = new DiagramItem(row.elementType);
        else if (row.type == GeoItem::Type)
            item = new GeoItem();
        else if (row.type == DiagramTextItem::Type)
            item = new DiagramTextItem();
        else
            continue;
        // The id must be set before the reload, which selects the row by it and gives up on an id
        // of 0.
        setSchemeItemId(item, row.id);
        // The parent is kept for now, as its area may come later in the list. linkParents() sets
        // it once all items exist.
        reloadSchemeItem(item, true);
        m_scene->addSchemeItem(item);
    }
}

// Turns the stored parent ids into Qt parents after a load. setParentItem() leaves pos()
// unchanged, and since the stored position is relative to the area, the item lands in its proper
// place.
void SchemeStore::linkParents()
{
    const QList<QGraphicsItem*> all = m_scene->items();
    QMap<int, GeoItem*> areas;
    for (QGraphicsItem* item : itemsOfType(all, GeoItem::Type)) {
        auto* area = static_cast<GeoItem*>(item);
        // Areas without a stored id are left out, since no parent id can refer to them.
        if (area->itemId > 0)
            areas.insert(area->itemId, area);
    }
    auto setParent = [&areas](QGraphicsItem* item) {
        const int parent = schemeParentId(item);
        // Items without an area are not touched. An id whose area is not in the scene leads to a
        // null parent, so the item stays at the top level.
        if (parent <= 0)
            return;
        SignalsBlocked blocked(item);
        item->setParentItem(areas.value(parent, nullptr));
    };
    for (GeoItem* area : areas)
        setParent(area);
    for (QGraphicsItem* item : all)
        if (item->type() == DiagramItem::Type || item->type() == DiagramTextItem::Type)
            setParent(item);
}

// Copies the stored row into an existing item. Returns -1 for an item that has no row kind or no
// id, and -2 when the row is of another type. In all other cases it returns the id, also when the
// query fails or finds no row, and then the item is unchanged; a positive result alone does not
// prove that values were read.
int SchemeStore::reloadSchemeItem(QGraphicsItem* item, bool keepParent)
{
    if (!isStorable(item))
        return -1;
    const int id = schemeItemId(item);
    if (id <= 0)
        return -1;
    QSqlQuery* query = m_db->dbExec(
        QStringLiteral("select item_id, item_type, item_x, item_y, item_z, item_w, item_h, item_parentid, se_type_id, "
                       "host_id, title_text, title_font, title_color, title_alignment, title_x, title_y "
                       "from tb_scheme_items where item_id = ?"),
        QVariantList{id});
    if (!query)
        return id;
    if (!query->next()) {
        delete query;
        return id;
    }
    auto v = [query](int column) { return query->value(column); };
    // The casts below rely on the item's class, so a row of another type must not be applied to
    // it.
    if (v(0).isNull() || v(1).toInt() != item->type()) {
        delete query;
        return -2;
    }
    {
        // The setters would otherwise report a change, and the values just read would be written
        // back to the row.
        SignalsBlocked blocked(item);
        item->setPos(v(2).toDouble(), v(3).toDouble());
        item->setZValue(v(4).toDouble());
        setSchemeParentId(item, v(7).toInt());
        if (item->type() == DiagramItem::Type) {
            auto* element = static_cast<DiagramItem*>(item);
            element->setTitle(v(10).toString());
            element->hostId = v(9).isNull() ? -1 : v(9).toInt();
        } else if (item->type() == DiagramTextItem::Type) {
            auto* text = static_cast<DiagramTextItem*>(item);
            text->setPlainText(v(10).toString());
            QFont font;
            // An empty or unreadable font text leaves the item with its current font.
            if (!v(11).toString().isEmpty() && font.fromString(v(11).toString()))
                text->setFont(font);
            text->setDefaultTextColor(colorOrBlack(v(12).toString()));
            text->setAlignment(Qt::Alignment(v(13).toInt()));
        } else {
            auto* area = static_cast<GeoItem*>(item);
            // The fields are set as well as the rectangle, because schemeItemValues() stores width
            // and height from the fields.
            area->width = v(5).toInt();
            area->height = v(6).toInt();
            area->setRect(0, 0, area->width, area->height);
            if (GeoItemTitle* title = area->titleItem()) {
                title->setPlainText(v(10).toString());
                title->setPos(v(14).toDouble(), v(15).toDouble());
                QFont font;
                if (!v(11).toString().isEmpty() && font.fromString(v(11).toString()))
                    title->setFont(font);
                title->setDefaultTextColor(colorOrBlack(v(12).toString()));
            }
        }
        // Used when the item already lives in a complete scene, as after a remote move. Parent id
        // 0 finds nothing and moves the item out of its area to the top level.
        if (!keepParent)
            item->setParentItem(findSchemeItem(schemeParentId(item)));
    }
    delete query;
    return id;
}

// Walks the scene from the top item down. Ids of 0 and below are refused at the start: 0 is what
// schemeItemId() gives for items not yet stored, so a search for it would hit an arbitrary new
// item.
QGraphicsItem* SchemeStore::findSchemeItem(int id) const
{
    if (id <= 0)
        return nullptr;
    for (QGraphicsItem* item : m_scene->items(Qt::DescendingOrder))
        if (isStorable(item) && schemeItemId(item) == id)
            return item;
    return nullptr;
}

// With several items for one host the topmost wins. loadSchemeLinks() keeps the same choice in its
// own map.
DiagramItem* SchemeStore::findDiagramItem(int hostId) const
{
    for (QGraphicsItem* item : m_scene->items(Qt::DescendingOrder))
        if (item->type() == DiagramItem::Type && static_cast<DiagramItem*>(item)->hostId == hostId)
            return static_cast<DiagramItem*>(item);
    return nullptr;
}

// Stores a link between the hosts at both ends of the arrow and gives the arrow the id of the
// link. The id is set to -1 beforehand, so a failed statement leaves and returns -1 instead of an
// old number. The state callback runs in either case.
int SchemeStore::updateSchemeLinkInDb(Arrow* arrow)
{
    if (!arrow)
        return -1;
    arrow->setLinkID(-1);
    if (QSqlQuery* query = m_db->dbExec(QStringLiteral("execute procedure scheme_create_link(?,?)"),
                                        QVariantList{arrow->startItem()->hostId, arrow->endItem()->hostId})) {
        if (query->next() && !query->value(0).isNull())
            arrow->setLinkID(query->value(0).toInt());
        query->finish();
        delete query;
    }
    if (updateArrowState)
        updateArrowState(arrow->startItem());
    return arrow->linkID();
}

// Builds the arrow for a link that is already stored, so nothing is written. Both end items must
// know the arrow: colourLinks(), for one, reaches an arrow only through the arrows() of an item.
Arrow* SchemeStore::updateSchemeLinkFromDb(int linkID, DiagramItem* startItem, DiagramItem* endItem)
{
    if (!startItem || !endItem)
        return nullptr;
    auto* arrow = new Arrow(startItem, endItem);
    arrow->setLinkID(linkID);
    arrow->setLineColor(m_scene->lineColor());
    startItem->addArrow(arrow);
    endItem->addArrow(arrow);
    arrow->setZValue(2.0);
    m_scene->addSchemeItem(arrow);
    arrow->updatePosition();
    return arrow;
}

// Draws the stored links between elements already in the scene. A link with an end that has no
// item is left out, so this has to run after the items are loaded.
void SchemeStore::loadSchemeLinks()
{
    QSqlQuery* query = m_db->dbExec(QStringLiteral("select link_id,host1_id,host2_id from tb_sys_links"),
                                    std::nullopt, false, true);
    if (!query)
        return;
    struct Row
    {
        int link;
        int host1;
        int host2;
    };
    QList<Row> rows;
    while (query->next())
        if (!query->value(0).isNull())
            rows.append({query->value(0).toInt(), query->value(1).toInt(), query->value(2).toInt()});
    query->finish();
    delete query;
    // One walk over the scene: the host lookup of every link would be quadratic on a large scheme.
    QHash<int, DiagramItem*> byHost;
    // Ascending order with overwriting inserts leaves the topmost item for a host, the same one
    // findDiagramItem() returns by searching downwards.
    const QList<QGraphicsItem*> all = m_scene->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : all)
        if (item->type() == DiagramItem::Type)
            byHost.insert(static_cast<DiagramItem*>(item)->hostId, static_cast<DiagramItem*>(item));
    for (const Row& row : rows) {
        DiagramItem* start = byHost.value(row.host1);
        DiagramItem* end = byHost.value(row.host2);
        if (start && end)
            updateSchemeLinkFromDb(row.link, start, end);
    }
    // Only the display mode "all" shows the stored links.
    if (linkViewMode == 0 || linkViewMode == 1)
        m_scene->setLinksVisible(false);
}

// Receives each change the scene reports and keeps the rows in step with it. Moves and changes of
// area save the row; leaving the scene deletes it. Reports during a load, and those of items
// without a row kind, end at the first test.
void SchemeStore::itemSchemeParamChange(QGraphicsItem* item, int change, const QVariant& value)
{
    if (schemeLoading || !isStorable(item))
        return;
    if (change == QGraphicsItem::ItemPositionHasChanged || change == QGraphicsItem::ItemParentHasChanged) {
        saveSchemeItem(item);
        // Sent after the save, so a position that reacts by reading the row finds the new values,
        // and a new item already has its id.
        if (sendElementOperation)
            sendElementOperation(schemeItemId(item), ItemMoved);
    } else if (change == QGraphicsItem::ItemSceneHasChanged && value.value<QGraphicsScene*>() == nullptr
               && item->isVisible()) {
        // A hidden item is one removed after another position's change: its row is gone already.
        QString error;
        m_db->dbDeleteSchemeItem(schemeItemId(item), error);
        if (!error.isEmpty())
            log(error);
        // The removal of an element is not announced from here; applyRemoteOperation() knows a
        // separate ElementDeleted for elements, which goes by host id.
        if (item->type() != DiagramItem::Type && sendElementOperation)
            sendElementOperation(schemeItemId(item), ItemRemoved);
    }
}

// Adds one stored item to a scene that is already filled. Unlike a full load it looks up the
// single parent directly. Returns false only for an unknown type, before anything is created.
bool SchemeStore::createSchemeItemFromDb(int itemId, int itemType, int elementType)
{
    QGraphicsItem* item = nullptr;
    if (itemType == DiagramItem::Type)
        item = new DiagramItem(elementType);
    else if (itemType == GeoItem::Type)
        item = new GeoItem();
    else if (itemType == DiagramTextItem::Type)
        item = new DiagramTextItem();
    else
        return false;
    setSchemeItemId(item, itemId);
    // The previous value is put back at the end instead of false: applyRemoteOperation() calls
    // this with the flag already set and still needs it afterwards.
    const bool loading = schemeLoading;
    schemeLoading = true;
    reloadSchemeItem(item, true);
    m_scene->addSchemeItem(item);
    const int parent = schemeParentId(item);
    QGraphicsItem* area = parent > 0 ? findSchemeItem(parent) : nullptr;
    {
        SignalsBlocked blocked(item);
        // Only an area may become the parent; if the id is missing or belongs to another kind, the
        // item stays at the top level.
        item->setParentItem(area && area->type() == GeoItem::Type ? area : nullptr);
    }
    schemeLoading = loading;
    return true;
}

// Carries out in the scene what another position has done. For ElementCreated and ElementDeleted
// the id is a host id, for the Item... codes a scheme item id. The result tells the caller whether
// anything was done, whether the trees need rebuilding and which host is affected. An unknown code
// changes nothing.
SchemeStore::RemoteResult SchemeStore::applyRemoteOperation(uchar code, int id, const QRectF& sceneRect)
{
    RemoteResult result;
    auto removeItem = [this](QGraphicsItem* item) {
        // Hidden first: leaving the scene then deletes no row (the other position did that).
        item->hide();
        m_scene->removeItem(item);
        // removeItem() hands ownership back to the caller, so the item must be deleted here. Qt
        // deletes children still attached to it as well.
        delete item;
    };
    // Fetches the first row for one key. It reads exactly three columns, so each statement passed
    // in must select three, in the order its caller expects. A failed query looks the same as no
    // row.
    auto storedRow = [this](const QString& sql, int key, QVariantList& row) {
        QSqlQuery* query = m_db->dbExec(sql, QVariantList{key});
        if (!query)
            return false;
        const bool found = query->next();
        if (found)
            row = {query->value(0), query->value(1), query->value(2)};
        query->finish();
        delete query;
        return found;
    };
    const bool loading = schemeLoading;
    // Applying a change must not store it again or send it back to the others. The cases below
    // leave with break, never with return, so that the old value is restored at the end.
    schemeLoading = true;
    switch (code) {
    case ElementCreated: {
        QVariantList row;
        if (storedRow(QStringLiteral("select item_id, item_type, se_type_id from tb_scheme_items where host_id=?"), id,
                      row)) {
            result.applied = createSchemeItemFromDb(row[0].toInt(), row[1].toInt(), row[2].toInt());
            result.treesChanged = result.applied;
            if (row[1].toInt() == DiagramItem::Type)
                result.changedHost = id;
        } else if (storedRow(QStringLiteral("select se.se_type_id, se.se_desc, ip.host_ip from tb_sys_elements se "
                                            "join tb_ip_address ip on (ip.host_id = se.host_id) where se.host_id=?"),
                             id, row)) {
            // The other position has not stored its item yet: this one places and stores it.
            DiagramItem* item = m_scene->createDiagramItem(row[0].toInt(), row[1].toString(), id, row[2].toString());
            item->setPos(findFreeSchemePosition(item, sceneRect.isNull() ? m_scene->sceneRect() : sceneRect));
            // Saved explicitly, because the report of the setPos() above is ignored while
            // schemeLoading is set.
            saveSchemeItem(item);
            result.applied = result.treesChanged = true;
            result.changedHost = id;
        }
        break;
    }
    case ElementDeleted:
        if (DiagramItem* element = findDiagramItem(id)) {
            removeItem(element);
            result.applied = result.treesChanged = true;
        } else {
            log(QStringLiteral("WARNING! Scheme item does not exist!"));
        }
        break;
    case ItemCreated: {
        QVariantList row;
        if (storedRow(QStringLiteral("select item_type, se_type_id, host_id from tb_scheme_items where item_id=?"), id,
                      row)) {
            result.applied = createSchemeItemFromDb(id, row[0].toInt(), row[1].toInt());
            result.treesChanged = result.applied;
            if (row[0].toInt() == DiagramItem::Type)
                result.changedHost = row[2].toInt();
        }
        break;
    }
    case ItemRemoved:
    case ItemMoved: {
        QGraphicsItem* item = findSchemeItem(id);
        if (!item) {
            log(QStringLiteral("WARNING! Scheme item does not exist!"));
            break;
        }
        // Read before the removal, which deletes the item. Text items do not appear in this test,
        // so their changes leave the trees alone.
        const bool treeKind = item->type() == DiagramItem::Type || item->type() == GeoItem::Type;
        if (code == ItemRemoved)
            removeItem(item);
        else
            reloadSchemeItem(item, false);
        result.applied = true;
        result.treesChanged = treeKind;
        break;
    }
    default:
        break;
    }
    schemeLoading = loading;
    return result;
}

// Writes the given items to a file in the current stream version. Returns an empty text on
// success, otherwise the reason.
QString SchemeStore::saveSchemeFile(const QString& path, const QList<QGraphicsItem*>& items)
{
    QByteArray data;
    {
        // The inner block ends the stream before the byte array is written out.
        SchemeDataStream out(&data, QIODevice::WriteOnly, SchemeDataStream::CurrentVersion);
        out.writeSchemeItems(items);
    }
    // Written beside and renamed over the old file: a full or read-only target keeps the old one.
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk, a size limit) shows in write()'s count; the buffered
    // flush counts a partial write as done.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 written = file.write(data);
    if (written != data.size()) {
        QString error = file.errorString();
        if (written >= 0 || error.isEmpty())
            error = QStringLiteral("short write: %1 of %2 bytes").arg(qMax<qint64>(written, 0)).arg(data.size());
        file.cancelWriting();
        return error;
    }
    // The target is replaced only by commit(); until then a failure leaves the old file as it was.
    if (!file.commit())
        return file.errorString();
    return QString();
}

// Adds the items of a file to the scene without clearing it first. Returns an empty text on
// success, otherwise the reason; a stream version of 0 marks data that is no scheme.
QString SchemeStore::loadSchemeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray data = file.readAll();
    file.close();
    SchemeDataStream in(&data, QIODevice::ReadOnly);
    if (in.schemeVersion() == 0)
        return mainWindowTr("Invalid data");
    QList<QGraphicsItem*> items;
    in.readSchemeItems(items);
    for (QGraphicsItem* item : items)
        m_scene->addSchemeItem(item);
    return QString();
}

// Green, yellow, orange and red with rising status; 3 and 4 share red. Any other status gives an
// invalid colour, which colourLinks() takes as "leave the line as it is".
QColor SchemeStore::linkStatusColor(int status)
{
    switch (status) {
    case 0:
        return QColor(0, 255, 0, 255);
    case 1:
        return QColor(255, 255, 0, 255);
    case 2:
        return QColor(255, 128, 0, 255);
    case 3:
    case 4:
        return QColor(255, 0, 0, 255);
    default:
        return QColor();
    }
}

// Colours each link of the item by the worse of its two ends. A negative status means unknown and
// counts only if both ends have it: with 0 and 2 the line becomes orange, with -1 and 0 green, and
// with -1 at both ends it keeps its colour.
void SchemeStore::colourLinks(DiagramItem* item, const std::function<int(int hostId)>& statusOf)
{
    if (!item || !statusOf)
        return;
    for (Arrow* arrow : item->arrows()) {
        const int first = statusOf(arrow->startItem()->hostId);
        const int second = statusOf(arrow->endItem()->hostId);
        if (first < 0 && second < 0)
            continue;
        const QColor color = linkStatusColor(qMax(first, second));
        if (color.isValid()) {
            arrow->setLineColor(color);
            arrow->update();
        }
    }
}

// Brings one element up to date with the database. Each value is applied only if its own read gave
// no error, so a failed read leaves the shown value in place. The result is true only for a new
// address, technical status or title; MAC addresses, the editor lock, versions and resources are
// refreshed without being counted as a change.
bool SchemeStore::refreshSchemeItemFromDb(DiagramItem* item)
{
    if (!item)
        return false;
    const int host = item->hostId;
    QString error;
    const QString address = m_db->dbGetHostIp(host, error);
    // A connection that did not open reads as an empty address: not a missing element.
    if (!error.isEmpty() || !m_db->db.isOpen())
        return false;
    if (address.isEmpty()) {
        // The flag lets the message appear once per item rather than at every refresh.
        if (!item->notInDatabase) {
            item->notInDatabase = true;
            item->update();
            event(OnePass(mainWindowTr("В БД не обнаружена информация об объекте '%1' (системный идентификатор %2)!"),
                          item->title().simplified(), host),
                  0);
        }
        return false;
    }
    bool changed = false;
    if (address != item->address()) {
        item->setAddress(address, false);
        changed = true;
    }
    const QStringList macs = m_db->dbGetHostMacsSorted(host, error);
    if (error.isEmpty())
        item->addMacAddresses(macs);
    const int tech = m_db->dbGetElementTechStatus(host, false, error);
    if (error.isEmpty()) {
        int status = tech;
        // A status of 2 is asked for again with the other flag, and the second answer counts. If
        // that read fails, the item's present status is taken, so the comparison below finds no
        // change.
        if (tech == 2) {
            status = m_db->dbGetElementTechStatus(host, true, error);
            if (!error.isEmpty())
                status = item->techStatus;
        }
        if (status != item->techStatus) {
            item->setTechStatus(status);
            changed = true;
        }
    }
    int editorHost = -1;
    int editorUser = -1;
    QDateTime editStart;
    m_db->dbGetEditorLock(host, editorHost, editorUser, editStart, error);
    if (error.isEmpty())
        item->setEditorInfo(editorLockText ? editorLockText(editorHost, editorUser, editStart) : QString());
    const QString desc = m_db->dbGetElementDesc(host, error);
    if (error.isEmpty() && desc != item->title()) {
        item->setTitle(desc);
        changed = true;
    }
    if (item->elementType == 1 || item->elementType == 16) {
        const QHash<int, int> versions = m_db->dbGetActualVersionNumbers(host, error);
        if (error.isEmpty()) {
            // A setup type the database has no version for reads as "none", as on a new item.
            item->databaseVersions.clear();
            for (quint8 setupType = 0; setupType < 3; ++setupType)
                item->databaseVersions.insert(setupType, quint32(-1));
            for (auto it = versions.cbegin(); it != versions.cend(); ++it)
                item->databaseVersions.insert(quint8(it.key()), quint32(it.value()));
        }
    } else if (item->elementType == 3 || item->elementType == 4 || item->elementType == 12
               || item->elementType == 36) {
        const QList<GatewayResource> rows = m_db->dbGetGatewayResources(host, error);
        if (error.isEmpty()) {
            QList<DiagramItemResource> resources;
            for (const GatewayResource& row : rows)
                resources.append({row.liType, row.resourceDesc});
            item->setResources(resources);
        }
    }
    if (checkOwnPosition)
        checkOwnPosition(item);
    return changed;
}

void SchemeStore::refreshAllSchemeItemsFromDb()
{
    for (QGraphicsItem* item : itemsOfType(m_scene->items(Qt::DescendingOrder), DiagramItem::Type))
        refreshSchemeItemFromDb(static_cast<DiagramItem*>(item));
}

// Finds a place where no other element lies, trying columns from left to right and then the next
// line. With a grid of 10 and a scene of width 600 starting at 0,0 it tries x = 20, 60, 100, 140
// and 180 at y = 10; 220 reaches the limit of 200, so the next try is 20,50. The height has no
// limit, so a full scene gives a place below it.
QPointF SchemeStore::findFreeSchemePosition(DiagramItem* item, const QRectF& sceneRect) const
{
    const int g = m_scene->gridSize;
    // Half the item's size is probed, or 25 by 25 without an item.
    const QSizeF probe = item ? item->boundingRect().size() / 2 : QSizeF(25, 25);
    qreal x = sceneRect.x() + 2 * g;
    qreal y = sceneRect.y() + g;
    auto taken = [&]() {
        const QList<QGraphicsItem*> hit = m_scene->items(QRectF(QPointF(x, y), probe), Qt::IntersectsItemShape,
                                                         Qt::DescendingOrder, QTransform());
        for (QGraphicsItem* other : hit)
            if (other != item && other->type() == DiagramItem::Type)
                return true;
        return false;
    };
    while (taken()) {
        x += 4 * g;
        if (x >= sceneRect.width() / 3) {
            x = sceneRect.x() + 2 * g;
            y += 4 * g;
        }
    }
    return QPointF(x, y);
}

// Gives every element of the database that has an address, but no item in the scene, an item at a
// free place, and returns how many were added.
int SchemeStore::addMissingElements(const QRectF& sceneRect)
{
    struct Row
    {
        int host;
        int type;
        QString desc;
        QString address;
    };
    QList<Row> rows;
    // The element list's order: the event lines and free places follow the list, and a host with
    // two addresses gets its item with the first of them.
    QSqlQuery* query = m_db->dbExec(QStringLiteral("select se.host_id, se.se_type_id, se.se_desc, ip.host_ip from "
                                                   "tb_sys_elements se join tb_ip_address ip on ip.host_id = se.host_id "
                                                   "order by se.se_type_id, se.se_desc, ip.host_ip"));
    if (!query)
        return 0;
    while (query->next())
        if (!query->value(0).isNull())
            rows.append({query->value(0).toInt(), query->value(1).toInt(), query->value(2).toString(),
                        query->value(3).toString()});
    query->finish();
    delete query;
    int added = 0;
    for (const Row& row : rows) {
        // The scene is searched anew for each row, so a host added a moment ago is found when its
        // second address comes up.
        if (findDiagramItem(row.host))
            continue;
        event(OnePass(mainWindowTr("На схеме не обнаружен объект '%1' (идентификатор %2, адрес '%3')! Добавлен."),
                      row.desc.simplified(), row.host, row.address),
              1);
        DiagramItem* item = m_scene->createDiagramItem(row.type, row.desc.simplified(), row.host, row.address);
        // The move stores the new item (through the scene's change report) unless a load is running.
        item->setPos(findFreeSchemePosition(item, sceneRect));
        ++added;
    }
    return added;
}

bool SchemeStore::isLocalAddress(const QString& address)
{
    const QHostAddress wanted(address);
    if (wanted.isNull())
        return false;
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (own.isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}
