/*
 * Runs the journal pages: creates their models, carries the filter widgets into them, reloads the
 * rows and shows counts, details and totals. On a page, Reset clicks Apply and Apply clicks
 * Refresh, so values pass from widgets to model before the query runs. Event log, failure
 * statistics, call statistics and operator actions load through the shared JournalLoader, with
 * m_loading holding the cell to return to; logins and alarms reload while the window waits. Call
 * and action pages then start a timer for their totals, and m_totalsTicket rejects outdated
 * answers. Models need a database, so setDatabase() comes first.
 */
#include "journalpages.h"

#include "alarmssqlquerymodel.h"
#include "checkcombobox.h"
#include "eventlogsqlquerymodel.h"
#include "focuschangeeventdetector.h"
#include "journalloader.h"
#include "journalrowdelegates.h"
#include "loginssqlquerymodel.h"
#include "mainwindowform.h"
#include "mainwindowtr.h"
#include "opssqlquerymodel.h"
#include "statisticscene.h"
#include "statistichistogram.h"
#include "statisticssqlquerymodel.h"
#include "statssqlquerymodel.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Both spans are in seconds: 7200 is two hours and 28800 is eight.
constexpr qint64 HoursBack = 7200;
constexpr qint64 HoursAhead = 28800;
constexpr qint64 TwoWeeks = 14 * 86400;

// Severity filter items: value, icon, text; the value v selects status 4 - v (0 for v > 3).
const struct { int value; const char* icon; const char* text; } SeverityItems[] = {
    {0, "emergency", "Неизвестное состояние"}, {1, "error", "Авария"}, {2, "alarm", "Предаварийное состояние"},
    {3, "warning", "Предупреждение"}, {5, "success", "Информация"},
};

// The position in this array is the type number that callTypeFlags() takes, so the two must be
// changed together.
const char* const CallTypes[] = {"Исходящий вызов ГГС", "Входящий вызов ГГС", "Косвенный вызов ГГС",
                                 "Передача по радио", "Прием по радио"};

// Translates a position in CallTypes into the call flags stored with the statistics. One type may
// cover several flags: checking types 0 and 2 gives 0, 4 and 6. An unknown type adds nothing.
QVector<int> callTypeFlags(int type)
{
    switch (type) {
    case 0: return {0};
    case 1: return {2};
    case 2: return {4, 6};
    case 3: return {1};
    case 4: return {9};
    default: return {};
    }
}

// The value stored with an item is not the status itself; statusesOf() translates it when the
// filter is applied.
void fillSeverityItems(CheckComboBox* combo)
{
    for (const auto& item : SeverityItems)
        combo->addCheckItem(mainWindowTr(item.text),
                            Qt::ItemIsUserCheckable | Qt::ItemIsEnabled, Qt::Unchecked, item.value,
                            QIcon(QStringLiteral(":/images/log/%1.png").arg(QLatin1String(item.icon))));
}

// "count / duration" of one call kind's total.
QString callTotalText(const std::pair<qint64, qint64>& total)
{
    return QStringLiteral("%1 / %2").arg(QString::number(total.first),
                                         formatDuration(total.second, true, false, false, false, true));
}

// Values 0 to 3 become statuses 4 to 1, and anything else becomes 0. {0, 3, 5} gives {4, 1, 0}; a
// second value that maps to 0 is dropped as a duplicate.
QVector<int> statusesOf(const QVector<int>& values)
{
    QVector<int> statuses;
    for (int v : values) {
        const int status = v >= 0 && v <= 3 ? 4 - v : 0;
        if (!statuses.contains(status))
            statuses << status;
    }
    return statuses;
}

// An item without an icon has an empty QVariant here, which yields a null icon.
QIcon iconOf(const QVariant& decoration)
{
    return decoration.canConvert<QIcon>() ? decoration.value<QIcon>() : QIcon();
}

// Walks the visible items of a tree widget in tree order.
template <typename F>
void walkTree(QTreeWidgetItem* item, F f)
{
    // The starting item itself is not passed to f, so the invisible root can be given. A hidden
    // item is skipped with its whole subtree, even if its children are not hidden themselves.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->isHidden())
            continue;
        // The parent comes before its children, which keeps each group's heading above its members
        // in the filter lists built from this walk.
        f(child);
        walkTree(child, f);
    }
}

// Moving the current index also emits currentRowChanged, and that is how the detail fields follow
// a selection made by code.
void selectRow(QTableView* table, const QModelIndex& index, QAbstractItemView::ScrollHint hint)
{
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index, hint);
}

// Model and table steps shared by the page setups.
void attachTable(QTableView* table, QAbstractItemModel* model, QStyledItemDelegate* delegate,
                 const QVector<int>& hidden)
{
    // The model goes first: the header has no sections to hide before it, and setModel() gives the
    // table a new selection model. Callers therefore connect to the selection model only after
    // this function.
    table->setModel(model);
    for (int column : hidden)
        table->setColumnHidden(column, true);
    // A view does not take ownership of its delegate; the callers give it the JournalPages object
    // as parent.
    table->setItemDelegate(delegate);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void selectFirst(QTableView* table)
{
    // On an empty model the index is invalid and nothing is selected.
    const QModelIndex first = table->model()->index(0, 0);
    if (first.isValid())
        selectRow(table, first, QAbstractItemView::EnsureVisible);
}

} // namespace

JournalPages::JournalPages(Ui_MainWindow* form, QWidget* window)
    : QObject(window)
    , m_ui(form)
    , m_window(window)
    , m_treeSE(form->treeSE)
    , m_statTree(new QStandardItemModel(this))
    , m_statTotalsTimer(new QTimer(this))
    , m_opsTotalsTimer(new QTimer(this))
{
    // Everything below reads m_form, so its pointers have to be filled in first.
    m_form.setupUi(form);
    m_form.treeStatSE->setModel(m_statTree);
    // Starting a running single-shot timer begins its second anew, so several refreshes in quick
    // succession ask for the totals once.
    m_statTotalsTimer->setSingleShot(true);
    m_statTotalsTimer->setInterval(1000);
    connect(m_statTotalsTimer, &QTimer::timeout, this, &JournalPages::onStatTotalsUpdateTimer_Timeout);
    m_opsTotalsTimer->setSingleShot(true);
    m_opsTotalsTimer->setInterval(1000);
    connect(m_opsTotalsTimer, &QTimer::timeout, this, &JournalPages::onOpsTotalsUpdateTimer_Timeout);
    connectPages();
}

