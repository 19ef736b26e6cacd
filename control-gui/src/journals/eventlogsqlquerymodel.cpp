/*
 * Builds the query for the newest events of the monitoring log, holds the resulting rows in memory
 * and formats them for a table view. Rows arrive in one of two ways: refresh reads them in place,
 * while takeLoaded accepts a result that is already loaded. Both replace the rows inside a model
 * reset and then emit queryChanged. The column order of the query is shared by headerData and
 * data, which address fields by number.
 */
#include "eventlogsqlquerymodel.h"

#include "eventlanguagedictionary.h"
#include "journalloader.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QBrush>
#include <QDebug>
#include <QElapsedTimer>
#include <QPalette>
#include <QPixmap>
#include <QSize>

namespace {
const QString DateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// Folds line breaks and runs of spaces into single spaces, so a cell stays on one line.
QString simplified(const QVariant& v)
{
    return v.toString().simplified();
}
} // namespace

// A query passed in replaces the built-in one and must deliver its columns in the same order, with
// the status in column 1 and the element id in column 8.
EventLogSqlQueryModel::EventLogSqlQueryModel(ZURVDatabase* db_, EventLanguageDictionary* dictionary_,
                                             const QString& query, const QFontMetrics& metrics, bool refreshNow,
                                             QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), dictionary(dictionary_), queryTemplate(query), fontMetrics(metrics)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The default range runs from two hours back to eight hours ahead: at 12:00 it covers 10:00 to
    // 20:00.
    rangeStart = now.addSecs(-7200);
    rangeEnd = now.addSecs(28800);
    // The 1000 newest matching rows are chosen first, by their keys alone; only they are read
    // in full and joined with their object's description. Joining every row of a long journal
    // with the description procedure before the cut, or sorting whole rows with their long
    // texts, took seconds.
    if (queryTemplate.isEmpty())
        queryTemplate = QStringLiteral("select mlog.log_id,mlog.status,mlog.moment,et.se_type_desc,el.se_desc,"
                                       "obj.obj_type_desc,obj.obj_desc,mlog.description,mlog.se_id from (select first ")
            + QString::number(MaxRows)
            + QStringLiteral(" mlog.rdb$db_key as row_key,mlog.log_id,mlog.moment from tb_sys_monitoring_log mlog "
                             "%JOINS% %WHERE% order by mlog.log_id desc, mlog.moment desc) pick join tb_sys_monitoring_log "
                             "mlog on mlog.rdb$db_key = pick.row_key left join int_get_obj_desc(mlog.se_id, "
                             "mlog.re_id, mlog.ind_id) obj on 1 = 1 left join tb_sys_element_types et on "
                             "(et.se_type_id = obj.se_type_id) left join tb_sys_elements el on "
                             "(el.host_id = obj.out_se_id) order by pick.log_id desc, pick.moment desc");
    // Otherwise the model stays empty until refresh or takeLoaded is called.
    if (refreshNow)
        refresh();
}

// Turns the filters into SQL text. An invalid range end leaves that side open and an empty status
// list admits all statuses. Bound values are produced only when a type or host filter is set; the
// caller must pass them on together with the text.
QString EventLogSqlQueryModel::buildQuery(QVariantList* values) const
{
    QStringList c;
    if (rangeStart.isValid())
        c << QStringLiteral(" (mlog.moment >= '%1') ").arg(sqlDate(rangeStart));
    if (rangeEnd.isValid())
        c << QStringLiteral(" (mlog.moment <= '%1') ").arg(sqlDate(rangeEnd));
    if (!statusFilter.isEmpty())
        c << QStringLiteral(" (mlog.status in (%1)) ").arg(sqlIntList(statusFilter));
    QString text = queryTemplate;
    if (typeFilter.isEmpty() && hostFilter.isEmpty()) {
        text.replace(QStringLiteral("%JOINS%"), QString());
        return applyConditions(text, c);
    }
    // The procedure walks the range from its newest end and tests each row's element (the
    // module's, the indicator's or the row's own) against the chosen ids until the page is full;
    // only when the chosen elements are rare there does it read their rows by their indexes. Joining
    // the chosen elements with all their rows and sorting them took the longer the more rows matched.
    if (values)
        *values << wholeSecond(rangeStart) << wholeSecond(rangeEnd) << sqlIntList(statusFilter)
                << sqlIntList(hostFilter) << sqlIntList(typeFilter);
    // The five ? marks take the values in the order appended above: range start, range end,
    // statuses, hosts, types. Changing one order without the other would shift the filters. arg()
    // is applied to this fragment alone, which leaves the % markers of the template untouched.
    text.replace(QStringLiteral("%JOINS%"),
                 QStringLiteral("join int_monitoring_log_pick(%1, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = "
                                "fchosen.row_key")
                     .arg(MaxRows));
    return applyConditions(text, c);
}

