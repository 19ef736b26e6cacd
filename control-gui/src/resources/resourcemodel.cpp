#include "resourcemodel.h"

#include "elementtypes.h"
#include "zurvdatabase.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
QMap<int, QString>& typeNameTable()
{
    static QMap<int, QString> table;
    return table;
}

const char* const fieldNames[] = {nullptr, "res_name", "res_hostip", "res_type", "res_desc", "res_sipname",
                                  "res_shortnum"};
} // namespace

void resourceTypeNames()
{
    QMap<int, QString>& table = typeNameTable();
    if (!table.isEmpty())
        return;
    table.insert(0, QCoreApplication::translate("ResourceModel", "Терминал"));
    table.insert(1, QCoreApplication::translate("ResourceModel", "SIP-телефон"));
    table.insert(2, QCoreApplication::translate("ResourceModel", "Поток"));
    table.insert(3, QCoreApplication::translate("ResourceModel", "Плата"));
    table.insert(4, QCoreApplication::translate("ResourceModel", "Агент"));
}

QMap<int, QString> resourceTypeNameTable()
{
    return typeNameTable();
}

bool isResourceCellEditable(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    if (!model)
        return false;
    auto cell = [&](int column) { return model->index(index.row(), column).data(Qt::EditRole); };
    switch (index.column()) {
    case ResourceModel::ColElement:
        return false;
    case ResourceModel::ColIp:
        return cell(ResourceModel::ColHostId).isNull();
    case ResourceModel::ColType: {
        const QVariant seType = cell(ResourceModel::ColSeType);
        return seType.isNull() || (seType.toInt() != 1 && seType.toInt() != 16);
    }
    case ResourceModel::ColDesc: {
        const QVariant type = cell(ResourceModel::ColType);
        return !type.isNull() && (type.toInt() == 2 || type.toInt() == 3);
    }
    default:
        return true;
    }
}

ResourceModel::ResourceModel(ZURVDatabase* database, const QVector<int>& resourceTypes, QObject* parent)
    : QAbstractTableModel(parent), db(database), types(resourceTypes)
{
    QStringList numbers;
    for (int t : types)
        numbers << QString::number(t);
    if (!numbers.isEmpty())
        typeFilter = QStringLiteral("res.res_type in (%1)").arg(numbers.join(QLatin1Char(',')));
    resourceTypeNames();
    selectTemplate = QStringLiteral(
        "select se.se_desc, res.res_name, res.res_hostip, res.res_type, res.res_desc, res.res_sipname, "
        "res.res_shortnum, res.res_hostid, res.res_id, se.se_type_id from tb_resources res left join "
        "tb_sys_elements se on (res.res_hostid = se.host_id)  %WHERE% order by se.se_desc, res.res_hostip, "
        "res.res_name");
}

void ResourceModel::setReadOnly(bool on)
{
    if (on == readOnly)
        return;
    readOnly = on;
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rows.size() - 1, columns - 1), {Qt::BackgroundRole});
}

void ResourceModel::setHostFilter(int hostId)
{
    extraFilter = hostId < 0 ? QStringLiteral("res_hostid is null") : QStringLiteral("res_hostid=%1").arg(hostId);
    reload();
}

void ResourceModel::setElementTypeFilter(int elementTypeId)
{
    extraFilter = QStringLiteral("se_type_id=%1").arg(elementTypeId);
    reload();
}

