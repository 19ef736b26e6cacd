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

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);
    void monitoringConfigApply(int hostID);
    void monitoringHostRestart(int hostID);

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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void connectToGateway();
    QString probeGateway();
    void fillGroupValues(QStandardItem* groupItem, CNORGGWProperties* group);

    Ui::DiRuEditor* ui;
    QString titleText;
    int hostID;
    ZURVDatabase* db;
    ElementEditorFrame* frame;
    QStandardItem* rootItem = nullptr;
    NorgGwConfigModel* treeModel;
    ECSetuper* setuper = nullptr;
    bool handleChanges = true;
};
