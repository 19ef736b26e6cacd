#pragma once

#include <QIcon>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTextEdit;
class QTimer;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

// The system setup dialog's widgets, one member per control; the pages fill their parts.
struct Ui_SystemSetupDialog
{
    // Frame.
    QListWidget* listTabs = nullptr;
    QLabel* lPageTitle = nullptr;
    QTabWidget* tabsMain = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QWidget* tabControlMisc = nullptr;
    QWidget* tabUsers = nullptr;
    QWidget* tabSNMP = nullptr;
    QWidget* tabOuterGw = nullptr;
    QWidget* tabAlarms = nullptr;
    QWidget* tabEmergencyMenu = nullptr;
    QWidget* tabOperators = nullptr;
    QWidget* tabReserves = nullptr;
    QWidget* tabMisc = nullptr;
    QWidget* tabDB = nullptr;
    QWidget* tabExtended = nullptr;

    // Users.
    QToolButton* btUserAdd = nullptr;
    QToolButton* btUserDel = nullptr;
    QToolButton* btUserEdit = nullptr;
    QTreeWidget* treeUsers = nullptr;
    QGroupBox* gbUserEdit = nullptr;
    QLineEdit* edUserName = nullptr;
    QLineEdit* edUserPwd = nullptr;
    QLineEdit* edUserPwd2 = nullptr;
    QWidget* pUserRights = nullptr;
    QCheckBox* cbAllowTerminalReboot = nullptr;
    QToolButton* btUserSave = nullptr;

    // Outer gateways.
    QToolButton* btOuterGwAdd = nullptr;
    QToolButton* btOuterGwDel = nullptr;
    QTreeWidget* treeGws = nullptr;

    // Monitoring: SNMP addresses and the terminals' logging defaults.
    QToolButton* btSaveMonitoring = nullptr;
    QLineEdit* edSNMP_AGENT_ADDRESS = nullptr;
    QLineEdit* edSNMP_RECEIVER_ADDRESS = nullptr;
    QLineEdit* edSYSLOG_ADDRESS = nullptr;
    QLineEdit* edTERMINAL_IFACES = nullptr;
    QSpinBox* edLOG_LEVEL = nullptr;
    QCheckBox* cbLOG_LEVEL = nullptr;
    QSpinBox* edLOG_LEVEL_GUI = nullptr;
    QCheckBox* cbLOG_LEVEL_GUI = nullptr;
    QToolButton* btApplyLogging = nullptr;

    // Program options of the control position and its printer.
    QToolButton* btSaveControlMisc = nullptr;
    QSpinBox* edTimezoneDiff = nullptr;
    QCheckBox* cbAlerterEnabled = nullptr;
    QCheckBox* cbTrainerModeEnabled = nullptr;
    QCheckBox* cbHighDpi = nullptr;
    QCheckBox* cbScreensaver = nullptr;
    QLabel* lScreensaverTo = nullptr;
    QSpinBox* edScreensaverTo = nullptr;
    QComboBox* cbPrinters = nullptr;
    QLabel* lPrinter = nullptr;
    QLineEdit* edPrinter = nullptr;
    QCheckBox* cbPrintEvents = nullptr;

    // Extended page: feature flags of the main settings file, one check box each.
    QToolButton* btSaveExtended = nullptr;

    // Misc page: terminal defaults.
    QToolButton* btSaveMisc = nullptr;
    QComboBox* cbColorThemeDefault = nullptr;
    QComboBox* cbEmergencyMenuDefault = nullptr;
    QListWidget* lwCodecsDefault = nullptr;
    QToolButton* btCodecUp = nullptr;
    QToolButton* btCodecDn = nullptr;
    QToolButton* btCodecsApply = nullptr;

    // Alarm scenarios and their paths.
    QToolButton* btAlarmAdd = nullptr;
    QToolButton* btAlarmClone = nullptr;
    QToolButton* btAlarmDel = nullptr;
    QListWidget* listAlarms = nullptr;
    QGroupBox* gbAlarmEdit = nullptr;
    QLineEdit* edAlarmName = nullptr;
    QToolButton* btAlarmButtonColor = nullptr;
    QToolButton* btAlarmButtonTextColor = nullptr;
    QComboBox* cbAlarmSignal = nullptr;
    QSpinBox* edAlarmSignalDur = nullptr;
    QToolButton* btAlarmSignalUpload = nullptr;
    QToolButton* btAlarmSignalPlay = nullptr;
    QToolButton* btAlarmSignalStop = nullptr;
    QComboBox* cbAlarmVoice = nullptr;
    QToolButton* btAlarmVoiceUpload = nullptr;
    QToolButton* btAlarmVoicePlay = nullptr;
    QToolButton* btAlarmVoiceStop = nullptr;
    QCheckBox* cbAlarmVoiceSelfPlay = nullptr;
    QListWidget* listAlarmPaths = nullptr;
    QToolButton* btAlarmListCheckAll = nullptr;
    QToolButton* btAlarmListCheckNone = nullptr;
    QToolButton* btAlarmExternalAdd = nullptr;
    QToolButton* btAlarmExternalDel = nullptr;
    QToolButton* btAlarmExternalAddResource = nullptr;
    QToolButton* btAlarmExternalAddSe = nullptr;
    QWidget* pAlarmExternal = nullptr;
    QLineEdit* edAlarmExternalName = nullptr;
    QLineEdit* edAlarmExternalAddress = nullptr;
    QLineEdit* edAlarmExternalCaller = nullptr;
    QCheckBox* cbAlarmExternalOption_SendServiceInfo = nullptr;
    QWidget* pAlarmPathParams = nullptr;
    QSpinBox* edAlarmPathRepeatCount = nullptr;
    QSpinBox* edAlarmPathConfirmTimeout = nullptr;

