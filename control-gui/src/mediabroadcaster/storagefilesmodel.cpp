/*
 * Presents the store's files with short names, translated headers and pictures of its own. The
 * model changes only display texts and hands other requests to QFileSystemModel; the icon provider
 * does the same with icon types it has no picture for.
 */
#include "storagefilesmodel.h"

#include "soundstore.h"

#include <QPixmap>

QVariant StorageFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QVariant value = QFileSystemModel::data(index, role);
    // Only the shown text of the name column is shortened; other roles still give the real file
    // name with its suffix.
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

namespace {

QIcon storeIcon(const char* path, QFileIconProvider::IconType fallback)
{
    const QString name = QLatin1String(path);
    // A picture that cannot be loaded gives a null pixmap and so the standard icon. That icon
    // comes from a plain QFileIconProvider, because asking StorageIconProvider would lead back
    // here.
    return QPixmap(name).isNull() ? QFileIconProvider().icon(fallback) : QIcon(name);
}

} // namespace

QIcon StorageIconProvider::icon(IconType type) const
{
    if (type == Folder)
        return storeIcon(":/images/folder-database.png", Folder);
    if (type == File)
        return storeIcon(":/images/audio-volume-high.png", File);
    return QFileIconProvider::icon(type);
}

QIcon StorageIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return storeIcon(":/images/folder-database.png", Folder);
    if (info.isFile())
        return storeIcon(":/images/audio-volume-high.png", File);
    return QFileIconProvider::icon(info);
}
