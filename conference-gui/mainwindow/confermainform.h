#pragma once

#include "mainwindow/terminalmainform.h"

class QFrame;
class QScrollArea;
class QTableWidget;
class QSpacerItem;

// The conference window's fixed form: top strip with three tool pages, the conference area
// (sources, queue with the conference editor, conference list), the right column and the
// bottom bar with clock and indicators. The members of the terminal form that this frame
// lacks live on in a hidden container so the shared window code can rely on them.
class Ui_ConferMain : public Ui_TerminalMain
{
public:
    QGridLayout* gridLayout_9;
    QVBoxLayout* verticalLayout_8;
    QHBoxLayout* horizontalLayout_4;
    QWidget* pSources;
    QGridLayout* gridLayout_src;
    QWidget* pListScroll_3;
    QGridLayout* gridLayout_11;
    QPushButton* btSourcesDn;
    QPushButton* btSourcesUp;
    QPushButton* btSourcesGroupHome;
    QWidget* pSourceGroupSwitcher;
    QHBoxLayout* horizontalLayout_7;
    QPushButton* btSourcesGroupUp;
    QLabel* lSourceGroupName;
    QPushButton* btSourcesGroupDn;
    QWidget* pWorks;
    QVBoxLayout* verticalLayout;
    QWidget* pQueue;
    QGridLayout* gridLayout_queue;
    QScrollArea* queueScrollArea;
    QWidget* scrollAreaWidgetContents;
    QVBoxLayout* verticalLayout_2;
    QLabel* lQueueEmpty;
    QWidget* pConfEdit;
    QGridLayout* gridLayout_5;
    QWidget* pConfEditToolbar;
    QHBoxLayout* horizontalLayout_5;
    QPushButton* btConfCreate;
    QPushButton* btConfLeave;
    QPushButton* btConfTerminate;
    QWidget* pConfContents;
    QGridLayout* gridLayout_7;
    QTableWidget* tableConfContents;
    QWidget* pListScroll_2;
    QGridLayout* gridLayout_6;
    QPushButton* btConfContUp;
    QPushButton* btConfContDn;
    QWidget* pConfs;
    QGridLayout* gridLayout_3;
    QWidget* pConfList;
    QGridLayout* gridLayout_8;
    QTableWidget* tableConfList;
    QWidget* pListScroll;
    QGridLayout* gridLayout_4;
    QPushButton* btConfListUp;
    QPushButton* btConfListDn;
    QFrame* line_3;
    QGridLayout* gridLayout_10;
    QWidget* pClock;
    QHBoxLayout* horizontalLayout_6;
    // Terminal-form widgets without a place in this frame; never shown.
    QWidget* terminalOnly;

    void setupUi(QMainWindow* window) override;
    void retranslateUi(QMainWindow* window) override;
};

namespace Ui {
class ConferMain : public Ui_ConferMain
{
};
} // namespace Ui
