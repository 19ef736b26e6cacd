#pragma once

#include "eventlogpanel.h"
#include "terminallink/intstringhash.h"
#include "zurvterminalconfigfilesinfo.h"
#include "protocols/p3/p3protocol.h"

#include <QEvent>
#include <QMainWindow>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QVector>

#include <array>
#include <memory>

class ClockToolBar;
class CP3MonitoringClient;
class DiagramItem;
class DiagramTextItem;
class DiagramScene;
class DiagramView;
class GeoItem;
class QTableView;
class QButtonGroup;
class QDialog;
class CHalvoMonitoring;
class QMediaPlayer;
class ScriptRunner;
class MonitoringAlerter;
class RawPrinter;
class SchemeStore;
class ScreensaverEx;
class QComboBox;
class QFontComboBox;
class QGraphicsItem;
class QMenu;
class QSlider;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class EventLanguageDictionary;
class MainWindowJournals;
class P1Manager;
class QLabel;
class QSplashScreen;
class QTimer;
class SNMPControlServer;
class Ui_MainWindow;
class ZURVDatabase;

namespace LogSubsystem {
class QLog;
}

// Values of the database that the window's load sets (program-wide, GUI thread only).
extern bool eventPrintingEnabled;
extern QString eventPrinterName;
extern int ownHostId;

