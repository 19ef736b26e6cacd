#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

class QDialogButtonBox;
class QTreeWidget;
class ZURVDatabase;

// A version row: the time column by its timestamp, addresses of mode 2 part by part, the rest
// by locale-aware text.
class UIConfTreeWidgetItem : public QTreeWidgetItem
{
public:
    UIConfTreeWidgetItem(QTreeWidget* tree, const QStringList& texts, int mode)
        : QTreeWidgetItem(tree, texts, QTreeWidgetItem::UserType + 1)
        , m_mode(mode)
    {
    }
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    int m_mode;
};

// Chooses one stored UI configuration version: of one configuration (its history), of all, or
// the versions the terminals have loaded (mode 2).
class UIConfSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    UIConfSelectorDialog(ZURVDatabase* database, int mode, const QString& host, QWidget* parent = nullptr);
    ~UIConfSelectorDialog() override;

    int selectedVersion = -1;

private slots:
    void intAccept();
    void tree_itemSelectionChanged();
    void tree_itemDoubleClicked(QTreeWidgetItem* item, int column);

private:
    void loadTerminalVersions();
    void loadVersionList();
    void finishList();
    void addRow(const QStringList& texts, int version, const QDateTime& time);

    ZURVDatabase* m_database;
    int m_mode;
    QString m_host;
    QTreeWidget* devicesTree;
    QDialogButtonBox* buttonBox;
};
