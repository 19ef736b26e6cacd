/*
 * Runs the dialling window: a queue of waiting calls, a dial pad, a phone book and a call history
 * as four stacked pages beside one dial key. The pages fill a number field and its "dial"
 * property; dialString turns these into an address, through a gateway template where needed, and
 * dial() starts the call on the bound channel. The channel's state decides what the dial key does
 * and which keys are enabled. Phone book items are shared by the dialers, while page, gateway,
 * group and filters are stored in a settings group. setChannel must bind a channel before calls
 * can be made.
 */
#include "dialer/dialer.h"

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/outergateways.h"
#include "core/p1/terminalp1processor.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/callhistorystore.h"
#include "dialer/phonebook.h"
#include "dialer/dialoghelpers.h"
#include "dialer/screenkeyboard.h"
#include "mainwindow/addresshelpers.h"
#include "manager/terminalchannelmanager.h"
#include "zurvbutton.h"

#include <QButtonGroup>
#include <QCollator>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// These class-wide lists own the items. List widgets borrow them with addItem and give them back
// with takeItem, because a QListWidget deletes the items it still holds when it is cleared or
// destroyed.
QList<QListWidgetItem*> Dialer::phonebookItems;
QList<QListWidgetItem*> Dialer::phonebookGroupItems;

namespace {

// The rules find widgets by the object names set in buildForm, so renaming a widget there silently
// drops its style. The digit and hasText selectors read dynamic properties, which Qt evaluates
// when a widget is polished; a later change needs a new polish, as populateQueueSize does.
const char* const dialerSheet =
    "#Dialer QPushButton, #Dialer QMenu { font: bold 30px \"Courier New\"; }\n"
    "#Dialer QListWidget { font-size: 22px; font-weight: bold; font-family: Arial; }\n"
    "#Dialer QLineEdit { font: bold 36px \"Courier New\"; padding: 7px; border: none; }\n"
    "#Dialer QPushButton { min-width: 60px; min-height: 60px; max-width: 120px; max-height: 60px; }\n"
    "#Dialer #pPageButtons QPushButton, #Dialer #stackPages QPushButton { max-height: 250px; }\n"
    "#Dialer #pageDialer QPushButton { min-width: 30px; min-height: 30px; max-width: 9999px; max-height: 9999px;"
    " font: bold 38px \"Arial\"; }\n"
    "#Dialer #pDialerFuncEx QPushButton { min-width: 30px; min-height: 60px; max-width: 9999px; font-size: 28px; }\n"
    "#Dialer QPushButton#btCode QLabel { font: bold 14px; color: green; }\n"
    "#Dialer QPushButton#btAsterisk { font-size: 48px; padding-top: 10px; padding-bottom: -10px; }\n"
    "#Dialer QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc,"
    " stop:1 #6db6dd); border-color: #2c628b; }\n"
    // Dark digits on the light keys: the dark themes' light text colour would vanish on them.
    "#Dialer QPushButton[digit=\"true\"] { color: #1e1e1e; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f7fa,"
    " stop:1 #dadbde); }\n"
    "#Dialer QPushButton[digit=\"true\"]:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #dadbde, stop:1 #f6f7fa); }\n"
    "#Dialer QListWidget::item { outline: none; border-bottom: 1px solid #2c628b; min-height: 3.4em; }\n"
    "#Dialer QListWidget::item:selected { outline: none; color: black; background: qlineargradient(x1:0, y1:0,"
    " x2:0, y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
    "#Dialer QMenu { background: white; border: 1px solid #2c628b; border-radius: 2px; padding: 3px; }\n"
    "#Dialer QMenu::item { background: transparent; min-height: 1.8em; padding: 2px 4px; border: 1px solid"
    " #2c628b; border-radius: 2px; }\n"
    "#Dialer QMenu::item:selected { outline: none; color: black; background: qlineargradient(x1:0, y1:0, x2:0,"
    " y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
    "#Dialer QMenu::item:disabled { background: #808080; color: #cccccc; }\n"
    "#Dialer QMenu::separator { height: 2px; background: lightblue; margin-left: 10px; margin-right: 5px; }\n"
    "#Dialer #pDialed { border: 1px solid grey; border-radius: 2px; background: white; }\n"
    "#Dialer #DialButton { image: url(:/images/dialer/phone_dial.png); max-width: 2000px; min-height: 50px;"
    " font: bold 30px Arial; color: black; }\n"
    // A disabled call key shows a grey receiver: the green one would invite a call that cannot go.
    "#Dialer #DialButton:disabled { image: url(:/images/dialer/phone_dial-dis.png); color: #8a8a8a; }\n"
    "#Dialer QPushButton#btDial { image: url(:/images/dialer/phone_dial.png); max-width: 10px; }\n"
    "#Dialer QPushButton#btHangup { image: url(:/images/dialer/phone_hangup.png); max-width: 10px; }\n"
    "#Dialer QPushButton#btGw { font-size: 12px; max-width: 60px; }\n"
    "#Dialer QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: bottom center; }\n"
    // The queue lies on the dialog's own background, so its notice keeps the theme's contrast.
    "#Dialer #queueScrollArea, #Dialer #queueScrollArea > QWidget#qt_scrollarea_viewport,"
    " #Dialer #pageQueue #scrollAreaWidgetContents { background: transparent; }\n"
    "#Dialer #pageQueue QPushButton { min-width: 60px; min-height: 60px; max-width: 500px; max-height: 60px;"
    " font: 14px Arial; }\n"
    "#Dialer #pPbSearch QPushButton { min-width: 60px; max-width: 60px; min-height: 60px; max-height: 60px; }\n"
    "#Dialer QPushButton#btPbGroups { max-width: 400px; min-height: 60px; max-height: 60px; font: bold 26px Arial;"
    " text-align: left; }\n"
    "#Dialer #pFilter QPushButton { min-width: 42px; min-height: 42px; max-width: 300px; max-height: 42px; }\n"
    "#Dialer #pFilter QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f7fa,"
    " stop:1 #dadbde); border-color: #8f8f91; border-top: 4px solid #1cbf1c; border-bottom: 4px solid #1cbf1c;"
    " border-radius: 0px; }\n"
    "#Dialer QPushButton#btOpenQueue QLabel#indCnt { font: bold 14px Arial; color: black; background: white;"
    " border: 1px solid green; border-radius: 2px; }\n"
    "#Dialer QPushButton#btOpenQueue QLabel#indCnt[hasText=\"0\"] { background: transparent; border: none;"
    " color: transparent; }\n"
    "#ScreenKeyboard QPushButton { min-width: 50px; max-width: 50px; min-height: 50px; max-height: 50px;"
    " font-size: 26px; }\n";

QListWidget* makeList(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setFocusPolicy(Qt::NoFocus);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view measure one row and use that size for the others, which holds here because the
    // rows of a list share one height.
    l->setUniformItemSizes(true);
    return l;
}

QGridLayout* grid(QWidget* w, const char* name, int spacing = 0)
{
    // Building the layout on w installs it there, so w must not have a layout yet.
    auto* g = new QGridLayout(w);
    g->setObjectName(QLatin1String(name));
    g->setSpacing(spacing);
    g->setContentsMargins(0, 0, 0, 0);
    return g;
}

// The up and down keys beside a list, one above the other in the given column.
void addListArrows(QWidget* page, QGridLayout* layout, const char* up, const char* down, int row, int column)
{
    for (auto [name, icon, r] : {std::make_tuple(up, ":/images/dialer/arrow-up-dis.png", row),
                                 std::make_tuple(down, ":/images/dialer/arrow-down-dis.png", row + 1)}) {
        auto* b = makeButton(page, name, QString(), icon);
        b->setMinimumSize(62, 62);
        b->setMaximumSize(122, 252);
        // Holding the key repeats its clicked signal after 200 ms, so listButtonClicked keeps
        // stepping while the key is down.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
        layout->addWidget(b, r, column);
    }
}

bool sortByText(const QListWidgetItem* a, const QListWidgetItem* b)
{
    // Compares character codes, not the alphabet of the locale: capitals come before small
    // letters, and "<" comes before letters of either case, which puts the "< ВСЕ >" group ahead
    // of names that begin with a letter.
    return a->text() < b->text();
}

bool isIdleOrError(const TerminalChannel* c)
{
    // The two states in which a new call may start; an error state left by the last call does not
    // block the next one.
    return c->logicState() == ZURV::LogicNone || c->logicState() == ZURV::LogicErr;
}

QString replacedPlaceholder(QString templ, const QString& number)
{
    // Works on its own copy of the template and replaces each occurrence: "9%num%" with "123"
    // gives "9123". A template without the placeholder comes back unchanged.
    return templ.replace(QLatin1String("%num%"), number);
}

} // namespace

// ---- construction --------------------------------------------------------------------------