JournalPages::~JournalPages()
{
    // Its thread ends before the models and the database it reports to.
    delete m_loader;
    // The scene is created without a parent and a graphics view does not own its scene, so it is
    // deleted here.
    delete statisticScene;
}

// May be called again. With the same database the loader stays and only the event texts change;
// with another one the loader is replaced and handed to the models that already exist.
void JournalPages::setDatabase(ZURVDatabase* database, EventLanguageDictionary* eventTexts)
{
    if (database != m_db || !m_loader) {
        delete m_loader;
        // Without a database there is no loader, and loadTotals() and loadPage() both have a path
        // for that case.
        m_loader = database ? new JournalLoader(database, this) : nullptr;
        if (m_loader)
            connect(m_loader, &JournalLoader::loaded, this, [this](const void* client, int ticket, const JournalRows& result) {
                // Totals asked for before the page's last refresh began are not shown.
                if (m_totalsTicket.value(client, -1) != ticket)
                    return;
                // A ticket is good for one answer. Its removal also makes totalsLoading() false
                // once no other totals are awaited.
                m_totalsTicket.remove(client);
                // The timers double as client keys: the address of the timer tells which page
                // asked for the totals.
                if (client == m_statTotalsTimer)
                    showStatTotals(ZURVDatabase::statsSummaries(result.rows));
                else if (client == m_opsTotalsTimer)
                    showOpsTotals(ZURVDatabase::statsSummaries(result.rows));
            });
        // Models created later pick up m_loader in their own setup. The login and alarm models are
        // not given one.
        if (eventLogModel)
            eventLogModel->setLoader(m_loader);
        for (BaseFilteredSqlQueryModel* model :
             std::initializer_list<BaseFilteredSqlQueryModel*>{statisticsModel, statsModel, opsModel})
            if (model)
                model->setLoader(m_loader);
    }
    m_db = database;
    m_eventTexts = eventTexts;
}

// The buttons are connected in the constructor, before any model exists. That is why the slots
// test their model or the database before they use it.
void JournalPages::connectPages()
{
    const JournalPagesForm& f = m_form;
    connect(f.log.filterToggle, &QToolButton::toggled, this, &JournalPages::on_btEventLogFilter_toggled);
    connect(f.log.apply, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterApply_clicked);
    connect(f.log.reset, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterReset_clicked);
    connect(f.log.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_clicked);
    connect(f.cbEventFilterSeType, &CheckComboBox::checkedChanged, this,
            &JournalPages::on_cbEventFilterSeType_checkedChanged);
    connect(f.statistics.filterToggle, &QToolButton::toggled, this,
            &JournalPages::on_btEventLogFilter_Statistics_toggled);
    connect(f.statistics.apply, &QToolButton::clicked, this, &JournalPages::on_btEventStatisticsFilterApply_clicked);
    connect(f.statistics.reset, &QToolButton::clicked, this, &JournalPages::on_btEventStatisticsFilterReset_clicked);
    connect(f.statistics.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_Statistics_clicked);
    connect(f.stat.apply, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterApply_Stat_clicked);
    connect(f.stat.reset, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterReset_Stat_clicked);
    connect(f.stat.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_Stat_clicked);
    connect(f.stat.cleanup, &QToolButton::clicked, this, &JournalPages::on_btEventLogCleanup_Stat_clicked);
    connect(f.actions.apply, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterApply_Actions_clicked);
    connect(f.actions.reset, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterReset_Actions_clicked);
    connect(f.actions.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_Actions_clicked);
    connect(f.logins.apply, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterApply_Logins_clicked);
    connect(f.logins.reset, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterReset_Logins_clicked);
    connect(f.logins.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_Logins_clicked);
    connect(f.sao.apply, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterApply_Sao_clicked);
    connect(f.sao.reset, &QToolButton::clicked, this, &JournalPages::on_btEventLogFilterReset_Sao_clicked);
    connect(f.sao.refresh, &QToolButton::clicked, this, &JournalPages::on_btEventLogRefresh_Sao_clicked);
}

// backSecs and aheadSecs move the dates only; the times are always two hours back and eight ahead.
// QTime wraps at midnight, and with the hour spans the date moves along: at 01:00 the start is
// 23:00 of the day before and the end is 09:00 today.
void JournalPages::setDefaultDates(JournalPageWidgets& w, qint64 backSecs, qint64 aheadSecs)
{
    const QDateTime now = QDateTime::currentDateTime();
    w.startDate->setDate(now.addSecs(-backSecs).date());
    w.endDate->setDate(now.addSecs(aheadSecs).date());
    w.startTime->setTime(now.time().addSecs(-HoursBack));
    w.endTime->setTime(now.time().addSecs(HoursAhead));
}

// The callers pass the model's own fields as from and to, so the new period is in the model at
// once but shows only after a refresh.
void JournalPages::readRange(const JournalPageWidgets& w, QDateTime& from, QDateTime& to)
{
    from = QDateTime(w.startDate->date(), w.startTime->time());
    to = QDateTime(w.endDate->date(), w.endTime->time());
}

// Changes the widgets alone. The model keeps its old filter until the Apply click that the callers
// send next.
void JournalPages::resetPage(JournalPageWidgets& w, qint64 backSecs, qint64 aheadSecs)
{
    setDefaultDates(w, backSecs, aheadSecs);
    for (CheckComboBox* combo : w.filterBox->findChildren<CheckComboBox*>())
        combo->uncheckAll();
}

template <typename Reload, typename After>
void JournalPages::refreshPage(JournalPageWidgets& w, QAbstractItemModel* model, Reload reload, After afterSelection)
{
    // The reload blocks the GUI thread, so the wait cursor covers the whole application. Override
    // cursors are stacked, and this one must be taken off again below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    beginPageLoad(w, model);
    reload();
    endPageLoad(w, model, afterSelection);
    QApplication::restoreOverrideCursor();
}

