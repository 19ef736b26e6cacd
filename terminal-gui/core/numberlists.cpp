#include "numberlists.h"

namespace {

template <typename List> QString joinNumbers(const List& numbers)
{
    QString text;
    for (const auto number : numbers)
        text += QString::number(number) + QLatin1Char(',');
    text.chop(1);
    return text;
}

} // namespace

QString uintListToString(const QList<uint>& numbers)
{
    return joinNumbers(numbers);
}

QString uintVectorToString(const QVector<uint>& numbers)
{
    return joinNumbers(numbers);
}

QString intListToString(const QList<int>& numbers)
{
    return joinNumbers(numbers);
}

QString intVectorToString(const QVector<int>& numbers)
{
    return joinNumbers(numbers);
}

QVector<uint> removeDuplicates(const QVector<uint>& values)
{
    QVector<uint> result;
    for (const uint value : values)
        if (!result.contains(value))
            result.append(value);
    return result;
}

QList<uint> uniqueUintList(const QList<uint>& values)
{
    return uniqueCopy(values);
}

QList<QPushButton*> uniqueButtonList(const QList<QPushButton*>& buttons)
{
    return uniqueCopy(buttons);
}

QMap<int, QString> mergeMaps(const QMap<int, QString>& first, const QMap<int, QString>& second)
{
    QMap<int, QString> merged = first;
    for (auto it = second.cbegin(); it != second.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}
