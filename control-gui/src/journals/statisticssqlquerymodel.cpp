/*
 * Keeps the rows of a statistics query in memory and serves them as a table, relying on the column
 * order of the default select. Rows arrive in two ways: refresh() runs the query itself, while
 * loadQuery() hands out text and bind values and takeLoaded() takes over finished rows. Both ways
 * reset the model, set tmin and tmax and emit queryChanged(). A changed period, list or row limit
 * takes effect with the next load.
 */
#include "statisticssqlquerymodel.h"

#include "eventlanguagedictionary.h"
#include "eventlogsqlquerymodel.h"
#include "journalloader.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QBrush>
#include <QPixmap>
#include <QSize>
#include <QSqlQuery>
#include <QSqlRecord>

StatisticsSqlQueryModel::StatisticsSqlQueryModel(ZURVDatabase* database_, EventLanguageDictionary* dictionary_,
                                                 const QString& query, const QFontMetrics& metrics, bool refreshNow,
                                                 QObject* parent)
    : BaseFilteredSqlQueryModel(parent), database(database_), dictionary(dictionary_), queryTemplate(query),
      fontMetrics(metrics)
{
    // The default period is the last two hours (7200 s); the clock is read once, so both bounds
    // come from the same moment.
    periodTo = QDateTime::currentDateTime();
    periodFrom = periodTo.addSecs(-7200);
    if (queryTemplate.isEmpty())
        queryTemplate = QStringLiteral(
            "select log_id, status, moment, se_type_desc, se_desc, obj_desc, obj_type_desc, description, i, t1, t2, "
            "tmin, tmax, se_id, re_id, ind_id, out_se_id, out_re_id, se_type_id from "
            "stat_get_monitoring_timesplit(%ROW_COUNT%, '%RANGE_D1%', '%RANGE_D2%', ?, ?, ?, ?)");
    // The lists are bound, not written into the text: a list in the text is bound by the size of a
    // literal and of the statement, and a choice of several thousand ids failed the query.
    bindLists = query.isEmpty();
    // Stays last, because refresh() needs the period, the template and bindLists. queryChanged()
    // fires here before the creator can connect to it.
    if (refreshNow)
        refresh();
}

QString StatisticsSqlQueryModel::queryText() const
{
    QString text = queryTemplate;
    // An invalid bound keeps its placeholder: the query then fails and the model stays empty.
    if (periodFrom.isValid())
        text.replace(QStringLiteral("%RANGE_D1%"), sqlDate(periodFrom));
    if (periodTo.isValid())
        text.replace(QStringLiteral("%RANGE_D2%"), sqlDate(periodTo));
    text.replace(QStringLiteral("%ROW_COUNT%"), QString::number(rowLimit));
    const std::pair<QString, const QVector<int>*> lists[] = {
        {QStringLiteral("%STATUS_LIST%"), &statusList},
        {QStringLiteral("%SE_TYPE_LIST%"), &elementTypeList},
        {QStringLiteral("%SE_LIST%"), &elementList},
        {QStringLiteral("%RE_LIST%"), &moduleList},
    };
    // Only a text given to the constructor holds the lists; the default one binds them.
    for (const auto& [placeholder, list] : lists)
        if (text.contains(placeholder))
            text.replace(placeholder, sqlIntList(*list));
    return text;
}

// An empty result means there is nothing to bind, and refresh() picks its database call by that.
// The default text gets four values, one for each question mark, even when the lists are empty.
QVariantList StatisticsSqlQueryModel::queryValues() const
{
    if (!bindLists)
        return {};
    // In the procedure's order: statuses, elements, modules, element types.
    return {sqlIntList(statusList), sqlIntList(elementList), sqlIntList(moduleList), sqlIntList(elementTypeList)};
}

void StatisticsSqlQueryModel::refresh()
{
    beginResetModel();
    rows.clear();
    // Stands when the query fails or finds nothing: the model is then empty and the range is the
    // period asked for.
    tmin = periodFrom;
    tmax = periodTo;
    const QVariantList values = queryValues();
    if (QSqlQuery* query = values.isEmpty() ? database->dbQuery(queryText())
                                                   : database->dbExec(queryText(), values, false, true)) {
        const QSqlRecord record = query->record();
        const int n = record.count();
        const int minColumn = record.indexOf(QStringLiteral("tmin"));
        const int maxColumn = record.indexOf(QStringLiteral("tmax"));
        while (query->next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = query->value(i);
            rows.append(row);
            // Each row overwrites the range, so the last one decides, as in takeRange(). Without
            // such a column the index is -1, value() returns an empty variant and the range
            // becomes invalid.
            tmin = row.value(minColumn).toDateTime();
            tmax = row.value(maxColumn).toDateTime();
        }
        query->finish();
        delete query;
    }
    endResetModel();
    emit queryChanged();
}