void JournalPages::beginPageLoad(JournalPageWidgets& w, QAbstractItemModel* model)
{
    // A refresh during a running load keeps the cell remembered first, because the table's current
    // cell may no longer be the one the user had chosen.
    if (!m_loading.contains(model)) {
        const QModelIndex current = w.table->selectionModel()->currentIndex();
        m_loading.insert(model, {current.row(), current.column(), current.isValid()});
    }
    // This text stays until the page's queryChanged slot writes the new one.
    w.totalLabel->setText(mainWindowTr("Загрузка..."));
    w.table->viewport()->setCursor(Qt::BusyCursor);
}

// Starts a load that may finish later. In that case the loadingChanged(false) connection made
// during page setup calls the same finishing method that is passed here.
void JournalPages::loadPage(JournalPageWidgets& w, BaseFilteredSqlQueryModel* model, void (JournalPages::*loaded)())
{
    // The m_loading entry has to exist before the request: the finishing methods return at once
    // without it, and a direct read can be over before requestRefresh() returns.
    beginPageLoad(w, model);
    model->requestRefresh();
    // Read at once (no loader): the page is finished here.
    if (!model->isLoading())
        (this->*loaded)();
}

template <typename After>
void JournalPages::endPageLoad(JournalPageWidgets& w, QAbstractItemModel* model, After afterSelection)
{
    // Taking the entry out marks the load as finished, so a second call of the finishing method
    // for the same load does nothing.
    const RememberedCell remembered = m_loading.take(model);
    // The cell is found by position, not by content. With row 12 remembered and five rows loaded
    // the first cell is chosen; with no rows the index is invalid and nothing is selected.
    QModelIndex show = remembered.valid && remembered.row < model->rowCount()
        ? model->index(remembered.row, remembered.column)
        : model->index(0, 0);
    if (show.isValid())
        selectRow(w.table, show, QAbstractItemView::PositionAtCenter);
    afterSelection();
    w.table->viewport()->unsetCursor();
}

// Counts the rows the model holds, by the status in column 1. Status 4 goes to button 0 and status
// 1 to button 3; status 0 and, for example, 7 both go to button 4.
void JournalPages::countStatuses(QAbstractItemModel* model, QToolButton* const* buttons)
{
    int counts[5] = {};
    for (int row = 0; row < model->rowCount(); ++row) {
        const uint status = model->index(row, 1).data(Qt::EditRole).toUInt();
        // Buttons run from status 4 down to 0; anything above 4 counts as information.
        counts[status <= 4 ? 4 - status : 4]++;
    }
    for (int i = 0; i < 5; ++i)
        buttons[i]->setText(QString::number(counts[i]));
}

// ---- monitoring event journal ----

void JournalPages::initEventLog()
{
    // The setup runs once: a second pass would add the filter items again and create another
    // model.
    if (eventLogModel || !m_db)
        return;
    JournalPageWidgets& w = m_form.log;
    w.refresh->setShortcut(QKeySequence(QStringLiteral("F5")));
    setDefaultDates(w, HoursBack, HoursAhead);
    fillSeverityItems(m_form.cbEventFilterSeverity);
    // Only items with children become types here. The type number from the tree is stored as item
    // data, and on_cbEventFilterSeType_checkedChanged() compares against it.
    walkTree(m_treeSE->invisibleRootItem(), [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            m_form.cbEventFilterSeType->addCheckItem(item->text(0), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                                                     Qt::Unchecked, item->data(0, Qt::UserRole + 1),
                                                     iconOf(item->data(0, Qt::DecorationRole)));
    });
    m_form.log.filterToggle->setChecked(true);
    m_form.statistics.filterToggle->setChecked(true);
    // setChecked() emits toggled() only when the state changes. The direct calls set icon and
    // visibility even if the button was already checked.
    on_btEventLogFilter_toggled(true);
    on_btEventLogFilter_Statistics_toggled(true);

    eventLogModel = new EventLogSqlQueryModel(m_db, m_eventTexts, QString(), QFontMetrics(w.table->font()), false, this);
    eventLogModel->setLoader(m_loader);
    connect(eventLogModel, &EventLogSqlQueryModel::queryChanged, this, &JournalPages::on_EventLogQueryChanged);
    connect(eventLogModel, &BaseFilteredSqlQueryModel::loadingChanged, this, [this](bool loading) {
        if (!loading)
            eventLogLoaded();
    });
    // Shows the count for the new model before any signal has come from it.
    on_EventLogQueryChanged();
    // Hidden columns remain readable through the model: eventLogDescription() still takes its
    // first part from column 5.
    attachTable(w.table, eventLogModel, new EventLogItemDelegate(this), {0, 5, 8});
    connect(w.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalPages::tableEventLog_currentRowChanged);
    // Done after the connection above, so the first row fills the detail fields at once.
    selectFirst(w.table);
}

void JournalPages::on_btEventLogFilter_toggled(bool checked)
{
    m_form.log.filterBox->setVisible(checked);
    m_form.log.filterToggle->setIcon(
        QIcon(QStringLiteral(":/images/filter_%1.png").arg(checked ? QLatin1String("on") : QLatin1String("off"))));
}

void JournalPages::on_btEventLogFilterApply_clicked()
{
    if (!eventLogModel)
        return;
    // Period and filters are written straight into the model but take effect only with the next
    // query, so the rows on screen still belong to the old filter.
    readRange(m_form.log, eventLogModel->rangeStart, eventLogModel->rangeEnd);
    eventLogModel->statusFilter = statusesOf(m_form.cbEventFilterSeverity->checkedData());
    eventLogModel->typeFilter = m_form.cbEventFilterSeType->checkedData();
    eventLogModel->hostFilter = m_form.cbEventFilterSeId->checkedData();
    // animateClick() returns at once and the click follows about 100 ms later, so the reload
    // starts after this slot has finished.
    m_form.log.refresh->animateClick(100);
}

