#pragma once

#include <QList>
#include <QObject>
#include <QString>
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
