/*
 * Gives the window direct access to its widgets through plain pointers that setupUi fills in; the
 * window's parent tree owns the widgets, and this class deletes nothing.
 */
#pragma once

class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;

// The broadcaster's widget tree, built in code with the object names its slots bind to.
class MediaBroadcasterForm
{
public:
    // Call it before reading any member: the pointers have no initial values, and setupUi assigns
    // every one of them.
    void setupUi(QWidget* window);

    // pSelect points to a QGroupBox, kept as its QWidget base. The three tab pages belong to the
    // tab widget once they are added to it.
    QWidget *pTable, *pSelect, *pList, *tabBroadcasts, *tabPlaylists, *tabStorage;
    QToolButton *btAdd, *btDel, *btBroadcastAdd, *btBroadcastDel;
    QWidget *pBroadcasts, *scrollBroadcastsContents;
    QScrollArea* scrollBroadcasts;
    QTabWidget* tabs;
    QToolButton *btPlaylistCreate, *btPlaylistDelete, *btPlaylistCopy;
    QListWidget *lwStorage, *lwPlaylist;
    QWidget *pToolbarPlaylist, *pToolbarPlaylist2;
    QToolButton *btFileAdd, *btFileDel, *btFilePlay, *btFileStop, *btFilePlayAll, *btGenerator, *btGeneratorPlay;
    QLabel* lGenerator;
    QToolButton *btFileUp, *btFileDn;
    QToolButton *btFilesImport, *btFilesDel;
    QComboBox* cbFilesSort;
    QListView* lvStorage;
    QWidget *pFilesInfo, *pFilesSelect;
    QLabel *lFilesInfo_Date, *lFilesInfo_Size, *lFilesInfo_Length, *lFilesInfo_Name, *lFilesSelected;
    QToolButton *btFilesReturnToPlaylist, *btFilesAddToPlaylist;
    QWidget* pLog;
    QToolButton *btLogPause, *btLogPrefilter, *btLogClear, *btLog;
    QPlainTextEdit* edLog;
    QFrame* lineLog;
    QWidget* pToolbarBottom;
    QLabel* lServerInfo;
    QPushButton *btMinimize, *btClose;
};
