#include "norggwresources.h"

#include "zurvdatabase.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>

namespace GwResourceRegistry {

namespace {

// Rows of get_gw_resources, each handed over with its interface number.
void forEachRow(ZURVDatabase* db, int hostID, const std::function<void(int, const NorgGwResource&)>& take)
{
    if (!db->dbBeginTransaction())
        return;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select * from get_gw_resources(?)"), QVariantList{hostID})) {
        while (q->next()) {
            const QSqlRecord row = q->record();
            bool ok = false;
            const int li = row.value(QStringLiteral("li_number")).toInt(&ok);
            if (!ok)
                continue;
            NorgGwResource rec;
            rec.li_channel = row.value(QStringLiteral("li_channel")).toInt();
            rec.resource_id = row.value(QStringLiteral("resource_id")).toInt();
            rec.ruri = row.value(QStringLiteral("ruri")).toString();
            rec.turi = row.value(QStringLiteral("turi")).toString();
            rec.resource_desc = row.value(QStringLiteral("resource_desc")).toString();
            rec.li_type = row.value(QStringLiteral("li_type")).toInt();
            take(li, rec);
        }
        q->finish();
        delete q;
    }
    db->dbCommit();
}

} // namespace

void load(ZURVDatabase* db, int hostID, int li, NorgGwResourceList& list)
{
    list.clear();
    forEachRow(db, hostID, [&](int rowLi, const NorgGwResource& rec) {
        if (rowLi == li)
            list.replace(rec);
    });
}

void loadLines(ZURVDatabase* db, int hostID, NorgGwResourceList (&lines)[4])
{
    for (NorgGwResourceList& list : lines)
        list.clear();
    forEachRow(db, hostID, [&](int li, const NorgGwResource& rec) {
        if (li >= 0 && li <= 3)
            lines[li].replace(rec);
    });
}

int add(ZURVDatabase* db, const QVariant& id, int hostID, int li, int channel, int type, const QString& ruri,
        const QString& turi, const QString& name)
{
    int result = -1;
    if (!db->dbBeginTransaction())
        return result;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select result from add_norg_gw_resource(?,?,?,?,?,?,?,?)"),
                                  QVariantList{id, hostID, li, channel, type, ruri, turi, name})) {
        if (q->next())
            result = q->record().value(QStringLiteral("result")).toInt();
        q->finish();
        delete q;
    }
    if (!db->dbCommit())
        result = -1;
    return result;
}

void remove(ZURVDatabase* db, int resourceId)
{
    if (!db->dbBeginTransaction())
        return;
    // The procedure's body runs as its row is fetched.
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select result from del_gw_resource(?)"), QVariantList{resourceId})) {
        q->next();
        q->finish();
        delete q;
    }
    db->dbCommit();
}

bool fillMenu(QMenu* menu, int state, bool removeForState3, const std::function<void()>& registerIt,
              const std::function<void()>& sync, const std::function<void()>& unregister)
{
    const QString remove = QCoreApplication::translate("NorgGwEditor", "Удалить регистрацию этого канала из системы");
    if (state == 0) {
        menu->addAction(QIcon(QStringLiteral(":/images/adddevice.png")),
                        QCoreApplication::translate("NorgGwEditor", "Зарегистрировать этот канал в системе"),
                        registerIt);
    } else if (state == 1 || (state == 3 && removeForState3)) {
        menu->addAction(QIcon(QStringLiteral(":/images/delete_grey.png")), remove, unregister);
    } else if (state == 2) {
        menu->addAction(QIcon(QStringLiteral(":/images/upload.png")),
                        QCoreApplication::translate(
                            "NorgGwEditor", "Синхронизировать текущие параметры этого канала с параметрами в системе"),
                        sync);
        menu->addSeparator();
        menu->addAction(QIcon(QStringLiteral(":/images/delete_grey.png")), remove, unregister);
    }
    return !menu->isEmpty();
}

} // namespace GwResourceRegistry