    // Emergency menu: addressees, scenarios, menus.
    QTabWidget* tabsEmergencyMenu = nullptr;
    QToolButton* btEMButtonAdd = nullptr;
    QToolButton* btEMButtonDel = nullptr;
    QListWidget* listEMButtons = nullptr;
    QGroupBox* gbEMButtonParams = nullptr;
    QPlainTextEdit* edEMBtnName = nullptr;
    QLineEdit* edEMBtnAddr = nullptr;
    QToolButton* btEMBtnAddr = nullptr;
    QToolButton* btEMScenarioAdd = nullptr;
    QToolButton* btEMScenarioDel = nullptr;
    QListWidget* listEMScenarios = nullptr;
    QGroupBox* gbEMScenarioParams = nullptr;
    QPlainTextEdit* edEMScnName = nullptr;
    QWidget* pEMScenarioEditorToolbar = nullptr;
    QComboBox* cbEMScnText_Style = nullptr;
    QComboBox* cbEMScnText_Size = nullptr;
    QToolButton* btEMScnText_Bold = nullptr;
    QToolButton* btEMScnText_Italic = nullptr;
    QToolButton* btEMScnText_Underline = nullptr;
    QToolButton* btEMScnText_Color = nullptr;
    QLabel* lEMScnText_ColorSwatch = nullptr;
    QToolButton* btEMScnText_AlignLeft = nullptr;
    QToolButton* btEMScnText_AlignCenter = nullptr;
    QToolButton* btEMScnText_AlignRight = nullptr;
    QToolButton* btEMScnText_AlignJustify = nullptr;
    QTextEdit* edEMScnText = nullptr;
    QGroupBox* gbEMScenarioButtons = nullptr;
    QListWidget* listEMScenarioButtons = nullptr;
    QToolButton* btEMScenarioButtonUp = nullptr;
    QToolButton* btEMScenarioButtonDn = nullptr;
    QLabel* lEMScenarioButtonsCount = nullptr;
    QToolButton* btEMScenarioButtonAdd = nullptr;
    QToolButton* btEMScenarioButtonDel = nullptr;
    QListWidget* listEMScenarioButtonsAvail = nullptr;
    QToolButton* btEMMenuAdd = nullptr;
    QToolButton* btEMMenuDel = nullptr;
    QListWidget* listEMMenus = nullptr;
    QGroupBox* gbEMMenuParams = nullptr;
    QLineEdit* edEMMenuName = nullptr;
    QListWidget* listEMMenuScenarios = nullptr;
    QToolButton* btEMMenuScenarioUp = nullptr;
    QToolButton* btEMMenuScenarioDn = nullptr;
    QLabel* lEMMenuScenariosCount = nullptr;
    QToolButton* btEMMenuScenarioAdd = nullptr;
    QToolButton* btEMMenuScenarioDel = nullptr;
    QListWidget* listEMMenuScenariosAvail = nullptr;

    // Terminal operators.
    QToolButton* btOperAdd = nullptr;
    QToolButton* btOperDel = nullptr;
    QToolButton* btOperEdit = nullptr;
    QTableWidget* tableOperators = nullptr;
    QGroupBox* gbOperatorEdit = nullptr;
    QLineEdit* edOperName = nullptr;
    QLineEdit* edOperLogin = nullptr;
    QLineEdit* edOperPwd = nullptr;
    QLineEdit* edOperPwd2 = nullptr;
    QWidget* pOperOptions = nullptr;
    QCheckBox* cbAllowTerminalReboot_2 = nullptr;
    QToolButton* btOperSave = nullptr;

    // Reserve groups.
    QToolButton* btReserveGroupAdd = nullptr;
    QToolButton* btReserveGroupDel = nullptr;
    QListWidget* listReserveGroups = nullptr;
    QGroupBox* gbReserveGroupParams = nullptr;
    QLineEdit* edReserveGroupName = nullptr;
    QListWidget* listReserveGroupContent = nullptr;
    QToolButton* btReserveUp = nullptr;
    QToolButton* btReserveDn = nullptr;
    QToolButton* btReserveMoveToGroup = nullptr;
    QToolButton* btReserveMoveToFree = nullptr;
    QListWidget* listReserveGroupAvailable = nullptr;

    // Database profile list.
    QToolButton* btDBListAdd = nullptr;
    QLabel* label_17 = nullptr;
    QToolButton* btDBListApply = nullptr;
    QToolButton* btDBListCancel = nullptr;
    QTableWidget* tableDBConf = nullptr;
};

// The image of the resources, or the style's standard icon where the image is not there.
QIcon setupIcon(const char* path, int fallback);
// A tool button with icon, text beside it and a minimum size, as the pages' tool bars use.
QToolButton* makeSetupToolButton(QWidget* parent, const char* objectName, const QString& text, const char* icon,
                                 int minWidth = 0, int minHeight = 28, int fallbackIcon = -1);
// A page with a tool bar row (returned through toolbar) above a panel that takes the height.
QWidget* makeSetupPage(const char* objectName, const char* toolbarName, QWidget** toolbar);
// A page's tool row: its buttons side by side in one grid row, then a spacer.
QWidget* makeSetupToolbar(QWidget* page, const char* objectName);
void addSetupToolbarButton(QWidget* toolbar, QWidget* button);
void closeSetupToolbar(QWidget* toolbar);
// The sunken horizontal line under a page's tool bar row.
void addSetupToolbarLine(QWidget* page, const char* objectName);