void JournalPages::on_btEventLogFilterReset_clicked()
{
    if (!eventLogModel)
        return;
    resetPage(m_form.log, HoursBack, HoursAhead);
    // Apply clicks Refresh in turn, so one press of Reset ends in a reload with the default
    // period.
    m_form.log.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_clicked()
{
    if (!eventLogModel)
        return;
    // The rows come on the loader's thread: a long read of the journal would freeze the whole
    // window otherwise; the page stays usable meanwhile (eventLogLoaded).
    m_eventLogClock.start();
    loadPage(m_form.log, eventLogModel, &JournalPages::eventLogLoaded);
}

void JournalPages::eventLogLoaded()
{
    // No entry means that no refresh of this page is waiting to be finished, or that it has been
    // finished already.
    if (!m_loading.contains(eventLogModel))
        return;
    emit logMessage(QStringLiteral("refreshData: %1ms").arg(m_eventLogClock.elapsed()));
    countStatuses(eventLogModel, m_form.logCounters);
    endPageLoad(m_form.log, eventLogModel, [] {});
}

// Rebuilds the list of objects from the tree on each change of the types, which drops the check
// marks set in it before. With no type checked the list is empty.
void JournalPages::on_cbEventFilterSeType_checkedChanged(const QModelIndex&)
{
    const QVector<int> types = m_form.cbEventFilterSeType->checkedData();
    CheckComboBox* ids = m_form.cbEventFilterSeId;
    ids->clear();
    walkTree(m_treeSE->invisibleRootItem(), [&](QTreeWidgetItem* item) {
        // This return skips only the one item; walkTree() still visits its children, which may
        // have a checked type.
        if (!types.contains(item->data(0, Qt::UserRole + 1).toInt()))
            return;
        if (item->childCount() > 0)
            ids->addCheckItem(item->text(0), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled,
                              Qt::Unchecked, item->data(0, Qt::UserRole), iconOf(item->data(0, Qt::DecorationRole)));
        else
            ids->addCheckItem(QStringLiteral("       ") + item->text(0), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                              Qt::Unchecked, item->data(0, Qt::UserRole));
    });
}

// One routine fills either of two sets of fields: those of the failure statistics or those of the
// event log. It reads the whole row through the model, whatever column the index points to.
void JournalPages::showDetails(const QModelIndex& index, bool statistics)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    const QAbstractItemModel* model = index.model();
    auto text = [&](int column, int role = Qt::DisplayRole) {
        return model->index(index.row(), column).data(role).toString();
    };
    const JournalPagesForm& f = m_form;
    (statistics ? f.lEventTime_2 : f.lEventTime)->setText(text(2));
    (statistics ? f.lEventSeverity_2 : f.lEventSeverity)->setText(text(1, Qt::UserRole + 1));
    (statistics ? f.lEventSender_2 : f.lEventSender)->setText(text(3));
    (statistics ? f.lEventSource_2 : f.lEventSource)->setText(text(4).simplified());
    (statistics ? f.lEventUser_2 : f.lEventUser)->setText(QString());
    (statistics ? f.edEventDesc_2 : f.edEventDesc)
        ->setPlainText(statistics ? statisticsDescription(index) : eventLogDescription(index));
}

void JournalPages::tableEventLog_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex&)
{
    showDetails(currentIndex, false);
}

// Joins columns 5, 6 and 7, leaving out column 5 where column 6 already begins with it. "Door",
// "Door open", "x" gives two lines, while "Door", "open", "x" gives three. JournalOutput uses the
// same text for printing.
QString JournalPages::eventLogDescription(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    const QAbstractItemModel* model = index.model();
    auto text = [&](int column) { return model->index(index.row(), column).data().toString(); };
    const QString c5 = text(5);
    const QString c6 = text(6);
    QString t = (c6 + QLatin1Char('\n') + text(7)).trimmed();
    if (!c6.startsWith(c5))
        t = (c5 + QLatin1Char('\n') + t).trimmed();
    return t;
}

QString JournalPages::statisticsDescription(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    const QAbstractItemModel* model = index.model();
    // trimmed() removes the line feed left at either end when one of the two columns is empty.
    return (model->index(index.row(), 6).data().toString() + QLatin1Char('\n')
            + model->index(index.row(), 7).data().toString())
        .trimmed();
}

void JournalPages::on_EventLogQueryChanged()
{
    if (eventLogModel)
        m_form.log.totalLabel->setText(mainWindowTr("Всего событий: %1").arg(eventLogModel->rowCount()));
}

// ---- failure statistics ----

void JournalPages::initStatistics()
{
    // Also needed for the log page's toggle, which may run earlier: initEventLog() touches only
    // the widgets of this page, and the model is created here.
    if (statisticsModel || !m_db)
        return;
    JournalPageWidgets& w = m_form.statistics;
    setDefaultDates(w, HoursBack, HoursAhead);
    m_form.edEventFilterRowCount_Statistics->setValue(1000);
    fillSeverityItems(m_form.cbEventFilterSeverity_Statistics);
    statisticsModel =
        new StatisticsSqlQueryModel(m_db, m_eventTexts, QString(), QFontMetrics(w.table->font()), false, this);
    statisticsModel->setLoader(m_loader);
    // These connections precede the first load request, so neither the count nor the end of a load
    // can be missed.
    connect(statisticsModel, &StatisticsSqlQueryModel::queryChanged, this, &JournalPages::on_StatisticsQueryChanged);
    connect(statisticsModel, &BaseFilteredSqlQueryModel::loadingChanged, this, [this](bool loading) {
        if (!loading)
            statisticsLoaded();
    });
    on_StatisticsQueryChanged();
    attachTable(w.table, statisticsModel, new StatisticsItemDelegate(this), {0, 5, 8, 9, 10, 11, 12});
    connect(w.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalPages::tableEventLog_Statistics_currentRowChanged);
    selectFirst(w.table);
    for (int column : {2, 3, 4})
        m_form.treeStatSE->setColumnHidden(column, true);
}

void JournalPages::on_btEventLogFilter_Statistics_toggled(bool checked)
{
    m_form.statistics.filterBox->setVisible(checked);
    m_form.statistics.filterToggle->setIcon(
        QIcon(QStringLiteral(":/images/filter_%1.png").arg(checked ? QLatin1String("on") : QLatin1String("off"))));
}

