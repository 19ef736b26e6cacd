#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPoint>

class NorgGwConfigModel;
class RadioProperties;
class RadioProperty;
class QStyledItemDelegate;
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

// The frame of the radio setup dialogs: element address, SNMP port and name from the database,
// the radio's parameter groups as a tree read over SNMP. Every edited value is written to the
// radio at once; a refused write is shown in the status line and the row is read back. OK
// stores the changed database fields only. A family member gives the setuper, the groups and
// the reachability check, and calls start() at the end of its constructor.
class RadioEditor : public QDialog
{
    Q_OBJECT
public:
    RadioEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent = nullptr);
    ~RadioEditor() override;

    // The agent address of the element's fields: "ip" or "ip:port" (no bare colon).
    static QString agentAddress(const QString& ip, const QString& port);

    NorgGwConfigModel* model() const { return m_model; }
    QStandardItem* rootItem() const { return m_root; }

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, uchar op);
    void monitoringConfigApply(int hostID);
    void monitoringHostRestart(int hostID);

public slots:
    void setSession() {}
    void intAccept();
    // The members' start-up timer: cbRW is already checked, so nothing follows.
    void intStartupTimer();
    void mainTabs_currentChanged(int) {}
    void IPAddress_editingFinished() { connectAndRead(); }
    void on_btIPAddressCheck_clicked() { connectAndRead(); }
    void setupMode_toggled(bool checked);
    void on_treeView_expanded(const QModelIndex& index);
    void treeView_itemChanged(QStandardItem* item);
    void setupVersion_toggled(bool checked);
    virtual void on_tabs_currentChanged(int) {}
    void on_pushButton_clicked() { on_tabs_currentChanged(1); }

protected:
    // Title, element fields, model and the first connection; the member's constructor calls it.
    void start(const QString& titleText, NorgGwConfigModel* model, QStyledItemDelegate* delegate);
    virtual bool hasSetuper() const = 0;
    virtual void destroySetuper() = 0;
    // Builds the setuper for the agent address and checks that the radio answers.
    virtual bool createSetuperAndCheck(const QString& address) = 0;
    // Appends the member's group rows (appendGroup) under the root.
    virtual void buildGroups() = 0;
    virtual RadioProperties* groupOfLabel(const QString& text) const = 0;
    // Called for every edit before its value is set and written (the R&S session request, the
    // Hytera trace line); `text` is the item's new display text.
    virtual void beforeWrite(RadioProperties*, RadioProperty*, const QString&) {}
    // Hook of the connection states: true while connected.
    virtual void connectionChanged(bool) {}

    // Rows for the group's parameters except those named in `without`; each value item keeps its
    // parameter's position in the group, so reads and writes stay bound to the right parameter.
    void appendGroup(const QString& label, RadioProperties* group, bool fixedEditability, bool expand = true,
                     const QStringList& without = {});
    void readGroupInto(QStandardItem* item, RadioProperties* properties);
    QStandardItem* root() const { return m_root; }
    QTabWidget* tabWidget() const { return tabs; }
    QTreeView* tree() const { return treeView; }
    int hostId() const { return m_hostId; }
    quint16 elementType() const { return m_elementType; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void loadElementFields();
    void connectAndRead();
    void showValue(QStandardItem* item, const QString& text);
    bool storeField(QWidget* field, const QString& text, bool (RadioEditor::*store)(const QString&, QString&));
    bool storeHostIp(const QString& text, QString& errorText);
    bool storePort(const QString& text, QString& errorText);
    bool storeDescription(const QString& text, QString& errorText);

    QString m_title;
    int m_hostId;
    ZURVDatabase* m_database;
    quint16 m_elementType;
    QPoint m_position;
    QStandardItem* m_root = nullptr;
    NorgGwConfigModel* m_model = nullptr;
    bool m_change = false;
    // Counts the connection attempts: one started from the events let through while connecting
    // replaces the tree; the older one then stops.
    int m_connection = 0;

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
