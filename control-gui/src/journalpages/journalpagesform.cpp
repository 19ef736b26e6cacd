/*
 * Builds the widgets of six journal pages inside page widgets that the main window's form already
 * holds. setupUi takes one page per block: it binds w to that page's JournalPageWidgets member and
 * calls the helpers above it, which create named widgets, lay them out and store the pointers in w
 * or in variables passed by address. Order inside a block matters, because helpers append to
 * shared layouts and later steps address widgets by index. Qt parents own what is created here, so
 * the stored pointers are valid only while the pages live. No data is loaded and no signal is
 * connected.
 */
#include "journalpagesform.h"
#include "tablerowheight.h"

#include "log/onepassargs.h"

#include "checkcombobox.h"
#include "journalrowdelegates.h"
#include "mainwindowform.h"
#include "mainwindowtr.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Passes a literal to mainWindowTr, the one route by which the Russian texts here become a
// QString. Tables of texts can therefore hold plain const char* and be converted when a widget is
// filled.
QString tr(const char* text)
{
    return mainWindowTr(text);
}

// Joins the two parts of an object name, so "lEventTime" and "_2" give "lEventTime_2" and an empty
// suffix leaves the base as it is. Both parts are read as Latin-1, so they must stay ASCII; UTF-8
// Cyrillic would come out as wrong characters and has to go through tr instead.
QString name(const char* base, const char* suffix)
{
    return QLatin1String(base) + QLatin1String(suffix);
}

// Creates a widget and names it in one step. The parent owns the result, so callers never delete
// it themselves unless they replace it. The name is more than a label: tableContainer builds style
// sheet selectors from object names, so changing one there also changes which widgets the style
// reaches.
template <typename T>
T* named(QWidget* parent, const QString& objectName)
{
    auto* w = new T(parent);
    w->setObjectName(objectName);
    return w;
}

// Selects icon, text and behaviour in rowButton. A new kind needs its own case there, since the
// switch has no default and the button would otherwise stay without icon and text.
enum class Row { Refresh, Cleanup, Filter, Export, Print };

// Applies the look shared by the buttons above a page, then lets kind decide the rest. The caller
// passes the page as parent, and buttonRow later moves the button into its row widget.
QToolButton* rowButton(QWidget* parent, const QString& objectName, Row kind)
{
    auto* b = named<QToolButton>(parent, objectName);
    b->setMinimumHeight(28);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // A changed copy of the button's own font, so family and size stay as the style gave them.
    // Refresh, Cleanup and Filter apply it; Export and Print keep the normal weight.
    QFont bold = b->font();
    bold.setWeight(75);
    switch (kind) {
    case Row::Refresh:
        b->setFont(bold);
        b->setIcon(QIcon(QStringLiteral(":/images/refresh.png")));
        b->setText(tr("Обновить"));
        break;
    case Row::Cleanup:
        b->setFont(bold);
        b->setIcon(QIcon(QStringLiteral(":/images/database.png")));
        b->setText(tr("Очистить статистику"));
        break;
    case Row::Filter:
        b->setFont(bold);
        // The filter button keeps a pressed state, so its checked flag can tell whether filtering
        // is switched on. The other kinds are plain push buttons.
        b->setCheckable(true);
        b->setIcon(QIcon(QStringLiteral(":/images/filter_on.png")));
        b->setText(tr("Фильтрация"));
        break;
    case Row::Export:
        b->setIcon(QIcon(QStringLiteral(":/images/database_save.png")));
        // With InstantPopup a press opens the button's menu at once instead of triggering an
        // action. No menu is attached in setupUi, so the code that uses the button has to supply
        // one.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setText(tr("Экспорт"));
        break;
    case Row::Print:
        b->setIcon(QIcon(QStringLiteral(":/images/print_simple.png")));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setText(tr("Печать"));
        break;
    }
    return b;
}

// Makes a button with its text under the icon that stretches across its column. The flag chooses
// between the apply and reset icon and text. messageGroup also calls it with true for the shape
// alone and then overwrites both icon and text.
QToolButton* filterButton(QWidget* parent, const QString& objectName, bool apply)
{
    auto* b = named<QToolButton>(parent, objectName);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(28);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIcon(QIcon(apply ? QStringLiteral(":/images/filter_on.png") : QStringLiteral(":/images/filter_off.png")));
    b->setText(apply ? tr("Применить") : tr("Сбросить"));
    return b;
}

QFrame* separator(QWidget* parent, const QString& objectName)
{
    auto* line = named<QFrame>(parent, objectName);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Button row: the buttons in row 0 of a grid, then a spacer in its own column.
QWidget* buttonRow(QWidget* page, const QString& objectName, const char* gridName,
                   const QList<QPair<QToolButton*, int>>& buttons, int spacerColumn)
{
    // The fixed vertical policy keeps the row at its own height, at least 30 pixels, so spare page
    // height goes to the table below it and not to the buttons.
    auto* row = named<QWidget>(page, objectName);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->setMinimumHeight(30);
    auto* grid = new QGridLayout(row);
    grid->setObjectName(QLatin1String(gridName));
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const auto& [button, column] : buttons) {
        // The buttons were created as children of the page. Moving them here makes the row their
        // owner, so hiding or deleting the row takes its buttons along.
        button->setParent(row);
        grid->addWidget(button, 0, column);
    }
    // The spacer soaks up the spare width and so holds the buttons at the left. That works only if
    // spacerColumn lies to the right of the button columns. Columns may be skipped, since an empty
    // one takes no width: buttons in 0, 3, 4 and 5 with the spacer in 7 still stand side by side.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, spacerColumn);
    return row;
}

// Format and calendar popup are set before sizeHint is read, because both affect the hint. The
// minimum width is the larger of 110 and that hint: a hint of 124 gives 124, a hint of 95 gives
// 110. Input that is out of range or incomplete is corrected to the nearest valid date when
// editing ends.
QDateEdit* dateEdit(QWidget* parent, const QString& objectName)
{
    auto* e = named<QDateEdit>(parent, objectName);
    e->setMinimumSize(110, 20);
    e->setAccelerated(true);
    e->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    // Never narrower than the whole date with its drop-down button.
    e->setMinimumWidth(qMax(110, e->sizeHint().width()));
    return e;
}

// Follows the same order as dateEdit, with the width taken last. With a larger font the hint may
// be 112, which then wins over 90, while a hint of 84 leaves the minimum at 90.
QTimeEdit* timeEdit(QWidget* parent, const QString& objectName)
{
    auto* e = named<QTimeEdit>(parent, objectName);
    e->setMinimumSize(90, 20);
    e->setAccelerated(true);
    e->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Never narrower than the whole time with its drop-down button: 90 cuts the seconds.
    e->setMinimumWidth(qMax(90, e->sizeHint().width()));
    return e;
}

