#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class Arrow;
class DiagramItem;
class DiagramScene;
class QGraphicsItem;
class ZURVDatabase;

// The scheme kept in the central database: one row of tb_scheme_items per element, text and geo
// area, one row of tb_sys_links per link. Items are stored one at a time as they change; the
// older single-blob form is converted once. GUI thread only, synchronous with the database.
class SchemeStore : public QObject
{
    Q_OBJECT
public:
    // The first patch level whose database holds tb_scheme_items.
    static const int TablePatchLevel = 199;

    SchemeStore(ZURVDatabase* db, DiagramScene* scene, QObject* parent = nullptr);

    // Program log line and event list line (text, severity); both may stay empty.
    std::function<void(const QString&)> logMessage;
    std::function<void(const QString&, int)> eventLine;
    // Recolours the links of an element after a new link (the window's link colouring).
    std::function<void(DiagramItem*)> updateArrowState;
    // Tells the other control positions (through the collector) that something changed: id, code.
    std::function<void(int, uchar)> sendElementOperation;
    // The window's text of an editor lock (editor position, user id, start); empty for none.
    std::function<QString(int editorHostId, int userId, const QDateTime& start)> editorLockText;
    // Recognises the control position's own element after a refresh (the window's title and id).
    std::function<void(DiagramItem*)> checkOwnPosition;

    // Element operation codes between control positions.
    enum Operation : uchar {
        ElementCreated = 0,
        ElementDeleted = 1,
        ElementChanged = 2,
        ElementConfigChanged = 3,
        FaultsAcknowledged = 4,
        AddressChanged = 5,
        ItemCreated = 6,
        ItemRemoved = 7,
        ItemMoved = 8,
    };
    // What applying a remote operation did, for the window's follow-up.
    struct RemoteResult
    {
        bool applied = false;
        bool treesChanged = false;   // an element or area came or went
        int changedHost = -1;
    };

    int patchLevel = TablePatchLevel;
    // Link display mode of the scheme (0 none, 1 of the selected element, 2 all).
    int linkViewMode = 0;
    // Links are loaded for administrators with the line features on.
    bool loadLinks = false;
    // Set while the scheme is built or a remote change is applied: the item change handler stores nothing.
    bool schemeLoading = false;
    // How long a start that meets a conversion in progress (version 1) waits before loading.
    int conversionWaitMs = 1000;

    // Builds the whole scheme from the database; always an empty text.
    QString loadOldScheme();
    // Stores one element, text or area; the stored id (also written into the item) or -1.
    int saveSchemeItem(QGraphicsItem* item);
    // The 16 values of scheme_create_item for the item, typed nulls where the row allows none.
    static QVariantList schemeItemValues(QGraphicsItem* item);
    // Replaces the table's rows by the converted items in one transaction: the old rows stay on
    // any failure. False with the error text then.
    bool storeLegacySchemeItems(const QList<QGraphicsItem*>& items, QString& errorText);
    // Refreshes the item from its row: -1 no item/other kind/id <= 0, -2 row of another kind,
    // else the item's id.
    int reloadSchemeItem(QGraphicsItem* item, bool keepParent);
    // The first element, text or area with the id, in descending stacking order.
    QGraphicsItem* findSchemeItem(int id) const;
    DiagramItem* findDiagramItem(int hostId) const;

    static int schemeItemId(const QGraphicsItem* item);
    static int schemeParentId(const QGraphicsItem* item);
    static void setSchemeItemId(QGraphicsItem* item, int id);
    static void setSchemeParentId(QGraphicsItem* item, int id);
    static QList<QGraphicsItem*> itemsOfType(const QList<QGraphicsItem*>& items, int type);

    // The scene's report of a changed item: moves and re-parenting are stored and announced
    // (operation 8); a visible item that left the scene loses its row (operation 7 unless an element).
    void itemSchemeParamChange(QGraphicsItem* item, int change, const QVariant& value);
    // The scheme side of an operation made at another control position (codes 0, 1, 6, 7, 8).
    // sceneRect: the view's, where an element without a stored row gets its free place.
    RemoteResult applyRemoteOperation(uchar code, int id, const QRectF& sceneRect = QRectF());
    // A stored row as a new scene item under its area; false for an unknown item type.
    bool createSchemeItemFromDb(int itemId, int itemType, int elementType);

    // Reloads one element item from the database (address, MACs, maintenance state, lock, title,
    // terminal versions, gateway resources); true
    // when the address, maintenance state or title changed. An element missing from the database
    // gets its mark and one emergency line.
    bool refreshSchemeItemFromDb(DiagramItem* item);
    void refreshAllSchemeItemsFromDb();
    // A free place for the item on the scheme (probes of half its size on a 4-grid raster).
    QPointF findFreeSchemePosition(DiagramItem* item, const QRectF& sceneRect) const;
    // Every element of the database (with an address) that has no item gets one at a free place,
    // with an error line; the number added.
    int addMissingElements(const QRectF& sceneRect);

    // Whether the address is one of this computer's (any interface, loopback included).
    static bool isLocalAddress(const QString& address);

    // Link colour of a monitoring status 0..4; an invalid colour for any other value.
    static QColor linkStatusColor(int status);
    // Recolours the element's links by the higher status of their two elements; statusOf gives an
    // element's stored status, -1 when it has no monitoring data. Links of elements without data keep
    // their colour; with data for one end only, that end's status counts.
    static void colourLinks(DiagramItem* item, const std::function<int(int hostId)>& statusOf);

    // "scheme.dat": the scheme stream of the items; a null string on success, else the error text.
    // The file is replaced as a whole: a failed write leaves the old file.
    static QString saveSchemeFile(const QString& path, const QList<QGraphicsItem*>& items);
    QString loadSchemeFile(const QString& path);

public slots:
    // A link just drawn by the user; its stored id or -1.
    int updateSchemeLinkInDb(Arrow* arrow);
    Arrow* updateSchemeLinkFromDb(int linkID, DiagramItem* startItem, DiagramItem* endItem);
    void loadSchemeLinks();

private:
    void log(const QString& text) const;
    void event(const QString& text, int severity) const;
    // Converts the older blob; false when nothing was converted (the table is left as it was).
    bool convertOldScheme(int previousVersion, bool versionMissing);
    void loadFromTable();
    void linkParents();
    bool setVersionInTransaction(int value);
    void restoreVersion(int previousVersion, bool versionMissing);

    ZURVDatabase* m_db;
    DiagramScene* m_scene;
};
