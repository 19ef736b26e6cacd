/*
 * Turns the talk statistics table into rows for a Qt view: buildQuery() makes a query from the
 * time range, the flags and the chosen terminals, the result is kept in rows, and data() derives
 * texts, icons and colours from the raw cells. Rows arrive either by the direct read of refresh()
 * or by a finished load given to takeLoaded(); both end with queryChanged. The duration column
 * holds either a time in milliseconds or an end code near the top of the 32-bit range, and
 * endCode() tells them apart. The filter fields are public, and a change to them shows after the
 * next load.
 */
#include "statssqlquerymodel.h"

#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QPixmap>
#include <QSize>

StatsSqlQueryModel::StatsSqlQueryModel(ZURVDatabase* db_, const QString& query, const QFontMetrics& metrics, bool refreshNow,
    QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), queryTemplate(query), fontMetrics(metrics)
{
    // The default range runs from two hours back (7200 s) to eight hours ahead (28800 s).
    const QDateTime now = QDateTime::currentDateTime();
    rangeStart = now.addSecs(-7200);
    rangeEnd = now.addSecs(28800);
    // In the default text the order of the selected values must match the columns of data(): flags
    // are value 0 and the duration is value 4. The outer query sorts again because a join does not
    // promise the order of the inner one, and the left join keeps rows whose se_id has no element.
    if (queryTemplate.isEmpty())
        // The newest rows are chosen by their keys alone and only they are read in full: a
        // choice of terminals joins their rows, and sorting whole rows with their long texts
        // would take seconds.
        queryTemplate = QStringLiteral("select stat.flags, el.se_desc, stat.button_name, stat.start_time, stat.duration, "
                                       "stat.call_address, stat.id, stat.se_id, stat.channel_id from (select first ")
            + QString::number(MaxRows)
            + QStringLiteral(" stat.rdb$db_key as row_key, stat.id, stat.start_time from tb_terminal_talk_statistic stat %JOINS% %WHERE% "
                             "order by stat.id desc, stat.start_time desc) pick join tb_terminal_talk_statistic stat on stat.rdb$db_key = "
                             "pick.row_key left join tb_sys_elements el on (el.host_id = stat.se_id) order by pick.id "
                             "desc, pick.start_time desc");
    if (refreshNow)
        refresh();
}

// Reads the range and filter fields as they are at the call, so a text and its values belong
// together and must come from the same call.
QString StatsSqlQueryModel::buildQuery(QVariantList* values) const
{
    QStringList c;
    addRangeConditions(c, QStringLiteral("stat.start_time"), rangeStart, rangeEnd);
    addInCondition(c, QStringLiteral("stat.flags"), flagsFilter);
    return terminalQuery(queryTemplate, c, QStringLiteral("stat"), 1, rangeStart, rangeEnd, flagsFilter, terminalFilter,
                         values);
}

void StatsSqlQueryModel::refresh()
{
    QVariantList values;
    const QString sql = buildQuery(&values);
    reloadRows(db, sql, rows, values);
    emit queryChanged();
}

// The signal follows the replacement, so a listener already reads the new rows.
void StatsSqlQueryModel::takeLoaded(const JournalRows& result)
{
    replaceRows(rows, result);
    emit queryChanged();
}

int StatsSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

int StatsSqlQueryModel::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

QVariant StatsSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(section, orientation, role,
                       {tr("#"), tr("Терминал"), tr("Название кнопки"), tr("Время вызова"), tr("Длительность"), tr("Адрес")});
}

// Values above 2147482648 count down from 2147483647: 2147483631 gives code 16 and 2147482649
// gives 998, the highest code. 2147482648 itself is still a time and gives 0; so does 2147483647,
// which data() shows as an empty text.
int StatsSqlQueryModel::endCode(const QVariant& duration)
{
    const qint64 v = duration.toLongLong();
    return v > 2147482648LL ? int(2147483647LL - v) : 0;
}

// Bit 1 of the flags marks radio, where bit 8 means incoming and the code is ignored. For a call,
// bit 2 means incoming and bit 4 indirect, and the code picks the folder: flags 6 with code 16
// give missed/call_incoming_indirect.png, with code 5 rejected/call_incoming_indirect.png.
QString StatsSqlQueryModel::iconPath(int flags, int code)
{
    QString prefix;
    QString name;
    if (flags & 1) {
        name = (flags & 8) ? QStringLiteral("radio_incoming") : QStringLiteral("radio_outgoing");
    } else {
        name = QStringLiteral("call") + ((flags & 2) ? QStringLiteral("_incoming") : QStringLiteral("_outgoing"));
        if (flags & 4)
            name += QStringLiteral("_indirect");
        if (code == 16)
            prefix = QStringLiteral("missed/");
        else if (code >= 1 && code <= 998)
            prefix = QStringLiteral("rejected/");
    }
    return QStringLiteral(":/images/stats/%1%2.png").arg(prefix, name);
}

// Tests the same bits and codes as iconPath(), so a new flag or code must go into both, or picture
// and text disagree.
QString StatsSqlQueryModel::toolTipText(int flags, int code)
{
    if (flags & 1)
        return (flags & 8) ? tr("Прием по радио") : tr("Передача по радио");
    QString text = tr("%1%2 вызов ГГС")
                       .arg((flags & 2) ? tr("Входящий") : tr("Исходящий"),
                            (flags & 4) ? tr(" косвенный ") : QString());
    if (code == 16)
        text += QStringLiteral(", ") + tr("нет ответа");
    else if (code >= 1 && code <= 998)
        text += QStringLiteral(", ") + tr("отклонён");
    return text;
}

QVariant StatsSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!isCellIndex(index))
        return QVariant();
    const QVector<QVariant>& row = rows.at(index.row());
    // value() gives an empty QVariant past the end of a short row, so missing values read as zeros
    // and blanks instead of failing.
    const QVariant& v = row.value(index.column());
    const int flags = row.value(0).toInt();
    const int code = endCode(row.value(4));
    const bool display = role == Qt::DisplayRole || role == Qt::ToolTipRole;

    switch (index.column()) {
    case 0:
        // The empty text keeps the raw flags number from showing beside the icon.
        if (role == Qt::DisplayRole)
            return QString();
        if (role == Qt::ToolTipRole)
            return toolTipText(flags, code);
        if (role == Qt::DecorationRole)
            return QPixmap(iconPath(flags, code));
        break;
    case 3:
        if (display)
            return displayDate(v);
        break;
    case 4:
        if (display) {
            // A time of 0 shows as a dash in both roles. For other times the tool tip adds the raw
            // number of milliseconds, such as 65000, to the formatted text.
            const qint64 ms = v.toLongLong();
            if (ms == 0)
                return QStringLiteral("-");
            if (ms > 2147482648LL) {
                if (code == 16)
                    return tr("нет ответа");
                return code >= 1 ? tr("отклонён") : QString();
            }
            const QString text = formatDuration(ms, true, false, false, false, true);
            if (role == Qt::DisplayRole)
                return text;
            return QStringLiteral("%1 (%2 ").arg(text, QString::number(ms)) + tr("миллисекунд") + QStringLiteral(")");
        }
        break;
    default:
        break;
    }

    // Every column gets here for this role, as the cases above return for other roles only; thus
    // the whole row takes one colour.
    if (role == Qt::BackgroundRole) {
        if (code == 16)
            return QBrush(QColor(250, 241, 241));
        if (code >= 1 && code <= 998)
            return QBrush(QColor(245, 244, 233));
        return QBrush(QApplication::palette().color(QPalette::Current, QPalette::Base));
    }
    return cellFallback(index, role, v, fontMetrics, 24, 8);
}
