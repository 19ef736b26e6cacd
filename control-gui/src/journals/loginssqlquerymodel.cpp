/*
 * Reads the login journal into rows and answers the view's questions from them by column position.
 * The constructor sets a range around the present and, when asked, calls refresh(), which builds
 * the query text from the template and the range, reloads the rows and emits queryChanged().
 * data() handles the columns that need their own texts or icon and leaves the rest to
 * cellFallback().
 */
#include "loginssqlquerymodel.h"

#include "appstate.h"
#include "zurvdatabase.h"

#include <QBrush>
#include <QPixmap>
#include <QSize>

LoginsSqlQueryModel::LoginsSqlQueryModel(ZURVDatabase* db_, const QString& query, const QFontMetrics& metrics, bool refreshNow,
    QObject* parent)
    : BaseFilteredSqlQueryModel(parent), db(db_), queryTemplate(query), fontMetrics(metrics)
{
    const QDateTime now = QDateTime::currentDateTime();
    rangeStart = now.addDays(-14);
    rangeEnd = now.addDays(14);
    // Columns are read by position, so a query passed in must return these fields in this order.
    // The last two, user_id and user_role, lie beyond the six shown columns. The left joins keep
    // entries that match no user.
    if (queryTemplate.isEmpty())
        queryTemplate = QStringLiteral("select first 1000 ulog.op_event, ulog.login_time, u.user_name, ur.role_name, ulog.ip_address, ulog.invalid_data, ulog.user_id, u.user_role from tb_users_login ulog left join tb_users u on (u.user_id = ulog.user_id) left join tb_user_roles ur on (ur.role_id = u.user_role) %WHERE% order by ulog.login_time desc");
    if (refreshNow)
        refresh();
}

QString LoginsSqlQueryModel::buildQuery() const
{
    QStringList c;
    addRangeConditions(c, QStringLiteral("ulog.login_time"), rangeStart, rangeEnd);
    return applyConditions(queryTemplate, c);
}

void LoginsSqlQueryModel::refresh()
{
    reloadRows(db, buildQuery(), rows);
    emit queryChanged();
}

int LoginsSqlQueryModel::rowCount(const QModelIndex&) const
{
    return rows.size();
}

int LoginsSqlQueryModel::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

QVariant LoginsSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerTitle(section, orientation, role,
                       {tr("#"), tr("Время"), tr("Пользователь"), tr("Уровень пользователя"), tr("Адрес входа"), tr("Дополнительная информация")});
}

// Event 0 gives logout.png and 1 login.png; another number, such as 3, gives loginerr.png.
QString LoginsSqlQueryModel::iconPath(int event)
{
    const char* suffix = event == 0 ? "out" : event == 1 ? "in" : "inerr";
    return QStringLiteral(":/images/logins/log%1.png").arg(QLatin1String(suffix));
}

QVariant LoginsSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!isCellIndex(index))
        return QVariant();
    const QVector<QVariant>& row = rows.at(index.row());
    const QVariant& v = row.value(index.column());
    const int e = row.value(0).toInt();
    const bool display = role == Qt::DisplayRole || role == Qt::ToolTipRole;

    switch (index.column()) {
    case 0:
        // The icon alone stands in the cell; the empty text keeps the event number from showing.
        if (role == Qt::DisplayRole)
            return QString();
        if (role == Qt::ToolTipRole) {
            switch (e) {
            case 0: return tr("Завершение сеанса");
            case 1: return tr("Начало сеанса");
            case 2: return tr("При попытке авторизации указан неверный пароль");
            case 3: return tr("При попытке авторизации указано неизвестное имя пользователя");
            default: return QString();
            }
        }
        if (role == Qt::DecorationRole)
            return QPixmap(iconPath(e));
        break;
    case 1:
        if (display)
            return displayDate(v);
        break;
    case 5:
        // The placeholder covers the cell and its tooltip alike, for events from 2 up, unless the
        // current user's role is 1.
        if (display && e >= 2 && currentUserRole != 1)
            return tr("<данные скрыты>");
        break;
    default:
        break;
    }

    if (role == Qt::BackgroundRole) {
        // Events 2 and above get a pale red row; the others return no brush.
        return e >= 2 ? QVariant(QBrush(QColor(Qt::red).lighter(190))) : QVariant();
    }
    return cellFallback(index, role, v, fontMetrics, 8, 24);
}