void Dialer::buildForm()
{
    // The sheet's selectors begin with #Dialer, so this name is what makes them match.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Dialer"));
    resize(404, 547);
    setStyleSheet(QLatin1String(dialerSheet));
    setWindowTitle(tr("Косвенная связь"));

    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackPages"));
    // The order in which pages are added below is their index: queue 0, dial pad 1, phone book 2,
    // history 3. The page keys, pageButton and m_pageTitles use the same order, so a new page has
    // to be placed alike in all of them.
    m_grid->addWidget(m_stack, 3, 0, 4, 3);

    // Queue page.
    auto* pageQueue = new QWidget;
    pageQueue->setObjectName(QStringLiteral("pageQueue"));
    auto* gq = grid(pageQueue, "gridLayout_8", 2);
    auto* scroll = new QScrollArea(pageQueue);
    scroll->setObjectName(QStringLiteral("queueScrollArea"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    contents->setMinimumSize(0, 50);
    m_queueLayout = new QVBoxLayout(contents);
    m_queueLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_queueLayout->setSpacing(2);
    // -1: the style's own top margin where the layout lies, not the one of the still parentless page.
    m_queueLayout->setContentsMargins(4, -1, 4, 4);
    m_queueEmpty = new QLabel(contents);
    m_queueEmpty->setObjectName(QStringLiteral("lQueueEmpty"));
    m_queueEmpty->setAlignment(Qt::AlignCenter);
    // Rich text drops a bare "<p></p>": the empty lines above the notice are paragraphs marked empty.
    const QString emptyLine = QStringLiteral("<p style=\"-qt-paragraph-type:empty;\"><br/></p>");
    m_queueEmpty->setText(emptyLine + emptyLine + emptyLine
                          + QStringLiteral("<p style=\"font-size:10pt; font-weight:600;\">%1<br/>%2<br/>%3</p>")
                              .arg(tr("В данный момент"), tr("входящие вызовы"), tr("отсутствуют")));
    // The notice stays in the layout as its first item, even while hidden. queueEntryCount
    // subtracts it and setChannel stops before index 0, so another permanent item here would upset
    // both.
    m_queueLayout->addWidget(m_queueEmpty);
    scroll->setWidget(contents);
    gq->addWidget(scroll, 0, 0);
    m_stack->addWidget(pageQueue);

    // Dial pad page.
    auto* pageDialer = new QWidget;
    pageDialer->setObjectName(QStringLiteral("pageDialer"));
    auto* gd = grid(pageDialer, "gridLayout_5");
    auto* dialed = new QFrame(pageDialer);
    dialed->setObjectName(QStringLiteral("pDialed"));
    dialed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    dialed->setStyleSheet(QStringLiteral("#pDialed {\n border: 1px solid grey;\n border-radius: 2px;\n"
                                         " background-color: white;\n}"));
    auto* g2 = grid(dialed, "gridLayout_2");
    m_edDialed = new QLineEdit(dialed);
    m_edDialed->setObjectName(QStringLiteral("edDialed"));
    setUpNumberField(m_edDialed);
    m_edDialed->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_edDialed->setStyleSheet(QStringLiteral("padding: 7px;\nborder: none;"));
    m_edDialed->setPlaceholderText(QStringLiteral(".............."));
    g2->addWidget(m_edDialed, 0, 0);
    auto* bkSp2 = makeButton(dialed, "btBkSp2", QString(), ":/images/dialer/backspace.png");
    bkSp2->setAutoRepeat(true);
    bkSp2->setAutoRepeatInterval(200);
    bkSp2->setFlat(true);
    bkSp2->setAutoDefault(true);
    bkSp2->setAccessibleName(tr("Удаление последней цифры"));
    g2->addWidget(bkSp2, 0, 1);
    gd->addWidget(dialed, 0, 0, 1, 3);

    // These keys share one parent so that on_channelLogicStateChanged can switch them off together
    // during a call and buttonToggled can find the checked one among them.
    m_dialerFunc = new QWidget(pageDialer);
    m_dialerFunc->setObjectName(QStringLiteral("pDialerFunc"));
    auto* g9 = grid(m_dialerFunc, "gridLayout_9");
    auto* redial = makeButton(m_dialerFunc, "btRedial", QString(), ":/images/dialer/redial.png");
    redial->setAccessibleName(tr("Повторный набор"));
    m_btClear = makeButton(m_dialerFunc, "btClear", QString(), ":/images/dialer/clear.png");
    m_btClear->setAccessibleName(tr("Удаление набранного номера"));
    auto* bkSp = makeButton(m_dialerFunc, "btBkSp", QString(), ":/images/dialer/backspace.png");
    bkSp->setAutoRepeat(true);
    bkSp->setAutoRepeatInterval(150);
    bkSp->setAccessibleName(tr("Удаление последней цифры"));
    g9->addWidget(redial, 0, 0, 2, 1);
    g9->addWidget(m_btClear, 0, 1, 2, 1);
    g9->addWidget(bkSp, 0, 2, 2, 1);
    m_dialerFuncEx = new QWidget(m_dialerFunc);
    m_dialerFuncEx->setObjectName(QStringLiteral("pDialerFuncEx"));
    auto* g10 = grid(m_dialerFuncEx, "gridLayout_10");
    m_btCode = makeButton(m_dialerFuncEx, "btCode", tr("КОД"));
    m_btCode->setCheckable(true);
    m_btCode->setAccessibleName(tr("Выход на внешнюю линию"));
    m_btFunc = makeButton(m_dialerFuncEx, "btFunc", tr("ФУНК"));
    m_btFunc->setCheckable(true);
    m_btFunc->setAccessibleName(tr("Выбор функции по коду"));
    g10->addWidget(m_btCode, 0, 0);
    g10->addWidget(m_btFunc, 0, 1);
    g9->addWidget(m_dialerFuncEx, 2, 0, 1, 3);
    gd->addWidget(m_dialerFunc, 1, 0, 1, 3);
    static const char* const keys[] = {"bt1", "bt2", "bt3", "bt4", "bt5", "bt6",
                                       "bt7", "bt8", "bt9", "btAsterisk", "bt0", "btHash"};
    static const char* const texts[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    // Rows start at 2, below the number field and the function keys. Index 10, the zero key, lands
    // in row 2 + 10 / 3 = 5, column 10 % 3 = 1.
    for (int i = 0; i < 12; ++i)
        gd->addWidget(makeButton(pageDialer, keys[i], QLatin1String(texts[i])), 2 + i / 3, i % 3);
    m_stack->addWidget(pageDialer);

    // Phone book page.
    auto* pagePhonebook = new QWidget;
    pagePhonebook->setObjectName(QStringLiteral("pagePhonebook"));
    auto* g6 = grid(pagePhonebook, "gridLayout_6", 2);
    g6->setSizeConstraint(QLayout::SetNoConstraint);
    m_btPbGroups = makeButton(pagePhonebook, "btPbGroups", tr("< ВСЕ >"), ":/images/volume_switch2.png");
    m_btPbGroups->setIconSize(QSize(22, 10));
    g6->addWidget(m_btPbGroups, 0, 0, 1, 3);
    m_listPhonebook = makeList(pagePhonebook, "listPhonebook");
    m_listGroups = makeList(pagePhonebook, "listGroups");
    g6->addWidget(m_listPhonebook, 1, 0, 2, 1);
    g6->addWidget(m_listGroups, 1, 1, 2, 1);
    addListArrows(pagePhonebook, g6, "btPbListUp", "btPbListDn", 1, 2);
    m_pbSearch = new QWidget(pagePhonebook);
    m_pbSearch->setObjectName(QStringLiteral("pPbSearch"));
    m_pbSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* h = new QHBoxLayout(m_pbSearch);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(0);
    h->setContentsMargins(2, 0, 0, 0);
    m_edFilter = new QLineEdit(m_pbSearch);
    m_edFilter->setObjectName(QStringLiteral("edPbSearchFilter"));
    m_edFilter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_edFilter->setFocusPolicy(Qt::NoFocus);
    m_edFilter->setContextMenuPolicy(Qt::NoContextMenu);
    h->addWidget(m_edFilter);
    auto* del = makeButton(m_pbSearch, "btPbSearchDel", QString(), ":/images/dialer/backspace.png");
    del->setAutoRepeat(true);
    del->setAutoRepeatDelay(200);
    del->setAccessibleName(tr("Удаление последнего символа фильтра"));
    h->addWidget(del);
    auto* kbd = makeButton(m_pbSearch, "btPbSearchKbd", tr("АЛФ"));
    kbd->setAccessibleName(tr("Клавиатура"));
    h->addWidget(kbd);
    g6->addWidget(m_pbSearch, 3, 0, 1, 3);
    // Unlike the other keys, the phone book keys keep the dialog default of auto-default.
    for (QPushButton* b : pagePhonebook->findChildren<QPushButton*>())
        b->setAutoDefault(true);
    m_stack->addWidget(pagePhonebook);

    // History page.
    auto* pageHistory = new QWidget;
    pageHistory->setObjectName(QStringLiteral("pageHistory"));
    auto* g7 = grid(pageHistory, "gridLayout_7", 2);
    g7->setColumnStretch(0, 1);
    m_listHistory = makeList(pageHistory, "listHistory");
    g7->addWidget(m_listHistory, 0, 0, 2, 1);
    addListArrows(pageHistory, g7, "btHistListUp", "btHistListDn", 0, 1);
    m_filter = new QWidget(pageHistory);
    m_filter->setObjectName(QStringLiteral("pFilter"));
    m_filter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    g7->addWidget(m_filter, 2, 0, 1, 2);
    m_stack->addWidget(pageHistory);

    // Page buttons, gateway, dial row and close.
    m_pageButtons = new QWidget(this);
    m_pageButtons->setObjectName(QStringLiteral("pPageButtons"));
    auto* g4 = grid(m_pageButtons, "gridLayout_4", 2);
    g4->setSizeConstraint(QLayout::SetNoConstraint);
    static const char* const pageNames[] = {"btOpenQueue", "btOpenDialer", "btOpenPhonebook", "btOpenHistory"};
    static const char* const pageIcons[] = {":/images/call_incoming_grey2.png", ":/images/dialer/keypad.png",
                                            ":/images/dialer/phonebook2.png", ":/images/dialer/history2.png"};
    for (int i = 0; i < 4; ++i) {
        auto* b = makeButton(m_pageButtons, pageNames[i], QString(), pageIcons[i], i == 0 ? 52 : 48);
        b->setCheckable(true);
        // The four keys share a parent, so checking one unchecks the previous one. Both emit
        // toggled, and pageButtonToggled has to tell the two apart by its argument.
        b->setAutoExclusive(true);
        if (i > 0)
            b->setMaximumSize(122, 252);
        g4->addWidget(b, i, 0);
    }
    m_grid->addWidget(m_pageButtons, 3, 3, 3, 1);
    m_btGw = makeButton(this, "btGw", tr("АТС"));
    m_grid->addWidget(m_btGw, 6, 3);
    m_dialButtons = new QWidget(this);
    m_dialButtons->setObjectName(QStringLiteral("pDialButtons"));
    m_dialButtonsLayout = grid(m_dialButtons, "layDialButtons");
    m_grid->addWidget(m_dialButtons, 8, 0, 1, 3);
    m_btClose = makeButton(this, "btClose", QString(), ":/images/dialog-close2.png", 24);
    m_btClose->setAccessibleName(tr("Закрыть окно"));
    m_grid->addWidget(m_btClose, 8, 3);
    m_stack->setCurrentIndex(PageDialer);
}

void Dialer::buildFilterButtons()
{
    auto* layout = new QGridLayout(m_filter);
    layout->setObjectName(QStringLiteral("layoutFilters"));
    layout->setVerticalSpacing(1);
    layout->setHorizontalSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Indirect calls take the upper row and direct calls the lower one, with codes 1 to 6 from
    // left to right. Code 9 gets no key here; its records are listed when callStatusKey gives them
    // the key of a checked filter.
    for (int indirect = 1; indirect >= 0; --indirect)
        for (int code = 1; code <= 6; ++code) {
            auto* b = new QPushButton(m_filter);
            b->setObjectName(QStringLiteral("flt_%1_%2").arg(indirect).arg(code));
            b->setAutoDefault(false);
            b->setCheckable(true);
            // Checked before the connect below, because filterButton_toggled rebuilds the list
            // from m_history, which does not exist yet during construction.
            b->setChecked(true);
            b->setFocusPolicy(Qt::NoFocus);
            const QString key = callStatusKey(uint(code), uint(indirect));
            b->setIcon(QIcon(QStringLiteral(":/images/call/status/%1.png").arg(key)));
            b->setProperty("flt", key);
            connect(b, &QPushButton::toggled, this, &Dialer::filterButton_toggled);
            layout->addWidget(b, indirect ? 0 : 1, code - 1);
        }
}

Dialer::Dialer(TerminalChannelManager* manager, QWidget* parent) : QDialog(parent), m_manager(manager)
{
    // Registers the window so that loadPhonebook and fillPhonebookGroups, which work for the whole
    // class, can refresh it.
    dialers() << this;
    buildForm();
    connect(m_btClose, &QPushButton::clicked, this, [this] {
        logAction(162, windowTitle(), m_btClose->accessibleName());
        hide();
    });
    m_pageTitles = QStringList{tr("Косвенные вызовы"), tr("Номеронабиратель"), tr("Записная книжка"),
                               tr("История вызовов")};
    if (m_manager)
        connect(m_manager, &TerminalChannelManager::incomingCallEnded, this, &Dialer::on_chanManagerIncomingCallEnded,
                Qt::QueuedConnection);

    m_listHistory->setItemDelegate(new CallHistoryItemDelegate(this));
    for (QListWidget* l : findChildren<QListWidget*>())
        l->setProperty("thinscrollbar", true);
    findChild<QScrollArea*>(QStringLiteral("queueScrollArea"))->setProperty("thinscrollbar", true);

    m_listGroups->hide();
    findChild<QPushButton*>(QStringLiteral("btBkSp2"))->hide();
    m_dialButton = new ZURVButton(m_dialButtons);
    m_dialButton->setObjectName(QStringLiteral("DialButton"));
    m_dialButton->setButtonID(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    m_dialButton->setButtonKind(ZURVButton::FixationKind);
    m_dialButton->setAccessibleName(tr("ВЫЗОВ"));
    m_dialButton->setFocusPolicy(Qt::NoFocus);
    m_dialButtonsLayout->addWidget(m_dialButton, 0, 0);
    connect(m_dialButton, &QPushButton::pressed, this, &Dialer::on_btDial_pressed);
    connect(m_dialButton, &QPushButton::released, this, &Dialer::on_btDial_released);
    connect(m_dialButton, &QPushButton::clicked, this, &Dialer::on_btDial_clicked);
    m_edDialed->setText(QString());
    m_edDialed->setProperty("dial", QString());

    buildFilterButtons();
    // The dial key and the history filters are keys too: their presses are journaled like the others.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // Page keys are served by pageButtonToggled, connected further down.
        if (b->parentWidget() == m_pageButtons)
            continue;
        // A checkable key reports through toggled and a plain one through clicked, so a press
        // reaches one of the two slots. The dial key and the filters must exist before this loop;
        // buttons made after it, such as those of m_keyboard, are not wired here.
        if (b->isCheckable())
            connect(b, &QPushButton::toggled, this, &Dialer::buttonToggled);
        else
            connect(b, &QPushButton::clicked, this, &Dialer::buttonClicked);
        if (digitKey(b))
            b->setProperty("digit", true);
    }
    connect(m_btPbGroups, &QPushButton::clicked, this, &Dialer::on_btPbGroups_clicked);

    connect(m_stack, &QStackedWidget::currentChanged, this, &Dialer::currentTabChanged);
    for (const char* name : {"btPbListUp", "btPbListDn", "btHistListUp", "btHistListDn"}) {
        auto* b = findChild<QPushButton*>(QLatin1String(name));
        // The loop above has already wired the arrows to buttonClicked; without the disconnect a
        // press would run both slots.
        disconnect(b, &QPushButton::clicked, this, &Dialer::buttonClicked);
        connect(b, &QPushButton::clicked, this, &Dialer::listButtonClicked);
    }
    connect(m_listPhonebook, &QListWidget::currentRowChanged, this, &Dialer::listCurrentRowChanged);
    connect(m_listHistory, &QListWidget::currentRowChanged, this, &Dialer::listCurrentRowChanged);
    m_listPhonebook->setCurrentRow(0);
    m_listHistory->setCurrentRow(0);
    connect(m_listGroups, &QListWidget::itemClicked, this, &Dialer::listGroupsItemClicked);
    for (int i = 0; i < 4; ++i)
        connect(pageButton(i), &QPushButton::toggled, this, &Dialer::pageButtonToggled);
    // Runs pageButtonToggled at once. Its saveSettings returns without writing because
    // m_settingsRestored is still false.
    pageButton(PageDialer)->setChecked(true);

    m_gwMenu = new QMenu(tr("Выбор выхода"), this);
    m_keyboard = new ScreenKeyboard(this);
    connect(m_keyboard, &ScreenKeyboard::letterButtonClicked, this, &Dialer::on_kbdLetterButtonClicked);
    connect(m_keyboard, &ScreenKeyboard::windowMoved, this, &Dialer::windowMoved);
    m_keyboard->hide();

    m_queueCount = new QLabel(pageButton(PageQueue));
    m_queueCount->setObjectName(QStringLiteral("indCnt"));
    m_queueCount->setProperty("hasText", 0);
    m_queueCount->setAlignment(Qt::AlignCenter);

    m_stack->setCurrentIndex(PageQueue);
    // A queued emission reaches the slots even though the key's checked state does not change.
    // restoreSettings queues another one for the stored page; it runs later and so decides which
    // page is finally shown.
    QMetaObject::invokeMethod(pageButton(PageDialer), "toggled", Qt::QueuedConnection, Q_ARG(bool, true));
    // Comes before the next steps because they use what it reads: the gateway id for the menu, the
    // filter states for the history list and the group for the phone book.
    restoreSettings();
    updateGatewayMenu(1);
    m_history = new CallHistoryStore(dialHistoryFilePath, 200);
    fillHistoryList();
    // A dialer made after a phone book reload (the conference room's) shows the book at once.
    if (phonebookGroupItems.isEmpty())
        applyPhonebookFilter();
    else
        populateGroupList();
    markLastAction(this, true);
}

Dialer::~Dialer()
{
    // Removed first, so that the test for the last dialer below no longer counts this one.
    dialers().removeAll(this);
    // The class-wide lists own the phone book items; the list widgets must not delete them.
    while (m_listPhonebook->count())
        m_listPhonebook->takeItem(0);
    while (m_listGroups->count())
        m_listGroups->takeItem(0);
    if (dialers().isEmpty()) { // the last dialer takes the book with it
        qDeleteAll(phonebookItems);
        phonebookItems.clear();
        qDeleteAll(phonebookGroupItems);
        phonebookGroupItems.clear();
    }
    // The filter keys and the gateway key can still be read here, since QWidget deletes its
    // children after this body has run.
    saveSettings();
    delete m_keyboard;
    delete m_history;
}

QPushButton* Dialer::pageButton(int page) const
{
    // The page indexes this array directly, so it has to be 0 to 3; restoreSettings checks the
    // stored value before calling.
    static const char* const names[] = {"btOpenQueue", "btOpenDialer", "btOpenPhonebook", "btOpenHistory"};
    return m_pageButtons->findChild<QPushButton*>(QLatin1String(names[page]));
}

int Dialer::currentPage() const
{
    return m_stack->currentIndex();
}

void Dialer::logAction(uchar code, const QString& button, const QString& address)
{
    // Without a manager or its p1 processor the action is dropped silently, so callers need no
    // test of their own.
    if (m_manager && m_manager->p1)
        m_manager->p1->sendOperatorAction(code, button, address, 0, 0,
                                                   quint64(QDateTime::currentMSecsSinceEpoch()));
}

void Dialer::refuse()
{
    if (m_manager)
        m_manager->playAcousticSignal(4, false);
}

// ---- address resolution ----------------------------------------------------------------------

QString Dialer::dialString(bool raw) const
{
    // The raw form is what the field shows, with neither gateway nor picked address. It serves for
    // directory lookups, code entry and the dial key's caption.
    if (raw)
        return normalizeSipPrefix(m_edDialed->text(), false);
    // For a directory, phone book or history entry the field shows a name while the "dial"
    // property holds the address, so the property wins over the text.
    const QString picked = m_edDialed->property("dial").toString();
    const QString n = picked.isEmpty() ? m_edDialed->text() : picked;
    // A full SIP address already names its target, so no gateway template is applied to it.
    if (n.contains(QLatin1String("sip:")))
        return n;
    // Tested before the check for an empty number: with a gateway chosen by code the template
    // alone can be the target, and canDial allows that case as well.
    if (m_codeGatewayId > 0)
        return replacedPlaceholder(outerGateways.value(m_codeGatewayId).gw_dialstring, n);
    if (n.isEmpty())
        return QString();
    const int gwid = m_btGw->property("gwid").toInt();
    // A gateway id of -1 means that none is chosen, and the number passes unchanged. With the
    // template "0%num%" and the number "112" the result is "0112".
    const QString templ = gwid == -1 ? QStringLiteral("%num%") : outerGateways.value(gwid).gw_dialstring;
    return replacedPlaceholder(templ, n);
}

QString Dialer::callerId() const
{
    QString id;
    const int gwid = m_btGw->property("gwid").toInt();
    // Follows the same choice as dialString, a gateway entered by code before the one in the menu,
    // so that caller id and target belong to the same gateway. An empty id falls back to
    // DefaultAON.
    if (m_codeGatewayId > 0)
        id = outerGateways.value(m_codeGatewayId).caller_id;
    else if (gwid == -1)
        id = generalSettings.DefaultAON;
    else
        id = outerGateways.value(gwid).caller_id;
    return id.isEmpty() ? generalSettings.DefaultAON : id;
}

bool Dialer::resolveDirectoryEntry()
{
    // Looks up the typed text and, on a hit, shows the entry's name and keeps its address in the
    // "dial" property. A miss leaves an empty record in m_resolved, which canDial reads as no
    // entry. Callers that edit the number must run clearResolvedEntry first, or the lookup would
    // get a name instead of digits.
    m_resolved = resourceDirectory ? resourceDirectory->findByShortNumber(dialString(true)) : ResourceRecord();
    bool hit = false;
    if (!m_resolved.res_name.isEmpty()) {
        m_edDialed->setText(m_resolved.res_name);
        m_edDialed->setCursorPosition(0);
        QString address;
        const QString& sip = m_resolved.res_sipname;
        // For these two types the user part is built from the description. Type 3 with description
        // "1:2", SIP name "A" and host H gives "BOARD-1-2~A@H" before normalizeSipPrefix; with an
        // empty SIP name the "~A" is left out.
        if (m_resolved.res_type == 2 || m_resolved.res_type == 3) {
            QString user = m_resolved.res_desc;
            user.replace(QLatin1Char(':'), QLatin1Char('-'));
            user.prepend(m_resolved.res_type == 3 ? QLatin1String("BOARD-") : QLatin1String("TRUNK-"));
            address = user + (sip.isEmpty() ? QString() : QLatin1Char('~') + sip) + QLatin1Char('@') +
                      m_resolved.res_hostip;
        } else {
            // With an empty SIP name the address is the bare host, without a leading "@".
            address = sip + (sip.isEmpty() ? QString() : QStringLiteral("@")) + m_resolved.res_hostip;
        }
        m_edDialed->setProperty("dial", normalizeSipPrefix(address, true));
        hit = true;
    }
    // Refreshed on a miss too, because canDial depends on m_resolved, which has just changed.
    m_dialButton->setEnabled(canDial());
    return hit;
}

void Dialer::clearResolvedEntry()
{
    // A filled "dial" property means that the field shows a name. The short number is put back so
    // that editing goes on from the digits: after "12" turned into a name, pressing 3 gives "123".
    // If the entry came from the phone book or history and m_resolved is empty, the field is
    // emptied instead.
    if (!m_edDialed->property("dial").toString().isEmpty()) {
        m_edDialed->setText(m_resolved.res_name.isEmpty() ? QString() : m_resolved.res_shortnum);
        m_edDialed->setProperty("dial", QString());
    }
}

void Dialer::setCodeGateway(int id)
{
    // Positive ids select a gateway; -1, or any other value up to 0, means none and leaves the
    // label blank.
    m_codeGatewayId = id;
    if (!m_codeLabel) {
        m_codeLabel = new QLabel(m_btCode);
        m_codeLabel->setAlignment(Qt::AlignHCenter);
        m_codeLabel->setTextFormat(Qt::PlainText); // a stored gateway name
        m_codeLabel->show();
    }
    // Set on each call because the key's size may have changed since the label was made. The label
    // takes a strip along the lower edge of the key.
    m_codeLabel->setGeometry(QRect(QPoint(2, m_btCode->height() - 19), QPoint(m_btCode->width() - 3,
                                                                               m_btCode->height())));
    m_codeLabel->setText(id > 0 ? outerGateways.value(id).gw_name : QString());
    m_dialButton->setEnabled(canDial());
}

bool Dialer::canDial() const
{
    // The dial key's enabled state follows these rules. A gateway chosen by code suffices.
    // Otherwise, with no gateway offered in the menu and no directory entry found, the dial pad
    // has no way out; the other pages bring addresses of their own and stay allowed.
    if (m_codeGatewayId > 0)
        return true;
    bool anyListed = false;
    for (const OuterGateway& gw : qAsConst(outerGateways))
        anyListed = anyListed || gw.ui_access;
    if (!anyListed && m_resolved.res_name.isEmpty())
        return currentPage() != PageDialer;
    return true;
}

void Dialer::updateGatewayMenu(int keep)
{
    ++gatewayMenuBuilds;
    m_gwMenu->clear();
    QList<int> ids;
    for (auto it = outerGateways.cbegin(); it != outerGateways.cend(); ++it)
        if (it->ui_access)
            ids << it.key();
    std::sort(ids.begin(), ids.end());
    // With keep at 0 a chosen gateway that is no longer offered is dropped to -1, and the first
    // menu entry replaces it below. The constructor passes 1, so the stored id is not dropped.
    if (!keep && !ids.contains(m_btGw->property("gwid").toInt()))
        m_btGw->setProperty("gwid", -1);
    QList<QAction*> actions;
    for (int id : qAsConst(ids)) {
        const OuterGateway gw = outerGateways.value(id);
        auto* action = new QAction(gw.gw_name, this);
        action->setData(id);
        // Entries with status 1 or 7 stay visible but cannot be picked; chooseGateway marks the
        // same two values as unavailable.
        action->setEnabled(gw.status != 1 && gw.status != 7);
        connect(action, &QAction::triggered, this, [this, id] { chooseGateway(id); });
        actions << action;
    }
    QCollator collator(applicationLocale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The ids are already in ascending order, and a stable sort keeps that order among gateways
    // whose names compare equal.
    std::stable_sort(actions.begin(), actions.end(),
                     [&collator](QAction* a, QAction* b) { return collator.compare(a->text(), b->text()) < 0; });
    m_gwMenu->addActions(actions);
    const int chosen = m_btGw->property("gwid").toInt();
    for (QAction* a : qAsConst(actions))
        if (a->data().toInt() == chosen)
            chooseGateway(chosen); // also when disabled: a stored gateway stays chosen, only marked
    // Nothing is chosen yet, so the first entry in name order becomes the gateway.
    if (m_btGw->property("gwid").toInt() == -1 && !actions.isEmpty())
        chooseGateway(actions.first()->data().toInt());
    m_btGw->setEnabled(actions.size() > 1);
    // A menu is attached when there are at least two gateways to choose from. updateGatewayButton
    // takes menu() as its sign that a choice exists.
    m_btGw->setMenu(actions.size() > 1 ? m_gwMenu : nullptr);
    if (actions.isEmpty())
        m_btGw->setText(QString());
}

void Dialer::chooseGateway(int id)
{
    const OuterGateway gw = outerGateways.value(id);
    m_btGw->setText(gw.gw_name);
    m_btGw->setProperty("gwid", id);
    // Saved at once, so the choice is on disk without waiting for the window to be destroyed.
    // Before the settings have been read the call does nothing.
    saveSettings();
    const int unavailable = (gw.status == 1 || gw.status == 7) ? 1 : 0;
    setPropertyAndPolish(m_btGw, "addressstatus", unavailable);
    m_btGw->update();
    m_dialButton->setCalledStatus(unavailable, 0);
}

void Dialer::updateGatewayButton()
{
    // The choice is open when there is a menu and the channel is in LogicNone; the error state,
    // which elsewhere counts as idle, does not open it.
    bool on = m_btGw->menu() && m_channel && m_channel->logicState() == ZURV::LogicNone;
    if (on && currentPage() == PagePhonebook) {
        QListWidgetItem* item = m_listPhonebook->currentItem();
        // A phone book entry with a full SIP address bypasses the gateway in dialString, so
        // offering a choice would have no effect on it.
        on = !item || !item->data(Qt::UserRole).toString().contains(QLatin1String("sip:"));
    } else if (currentPage() == PageHistory) {
        on = false;
    }
    m_btGw->setEnabled(on);
}

// ---- phone book ------------------------------------------------------------------------------

void Dialer::loadPhonebook(const QString& text)
{
    // Deleting an item also takes it out of the list widget that shows it, so no row is left
    // pointing at freed memory.
    qDeleteAll(phonebookItems);
    phonebookItems.clear();
    // Records are split by commas and fields by bars. "2|15|Duty|101" is group 2, entry 15, name
    // "Duty", number "101"; the short form "15|Duty|101" gets group 0. Records with fewer than
    // three fields or an entry id that is no number are skipped.
    for (const QString& record : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = record.split(QLatin1Char('|'));
        if (f.size() < 3)
            continue;
        const bool grouped = f.size() >= 4;
        bool ok = false;
        const int entryId = f.at(grouped ? 1 : 0).toInt(&ok);
        if (!ok)
            continue;
        const int groupId = grouped ? f.at(0).toInt() : 0;
        const QString name = f.at(grouped ? 2 : 1);
        auto* item = new QListWidgetItem(name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // UserRole holds the number or address that dial() uses, +1 the group that
        // applyPhonebookFilter compares, +2 the entry id and +3 the name.
        item->setData(Qt::UserRole, f.at(grouped ? 3 : 2));
        item->setData(Qt::UserRole + 1, groupId);
        item->setData(Qt::UserRole + 2, entryId);
        item->setData(Qt::UserRole + 3, name);
        phonebookItems << item;
    }
    std::stable_sort(phonebookItems.begin(), phonebookItems.end(), sortByText);
    // The channel manager names calls by the same book.
    phoneBook.clear();
    for (const QListWidgetItem* item : qAsConst(phonebookItems))
        phoneBook << PhoneBookEntry{item->text(), item->data(Qt::UserRole).toString()};
    for (Dialer* d : dialers())
        d->applyPhonebookFilter();
}

void Dialer::fillPhonebookGroups(const QString& text)
{
    qDeleteAll(phonebookGroupItems);
    phonebookGroupItems.clear();
    // Group 0 stands for the whole book: applyPhonebookFilter skips its group test for it. The
    // roles differ from those of phone book items: +1 is the group id and +2 the name.
    auto* all = new QListWidgetItem(tr("< ВСЕ >"));
    all->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    all->setData(Qt::UserRole, QString());
    all->setData(Qt::UserRole + 1, 0);
    all->setData(Qt::UserRole + 2, all->text());
    phonebookGroupItems << all;
    for (const QString& record : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = record.split(QLatin1Char('|'));
        bool ok = false;
        // value(0) yields an empty string for an empty field list, so the conversion fails
        // cleanly, and the size test below guards the at() calls.
        const int id = f.value(0).toInt(&ok);
        if (f.size() < 3 || !ok)
            continue;
        auto* item = new QListWidgetItem(f.at(1));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, f.at(2));
        item->setData(Qt::UserRole + 1, id);
        item->setData(Qt::UserRole + 2, f.at(1));
        phonebookGroupItems << item;
    }
    std::stable_sort(phonebookGroupItems.begin(), phonebookGroupItems.end(), sortByText);
    for (Dialer* d : dialers())
        d->populateGroupList();
}

QList<Dialer*>& Dialer::dialers()
{
    // Created on first use, and shared by the dialers that register themselves in it.
    static QList<Dialer*> list;
    return list;
}

void Dialer::populateGroupList()
{
    // Taken out one by one instead of calling clear(), which would delete items owned by
    // phonebookGroupItems.
    while (m_listGroups->count())
        m_listGroups->takeItem(0);
    for (QListWidgetItem* item : qAsConst(phonebookGroupItems)) {
        m_listGroups->addItem(item);
        // Selection belongs to the view, so the item must be in the list before it can be
        // selected.
        item->setSelected(item->data(Qt::UserRole + 1).toInt() == m_groupId);
    }
    // The stored group may no longer exist; the first row then takes its place, and the call below
    // updates m_groupId to match.
    if (m_listGroups->count() && m_listGroups->selectedItems().isEmpty())
        m_listGroups->item(0)->setSelected(true);
    const QList<QListWidgetItem*> selected = m_listGroups->selectedItems();
    // Takes the same path as a tap, so the caption, the filter and the visible list agree after a
    // reload.
    if (!selected.isEmpty())
        listGroupsItemClicked(selected.first());
}

void Dialer::showGroupList(bool show)
{
    // The group list takes the place of the phone book, its caption and the search row; the two
    // sets are not shown together.
    m_listGroups->setVisible(show);
    m_listPhonebook->setVisible(!show);
    m_btPbGroups->setVisible(!show);
    m_pbSearch->setVisible(!show);
}

void Dialer::on_btPbGroups_clicked()
{
    showGroupList(true);
}

void Dialer::listGroupsItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    m_btPbGroups->setText(item->text());
    // Set before the filter runs, which compares the items with it.
    m_groupId = item->data(Qt::UserRole + 1).toInt();
    applyPhonebookFilter();
    showGroupList(false);
    markLastAction(this);
}

void Dialer::on_kbdLetterButtonClicked(QString data)
{
    // A key may deliver a pattern such as "(a|b)". The whole pattern goes into the fragments while
    // the field shows just its first letter, "a". With one shown character for each fragment, the
    // delete key can remove the last of both together.
    m_filterFragments << data;
    const bool alternatives = data.startsWith(QLatin1Char('(')) && data.size() > 2;
    m_edFilter->setText(m_edFilter->text() + (alternatives ? data.mid(1, 1) : data));
    applyPhonebookFilter();
    logAction(162, tr("Клавиатура"), data);
}

void Dialer::applyPhonebookFilter()
{
    // takeItem hands the items back undeleted; they belong to phonebookItems.
    while (m_listPhonebook->count())
        m_listPhonebook->takeItem(0);
    // The pattern comes from the fragments, not from the shown text, which lacks the alternatives.
    // It is not anchored, so it matches anywhere in a name, regardless of case.
    const QString pattern = m_filterFragments.join(QString());
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DontCaptureOption);
    for (QListWidgetItem* item : qAsConst(phonebookItems)) {
        if (m_groupId != 0 && item->data(Qt::UserRole + 1).toInt() != m_groupId)
            continue;
        if (pattern.isEmpty() || re.match(item->text()).hasMatch())
            m_listPhonebook->addItem(item);
    }
    // Queued by hand because a refill can leave the current row number unchanged, and then no
    // signal would come by itself. listCurrentRowChanged thereby sets the arrows for the new row
    // count.
    QMetaObject::invokeMethod(m_listPhonebook, "currentRowChanged", Qt::QueuedConnection,
                              Q_ARG(int, m_listPhonebook->currentRow()));
}

// ---- pages and settings ------------------------------------------------------------------------

QString Dialer::settingsGroup() const
{
    // An embedded dialer gets its own group, so its choices and those of the separate window do
    // not overwrite each other.
    return QLatin1String(metaObject()->className()) + (m_embedded ? QStringLiteral("_emb") : QString());
}

void Dialer::restoreSettings()
{
    // Set before anything else, because checking the page key below runs saveSettings. The page is
    // restored last for the same reason: gateway, group and filters already hold their stored
    // values when they are written back.
    m_settingsRestored = true;
    QSettings s(settingsFilePath, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.beginGroup(settingsGroup());
    m_btGw->setProperty("gwid", s.value(QStringLiteral("DialerGwId"), -1).toInt());
    m_groupId = s.value(QStringLiteral("DialerGid"), 0).toInt();
    for (QPushButton* b : m_filter->findChildren<QPushButton*>()) {
        // A change of state would otherwise run filterButton_toggled, which rebuilds the list and
        // journals a filter change; in the constructor m_history is not there yet.
        const QSignalBlocker block(b);
        b->setChecked(s.value(b->objectName(), true).toBool());
    }
    const uint page = s.value(QStringLiteral("DialerPage"), currentPage()).toUInt();
    // Keeps an out-of-range number in the file away from the name array in pageButton.
    if (page <= 3) {
        pageButton(int(page))->setChecked(true);
        // setChecked emits nothing if the key was checked before; the queued signal makes the page
        // change run in that case too.
        QMetaObject::invokeMethod(pageButton(int(page)), "toggled", Qt::QueuedConnection, Q_ARG(bool, true));
    }
}

void Dialer::saveSettings()
{
    // The page keys are set up before the settings are read; saving then would overwrite them.
    if (settingsFilePath.isEmpty() || !m_settingsRestored)
        return;
    QSettings s(settingsFilePath, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.beginGroup(settingsGroup());
    for (QPushButton* b : m_filter->findChildren<QPushButton*>())
        s.setValue(b->objectName(), b->isChecked());
    // The names must match those in restoreSettings, which also supplies the defaults: gateway -1,
    // group 0, filters on.
    s.setValue(QStringLiteral("DialerGwId"), m_btGw->property("gwid").toInt());
    s.setValue(QStringLiteral("DialerGid"), m_groupId);
    s.setValue(QStringLiteral("DialerPage"), currentPage());
    s.endGroup();
    s.sync();
}

void Dialer::setEmbedded(bool embedded)
{
    // Set first, since it selects the group that restoreSettings reads at the end and makes
    // pageButtonToggled return early, which keeps the window on the dial pad.
    m_embedded = embedded;
    m_stack->setCurrentIndex(PageDialer);
    m_pageButtons->hide();
    m_dialerFuncEx->hide();
    m_btClose->hide();
    // The gateway key moves beside the dial key, into the layout that stays visible on the dial
    // pad.
    m_dialButtonsLayout->addWidget(m_btGw, 0, 1);
    m_stack->setMinimumSize(0, 0);
    m_stack->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(0, 0);
    // Lifts the fixed size that an earlier showEvent may have set, so that the surrounding layout
    // can size the dialer.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    restoreSettings();
}

void Dialer::pageButtonToggled(bool checked)
{
    if (m_embedded)
        return;
    auto* b = qobject_cast<QPushButton*>(sender());
    // The key that loses its check arrives here with false, and for it just the action time is
    // marked.
    if (checked && b) {
        // Leaving a page ends a code entry in progress. Unchecking runs buttonToggled, which
        // enables the keys that setCodeEntryMode had switched off.
        m_btCode->setChecked(false);
        m_btFunc->setChecked(false);
        for (int i = 0; i < 4; ++i)
            if (pageButton(i) == b)
                m_stack->setCurrentIndex(i);
        // Waiting calls are buttons in the queue layout; they are restyled whenever the queue page
        // is opened.
        if (currentPage() == PageQueue)
            for (int i = m_queueLayout->count() - 1; i >= 0; --i)
                if (auto* zb = qobject_cast<ZURVButton*>(m_queueLayout->itemAt(i)->widget()))
                    zb->refreshStyle(true);
        saveSettings();
        updateDialButtonSimplex();
    }
    markLastAction(this);
}

void Dialer::currentTabChanged(int index)
{
    updateGatewayButton();
    // The dial row has no use on the queue page, where the waiting calls have buttons of their
    // own.
    m_dialButtons->setEnabled(index != PageQueue);
    m_dialButtons->setVisible(index != PageQueue);
    if (index == PageQueue)
        m_btGw->setEnabled(false);
    // canDial depends on the page: without an offered gateway or a directory entry it refuses on
    // the dial pad and allows elsewhere.
    m_dialButton->setEnabled(canDial());
    setWindowTitle(m_pageTitles.value(index));
    logAction(176, windowTitle(), QString());
}

bool Dialer::showHistoryPage()
{
    m_listHistory->scrollToTop();
    QPushButton* b = pageButton(PageHistory);
    if (b->isChecked())
        return false;
    b->setChecked(true); // its toggled(true) runs the page change at once
    return true;
}

bool Dialer::showQueuePage()
{
    QPushButton* b = pageButton(PageQueue);
    const bool was = b->isChecked();
    b->setChecked(true);
    // Queued even if the page was already open, so that pageButtonToggled also restyles the
    // waiting calls then. The result is true when the queue page was not the checked one before.
    QMetaObject::invokeMethod(b, "toggled", Qt::QueuedConnection, Q_ARG(bool, true));
    return !was;
}

void Dialer::listButtonClicked()
{
    const QString name = sender() ? sender()->objectName() : QString();
    // The key's object name carries both facts: the prefix "btPb" picks the page and the ending
    // "Up" the direction.
    const int step = name.endsWith(QLatin1String("Up")) ? -1 : 1;
    if (name.startsWith(QLatin1String("btPb"))) {
        // isVisible is false for both lists while the dialer itself is hidden; the phone book is
        // then the one that moves.
        if (m_listPhonebook->isVisible() || !m_listGroups->isVisible()) {
            // The row is clamped to the list, so the ends do not wrap. qMax keeps the upper bound
            // at 0 for an empty list, since qBound needs its minimum not above its maximum.
            m_listPhonebook->setCurrentRow(qBound(0, m_listPhonebook->currentRow() + step,
                                                  qMax(0, m_listPhonebook->count() - 1)));
        } else {
            QScrollBar* bar = m_listGroups->verticalScrollBar();
            // Groups scroll by a page instead of moving a selection. If all rows fit, maximum
            // equals minimum and both arrows go grey.
            bar->setValue(bar->value() + step * bar->pageStep());
            const bool range = bar->maximum() > bar->minimum();
            findChild<QPushButton*>(QStringLiteral("btPbListUp"))->setEnabled(range && bar->value() > bar->minimum());
            findChild<QPushButton*>(QStringLiteral("btPbListDn"))->setEnabled(range && bar->value() < bar->maximum());
        }
    } else {
        m_listHistory->setCurrentRow(qBound(0, m_listHistory->currentRow() + step,
                                            qMax(0, m_listHistory->count() - 1)));
    }
    markLastAction(this);
}

void Dialer::listCurrentRowChanged(int row)
{
    // Both lists share this slot and are told apart by sender(), which also works for the queued
    // emissions, as they are made on the list itself.
    QListWidget* list = qobject_cast<QListWidget*>(sender());
    if (list == m_listPhonebook) {
        findChild<QPushButton*>(QStringLiteral("btPbListUp"))->setEnabled(row > 0);
        // With 5 rows the down key is on for rows 0 to 3. An empty list gives row -1 against -1,
        // so both arrows are off.
        findChild<QPushButton*>(QStringLiteral("btPbListDn"))->setEnabled(row < list->count() - 1);
        updateGatewayButton();
        // The called status belongs to the entry selected before, so it is reset, but not while a
        // call is in progress.
        if (!m_channel || isIdleOrError(m_channel))
            m_dialButton->setCalledStatus(0, 0);
    } else if (list == m_listHistory) {
        findChild<QPushButton*>(QStringLiteral("btHistListUp"))->setEnabled(row > 0);
        findChild<QPushButton*>(QStringLiteral("btHistListDn"))->setEnabled(row < list->count() - 1);
        // The new row may be a simplex call, which changes how the dial key works.
        updateDialButtonSimplex();
    }
    markLastAction(this);
}

// ---- window events -----------------------------------------------------------------------------

void Dialer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_embedded)
        return;
    populateQueueSize();
    // Freezes the size the layout has just produced, so that changing pages cannot resize the
    // window. An embedded dialer has returned above and stays resizable.
    m_stack->setFixedSize(m_stack->size());
    setFixedSize(size());
    // During a call the number and its status are kept, so reopening the window does not disturb
    // them.
    if (!m_channel || isIdleOrError(m_channel)) {
        if (m_channel)
            m_channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
        // Cleared directly, not by a click of btClear: opening the window is no key press to journal.
        clearDialed();
    }
    // Runs currentTabChanged once the window is shown, although the page is the same, to refresh
    // the title, the dial row and the journal.
    QMetaObject::invokeMethod(m_stack, "currentChanged", Qt::QueuedConnection, Q_ARG(int, m_stack->currentIndex()));
    markLastAction(this);
}

void Dialer::hideEvent(QHideEvent* event)
{
    // The menu and the keyboard go away together with the window they serve.
    m_gwMenu->hide();
    m_keyboard->hide();
    QDialog::hideEvent(event);
}

void Dialer::closeEvent(QCloseEvent* event)
{
    m_gwMenu->hide();
    m_keyboard->hide();
    QDialog::closeEvent(event);
}

void Dialer::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}

// ---- channel binding and calls -------------------------------------------------------------------

void Dialer::applyDialButtonDevices(bool refresh)
{
    if (!m_manager || !m_channel)
        return;
    // A handset, when there is one, serves for both listening and talking; otherwise the devices
    // come from the channel's own settings.
    if (TerminalChannel* handset = m_manager->handsetChannel()) {
        m_dialButton->setVexaListener(int(handset->channelId));
        m_dialButton->setVexaTalker(int(handset->channelId));
    } else {
        m_manager->applyChannelDeviceSettings(m_dialButton, m_channel, refresh);
    }
    QMap<int, QString> info;
    m_manager->getVexaChannelsInfo(info);
    QMap<int, QString> own;
    m_manager->channelDevicesInfo(own, m_channel);
    // The channel's own entries go in last, so they replace general ones with the same id.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        info.insert(it.key(), it.value());
    m_dialButton->setVexaChannelsInfo(info);
}

void Dialer::setChannel(TerminalChannel* channel)
{
    // Binding the same channel again changes nothing: the number typed and the code gateway stay.
    if (channel == m_channel)
        return;
    if (m_channel)
        disconnect(m_channel, nullptr, this, nullptr);
    m_channel = channel;
    m_resolved = ResourceRecord();
    radioToTelephone = false;
    setCodeGateway(-1);
    if (channel) {
        // The channel has to know its button before the calls below, which set devices and state
        // for the pair. The devices are applied before saveOriginalDevices is called.
        channel->widget = m_dialButton;
        applyDialButtonDevices(false);
        channel->saveOriginalDevices();
        channel->setLogicState(ZURV::LogicNone);
        m_dialButton->setChannelID(channel->channelId);
        channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
        // Called by hand because the state signal is not connected until the end of this branch,
        // so the setLogicState above does not reach this dialer.
        on_channelLogicStateChanged(ZURV::LogicNone, ZURV::LogicNone);
        clearDialed();
        // Clears any earlier connection to this channel, so that a state change does not run the
        // slot twice.
        disconnect(channel, nullptr, this, nullptr);
        connect(channel, &TerminalChannel::logicStateChanged, this, &Dialer::on_channelLogicStateChanged);
    } else {
        // Runs backwards, since removing an entry shifts those after it, and stops at 1 to keep
        // the notice at index 0.
        for (int i = m_queueLayout->count() - 1; i >= 1; --i) {
            auto* b = qobject_cast<QPushButton*>(m_queueLayout->itemAt(i)->widget());
            if (!b)
                continue;
            // A waiting call's button goes with its channel, which must not keep a deleted widget.
            if (TerminalChannel* call = m_manager ? m_manager->channelForButton(b) : nullptr) {
                m_queueLayout->removeWidget(b);
                b->hide();
                m_manager->deleteChannel(call);
            } else {
                delete b;
            }
        }
        // The entries are counted after 10 ms, back in the event loop, rather than in the middle
        // of the removal.
        QTimer::singleShot(10, this, &Dialer::populateQueueSize);
    }
}

void Dialer::on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState)
{
    // An error counts as idle, so the function keys come back and the next number can be typed.
    const bool idle = state == ZURV::LogicNone || state == ZURV::LogicErr;
    m_dialerFunc->setEnabled(idle);
    updateGatewayButton();
    if (!idle) {
        markLastAction(this, true); // no idle closing during a call
        return;
    }
    // The caption is the number dial() put there; it goes when the call has ended.
    m_dialButton->setText(QString());
    if (m_channel)
        applyDialButtonDevices(false);
    markLastAction(this);
}

