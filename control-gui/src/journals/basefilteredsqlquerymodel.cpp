/*
 * Shared machinery of the journal table models: building SQL from templates, reading rows, and
 * answering common header and cell roles. A refresh either runs in the caller's thread through
 * reload(), or goes through a JournalLoader: requestRefresh() sends the text and values from
 * loadQuery(), and the loader's signal brings the rows back to takeLoaded(). Row vectors belong to
 * the derived models and are passed in by reference; changes to them must happen inside a model
 * reset, as replaceRows() and reloadRows() do.
 */
#include "basefilteredsqlquerymodel.h"

#include "journalloader.h"
#include "zurvdatabase.h"

#include <QFontMetrics>
#include <QSize>
#include <QSqlQuery>
#include <QSqlRecord>

// The format drops milliseconds; wholeSecond() trims bound values to match.
QString BaseFilteredSqlQueryModel::sqlDate(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString BaseFilteredSqlQueryModel::sqlIntList(const QVector<int>& values)
{
    // One buffer: a choice of many thousand ids is written on the GUI thread at every refresh.
    QString text(values.size() * 12, Qt::Uninitialized);
    // Twelve characters per value cover the longest case, "-2147483648" with its comma, so the
    // writes below need no bounds checks.
    QChar* out = text.data();
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            *out++ = QLatin1Char(',');
        const int v = values.at(i);
        // Negating as unsigned also works for the smallest int, whose positive counterpart does
        // not fit in an int.
        unsigned int rest = v < 0 ? 0u - unsigned(v) : unsigned(v);
        if (v < 0)
            *out++ = QLatin1Char('-');
        char digits[10];
        int n = 0;
        // Digits come out lowest first and are copied back in reverse: 305 is stored as 5, 0, 3.
        // The do loop makes zero still produce one digit.
        do {
            digits[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        while (n)
            *out++ = QLatin1Char(digits[--n]);
    }
    // For {7, -12} 24 characters were reserved and the 5 of "7,-12" remain.
    text.truncate(int(out - text.constData()));
    return text;
}

QString BaseFilteredSqlQueryModel::applyConditions(QString text, const QStringList& conditions)
{
    QString where = conditions.join(QStringLiteral(" and "));
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" where "));
    return text.replace(QStringLiteral("%WHERE%"), where);
}

QVariant BaseFilteredSqlQueryModel::wholeSecond(const QDateTime& moment)
{
    // 10:15:30.750 becomes 10:15:30.000; an invalid moment becomes a null that still has the
    // DateTime type.
    return moment.isValid() ? QVariant(moment.addMSecs(-moment.time().msec())) : QVariant(QVariant::DateTime);
}

bool BaseFilteredSqlQueryModel::readRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                                         bool forwardOnly, const QVariantList& values)
{
    // Bound values or a forward-only cursor need dbExec(); an empty list is passed as no list at
    // all.
    if (!values.isEmpty() || forwardOnly)
        return takeRows(db->dbExec(sql, values.isEmpty() ? std::nullopt : std::optional<QVariantList>(values), false,
                                   forwardOnly),
                        rows, MaxRows);
    return takeRows(db->dbQuery(sql), rows, MaxRows);
}

void BaseFilteredSqlQueryModel::setLoader(JournalLoader* loader)
{
    // Cuts the old loader's connections to this model, so a result still on its way there cannot
    // replace rows later.
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (!loader)
        return;
    connect(loader, &JournalLoader::loaded, this, [this](const void* client, int, const JournalRows& result) {
        // The signal names the client that asked, and results for other clients are ignored.
        if (client != this)
            return;
        // The rows are taken before loadingChanged(false), so its listeners already see the new
        // content.
        takeLoaded(result);
        emit loadingChanged(false);
    });
}

bool BaseFilteredSqlQueryModel::isLoading() const
{
    return m_loader && m_loader->isBusy(this);
}

void BaseFilteredSqlQueryModel::requestRefresh()
{
    // On this path the load clock is not started and no loadingChanged is emitted here.
    if (!m_loader) {
        reload();
        return;
    }
    m_loadClock.start();
    QVariantList values;
    const QString sql = loadQuery(&values);
    m_loader->load(this, sql, values, loadCap());
    emit loadingChanged(true);
}

// Once a loader is set, requestRefresh() depends on the overrides of this and takeLoaded().
QString BaseFilteredSqlQueryModel::loadQuery(QVariantList*) const
{
    return QString();
}

void BaseFilteredSqlQueryModel::takeLoaded(const JournalRows&) {}

void BaseFilteredSqlQueryModel::replaceRows(QVector<QVector<QVariant>>& rows, const JournalRows& result)
{
    beginResetModel();
    rows = result.rows;
    endResetModel();
}