// values must not be null. An empty list tells the caller to run the text without binding, as
// refresh() does.
QString StatisticsSqlQueryModel::loadQuery(QVariantList* values) const
{
    *values = queryValues();
    return queryText();
}

void StatisticsSqlQueryModel::takeLoaded(const JournalRows& result)
{
    beginResetModel();
    rows = result.rows;
    // Comes after the rows are set, because it reads the last of them, and before the reset ends,
    // so that views find rows and range in step.
    takeRange(result.columns);
    endResetModel();
    emit queryChanged();
}

// The parameter hides the member of the same name, which holds the column count.
void StatisticsSqlQueryModel::takeRange(const QStringList& columns)
{
    tmin = periodFrom;
    tmax = periodTo;
    if (rows.isEmpty())
        return;
    const int minColumn = columns.indexOf(QStringLiteral("tmin"));
    const int maxColumn = columns.indexOf(QStringLiteral("tmax"));
    tmin = rows.last().value(minColumn).toDateTime();
    tmax = rows.last().value(maxColumn).toDateTime();
}

int StatisticsSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

// data() answers only below this number, and the histogram reads columns up to 10, so it must be
// at least 11.
int StatisticsSqlQueryModel::columnCount(const QModelIndex&) const
{
    return columns;
}

QVariant StatisticsSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    switch (section) {
    case 0: return tr("#");
    case 1: return tr("Тип события");
    case 2: return tr("Время");
    case 3: return tr("Тип устройства");
    case 4: return tr("Устройство");
    case 5: return tr("Тип элемента");
    case 6: return tr("Объект мониторинга");
    case 7: return tr("Содержание сообщения");
    default: return QVariant();
    }
}

// Columns with rules of their own answer first; roles they leave open fall through to the switch
// on role below.
QVariant StatisticsSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= rowCount()
        || index.column() >= columnCount())
        return QVariant();
    const QVector<QVariant>& row = rows.at(index.row());
    const QVariant v = row.value(index.column());
    // Read whatever the column, as the status sets the background of the whole row.
    const int status = row.value(1).toInt();
    const bool display = role == Qt::DisplayRole || role == Qt::ToolTipRole;

    switch (index.column()) {
    case 1:
        if (display)
            return EventLogSqlQueryModel::statusText(status);
        if (role == Qt::DecorationRole)
            return QPixmap(QStringLiteral(":/images/log/%1.png").arg(EventLogSqlQueryModel::statusIconName(status)));
        if (role == Qt::EditRole)
            return v.toInt();
        if (role == Qt::UserRole + 1)
            return htmlTable({QStringLiteral("<img src=':/images/log/%1.png'>")
                                  .arg(EventLogSqlQueryModel::statusIconName(status)),
                              EventLogSqlQueryModel::statusText(status)},
                             1, true, 0);
        break;
    case 2:
        if (display)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        break;
    case 7:
        if (display)
            return dictionary ? dictionary->translate(v.toString()) : v.toString();
        break;
    // The interval number goes out as an integer under any role; the histogram reads it with the
    // default one.
    case 8:
        return v.toInt();
    default:
        break;
    }

    switch (role) {
    case Qt::DisplayRole: return v.toString().simplified();
    case Qt::ToolTipRole: return v;
    case Qt::BackgroundRole:
        return EventLogSqlQueryModel::severityBackground(EventLogSqlQueryModel::statusSeverity(status));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    // Column 1 also carries an icon and gets 32 extra pixels instead of 8: a text 100 wide gives
    // 132 there and 108 elsewhere. The inner call asks for another role, so the recursion ends
    // after one step.
    case Qt::SizeHintRole: {
        const int w = fontMetrics.boundingRect(data(index, Qt::DisplayRole).toString()).width()
            + (index.column() == 1 ? 32 : 8);
        return QSize(w, fontMetrics.height());
    }
    default: return QVariant();
    }
}