// The control GUI's single main window: built once before any login, filled by loginAndLoad for
// the logged-in user, shows what the user's role allows, keeps its view settings and ends the
// program in order (appexit). Slots that would do nothing (item voice and channel updates,
// database query start and stop, a scene saver timer's timeout) are not built.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Logs the user in on the current profile and loads the window; a null string on success,
    // else the text to show.
    QString loginAndLoad(const QString& user, const QString& password);
    void loadSystemSettings();

    void restoreLocalSettings();
    // The journal tables whose header states the window keeps ("^tableEventLog.*").
    QList<QTableView*> journalTables() const;
    void restoreAfterShow();
    void saveLocalSettings();

    // Ordered shutdown; a non-empty command also closes the window and starts the command detached.
    void appexit(const QString& command);

    // Program log only (file and UDP copy), with the short class prefix of the sender.
    void logMessage(const QString& text);
    // A line of the event list, also written to the program log.
    void addEventLogLine(const QString& text, int severity, quint8 usage = 0,
                         qulonglong logId = EventLogPanel::NoLogId);
    void showSplash(const QString& text);
    void hideSplash();

    void setCloseWithoutConfirmation(bool on) { m_closeWithoutConfirmation = on; }
    // How long a reserve mode order waits for the position's status to show it (tests shorten it).
    void setReserveAnswerWait(int ms) { m_reserveAnswerWaitMs = ms; }
    // The exit code a restart asked for, -1 while none was asked: an exit asked for before the
    // main loop runs (start-up still in a nested loop) would otherwise be lost.
    int requestedExitCode() const { return m_requestedExitCode; }
    // Technician account of the main configuration ("Debug/AutoLoginUser", "Debug/AutoLoginPass").
    static QString technicianUser();
    static QString technicianPassword();

    Ui_MainWindow* form() const { return ui; }
    ZURVDatabase* database() const { return m_db; }
    CP3MonitoringClient* monitoringClient() const { return m_p3Client; }
    // Timing of the monitoring clients made from now on (tests shorten it; 0s keep the defaults).
    void setMonitoringTiming(int reconnectMs, int keepAliveMs, int answerTimeoutMs)
    {
        m_monitoringTiming = {{reconnectMs, keepAliveMs, answerTimeoutMs}};
    }
    // Closes (or only hides) every open editor and tool window; true when there was one.
    bool closeToolWindows(bool hideOnly);
    // The class names of the window's editors and tool windows, and whether a widget is one.
    static const QStringList& editorClassNames();
    static bool isToolWindowClass(const QString& className);
    static bool isToolWindow(const QWidget* widget);
    P1Manager* p1Manager() const { return m_p1Manager; }
    ClockToolBar* clockToolBar() const { return m_clockToolBar; }
    DiagramScene* scene() const { return m_scene; }
    DiagramView* view() const { return m_view; }
    // The scheme kept in the database (load, per-item store, links).
    SchemeStore* schemeStore() const { return m_schemeStore; }
    QHash<int, QTreeWidgetItem*> treeSERows;
    QHash<int, QTreeWidgetItem*> treeSEGeoRows;
    QString loadOldScheme();
    // Delay of the configuration check after a change made at another position.
    int remoteConfigCheckDelayMs = 2000;
    // The control position's own element: an item of a control position type with an address of
    // this computer names the window and sets ownHostId.
    void checkOwnPosition(DiagramItem* item);
    // Editor lock as shown on an item: editor position, user and role, start; empty for none.
    QString editorLockText(int editorHostId, int userId, const QDateTime& start) const;
    // A role's name from the database's role table as the last load read it; empty when unknown.
    static QString userRoleName(int role);
    GeoItem* findGeoItem(int id) const;
    // The confirmation's list of element titles: at most 20, then "....".
    static QString deletionTitles(const QList<DiagramItem*>& items);
    // The proposed description of a new element: the type name, numbered when the type is on the scheme.
    QString defaultElementName(int elementType, const QString& typeName) const;
    QMenu* toolsMenu() const { return m_toolsMenu; }
    QMenu* elementMenu() const { return m_elementMenu; }
    QAction* updateConfigAction() const { return m_updateConfigAction; }
    QMenu* externalToolsMenu() const { return m_externalToolsMenu; }
    QComboBox* scaleCombo() const { return m_scaleCombo; }
    QSlider* scaleSlider() const { return m_scaleSlider; }
    QComboBox* fontSizeCombo() const { return m_fontSizeCombo; }
    QToolButton* textColorButton() const { return m_textColorButton; }
    QButtonGroup* modeButtonGroup() const { return m_modeButtonGroup; }

    // The element type table from the database (loaded by each load sequence).
    void loadElementTypes();
    // The external tools menu from the companion file (rebuilt on each call).
    void setupExternalToolsMenu();
    // A menu of the ten drawing colours; the entry of defaultColor becomes its default action.
    QMenu* colorMenu(const char* slot, const QColor& defaultColor);
    static QIcon colorSwatchIcon(const QColor& color);
    static QIcon colorButtonIcon(const QString& pictureFile, const QColor& color);
    static QIcon letterIcon(const QString& text);
    QLabel* userLabel() const { return m_userLabel; }
    QTimer* dbReconnectTimer() const { return m_dbReconnectTimer; }
    QLabel* dbStatusText() const { return m_dbStatusText; }
    QSplashScreen* splash() const { return m_splash; }
    quint8 logLevel() const { return m_logLevel; }
    QString logAddress() const { return m_logAddress; }
    quint16 logPort() const { return m_logPort; }
    QLabel* monitoringStatusLabel() const { return m_monStatusLabel; }
    QLabel* halvoStatusLabel() const { return m_halvoStatusLabel; }
    CHalvoMonitoring* halvoMonitoring() const { return m_halvo; }
    uchar currentDbOperation() const { return m_currentDbOperation; }

    // The HTML summary of the database and collector state (tooltip of the monitoring label).
    QString databaseSummary() const;
    static QString collectorStateText(uchar status);
    static QString regenerationStageText(uchar stage);
    static QString dbOperationStatusText(int status);
    // The event log line of a database operation's code 6 status (text: the backup file, or for
    // a refused option write "<option>: <reason>").
    static QString dbOperationLine(const QString& text, quint8 operation, int status);
    // An action record ("code|field|...") for the host and the own position, shown in the event list.
    void logAction(int hostId, const QString& record);
    // The scene's first element item of the host, or null.
    DiagramItem* findDiagramItem(int hostId) const;
    // Editor window class of an element type ("ControlEditor" for the devices without their own).
    static QString editorClassForType(int elementType);
    // Opens (or raises) the editor of the item's element type without the lock; null when none.
    QWidget* openElementEditor(DiagramItem* item);
    // A tool window by class and key (single window rule); null when the tool needs the database
    // and it is closed, or the class is unknown.
    QWidget* openToolWindow(const QString& className, int key, bool needsDatabase, bool* created = nullptr);
    // A database option through the collector; "LANGUAGE" is remembered as this position's change.
    // Raw printer, sounds and the alarm indicator of the event list.
    void printRawLine(const QString& text);
    void playSound(const QString& path);
    static QString soundFile(const QString& name);
    void updateAlarmIndicator();
    bool isEditorWindowOpen() const;
    static int statusSeverity(int status);
    int playerVolume() const;
    QMediaPlayer* mediaPlayer() const { return m_mediaPlayer; }
    RawPrinter* rawPrinter() const { return m_rawPrinter; }
    MonitoringAlerter* alerter() const { return m_alerter; }
    QTimer* eventNotificationTimer() const { return m_eventNotificationTimer; }
    bool monitoringFlashReason() const;
    // The counter buttons of the event journal page ("pEventLogCounters") jump to the next event
    // of their severity; connected once the page holds them.
    void connectEventLogCounters();
    void saveDatabaseOption(const QString& name, const QString& value, const QString& type);
    bool exitDone() const { return m_exitDone; }
    MainWindowJournals* journals() const { return m_journals; }
    ScreensaverEx* screensaver() const { return m_screensaver; }

