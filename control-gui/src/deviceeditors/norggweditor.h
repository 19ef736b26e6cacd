#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPoint>

#include "norggwresources.h"

namespace Ui {
class NorgGwEditor;
}
class CNORGGWProperties;
class CNorgGWSetuper;
class NorgGwTablePage;
class NorgGwTreePage;
class QTabWidget;
class CNORGGWLineInterface;
class QTableView;
class ElementEditorFrame;
class NorgGwConfigModel;
class QMenu;
class QStandardItem;
class ZURVDatabase;

// Editor of the system's own voice gateway (versions 1 and 2): the element fields, the SNMP
// connection and the configuration tree with write-back and apply.
class NorgGwEditor : public QDialog
{
    Q_OBJECT
public:
    NorgGwEditor(int hostID, ZURVDatabase* db, qint16 elementTypeId, QWidget* parent = nullptr);
    ~NorgGwEditor() override;

    Ui::NorgGwEditor* form() const { return ui; }
    NorgGwConfigModel* configModel() const { return treeModel; }
    CNorgGWSetuper* propertyTree() const { return setuper; }
    int lineInterfaceCount() const { return interfaceCount; }
    QMenu* channelContextMenu() const { return channelMenu; }
    // The table and tree pages by object name ("tabVoipPeers", "tabFiles", "tabPatterns", "tabStandby",
    // "tabRoutes", "tabSignalling", "tabIVA" ...).
    QWidget* tablePage(const QString& name) const;
    QTableView* tableView(const QString& name) const;
    // Builds the channel menu for the tree's current cell, as a right click does.
    bool prepareChannelMenu();

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);
    void monitoringConfigApply(int hostID);
    void monitoringHostRestart(int hostID);
    void gwResourceChanged();

    // The tab views' expand and edit handlers live once in the shared tree and table pages
    // (NorgGwTreePage, NorgGwTablePage), not as a slot per view here.
public slots:
    void intAccept();
    void intStartupTimer();
    void IPAddress_editingFinished();
    void on_btIPAddressCheck_clicked();
    void setupMode_toggled(bool checked);
    void setupVersion_toggled(bool checked);
    void on_treeView_expanded(const QModelIndex& index);
    void treeView_itemChanged(QStandardItem* item);
    void on_treeView_doubleClicked(const QModelIndex& index);
    void on_btApplyConfig_clicked();
    void IntAddChannel();
    void RegisterChannel();
    void SyncChannel();
    void UnuseChannel();
    void mainTabs_currentChanged(int newTab);
    void peerRegister();
    void peerSync();
    void peerUnregister();
    void tableVoipPeers_customContextMenuRequested(const QPoint& pos);
    void treeRoutesExpandAll();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadElement();
    void buildTablePages();
    void buildTreePages();
    void readRoutesTab();
    struct SignallingPage;
    void readSignallingTab(const SignallingPage& page);
    void readTablePage(QWidget* page);
    void loadPeerResources();
    void peerCreateChannel();
    void insertVersionPages();
    void connectToGateway();
    QString probeGateway();
    void showProgress(int value, int total);
    void hideProgress();
    void buildConfigTree(const QString& build);
    void fillGroupValues(QStandardItem* parent, CNORGGWProperties* group);
    void refreshChannelStates(const QModelIndex& index);
    QVariant findChildValue(QStandardItem* parent, const QString& text) const;
    void loadChannelResources();
    bool currentChannel(int& n, int& c) const;
    bool buildChannelMenu(int n, int c);
    bool currentChannelParameters(int& n, int& type, int& c, QString& ruri, QString& turi, QString& name) const;
    QStandardItem* currentChannelsNode() const;

    Ui::NorgGwEditor* ui;
    QMenu* channelMenu;
    QString titleText;
    NorgGwResourceList lineRegistrations[4];
    NorgGwResourceList peerRegistrations;
    int interfaceCount;
    int channelCount;
    int hostID;
    ZURVDatabase* db;
    qint16 elementTypeId;
    ElementEditorFrame* frame;
    QStandardItem* rootItem = nullptr;
    NorgGwConfigModel* treeModel;
    CNorgGWSetuper* setuper = nullptr;
    // Counts the connection attempts: one started from the events let through while connecting
    // replaces the tree; the older one then stops.
    int connection = 0;
    bool handleChanges = true;
    QWidget* tabVoipPeers = nullptr;
    QWidget* tabFiles = nullptr;
    QWidget* tabPatterns = nullptr;
    QWidget* tabStandby = nullptr;
    NorgGwTablePage* peersPage = nullptr;
    QTableView* tableVoipPeers = nullptr;
    NorgGwTablePage* filesPage = nullptr;
    NorgGwTablePage* patternsPage = nullptr;
    NorgGwTablePage* standbyPage = nullptr;
    NorgGwTablePage* standbyStatusPage = nullptr;
    QWidget* tabRoutes = nullptr;
    QWidget* tabSignalling = nullptr;
    QTabWidget* tabsSignallings = nullptr;
    NorgGwTreePage* routesRPage = nullptr;
    NorgGwTreePage* routesTPage = nullptr;
    // The signalling pages (IVA, DTMF, MB, FXO, FXS): page widget, tree and record of a line interface.
    struct SignallingPage
    {
        QWidget* page;
        NorgGwTreePage* tree;
        CNORGGWProperties* (*record)(CNORGGWLineInterface* li, int row);
    };
    QList<SignallingPage> signallingPages;
};