// Takes ownership of the query and deletes it. Rows are appended, and those already present count
// towards the cap, so callers wanting a fresh result clear the vector first.
bool BaseFilteredSqlQueryModel::takeRows(QSqlQuery* query, QVector<QVector<QVariant>>& rows, int cap)
{
    if (!query)
        return false;
    const int n = query->record().count();
    QVector<QVariant> buffer(n);
    // A caller's own text might not cap its result: never hold more than the cap.
    while (rows.size() < cap && query->next()) {
        for (int i = 0; i < n; ++i)
            buffer[i] = query->value(i);
        rows.append(buffer);
    }
    query->finish();
    delete query;
    return true;
}

void BaseFilteredSqlQueryModel::addRangeConditions(QStringList& conditions, const QString& column,
                                                   const QDateTime& from, const QDateTime& to)
{
    // Both bounds are inclusive, and an invalid one leaves its side of the range open.
    if (from.isValid())
        conditions << QStringLiteral(" (%1 >= '%2') ").arg(column, sqlDate(from));
    if (to.isValid())
        conditions << QStringLiteral(" (%1 <= '%2') ").arg(column, sqlDate(to));
}

void BaseFilteredSqlQueryModel::addInCondition(QStringList& conditions, const QString& column,
                                               const QVector<int>& values)
{
    // An empty choice means no filter, not no rows; "in ()" would also be invalid SQL.
    if (!values.isEmpty())
        conditions << QStringLiteral(" (%1 in (%2)) ").arg(column, sqlIntList(values));
}

QString BaseFilteredSqlQueryModel::terminalQuery(QString text, QStringList conditions, const QString& alias, int journal,
                                                 const QDateTime& from, const QDateTime& to, const QVector<int>& flags,
                                                 const QVector<int>& terminals, QVariantList* values)
{
    // The procedure walks the range from its newest end along the id index and tests each row's
    // terminal until the page is full; only when the chosen terminals are rare there does it read
    // their rows by the terminal index. Joining the chosen terminals with all their rows and
    // sorting them took the longer the more rows matched.
    const bool joined = !terminals.isEmpty() && text.contains(QLatin1String("%JOINS%"));
    // The marker is removed even when no join is made. Journal 1 with alias c gives "join
    // int_terminal_journal_pick(1, 1000, ?, ?, ?, ?) fchosen on c.rdb$db_key = fchosen.row_key".
    text.replace(QStringLiteral("%JOINS%"),
                 joined ? QStringLiteral(" join int_terminal_journal_pick(%1, %2, ?, ?, ?, ?) fchosen on %3.rdb$db_key = "
                                         "fchosen.row_key ")
                              .arg(QString::number(journal), QString::number(MaxRows), alias)
                        : QString());
    if (joined) {
        // The order follows the four placeholders; flags and terminals each travel as one
        // comma-separated text. A caller may pass null when it needs just the SQL.
        if (values)
            *values << wholeSecond(from) << wholeSecond(to) << sqlIntList(flags) << sqlIntList(terminals);
    } else {
        addInCondition(conditions, alias + QStringLiteral(".se_id"), terminals);
    }
    return applyConditions(text, conditions);
}

void BaseFilteredSqlQueryModel::reloadRows(ZURVDatabase* db, const QString& sql, QVector<QVector<QVariant>>& rows,
                                           const QVariantList& values)
{
    // readRows() appends, hence the clearing first; a failed query leaves the model empty.
    beginResetModel();
    rows.resize(0);
    readRows(db, sql, rows, false, values);
    endResetModel();
}

bool BaseFilteredSqlQueryModel::isCellIndex(const QModelIndex& index) const
{
    // Uses the derived model's own counts; data() relies on this test before it calls rows.at().
    return index.isValid() && index.row() >= 0 && index.column() >= 0 && index.row() < rowCount()
        && index.column() < columnCount();
}

QVariant BaseFilteredSqlQueryModel::headerTitle(int section, Qt::Orientation orientation, int role,
                                                const QStringList& titles)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    // Columns past the title list get no title: with three titles, section 3 returns nothing.
    if (section < 0 || section >= titles.size())
        return QVariant();
    return titles.at(section);
}

QString BaseFilteredSqlQueryModel::displayDate(const QVariant& value)
{
    return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QVariant BaseFilteredSqlQueryModel::cellFallback(const QModelIndex& index, int role, const QVariant& value,
                                                 const QFontMetrics& metrics, int padding, int iconExtra) const
{
    switch (role) {
    // simplified() folds line breaks and repeated spaces so that a cell stays on one line, while
    // the tooltip keeps the value as stored.
    case Qt::DisplayRole: return value.toString().simplified();
    case Qt::ToolTipRole: return value;
    case Qt::SizeHintRole: {
        // Asks the virtual data() instead of using value, so the width fits text the derived model
        // formats itself, such as dates.
        int w = metrics.boundingRect(data(index, Qt::DisplayRole).toString()).width() + padding;
        if (index.column() == 0)
            w += iconExtra;
        return QSize(w, metrics.height());
    }
    default: return QVariant();
    }
}
