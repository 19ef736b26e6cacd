#pragma once

#include <QDialog>
#include <QModelIndex>

namespace Ui {
class DiRuEditor;
}
class CNORGGWProperties;
class ECSetuper;
class ElementEditorFrame;
class NorgGwConfigModel;
class NorgGwTablePage;
class QGroupBox;
class QTableView;
class QTreeView;
class QStandardItem;
class ZURVDatabase;

// Editor of one EC gateway: the element fields, the SNMP connection, the main property tree
// (both gateways' states and the network parameters), apply and restart.
class DiRuEditor : public QDialog
{
    Q_OBJECT
public:
    DiRuEditor(int hostID, ZURVDatabase* db, QWidget* parent = nullptr);
    ~DiRuEditor() override;

    Ui::DiRuEditor* form() const { return ui; }
    NorgGwConfigModel* configModel() const { return treeModel; }
    QTreeView* lineInterfaceTree() const { return treeLI; }
    // The table views by object name ("tableStandby", "tablePIBStatus" ...).
    QTableView* tableView(const QString& name) const;

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);
    void monitoringConfigApply(int hostID);
    void monitoringHostRestart(int hostID);

    // The tables' edit handlers live once in the shared table page (NorgGwTablePage), not as a
    // slot per table here.
private slots:
    void intAccept();
    void intStartupTimer();
    void IPAddress_editingFinished();
    void on_btIPAddressCheck_clicked();
    void setupMode_toggled(bool checked);
    void on_treeView_expanded(const QModelIndex& index);
    void on_treeView_doubleClicked(const QModelIndex& index);
    void treeView_itemChanged(QStandardItem* item);
    void on_btApplyConfig_clicked();
    void on_btReboot_clicked();
    void mainTabs_currentChanged(int newTab);
    void treeLI_expanded(const QModelIndex& index);
    void treeLI_doubleClicked(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void connectToGateway();
    QString probeGateway();
    void fillGroupValues(QStandardItem* groupItem, CNORGGWProperties* group);
    // Reads the group into its node when there is one, then sizes the columns and centres the node.
    void showExpandedGroup(QTreeView* view, QStandardItem* item, CNORGGWProperties* group);
    void buildTablePages();
    void buildLineInterfacePage();
    void loadLineInterfaces();
    // The group a node of the line-interface tree stands for, or none.
    CNORGGWProperties* lineInterfaceGroup(QStandardItem* node) const;
    void insertPages();
    void showProgress(int value, int total);
    void hideProgress();

    Ui::DiRuEditor* ui;
    QString titleText;
    int hostID;
    ZURVDatabase* db;
    ElementEditorFrame* frame;
    QStandardItem* rootItem = nullptr;
    NorgGwConfigModel* treeModel;
    ECSetuper* setuper = nullptr;
    // Counts the connection attempts: the events let through while connecting or loading may start
    // a newer one, which replaces the tree; the older one then stops.
    int connection = 0;
    bool handleChanges = true;
    QWidget* tabLI = nullptr;
    QTreeView* treeLI = nullptr;
    NorgGwConfigModel* treeLIModel = nullptr;
    QWidget* tabStandby = nullptr;
    QWidget* tabPIBs = nullptr;
    QWidget* tabBtnPanels = nullptr;
    QGroupBox* pPIB = nullptr;
    NorgGwTablePage* standbyStatusPage = nullptr;
    NorgGwTablePage* standbyPage = nullptr;
    NorgGwTablePage* pibStatusPage = nullptr;
    NorgGwTablePage* pibPage = nullptr;
    NorgGwTablePage* btnStatusPage = nullptr;
    NorgGwTablePage* btnPage = nullptr;
};
