#include "storagefilesmodel.h"

#include "soundstore.h"

QVariant StorageFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QVariant value = QFileSystemModel::data(index, role);
    if (role == Qt::DisplayRole && index.column() == 0)
        return soundDisplayName(value.toString(), true);
    return value;
}

QVariant StorageFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Название");
        if (section == 3)
            return tr("Дата создания");
    }
    return QFileSystemModel::headerData(section, orientation, role);
}

QIcon StorageIconProvider::icon(IconType type) const
{
    if (type == Folder)
        return QIcon(QStringLiteral(":/images/folder-database.png"));
    if (type == File)
        return QIcon(QStringLiteral(":/images/audio-volume-high.png"));
    return QFileIconProvider::icon(type);
}

QIcon StorageIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return QIcon(QStringLiteral(":/images/folder-database.png"));
    if (info.isFile())
        return QIcon(QStringLiteral(":/images/audio-volume-high.png"));
    return QFileIconProvider::icon(info);
}