void Dialer::dial()
{
    // The phone book and history pages first copy their current row into the number field, so that
    // dialString below has one source for the pages. Callers have already checked m_channel and
    // m_manager, and this function relies on it.
    if (currentPage() == PagePhonebook && m_listPhonebook->currentItem()) {
        QListWidgetItem* item = m_listPhonebook->currentItem();
        m_edDialed->setText(item->text());
        m_edDialed->setCursorPosition(0);
        m_edDialed->setProperty("dial", item->data(Qt::UserRole).toString());
    } else if (currentPage() == PageHistory && m_listHistory->currentItem()) {
        QListWidgetItem* item = m_listHistory->currentItem();
        m_edDialed->setText(item->data(Qt::UserRole + 3).toString());
        m_edDialed->setCursorPosition(0);
        // Picks the other party of the old call. Status 4 gives k = 0, so called (+0) and cldp
        // (+8) are joined; status 2 gives k = 1, so caller (+1) and clrp (+9).
        const int k = isIncomingCallResult(item->data(Qt::UserRole + 4).toUInt()) ? 1 : 0;
        m_edDialed->setProperty("dial", item->data(Qt::UserRole + k).toString() +
                                            item->data(Qt::UserRole + 8 + k).toString());
    }
    const QString target = dialString(false);
    // With nothing to call, no state changes on the channel and nothing is journaled.
    if (target.isEmpty())
        return;
    m_dialButton->setText(dialString(true));
    // Called first: a button with a caller but no called address disables itself, and disabling
    // would release a dial key held for a simplex call.
    m_dialButton->setCalled(target);
    m_dialButton->setCaller(callerId());
    m_channel->setMaxCallSilence(generalSettings.MaxSilence);
    m_manager->activateChannel(m_channel, 0, QString());
    logAction(176, addToConferenceMode ? tr("В конференцию") : tr("Набор"),
              m_dialButton->text() + QStringLiteral(" / ") + target);
}

