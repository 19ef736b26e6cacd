/*
 * Builds the widget tree of the media broadcaster window and stores the pointers in
 * MediaBroadcasterForm. Small local helpers create, name and translate widgets; setupUi uses them
 * to lay out three tab pages, the log strip with its text, and the bottom bar. Pages are made
 * without a parent and join the tree when added to the tab widget. The object names matter to
 * behaviour: the last step binds the window's slots through them, so it has to follow all
 * construction.
 */
#include "mediabroadcasterform.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The form is no QObject and has no tr() of its own, so texts are looked up under the
// "MediaBroadcaster" context. A source string the loaded translations lack there comes back
// unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("MediaBroadcaster", text);
}

// The form's picture, or the style's icon of the same meaning where the resources lack it.
QIcon formIcon(const char* path, QStyle::StandardPixmap fallback)
{
    const QString name = QLatin1String(path);
    // Loading the picture is the test: a null pixmap means the resource is absent or unreadable,
    // while a QIcon made from a missing file need not report itself null.
    return QPixmap(name).isNull() ? QApplication::style()->standardIcon(fallback) : QIcon(name);
}

// Returns the object in its own type, so one expression can create, name and store it;
// setObjectName() itself returns nothing. It serves layouts as well as widgets.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// tip and text are untranslated source strings and may be null: without tip no tooltip is set,
// without text the button shows only its icon. Minimum and maximum height are both 34, which fixes
// the height; callers that lower the minimum to 32 afterwards get a button 32 to 34 pixels high.
QToolButton* toolButton(QWidget* parent, const char* name, const QIcon& icon, const char* tip = nullptr,
                        const char* text = nullptr)
{
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(34, 34);
    button->setMaximumHeight(34);
    button->setAutoRaise(true);
    if (tip)
        button->setToolTip(tr(tip));
    if (text) {
        button->setText(tr(text));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

QFrame* vline(QWidget* parent, const char* name)
{
    auto* line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Passing bar to the constructor installs the layout on it, so a bar can go through here once; Qt
// refuses a second layout on the same widget.
QHBoxLayout* toolbarLayout(QWidget* bar, const char* name)
{
    auto* layout = named(new QHBoxLayout(bar), name);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 2, 0, 0);
    return layout;
}

} // namespace

// Expects a window that has no layout yet. The outer grid gets the table with tabs and log in row
// 0, a line in row 1 and the bottom bar in row 2. Every widget ends up below the window in the
// parent tree, which deletes it with the window.
void MediaBroadcasterForm::setupUi(QWidget* window)
{
    // A name the caller has already set is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MediaBroadcaster"));
    window->resize(801, 636);
    const QIcon add = formIcon(":/images/add.png", QStyle::SP_FileDialogNewFolder);
    const QIcon del = formIcon(":/images/delete_red.png", QStyle::SP_TrashIcon);
    auto* grid = named(new QGridLayout(window), "gridLayout");

    pTable = named(new QWidget(window), "pTable");
    auto* tableLayout = named(new QVBoxLayout(pTable), "verticalLayout");
    tableLayout->setSpacing(4);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto* selectBox = named(new QGroupBox(tr("Управление"), pTable), "pSelect");
    selectBox->setFlat(true);
    pSelect = selectBox;
    auto* selectLayout = named(new QVBoxLayout(pSelect), "verticalLayout_5");
    selectLayout->setContentsMargins(0, 2, 0, 0);
    auto* toolbarList = named(new QWidget(pSelect), "pToolbarList");
    auto* toolbarListLayout = toolbarLayout(toolbarList, "horizontalLayout_2");
    btAdd = toolButton(toolbarList, "btAdd", add);
    btDel = toolButton(toolbarList, "btDel", del);
    btAdd->setMinimumSize(32, 32);
    btDel->setMinimumSize(32, 32);
    // As in every toolbar of the window, a line keeps deleting apart from adding.
    toolbarListLayout->addWidget(btAdd);
    toolbarListLayout->addWidget(vline(toolbarList, "line_6"));
    toolbarListLayout->addWidget(btDel);
    toolbarListLayout->addStretch();
    selectLayout->addWidget(toolbarList);
    tableLayout->addWidget(pSelect);

    pList = named(new QWidget(pTable), "pList");
    pList->setMinimumHeight(240);
    auto* listLayout = named(new QGridLayout(pList), "gridLayout_2");
    listLayout->setContentsMargins(0, 0, 0, 0);
    tabs = named(new QTabWidget(pList), "tabs");
    listLayout->addWidget(tabs, 0, 0);
    // Only the tab area has a stretch factor in this column, so extra window height goes to it and
    // not to the strips around it.
    tableLayout->addWidget(pList, 1);

    // Page 0: broadcasts.
    tabBroadcasts = named(new QWidget(), "tabBroadcasts");
    auto* bLayout = named(new QGridLayout(tabBroadcasts), "gridLayout_6");
    bLayout->setSpacing(4);
    bLayout->setContentsMargins(2, 2, 2, 2);
    auto* bToolbar = named(new QWidget(tabBroadcasts), "pToolbarList_2");
    auto* bToolbarLayout = toolbarLayout(bToolbar, "horizontalLayout_6");
    btBroadcastAdd = toolButton(bToolbar, "btBroadcastAdd", add, nullptr, "Новая");
    btBroadcastDel = toolButton(bToolbar, "btBroadcastDel", del);
    bToolbarLayout->addWidget(btBroadcastAdd);
    bToolbarLayout->addWidget(vline(bToolbar, "line_5"));
    bToolbarLayout->addWidget(btBroadcastDel);
    bToolbarLayout->addStretch();
    bLayout->addWidget(bToolbar, 0, 0);
    pBroadcasts = named(new QWidget(tabBroadcasts), "pBroadcasts");
    auto* pbLayout = named(new QGridLayout(pBroadcasts), "gridLayout_5");
    pbLayout->setSpacing(0);
    pbLayout->setContentsMargins(0, 0, 0, 0);
    scrollBroadcasts = named(new QScrollArea(pBroadcasts), "scrollBroadcasts");
    // Resizable contents are stretched to the viewport, so the white background set below covers
    // the whole area even when little is in it.
    scrollBroadcasts->setWidgetResizable(true);
    scrollBroadcastsContents = named(new QWidget(), "scrollBroadcastsContents");
    // The #name selector limits the colour to this one widget; a rule without a selector would
    // also reach its children. The selector and the object name have to change together.
    scrollBroadcastsContents->setStyleSheet(
        QStringLiteral("#scrollBroadcastsContents {\n\tbackground-color: rgb(255, 255, 255);\n}"));
    scrollBroadcasts->setWidget(scrollBroadcastsContents);
    pbLayout->addWidget(scrollBroadcasts, 0, 0);
    bLayout->addWidget(pBroadcasts, 1, 0);
    bLayout->setRowStretch(1, 1);
    // addTab() makes the tab widget the page's parent and gives it the next index. The order of
    // the three addTab() calls therefore sets the number that on_tabs_currentChanged receives: 0
    // here, 1 for playlists, 2 for files.
    tabs->addTab(tabBroadcasts, tr("Трансляции"));

    // Page 1: playlists.
    tabPlaylists = named(new QWidget(), "tabPlaylists");
    auto* pLayout = named(new QGridLayout(tabPlaylists), "gridLayout_3");
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(2, 2, 2, 2);
    auto* storageBar = named(new QWidget(tabPlaylists), "pToolbarStorage");
    auto* storageBarLayout = toolbarLayout(storageBar, "horizontalLayout_3");
    btPlaylistCreate = toolButton(storageBar, "btPlaylistCreate", add, "Новый плейлист");
    btPlaylistDelete = toolButton(storageBar, "btPlaylistDelete", del, "Удалить плейлист");
    btPlaylistCopy = toolButton(storageBar, "btPlaylistCopy", formIcon(":/images/geoitem.png", QStyle::SP_FileIcon),
                                "Копировать плейлист");
    storageBarLayout->addWidget(btPlaylistCreate);
    storageBarLayout->addWidget(vline(storageBar, "line_4"));
    storageBarLayout->addWidget(btPlaylistDelete);
    storageBarLayout->addWidget(btPlaylistCopy);
    storageBarLayout->addStretch();
    pLayout->addWidget(storageBar, 0, 0);
    lwStorage = named(new QListWidget(tabPlaylists), "lwStorage");
    lwStorage->setMinimumWidth(200);
    // A double click opens an editor only on items with Qt::ItemIsEditable, which a
    // QListWidgetItem lacks by default. The code that fills the list decides by that flag which
    // rows can be renamed.
    lwStorage->setEditTriggers(QAbstractItemView::DoubleClicked);
    lwStorage->setSelectionBehavior(QAbstractItemView::SelectRows);
    lwStorage->setIconSize(QSize(24, 24));
    // The view measures one item and reuses the size, so all rows must have the same height.
    lwStorage->setUniformItemSizes(true);
    pLayout->addWidget(lwStorage, 1, 0);
    pToolbarPlaylist = named(new QWidget(tabPlaylists), "pToolbarPlaylist");
    auto* plBarLayout = toolbarLayout(pToolbarPlaylist, "horizontalLayout_5");
    btFileAdd = toolButton(pToolbarPlaylist, "btFileAdd", add, "Добавить файл в плейлист");
    btFileDel = toolButton(pToolbarPlaylist, "btFileDel", del, "Удалить файл из плейлиста");
    btFilePlay = toolButton(pToolbarPlaylist, "btFilePlay", formIcon(":/images/voice_play.png", QStyle::SP_MediaPlay),
                            "Воспроизвести выбранный");
    btFileStop = toolButton(pToolbarPlaylist, "btFileStop", formIcon(":/images/voice_stop.png", QStyle::SP_MediaStop),
                            "Остановить воспроизведение");
    btFilePlayAll = toolButton(pToolbarPlaylist, "btFilePlayAll", formIcon(":/images/voice_play_all.png", QStyle::SP_MediaSeekForward),
                               "Воспроизвести все");
    // The button stays down after a click until something unchecks it.
    btFilePlayAll->setCheckable(true);
    // This label and the two buttons after it are created visible; setupUi does not hide them.
    lGenerator = named(new QLabel(tr("Тест:"), pToolbarPlaylist), "lGenerator");
    btGenerator = toolButton(pToolbarPlaylist, "btGenerator", formIcon(":/images/vexa/recorder.png", QStyle::SP_MediaVolume));
    btGenerator->setCheckable(true);
    btGeneratorPlay = toolButton(pToolbarPlaylist, "btGeneratorPlay", formIcon(":/images/start.png", QStyle::SP_MediaPlay));
    btGeneratorPlay->setCheckable(true);
    plBarLayout->addWidget(btFileAdd);
    plBarLayout->addWidget(btFileDel);
    plBarLayout->addWidget(vline(pToolbarPlaylist, "line_2"));
    plBarLayout->addWidget(btFilePlay);
    plBarLayout->addWidget(btFileStop);
    plBarLayout->addWidget(btFilePlayAll);
    plBarLayout->addStretch();
    plBarLayout->addWidget(lGenerator);
    plBarLayout->addWidget(btGenerator);
    plBarLayout->addWidget(btGeneratorPlay);
    // lwStorage fills column 0, the playlist and its toolbar span columns 1 and 2, and the order
    // buttons take column 3. Only column 2 has a stretch factor, so spare width goes to the
    // playlist.
    pLayout->addWidget(pToolbarPlaylist, 0, 1, 1, 2);
    lwPlaylist = named(new QListWidget(tabPlaylists), "lwPlaylist");
    lwPlaylist->setMinimumWidth(200);
    lwPlaylist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwPlaylist->setDragEnabled(true);
    // InternalMove with the move action makes drag and drop a pure reorder: rows change place
    // inside the list and drops from elsewhere are refused. With extended selection several rows
    // can travel in one drag.
    lwPlaylist->setDragDropMode(QAbstractItemView::InternalMove);
    lwPlaylist->setDefaultDropAction(Qt::MoveAction);
    lwPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lwPlaylist->setSelectionBehavior(QAbstractItemView::SelectRows);
    lwPlaylist->setIconSize(QSize(24, 24));
    lwPlaylist->setUniformItemSizes(true);
    pLayout->addWidget(lwPlaylist, 1, 1, 1, 2);
    pToolbarPlaylist2 = named(new QWidget(tabPlaylists), "pToolbarPlaylist2");
    pToolbarPlaylist2->setFixedWidth(32);
    auto* orderLayout = named(new QVBoxLayout(pToolbarPlaylist2), "verticalLayout_2");
    orderLayout->setContentsMargins(0, 0, 0, 0);
    // MediaBroadcaster declares no on_btFileUp_clicked or on_btFileDn_clicked, so the binding at
    // the end leaves both order buttons unconnected. A handler such as fileMove_clicked needs an
    // explicit connect().
    btFileUp = named(new QToolButton(pToolbarPlaylist2), "btFileUp");
    btFileUp->setIcon(formIcon(":/images/arrowshapes.up-arrow.png", QStyle::SP_ArrowUp));
    btFileUp->setMinimumSize(30, 30);
    // Held down, the button keeps emitting clicked(), with the first repeat after 200 ms, so one
    // press can cause several moves.
    btFileUp->setAutoRepeat(true);
    btFileUp->setAutoRepeatDelay(200);
    btFileUp->setAutoRaise(true);
    btFileDn = named(new QToolButton(pToolbarPlaylist2), "btFileDn");
    btFileDn->setIcon(formIcon(":/images/arrowshapes.down-arrow.png", QStyle::SP_ArrowDown));
    btFileDn->setMinimumSize(30, 30);
    btFileDn->setAutoRepeatDelay(200);
    btFileDn->setAutoRaise(true);
    orderLayout->addWidget(btFileUp);
    orderLayout->addWidget(btFileDn);
    orderLayout->addStretch();
    pLayout->addWidget(pToolbarPlaylist2, 1, 3);
    pLayout->setRowStretch(1, 1);
    pLayout->setColumnStretch(2, 1);
    tabs->addTab(tabPlaylists, tr("Плейлисты"));

    // Page 2: sound files.
    tabStorage = named(new QWidget(), "tabStorage");
    auto* sLayout = named(new QGridLayout(tabStorage), "gridLayout_4");
    sLayout->setSpacing(4);
    sLayout->setContentsMargins(2, 2, 2, 2);
    auto* filesBar = named(new QWidget(tabStorage), "pToolbarFiles");
    auto* filesBarLayout = toolbarLayout(filesBar, "horizontalLayout_7");
    btFilesImport = toolButton(filesBar, "btFilesImport", formIcon(":/images/upload.png", QStyle::SP_DialogOpenButton), nullptr, "Импорт");
    btFilesDel = toolButton(filesBar, "btFilesDel", del);
    // The combo starts empty: no sort choices are added in setupUi.
    cbFilesSort = named(new QComboBox(filesBar), "cbFilesSort");
    cbFilesSort->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    filesBarLayout->addWidget(btFilesImport);
    filesBarLayout->addWidget(vline(filesBar, "line_3"));
    filesBarLayout->addWidget(btFilesDel);
    filesBarLayout->addStretch();
    filesBarLayout->addWidget(named(new QLabel(tr("Сортировка"), filesBar), "label_6"));
    filesBarLayout->addWidget(cbFilesSort);
    sLayout->addWidget(filesBar, 0, 0);
    lvStorage = named(new QListView(tabStorage), "lvStorage");
    lvStorage->setEditTriggers(QAbstractItemView::DoubleClicked);
    lvStorage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvStorage->setMovement(QListView::Static);
    // Top to bottom flow with wrapping fills one column and then starts the next beside it: with
    // room for 10 rows, 25 files give columns of 10, 10 and 5.
    lvStorage->setFlow(QListView::TopToBottom);
    lvStorage->setWrapping(true);
    // Adjust repeats the layout when the view is resized; the default would keep the old column
    // breaks.
    lvStorage->setResizeMode(QListView::Adjust);
    // Batched layout places items in portions and returns to the event loop in between, so a large
    // store does not freeze the window. Item positions may therefore not be final right after the
    // model is filled.
    lvStorage->setLayoutMode(QListView::Batched);
    lvStorage->setViewMode(QListView::ListMode);
    sLayout->addWidget(lvStorage, 1, 0);
    pFilesInfo = named(new QWidget(tabStorage), "pFilesInfo");
    // The labels start empty; the minimum height keeps the strip from collapsing while they have
    // no text.
    pFilesInfo->setMinimumHeight(23);
    auto* infoLayout = named(new QHBoxLayout(pFilesInfo), "horizontalLayout_9");
    infoLayout->setContentsMargins(0, 0, 0, 0);
    // pFilesInfo is read through this when the lambda runs, so it has to be assigned before the
    // first call.
    auto infoLabel = [this](const char* name, int minWidth, bool centred) {
        auto* label = named(new QLabel(pFilesInfo), name);
        label->setMinimumWidth(minWidth);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    lFilesInfo_Date = infoLabel("lFilesInfo_Date", 150, true);
    lFilesInfo_Size = infoLabel("lFilesInfo_Size", 100, true);
    lFilesInfo_Length = infoLabel("lFilesInfo_Length", 100, true);
    lFilesInfo_Name = infoLabel("lFilesInfo_Name", 80, false);
    lFilesInfo_Name->setIndent(20);
    for (QLabel* label : {lFilesInfo_Date, lFilesInfo_Size, lFilesInfo_Length, lFilesInfo_Name})
        infoLayout->addWidget(label);
    // Index 3 is the place of lFilesInfo_Name in the loop above; a label inserted before it shifts
    // that index. The other three keep at least 150 + 100 + 100 = 350 pixels and the name takes
    // the rest.
    infoLayout->setStretch(3, 1);
    sLayout->addWidget(pFilesInfo, 2, 0);
    pFilesSelect = named(new QWidget(tabStorage), "pFilesSelect");
    pFilesSelect->setFixedHeight(40);
    auto* selLayout = named(new QHBoxLayout(pFilesSelect), "horizontalLayout_8");
    selLayout->setContentsMargins(2, 2, 2, 2);
    btFilesReturnToPlaylist = toolButton(pFilesSelect, "btFilesReturnToPlaylist",
                                         formIcon(":/images/return.png", QStyle::SP_ArrowBack), nullptr, "Вернуться");
    btFilesAddToPlaylist = toolButton(pFilesSelect, "btFilesAddToPlaylist",
                                      formIcon(":/images/accept_list.png", QStyle::SP_DialogApplyButton), nullptr,
                                      "Добавить выбранные файлы в плейлист");
    btFilesReturnToPlaylist->setMinimumSize(32, 32);
    btFilesAddToPlaylist->setMinimumSize(32, 32);
    // font() gives a copy, so the weight takes effect only when the copy is set back. Starting
    // from the button's own font keeps its family and size.
    QFont bold = btFilesAddToPlaylist->font();
    bold.setWeight(75);
    btFilesAddToPlaylist->setFont(bold);
    lFilesSelected = named(new QLabel(pFilesSelect), "lFilesSelected");
    // A text containing "<b>" is shown literally; the default format would detect it as markup.
    lFilesSelected->setTextFormat(Qt::PlainText);
    lFilesSelected->setWordWrap(true);
    lFilesSelected->setTextInteractionFlags(Qt::NoTextInteraction);
    selLayout->addWidget(btFilesReturnToPlaylist);
    selLayout->addWidget(btFilesAddToPlaylist);
    selLayout->addWidget(lFilesSelected, 1);
    sLayout->addWidget(pFilesSelect, 3, 0);
    sLayout->setRowStretch(1, 1);
    tabs->addTab(tabStorage, tr("Файлы"));

    // Log strip and log text.
    pLog = named(new QWidget(pTable), "pLog");
    auto* logLayout = named(new QHBoxLayout(pLog), "horizontalLayout_4");
    logLayout->setContentsMargins(0, 0, 0, 0);
    // icon is a resource path and is passed on as it is, while tip and text are translated in
    // toolButton.
    auto logButton = [this](const char* name, const char* icon, QStyle::StandardPixmap fallback, const char* tip,
                            const char* text) {
        auto* button = toolButton(pLog, name, formIcon(icon, fallback), tip, text);
        button->setMinimumSize(32, 32);
        return button;
    };
    btLogPause = logButton("btLogPause", ":/images/reserve_on.png", QStyle::SP_MediaPause, nullptr, "Пауза");
    btLogPause->setCheckable(true);
    btLogPrefilter = logButton("btLogPrefilter", ":/images/filter_off.png", QStyle::SP_FileDialogDetailedView, "Не выводить некоторые массовые сообщения",
                               nullptr);
    btLogPrefilter->setCheckable(true);
    btLogClear = logButton("btLogClear", ":/images/edit-rename.png", QStyle::SP_DialogResetButton, "Очистить", nullptr);
    btLog = logButton("btLog", ":/images/search.png", QStyle::SP_FileDialogContentsView, nullptr, nullptr);
    btLog->setCheckable(true);
    logLayout->addWidget(btLogPause);
    logLayout->addWidget(btLogPrefilter);
    logLayout->addWidget(btLogClear);
    logLayout->addStretch();
    logLayout->addWidget(btLog);
    tableLayout->addWidget(pLog);
    // The text view is a sibling of pLog, not its child, so hiding either one leaves the other
    // visible.
    edLog = named(new QPlainTextEdit(pTable), "edLog");
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleStrategy(QFont::NoAntialias);
    edLog->setFont(mono);
    // Scroll bars that are always on keep the text area the same size when the first long line
    // arrives, since lines do not wrap.
    edLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without undo the document keeps no history of the lines added, which would otherwise grow
    // with the log.
    edLog->setUndoRedoEnabled(false);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    edLog->setReadOnly(true);
    edLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An explicit minimum overrides the height the Fixed policy takes from the size hint, so the
    // log can shrink to 50 pixels in a low window.
    edLog->setMinimumHeight(50);
    edLog->setMaximumHeight(500);
    tableLayout->addWidget(edLog);
    grid->addWidget(pTable, 0, 0);

    lineLog = named(new QFrame(window), "lineLog");
    lineLog->setFrameShape(QFrame::HLine);
    lineLog->setFrameShadow(QFrame::Sunken);
    grid->addWidget(lineLog, 1, 0);

    pToolbarBottom = named(new QWidget(window), "pToolbarBottom");
    // The sheet applies to push buttons inside this bar and to no others in the window.
    pToolbarBottom->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* bottom = named(new QHBoxLayout(pToolbarBottom), "horizontalLayout");
    bottom->setSpacing(4);
    bottom->setContentsMargins(0, 0, 0, 0);
    lServerInfo = named(new QLabel(pToolbarBottom), "lServerInfo");
    lServerInfo->setTextFormat(Qt::PlainText);
    lServerInfo->setAlignment(Qt::AlignCenter);
    // Loaded without formIcon, so there is no style icon to fall back on: a missing picture leaves
    // the label blank.
    lServerInfo->setPixmap(QPixmap(QStringLiteral(":/images/database-red.png")));
    btMinimize = named(new QPushButton(tr("Свернуть"), pToolbarBottom), "btMinimize");
    btClose = named(new QPushButton(tr("Закрыть"), pToolbarBottom), "btClose");
    for (QPushButton* b : {btMinimize, btClose}) {
        b->setMinimumHeight(28);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        // Push buttons in a QDialog are auto-default, so Enter could press one of these and
        // minimize or close the window.
        b->setAutoDefault(false);
    }
    bottom->addWidget(lServerInfo);
    bottom->addStretch();
    bottom->addWidget(btMinimize);
    bottom->addWidget(btClose);
    grid->addWidget(pToolbarBottom, 2, 0);

    // Runs before the slots are bound. Neither this call nor the first addTab(), which already
    // makes page 0 current, reaches on_tabs_currentChanged, so a caller that needs that slot's
    // effect for page 0 has to trigger it.
    tabs->setCurrentIndex(0);
    // Connects child signals to window slots by name, for example clicked() of btFilesImport to
    // on_btFilesImport_clicked. Objects created or named later are not found, and a misspelt name
    // loses the connection without a compile error.
    QMetaObject::connectSlotsByName(window);
}
