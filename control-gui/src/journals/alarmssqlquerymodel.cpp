/*
 * Two table models for alarm history: the runs within a date range, and the paths of one run. Both
 * fill an SQL template through buildQuery(), reload their rows inside a model reset in refresh(),
 * and then emit queryChanged(). data() reads cells by column position, so a template passed by the
 * caller must select its columns in the default one's order. Changing the public range or run id
 * has no effect until the next refresh.
 */
#include "alarmssqlquerymodel.h"

#include "textformat.h"
#include "zurvdatabase.h"

#include <QBrush>
#include <QCoreApplication>
#include <QSize>

namespace {

const int AlarmColumns = 6;
// The default path query selects seven columns; path_address and path_host_id stay in the rows but
// are not exposed as model columns.
const int PathColumns = 5;

} // namespace

AlarmsSqlQueryModel::AlarmsSqlQueryModel(ZURVDatabase* db_, const QString& query, const QFontMetrics& metrics,
                                         bool refreshNow, QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), queryTemplate(query), fontMetrics(metrics)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The range is fixed at construction, 14 days to either side of that moment, and does not
    // follow the clock.
    dateFrom = now.addDays(-14);
    dateTo = now.addDays(14);
    if (queryTemplate.isEmpty())
        queryTemplate = QStringLiteral("select alarm_name, alarm_start_time, alarm_host_name, alarm_run_id, alarm_id, "
                                       "alarm_host_id from get_alarms_statistic %WHERE% rows 1 to 500");
    if (refreshNow)
        refresh();
}

QString AlarmsSqlQueryModel::buildQuery() const
{
    QStringList conditions;
    // An invalid bound leaves out its condition; with both invalid the query has no where clause.
    addRangeConditions(conditions, QStringLiteral("alarm_start_time"), dateFrom, dateTo);
    return applyConditions(queryTemplate, conditions);
}

void AlarmsSqlQueryModel::refresh()
{
    reloadRows(db, buildQuery(), rows);
    emit queryChanged();
}

int AlarmsSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

int AlarmsSqlQueryModel::columnCount(const QModelIndex&) const
{
    return AlarmColumns;
}

QVariant AlarmsSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(section, orientation, role, {tr("Оповещение"), tr("Время начала"), tr("Инициатор")});
}

QVariant AlarmsSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!isCellIndex(index))
        return {};
    const QVariant& value = rows.at(index.row()).value(index.column());
    // Size hints are left to cellFallback(), which asks data() for the display text and so
    // measures the formatted date.
    if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return displayDate(value);
    return cellFallback(index, role, value, fontMetrics, 8, 0);
}

AlarmPathSqlQueryModel::AlarmPathSqlQueryModel(ZURVDatabase* db_, const QString& query, const QFontMetrics& metrics,
                                               bool refreshNow, QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), queryTemplate(query), fontMetrics(metrics)
{
    if (queryTemplate.isEmpty())
        queryTemplate = QStringLiteral("select path_name, create_time, answer_time, confirm_time, cancel_time, "
                                       "path_address, path_host_id from tb_alarm_paths_statistic %WHERE% order by "
                                       "path_name rows 1 to 2000");
    if (refreshNow)
        refresh();
}

QString AlarmPathSqlQueryModel::buildQuery() const
{
    // The single placeholder must match the one value that refresh() binds.
    return applyConditions(queryTemplate, {QStringLiteral("alarm_run_id = ?")});
}

void AlarmPathSqlQueryModel::refresh()
{
    beginResetModel();
    rows.resize(0);
    // Calls takeRows() directly because readRows() would stop at MaxRows, 1000, below this query's
    // 2000.
    takeRows(db->dbExec(buildQuery(), QVariantList{alarmRunId}), rows, 2000);
    endResetModel();
    emit queryChanged();
}

int AlarmPathSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

int AlarmPathSqlQueryModel::columnCount(const QModelIndex&) const
{
    return PathColumns;
}

QVariant AlarmPathSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(section, orientation, role,
                       {tr("Абонент"), tr("Время начала оповещения"), tr("Время получения оповещения"),
                        tr("Время подтверждения оповещения"), tr("Время отмены оповещения инициатором")});
}

QVariant AlarmPathSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!isCellIndex(index))
        return {};
    const QVector<QVariant>& row = rows.at(index.row());
    const QVariant& value = row.value(index.column());
    const auto isSet = [&](int column) {
        const QVariant v = row.value(column);
        return !v.isNull() && v.toDateTime().isValid();
    };
    // The latest stage reached sets the colour of the whole row, so the tests run from cancel back
    // to start: a path both confirmed and cancelled is dark gray, one answered but not confirmed
    // is red.
    if (role == Qt::ForegroundRole) {
        if (isSet(4))
            return QBrush(Qt::darkGray);
        if (isSet(3))
            return QBrush(Qt::darkGreen);
        if (isSet(2))
            return QBrush(Qt::red);
        if (isSet(1))
            return QBrush(Qt::black);
        return QBrush(Qt::gray);
    }
    if (index.column() >= 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        if (!isSet(index.column()))
            return QString();
        qint64 delay = 0;
        // The answer is timed from the start and the confirmation from the answer; the start and
        // cancel columns have no reference. A start at 10:00:00 and an answer at 10:00:05 give
        // 5000 ms.
        const int reference = index.column() == 2 ? 1 : index.column() == 3 ? 2 : -1;
        if (reference > 0 && isSet(reference))
            delay = row.value(reference).toDateTime().msecsTo(value.toDateTime());
        // A gap above this limit, about 12.4 days in milliseconds, counts as zero.
        if (delay > 1073741822)
            delay = 0;
        const QString text = displayDate(value);
        const QString duration = formatMsecDuration(delay, true, false, false, false, false);
        // A zero duration is recognised by its translated text, so this literal has to stay in
        // step with what formatMsecDuration() returns; a match shows the date alone.
        if (duration == QStringLiteral("0") + QCoreApplication::translate("QObject", " сек"))
            return text;
        return text + tr(" (+%1)").arg(duration);
    }
    return cellFallback(index, role, value, fontMetrics, 8, 0);
}
