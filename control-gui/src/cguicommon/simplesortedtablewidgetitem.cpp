#include "simplesortedtablewidgetitem.h"

#include <QRegularExpression>

SimpleSortedTableWidgetItem::~SimpleSortedTableWidgetItem() = default;

namespace {

bool trailingNumber(const QString& text, int* number)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch m = digits.match(text);
    bool ok = false;
    if (m.hasMatch())
        *number = m.captured(1).toInt(&ok);
    return ok;
}

} // namespace

bool SimpleSortedTableWidgetItem::operator<(const QTableWidgetItem& other) const
{
    const QString mine = data(Qt::DisplayRole).toString();
    const QString theirs = other.data(Qt::DisplayRole).toString();
    bool okMine = false;
    bool okTheirs = false;
    const qlonglong a = mine.toLongLong(&okMine);
    const qlonglong b = theirs.toLongLong(&okTheirs);
    if (okMine && okTheirs)
        return a < b;
    int x = 0;
    int y = 0;
    if (trailingNumber(mine, &x) && trailingNumber(theirs, &y))
        return x < y;
    return QString::localeAwareCompare(mine, theirs) < 0;
}