// Object names of a filter group's layouts and wrapper widgets, as the form names them.
struct FilterGroupNames
{
    // Callers fill this struct by position from a brace list, so the order of the fields is part
    // of the contract. The members share one type, which means that two swapped strings still
    // compile and merely put the names on the wrong objects.
    const char* boxLayout;
    const char* buttons;
    const char* buttonsLayout;
    const char* fields;
    const char* form;
    const char* startField;
    const char* startLayout;
    const char* endField;
    const char* endLayout;
};

// Filter group: apply/reset column and a form with the time range; returns the form. The pages
// differ in the height of the spacer under the buttons, the width of the one after the time and
// whether the end label is aligned like the start label.
QFormLayout* filterGroup(JournalPageWidgets& w, QWidget* parent, const char* suffix, const char* boxName,
                         const char* applyName, const char* resetName, const char* startLabelName,
                         const char* endLabelName, const FilterGroupNames& names, int buttonSpacerHeight = 38,
                         int timeSpacerWidth = 40, bool endLabelAligned = false)
{
    // The box is stored in w but not placed in any layout here; each page adds it to its own row
    // afterwards. Its horizontal policy is fixed, so it settles at the larger of its size hint and
    // 400 pixels and does not grow with the window.
    w.filterBox = named<QGroupBox>(parent, QLatin1String(boxName));
    w.filterBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    w.filterBox->setMinimumWidth(400);
    w.filterBox->setTitle(tr("Фильтр"));
    auto* box = new QHBoxLayout(w.filterBox);
    box->setObjectName(QLatin1String(names.boxLayout));
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* buttons = named<QWidget>(w.filterBox, QLatin1String(names.buttons));
    auto* column = new QVBoxLayout(buttons);
    column->setObjectName(QLatin1String(names.buttonsLayout));
    column->setSpacing(4);
    column->setContentsMargins(2, 2, 4, 2);
    w.apply = filterButton(buttons, QLatin1String(applyName), true);
    w.reset = filterButton(buttons, QLatin1String(resetName), false);
    column->addWidget(w.apply);
    column->addWidget(w.reset);
    // Expanding vertically, this spacer pushes the two buttons to the top of their column. Its
    // height also counts in the group's preferred height, which is why the pages with fewer form
    // rows pass smaller values such as 14 or 4.
    column->addItem(new QSpacerItem(20, buttonSpacerHeight, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* fields = named<QWidget>(w.filterBox, QLatin1String(names.fields));
    // The form is installed directly on the fields widget. comboRow and the row count field depend
    // on that, because they find the parent for new widgets through the form's parentWidget.
    auto* form = new QFormLayout(fields);
    form->setObjectName(QLatin1String(names.form));
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(4);
    form->setContentsMargins(6, 2, 6, 2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(buttons);
    // The stretch of 1 gives the fields the width that the button column leaves over.
    box->addWidget(fields, 1);

    // The minimum of 80 pixels holds for the whole label column, because a form layout sizes that
    // column by its widest label.
    w.startLabel = named<QLabel>(fields, QLatin1String(startLabelName));
    w.startLabel->setMinimumWidth(80);
    w.startLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w.startLabel->setText(tr("Время с"));
    w.endLabel = named<QLabel>(fields, QLatin1String(endLabelName));
    w.endLabel->setText(tr("по"));
    if (endLabelAligned)
        w.endLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One pass builds the start row and the next the end row, so the start time stands above the
    // end time, and rows the page adds later follow below. With suffix "_Stat" the first pass
    // names its editors edEventFilterStartDate_Stat and edEventFilterStartTime_Stat, the second
    // uses End in place of Start. The conditionals at the end of the body pick the member of w
    // that receives each pointer.
    for (bool start : {true, false}) {
        auto* field = named<QWidget>(fields, QLatin1String(start ? names.startField : names.endField));
        auto* row = new QHBoxLayout(field);
        row->setObjectName(QLatin1String(start ? names.startLayout : names.endLayout));
        row->setSpacing(6);
        row->setContentsMargins(0, 0, 0, 0);
        QDateEdit* date = dateEdit(field, name(start ? "edEventFilterStartDate" : "edEventFilterEndDate", suffix));
        QTimeEdit* time = timeEdit(field, name(start ? "edEventFilterStartTime" : "edEventFilterEndTime", suffix));
        row->addWidget(date);
        row->addWidget(time);
        // Takes the width beside the two editors, so they stay together at the left of the field.
        row->addItem(new QSpacerItem(timeSpacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        form->addRow(start ? w.startLabel : w.endLabel, field);
        (start ? w.startDate : w.endDate) = date;
        (start ? w.startTime : w.endTime) = time;
    }
    return form;
}

// Appends one labelled combo to a filter form, so the order of calls is the order of rows on
// screen. The combo is the return value and the label goes out through the pointer, which must not
// be null. The form has to be one that is installed on a widget, as filterGroup does, or there
// would be no parent for the two.
CheckComboBox* comboRow(QFormLayout* form, const QString& labelName, const QString& labelText,
                        const QString& comboName, QLabel** label)
{
    QWidget* fields = form->parentWidget();
    *label = named<QLabel>(fields, labelName);
    (*label)->setText(labelText);
    auto* combo = named<CheckComboBox>(fields, comboName);
    form->addRow(*label, combo);
    return combo;
}

// Gives an existing table the defaults that the journal pages share: read-only cells, selection by
// whole rows, smooth scrolling and a last column that fills the rest of the width. Taking the
// table as an argument lets a page pass a subclass. Settings that differ per page must be made
// after this call, because it would overwrite earlier ones.
QTableView* journalTable(QTableView* t, const QString& objectName)
{
    t->setObjectName(objectName);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setShowGrid(false);
    t->setGridStyle(Qt::DotLine);
    t->setSortingEnabled(false);
    t->horizontalHeader()->setMinimumSectionSize(18);
    t->horizontalHeader()->setDefaultSectionSize(150);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setVisible(false);
    setTableRowHeight(t, 24);
    t->verticalHeader()->setHighlightSections(false);
    return t;
}

// Creates a plain table under the given parent and passes it on. The two overloads are told apart
// by the static type of the first argument: a QWidget* is taken as the parent, while a QTableView*
// or a subclass of it is configured itself. A table can therefore not serve as the parent here
// without a cast.
QTableView* journalTable(QWidget* parent, const QString& objectName)
{
    return journalTable(new QTableView(parent), objectName);
}

// Makes one counter of the bar under a table. It takes no keyboard focus, so clicking it leaves
// the focus where it was, for example in the table. An empty icon path gives a counter with text
// only, and the text may be empty until a count is known.
QToolButton* counterButton(QWidget* parent, const QString& objectName, const QString& icon, const QString& text)
{
    auto* b = named<QToolButton>(parent, objectName);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    if (!icon.isEmpty())
        b->setIcon(QIcon(icon));
    b->setText(text);
    return b;
}

// Table container: table (or tables) above a counter bar with the total label.
QWidget* tableContainer(JournalPageWidgets& w, QWidget* parent, const char* suffix, int counterMinWidth,
                        QHBoxLayout** counterLayout, const char* boxName, const char* barLayoutName,
                        int counterSpacing = 6, const QString& totalText = tr("Всего событий: 0"))
{
    // Fills table, counterBar and totalLabel of w and returns the container, which the caller
    // still has to put into its layout. The default for totalText is evaluated on each call, so tr
    // runs when a page is built and not at program start.
    auto* container = named<QWidget>(parent, name("pEventLogContainer", suffix));
    const QString tableName = name("tableEventLog", suffix);
    const QString barName = name("pEventLogCounters", suffix);
    // The selectors use object names because a style sheet also reaches the children of its
    // widget; a bare border rule would frame the labels and buttons inside as well. For suffix
    // "_Stat" and width 50 the rules address pEventLogContainer_Stat, tableEventLog_Stat and the
    // tool buttons within pEventLogCounters_Stat. Buttons get the minimum width only if they are
    // placed under the counter bar.
    container->setStyleSheet(
        OnePass(QStringLiteral("QWidget#%1 { border: 1px solid gray; background-color: rgb(255, 255, 255); }\n"
                               "QTableView#%2 { border: 1px solid gray; }\n"
                               "#%3 QToolButton { min-width: %4px; }"),
                container->objectName(), tableName, barName, counterMinWidth));
    auto* box = new QVBoxLayout(container);
    box->setObjectName(QLatin1String(boxName));
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    w.table = journalTable(container, tableName);
    // The table takes index 0 of the box and the counter bar comes after it. The tbSao block
    // counts on this order when it puts its pair of tables in place of this one.
    box->addWidget(w.table);
    w.counterBar = named<QWidget>(container, barName);
    w.counterBar->setMinimumHeight(28);
    // This layout goes back to the caller through counterLayout with the total label as its first
    // item. Separators and counters that the caller appends then follow to the right of the total.
    auto* bar = new QHBoxLayout(w.counterBar);
    bar->setObjectName(QLatin1String(barLayoutName));
    bar->setSpacing(counterSpacing);
    bar->setContentsMargins(6, 0, 6, 0);
    w.totalLabel = named<QLabel>(w.counterBar, name("lEventLogTotalCount", suffix));
    w.totalLabel->setText(totalText);
    bar->addWidget(w.totalLabel);
    box->addWidget(w.counterBar);
    *counterLayout = bar;
    return container;
}

// The six call counters of a counter bar: radio out, radio in, intercom out, out indirect, in,
// in indirect; the names end with the suffix.
void callCounters(QWidget* parent, QHBoxLayout* bar, const QString& suffix, const QString& tip, bool callPage,
                  std::initializer_list<QToolButton**> buttons)
{
    // The order of this table fixes the meaning of the buttons argument, whose entries are matched
    // by position. The help texts are only marked for translation here with QT_TR_NOOP, and tr
    // converts them further down when the call page needs them.
    const struct { const char* objectName; const char* icon; const char* help; } kinds[] = {
        {"btEventCount_StatRadioOut", "radio_outgoing", QT_TR_NOOP("Радио ПРД")},
        {"btEventCount_StatRadioIn", "radio_incoming", QT_TR_NOOP("Радио ПРМ")},
        {"btEventCount_StatCallOut", "call_outgoing", QT_TR_NOOP("ГГС исх")},
        {"btEventCount_StatCallOutInd", "call_outgoing_indirect", QT_TR_NOOP("ГГС исх косв")},
        {"btEventCount_StatCallIn", "call_incoming", QT_TR_NOOP("ГГС вх")},
        {"btEventCount_StatCallInInd", "call_incoming_indirect", QT_TR_NOOP("ГГС вх косв")},
    };
    // Index into kinds, advanced once per button. The list may hold fewer than six entries but not
    // more, as the index would then run past the table. For the first entry with suffix "_2" the
    // button is named btEventCount_StatRadioOut_2 and its icon path is
    // ":/images/stats/radio_outgoing.png".
    int i = 0;
    for (QToolButton** button : buttons) {
        const auto& kind = kinds[i++];
        // The call page's bar shares its row with the channel tree: at 1280 pixels its counts
        // ("4 / 7 сек") are cut off once icons and 20-pixel gaps take their room, so its counters
        // stay text only and its bar keeps 6-pixel gaps.
        *button = counterButton(parent, QLatin1String(kind.objectName) + suffix,
                                callPage ? QString() : QStringLiteral(":/images/stats/%1.png").arg(QLatin1String(kind.icon)),
                                QString());
        (*button)->setToolTip(tip);
        if (callPage)
            (*button)->setWhatsThis(tr(kind.help));
        bar->addWidget(*button);
    }
}

// Ends a counter bar with a vertical line and a spacer that keeps the contents at the left. It has
// to be the last call for a bar, because anything added later would land beyond the spacer at the
// right edge.
void closeCounterBar(QHBoxLayout* bar, QWidget* parent, const QString& lineName)
{
    bar->addWidget(separator(parent, lineName));
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Installs the vertical layout of a page. A widget can hold one layout only, so the pages that
// arrange themselves in a grid, tbStats and tbStatistics, do not call this.
QVBoxLayout* pageBox(QWidget* page, const char* layoutName)
{
    auto* box = new QVBoxLayout(page);
    box->setObjectName(QLatin1String(layoutName));
    box->setSpacing(2);
    box->setContentsMargins(4, 4, 4, 4);
    return box;
}

// Lays out the row that holds the filter box and whatever stands beside it. Its margins are zero
// because the page's own layout already leaves 4 pixels around its contents.
QHBoxLayout* filterRow(QWidget* row, const char* layoutName)
{
    auto* box = new QHBoxLayout(row);
    box->setObjectName(QLatin1String(layoutName));
    box->setSpacing(4);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

// These two arrays are read with the same index, so their entries must stay in step. The names
// need not agree: index 4 pairs the icon "success" with the counter name "Info", giving
// ":/images/log/success.png" on btEventCountInfo_EventLog.
const char* const StatusIcons[5] = {"emergency", "error", "alarm", "warning", "success"};
const char* const CounterNames[5] = {"Emergency", "Error", "Alarm", "Warning", "Info"};

// Object names of a message group's layouts, wrapper widgets and row labels.
struct MessageGroupNames
{
    // Filled by position like FilterGroupNames. The five labels at the end belong to the detail
    // rows in the order time, event type, device type, device and user.
    const char* layout;
    const char* tools;
    const char* toolsLayout;
    const char* params;
    const char* form;
    const char* labels[5];
};

// Message group: print/export message buttons, five detail rows and the description box.
QGroupBox* messageGroup(QWidget* parent, const char* boxName, const char* suffix, const MessageGroupNames& names,
                        QLabel** fields, QPlainTextEdit** desc)
{
    // The caller passes an array with room for five labels, which is filled from 0 to 4, and an
    // address for the description box. Both tool buttons stay local to this function, so their
    // object names, such as btEventLogPri_2, are the way to find them later.
    auto* box = named<QGroupBox>(parent, QLatin1String(boxName));
    box->setTitle(tr("Сообщение"));
    auto* layout = new QHBoxLayout(box);
    layout->setObjectName(QLatin1String(names.layout));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = named<QWidget>(box, QLatin1String(names.tools));
    auto* column = new QVBoxLayout(tools);
    column->setObjectName(QLatin1String(names.toolsLayout));
    column->setSpacing(4);
    column->setContentsMargins(2, 2, 4, 2);
    QToolButton* pri = filterButton(tools, name("btEventLogPri", suffix), true);
    pri->setIcon(QIcon(QStringLiteral(":/images/print_simple.png")));
    pri->setToolTip(tr("Печать выделенного сообщения"));
    pri->setText(tr("Печать"));
    QToolButton* exp = filterButton(tools, name("btEventLogExp", suffix), true);
    exp->setIcon(QIcon(QStringLiteral(":/images/database_save.png")));
    exp->setText(tr("Экспорт"));
    column->addWidget(pri);
    column->addWidget(exp);
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* params = named<QWidget>(box, QLatin1String(names.params));
    auto* form = new QFormLayout(params);
    form->setObjectName(QLatin1String(names.form));
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(4);
    form->setContentsMargins(6, 2, 6, 2);
    const char* const labels[5] = {"Время", "Тип события", "Тип устройства", "Устройство", "Пользователь"};
    const char* const fieldNames[5] = {"lEventTime", "lEventSeverity", "lEventSender", "lEventSource", "lEventUser"};
    // The index ties together fieldNames, labels, names.labels and the output array, so a new
    // detail row has to be added to each of them and to the callers. The suffix is only tested for
    // being empty here: a non-empty one gives the fields "_2", while the buttons above carry the
    // suffix itself.
    for (int i = 0; i < 5; ++i) {
        fields[i] = named<QLabel>(params, name(fieldNames[i], *suffix ? "_2" : ""));
        fields[i]->setMinimumHeight(20);
        // Texts that stand until a message is shown. The full timestamp in the first row gives the
        // column a realistic starting width, and the dot in the others keeps them from being
        // empty.
        fields[i]->setText(i == 0 ? QStringLiteral("31.12.2016 23:59:59") : QStringLiteral("."));
        auto* label = named<QLabel>(params, QLatin1String(names.labels[i]));
        label->setText(tr(labels[i]));
        form->addRow(label, fields[i]);
    }
    *desc = named<QPlainTextEdit>(box, name("edEventDesc", *suffix ? "_2" : ""));
    (*desc)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    (*desc)->setReadOnly(true);
    (*desc)->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                     | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    (*desc)->setCenterOnScroll(true);
    layout->addWidget(tools);
    layout->addWidget(params);
    // The description takes the width left by the tools and the details. Its vertical policy is
    // Ignored, so its own preferred height does not count and the neighbours decide how tall the
    // group is. Its interaction flags are set after setReadOnly because that call resets them; the
    // other way round, keyboard selection and links would be lost.
    layout->addWidget(*desc, 1);
    return box;
}

// A totals tree in its own wrapper widget (grid with the given spacing, margins 2) inside the group.
QTreeWidget* totalsTree(QGroupBox* group, const char* groupLayoutName, const QString& wrapperName,
                        const char* gridName, int spacing, const QString& objectName, const QStringList& headers)
{
    // Installs a layout on the group, which must not have one yet. The wrapper between group and
    // tree carries its own name and margins, and the tree fills its single cell.
    auto* groupBox = new QHBoxLayout(group);
    groupBox->setObjectName(QLatin1String(groupLayoutName));
    groupBox->setSpacing(0);
    groupBox->setContentsMargins(0, 0, 4, 0);
    auto* wrapper = named<QWidget>(group, wrapperName);
    auto* grid = new QGridLayout(wrapper);
    grid->setObjectName(QLatin1String(gridName));
    grid->setSpacing(spacing);
    grid->setContentsMargins(2, 2, 2, 2);
    groupBox->addWidget(wrapper);
    auto* tree = named<QTreeWidget>(wrapper, objectName);
    // The column count follows the header list, so three headers make three columns and the two
    // cannot drift apart.
    tree->setColumnCount(headers.size());
    tree->setHeaderLabels(headers);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->header()->setMinimumSectionSize(50);
    grid->addWidget(tree, 0, 0);
    return tree;
}

} // namespace

// Must run once, after the main form has created the page widgets such as tbLog and tbStats, since
// those pointers are used without a check. A second run would try to install a layout on pages
// that already have one.
void JournalPagesForm::setupUi(Ui_MainWindow* form)
{
    // tbLog
    {
        // The reference lets the helpers write straight into the log member. Pages do not share
        // one set of buttons: this one and tbStatistics set filterToggle but not cleanup, the
        // call, login and action pages do the reverse, and tbSao sets only refresh. Code that
        // walks over the pages has to allow for the members a page leaves untouched.
        JournalPageWidgets& w = log;
        w.page = form->tbLog;
        QVBoxLayout* box = pageBox(w.page, "verticalLayout");
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh"), Row::Refresh);
        w.filterToggle = rowButton(w.page, QStringLiteral("btEventLogFilter"), Row::Filter);
        w.exportButton = rowButton(w.page, QStringLiteral("btEventLogExport"), Row::Export);
        w.printButton = rowButton(w.page, QStringLiteral("btEventLogPrint"), Row::Print);
        box->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1"), "gridLayout_8",
                                 {{w.refresh, 0}, {w.filterToggle, 3}, {w.exportButton, 4}, {w.printButton, 5}}, 7));
        auto* filters = named<QWidget>(w.page, QStringLiteral("widgetFilters"));
        QHBoxLayout* row = filterRow(filters, "horizontalLayout_5");
        QFormLayout* f = filterGroup(w, filters, "", "gbEventFilter", "btEventLogFilterApply", "btEventLogFilterReset",
                                     "lEventFilterStartDate", "lEventFilterEndDate",
                                     {"horizontalLayout", "widget_3", "verticalLayout_9", "widgetLogFilters",
                                      "formLayout_2", "widget", "horizontalLayout_7", "widget_2", "horizontalLayout_13"});
        // The three combos follow the two time rows, so the form reads start, end, event type,
        // device type, device.
        cbEventFilterSeverity = comboRow(f, QStringLiteral("lEventFilterSeverity"), tr("Тип события"),
                                         QStringLiteral("cbEventFilterSeverity"), &lEventFilterSeverity);
        cbEventFilterSeType = comboRow(f, QStringLiteral("lEventFilterSeType"), tr("Тип устройства"),
                                       QStringLiteral("cbEventFilterSeType"), &lEventFilterSeType);
        // Lets the popup show up to 24 entries before it needs to scroll.
        cbEventFilterSeType->setMaxVisibleItems(24);
        cbEventFilterSeId = comboRow(f, QStringLiteral("lEventFilterSeId"), tr("Устройство"),
                                     QStringLiteral("cbEventFilterSeId"), &lEventFilterSeId);
        // messageGroup returns its labels as an array, and the lines below give them names. The
        // indices must match the order of fieldNames in that function.
        QLabel* fields[5];
        gbEventInfo = messageGroup(filters, "gbEventInfo", "",
                                   {"horizontalLayout_6", "pEventInfoTools", "verticalLayout_10", "widgetLogMessageParams",
                                    "formLayout", {"label_15", "label", "label_18", "label_20", "label_22"}},
                                   fields, &edEventDesc);
        lEventTime = fields[0];
        lEventSeverity = fields[1];
        lEventSender = fields[2];
        lEventSource = fields[3];
        lEventUser = fields[4];
        row->addWidget(w.filterBox);
        row->addWidget(gbEventInfo);
        box->addWidget(filters);
        QHBoxLayout* bar;
        // The container gets the stretch of 1 and so takes the page's spare height, while buttons
        // and filters keep theirs. The call also sets bar, which has no value before it, so
        // counters can only be added afterwards. The width of 80 reaches them through the
        // container's style sheet, and the total text is a placeholder.
        box->addWidget(
            tableContainer(w, w.page, "", 80, &bar, "verticalLayout_4", "horizontalLayout_4", 6, tr("Всего событий: 555")),
            1);
        bar->addWidget(separator(w.counterBar, QStringLiteral("line")));
        // Adds one counter per severity in the order of StatusIcons, for example
        // btEventCountEmergency_EventLog first. Being children of the counter bar, they fall under
        // its minimum width rule. The number they show is a placeholder until real counts are set.
        for (int i = 0; i < 5; ++i) {
            logCounters[i] = counterButton(w.counterBar, name("btEventCount", CounterNames[i]) + QStringLiteral("_EventLog"),
                                           QStringLiteral(":/images/log/%1.png").arg(QLatin1String(StatusIcons[i])),
                                           QStringLiteral("9999"));
            bar->addWidget(logCounters[i]);
        }
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2"));
    }

    // tbStats
    {
        JournalPageWidgets& w = stat;
        w.page = form->tbStats;
        // Row 0 holds the buttons, row 1 the filters and row 2 the splitter, which alone has a
        // stretch and so receives the extra height.
        auto* grid = new QGridLayout(w.page);
        grid->setObjectName(QStringLiteral("gridLayout_15"));
        grid->setSpacing(2);
        grid->setContentsMargins(4, 4, 4, 4);
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh_Stat"), Row::Refresh);
        w.cleanup = rowButton(w.page, QStringLiteral("btEventLogCleanup_Stat"), Row::Cleanup);
        w.exportButton = rowButton(w.page, QStringLiteral("btEventLogExport_Stat"), Row::Export);
        w.printButton = rowButton(w.page, QStringLiteral("btEventLogPrint_Stat"), Row::Print);
        grid->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1_Stat"), "gridLayout_9",
                                  {{w.refresh, 0}, {w.cleanup, 1}, {w.exportButton, 3}, {w.printButton, 4}}, 5),
                        0, 0);
        auto* filters = named<QWidget>(w.page, QStringLiteral("widgetFilters_Stat"));
        QHBoxLayout* row = filterRow(filters, "horizontalLayout_8");
        QFormLayout* f = filterGroup(w, filters, "_Stat", "gbEventFilter_Stat", "btEventLogFilterApply_Stat",
                                     "btEventLogFilterReset_Stat", "lEventFilterStartDate_Stat", "lEventFilterEndDate_Stat",
                                     {"horizontalLayout_2", "widget_4", "verticalLayout_11", "widget_7", "formLayout_3",
                                      "widget_8", "horizontalLayout_16", "widget_9", "horizontalLayout_15"},
                                     14);
        cbEventFilterSeId_Stat = comboRow(f, QStringLiteral("lEventFilterSeId_Stat"), tr("ВЕЛК"),
                                          QStringLiteral("cbEventFilterSeId_Stat"), &lEventFilterSeId_Stat);
        cbEventFilterSeverity_Stat = comboRow(f, QStringLiteral("lEventFilterSeverity_Stat"), tr("Тип вызова"),
                                              QStringLiteral("cbEventFilterSeverity_Stat"), &lEventFilterSeverity_Stat);
        row->addWidget(w.filterBox);
        // Fills the space to the right of the filter box, which has a fixed width and would not
        // take it.
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        grid->addWidget(filters, 1, 0);
        splitterEventLog_Stat = named<QSplitter>(w.page, QStringLiteral("splitterEventLog_Stat"));
        splitterEventLog_Stat->setOrientation(Qt::Horizontal);
        // Dragging the handle can shrink the table or the channel tree to its minimum size but
        // cannot make it vanish.
        splitterEventLog_Stat->setChildrenCollapsible(false);
        splitterEventLog_Stat->setHandleWidth(4);
        QHBoxLayout* bar;
        QWidget* container =
            tableContainer(w, splitterEventLog_Stat, "_Stat", 50, &bar, "verticalLayout_6", "horizontalLayout_11");
        splitterEventLog_Stat->addWidget(container);
        // The addresses stand in the order of the kinds table in callCounters; two swapped entries
        // would still compile and put a count under the wrong meaning. The call page flag gives
        // counters without icons and a help text for each, to make up for the missing pictures.
        callCounters(w.counterBar, bar, QString(), tr("Количество вызовов / общая длительность"), true,
                     {&btEventCount_StatRadioOut, &btEventCount_StatRadioIn, &btEventCount_StatCallOut,
                      &btEventCount_StatCallOutInd, &btEventCount_StatCallIn, &btEventCount_StatCallInInd});
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2_2"));
        auto* chans = named<QWidget>(splitterEventLog_Stat, QStringLiteral("pEventLogContainer_StatChans"));
        auto* chansGrid = new QGridLayout(chans);
        chansGrid->setObjectName(QStringLiteral("gridLayout_16"));
        chansGrid->setSpacing(0);
        chansGrid->setContentsMargins(0, 0, 0, 0);
        gbEventInfo_Stat = named<QGroupBox>(chans, QStringLiteral("gbEventInfo_Stat"));
        gbEventInfo_Stat->setTitle(tr("Поканальная загрузка"));
        tableStatsByChannel = totalsTree(gbEventInfo_Stat, "horizontalLayout_9", QStringLiteral("widgetLogMessageParams_2"),
                                         "gridLayout", 0,
                                         QStringLiteral("tableStatsByChannel"),
                                         {tr("Канал"), tr("Кол-во соединений"), tr("Общая длительность")});
        tableStatsByChannel->setTabKeyNavigation(true);
        tableStatsByChannel->setSelectionMode(QAbstractItemView::ExtendedSelection);
        chansGrid->addWidget(gbEventInfo_Stat, 0, 0);
        splitterEventLog_Stat->addWidget(chans);
        // Stretch factors go by pane index, so both panes must be in the splitter first: 0 is the
        // table, 1 the channel tree. When the window grows, they share the gain at about 3 to 1.
        splitterEventLog_Stat->setStretchFactor(0, 3);
        splitterEventLog_Stat->setStretchFactor(1, 1);
        // Sets the starting widths. If the splitter is not exactly that wide, the values act as
        // weights: with 610 pixels to share, the panes begin at about 400 and 210, as far as their
        // minimum sizes allow.
        splitterEventLog_Stat->setSizes({800, 420});
        grid->addWidget(splitterEventLog_Stat, 2, 0);
        grid->setRowStretch(2, 1);
    }

    // tbLogins
    {
        JournalPageWidgets& w = logins;
        w.page = form->tbLogins;
        QVBoxLayout* box = pageBox(w.page, "verticalLayout_8");
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh_Logins"), Row::Refresh);
        w.cleanup = rowButton(w.page, QStringLiteral("btEventLogCleanup_Logins"), Row::Cleanup);
        w.exportButton = rowButton(w.page, QStringLiteral("btEventLogExport_Logins"), Row::Export);
        w.printButton = rowButton(w.page, QStringLiteral("btEventLogPrint_Logins"), Row::Print);
        box->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1_Logins"), "gridLayout_11",
                                 {{w.refresh, 0}, {w.cleanup, 1}, {w.exportButton, 2}, {w.printButton, 3}}, 4));
        auto* filters = named<QWidget>(w.page, QStringLiteral("widgetFilters_Logins"));
        QHBoxLayout* row = filterRow(filters, "horizontalLayout_10");
        // The returned form is not needed, because this page filters by time only. With just two
        // rows the spacer under the buttons shrinks to 4, and both labels are aligned to the
        // right.
        filterGroup(w, filters, "_Logins", "gbEventFilter_Logins", "btEventLogFilterApply_Logins",
                    "btEventLogFilterReset_Logins", "lEventFilterStartDate_Logins", "lEventFilterEndDate_Logins",
                    {"horizontalLayout_17", "widget_5", "verticalLayout_12", "widget_10", "formLayout_4", "widget_11",
                     "horizontalLayout_12", "widget_12", "horizontalLayout_18"},
                    4, 65, true);
        row->addWidget(w.filterBox);
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Item 1 is the spacer added just above, so the stretch goes to the empty space and not to
        // the filter box.
        row->setStretch(1, 1);
        box->addWidget(filters);
        QHBoxLayout* bar;
        box->addWidget(tableContainer(w, w.page, "_Logins", 50, &bar, "verticalLayout_7", "horizontalLayout_14", 20), 1);
        // No counters are added on this page, so its bar shows the total followed by the closing
        // line.
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2_3"));
    }

    // tbOperatorActions
    {
        JournalPageWidgets& w = actions;
        w.page = form->tbOperatorActions;
        QVBoxLayout* box = pageBox(w.page, "verticalLayout_18");
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh_Actions"), Row::Refresh);
        w.cleanup = rowButton(w.page, QStringLiteral("btEventLogCleanup_Actions"), Row::Cleanup);
        w.exportButton = rowButton(w.page, QStringLiteral("btEventLogExport_Actions"), Row::Export);
        w.printButton = rowButton(w.page, QStringLiteral("btEventLogPrint_Actions"), Row::Print);
        box->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1_Actions"), "gridLayout_14",
                                 {{w.refresh, 0}, {w.cleanup, 1}, {w.exportButton, 2}, {w.printButton, 3}}, 4));
        auto* filters = named<QWidget>(w.page, QStringLiteral("widgetFilters_Actions"));
        QHBoxLayout* row = filterRow(filters, "horizontalLayout_26");
        QFormLayout* f = filterGroup(w, filters, "_Actions", "gbEventFilter_Actions", "btEventLogFilterApply_Actions",
                                     "btEventLogFilterReset_Actions", "lEventFilterStartDate_Actions",
                                     "lEventFilterEndDate_Actions",
                                     {"horizontalLayout_27", "widget_18", "verticalLayout_17", "widget_19", "formLayout_6",
                                      "widget_20", "horizontalLayout_28", "widget_21", "horizontalLayout_29"},
                                     14);
        cbEventFilterSeId_Actions = comboRow(f, QStringLiteral("lEventFilterSeId_Actions"), tr("ВЕЛК"),
                                             QStringLiteral("cbEventFilterSeId_Actions"), &lEventFilterSeId_Actions);
        cbEventFilterSeverity_Actions = comboRow(f, QStringLiteral("lEventFilterSeverity_Actions"), tr("Событие"),
                                                 QStringLiteral("cbEventFilterSeverity_Actions"),
                                                 &lEventFilterSeverity_Actions);
        auto* info = named<QGroupBox>(filters, QStringLiteral("gbEventInfo_Actions"));
        info->setTitle(tr("Итого по событиям"));
        tableStatsByChannel_2 = totalsTree(info, "horizontalLayout_30", QStringLiteral("widgetLogMessageParams_3"),
                                           "gridLayout_13", 2,
                                           QStringLiteral("tableStatsByChannel_2"), {tr("Событие"), tr("Кол-во")});
        // With the vertical policy Ignored, the tree's preferred height does not count. The filter
        // row stays as tall as the filter box needs, and a long list of totals scrolls inside it.
        tableStatsByChannel_2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        row->addWidget(w.filterBox);
        row->addWidget(info, 1);
        row->addItem(new QSpacerItem(2, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        box->addWidget(filters);
        QHBoxLayout* bar;
        box->addWidget(tableContainer(w, w.page, "_Actions", 50, &bar, "verticalLayout_16", "horizontalLayout_25", 20), 1);
        // Here the counters carry icons, and the bar was created with gaps of 20 pixels. The
        // suffix "_2" keeps their object names apart from those on the call page, which use the
        // same bases with no suffix.
        callCounters(w.counterBar, bar, QStringLiteral("_2"),
                     tr("<html><head/><body><p>Количество вызовов / общая длительность разговоров</p></body></html>"),
                     false,
                     {&btEventCount_StatRadioOut_2, &btEventCount_StatRadioIn_2, &btEventCount_StatCallOut_2,
                      &btEventCount_StatCallOutInd_2, &btEventCount_StatCallIn_2, &btEventCount_StatCallInInd_2});
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2_5"));
    }

    // tbSao
    {
        JournalPageWidgets& w = sao;
        w.page = form->tbSao;
        QVBoxLayout* box = pageBox(w.page, "verticalLayout_15");
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh_Sao"), Row::Refresh);
        box->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1_Sao"), "gridLayout_12", {{w.refresh, 0}}, 1));
        auto* filters = named<QWidget>(w.page, QStringLiteral("widgetFilters_Sao"));
        QHBoxLayout* row = filterRow(filters, "horizontalLayout_19");
        filterGroup(w, filters, "_Sao", "gbEventFilter_Sao", "btEventLogFilterApply_Sao", "btEventLogFilterReset_Sao",
                    "label_14", "label_16",
                    {"horizontalLayout_20", "widget_13", "verticalLayout_13", "widget_14", "formLayout_5", "widget_15",
                     "horizontalLayout_21", "widget_16", "horizontalLayout_22"},
                    4, 65, true);
        row->addWidget(w.filterBox);
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->setStretch(1, 1);
        box->addWidget(filters);
        QHBoxLayout* bar;
        QWidget* container =
            tableContainer(w, w.page, "_Sao", 50, &bar, "verticalLayout_14", "horizontalLayout_23", 20);
        // Replaces the whole style sheet that tableContainer set, so each rule still wanted has to
        // be repeated. The border of the container and the button width are kept, and the rule for
        // a table named tableEventLog_Sao is left out because that table is removed below.
        container->setStyleSheet(QStringLiteral("QWidget#pEventLogContainer_Sao { border: 1px solid gray; "
                                                "background-color: rgb(255, 255, 255); }\n"
                                                "#pEventLogCounters_Sao QToolButton { min-width: 50px; }"));
        auto* tables = named<QWidget>(container, QStringLiteral("widget_17"));
        auto* tablesBox = new QHBoxLayout(tables);
        tablesBox->setObjectName(QStringLiteral("horizontalLayout_24"));
        tablesBox->setSpacing(4);
        tablesBox->setContentsMargins(0, 0, 0, 0);
        // The cast holds because tableContainer installs a QVBoxLayout on each container it makes.
        // It would have to change together with that function.
        auto* containerBox = static_cast<QVBoxLayout*>(container->layout());
        // The plain table from tableContainer makes way for two tables side by side. It is taken
        // out of the layout and deleted, and w.table is assigned again in the next statement, so
        // nothing may use it in between. No model or signal has been attached to it at this point.
        containerBox->removeWidget(w.table);
        delete w.table;
        // A long alarm name wraps in its column rather than pushing the start time out of view.
        w.table = journalTable(new WrappingJournalTable(0, tables), QStringLiteral("tableEventLog_Alarms"));
        // Overrides the extended selection from journalTable, so one run at a time can be
        // selected.
        w.table->setSelectionMode(QAbstractItemView::SingleSelection);
        // The runs keep 400 pixels; their paths take the rest of the width.
        w.table->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Equal minimum and maximum pin the width, whatever the columns need. Columns start at 100
        // pixels, so four of them fit exactly.
        w.table->setMinimumWidth(400);
        w.table->setMaximumWidth(400);
        w.table->horizontalHeader()->setDefaultSectionSize(100);
        tableEventLog_AlarmPaths = journalTable(tables, QStringLiteral("tableEventLog_AlarmPaths"));
        tableEventLog_AlarmPaths->setSelectionMode(QAbstractItemView::SingleSelection);
        tableEventLog_AlarmPaths->horizontalHeader()->setDefaultSectionSize(180);
        // Here the last column keeps its own width, and once the 180-pixel columns exceed the
        // table it scrolls sideways.
        tableEventLog_AlarmPaths->horizontalHeader()->setStretchLastSection(false);
        tablesBox->addWidget(w.table);
        tablesBox->addWidget(tableEventLog_AlarmPaths, 1);
        // Index 0 is the place the deleted table held, so the pair ends up above the counter bar.
        // The stretch of 1 gives it the container's spare height.
        containerBox->insertWidget(0, tables, 1);
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2_4"));
        box->addWidget(container, 1);
    }

    // tbStatistics
    {
        JournalPageWidgets& w = statistics;
        w.page = form->tbStatistics;
        auto* grid = new QGridLayout(w.page);
        grid->setObjectName(QStringLiteral("gridLayout_21"));
        grid->setSpacing(4);
        grid->setContentsMargins(0, 0, 0, 0);
        w.refresh = rowButton(w.page, QStringLiteral("btEventLogRefresh_Statistics"), Row::Refresh);
        w.filterToggle = rowButton(w.page, QStringLiteral("btEventLogFilter_Statistics"), Row::Filter);
        w.exportButton = rowButton(w.page, QStringLiteral("btEventLogExport_Statistics"), Row::Export);
        w.printButton = rowButton(w.page, QStringLiteral("btEventLogPrint_Statistics"), Row::Print);
        grid->addWidget(buttonRow(w.page, QStringLiteral("widgetButtons1_2"), "gridLayout_17",
                                  {{w.refresh, 0}, {w.filterToggle, 3}, {w.exportButton, 4}, {w.printButton, 5}}, 7),
                        0, 0);
        // Created without a parent. The grid takes ownership when addLayout is called further
        // down, and the two groups placed in it are already children of the page.
        auto* row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout_36"));
        row->setSpacing(6);
        QFormLayout* f = filterGroup(w, w.page, "_Statistics", "gbEventFilter_2", "btEventStatisticsFilterApply",
                                     "btEventStatisticsFilterReset", "lEventFilterStartDate_2", "lEventFilterEndDate_2",
                                     {"horizontalLayout_31", "widget_6", "verticalLayout_19", "widgetLogFilters_2",
                                      "formLayout_7", "widget_22", "horizontalLayout_32", "widget_23",
                                      "horizontalLayout_33"});
        // The form's parent is the fields widget inside the filter box, the same parent that
        // comboRow uses. This row is added before the combo, so it stands between the end time and
        // the event type.
        auto* rowCountLabel = named<QLabel>(f->parentWidget(), QStringLiteral("lEventFilterRowCount_2"));
        rowCountLabel->setText(tr("Выборка"));
        edEventFilterRowCount_Statistics = named<QSpinBox>(f->parentWidget(), QStringLiteral("edEventFilterRowCount_Statistics"));
        // Together with the spin box's default minimum of 0 this allows 0 to 10000. Each arrow
        // click moves by 100, but other values can still be typed.
        edEventFilterRowCount_Statistics->setMaximum(10000);
        edEventFilterRowCount_Statistics->setSingleStep(100);
        f->addRow(rowCountLabel, edEventFilterRowCount_Statistics);
        cbEventFilterSeverity_Statistics = comboRow(f, QStringLiteral("lEventFilterSeverity_2"), tr("Тип события"),
                                                    QStringLiteral("cbEventFilterSeverity_Statistics"),
                                                    &lEventFilterSeverity_2);
        // Same hand-over as on the log page, with the indices following fieldNames in
        // messageGroup. The suffix "_2" keeps the object names of the two pages distinct.
        QLabel* fields[5];
        QGroupBox* info = messageGroup(w.page, "gbEventInfo_2", "_2",
                                       {"horizontalLayout_34", "pEventInfoTools_Statistics", "verticalLayout_20",
                                        "widgetLogMessageParams_4", "formLayout_8",
                                        {"label_17", "label_2", "label_19", "label_21", "label_23"}},
                                       fields, &edEventDesc_2);
        lEventTime_2 = fields[0];
        lEventSeverity_2 = fields[1];
        lEventSender_2 = fields[2];
        lEventSource_2 = fields[3];
        lEventUser_2 = fields[4];
        row->addWidget(w.filterBox);
        row->addWidget(info);
        grid->addLayout(row, 1, 0);

        // Each splitter pane and tree tab is a wrapper widget with its own grid, as in the form.
        const auto wrapper = [](QWidget* parent, const char* objectName, const char* layoutName, int spacing) {
            // The grid is installed on the new widget, and both are returned so that the caller
            // can bind them to two names and fill the grid at once. The widget is still to be
            // added to its splitter or tab.
            auto* widget = named<QWidget>(parent, QLatin1String(objectName));
            auto* layout = new QGridLayout(widget);
            layout->setObjectName(QLatin1String(layoutName));
            layout->setSpacing(spacing);
            layout->setContentsMargins(0, 0, 0, 0);
            return std::make_pair(widget, layout);
        };
        // The page is split twice: trees at the left, and at the right a second, vertical splitter
        // with the table above the chart.
        auto* split = named<QSplitter>(w.page, QStringLiteral("splitter_2"));
        split->setOrientation(Qt::Horizontal);
        auto [treesPane, treesGrid] = wrapper(split, "gridLayoutWidget", "gridLayout_20", 6);
        auto* trees = named<QTabWidget>(treesPane, QStringLiteral("tabsSchemeTrees_2"));
        trees->setTabPosition(QTabWidget::South);
        // Without scroll buttons the tab bar does not hide tabs behind arrows when the pane is
        // narrow.
        trees->setUsesScrollButtons(false);
        treesGrid->addWidget(trees, 0, 0);
        auto [typesTab, typesGrid] = wrapper(trees, "tabTreeTypes_2", "gridLayout_18", 0);
        treeStatSE = named<QTreeView>(typesTab, QStringLiteral("treeStatSE"));
        typesGrid->addWidget(treeStatSE, 0, 0);
        auto [geoTab, geoGrid] = wrapper(trees, "tabTreeGeo_2", "gridLayout_19", 0);
        treeStatSEGeo = named<QTreeView>(geoTab, QStringLiteral("treeStatSEGeo"));
        geoGrid->addWidget(treeStatSEGeo, 0, 0);
        trees->addTab(typesTab, tr("По типам"));
        trees->addTab(geoTab, tr("По расположению"));
        // Opens the location tree first. The index counts in the order of the addTab calls, so it
        // must be set after them and adjusted if the tabs are reordered.
        trees->setCurrentIndex(1);
        split->addWidget(treesPane);
        auto [rightPane, rightGrid] = wrapper(split, "gridLayoutWidget_4", "gridLayout_25", 6);
        auto* right = named<QSplitter>(rightPane, QStringLiteral("splitter"));
        right->setOrientation(Qt::Vertical);
        rightGrid->addWidget(right, 0, 0);
        auto [tablePane, tableGrid] = wrapper(right, "gridLayoutWidget_2", "gridLayout_22", 6);
        // This page does not use tableContainer, since its counter bar runs below the whole
        // splitter and not just below the table. Table, bar and total label of w are therefore set
        // one by one in this block.
        w.table = journalTable(tablePane, QStringLiteral("tableEventLog_Statistics"));
        tableGrid->addWidget(w.table, 0, 0);
        right->addWidget(tablePane);
        auto* chart = named<QWidget>(right, QStringLiteral("gridLayoutWidget_3"));
        auto* chartGrid = new QGridLayout(chart);
        chartGrid->setObjectName(QStringLiteral("gridLayout_24"));
        chartGrid->setSpacing(6);
        chartGrid->setContentsMargins(0, 0, 0, 0);
        graphicsView = named<QGraphicsView>(chart, QStringLiteral("graphicsView"));
        chartGrid->addWidget(graphicsView, 1, 0);
        right->addWidget(chart);
        split->addWidget(rightPane);
        // The right pane, index 1, takes the width gained when the window grows, while the trees
        // at index 0 keep theirs.
        split->setStretchFactor(1, 1);
        grid->addWidget(split, 2, 0);
        // Spare height is shared in the ratio 2 : 10 : 100 : 2, so the splitter in row 2 gets
        // about 100 of 114 parts, or 88 percent, as far as the size limits of the other rows
        // permit. Row 3 is given its stretch before the counter bar is added to it, which a grid
        // layout accepts.
        grid->setRowStretch(0, 2);
        grid->setRowStretch(1, 10);
        grid->setRowStretch(2, 100);
        grid->setRowStretch(3, 2);

        w.counterBar = named<QWidget>(w.page, QStringLiteral("pEventLogCounters_2"));
        w.counterBar->setMinimumHeight(28);
        auto* bar = new QHBoxLayout(w.counterBar);
        bar->setObjectName(QStringLiteral("horizontalLayout_35"));
        bar->setSpacing(6);
        bar->setContentsMargins(6, 0, 6, 0);
        w.totalLabel = named<QLabel>(w.counterBar, QStringLiteral("lEventLogTotalCount_Statistics"));
        w.totalLabel->setText(tr("Всего событий: 555"));
        bar->addWidget(w.totalLabel);
        bar->addWidget(separator(w.counterBar, QStringLiteral("line_2")));
        // Same pairing of names and icons as on the log page, with names such as
        // btEventCountError_Statistics. The minimum width is set on each button directly, because
        // no container style sheet covers this bar.
        for (int i = 0; i < 5; ++i) {
            statisticsCounters[i] = counterButton(w.counterBar, name("btEventCount", CounterNames[i]) + QStringLiteral("_Statistics"),
                                                  QStringLiteral(":/images/log/%1.png").arg(QLatin1String(StatusIcons[i])),
                                                  QStringLiteral("9999"));
            statisticsCounters[i]->setMinimumWidth(82);
            if (i == 0)
                statisticsCounters[i]->setBaseSize(82, 0);
            bar->addWidget(statisticsCounters[i]);
        }
        closeCounterBar(bar, w.counterBar, QStringLiteral("frameLine2_6"));
        // Row 3 puts the bar under the splitter across the page, the row that received a stretch
        // of 2 above.
        grid->addWidget(w.counterBar, 3, 0);
    }
}
