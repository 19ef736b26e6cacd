/*
 * Fills a table with operator actions at terminals and turns their numeric codes into texts.
 * buildQuery() makes the query and its bound values from the range and filter fields. Rows come in
 * two ways: refresh() runs the query itself through reloadRows(), and takeLoaded() accepts a
 * finished result; both replace rows and then emit queryChanged(). data() reads rows by column
 * position, so the field order of the template and the column handling have to stay in step.
 */
#include "opssqlquerymodel.h"

#include "zurvdatabase.h"

#include <QPixmap>
#include <QSize>

OpsSqlQueryModel::OpsSqlQueryModel(ZURVDatabase* db_, const QString& query, const QFontMetrics& metrics, bool refreshNow,
    QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), queryTemplate(query), fontMetrics(metrics)
{
    const QDateTime now = QDateTime::currentDateTime();
    // From 7200 s, two hours, back to 28800 s, eight hours, ahead.
    rangeStart = now.addSecs(-7200);
    rangeEnd = now.addSecs(28800);
    // %JOINS% and %WHERE% stand inside the inner select, so its row limit counts rows that already
    // passed the filters. The outer select repeats the ordering because a join does not promise to
    // keep it. Its left join keeps actions whose se_id has no element, with an empty name.
    if (queryTemplate.isEmpty())
        // The newest rows are chosen by their keys alone and only they are read in full: a
        // choice of terminals joins their rows, and sorting whole rows with their long texts
        // would take seconds.
        queryTemplate = QStringLiteral("select stat.flags, el.se_desc, stat.button_name, stat.start_time, stat.duration, "
                                       "stat.call_address, stat.id, stat.se_id, stat.channel_id from (select first ")
            + QString::number(MaxRows)
            + QStringLiteral(" stat.rdb$db_key as row_key, stat.id, stat.start_time from tb_terminal_operator_actions stat %JOINS% %WHERE% "
                             "order by stat.id desc, stat.start_time desc) pick join tb_terminal_operator_actions stat on stat.rdb$db_key = "
                             "pick.row_key left join tb_sys_elements el on (el.host_id = stat.se_id) order by pick.id "
                             "desc, pick.start_time desc");
    if (refreshNow)
        refresh();
}

QString OpsSqlQueryModel::buildQuery(QVariantList* values) const
{
    QStringList c;
    addRangeConditions(c, QStringLiteral("stat.start_time"), rangeStart, rangeEnd);
    addInCondition(c, QStringLiteral("stat.flags"), flagsFilter);
    return terminalQuery(queryTemplate, c, QStringLiteral("stat"), 2, rangeStart, rangeEnd, flagsFilter, terminalFilter,
                         values);
}

void OpsSqlQueryModel::refresh()
{
    // Text and values come from one buildQuery() call, so the values fit the placeholders in that
    // text.
    QVariantList values;
    const QString sql = buildQuery(&values);
    reloadRows(db, sql, rows, values);
    emit queryChanged();
}

void OpsSqlQueryModel::takeLoaded(const JournalRows& result)
{
    replaceRows(rows, result);
    emit queryChanged();
}

int OpsSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

int OpsSqlQueryModel::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

QVariant OpsSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(section, orientation, role,
                       {tr("Событие"), tr("Терминал"), tr("Название кнопки"), tr("Время нажатия"), tr("Значение"), tr("Дополнительная информация")});
}

// Known codes are 160 to 169, 176 to 181 and 192 to 195. For others showUnknown decides: 170 gives
// a text with the number, or an empty string when it is false. The texts are translated in the
// QObject context, so a move to the class's own tr() would lose their translations.
QString OpsSqlQueryModel::operatorActionText(int code, bool showUnknown)
{
    switch (code) {
    case 160: return QObject::tr("Кнопка нажата");
    case 161: return QObject::tr("Кнопка отпущена");
    case 162: return QObject::tr("Кнопка нажата кратковременно");
    case 163: return QObject::tr("Назначен РП на прием");
    case 164: return QObject::tr("Назначен РП на передачу");
    case 165: return QObject::tr("Назначен РП на тангенту");
    case 166: return QObject::tr("Изменена громкость приёма");
    case 167: return QObject::tr("Изменена громкость передачи");
    case 168: return QObject::tr("Активация/деактивация ПРМ");
    case 169: return QObject::tr("Активация/деактивация ПРД");
    case 176: return QObject::tr("Функция активирована");
    case 177: return QObject::tr("Функция деактивирована");
    case 178: return QObject::tr("Изменена глобальная громкость Радио");
    case 179: return QObject::tr("Изменена глобальная громкость ГГС");
    case 180: return QObject::tr("Попытка циклической переадресации");
    case 181: return QObject::tr("Рабочее место оставлено");
    case 192: return QObject::tr("Активация ПРМ");
    case 193: return QObject::tr("Деактивация ПРМ");
    case 194: return QObject::tr("Активация ПРД");
    case 195: return QObject::tr("Деактивация ПРД");
    default: return showUnknown ? QObject::tr("Неизвестное событие %1").arg(code) : QString();
    }
}

QVariant OpsSqlQueryModel::data(const QModelIndex& index, int role) const
{
    // rows.at() needs a valid row number, so the index is checked before it.
    if (!isCellIndex(index))
        return QVariant();
    const QVariant& v = rows.at(index.row()).value(index.column());
    const bool display = role == Qt::DisplayRole || role == Qt::ToolTipRole;

    switch (index.column()) {
    case 0:
        // Passing true keeps the cell from staying blank for an unlisted code.
        if (display)
            return operatorActionText(v.toInt(), true);
        if (role == Qt::DecorationRole)
            return QPixmap(QStringLiteral(":/images/log/%1.png").arg(QStringLiteral("info")));
        break;
    case 3:
        if (display)
            return displayDate(v);
        break;
    case 4:
        if (display)
            return v.toString();
        break;
    default:
        break;
    }

    return cellFallback(index, role, v, fontMetrics, 24, 32);
}
