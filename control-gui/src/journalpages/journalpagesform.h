#pragma once

#include <QtGlobal>

class CheckComboBox;
class QDateEdit;
class QGraphicsView;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QTableView;
class QTimeEdit;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;
class Ui_MainWindow;

// The widgets of one journal page that the journal code reads and writes.
struct JournalPageWidgets
{
    QWidget* page = nullptr;
    QGroupBox* filterBox = nullptr;
    QLabel* startLabel = nullptr;
    QLabel* endLabel = nullptr;
    QDateEdit* startDate = nullptr;
    QTimeEdit* startTime = nullptr;
    QDateEdit* endDate = nullptr;
    QTimeEdit* endTime = nullptr;
    QToolButton* apply = nullptr;
    QToolButton* reset = nullptr;
    QToolButton* refresh = nullptr;
    QToolButton* cleanup = nullptr;
    QToolButton* filterToggle = nullptr;
    QToolButton* exportButton = nullptr;
    QToolButton* printButton = nullptr;
    QTableView* table = nullptr;
    QWidget* counterBar = nullptr;
    QLabel* totalLabel = nullptr;
};

// The six journal and statistics pages of the main window form, built into the empty pages of
// Ui_MainWindow. Object names are those the journal code and the print/export patterns look for.
class JournalPagesForm
{
public:
    void setupUi(Ui_MainWindow* form);

    JournalPageWidgets log, stat, logins, actions, sao, statistics;

    // tbLog
    CheckComboBox* cbEventFilterSeverity = nullptr;
    CheckComboBox* cbEventFilterSeType = nullptr;
    CheckComboBox* cbEventFilterSeId = nullptr;
    QLabel* lEventFilterSeverity = nullptr;
    QLabel* lEventFilterSeType = nullptr;
    QLabel* lEventFilterSeId = nullptr;
    QGroupBox* gbEventInfo = nullptr;
    QLabel* lEventTime = nullptr;
    QLabel* lEventSeverity = nullptr;
    QLabel* lEventSender = nullptr;
    QLabel* lEventSource = nullptr;
    QLabel* lEventUser = nullptr;
    QPlainTextEdit* edEventDesc = nullptr;
    QToolButton* logCounters[5] = {}; // status 4, 3, 2, 1, 0

    // tbStats
    CheckComboBox* cbEventFilterSeId_Stat = nullptr;
    CheckComboBox* cbEventFilterSeverity_Stat = nullptr;
    QLabel* lEventFilterSeId_Stat = nullptr;
    QLabel* lEventFilterSeverity_Stat = nullptr;
    QSplitter* splitterEventLog_Stat = nullptr;
    QGroupBox* gbEventInfo_Stat = nullptr;
    QTreeWidget* tableStatsByChannel = nullptr;
    // By kind: RadioOut (1), RadioIn (9), CallOut (0), CallOutInd (4), CallIn (2), CallInInd (6).
    QToolButton* btEventCount_StatRadioOut = nullptr;
    QToolButton* btEventCount_StatRadioIn = nullptr;
    QToolButton* btEventCount_StatCallOut = nullptr;
    QToolButton* btEventCount_StatCallOutInd = nullptr;
    QToolButton* btEventCount_StatCallIn = nullptr;
    QToolButton* btEventCount_StatCallInInd = nullptr;

    // tbOperatorActions
    CheckComboBox* cbEventFilterSeId_Actions = nullptr;
    CheckComboBox* cbEventFilterSeverity_Actions = nullptr;
    QLabel* lEventFilterSeId_Actions = nullptr;
    QLabel* lEventFilterSeverity_Actions = nullptr;
    QTreeWidget* tableStatsByChannel_2 = nullptr;
    // The call counters of its counter bar, in the order of the call statistics page's.
    QToolButton* btEventCount_StatRadioOut_2 = nullptr;
    QToolButton* btEventCount_StatRadioIn_2 = nullptr;
    QToolButton* btEventCount_StatCallOut_2 = nullptr;
    QToolButton* btEventCount_StatCallOutInd_2 = nullptr;
    QToolButton* btEventCount_StatCallIn_2 = nullptr;
    QToolButton* btEventCount_StatCallInInd_2 = nullptr;

    // tbSao
    QTableView* tableEventLog_AlarmPaths = nullptr;

    // tbStatistics
    QSpinBox* edEventFilterRowCount_Statistics = nullptr;
    CheckComboBox* cbEventFilterSeverity_Statistics = nullptr;
    QLabel* lEventFilterSeverity_2 = nullptr;
    QLabel* lEventTime_2 = nullptr;
    QLabel* lEventSeverity_2 = nullptr;
    QLabel* lEventSender_2 = nullptr;
    QLabel* lEventSource_2 = nullptr;
    QLabel* lEventUser_2 = nullptr;
    QPlainTextEdit* edEventDesc_2 = nullptr;
    QTreeView* treeStatSE = nullptr;
    QTreeView* treeStatSEGeo = nullptr;
    QGraphicsView* graphicsView = nullptr;
    QToolButton* statisticsCounters[5] = {}; // status 4, 3, 2, 1, 0
};