bool Dialer::dialKeyDiverted()
{
    // Returns true when the press has been used up by something other than calling. The order
    // matters: device selection comes first and works even if the gateway is unavailable, while
    // the radio link is reached after the status test has passed.
    if (deviceSelection) {
        emit vexaConfigDialogRequested(m_channel);
        return true;
    }
    if (m_channel->calledStatus(0) == 1) { // the chosen gateway is unavailable or blocked
        refuse();
        return true;
    }
    if (radioToTelephone) {
        emit radioToTelSingleChannelSelected(m_channel);
        return true;
    }
    return false;
}

void Dialer::on_btDial_clicked()
{
    // A click is taken for a FixationKind key, which starts a call with one click and ends it with
    // the next. The press and release slots test for the other kind, so one touch is not handled
    // twice. The diversion test comes last because it has effects of its own.
    if (!m_channel || !m_manager || m_dialKind != ZURVButton::FixationKind || dialKeyDiverted())
        return;
    const ZURV::ButtonLogicState state = m_channel->logicState();
    QString logText;
    if (isIdleOrError(m_channel)) {
        dial();
        // The receiver may renew the dial key: nothing of this channel is used afterwards.
        if (addToConferenceMode && !isIdleOrError(m_channel))
            emit addToConferenceChannelSelected(m_channel);
        return;
    } else if (state == ZURV::LogicS && addToConferenceMode) {
        logAction(176, tr("В конференцию"), m_dialButton->text() + QStringLiteral(" / ") + m_dialButton->called());
        emit addToConferenceChannelSelected(m_channel);
        return;
    } else if (state == ZURV::LogicWSA || state == ZURV::LogicWSD) {
        // The call is not established yet, so the click cancels it. The third argument tells
        // whether the state was LogicWSD.
        m_manager->deactivateChannel(m_channel, 16, state == ZURV::LogicWSD, 0);
        logText = tr("Отбой");
    } else if (state == ZURV::LogicS) {
        // A held call is resumed, not ended; logText stays empty, so nothing is journaled for it.
        if (m_channel->isOnHold()) {
            m_manager->holdOff(m_channel);
        } else if (m_channel->radioToTelSingle()) {
            // The operator's own devices leave or join the patched call.
            TerminalChannel* listener = m_manager->findDeviceChannel(m_dialButton->vexaListener(), 1);
            TerminalChannel* talker = m_manager->findDeviceChannel(m_dialButton->vexaTalker(), 2);
            // The listener alone decides: the same flag goes to the talker as well. Without a
            // listener channel it is false.
            const bool present = listener && m_manager->mixedChannels(m_channel, 0).contains(listener);
            if (listener)
                m_manager->muxSetListener(m_channel, listener, present, false, 0, -127.0f);
            if (talker)
                m_manager->muxSetTalker(m_channel, talker, present, false);
            logText = tr("Отбой");
        } else {
            m_manager->deactivateChannel(m_channel, 16, false, 0);
            logText = tr("Отбой");
        }
    }
    if (!logText.isEmpty())
        logAction(176, logText, m_dialButton->text() + QStringLiteral(" / ") + m_dialButton->called());
}