// Appends the ids of the checked rows to the model's three lists, by the kind in column 5: 0 goes
// to elementTypeList, 1 to elementList and 2 to moduleList. Other kinds are ignored. The caller
// has to clear the lists first.
void JournalPages::collectStatisticsFilter(QAbstractItemModel* model, const QModelIndex& parent)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        const int id = model->index(row, 1, parent).data().toInt();
        const int kind = model->index(row, 5, parent).data().toInt();
        if (first.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            if (kind == 0)
                statisticsModel->elementTypeList << id;
            else if (kind == 1)
                statisticsModel->elementList << id;
            else if (kind == 2)
                statisticsModel->moduleList << id;
        }
        // Children are visited whether or not their parent is checked, so a checked parent and its
        // checked child are both collected.
        if (model->hasChildren(first))
            collectStatisticsFilter(model, first);
    }
}

// Goes through the same levels as collectStatisticsFilter(), so no mark that it would collect is
// left behind. Children hang on the cell in column 0, which is why that index is passed down.
void JournalPages::uncheckStatisticsTree(QAbstractItemModel* model, const QModelIndex& parent)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex first = model->index(row, 0, parent);
        model->setData(first, Qt::Unchecked, Qt::CheckStateRole);
        if (model->hasChildren(first))
            uncheckStatisticsTree(model, first);
    }
}

void JournalPages::on_btEventStatisticsFilterApply_clicked()
{
    if (!statisticsModel)
        return;
    readRange(m_form.statistics, statisticsModel->periodFrom, statisticsModel->periodTo);
    statisticsModel->rowLimit = m_form.edEventFilterRowCount_Statistics->value();
    statisticsModel->statusList = statusesOf(m_form.cbEventFilterSeverity_Statistics->checkedData());
    // collectStatisticsFilter() only appends; without clearing, each Apply would add to the ids of
    // the one before.
    statisticsModel->elementTypeList.clear();
    statisticsModel->elementList.clear();
    statisticsModel->moduleList.clear();
    collectStatisticsFilter(m_statTree, QModelIndex());
    m_form.statistics.refresh->animateClick(100);
}

void JournalPages::on_btEventStatisticsFilterReset_clicked()
{
    if (!statisticsModel)
        return;
    resetPage(m_form.statistics, HoursBack, HoursAhead);
    // The reset takes the limit from the model's default, while the first setup writes 1000 into
    // the field.
    m_form.edEventFilterRowCount_Statistics->setValue(statisticsModel->defaultRowLimit);
    uncheckStatisticsTree(m_statTree, QModelIndex());
    m_form.statistics.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_Statistics_clicked()
{
    if (!statisticsModel)
        return;
    loadPage(m_form.statistics, statisticsModel, &JournalPages::statisticsLoaded);
}

void JournalPages::statisticsLoaded()
{
    if (!m_loading.contains(statisticsModel))
        return;
    countStatuses(statisticsModel, m_form.statisticsCounters);
    endPageLoad(m_form.statistics, statisticsModel, [this] {
        // The view gets the new scene before the old one is deleted, so it has a scene to show
        // throughout. On the first load old is null.
        StatisticScene* old = statisticScene;
        statisticScene = new StatisticScene;
        m_form.graphicsView->setScene(statisticScene);
        delete old;
        addStatisticHistogram(statisticScene, statisticsModel);
    });
}

void JournalPages::tableEventLog_Statistics_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex&)
{
    showDetails(currentIndex, true);
}

void JournalPages::on_StatisticsQueryChanged()
{
    if (statisticsModel)
        m_form.statistics.totalLabel->setText(mainWindowTr("Всего событий: %1").arg(statisticsModel->rowCount()));
}

// ---- call statistics and operator actions ----

void JournalPages::fillTerminalList(CheckComboBox* combo)
{
    // Emptied first, so the list can be filled again from the tree at any time. Its earlier check
    // marks are lost.
    combo->clear();
    walkTree(m_treeSE->invisibleRootItem(), [combo](QTreeWidgetItem* item) {
        const int type = item->data(0, Qt::UserRole + 1).toInt();
        // Other types are left out of the list, but their children are still visited.
        if (type != 1 && type != 16)
            return;
        if (item->childCount() > 0)
            combo->addCheckItem(item->text(0), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled,
                                Qt::Unchecked, item->data(0, Qt::UserRole), iconOf(item->data(0, Qt::DecorationRole)));
        else
            combo->addCheckItem(QStringLiteral("       ") + item->text(0), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                                Qt::Unchecked, item->data(0, Qt::UserRole));
    });
}

void JournalPages::fillTerminalEventFilter()
{
    // The terminal list is renewed on every call, even without a database; what follows the test
    // below is done once.
    fillTerminalList(m_form.cbEventFilterSeId_Stat);
    if (statsModel || !m_db)
        return;
    // Table and tree share the page but only one of them should show a selection: when one takes
    // the focus, the selection in the other is cleared. This matches currentJournal(), which picks
    // the journal by the same focus.
    auto* focus = new FocusChangeEventDetector(this);
    m_form.stat.table->installEventFilter(focus);
    m_form.tableStatsByChannel->installEventFilter(focus);
    connect(focus, &FocusChangeEventDetector::eventDetected, this, [this](QObject* obj) {
        if (obj == m_form.stat.table)
            m_form.tableStatsByChannel->clearSelection();
        else if (obj == m_form.tableStatsByChannel)
            m_form.stat.table->clearSelection();
    }, Qt::DirectConnection);
    JournalPageWidgets& w = m_form.stat;
    setDefaultDates(w, HoursBack, HoursAhead);
    // The item data is the position i, which callTypeFlags() later turns into flags.
    for (int i = 0; i < 5; ++i)
        m_form.cbEventFilterSeverity_Stat->addCheckItem(mainWindowTr(CallTypes[i]),
                                                        Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                                                        Qt::Unchecked, i);
    statsModel = new StatsSqlQueryModel(m_db, QString(), QFontMetrics(w.table->font()), false, this);
    statsModel->setLoader(m_loader);
    connect(statsModel, &StatsSqlQueryModel::queryChanged, this, &JournalPages::on_StatsQueryChanged);
    connect(statsModel, &BaseFilteredSqlQueryModel::loadingChanged, this, [this](bool loading) {
        if (!loading)
            statsLoaded();
    });
    on_StatsQueryChanged();
    attachTable(w.table, statsModel, new StatsItemDelegate(this), {});
    selectFirst(w.table);
}

