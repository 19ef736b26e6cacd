#pragma once

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ZURVDatabase;

// Ticks one or more SIP terminals (one row per SIP address); the result is their endpoint
// channel ids.
class TerminalSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    TerminalSelectorDialog(ZURVDatabase* database, int kind, int excludedChannel, QWidget* parent = nullptr);
    ~TerminalSelectorDialog() override;

    QList<int> selectedTerminals() const;

private slots:
    void intAccept();
    void on_checkbutton_clicked(bool checked);
    void on_tree_itemChanged(QTreeWidgetItem* item, int column);
    void on_tree_itemClicked(QTreeWidgetItem* item, int column);

private:
    void fillTerminals();

    ZURVDatabase* m_database;
    int m_kind;
    int m_excludedChannel;
    QToolButton* btCheckAll;
    QToolButton* btCheckNone;
    QTreeWidget* treeTerminals;
    QDialogButtonBox* buttonBox;
};