void Dialer::renewDialButton()
{
    ZURVButton* old = m_dialButton;
    auto* button = new ZURVButton(m_dialButtons);
    button->setObjectName(QStringLiteral("DialButton"));
    button->setButtonID(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    button->setButtonKind(ZURVButton::FixationKind);
    button->setConferenceMode(true);
    button->setAccessibleName(old->accessibleName());
    button->setFocusPolicy(Qt::NoFocus);
    // From here on the old key no longer reaches this dialer; its later clicks do not start or end
    // calls here.
    disconnect(old, nullptr, this, nullptr);
    old->hide();
    // replaceWidget returns the layout item of the old widget, which the caller has to delete. The
    // old widget itself lives on, hidden.
    delete m_dialButtonsLayout->replaceWidget(old, button);
    connect(button, &QPushButton::pressed, this, &Dialer::on_btDial_pressed);
    connect(button, &QPushButton::released, this, &Dialer::on_btDial_released);
    connect(button, &QPushButton::clicked, this, &Dialer::on_btDial_clicked);
    m_dialButton = button;
    if (!m_channel || !m_manager)
        return;
    // The old channel keeps the old key as its widget while its call goes on.
    disconnect(m_channel, nullptr, this, nullptr);
    // Cleared directly and not through setChannel(nullptr), which would also remove the waiting
    // calls from the queue.
    m_channel = nullptr;
    setChannel(m_manager->createIndirectChannel(m_manager->indirectChannelId));
}

void Dialer::on_btDial_pressed()
{
    // The hold-to-talk kind: the call starts on the press and on_btDial_released ends it.
    if (!m_channel || !m_manager || m_dialKind != ZURVButton::NoFixationKind || dialKeyDiverted())
        return;
    if (isIdleOrError(m_channel))
        dial();
}

void Dialer::on_btDial_released()
{
    if (!m_channel || !m_manager || m_dialKind != ZURVButton::NoFixationKind)
        return;
    const ZURV::ButtonLogicState state = m_channel->logicState();
    // A call that failed while the key was held has nothing to end; the error is just reset, ready
    // for the next press.
    if (state == ZURV::LogicErr) {
        m_channel->setLogicState(ZURV::LogicNone);
    } else if (state == ZURV::LogicWSA || state == ZURV::LogicS || state == ZURV::LogicWSD) {
        m_manager->deactivateChannel(m_channel, 16, state == ZURV::LogicWSD, 0);
        logAction(177, tr("Отбой"), m_dialButton->text() + QStringLiteral(" / ") + m_dialButton->called());
    }
}

void Dialer::appendToNumber(const QString& text)
{
    m_edDialed->setText(m_edDialed->text() + text);
}

// Clears without a press of btClear: binding a channel, ending a code entry or switching a code
// key on is no key press of the operator's, so no 162 is journaled for it.
void Dialer::clearDialed()
{
    // The order counts: first the "dial" property is dropped, then the text goes, and the lookup
    // brings m_resolved and the dial key in line with the empty field.
    clearResolvedEntry();
    m_edDialed->clear();
    resolveDirectoryEntry();
}

void Dialer::buttonClicked()
{
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b)
        return;
    // Icon keys have no text and are journaled by their accessible name; a key with neither is not
    // journaled.
    QString label = b->text().simplified();
    if (label.isEmpty())
        label = b->accessibleName();
    if (!label.isEmpty())
        logAction(162, label, QString());
    const bool inCall = m_channel && m_channel->logicState() == ZURV::LogicS;
    const QString name = b->objectName();
    int digit = 0;
    // During a call a digit is also sent as a tone. Otherwise it may complete a three-digit code,
    // and the directory is searched when no code entry is active, so that a half-typed code is not
    // swapped for an entry's name.
    if (digitKey(b, &digit)) {
        clearResolvedEntry();
        appendToNumber(QString::number(digit));
        if (inCall)
            m_manager->sendDtmf(m_channel, uchar(digit), 2, 0);
        else if (!processCodeEntry() && !m_btCode->isChecked() && !m_btFunc->isChecked())
            resolveDirectoryEntry();
    } else if (name == QLatin1String("btAsterisk") || name == QLatin1String("btHash")) {
        const bool star = name == QLatin1String("btAsterisk");
        clearResolvedEntry();
        appendToNumber(star ? QStringLiteral("*") : QStringLiteral("#"));
        if (inCall)
            m_manager->sendDtmf(m_channel, star ? 14 : 15, 2, 0);
        else
            resolveDirectoryEntry();
    } else if (name == QLatin1String("btClear")) {
        clearDialed();
    } else if (name == QLatin1String("btBkSp") || name == QLatin1String("btBkSp2")) {
        // Puts the digits back first, so that the key removes the last digit of the number and not
        // the last letter of a name.
        clearResolvedEntry();
        m_edDialed->setText(m_edDialed->text().left(m_edDialed->text().size() - 1));
        resolveDirectoryEntry();
    } else if (name == QLatin1String("btRedial")) {
        if (m_channel && isIdleOrError(m_channel)) {
            const CallHistoryRecord last = m_history->lastIndirectOutgoing();
            // Status 0 is the empty record that lastIndirectOutgoing returns when it finds no such
            // call.
            if (last.status != 0) {
                m_edDialed->setText(last.display);
                m_edDialed->setCursorPosition(0);
                m_edDialed->setProperty("dial", last.called + last.cldp);
                // Redial goes through the dial key's own press, release and click, so the same
                // checks apply as for a touch.
                m_dialButton->animateClick(100);
            } else {
                refuse();
            }
        }
    } else if (name == QLatin1String("btPbSearchDel")) {
        if (!m_edFilter->text().isEmpty()) {
            m_edFilter->setText(m_edFilter->text().left(m_edFilter->text().size() - 1));
            // One shown character stands for one fragment, so both are shortened together and the
            // pattern keeps matching what the field shows.
            if (!m_filterFragments.isEmpty())
                m_filterFragments.removeLast();
        }
        applyPhonebookFilter();
    } else if (name == QLatin1String("btPbSearchKbd")) {
        if (!m_keyboard->wasHiddenRecently())
            m_keyboard->show();
        if (m_keyboard->isVisible()) {
            m_keyboard->activateWindow();
            m_keyboard->setFocus();
        }
    }
    markLastAction(this);
}