QString ResourceModel::buildQuery() const
{
    QString condition;
    if (!typeFilter.isEmpty())
        condition = QStringLiteral(" where ") + typeFilter;
    if (!extraFilter.isEmpty())
        condition += (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + extraFilter;
    QString text = selectTemplate;
    return text.replace(QLatin1String("%WHERE%"), condition);
}

void ResourceModel::loadTypeIcons()
{
    typeIcons.clear();
    if (QSqlQuery* query = db->dbQuery(QStringLiteral("select se_type_id, se_type_icon from tb_sys_element_types"))) {
        while (query->next())
            if (!query->value(1).isNull())
                typeIcons.insert(query->value(0).toInt(), query->value(1).toByteArray());
        query->finish();
        delete query;
    }
}

void ResourceModel::reload()
{
    beginResetModel();
    rows.clear();
    if (typeIcons.isEmpty())
        loadTypeIcons();
    if (QSqlQuery* query = db->dbQuery(buildQuery())) {
        while (query->next()) {
            const QSqlRecord record = query->record();
            QVector<QVariant> row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row << record.value(i);
            rows << row;
        }
        query->finish();
        delete query;
    }
    endResetModel();
}

int ResourceModel::rowOfResource(int resId) const
{
    for (int r = 0; r < rows.size(); ++r)
        if (!rows.at(r).value(ColResId).isNull() && rows.at(r).value(ColResId).toInt() == resId)
            return r;
    return -1;
}

int ResourceModel::createResource(const ResourceRecord& record)
{
    QString owner;
    const int code = db->dbCreateResource(record.name, record.hostId, record.hostIp, record.type,
                                          record.description, record.sipName, record.shortNumber, owner);
    if (code == -1)
        emit errorDuplicateResourceName(record.name);
    else if (code == -2)
        emit errorDuplicateResourceShortnum(record.shortNumber, owner);
    else
        reload();
    return code;
}

bool ResourceModel::removeResources(const QModelIndexList& indexes)
{
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    QStringList ids;
    for (const QModelIndex& i : sorted)
        ids << QString::number(rows.at(i.row()).value(ColResId).toInt());
    QString error;
    if (!db->dbExecuteInTransaction(QStringLiteral("delete from tb_resources where res_id in (%1)").arg(ids.join(',')),
                                    std::nullopt, error)) {
        emit errorDb(error);
        return false;
    }
    for (const QModelIndex& i : sorted) {
        beginRemoveRows(QModelIndex(), i.row(), i.row());
        rows.remove(i.row());
        endRemoveRows();
    }
    return true;
}

int ResourceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int ResourceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant ResourceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns)
        return QVariant();
    const QVariant value = rows.at(index.row()).value(index.column());
    if (index.column() == ColType && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        const QMap<int, QString>& names = typeNameTable();
        return names.value(value.toInt(), value.isNull() ? QString() : QString::number(value.toInt()));
    }
    if (index.column() == ColElement && role == Qt::DecorationRole) {
        QPixmap icon;
        const int seType = rows.at(index.row()).value(ColSeType).toInt();
        // The main window's element type table first, so that both show the same picture; the
        // model's own read of the types serves where no main window loaded them.
        const QByteArray bytes =
            elementTypes.contains(seType) ? elementTypes.value(seType).icon : typeIcons.value(seType);
        if (!bytes.isEmpty() && icon.loadFromData(bytes))
            return icon.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap empty(18, 18);
        empty.fill(Qt::transparent);
        return empty;
    }
    if (role == Qt::BackgroundRole) {
        if (readOnly || isResourceCellEditable(index))
            return QVariant();
        return QBrush(QColor(Qt::gray).lighter(150));
    }
    if (role == Qt::DisplayRole)
        return value.toString().simplified();
    if (role == Qt::EditRole || role == Qt::ToolTipRole)
        return value;
    return QVariant();
}

bool ResourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows.size())
        return false;
    const int column = index.column();
    if (column < ColName || column > ColShortNum)
        return false;
    QVariant newValue = value;
    if (column == ColShortNum)
        newValue = value.toString().remove(QRegularExpression(QStringLiteral("\\D+")));
    const int resId = rows.at(index.row()).value(ColResId).toInt();
    if (column == ColShortNum && !newValue.toString().isEmpty()) {
        // Bound values, though only digits are left: the text never shapes the statement.
        if (QSqlQuery* query = db->dbExec(
                QStringLiteral("select res_name from tb_resources where res_shortnum=? and res_id<>?"),
                QVariantList{newValue.toString(), resId})) {
            const QVariant owner = query->next() ? query->value(0) : QVariant();
            query->finish();
            delete query;
            if (!owner.isNull()) {
                emit errorDuplicateResourceShortnum(newValue.toString(), owner.toString());
                return false;
            }
        }
    }
    QString error;
    if (!db->dbExecuteInTransaction(
            QStringLiteral("update tb_resources set %1 = ? where res_id = ?").arg(QLatin1String(fieldNames[column])),
            QVariantList{newValue, resId}, error)) {
        if (error.contains(QLatin1String("violation"), Qt::CaseInsensitive))
            emit errorDuplicateResourceName(newValue.toString());
        return false;
    }
    rows[index.row()][column] = newValue;
    emit dataChanged(index, index);
    return true;
}

QVariant ResourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        switch (section) {
        case ColElement: return tr("Объект");
        case ColName: return tr("Уникальное имя");
        case ColIp: return tr("IP адрес");
        case ColType: return tr("Тип ресурса");
        case ColDesc: return tr("Аппаратное описание");
        case ColSipName: return tr("SIP имя");
        case ColShortNum: return tr("Короткий номер");
        default: return QString();
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResourceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!readOnly && index.isValid() && isResourceCellEditable(index))
        f |= Qt::ItemIsEditable;
    return f;
}
