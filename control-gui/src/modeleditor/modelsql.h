#pragma once

#include "modelxml.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class ZURVDatabase;

// The monitoring model as a script of update-or-insert statements, each ended by "^", with
// carriage returns as line breaks (the view turns them into line ends).
class MonitoringModelSql
{
public:
    static QString write(ZURVDatabase* database, const QList<int>& typeIds, MonitoringModelXml::Content content);

    // A text between single quotes, quotes doubled; NULL as ''.
    static QString textLiteral(const QVariant& value);
    // A number as the database gave it; NULL as NULL (an empty field would break the statement).
    static QString numberLiteral(const QVariant& value);
    // Bytes as binary literals: one x'..' up to its size limit, longer ones as a concatenation of
    // chunks so that the database stores the bytes, not their hexadecimal digits.
    static QString blobLiteral(const QVariant& value);
};