// Reads the rows while the caller waits.
void EventLogSqlQueryModel::refresh()
{
    beginResetModel();
    // Until the read is over, rowCount reports no rows, so nothing reaches into the half-filled
    // list.
    rowTotal = 0;
    rows.clear();
    rows.reserve(MaxRows);
    QElapsedTimer timer;
    timer.start();
    QVariantList values;
    const QString sql = buildQuery(&values);
    if (readRows(db, sql, rows, true, values))
        qDebug().noquote() << "!!! ft" << timer.elapsed();
    rowTotal = rows.size();
    endResetModel();
    // Sent after the reset has ended, so receivers already see the new rows.
    emit queryChanged();
}

// The rows are replaced even if the load failed; the flag only decides whether the time is logged.
void EventLogSqlQueryModel::takeLoaded(const JournalRows& result)
{
    beginResetModel();
    rows = result.rows;
    rowTotal = rows.size();
    endResetModel();
    if (result.ok)
        qDebug().noquote() << "!!! ft" << loadElapsed();
    emit queryChanged();
}

int EventLogSqlQueryModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: a valid parent has no children.
    return parent.isValid() ? 0 : rowTotal;
}

int EventLogSqlQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant EventLogSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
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

// Bit 8 outranks the rest: status 9 gives 254, not the 3 that status 1 gives. Otherwise only the
// low byte counts, and the scale runs the other way round, from status 4 as severity 0 to status 0
// as severity 5. Unlisted values give 6.
int EventLogSqlQueryModel::statusSeverity(int status)
{
    if (status & 8)
        return 254;
    switch (status & 0xff) {
    case 0: return 5;
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    case 4: return 0;
    default: return 6;
    }
}

QString EventLogSqlQueryModel::statusIconName(int status)
{
    return severityIconName(statusSeverity(status), quint8(status & 0xff));
}

QString EventLogSqlQueryModel::statusText(int status)
{
    return severityText(status & 0xff);
}

// The lower the severity number, the stronger the tint: 0 and 1 are both red, with 0 the darker.
// Values from 4 up, including 254, get the normal table background.
QBrush EventLogSqlQueryModel::severityBackground(int severity)
{
    switch (severity) {
    case 0: return QBrush(QColor(Qt::red).lighter(170));
    case 1: return QBrush(QColor(Qt::red).lighter(190));
    case 2: return QBrush(QColor(255, 128, 64).lighter(190));
    case 3: return QBrush(QColor(Qt::yellow).lighter(190));
    default: return QBrush(QApplication::palette().color(QPalette::Current, QPalette::Base));
    }
}

// Columns with a special form answer in the first switch; whatever they do not answer falls
// through to the common roles in the second.
QVariant EventLogSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() || index.row() < 0
        || index.column() < 0)
        return QVariant();
    const QVector<QVariant>& row = rows.at(index.row());
    // value() yields an invalid variant for a row shorter than expected, where at() would not
    // tolerate the index.
    const QVariant& v = row.value(index.column());
    const int status = row.value(1).toInt();
    const bool display = role == Qt::DisplayRole || role == Qt::ToolTipRole;
    // When column 8 holds an element id, the element type and monitored object cells are left
    // blank.
    const bool wholeElement = !row.value(8).isNull();

    switch (index.column()) {
    case 1:
        if (display)
            return statusText(v.toInt());
        if (role == Qt::DecorationRole)
            return QPixmap(QStringLiteral(":/images/log/%1.png").arg(statusIconName(status)));
        // The number behind the text. Column 1 is the only one that answers the edit role.
        if (role == Qt::EditRole)
            return v.toInt();
        if (role == Qt::UserRole + 1)
            // The detail panel's text is the table's: the low byte selects it here too.
            return htmlTable({QStringLiteral("<img src=':/images/log/%1.png'>").arg(statusIconName(status)),
                              statusText(v.toInt())},
                             1, true, 0);
        break;
    case 2:
        if (display)
            return v.toDateTime().toString(DateFormat);
        break;
    case 5:
        if (display && wholeElement)
            return QString();
        break;
    case 6:
        if (display) {
            if (wholeElement)
                return QString();
            QString d = simplified(v);
            // The literal word "indicator" is dropped, leaving the element type alone.
            if (d == QLatin1String("indicator"))
                d.clear();
            // Type "Port" and description "eth0" give "Port   eth0"; trimming removes the gap when
            // either is empty.
            return (simplified(row.value(5)) + QStringLiteral("   ") + d).trimmed();
        }
        break;
    case 7:
        // Without a dictionary the message is shown as stored.
        if (display)
            return dictionary ? dictionary->translate(v.toString()) : v.toString();
        break;
    default:
        break;
    }

    switch (role) {
    case Qt::DisplayRole: return simplified(v);
    // Left as read, so line breaks that the cell folds survive in the tooltip.
    case Qt::ToolTipRole: return v;
    // Taken from the row's status, not the cell's value, so the whole row has one colour.
    case Qt::BackgroundRole: return severityBackground(statusSeverity(status));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::SizeHintRole: {
        // Measures the text as displayed, after translation and formatting. In column 1 a 60 pixel
        // text gives 60 + 8 + 24 = 92, the 24 making room for the icon.
        const QString text = data(index, Qt::DisplayRole).toString();
        int w = fontMetrics.boundingRect(text).width() + 8;
        if (index.column() == 1)
            w += 24;
        return QSize(w, fontMetrics.height());
    }
    default: return QVariant();
    }
}