public slots:
    void applyUserRole(bool userNameOnly = false);
    void singleappmessage(const QString& msg);
    // Closes the window as its user's exit does, without asking (a close-all, a stop signal).
    void closeWithoutQuestion(const QString& reason);
    void userIdle();
    // Stops the screen saver because of an event (an important event line, saver switched off).
    void cancelScreensaver();
    void screensaverStopped(QEvent::Type eventType);
    // The modal about box.
    void about();
    void acPowerTriggered();
    void on_setClockClicked();
    void on_acUserChange_triggered();
    void on_acExitToTech_triggered();
    // The system setup dialog changed the logged-in user's own name or options.
    void systemSetup_CurrentUsernameChanged();
    void on_acShemeHandPanning_toggled(bool on);
    void on_acSchemeItemsMovable_toggled(bool on);
    void on_LockScheme(bool checked);
    void on_acSchemeArrowView_toggled(bool checked);
    // The scheme page's two view actions: the object tree and the message log.
    void on_acShowShemeTree_toggled(bool checked);
    void on_acShowProtocol_toggled(bool checked);
    void geoitemMenuAboutToShow();
    void textitemMenuAboutToShow();
    void arrowitemMenuAboutToShow();
    void itemSelectedHasChanged(DiagramTextItem* item);
    void mainTabs_currentChanged(int newTab);
    void on_btAlarmSound_toggled(bool);
    void on_sliderAlarmVolume_valueChanged(int);
    void on_btLastEvent_clicked();
    void onEventNotificationTimer_Timeout();
    void onMessageLogRefreshTimer_Timeout();
    void monitoringFlashTimer();
    void eventLogCounter_clicked();
    void updateMonitoringStatus();
    void on_HalvoStatus();
    void dbLogMsg(const QString& msg);
    void monLogMsg(const QString& msg);
    void onDbReconnectTimer_Timeout();
    void onDbReconnected();
    void toolbar_visibilityChanged(bool visible);
    void onMonitoring_CollectorStatus(uchar status);
    void onP3ConnectionLost(bool);
    // The database summary as the monitoring label's tool tip; shown in the information window
    // when forced, refreshed there while that window shows it.
    void updateDatabaseInfoWindow(bool forced = false);
    // A left click on the monitoring label: the database information window.
    void onlMonStatusClick();
    void onDB_StatusChanged(P3Protocol::P3DBStatus record);
    void onDB_BackupOperationStatus(QString filename, P3Protocol::DbOperationType op,
                                    P3Protocol::DbOperationStatus status);
    void onDbReconnectPending();
    // Kept empty: the database tools answer the backup list, the items read voices and channels
    // themselves, and nothing marks a database query's start or end on the window.
    void onDB_BackupList(QString filelist);
    void updateItemVoices();
    void updateItemChannels();
    void dbQueryStart();
    void dbQueryStop();
    void on_acDBBackup_triggered();
    void on_acDBRestore_triggered();
    void on_acDBFileman_triggered();
    // Scheme storage: operations of other control positions, "scheme.dat" save and load.
    void onREMOTE_SEOperation(uchar operation, uint se_id, uchar change_code);
    // Fault acknowledgement and forced monitoring update of the selected elements; acknowledged
    // faults are recorded and announced (operation 4) once per element after 200 ms.
    void monitoringUpdateItem();
    void alarmSnoozeItem();
    void onMonitoring_AlarmSnoozed(uint se_id, uint re_id, bool is_indicator, QString re_name, QString re_statusdesc);
    void updateSchemeTooltips();
    // Deleting (administrators, scheme tab only) and stacking scheme items.
    void deleteItem();
    void geoitemDeleteItem();
    void textitemDeleteItem();
    void arrowitemDeleteItem();
    void bringToFront();
    void sendToBack();
    // A new system element of the type in the sending action's data, through the creation dialog.
    void createSystemElement();
    // The information window of the single selected element and, in link mode 1, its links.
    void updateSystemElementPropsWindow();
    void int_showSystemElementPropsWindow(const QString& text, const QString& title, int hostID);
    void showSelectedItemLinks(int hostID);
    // Colours the element's links by the monitoring status of the linked elements.
    void updateArrowState(DiagramItem* item);
    // The element trees beside the scheme: by type (from the database; an element without an item
    // gets one) and by area (from the scene); the row of the host is selected.
    void rebuildElementTree(int hostId = -1);
    void rebuildGeoTree(int hostId = -1);
    // An area's selection changed: the area tree shows (or drops) its row.
    void itemSelectedHasChanged(GeoItem* item);
    // An element's selection changed: the element commands follow the scheme's selection and both
    // trees reveal (or drop) the element's row.
    void itemSelectedHasChanged(DiagramItem* item);
    // What an element item reports about its element: tool tip, maintenance state, the network
    // identity its terminal sent, and a request for a monitoring re-check.
    void itemToolTipHasChanged(DiagramItem* item);
    void itemTechStatusChanged(DiagramItem* item);
    void itemRemoteNetworkStatus(DiagramItem* item, const QString& mac, const QString& name);
    void itemMonitoringCheckRequired(DiagramItem* item);
    QTreeWidgetItem* typeTreeItemOfHost(int hostId) const { return treeSERows.value(hostId); }
    QTreeWidgetItem* geoTreeItemOfHost(int hostId) const { return treeSEGeoRows.value(hostId); }
    QTreeWidgetItem* findGeoTreeItem(int areaId) const;
    // The statistics element filter (types, elements, modules) in the journal pages' model.
    void buildStatisticsElementModel();
    void miFileSaveTriggered();
    void miFileLoadTriggered();
    // The element trees drive the scheme: current row selects, double click edits, context menu.
    void treeSE_CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void treeSEGeo_CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void treeSE_ItemDoubleClicked(QTreeWidgetItem* row, int column);
    void treeSEGeo_ItemDoubleClicked(QTreeWidgetItem* row, int column);
    void treeSE_CustomContextMenuRequested(const QPoint& pos);
    void treeSEGeo_CustomContextMenuRequested(const QPoint& pos);

    // Scheme hosting: scale controls, drawing tools, item requests.
    void viewScaleChanged();
    void sceneScaleChanged(const QString& text);
    void sceneScaleChanged(int percent);
    void pointerGroupClicked(int id);
    void handleFontChange();
    void currentFontChanged(const QFont&) { handleFontChange(); }
    void fontSizeChanged(const QString&) { handleFontChange(); }
    void fontControls_BlockSignals(bool block);
    void textButtonTriggered();
    void fillButtonTriggered();
    void lineButtonTriggered();
    void textColorChanged();
    void itemColorChanged();
    void lineColorChanged();
    void itemInserted(QGraphicsItem* item);
    void itemUIConfigDetailsRequired(DiagramItem* item, uint version);
    void itemDoubleClicked(DiagramItem* item);
    void editorDestroyed(QObject* editor = nullptr);
    void acMediaBroadcasterTriggered();
    // Before the window's members go: the broadcaster reports its end to editorDestroyed.
    void deleteMediaBroadcasters();
    void editorFinished(int) {}
    void editorConfigChanged(int hostId, quint8 op);
    void editorMonitoringConfigApply(int hostId);
    void editorMonitoringHostRestart(int hostId);
    void editorMonitoringConfigChange(int hostId);
    // A gateway editor's own text; other senders record it for this position.
    void editorMonitoringConfigChange(const QString& msg);
    void editorLogMessage(const QString& msg) { logMessage(msg); }
    void on_acMonitoringSync_triggered();
    void acDBParameterUpdateTriggered();
    void acReportsTriggered();
    void configureItem();
    void monitorItem();
    void techItem();
    void onDB_ResyncStatus(P3Protocol::P3DBReSYNCStatus record);
    void onDB_OptionsChanged(P3Protocol::P3DBOptions record);
    void restartAfterLanguageChange();
    void restartApplication();

    // Selection dialogs, setting tools and the terminals' update marks (mainwindowdialogs.cpp).
    void detailItem();
    QWidget* acZURVControlConfigTriggered();
    void checkIfDeviceConfigUpdateNeeded();
    void checkIfDeviceConfigUpdateNeeded(uint se_id);
    void checkIfTerminalUpdateNeeded(DiagramItem* item);

    // Element commands and the terminal link state (mainwindowcommands.cpp).
    void rebootItem();
    void rebootMenuIpAboutToShow();
    void itemRemoteAddressChanged(DiagramItem* item);
    void poweronItem();
    void poweronTerminalsGlobal();
    void setMaintenanceFromProber(int hostId, bool is_on);
    void itemUpdaterConnected(DiagramItem* item);
    void itemUpdaterDisconnected(DiagramItem* item, bool ping_timeout);
    void itemUpdaterReceivedVersionInfo(DiagramItem* item);

    // Role, reserve and referral of a position (mainwindowpositions.cpp).
    void roleMenuAboutToShow();
    void setTerminalRole();
    void reserveMenuAboutToShow();
    void setTerminalReserve();
    void referMenuAboutToShow();
    void setTerminalRefer();

    // The tools menu's element types and the element menu's entries (mainwindowcontextmenus.cpp).
    void sceneMenuAboutToShow();
    void itemMenuAboutToShow();
    // Shows (when the menu opens) and enables the element commands that the selection, the
    // element's type and state and the user's rights allow; all disabled without a selection.
    void applyElementCommandRules(bool menuOpening);

    // Monitoring events and connection state (mainwindowmonitoring.cpp).
    void onP3Connected();
    void onP3Disconnected(bool ping_timeout);
    void onRE_StatusChanged(uint se_id, uint re_id, uchar se_status, uchar re_status, bool se_status_changed,
                            qulonglong log_id, QString re_status_desc);
    void onINDICATOR_StatusChanged(uint se_id, uint indicator_id, uchar indicator_status, QString indicator_val,
                                   qulonglong log_id);
    void onRealtimeEventCountersUpdateTimer_Timeout();
    void reloadMonitoringData(bool updateScheme = true);
    void clearMonitoringData(bool updateScheme = true);

    // A position's configuration update (mainwindowupdate.cpp).
    void updateItem();
    void editorConfigUpdateRequested(int hostID, signed char op);
    void editorConfigUpdateRequested(int hostID);
    void itemUpdaterProgress(DiagramItem* item, uchar setup_type, uchar percent);
    void itemUpdaterSuccess(DiagramItem* item, uchar setup_type, uint version);
    void itemUpdaterError(DiagramItem* item, uint error, QString description);
    void itemUpdateLinkLost(DiagramItem* item, bool ping_timeout);
    // The trainer tool's requests: files of a position for a chosen UI version, and their upload.
    void trainerUpdater_prepareUpdateFiles(int hostId, uint customuiversion);
    void trainerUpdater_updateTerminalConfig(int hostId, ZURVTerminalConfigFilesInfo filesInfo);
    // The trainer tool and its preset menu (mainwindowtrainer.cpp).
    void on_acTrainerUpdater_triggered();
    void on_trainerPresetLoad();
    void trainerUpdater_presetChanged();
    void trainerUpdater_logMessage(QString msg);