void JournalPages::fillTerminalActionFilter()
{
    fillTerminalList(m_form.cbEventFilterSeId_Actions);
    if (opsModel || !m_db)
        return;
    JournalPageWidgets& w = m_form.actions;
    setDefaultDates(w, HoursBack, HoursAhead);
    // Both ends are included, so 49 codes are tried, and those without a text get no entry. The
    // code itself is the item data and goes into the filter unchanged.
    for (int code = 160; code <= 208; ++code) {
        const QString text = OpsSqlQueryModel::operatorActionText(code, false);
        if (!text.isEmpty())
            m_form.cbEventFilterSeverity_Actions->addCheckItem(text, Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                                                               Qt::Unchecked, code);
    }
    opsModel = new OpsSqlQueryModel(m_db, QString(), QFontMetrics(w.table->font()), false, this);
    opsModel->setLoader(m_loader);
    connect(opsModel, &OpsSqlQueryModel::queryChanged, this, &JournalPages::on_OpsQueryChanged);
    connect(opsModel, &BaseFilteredSqlQueryModel::loadingChanged, this, [this](bool loading) {
        if (!loading)
            opsLoaded();
    });
    on_OpsQueryChanged();
    attachTable(w.table, opsModel, new OpsItemDelegate(this), {4});
    selectFirst(w.table);
}

void JournalPages::on_btEventLogFilterApply_Stat_clicked()
{
    if (!statsModel)
        return;
    readRange(m_form.stat, statsModel->rangeStart, statsModel->rangeEnd);
    // The model filters by call flags rather than by list position, so the list is rebuilt from
    // callTypeFlags() on each Apply.
    statsModel->flagsFilter.clear();
    for (int type : m_form.cbEventFilterSeverity_Stat->checkedData())
        statsModel->flagsFilter << callTypeFlags(type);
    statsModel->terminalFilter = m_form.cbEventFilterSeId_Stat->checkedData();
    m_form.stat.refresh->animateClick(100);
}

void JournalPages::on_btEventLogFilterReset_Stat_clicked()
{
    if (!statsModel)
        return;
    resetPage(m_form.stat, HoursBack, HoursAhead);
    m_form.stat.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_Stat_clicked()
{
    if (!statsModel)
        return;
    // Forgetting the ticket before the reload makes the loaded handler drop totals that are still
    // on their way for the previous rows.
    m_totalsTicket.remove(m_statTotalsTimer);
    loadPage(m_form.stat, statsModel, &JournalPages::statsLoaded);
}

void JournalPages::statsLoaded()
{
    if (!m_loading.contains(statsModel))
        return;
    endPageLoad(m_form.stat, statsModel, [this] {
        // The old totals are blanked as soon as the new rows are in; their successors are
        // requested when the timer fires a second later.
        clearCounters(statCounters());
        m_form.tableStatsByChannel->clear();
        m_statTotalsTimer->start();
    });
}

void JournalPages::on_btEventLogCleanup_Stat_clicked()
{
    if (!m_db)
        return;
    // One click without a question, as the operators know it.
    QString error;
    m_db->dbStatsCleanup(error);
    // Sent whether or not the cleanup succeeded. The message boxes below run an event loop of
    // their own, so the page can reload behind the open box.
    m_form.stat.refresh->animateClick(100);
    if (!error.isEmpty())
        QMessageBox::critical(m_window, m_window->windowTitle(),
                              mainWindowTr("При очистке статистики произошла ошибка:\n%1").arg(error), QMessageBox::Ok);
    else
        QMessageBox::information(m_window, m_window->windowTitle(), mainWindowTr("Статистика успешно очищена."),
                                 QMessageBox::Ok);
}

void JournalPages::on_StatsQueryChanged()
{
    // This page shows a fixed heading instead of a row count; setting it again replaces the
    // loading text.
    m_form.stat.totalLabel->setText(mainWindowTr("Итого по типам вызовов:"));
}

// Turns checked types into call flags, with 1 and 9 at the front. Types {0, 3, 4} give {0, 1, 9};
// moving 9 first makes {9, 0, 1}, then moving 1 makes {1, 9, 0}. With nothing checked all six
// flags are returned.
QVector<int> JournalPages::callKinds(const QVector<int>& checkedTypes)
{
    QVector<int> kinds;
    for (int type : checkedTypes)
        kinds << callTypeFlags(type);
    if (kinds.isEmpty())
        return {1, 9, 0, 2, 4, 6};
    for (int front : {9, 1}) {
        // indexOf() gives -1 for a missing flag and 0 for one already in front; neither needs a
        // move.
        const int at = kinds.indexOf(front);
        if (at > 0)
            kinds.move(at, 0);
    }
    return kinds;
}

// "sip:101" and "SIP:101" both become "101"; other names stay as they are.
QString JournalPages::channelName(const QString& description)
{
    return description.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? description.mid(4) : description;
}

void JournalPages::onStatTotalsUpdateTimer_Timeout()
{
    if (!statsModel || !m_db)
        return;
    // Kept in a member because the answer may come later, when the check marks have changed;
    // showStatTotals() then still fills the buttons that were asked for.
    m_statTotalKinds = callKinds(m_form.cbEventFilterSeverity_Stat->checkedData());
    loadTotals(m_statTotalsTimer, statsModel->rangeStart, statsModel->rangeEnd, m_statTotalKinds,
               statsModel->terminalFilter, &JournalPages::showStatTotals);
}

// The totals of every kind asked for and the channel rows, from one grouped pass over the range
// (stats_getsummaries_bykind): the same figures as stats_getsummaries and
// stats_getsummaries_bychannel for each kind, which read a long range twelve times.
void JournalPages::showStatTotals(const QVector<StatsSummary>& summaries)
{
    const QVector<int>& kinds = m_statTotalKinds;
    const QHash<int, QToolButton*> buttons = statCounters();
    struct Record
    {
        int channelId;
        qint64 count;
        qint64 duration;
        QString description;
    };
    QVector<Record> records;
    // Maps a name to its position in records. A position stays right when the vector grows and
    // moves its contents, where a pointer would not.
    QHash<QString, int> byName;
    QHash<int, std::pair<qint64, qint64>> totals;
    m_form.tableStatsByChannel->clear();
    for (const StatsSummary& s : summaries) {
        // A flag met for the first time starts at zero. The sum is taken before the channel test,
        // so calls without a channel count in the totals but get no row in the tree.
        auto& total = totals[s.flags];
        total.first += s.totalCount;
        total.second += s.totalDuration;
        if (!s.hasChannel)
            continue;
        // Rows are merged by the shortened name: channels "sip:7" and "7" end in one row with
        // their counts and durations added. The row keeps the channel id it met first.
        const QString name = channelName(s.channelDesc);
        const auto found = byName.constFind(name);
        if (found == byName.constEnd()) {
            byName.insert(name, records.size());
            records.append({s.channelId, s.totalCount, s.totalDuration, name});
        } else {
            records[*found].count += s.totalCount;
            records[*found].duration += s.totalDuration;
        }
    }
    // A kind that was asked for but has no calls shows zeros. A kind that was not asked for keeps
    // the blank text set by statsLoaded().
    for (int kind : kinds)
        if (QToolButton* b = buttons.value(kind))
            b->setText(callTotalText(totals.value(kind)));
    // Higher channel ids come first, so the rows with the radio icon, whose id is above 0, stand
    // before the others. Equal ids are ordered by name, ignoring case.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.channelId != b.channelId)
            return a.channelId > b.channelId;
        return a.description.compare(b.description, Qt::CaseInsensitive) < 0;
    });
    QList<QTreeWidgetItem*> items;
    for (const Record& r : records) {
        auto* item = new QTreeWidgetItem(QStringList{r.description, QString::number(r.count),
                                                     formatDuration(r.duration, true, false, false, false, true)});
        item->setData(0, Qt::UserRole, r.channelId);
        item->setIcon(0, QIcon(QStringLiteral(":/images/stats/%1.png")
                                   .arg(r.channelId > 0 ? QLatin1String("radio") : QLatin1String("button"))));
        items << item;
    }
    m_form.tableStatsByChannel->addTopLevelItems(items);
    for (int c = 0; c < m_form.tableStatsByChannel->columnCount(); ++c)
        m_form.tableStatsByChannel->resizeColumnToContents(c);
}