bool Dialer::processCodeEntry()
{
    // Returns true when three digits completed a code and were used up, which tells buttonClicked
    // to skip the directory. Fewer digits leave the entry open.
    const QString t = dialString(true);
    const int n = t.toInt();
    if (m_btCode->isChecked() && t.size() == 3) {
        // Unchecking runs buttonToggled at once, which ends the code entry mode. The code itself
        // is already held in t and n.
        m_btCode->setChecked(false);
        const int id = outerGatewayIdByCode(outerGateways, n);
        // With code 045 the gateway is searched by 45. If one is found, the field is emptied and
        // the next digits are the number dialled through it; if not, the id is not positive and
        // the key flashes an error.
        setCodeGateway(id);
        clearDialed();
        if (id <= 0) {
            flashWidgetProperty(m_btCode, QStringLiteral("indicator_error"));
            refuse();
        }
        return true;
    }
    if (!m_btFunc->isChecked() || t.size() != 3)
        return false;
    m_btFunc->setChecked(false);
    // Code 000 is passed on although the name check is skipped for it; any other code needs a
    // function name, or it is refused.
    if (n != 0 && buttonFunctionName(n).isEmpty()) {
        clearDialed();
        flashWidgetProperty(m_btFunc, QStringLiteral("indicator_error"));
        refuse();
    } else {
        // Emitted before the field is cleared, so directly connected receivers run while the code
        // is still shown.
        emit functionCodeEntered(n);
        clearDialed();
    }
    return true;
}

