#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPoint>

class CED137Properties;
class CED137RadioSetuper;
class ED137RadioConfigModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItem;
class QTabWidget;
class QTreeView;
class QWidget;
class ZURVDatabase;

// The setup dialog of one ED-137 radio element (types 111 Rx, 112 Tx, 113 RxTx): element address,
// SNMP port and name from the database, the radio's parameter groups as a tree read over SNMP.
// Every edited value is written to the radio at once; a refused write is shown in the status
// line and the row is read back. OK stores the changed database fields only.
class ED137RadioEditor : public QDialog
{
    Q_OBJECT
public:
    ED137RadioEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent = nullptr);
    ~ED137RadioEditor() override;

    // The agent address of the element's fields: "ip" or "ip:port" (no bare colon).
    static QString agentAddress(const QString& ip, const QString& port);

    CED137RadioSetuper* setuper() const { return m_setuper; }
    ED137RadioConfigModel* model() const { return m_model; }
    QStandardItem* rootItem() const { return m_root; }

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, uchar op);
    void monitoringConfigApply(int hostID);
    void monitoringHostRestart(int hostID);

public slots:
    void setSession() {}
    void intAccept();
    void on_btApplyConfig_clicked() {}
    void on_Tabs_currentChanged(int) {}
    void IPAddress_editingFinished() { connectAndRead(); }
    void on_btIPAddressCheck_clicked() { connectAndRead(); }
    void setupMode_toggled(bool checked);
    void on_treeView_expanded(const QModelIndex& index);
    void treeView_itemChanged(QStandardItem* item);
    void setupVersion_toggled(bool checked);
    void ReceiveSelectedItem(QStandardItem* item, CED137Properties* properties);
    void on_tabs_currentChanged(int) {}
    void on_pushButton_clicked() { on_tabs_currentChanged(1); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void loadElementFields();
    void connectAndRead();
    void appendGroup(const QString& label, CED137Properties* group, bool fixedEditability);
    CED137Properties* groupOfLabel(const QString& text) const;
    void showValue(QStandardItem* item, const QString& text);
    bool storeField(QWidget* field, const QString& text, bool (ED137RadioEditor::*store)(const QString&, QString&));
    bool storeHostIp(const QString& text, QString& errorText);
    bool storePort(const QString& text, QString& errorText);
    bool storeDescription(const QString& text, QString& errorText);

    QString m_title;
    int m_hostId;
    ZURVDatabase* m_database;
    quint16 m_elementType;
    QPoint m_position;
    QStandardItem* m_root = nullptr;
    ED137RadioConfigModel* m_model = nullptr;
    CED137RadioSetuper* m_setuper = nullptr;
    bool m_change = false;

    QLineEdit* edIPAddress = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edHostID = nullptr;
    QPlainTextEdit* edDescription = nullptr;
    QLabel* label_2 = nullptr;
    QWidget* pRORW = nullptr;
    QCheckBox* cbRO = nullptr;
    QCheckBox* cbRW = nullptr;
    QWidget* pV1V2 = nullptr;
    QCheckBox* cbV1 = nullptr;
    QCheckBox* cbV2 = nullptr;
    QPushButton* btIPAddressCheck = nullptr;
    QTabWidget* tabs = nullptr;
    QTreeView* treeView = nullptr;
    QPushButton* btApplyConfig = nullptr;
    QProgressBar* pbReader = nullptr;
    QLabel* lStatus = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};