// The grouped pass over a long range takes a while: on the loader the GUI thread stays free.
void JournalPages::loadTotals(QTimer* client, const QDateTime& start, const QDateTime& end, const QVector<int>& kinds,
                              const QVector<int>& terminals, void (JournalPages::*show)(const QVector<StatsSummary>&))
{
    // Without a loader the totals are read here and shown before the call returns; no ticket is
    // stored.
    if (!m_loader) {
        QString error;
        (this->*show)(m_db->dbStatsGetSummaries(start, end, kinds, terminals, error));
        return;
    }
    QVariantList values;
    const QString sql = ZURVDatabase::statsSummariesQuery(start, end, kinds, terminals, &values);
    // A row for each kind and channel: the cap only guards against a runaway result.
    m_totalsTicket.insert(client, m_loader->load(client, sql, values, 100000));
}

// True from the request until its answer is accepted or a refresh discards the ticket. The second
// before the timer fires does not count.
bool JournalPages::totalsLoading() const
{
    return m_loader && !m_totalsTicket.isEmpty();
}

// The keys are call flags as in callTypeFlags(), not positions in the filter list. opsCounters()
// uses the same keys for the other page's buttons.
QHash<int, QToolButton*> JournalPages::statCounters() const
{
    return {
        {0, m_form.btEventCount_StatCallOut}, {1, m_form.btEventCount_StatRadioOut},
        {2, m_form.btEventCount_StatCallIn},  {4, m_form.btEventCount_StatCallOutInd},
        {6, m_form.btEventCount_StatCallInInd}, {9, m_form.btEventCount_StatRadioIn},
    };
}

QHash<int, QToolButton*> JournalPages::opsCounters() const
{
    return {
        {0, m_form.btEventCount_StatCallOut_2}, {1, m_form.btEventCount_StatRadioOut_2},
        {2, m_form.btEventCount_StatCallIn_2},  {4, m_form.btEventCount_StatCallOutInd_2},
        {6, m_form.btEventCount_StatCallInInd_2}, {9, m_form.btEventCount_StatRadioIn_2},
    };
}

// Blank rather than zero, so totals not yet read cannot be taken for an absence of calls.
void JournalPages::clearCounters(const QHash<int, QToolButton*>& buttons)
{
    for (QToolButton* b : buttons)
        b->setText(QString());
}

void JournalPages::on_btEventLogFilterApply_Actions_clicked()
{
    if (!opsModel)
        return;
    readRange(m_form.actions, opsModel->rangeStart, opsModel->rangeEnd);
    opsModel->flagsFilter = m_form.cbEventFilterSeverity_Actions->checkedData();
    opsModel->terminalFilter = m_form.cbEventFilterSeId_Actions->checkedData();
    m_form.actions.refresh->animateClick(100);
}

