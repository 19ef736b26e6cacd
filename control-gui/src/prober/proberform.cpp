#include "proberform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/clickablelabel.h"

namespace {

// The window's texts are translated in its own context.
QString proberText(const char* text)
{
    return QCoreApplication::translate("Prober", text);
}

template <typename T>
T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const char* icon,
                        Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon, bool checkable = false)
{
    auto* b = named<QToolButton>(parent, name);
    b->setText(text);
    if (icon)
        b->setIcon(QIcon(QLatin1String(icon)));
    b->setToolButtonStyle(style);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    return b;
}

// A spacer of the form: expanding horizontally, minimum vertically, with its own size hint.
QSpacerItem* spacer(int width, int height)
{
    return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

constexpr int styleSpacing = -1;

// A row of widgets; a spacer of the given size hint follows them unless it is empty.
QWidget* row(QWidget* parent, const char* name, const char* layoutName, const QList<QWidget*>& widgets, int spacing,
             const QMargins& margins, const QSize& spacerHint = QSize())
{
    auto* w = named<QWidget>(parent, name);
    auto* l = new QHBoxLayout(w);
    l->setObjectName(QLatin1String(layoutName));
    l->setContentsMargins(margins);
    if (spacing != styleSpacing)
        l->setSpacing(spacing);
    for (QWidget* child : widgets) {
        child->setParent(w);
        l->addWidget(child);
    }
    if (!spacerHint.isEmpty())
        l->addSpacerItem(spacer(spacerHint.width(), spacerHint.height()));
    return w;
}

// A page holding one widget in a vertical layout.
QWidget* holder(QWidget* parent, const char* name, const char* layoutName, QWidget* child, int spacing,
                const QMargins& margins)
{
    auto* w = named<QWidget>(parent, name);
    auto* l = new QVBoxLayout(w);
    l->setObjectName(QLatin1String(layoutName));
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    child->setParent(w);
    l->addWidget(child);
    return w;
}

QTableWidget* table(QWidget* parent, const char* name)
{
    auto* t = named<QTableWidget>(parent, name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->setHighlightSections(false);
    t->verticalHeader()->setVisible(false);
    return t;
}

void sectionSizes(QHeaderView* header, int minimum, int byDefault)
{
    header->setMinimumSectionSize(minimum);
    header->setDefaultSectionSize(byDefault);
}

// The lists of boards and of a trunk's first timeslots: read only, whole rows.
void plainList(QListWidget* list)
{
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(16, 16));
    list->setUniformItemSizes(true);
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = named<QLabel>(parent, name);
    l->setText(text);
    return l;
}

// "Дополнительные параметры" over a form of session parameters.
QLabel* paramsTitle(QWidget* parent, const char* name)
{
    QLabel* title = namedLabel(parent, name, proberText("Дополнительные параметры"));
    title->setMinimumHeight(28);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}

QFrame* separatorLine(QWidget* parent, const char* name)
{
    auto* line = named<QFrame>(parent, name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

void shapeProberLogPane(QPlainTextEdit* log)
{
    log->setMinimumHeight(50);
    log->setMaximumHeight(500);
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleStrategy(QFont::NoAntialias);
    log->setFont(mono);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setUndoRedoEnabled(false);
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setReadOnly(true);
}

namespace {
// Block, unblock, listen and control buttons of a gateway tool row: their minimum sizes and icons.
void shapeGatewayTools(QToolButton* block, QToolButton* unblock, QToolButton* listen, QToolButton* control)
{
    for (QToolButton* b : {block, unblock}) {
        b->setMinimumSize(32, 28);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    listen->setMinimumSize(100, 28);
    listen->setIconSize(QSize(20, 20));
    control->setMinimumSize(90, 28);
    control->setIconSize(QSize(18, 18));
    for (QToolButton* b : {listen, control})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}
} // namespace

void ProberForm::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("Prober"));
    dialog->resize(1153, 702);
    auto* main = new QVBoxLayout(dialog);
    main->setObjectName(QStringLiteral("verticalLayout_2"));

    splitterMain = named<QSplitter>(dialog, "splitterMain");
    splitterMain->setOrientation(Qt::Horizontal);
    splitterMain->setChildrenCollapsible(false);

    // Element tree.
    pTree = named<QWidget>(splitterMain, "pTree");
    pTree->setMaximumWidth(400);
    auto* treeLayout = new QVBoxLayout(pTree);
    treeLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    treeLayout->setSpacing(0);
    treeLayout->setContentsMargins(2, 1, 2, 2);
    btExpandAll = toolButton(pTree, "btExpandAll", proberText("+"), ":/images/arrow.png", Qt::ToolButtonIconOnly);
    btExpandAll->setToolTip(proberText("Развернуть все"));
    btExpandAll->setMinimumSize(28, 28);
    btExpandNone = toolButton(pTree, "btExpandNone", proberText("-"), ":/images/arrowdown.png", Qt::ToolButtonIconOnly);
    btExpandNone->setToolTip(proberText("Свернуть все"));
    btExpandNone->setMinimumSize(28, 28);
    treeLayout->addWidget(row(pTree, "widget_3", "horizontalLayout_3", {btExpandAll, btExpandNone}, styleSpacing, {0, 1, 1, 2}, {40, 20}));
    treeSE = named<QTreeWidget>(pTree, "treeSE");
    treeSE->setColumnCount(1);
    treeSE->setHeaderLabels({QStringLiteral("1")});
    treeSE->setHeaderHidden(true);
    treeSE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeSE->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeSE->setUniformRowHeights(true);
    treeSE->setAnimated(true);
    treeSE->setMinimumSize(100, 0);
    sectionSizes(treeSE->header(), 100, 150);
    treeLayout->addWidget(treeSE);

    // Work area.
    pTable = named<QWidget>(splitterMain, "pTable");
    auto* tableLayout = new QVBoxLayout(pTable);
    tableLayout->setObjectName(QStringLiteral("verticalLayout"));
    tableLayout->setSpacing(4);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    lSeName = named<QLabel>(pTable, "lSeName");
    lSeName->setText(proberText("..."));
    lSeName->setStyleSheet(QStringLiteral("font-weight: bold;\nfont-size: 14px;"));
    lSeName->setMargin(4);
    lSeName->setIndent(4);
    lSeName->setTextInteractionFlags(Qt::NoTextInteraction);
    lSeName->setTextFormat(Qt::PlainText); // element names come from the database
    tableLayout->addWidget(lSeName);

    pSelect = named<QGroupBox>(pTable, "pSelect");
    pSelect->setTitle(proberText("Управление"));
    pSelect->setFlat(true);
    auto* selectLayout = new QVBoxLayout(pSelect);
    selectLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    selectLayout->setContentsMargins(0, 2, 0, 0);
    btAdd = toolButton(pSelect, "btAdd", proberText("Подключиться"), ":/images/add.png");
    btDel = toolButton(pSelect, "btDel", QString(), ":/images/delete_red.png", Qt::ToolButtonIconOnly);
    btPCM = toolButton(pSelect, "btPCM", proberText("Прослушивание"), ":/images/newrecord.png",
                       Qt::ToolButtonTextBesideIcon, true);
    btPlay = toolButton(pSelect, "btPlay", QString(), ":/images/start.png", Qt::ToolButtonIconOnly);
    for (QToolButton* b : {btAdd, btDel, btPCM, btPlay}) {
        b->setMinimumSize(32, 32);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    auto* line3 = named<QFrame>(pSelect, "line_3");
    line3->setFrameShape(QFrame::VLine);
    line3->setFrameShadow(QFrame::Sunken);
    selectLayout->addWidget(row(pSelect, "widget_15", "horizontalLayout_2", {btAdd, btDel, line3, btPCM, btPlay}, 10, {0, 2, 0, 0}, {40, 20}));
    tableLayout->addWidget(pSelect);

    tableSessions = table(pTable, "tableSessions");
    tableSessions->setColumnCount(4);
    tableSessions->setHorizontalHeaderLabels(
        {proberText("Объект"), proberText("Подключение"), proberText("Уровень"), proberText("Граф")});
    tableSessions->setSelectionMode(QAbstractItemView::NoSelection);
    tableSessions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableSessions->setTextElideMode(Qt::ElideMiddle);
    tableSessions->horizontalHeader()->setVisible(false);
    sectionSizes(tableSessions->horizontalHeader(), 20, 200);
    tableSessions->horizontalHeader()->setStretchLastSection(true);
    sectionSizes(tableSessions->verticalHeader(), 100, 120);
    tableLayout->addWidget(tableSessions, 1);

    pHostControl = named<QWidget>(pTable, "pHostControl");
    pHostControl->setMinimumSize(0, 150);
    pHostControl->setMaximumSize(16777215, 200);
    pHostControl->setStyleSheet(QStringLiteral("#pHostControl {\n  border: 2px solid #ccc;\n  border-style: groove;\n}"));
    auto* hostControlLayout = new QGridLayout(pHostControl);
    hostControlLayout->setObjectName(QStringLiteral("layHosControl"));
    hostControlLayout->setSpacing(0);
    hostControlLayout->setContentsMargins(0, 0, 0, 0);
    stackHostControl = named<QStackedWidget>(pHostControl, "stackHostControl");
    hostControlLayout->addWidget(stackHostControl, 0, 0);

    pageHostEmpty = named<QWidget>(nullptr, "pageHostEmpty");
    auto* emptyLayout = new QGridLayout(pageHostEmpty);
    emptyLayout->setObjectName(QStringLiteral("gridLayout"));
    auto* emptyLabel = named<QLabel>(pageHostEmpty, "label");
    emptyLabel->setText(proberText("<html><head/><body><p>ВЕЧНАЯ</p><p>ПУСТОТА</p></body></html>"));
    QFont bigFont = emptyLabel->font();
    bigFont.setPointSize(16);
    bigFont.setBold(true);
    emptyLabel->setFont(bigFont);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyLabel, 0, 0);
    stackHostControl->addWidget(pageHostEmpty);

    // Terminal host page.
    pageHostP1 = named<QWidget>(nullptr, "pageHostP1");
    auto* p1Layout = new QHBoxLayout(pageHostP1);
    p1Layout->setObjectName(QStringLiteral("horizontalLayout_9"));
    p1Layout->setSpacing(2);
    p1Layout->setContentsMargins(4, 4, 4, 4);
    gbP1InspectionMode = named<QGroupBox>(pageHostP1, "gbP1InspectionMode");
    gbP1InspectionMode->setTitle(proberText("Режим прослушивания"));
    gbP1InspectionMode->setFlat(true);
    // Wide enough for its title and the two-line button texts in the default font.
    gbP1InspectionMode->setFixedWidth(240);
    gbP1InspectionMode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* modeLayout = new QGridLayout(gbP1InspectionMode);
    modeLayout->setObjectName(QStringLiteral("gridLayout_6"));
    modeLayout->setSpacing(2);
    modeLayout->setContentsMargins(4, 4, 4, 4);
    btP1InspectionMode0 = toolButton(gbP1InspectionMode, "btP1InspectionMode0",
                                     proberText("Разговорные Приборы\nпо умолчанию"), ":/images/speaker_on.png",
                                     Qt::ToolButtonTextBesideIcon, true);
    btP1InspectionMode1 = toolButton(gbP1InspectionMode, "btP1InspectionMode1", proberText("Генератор"),
                                     ":/images/terminal/btGenerator.png", Qt::ToolButtonTextBesideIcon, true);
    btP1InspectionMode2 = toolButton(gbP1InspectionMode, "btP1InspectionMode2",
                                     proberText("Прослушивать\nвсе соединения"), ":/images/vexa/recorder.png",
                                     Qt::ToolButtonTextBesideIcon, true);
    int modeRow = 0;
    for (QToolButton* b : {btP1InspectionMode0, btP1InspectionMode1, btP1InspectionMode2}) {
        b->setAutoExclusive(true);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        modeLayout->addWidget(b, modeRow++, 0);
    }
    p1Layout->addWidget(gbP1InspectionMode);
    gbP1Audio = named<QGroupBox>(pageHostP1, "gbP1Audio");
    gbP1Audio->setTitle(proberText("РП"));
    gbP1Audio->setFlat(true);
    gbP1Audio->setFixedWidth(150);
    gbP1Audio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* audioLayout = new QVBoxLayout(gbP1Audio);
    audioLayout->setObjectName(QStringLiteral("verticalLayout_9"));
    audioLayout->setSpacing(2);
    audioLayout->setContentsMargins(4, 4, 4, 4);
    btMicrophoneP1 = named<QPushButton>(gbP1Audio, "btMicrophoneP1");
    btMicrophoneP1->setText(proberText("МИКРОФОН"));
    btMicrophoneP1->setCheckable(true);
    btMicrophoneP1->setAutoDefault(false);
    btMicrophoneP1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    btP1TestL0 = named<QToolButton>(gbP1Audio, "btP1TestL0");
    btP1TestL0->setText(proberText("Level 0"));
    btP1TestL0->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btP1TestL0->setIconSize(QSize(24, 24));
    btP1TestL0->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    audioLayout->addWidget(btMicrophoneP1);
    audioLayout->addWidget(btP1TestL0);
    p1Layout->addWidget(gbP1Audio);
    pP1Sessions = named<QWidget>(pageHostP1, "pP1Sessions");
    pP1Sessions->setMinimumWidth(306);
    auto* sessionsLayout = new QGridLayout(pP1Sessions);
    sessionsLayout->setObjectName(QStringLiteral("gridLayout_7"));
    btP1GetSessions = named<QToolButton>(pP1Sessions, "btP1GetSessions");
    btP1GetSessions->setText(proberText("Сессии"));
    btP1GetSessions->setMinimumSize(150, 40);
    btP1GetSessions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lwP1Sessions = named<QListWidget>(pP1Sessions, "lwP1Sessions");
    lwP1Sessions->setMaximumWidth(300);
    sessionsLayout->addWidget(btP1GetSessions, 0, 0);
    sessionsLayout->addWidget(lwP1Sessions, 1, 0);
    p1Layout->addWidget(pP1Sessions);
    p1Layout->addSpacerItem(spacer(2, 2));
    stackHostControl->addWidget(pageHostP1);

    // Gateway host page.
    pageHostACP = named<QWidget>(nullptr, "pageHostACP");
    auto* acpLayout = new QHBoxLayout(pageHostACP);
    acpLayout->setObjectName(QStringLiteral("horizontalLayout_6"));
    acpLayout->setSpacing(4);
    acpLayout->setContentsMargins(0, 0, 0, 0);
    tabsACP = named<QTabWidget>(pageHostACP, "tabsACP");
    acpLayout->addWidget(tabsACP);

    auto* tabRadio = named<QWidget>(nullptr, "tabRadio");
    auto* radioTabLayout = new QGridLayout(tabRadio);
    radioTabLayout->setObjectName(QStringLiteral("gridLayout_3"));
    radioTabLayout->setSpacing(4);
    radioTabLayout->setContentsMargins(0, 2, 0, 0);
    auto* pRadios = named<QWidget>(tabRadio, "pRadios");
    auto* radioLayout = new QVBoxLayout(pRadios);
    radioLayout->setObjectName(QStringLiteral("verticalLayout_7"));
    radioLayout->setSpacing(0);
    radioLayout->setContentsMargins(4, 4, 4, 4);
    btBlockFC = toolButton(pRadios, "btBlockFC", proberText("Поставить на ТО"), ":/images/lock_on.png");
    btUnblockFC = toolButton(pRadios, "btUnblockFC", proberText("Снять с ТО"), ":/images/lock_off.png");
    btListenFC = toolButton(pRadios, "btListenFC", proberText("Подключиться"), ":/images/speaker_on.png");
    btControlFC = toolButton(pRadios, "btControlFC", proberText("Контроль"), ":/images/headset24.png");
    shapeGatewayTools(btBlockFC, btUnblockFC, btListenFC, btControlFC);
    radioLayout->addWidget(row(pRadios, "widget_7", "horizontalLayout_5",
                               {btBlockFC, btUnblockFC, separatorLine(pRadios, "line_2"), btListenFC, btControlFC}, 4,
                               {0, 0, 0, 1}, {1, 20}));
    lwACPRadios = table(pRadios, "lwACPRadios");
    lwACPRadios->setColumnCount(5);
    lwACPRadios->setHorizontalHeaderLabels({proberText("Название"), proberText("RX"), proberText("TX"),
                                            proberText("Ресурс"), proberText("Владелец")});
    sectionSizes(lwACPRadios->horizontalHeader(), 100, 160);
    sectionSizes(lwACPRadios->verticalHeader(), 20, 22);
    radioLayout->addWidget(lwACPRadios);
    radioTabLayout->addWidget(pRadios, 0, 0);
    tabsACP->addTab(tabRadio, proberText("Радио"));

    auto* tabAK = named<QWidget>(nullptr, "tabAK");
    auto* akLayout = new QGridLayout(tabAK);
    akLayout->setObjectName(QStringLiteral("gridLayout_4"));
    akLayout->setSpacing(4);
    akLayout->setContentsMargins(0, 2, 0, 0);
    auto* pGgs = named<QWidget>(tabAK, "pGgs");
    pGgs->setMinimumWidth(560);
    pGgs->setMaximumWidth(600);
    auto* ggsLayout = new QVBoxLayout(pGgs);
    ggsLayout->setObjectName(QStringLiteral("verticalLayout_8"));
    ggsLayout->setSpacing(0);
    ggsLayout->setContentsMargins(4, 4, 4, 0);
    btBlockAK = toolButton(pGgs, "btBlockAK", proberText("Поставить на ТО"), ":/images/lock_on.png");
    btUnblockAK = toolButton(pGgs, "btUnblockAK", proberText("Снять с ТО"), ":/images/lock_off.png");
    btListenAK = toolButton(pGgs, "btListenAK", proberText("Подключиться"), ":/images/speaker_on.png");
    btControlAK = toolButton(pGgs, "btControlAK", proberText("Контроль"), ":/images/headset24.png");
    btIncomingDisconnect = toolButton(pGgs, "btIncomingDisconnect", proberText("Сбросить"), ":/images/delete_red.png");
    shapeGatewayTools(btBlockAK, btUnblockAK, btListenAK, btControlAK);
    btIncomingDisconnect->setMinimumSize(0, 28);
    QWidget* akTools = row(pGgs, "widget_8", "horizontalLayout_7", {btBlockAK, btUnblockAK, separatorLine(pGgs, "line_4"), btListenAK, btControlAK}, 4,
                           {0, 0, 0, 1}, {1, 1});
    // "Сбросить" stands apart at the right end of the row.
    auto* akToolsLayout = static_cast<QHBoxLayout*>(akTools->layout());
    btIncomingDisconnect->setParent(akTools);
    akToolsLayout->addWidget(btIncomingDisconnect);
    ggsLayout->addWidget(akTools);
    lwACPGgs = table(pGgs, "lwACPGgs");
    lwACPGgs->setColumnCount(3);
    lwACPGgs->setHorizontalHeaderLabels({proberText("Название"), proberText("Ресурс"), proberText("Владелец")});
    sectionSizes(lwACPGgs->horizontalHeader(), 100, 180);
    sectionSizes(lwACPGgs->verticalHeader(), 20, 20);
    ggsLayout->addWidget(lwACPGgs);
    auto* ggsFooter = named<QWidget>(pGgs, "widget_2");
    auto* ggsFooterLayout = new QHBoxLayout(ggsFooter);
    ggsFooterLayout->setObjectName(QStringLiteral("horizontalLayout_8"));
    ggsFooterLayout->setSpacing(4);
    ggsFooterLayout->setContentsMargins(2, 2, 2, 2);
    ggsLayout->addWidget(ggsFooter);
    akLayout->addWidget(pGgs, 0, 0);
    auto* akParams = named<QWidget>(tabAK, "pACPAKSessionParams");
    akParams->setFixedWidth(300);
    auto* akForm = new QFormLayout(akParams);
    akForm->setObjectName(QStringLiteral("formLayout"));
    akForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    akForm->setHorizontalSpacing(4);
    akForm->setVerticalSpacing(4);
    akForm->setContentsMargins(2, 2, 2, 2);
    cbACPAKMediaType = named<QComboBox>(akParams, "cbACPAKMediaType");
    cbACPAKServiceMode = named<QComboBox>(akParams, "cbACPAKServiceMode");
    edACPAKCalled = named<QLineEdit>(akParams, "edACPAKCalled");
    edACPAKCaller = named<QLineEdit>(akParams, "edACPAKCaller");
    akForm->addRow(paramsTitle(akParams, "label_2"));
    akForm->addRow(namedLabel(akParams, "label_8", proberText("Тип медиа")), cbACPAKMediaType);
    akForm->addRow(namedLabel(akParams, "label_9", proberText("Сервисный режим")), cbACPAKServiceMode);
    akForm->addRow(namedLabel(akParams, "label_11", proberText("Адрес")), edACPAKCalled);
    akForm->addRow(namedLabel(akParams, "label_10", proberText("АОН")), edACPAKCaller);
    akLayout->addWidget(akParams, 0, 1);
    akLayout->addItem(spacer(40, 20), 0, 2);
    tabsACP->addTab(tabAK, proberText("AK"));

    auto* tabTrunks = named<QWidget>(nullptr, "tabTrunks");
    auto* trunksLayout = new QHBoxLayout(tabTrunks);
    trunksLayout->setObjectName(QStringLiteral("horizontalLayout_11"));
    trunksLayout->setSpacing(4);
    trunksLayout->setContentsMargins(0, 0, 0, 0);
    lwACPTrunks = table(tabTrunks, "lwACPTrunks");
    lwACPTrunks->setColumnCount(3);
    lwACPTrunks->setHorizontalHeaderLabels({proberText("#"), proberText("Логика"), proberText("Состояние")});
    sectionSizes(lwACPTrunks->horizontalHeader(), 40, 90);
    // "Состояние" needs more than 90 px: the last column takes the rest of the fixed pane.
    lwACPTrunks->horizontalHeader()->setStretchLastSection(true);
    sectionSizes(lwACPTrunks->verticalHeader(), 20, 22);
    auto* pTrunks = holder(tabTrunks, "pTrunks", "verticalLayout_10", lwACPTrunks, 0, {4, 4, 4, 4});
    pTrunks->setFixedWidth(300);
    pTrunks->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    trunksLayout->addWidget(pTrunks);
    auto* timeslotBox = named<QGroupBox>(tabTrunks, "pACPTimeslot");
    timeslotBox->setTitle(proberText("Таймслоты"));
    timeslotBox->setFlat(true);
    timeslotBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* timeslotLayout = new QGridLayout(timeslotBox);
    timeslotLayout->setObjectName(QStringLiteral("gridLayout_8"));
    timeslotLayout->setSpacing(2);
    timeslotLayout->setContentsMargins(4, 4, 4, 4);
    lwACPTimeslots = named<QListWidget>(timeslotBox, "lwACPTimeslots");
    lwACPTimeslots->setMaximumWidth(100);
    timeslotLayout->addWidget(lwACPTimeslots, 0, 0);
    pACPTimeslotFuncs = named<QWidget>(timeslotBox, "pACPTimeslotFuncs");
    auto* funcsLayout = new QVBoxLayout(pACPTimeslotFuncs);
    funcsLayout->setObjectName(QStringLiteral("verticalLayout_11"));
    funcsLayout->setSpacing(2);
    funcsLayout->setContentsMargins(2, 2, 2, 2);
    btBlockTS = toolButton(pACPTimeslotFuncs, "btBlockTS", proberText("Поставить на ТО"), ":/images/lock_on.png",
                           Qt::ToolButtonTextUnderIcon);
    btUnblockTS = toolButton(pACPTimeslotFuncs, "btUnblockTS", proberText("Снять с ТО"), ":/images/lock_off.png",
                             Qt::ToolButtonTextUnderIcon);
    btListenTS = toolButton(pACPTimeslotFuncs, "btListenTS", proberText("Подключиться"), ":/images/speaker_on.png",
                            Qt::ToolButtonTextUnderIcon);
    for (QToolButton* b : {btBlockTS, btUnblockTS, btListenTS}) {
        b->setMinimumSize(b == btListenTS ? 100 : 32, 28);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    btListenTS->setIconSize(QSize(20, 20));
    funcsLayout->addWidget(btBlockTS);
    funcsLayout->addWidget(btUnblockTS);
    funcsLayout->addWidget(btListenTS);
    timeslotLayout->addWidget(pACPTimeslotFuncs, 0, 1);
    auto* tsParams = named<QWidget>(timeslotBox, "pACPTimeslotParams");
    tsParams->setMinimumWidth(246);
    auto* tsForm = new QFormLayout(tsParams);
    tsForm->setObjectName(QStringLiteral("formLayout_2"));
    tsForm->setHorizontalSpacing(4);
    tsForm->setVerticalSpacing(4);
    tsForm->setContentsMargins(2, 2, 2, 2);
    cbACPTSMediaType = named<QComboBox>(tsParams, "cbACPTSMediaType");
    cbACPTSServiceMode = named<QComboBox>(tsParams, "cbACPTSServiceMode");
    edACPTSCalled = named<QLineEdit>(tsParams, "edACPTSCalled");
    edACPTSCaller = named<QLineEdit>(tsParams, "edACPTSCaller");
    tsForm->addRow(paramsTitle(tsParams, "label_4"));
    tsForm->addRow(namedLabel(tsParams, "label_14", proberText("Тип медиа")), cbACPTSMediaType);
    tsForm->addRow(namedLabel(tsParams, "label_16", proberText("Сервисный режим")), cbACPTSServiceMode);
    tsForm->addRow(namedLabel(tsParams, "label_15", proberText("Адрес")), edACPTSCalled);
    tsForm->addRow(namedLabel(tsParams, "label_13", proberText("АОН")), edACPTSCaller);
    for (QLineEdit* e : {edACPAKCalled, edACPAKCaller, edACPTSCalled, edACPTSCaller})
        e->setFont(QFont(QStringLiteral("Courier New"), 10));
    timeslotLayout->addWidget(tsParams, 0, 2);
    trunksLayout->addWidget(timeslotBox);
    pTrunks0 = named<QWidget>(tabTrunks, "pTrunks0");
    pTrunks0->setMaximumWidth(100);
    pTrunks0->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* trunks0Layout = new QVBoxLayout(pTrunks0);
    trunks0Layout->setObjectName(QStringLiteral("verticalLayout_6"));
    trunks0Layout->setSpacing(4);
    trunks0Layout->setContentsMargins(4, 4, 4, 4);
    lwACPTrunks0 = named<QListWidget>(pTrunks0, "lwACPTrunks0");
    plainList(lwACPTrunks0);
    trunks0Layout->addWidget(lwACPTrunks0);
    trunksLayout->addWidget(pTrunks0);
    trunksLayout->addSpacerItem(spacer(2, 2));
    tabsACP->addTab(tabTrunks, proberText("Потоки"));

    auto* tabInfo = named<QWidget>(nullptr, "tabInfo");
    auto* infoLayout = new QGridLayout(tabInfo);
    infoLayout->setObjectName(QStringLiteral("gridLayout_5"));
    infoLayout->setSpacing(4);
    infoLayout->setContentsMargins(0, 2, 0, 0);
    lwACPBoards = named<QListWidget>(tabInfo, "lwACPBoards");
    plainList(lwACPBoards);
    auto* pBoards = holder(tabInfo, "pBoards", "verticalLayout_4", lwACPBoards, 4, {4, 4, 4, 4});
    pBoards->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    infoLayout->addWidget(pBoards, 0, 0);
    pTestTerm = named<QWidget>(tabInfo, "pTestTerm");
    pTestTerm->setMinimumWidth(300);
    pTestTerm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* testTermLayout = new QGridLayout(pTestTerm);
    testTermLayout->setObjectName(QStringLiteral("gridLayout_2"));
    testTermLayout->setSpacing(4);
    testTermLayout->setContentsMargins(4, 4, 4, 4);
    auto* testTermTitle = named<QLabel>(pTestTerm, "label_3");
    testTermTitle->setText(proberText("Тест Term"));
    testTermTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    testTermLayout->addWidget(testTermTitle, 0, 0, 1, 2);
    QFont courier(QStringLiteral("Courier New"));
    const struct
    {
        const char* label;
        const char* labelName;
        const char* editName;
        const char* sample;
    } testTermRows[] = {{QT_TRANSLATE_NOOP("Prober", "caller"), "label_7", "edACPCaller", "sip:51@192.168.10.20"},
                        {QT_TRANSLATE_NOOP("Prober", "called"), "label_6", "edACPCalled", "sip:50@192.168.10.20"}};
    int testTermRow = 1;
    for (const auto& r : testTermRows) {
        auto* label = named<QLabel>(pTestTerm, r.labelName);
        label->setText(proberText(r.label));
        auto* edit = named<QLineEdit>(pTestTerm, r.editName);
        edit->setText(QLatin1String(r.sample));
        edit->setFont(courier);
        testTermLayout->addWidget(label, testTermRow, 0);
        testTermLayout->addWidget(edit, testTermRow, 1);
        ++testTermRow;
    }
    edACPCaller = pTestTerm->findChild<QLineEdit*>(QStringLiteral("edACPCaller"));
    edACPCalled = pTestTerm->findChild<QLineEdit*>(QStringLiteral("edACPCalled"));
    btACPGoTerm = named<QToolButton>(pTestTerm, "btACPGoTerm");
    btACPGoTerm->setText(proberText("Go!"));
    btACPGoTerm->setMinimumHeight(34);
    btACPGoTerm->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    testTermLayout->addWidget(btACPGoTerm, 3, 1);
    infoLayout->addWidget(pTestTerm, 0, 1);
    infoLayout->addItem(spacer(40, 20), 0, 2);
    tabsACP->addTab(tabInfo, proberText("Платы"));
    stackHostControl->addWidget(pageHostACP);
    stackHostControl->setCurrentIndex(2);
    tableLayout->addWidget(pHostControl);

    // Log.
    btLogPause = toolButton(pTable, "btLogPause", proberText("Пауза"), ":/images/reserve_on.png",
                            Qt::ToolButtonTextBesideIcon, true);
    btLogPrefilter = toolButton(pTable, "btLogPrefilter", QString(), ":/images/filter_off.png", Qt::ToolButtonIconOnly, true);
    btLogPrefilter->setToolTip(proberText("Не выводить некоторые массовые сообщения"));
    btLogClear = toolButton(pTable, "btLogClear", QString(), ":/images/edit-rename.png", Qt::ToolButtonIconOnly);
    btLogClear->setToolTip(proberText("Очистить"));
    for (QToolButton* b : {btLogPause, btLogPrefilter, btLogClear})
        b->setMinimumSize(32, 32);
    btLog = toolButton(pTable, "btLog", QString(), ":/images/search.png", Qt::ToolButtonIconOnly, true);
    btLog->setIconSize(QSize(24, 24));
    QWidget* logBar = row(pTable, "widget", "horizontalLayout_4", {btLogPause, btLogPrefilter, btLogClear}, styleSpacing, {0, 0, 0, 0}, {40, 20});
    logBar->layout()->addWidget(btLog);
    btLog->setParent(logBar);
    tableLayout->addWidget(logBar);
    edLog = named<QPlainTextEdit>(pTable, "edLog");
    shapeProberLogPane(edLog);
    // At its own height within 50 to 500 px: the session table takes the spare room.
    edLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tableLayout->addWidget(edLog);

    // The work area takes the spare width; the tree keeps the width its names need.
    splitterMain->setStretchFactor(1, 1);
    main->addWidget(splitterMain, 1);
    auto* line = named<QFrame>(dialog, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    main->addWidget(line);

    pToolbarBottom = named<QWidget>(dialog, "pToolbarBottom");
    pToolbarBottom->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* bottom = new QHBoxLayout(pToolbarBottom);
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(4);
    bottom->setContentsMargins(0, 0, 0, 0);
    lServerInfo = named<QLabel>(pToolbarBottom, "lServerInfo");
    lServerInfo->setPixmap(QPixmap(QStringLiteral(":/images/database-red.png")));
    lAudioSpeaker = named<ClickableLabel>(pToolbarBottom, "lAudioSpeaker");
    lAudioSpeaker->setPixmap(QPixmap(QStringLiteral(":/images/vexa/speaker.png")));
    lAudioMicrophone = named<ClickableLabel>(pToolbarBottom, "lAudioMicrophone");
    lAudioMicrophone->setPixmap(QPixmap(QStringLiteral(":/images/vexa/microphone.png")));
    for (QLabel* l : {lServerInfo, static_cast<QLabel*>(lAudioSpeaker), static_cast<QLabel*>(lAudioMicrophone)}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    lAudioSpeaker->setMinimumSize(18, 18);
    lAudioMicrophone->setMinimumSize(18, 18);
    lAudioVolume = named<ClickableLabel>(pToolbarBottom, "lAudioVolume");
    lAudioVolume->setPixmap(QPixmap(QStringLiteral(":/images/volume.png")));
    // The three audio labels are clicked like buttons.
    for (QLabel* l : {static_cast<QLabel*>(lAudioSpeaker), static_cast<QLabel*>(lAudioMicrophone),
                      static_cast<QLabel*>(lAudioVolume)})
        l->setCursor(Qt::PointingHandCursor);
    progressBar = named<QProgressBar>(pToolbarBottom, "progressBar");
    progressBar->setRange(0, 0);
    progressBar->setValue(0); // the range alone leaves the value at -1
    progressBar->setTextVisible(false);
    progressBar->setMaximumWidth(100);
    progressBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btSelect = named<QPushButton>(pToolbarBottom, "btSelect");
    btSelect->setText(proberText("OK"));
    btSelect->setAutoDefault(false);
    btSelect->setMinimumHeight(28);
    btSelect->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    btClose = named<QPushButton>(pToolbarBottom, "btClose");
    btClose->setText(proberText("Закрыть"));
    btClose->setAutoDefault(false);
    btClose->setMinimumHeight(28);
    btClose->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    for (QWidget* w : QList<QWidget*>{lServerInfo, lAudioSpeaker, lAudioMicrophone, lAudioVolume, progressBar})
        bottom->addWidget(w);
    bottom->addSpacerItem(spacer(40, 20));
    bottom->addWidget(btSelect);
    bottom->addWidget(btClose);
    main->addWidget(pToolbarBottom);
    QWidget::setTabOrder(treeSE, btClose);
}
