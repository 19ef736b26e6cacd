#pragma once

class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
class ClickableLabel;

// The prober window's widgets, built in code under the dialog; the members bear the widgets'
// object names.
struct ProberForm
{
    void setupUi(QDialog* dialog);

    QSplitter* splitterMain;
    QWidget* pTree;
    QToolButton* btExpandAll;
    QToolButton* btExpandNone;
    QTreeWidget* treeSE;
    QWidget* pTable;
    QLabel* lSeName;
    QGroupBox* pSelect;
    QToolButton* btAdd;
    QToolButton* btDel;
    QToolButton* btPCM;
    QToolButton* btPlay;
    QTableWidget* tableSessions;
    QWidget* pHostControl;
    QStackedWidget* stackHostControl;
    QWidget* pageHostEmpty;
    QWidget* pageHostP1;
    QWidget* pageHostACP;
    QGroupBox* gbP1InspectionMode;
    QToolButton* btP1InspectionMode0;
    QToolButton* btP1InspectionMode1;
    QToolButton* btP1InspectionMode2;
    QGroupBox* gbP1Audio;
    QPushButton* btMicrophoneP1;
    QToolButton* btP1TestL0;
    QWidget* pP1Sessions;
    QToolButton* btP1GetSessions;
    QListWidget* lwP1Sessions;
    QTabWidget* tabsACP;
    QToolButton* btBlockFC;
    QToolButton* btUnblockFC;
    QToolButton* btListenFC;
    QToolButton* btControlFC;
    QTableWidget* lwACPRadios;
    QToolButton* btBlockAK;
    QToolButton* btUnblockAK;
    QToolButton* btListenAK;
    QToolButton* btControlAK;
    QToolButton* btIncomingDisconnect;
    QTableWidget* lwACPGgs;
    QComboBox* cbACPAKMediaType;
    QComboBox* cbACPAKServiceMode;
    QLineEdit* edACPAKCalled;
    QLineEdit* edACPAKCaller;
    QTableWidget* lwACPTrunks;
    QListWidget* lwACPTimeslots;
    QWidget* pACPTimeslotFuncs;
    QToolButton* btBlockTS;
    QToolButton* btUnblockTS;
    QToolButton* btListenTS;
    QComboBox* cbACPTSMediaType;
    QComboBox* cbACPTSServiceMode;
    QLineEdit* edACPTSCalled;
    QLineEdit* edACPTSCaller;
    QWidget* pTrunks0;
    QListWidget* lwACPTrunks0;
    QListWidget* lwACPBoards;
    QWidget* pTestTerm;
    QLineEdit* edACPCaller;
    QLineEdit* edACPCalled;
    QToolButton* btACPGoTerm;
    QToolButton* btLogPause;
    QToolButton* btLogPrefilter;
    QToolButton* btLogClear;
    QToolButton* btLog;
    QPlainTextEdit* edLog;
    QWidget* pToolbarBottom;
    QLabel* lServerInfo;
    ClickableLabel* lAudioSpeaker;
    ClickableLabel* lAudioMicrophone;
    ClickableLabel* lAudioVolume;
    QProgressBar* progressBar;
    QPushButton* btSelect;
    QPushButton* btClose;
};

// The prober's log panes (the console's and a channel monitor's): bounded height, a fixed-pitch
// font without smoothing, no wrapping, read-only.
void shapeProberLogPane(QPlainTextEdit* log);
