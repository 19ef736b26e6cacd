#pragma once

#include <QDialog>
#include <QPoint>
#include <QTreeWidgetItem>

class EventLanguageDictionary;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class ZURVDatabase;

// A module row: modules of type 1 first, then by type name, position and name.
class ReTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

// The composition (removable modules) of one system element: add, delete, rename, move, hide,
// and the automatic gain control marker of audio modules.
class ceditsedetail : public QDialog
{
    Q_OBJECT
public:
    ceditsedetail(int hostID, ZURVDatabase* database, EventLanguageDictionary* dictionary, QWidget* parent = nullptr);

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, uchar op);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_acAddRE();
    void on_btREDel_clicked();
    void on_treeRE_ItemSelectionChanged();
    void on_REItemChanged(QTreeWidgetItem* item, int column);
    void on_btAGC_clicked();
    void on_btClose_clicked();

private:
    void buildForm();
    void refresh();
    void loadRemovables(int selectId);
    void loadFreeTypes();
    void markPlaceMismatch(QTreeWidgetItem* item);
    void setAllChecked(int digit);

    int m_hostId;
    ZURVDatabase* m_database;
    EventLanguageDictionary* m_dictionary;
    QString m_titleBase;
    QMenu* m_addMenu = nullptr;
    QPoint m_savedPos;
    bool m_compositionChanged = false;
    bool m_visibilityChanged = false;

    QToolButton* btREAdd;
    QToolButton* btREDel;
    QToolButton* btAGC;
    QComboBox* cbREFreeTypes;
    QLabel* lNoFreeRE;
    QTreeWidget* treeRE;
    QPushButton* btClose;
};