void JournalPages::on_btEventLogFilterReset_Actions_clicked()
{
    if (!opsModel)
        return;
    resetPage(m_form.actions, HoursBack, HoursAhead);
    m_form.actions.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_Actions_clicked()
{
    if (!opsModel)
        return;
    // As on the call page, an answer still on its way is given up before the new load begins.
    m_totalsTicket.remove(m_opsTotalsTimer);
    loadPage(m_form.actions, opsModel, &JournalPages::opsLoaded);
}

void JournalPages::opsLoaded()
{
    if (!m_loading.contains(opsModel))
        return;
    endPageLoad(m_form.actions, opsModel, [this] {
        clearCounters(opsCounters());
        m_opsTotalsTimer->start();
    });
}

void JournalPages::on_OpsQueryChanged()
{
    if (opsModel)
        m_form.actions.totalLabel->setText(mainWindowTr("Всего событий: %1").arg(opsModel->rowCount()));
}

// The calls of the terminals and the period last applied to the operator actions, every kind.
void JournalPages::onOpsTotalsUpdateTimer_Timeout()
{
    if (!opsModel || !m_db)
        return;
    // The empty list stands for all six kinds: the checked operator actions do not narrow the call
    // totals.
    m_opsTotalKinds = callKinds({});
    loadTotals(m_opsTotalsTimer, opsModel->rangeStart, opsModel->rangeEnd, m_opsTotalKinds, opsModel->terminalFilter,
               &JournalPages::showOpsTotals);
}

void JournalPages::showOpsTotals(const QVector<StatsSummary>& summaries)
{
    // Adds up the channel rows of each kind; unlike the call page, this one has no list of
    // channels.
    const QVector<int>& kinds = m_opsTotalKinds;
    QHash<int, std::pair<qint64, qint64>> totals;
    for (const StatsSummary& s : summaries) {
        auto& total = totals[s.flags];
        total.first += s.totalCount;
        total.second += s.totalDuration;
    }
    const QHash<int, QToolButton*> buttons = opsCounters();
    // The pointer is used without a test because callKinds({}) returns exactly the six flags that
    // opsCounters() has as keys. A new flag there needs a button here as well.
    for (int kind : kinds)
        buttons.value(kind)->setText(callTotalText(totals.value(kind)));
}

// ---- logins ----

void JournalPages::initLoginsJournal()
{
    if (loginsModel || !m_db)
        return;
    JournalPageWidgets& w = m_form.logins;
    w.cleanup->hide();
    // Two weeks on either side of today, where the pages above open with a span of hours.
    setDefaultDates(w, TwoWeeks, TwoWeeks);
    loginsModel = new LoginsSqlQueryModel(m_db, QString(), QFontMetrics(w.table->font()), false, this);
    // No loader and no loadingChanged here: refresh() reads the rows before it returns, and
    // refreshPage() relies on that.
    connect(loginsModel, &LoginsSqlQueryModel::queryChanged, this, &JournalPages::on_LoginsQueryChanged);
    on_LoginsQueryChanged();
    attachTable(w.table, loginsModel, new LoginsItemDelegate(this), {});
    selectFirst(w.table);
}

void JournalPages::on_btEventLogFilterApply_Logins_clicked()
{
    if (!loginsModel)
        return;
    readRange(m_form.logins, loginsModel->rangeStart, loginsModel->rangeEnd);
    m_form.logins.refresh->animateClick(100);
}

void JournalPages::on_btEventLogFilterReset_Logins_clicked()
{
    if (!loginsModel)
        return;
    resetPage(m_form.logins, TwoWeeks, TwoWeeks);
    m_form.logins.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_Logins_clicked()
{
    // Nothing has to follow the selection on this page, so the last step is empty.
    if (loginsModel)
        refreshPage(m_form.logins, loginsModel, [this] { loginsModel->refresh(); }, [] {});
}

void JournalPages::on_LoginsQueryChanged()
{
    if (loginsModel)
        m_form.logins.totalLabel->setText(mainWindowTr("Всего событий: %1").arg(loginsModel->rowCount()));
}

// ---- alarm notification ----

void JournalPages::initAlarmJournal()
{
    if (alarmsModel || !m_db)
        return;
    JournalPageWidgets& w = m_form.sao;
    setDefaultDates(w, TwoWeeks, TwoWeeks);
    const QFontMetrics metrics(w.table->font());
    alarmsModel = new AlarmsSqlQueryModel(m_db, QString(), metrics, false, this);
    // A second model for the lower table; it follows the current row of the alarm table.
    alarmPathModel = new AlarmPathSqlQueryModel(m_db, QString(), metrics, false, this);
    connect(alarmsModel, &AlarmsSqlQueryModel::queryChanged, this, &JournalPages::on_AlarmsQueryChanged);
    on_AlarmsQueryChanged();
    w.table->setModel(alarmsModel);
    w.table->setItemDelegate(new AlarmsItemDelegate(this));
    // Column 3 is hidden but still needed: tableEventLog_Alarms_CurrentRowChanged() reads the run
    // id from it.
    for (int section : {3, 4, 5})
        w.table->horizontalHeader()->hideSection(section);
    w.table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_form.tableEventLog_AlarmPaths->setModel(alarmPathModel);
    m_form.tableEventLog_AlarmPaths->setItemDelegate(new AlarmsItemDelegate(this));
    m_form.tableEventLog_AlarmPaths->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(w.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalPages::tableEventLog_Alarms_CurrentRowChanged);
    // Comes after the connection above, so the path of the first alarm is loaded as soon as the
    // page is set up.
    selectFirst(w.table);
}

void JournalPages::on_btEventLogFilterApply_Sao_clicked()
{
    if (!alarmsModel)
        return;
    readRange(m_form.sao, alarmsModel->dateFrom, alarmsModel->dateTo);
    m_form.sao.refresh->animateClick(100);
}

void JournalPages::on_btEventLogFilterReset_Sao_clicked()
{
    if (!alarmsModel)
        return;
    resetPage(m_form.sao, TwoWeeks, TwoWeeks);
    m_form.sao.apply->animateClick(100);
}

void JournalPages::on_btEventLogRefresh_Sao_clicked()
{
    if (alarmsModel)
        refreshPage(m_form.sao, alarmsModel, [this] { alarmsModel->refresh(); }, [] {});
}

void JournalPages::tableEventLog_Alarms_CurrentRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!alarmPathModel)
        return;
    // The id is read from the alarm's row whatever column is current. Without a current row it is
    // set to empty, so the id of the previous alarm does not linger.
    alarmPathModel->alarmRunId = current.isValid() ? alarmsModel->index(current.row(), 3).data().toString() : QString();
    alarmPathModel->refresh();
}

void JournalPages::on_AlarmsQueryChanged()
{
    if (alarmsModel)
        m_form.sao.totalLabel->setText(mainWindowTr("Всего событий: %1").arg(alarmsModel->rowCount()));
}