void Dialer::buttonToggled(bool checked)
{
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b)
        return;
    QString label = b->text().simplified();
    if (label.isEmpty())
        label = b->accessibleName();
    if (checked) {
        logAction(162, label, QString());
        // Only one of these keys may stay on. Unchecking the other re-enters this slot for it and
        // ends its entry mode first; setCodeEntryMode(true) below then has the last word for the
        // key just pressed.
        for (QPushButton* other : m_dialerFunc->findChildren<QPushButton*>())
            if (other != b && other->isChecked())
                other->setChecked(false);
    }
    if (b == m_btCode) {
        setCodeEntryMode(checked);
        if (checked) {
            // Starting a new code drops the gateway chosen by the previous one. Switching the key
            // off leaves it alone, which processCodeEntry relies on.
            setCodeGateway(-1);
            clearDialed();
        }
    } else if (b == m_btFunc) {
        setCodeEntryMode(checked);
        if (checked)
            clearDialed();
    }
    markLastAction(this);
}

void Dialer::setCodeEntryMode(bool on)
{
    // A code consists of digits, so the keys that would add other signs or start a call are off
    // meanwhile. Leaving the mode turns the dial key on again just if canDial agrees.
    for (const char* name : {"btRedial", "btAsterisk", "btHash"})
        findChild<QPushButton*>(QLatin1String(name))->setEnabled(!on);
    m_dialButton->setEnabled(!on && canDial());
}

