#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QModelIndexList>
#include <QString>
#include <QVariant>
#include <QVector>

class ZURVDatabase;

// The fields of a new resource.
struct ResourceRecord
{
    QString name;
    int hostId = -1; // -1: the resource belongs to no system element
    QString hostIp;
    int type = 0;
    QString description;
    QString sipName;
    QString shortNumber;
};

// Fills the process-wide resource type name table once, in the language active then.
void resourceTypeNames();
// A copy of the table, type number to name, in ascending type order.
QMap<int, QString> resourceTypeNameTable();
// Whether a cell of the resource table may be edited, judged from its own row.
bool isResourceCellEditable(const QModelIndex& index);

// tb_resources joined with the owning system element, editable in place.
class ResourceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColElement, ColName, ColIp, ColType, ColDesc, ColSipName, ColShortNum, ColHostId, ColResId, ColSeType };

    ResourceModel(ZURVDatabase* db, const QVector<int>& types, QObject* parent = nullptr);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }
    void setHostFilter(int hostId);
    void setElementTypeFilter(int elementTypeId);
    void reload();
    int rowOfResource(int resId) const;
    int createResource(const ResourceRecord& record);
    bool removeResources(const QModelIndexList& indexes);
    QString buildQuery() const;

    // The names the resources editor also uses for the same operations.
    void setSelectMode(bool on) { setReadOnly(on); }
    int rowOfResourceId(int resId) const { return rowOfResource(resId); }
    void showHostResources(int hostId) { setHostFilter(hostId); }
    void showElementTypeResources(int typeId) { setElementTypeFilter(typeId); }
    int addResource(const ResourceRecord& record) { return createResource(record); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void errorDb(QString dberror);
    void errorDuplicateResourceName(QString resname);
    void errorDuplicateResourceShortnum(QString shortnum, QString ownerresname);

private:
    void loadTypeIcons();

    ZURVDatabase* db;
    QVector<int> types;
    QString typeFilter;
    QString selectTemplate;
    bool readOnly = false;
    int columns = 10;
    QVector<QVector<QVariant>> rows;
    QString extraFilter;
    QHash<int, QByteArray> typeIcons; // element type icons, read with the rows
};