public:
    void updateTerminalConfiguration(DiagramItem* item, bool withoutConfirmation);
    // The "TrainerUpdater" tool window (single window rule), with the action's preset selected.
    QWidget* openTrainerUpdater(QAction* action);
    void rebuildTrainerPresetMenu();
    QMenu* trainerPresetMenu() const { return m_trainerPresetMenu; }
    void startTerminalConfigUpload(DiagramItem* item, bool withoutConfirmation);
    // Hands prepared files to the item's link; they are removed when the upload ends in any way.
    void startItemUpdate(DiagramItem* item, uint uiVersion, const QString& uiFile, uint sysVersion,
                         const QString& channelFile, uint voiceVersion, const IntStringHash& voices);
    // The compressed panel configuration and the channel file of a position in "tmp/"; null on failure.
    QString exportTerminalUi(int hostId, uint uiConfVersion, int& voiceVersion, QString& error);
    QString exportTerminalChannels(int hostId, uint uiConfVersion, int& sysVersion, QString& error);
    IntStringHash prepareVoiceFiles(int voiceVersion, QString& error);
    IntStringHash prepareAlarmFiles(QString& error);
    // Files of the running updates by host.
    QStringList updateFiles(int hostId) const { return m_updateFiles.value(hostId); }
    // A push transferred completely that the position has not reported applied yet.
    bool configApplyPending(int hostId) const { return m_pendingApply.contains(hostId); }
    // A helper program whose course goes to the program log ("executeProcess(...)").
    ScriptRunner* startHelperProcess(const QString& program, const QStringList& arguments);
    // Six hex pairs joined by ":", the only form handed to the wake-on-LAN command.
    static bool isWakeOnLanMac(const QString& mac);
    static bool isValidIpAddress(const QString& text);
    // Role names of a panel form's role stack ("accessibleDescription", joined by "|").
    static QStringList rolesFromForm(const QByteArray& form);
    // What a referral entry sends: "" and "-" as they are, "sip:" asks for an address.
    static QString referralTarget(const QString& whatsThis, const QString& data);

