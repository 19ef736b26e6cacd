#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

class QPushButton;

// Comma-separated decimal text of a number list ("3,12,5"); empty for an empty list.
QString uintListToString(const QList<uint>& numbers);
QString uintVectorToString(const QVector<uint>& numbers);
QString intListToString(const QList<int>& numbers);
QString intVectorToString(const QVector<int>& numbers);

// Copies without repeated entries: the first occurrence of each value stays in place.
QVector<uint> removeDuplicates(const QVector<uint>& values);
QList<uint> uniqueUintList(const QList<uint>& values);
QList<QPushButton*> uniqueButtonList(const QList<QPushButton*>& buttons);

// The first table with every entry of the second put in; the second wins on equal keys.
QMap<int, QString> mergeMaps(const QMap<int, QString>& first, const QMap<int, QString>& second);

template <typename T> QList<T> uniqueCopy(const QList<T>& values)
{
    QList<T> result;
    for (const T& value : values)
        if (!result.contains(value))
            result.append(value);
    return result;
}
