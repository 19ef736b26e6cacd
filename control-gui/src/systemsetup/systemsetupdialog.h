#pragma once

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QStringList>

class QTextCharFormat;
class QAudioOutput;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidgetItem;
class QStandardItemModel;
class QTableView;
class QTimer;
class ZURVDatabase;
struct Ui_SystemSetupDialog;

// The installation-wide settings window: users, terminal operators, reserve groups and the
// database profile list, one page each; every page saves through its own buttons or on each
// edit. The destructor leaves the change report ("hostschanged", "vertrig", "saochanged") on
// the object for the main window, which reads it during destroyed().
class SystemSetupDialog : public QDialog
{
    Q_OBJECT
public:
    SystemSetupDialog(ZURVDatabase* db, QWidget* parent = nullptr);
    ~SystemSetupDialog() override;

    Ui_SystemSetupDialog* form() const { return ui; }

    // The main window's menu command: brings the open dialog to the front, or opens a new one
    // (not modal, deleted on close) whose change report goes to the window's
    // editorDestroyed(QObject*) and whose user change to systemSetup_CurrentUsernameChanged(),
    // where the window has them.
    static SystemSetupDialog* openFor(QWidget* mainWindow, ZURVDatabase* db);

signals:
    void currentUsernameChanged();

public slots:
    void intAccept();

private slots:
    void treeGws_ItemSelectionChanged();
    void outerGwItemChanged(QTreeWidgetItem* item, int column);
    void on_btOuterGwAdd_clicked();
    void on_btOuterGwDel_clicked();
    void userItemChanged(QTreeWidgetItem* item, int column);
    void treeUsers_ItemSelectionChanged();
    void usersOption_Clicked(bool checked);
    void usersOption_textEdited(const QString& text);
    void on_acAddUser();
    void on_btUserDel_clicked();
    void on_btUserEdit_clicked();
    void on_btUserSave_clicked();
    void alarmList_itemSelectionChanged();
    void alarmPathsList_itemSelectionChanged();
    void alarmPathsList_itemClicked(QListWidgetItem* item);
    void alarmPathsList_itemChanged(QListWidgetItem* item);
    void alarmPathsExternalAdd_clicked();
    void alarmPathsExternalAddSe();
    void alarmPathsExternalAddResource();
    void alarmPathsExternalDel_clicked();
    void alarmPathsExternal_editingFinished();
    void alarmPathParams_editingFinished();
    void alarmProp_editingFinished();
    void alarmProp_signalTest();
    void alarmPathsListCheckAll_clicked();
    void on_btAlarmAdd_clicked();
    void on_btAlarmClone_clicked();
    void on_btAlarmDel_clicked();
    void on_cbScreensaver_stateChanged(int state);
    void on_btApplyLogging_clicked();
    void on_btCodecsApply_clicked();
    void reserveGroupList_itemSelectionChanged();
    void reserveGroupProp_editingFinished();
    void reserveGroupMove_clicked();
    void reserveMove_clicked();
    void on_btReserveGroupAdd_clicked();
    void on_btReserveGroupDel_clicked();
    void on_btDBListAdd_clicked();
    void on_btDBListCancel_clicked();
    void alarmProp_signalUpload();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Frame (systemsetupdialog.cpp).
    void buildForm();
    void loadPages();
    void onPageChanged(int index);
    void removePage(QWidget* page);
    bool feature(const char* name) const;
    // Outer gateways (systemsetup_outergw.cpp).
    void buildOuterGatewaysPage();
    void loadOuterGateways(int selectId);
    void restoreOuterGateway(QTreeWidgetItem* item);
    // Monitoring (systemsetup_monitoring.cpp).
    void buildMonitoringPage();
    void loadMonitoringPage();
    bool saveMonitoringSettings();
    bool applyToAllTerminals(const QString& columns);
    // Program options and printer (systemsetup_options.cpp).
    void buildProgramOptionsPage();
    void loadProgramOptions();
    bool saveProgramOptions();
    void loadPrinters();
    bool savePrinters();
    bool storeStmSetting(int id, const QVariant& value, QString& error);
    // Feature flags (systemsetup_extended.cpp).
    void buildExtendedPage();
    void loadExtendedPage();
    bool saveExtendedPage();
    // Terminal defaults (systemsetup_misc.cpp).
    void buildMiscPage();
    void loadMiscPage();
    bool saveMiscSettings();
    void updateCodecMoveButtons();
    void moveDefaultCodec();
    // Alarm scenarios (systemsetup_alarms.cpp).
    void buildAlarmsPage();
    void loadAlarmVoiceLists();
    void loadAlarms(int selectId);
    int selectedAlarmId() const;
    // A double-clicked alarm: its name takes the focus, all of it selected.
    void onAlarmDoubleClicked();
    void styleAlarmColourButtons(bool enabled);
    void pickAlarmButtonColor();
    void buildAlarmElementMenu();
    bool alarmStatement(const QString& sql, const QVariantList& values);
    // Alarm signal test playback (systemsetup_alarmtest.cpp).
    void playAlarmPcmFile(const QString& path);
    void updateAlarmPlayButtons();
    void stopAlarmOutputs();
    // Emergency menu (systemsetup_emergency.cpp).
    void buildEmergencyMenuPage();
    void activateEmergencyMenuPage();
    int emergencyAdd(const QString& sql, const QVariantList& values);
    void showEmergencyButton();
    void showEmergencyScenario();
    void showEmergencyMenu();
    void saveEmergencyButton();
    void saveEmergencyScenario();
    void saveEmergencyMenu();
    // Formatting tool bar of the scenario text (systemsetup_scenariotext.cpp).
    QWidget* buildScenarioTextToolbar(QWidget* parent);
    void setupScenarioTextToolbar();
    void scenarioTextCharFormatChanged(const QTextCharFormat& format);
    void scenarioTextCursorMoved();
    void scenarioTextStyle(int index);
    void scenarioTextAlign(bool checked);
    void scenarioTextColor();
    void deleteEmergencyEntry(QListWidget* list, int idRole, const QString& question, const QString& sql);
    void moveEmergencyListItems(bool scenarioButtons);
    void pickEmergencyButtonAddress();
    void moveEmergencyEntryRow(QListWidget* list, bool up);
    bool rewriteEmergencyList(const QString& deleteSql, const QString& insertSql, int ownerId, QListWidget* list,
                              int idRole, QString& error);
    // Users (systemsetup_users.cpp).
    void buildUsersPage();
    void loadUsers(int selectId);
    // Operators (systemsetup_operators.cpp).
    void buildOperatorsPage();
    void loadOperators(int selectId);
    void setupOperatorsPage();
    void addOperator();
    void onOperatorCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void refillOperatorEditorLater();
    void onOperatorTextEdited();
    void saveOperator();
    void deleteOperator();
    // Reserve groups (systemsetup_reserves.cpp).
    void buildReservesPage();
    void loadReserveGroups(int selectId);
    int selectedReserveGroupId() const;
    bool saveReserveGroupMembers();
    void onReserveContentSelectionChanged();
    QHash<int, QPair<int, int>> reserveAssignments() const;
    QHash<int, int> reserveGroupSizes() const;
    QStringList reserveGroupHosts(int groupId) const;
    // Database profile list (systemsetup_dblist.cpp).
    void buildDbListPage();
    void loadDbProfileList();
    QTableView* addDbProfileRow(const QString& title, const QString& host, const QString& file,
                                const QString& user, const QString& password);
    void addDbProfileField(QStandardItemModel* model, const QString& caption, const QString& key,
                           const QString& value, bool bold);
    bool saveDbProfileList();
    int dbProfileButtonRow() const;
    void moveDbProfileRow();
    void deleteDbProfileRow();
    void setDbListPendingVisible(bool visible);
    // Host settings snapshot for the change report.
    QHash<int, QHash<QString, QString>> readHostSettings(bool* ok) const;

    Ui_SystemSetupDialog* ui = nullptr;
    ZURVDatabase* db = nullptr;
    QHash<QString, QString> dbOptions;
    QHash<int, QHash<QString, QString>> hostSettingsSnapshot;
    bool alarmPathLoading = false;
    bool hostSettingsChanged = false;
    bool outerGatewaysChanged = false;
    QMenu* addUserMenu = nullptr;
    bool emergencyMenusChanged = false;
    QHash<int, QPair<int, int>> reserveSnapshot;
    QHash<int, int> groupSizeSnapshot;
    QHash<int, QString> roleNames;
    QList<QAudioOutput*> alarmOutputs;
    QMenu* alarmElementMenu = nullptr;
    QTimer* emButtonSaveTimer = nullptr;
    QTimer* emScenarioSaveTimer = nullptr;
    QTimer* emMenuSaveTimer = nullptr;
    // The entries whose values the emergency editors hold (-1: none).
    int emShownButtonId = -1;
    int emShownScenarioId = -1;
    int emShownMenuId = -1;
    int dbProfileCount = 0;
};