void Dialer::updateDialButtonSimplex()
{
    // The kind must not change during a call: a key switched from hold to click would ignore the
    // release that ends the call.
    if (m_channel && !isIdleOrError(m_channel))
        return;
    QListWidgetItem* item = m_listHistory->currentItem();
    // Applies while the history page is open and its current row was a simplex call; such a call
    // is repeated by holding the key. On the other pages the key works by click.
    const bool simplex =
        item && pageButton(PageHistory)->isChecked() && item->data(Qt::UserRole + 6).toUInt() != 0;
    m_dialKind = simplex ? ZURVButton::NoFixationKind : ZURVButton::FixationKind;
    m_dialButton->setSimplex(simplex);
    m_dialButton->setCalledStatus(0, 0);
}

void Dialer::refreshDeviceBinding()
{
    // Devices are rebound between calls; a running call keeps the ones it has.
    if (m_channel && m_manager && isIdleOrError(m_channel))
        applyDialButtonDevices(true);
}

// ---- queue ---------------------------------------------------------------------------------------

void Dialer::addQueueButton(QWidget* widget)
{
    m_queueLayout->addWidget(widget);
    populateQueueSize();
}

int Dialer::queueEntryCount() const
{
    // Leaves out the notice, which is a permanent item of the layout.
    return m_queueLayout->count() - 1;
}

void Dialer::populateQueueSize()
{
    m_queueEmpty->setVisible(m_queueLayout->count() == 1);
    const int n = queueEntryCount();
    const int digits = QString::number(n).size();
    const int h = pageButton(PageQueue)->height();
    // QRect takes both corners as inclusive, so the label is 13 pixels wide for each digit: 13 for
    // "7", 26 for "12". It is 16 high and sits at the key's lower edge.
    m_queueCount->setGeometry(QRect(QPoint(2, h - 19), QPoint(13 * digits + 1, h - 4)));
    m_queueCount->setText(n > 0 ? QString::number(n) : QString());
    // The sheet hides the frame for the value "0". The property is set through a helper that also
    // polishes, since the sheet would not notice the change by itself.
    setPropertyAndPolish(m_queueCount, "hasText", QString::number(n));
    emit queueChanged(n);
}

void Dialer::on_chanManagerIncomingCallEnded(TerminalChannel*)
{
    // The count is taken after a short delay instead of at the signal itself, when the ended
    // call's button may still be in the layout.
    QTimer::singleShot(100, this, &Dialer::populateQueueSize);
}

// ---- history page --------------------------------------------------------------------------------

void Dialer::addHistoryItem(quint8 status, const QString& caller, const QString& called, const QString& display,
                            uint indirect, uint simplex, const QString& clrp, const QString& cldp,
                            const QDateTime& start)
{
    // The same flag turns on merging and its time window: an incoming call repeated within 500 ms
    // updates the newest record, while outgoing calls each get a record.
    const bool merge = isIncomingCallResult(status);
    const bool inserted = m_history->addRecord(status, caller, called, stripCallModePrefix(display, true), merge,
                                               merge, indirect, simplex, clrp, cldp, start);
    if (!inserted)
        return;
    // The store has put the new record first, so it is the one to show. A null item means that the
    // filters hide it; it remains in the history and appears when its filter is switched on.
    if (QListWidgetItem* item = createHistoryItem(m_history->records.first())) {
        m_listHistory->insertItem(0, item);
        // The current row may keep its number after an insertion, so the arrows are refreshed by a
        // queued signal.
        QMetaObject::invokeMethod(m_listHistory, "currentRowChanged", Qt::QueuedConnection,
                                  Q_ARG(int, m_listHistory->currentRow()));
    }
}

QListWidgetItem* Dialer::createHistoryItem(const CallHistoryRecord& r) const
{
    const QString key = callStatusKey(r.status, r.indirect);
    // A record with status 0 bypasses the filters, which exist for codes 1 to 6.
    if (r.status != 0) {
        bool shown = false;
        for (QPushButton* b : m_filter->findChildren<QPushButton*>())
            if (b->isChecked() && b->property("flt").toString().compare(key, Qt::CaseInsensitive) == 0)
                shown = true;
        if (!shown)
            return nullptr;
    }
    auto* item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(Qt::DecorationRole, QIcon(QStringLiteral(":/images/call/status/%1.png").arg(key)));
    // Left empty because the delegate draws the name itself; text here would be painted by the
    // base class as well.
    item->setData(Qt::DisplayRole, QString());
    // The offsets are a contract with dial(), updateDialButtonSimplex and the delegate, which read
    // them by number. dial() also needs called and caller at +0 and +1 and their suffixes cldp and
    // clrp at +8 and +9, in the same order.
    item->setData(Qt::UserRole + 0, r.called);
    item->setData(Qt::UserRole + 1, r.caller);
    item->setData(Qt::UserRole + 2, r.display);
    item->setData(Qt::UserRole + 3, formatAddressForDisplay(r.display, true));
    item->setData(Qt::UserRole + 4, r.status);
    item->setData(Qt::UserRole + 5, r.indirect);
    item->setData(Qt::UserRole + 6, r.simplex);
    item->setData(Qt::UserRole + 7, r.time);
    item->setData(Qt::UserRole + 8, r.cldp);
    item->setData(Qt::UserRole + 9, r.clrp);
    return item;
}

void Dialer::fillHistoryList()
{
    // clear() may delete these rows, unlike those of the phone book, because this list owns the
    // items made for it.
    m_listHistory->clear();
    for (const CallHistoryRecord& r : qAsConst(m_history->records))
        if (QListWidgetItem* item = createHistoryItem(r))
            m_listHistory->addItem(item);
}

void Dialer::filterButton_toggled(bool)
{
    // The records are untouched; the rows are built again from them with the new filter states,
    // which are written to disk at the next saveSettings.
    fillHistoryList();
    markLastAction(this);
    logAction(176, tr("Изменение фильтра истории вызовов"), QString());
}

// ---- history row painter ---------------------------------------------------------------------------

void CallHistoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The base class draws the background, the selection and the icon first; the date and the name
    // go on top.
    QStyledItemDelegate::paint(painter, option, index);
    const QDateTime time = index.data(Qt::UserRole + 7).toDateTime();
    if (!time.isValid())
        return;
    QColor colour = Qt::black;
    // Incoming and outgoing calls with the same kind of result share a colour: 1 with 4, 2 with 5,
    // 3 with 6. Code 9 gets a darker yellow, and other codes stay black.
    switch (index.data(Qt::UserRole + 4).toUInt() & 0xFF) {
    case 1:
    case 4:
        colour = Qt::darkGreen;
        break;
    case 2:
    case 5:
        colour = Qt::darkYellow;
        break;
    case 3:
    case 6:
        colour = Qt::darkRed;
        break;
    case 9:
        colour = QColor(Qt::darkYellow).darker(120);
        break;
    default:
        break;
    }
    // Leaves 20 pixels at the left for the icon.
    const QRect text = option.rect.adjusted(20, 0, 0, 0);
    painter->save();
    painter->setPen(colour);
    QFont small = option.font;
    // A font sized in points reports a pixel size of -1, so the size is changed in the unit it was
    // set in. A 22 pixel font gives 22 / 2 + 2 = 13 for the date.
    if (small.pixelSize() > 0)
        small.setPixelSize(small.pixelSize() / 2 + 2);
    else
        small.setPointSize(small.pointSize() / 2 + 2);
    small.setStyle(QFont::StyleNormal);
    small.setWeight(QFont::Normal);
    small.setStrikeOut(false);
    small.setUnderline(false);
    painter->setFont(small);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    painter->restore();

    painter->save();
    painter->setPen(colour);
    const QString name = index.data(Qt::UserRole + 3).toString();
    const int room = option.rect.width() - 20;
    QFont font = option.font;
    painter->setFont(font);
    // Shrinks the name one step at a time until it fits beside the icon. The painter keeps its own
    // copy of the font, so it has to be set again after each step. At size 1 the loop gives up,
    // which also ends it for a row with no room at all.
    while (painter->fontMetrics().horizontalAdvance(name) > room) {
        if (font.pixelSize() > 1)
            font.setPixelSize(font.pixelSize() - 1);
        else if (font.pointSize() > 1)
            font.setPointSize(font.pointSize() - 1);
        else
            break;
        painter->setFont(font);
    }
    painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, name);
    painter->restore();
    // A blue strip 3 pixels wide at the left edge marks a simplex call.
    if (index.data(Qt::UserRole + 6).toUInt() != 0)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
                          QColor(0, 102, 255, 250));
}

QSize CallHistoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The fixed height makes room for the date at the top of the row and the name at the bottom;
    // the base class would reckon with its own single, empty text.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 40);
}
