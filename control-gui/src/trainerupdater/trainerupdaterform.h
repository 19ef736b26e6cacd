#pragma once

class QDialog;
class QFrame;
class QGroupBox;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The trainer updater's fixed widgets. Object names are interface: the dialog finds its widgets,
// stores settings and binds its "on_<object>_<signal>" slots by them.
class Ui_TrainerUpdater
{
public:
    QWidget* pSwitcher;
    QPushButton* btTrainerModeAutonom;
    QPushButton* btTrainerModeComplex;
    QPushButton* btTrainerConfig;
    QStackedWidget* pages;
    QWidget* page0;
    QWidget* wAutonomToolbar;
    QSpinBox* edAutonomCfgCount;
    QScrollArea* scrollerAutonom;
    QWidget* scrollerWidgetAutonom;
    QPushButton* btDummy2;
    QListWidget* lwLogAutonom;
    QWidget* page1;
    QWidget* wComplexToolbar;
    QSpinBox* edComplexCfgCount;
    QScrollArea* scrollerComplex;
    QWidget* scrollerWidgetComplex;
    QPushButton* btDummy;
    QListWidget* lwLogComplex;
    QWidget* page2;
    QGroupBox* groupBox;
    QFrame* frameButtons2;
    QToolButton* btConnAdd;
    QToolButton* btConnDel;
    QTableView* tableConns;
    QWidget* wButtons;
    QPushButton* btConfigLoad;
    QPushButton* btConfigSave;
    QPushButton* btUpload;
    QPushButton* btClose;

    void setupUi(QDialog* dialog);
};
