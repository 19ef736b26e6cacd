#include "simplesortedtablewidgetitem.h"

#include <QRegularExpression>

SimpleSortedTableWidgetItem::~SimpleSortedTableWidgetItem() = default;

namespace {

// Whole numbers first, by value; then texts by the text before a trailing number, then by that
// number (none before any), then by the whole text. Taking any two trailing numbers by value but
// the rest by text was no order that sorting can rely on ("Сигнал 1" < "Аварийный 3" < "Вызов" <
// "Сигнал 1"; 9 < 10 < 1x < 9).
struct SortKey {
    bool whole = false;
    qlonglong number = -1;
    QString prefix;
};

SortKey keyOf(const QString& text)
{
    SortKey key;
    bool ok = false;
    key.number = text.toLongLong(&ok);
    if (ok) {
        key.whole = true;
        return key;
    }
    key.number = -1;
    key.prefix = text;
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch m = digits.match(text);
    if (m.hasMatch()) {
        const int trailing = m.captured(1).toInt(&ok);
        if (ok) {
            key.number = trailing;
            key.prefix = text.left(m.capturedStart(1));
        }
    }
    return key;
}

} // namespace

bool SimpleSortedTableWidgetItem::operator<(const QTableWidgetItem& other) const
{
    const QString mine = data(Qt::DisplayRole).toString();
    const QString theirs = other.data(Qt::DisplayRole).toString();
    const SortKey a = keyOf(mine);
    const SortKey b = keyOf(theirs);
    if (a.whole != b.whole)
        return a.whole;
    if (a.whole)
        return a.number != b.number ? a.number < b.number : QString::localeAwareCompare(mine, theirs) < 0;
    const int byPrefix = QString::localeAwareCompare(a.prefix, b.prefix);
    if (byPrefix != 0)
        return byPrefix < 0;
    if (a.number != b.number)
        return a.number < b.number;
    return QString::localeAwareCompare(mine, theirs) < 0;
}