signals:
    // An important event line or the saver switched off: the screen saver must end
    // (connected to cancelScreensaver).
    void screensaverCancelRequested();
    void p3ConnectionLost(bool closeDb);
    void dbReconnectPending();
    void monitoringReconnected();
    void monitoringStatusClicked();
    void terminalUpdateProgress(int hostId, uchar setup_type, uchar percent);
    void terminalUpdateSuccess(int hostId);
    void trainerUpdateSuccess(int hostId);
    // A gateway editor changed a gateway resource: every open terminal editor reloads them.
    void editorGwResourceChanged();
    void trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo filesInfo);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemKindMenuAboutToShow(QMenu* menu, QAction* deleteAction, int itemType);
    // Every editor and tool window of editorWindowClasses, hidden ones included.
    QList<QWidget*> editorWindows() const;
    // Closes the editor and tool windows of the element; true when one was closed.
    bool closeHostWindows(int hostId);
    bool showEditorWindows();
    bool hideEditorWindows(bool hideOnly);
    void createLog();
    void setupElementActions();
    void setupElementCommands();
    // Wake-on-LAN for each valid MAC of the item and record 329; false when nothing was sent.
    bool wakeItem(DiagramItem* item);
    // Maintenance state accepted by the database: record, item, terminal, update check, others.
    void applyMaintenance(DiagramItem* item, int state);
    void removeUpdateFiles(int hostId);
    // The panel configuration, channel and voice files of a position; on failure the text to
    // show, with the files of the failed run removed.
    bool prepareTerminalFiles(DiagramItem* item, uint uiVersion, ZURVTerminalConfigFilesInfo* files, QString* failure);
    void setupMonitoringHandling();
    void setupTrainerPresetMenu();
    QMenu* m_trainerPresetMenu = nullptr;
    DiagramItem* monitoringEventItem(uint se_id, uint id, bool indicator, QString* line, int* typeId);
    void noteChangedHost(uint se_id);
    QVector<int> m_changedHosts;
    QTimer* m_realtimeEventCountersUpdateTimer = nullptr;
    // Free texts of the database holding the file format's separators: one warning per record.
    void warnAboutFreeTexts(int hostId, const QString& section, const QStringList& records, int bars,
                            bool commaSeparated);
    QHash<int, QStringList> m_updateFiles;
    // Pushes under way by host: the versions sent (the voices only when files went with them).
    QHash<int, QHash<quint8, quint32>> m_pushedVersions;
    // Pushes transferred completely, by host: when the wait for the position ends.
    QHash<int, qint64> m_pendingApply;
    QTimer* m_applyWatch = nullptr;
    void awaitConfigApplied(DiagramItem* item);
    void watchConfigApplied();
    bool checkConfigApplied(DiagramItem* item);
    void completeConfigUpdate(DiagramItem* item);
    void failConfigUpdate(DiagramItem* item, const QString& reason);
    void setupMenus();
    void createScheme();
    void setupSchemeStore();
    void announceRemoteElementChange(int hostId);
    void ownItemLeftScheme(QGraphicsItem* item, int change, const QVariant& value);
    void connectTreeSlots();
    void connectSchemeItemReports();
    void setupSystemElementPropsWindow();
    QGraphicsItem* treeRowSceneItem(QTreeWidgetItem* row, bool geoTree) const;
    void selectFromTree(QGraphicsItem* item, bool& guard);
    void showTreeContextMenu(QTreeWidget* tree, const QPoint& pos, bool geoTree);
    bool m_elementTreeSelecting = false;
    bool schemeDeleteAllowed() const;
    static qreal stackingZ(QGraphicsItem* item, bool front);
    QHash<int, QTimer*> m_alarmSnoozeTimers;
    bool m_geoTreeSelecting = false;
    void setupToolBars();
    void setupDrawingTools();
    void fillMissingToolBarIcons();
    void colorChosen(QToolButton* button, QAction** current, const QString& picture);
    void initDbStatus();
    void updateDbConnectionStatus(bool reconnect);
    void startMonitoring();
    void stopMonitoring();
    void logoutCurrentUser();
    void setMainSetting(const QString& key, const QVariant& value);
    void openDbTools(int mode);
    void registerEditorWindows();
    void connectTerminalEditor(QWidget* editor, DiagramItem* item);
    void registerToolWindows();
    DiagramItem* singleSelectedElement() const;
    void applyLanguageChangeOfDialog(const QString& language);
    void stopRawPrinter();
    QString editorRecord(const char* code, int hostId) const;
    // Element editors opened under the editing lock (monitoring, composition).
    void openEditorUnderLock(const QString& className);
    void registerDialogWindows();
    void applySnmpReceiverAddress();
    // The system setup dialog's change report turned into configuration updates.
    // True when the restart it asked for follows.
    bool systemSetupClosed(QObject* dialog);

    Ui_MainWindow* ui;
    std::unique_ptr<EventLogPanel> m_eventLog;
    quint8 m_logLevel = 8;
    QString m_logAddress;
    quint16 m_logPort = 0;
    bool m_closeWithoutConfirmation = false;
    bool m_exitDone = false;
    // Set while stopMonitoring lets the dropped client's pending events run.
    bool m_monitoringDrain = false;
    int m_requestedExitCode = -1;
    QSplashScreen* m_splash = nullptr;
    qint64 m_splashShownAt = 0;
    LogSubsystem::QLog* m_log = nullptr;
    SNMPControlServer* m_snmpServer = nullptr;
    P1Manager* m_p1Manager = nullptr;
    CP3MonitoringClient* m_p3Client = nullptr;
    std::array<int, 3> m_monitoringTiming{{0, 0, 0}};
    ZURVDatabase* m_db = nullptr;
    EventLanguageDictionary* m_eventTexts = nullptr;
    QTimer* m_dbReconnectTimer = nullptr;
    QTimer* m_messageLogRefreshTimer = nullptr;
    ClockToolBar* m_clockToolBar = nullptr;
    DiagramScene* m_scene = nullptr;
    DiagramView* m_view = nullptr;
    SchemeStore* m_schemeStore = nullptr;

    // Actions and menus of the scheme (the menus are also the scene's context menus).
    QAction* m_deleteElementAction = nullptr;
    QAction* m_updateConfigAction = nullptr;
    QAction* m_updateNoConfirmAction = nullptr;
    QAction* m_updateTrainerAction = nullptr;
    QAction* m_alarmAckAction = nullptr;
    QAction* m_techOnAction = nullptr;
    QAction* m_techOffAction = nullptr;
    QAction* m_detailAction = nullptr;
    QAction* m_monitorParamsAction = nullptr;
    QAction* m_configureAction = nullptr;
    QAction* m_monitoringRefreshAction = nullptr;
    QAction* m_rebootComputeAction = nullptr;
    QAction* m_rebootServiceAction = nullptr;
    QAction* m_rebootGuiAction = nullptr;
    QAction* m_manualAddressAction = nullptr;
    QAction* m_shutdownComputeAction = nullptr;
    QAction* m_powerOnAction = nullptr;
    QAction* m_powerOnAllAction = nullptr;
    QAction* m_powerOffAllAction = nullptr;
    QAction* m_fontBoldAction = nullptr;
    QAction* m_fontItalicAction = nullptr;
    QAction* m_fontUnderlineAction = nullptr;
    QAction* m_aboutProgramAction = nullptr;
    // Screen saver and about box (mainwindowabout.cpp).
    void setupScreensaver();
    void restartIdleDetector();
    ScreensaverEx* m_screensaver = nullptr;
    QAction* m_geoAreaDeleteAction = nullptr;
    QAction* m_textDeleteAction = nullptr;
    QAction* m_linkDeleteAction = nullptr;
    QAction* m_systemContentsAction = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_createElementMenu = nullptr;
    QMenu* m_powerMenu = nullptr;
    QMenu* m_externalToolsMenu = nullptr;
    QMenu* m_elementMenu = nullptr;
    QMenu* m_roleMenu = nullptr;
    QMenu* m_reserveMenu = nullptr;
    int m_reserveAnswerWaitMs = 10000;
    QMenu* m_referMenu = nullptr;
    QMenu* m_controlMenu = nullptr;
    QMenu* m_rebootMenu = nullptr;
    QMenu* m_rebootIpMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_geoAreaMenu = nullptr;
    QMenu* m_textMenu = nullptr;
    QMenu* m_linkMenu = nullptr;
    // Drawing tools.
    QFontComboBox* m_fontFamilyCombo = nullptr;
    QComboBox* m_fontSizeCombo = nullptr;
    QToolButton* m_textColorButton = nullptr;
    QToolButton* m_fillColorButton = nullptr;
    QToolButton* m_lineColorButton = nullptr;
    QAction* m_currentTextColorAction = nullptr;
    QAction* m_currentFillColorAction = nullptr;
    QAction* m_currentLineColorAction = nullptr;
    QAction* m_fillColorToolAction = nullptr;
    QAction* m_lineColorToolAction = nullptr;
    QButtonGroup* m_modeButtonGroup = nullptr;
    QMap<int, QAction*> m_modeToolActions;
    QComboBox* m_scaleCombo = nullptr;
    QSlider* m_scaleSlider = nullptr;
    QLabel* m_userLabel = nullptr;
    bool m_dbConnected = false;
    int m_dbPatchVersion = 0;
    QLabel* m_dbStatusIcon = nullptr;
    QLabel* m_dbStatusText = nullptr;
    uchar m_collectorStatus = 255;
    MainWindowJournals* m_journals = nullptr;
    P3Protocol::P3DBStatus m_dbStatus;
    uchar m_currentDbOperation = 255;
    QDialog* m_dbTools = nullptr;
    bool m_languageChangeConfirmed = false;
    bool m_languageChangeRequested = false;
    QLabel* m_monStatusLabel = nullptr;
    int m_openingElementType = 0;
    MonitoringAlerter* m_alerter = nullptr;
    QMediaPlayer* m_mediaPlayer = nullptr;
    RawPrinter* m_rawPrinter = nullptr;
    QTimer* m_eventNotificationTimer = nullptr;
    QTimer* m_flashTickTimer = nullptr;
    CHalvoMonitoring* m_halvo = nullptr;
    QLabel* m_halvoStatusLabel = nullptr;
};
