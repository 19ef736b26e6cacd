#pragma once

#include <QFileIconProvider>
#include <QFileSystemModel>

// The sound files of the store: only "*.aud", shown by their display name.
class StorageFilesModel : public QFileSystemModel
{
    Q_OBJECT
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

class StorageIconProvider : public QFileIconProvider
{
public:
    ~StorageIconProvider() override = default;
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
};
