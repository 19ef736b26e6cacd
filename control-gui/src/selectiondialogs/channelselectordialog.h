#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTreeWidget;
class QTreeWidgetItem;
class ZURVDatabase;

// Picks one equipment channel for a panel button: the SIP endpoints of a terminal (kind 0) or
// the radio stations of the system (kind 1).
class ChannelSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    ChannelSelectorDialog(ZURVDatabase* database, int hostId, int kind, QWidget* parent = nullptr);
    ~ChannelSelectorDialog() override;

    int selectedChannelId = -1;

private slots:
    void intAccept();
    void on_devicesTree_itemSelectionChanged();
    void on_devicesTree_itemDoubleClicked(QTreeWidgetItem* item, int column);

private:
    void fill(const QStringList& headers, const QList<int>& widths, const QString& sql, const QStringList& columns);
    void finishTree();

    ZURVDatabase* m_database;
    int m_hostId;
    int m_kind;
    QTreeWidget* devicesTree;
    QDialogButtonBox* buttonBox;
};
