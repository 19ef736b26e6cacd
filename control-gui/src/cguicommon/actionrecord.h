#pragma once

#include <QString>
#include <QStringList>

// Operator action records: a three-digit code followed by its fields, each preceded by "|". The
// journals and the event list read them by splitting at "|", so a "|" inside a field would shift
// every later field: every writer builds its record here, where such a "|" becomes a blank (the
// database's own records do the same). Stored records keep their form.
namespace ActionRecord {

// The field as it may stand in a record: each "|" replaced by a blank.
QString field(QString text);

// Code and fields joined into a record.
QString make(const QString& code, const QStringList& fields);

// For editors where a user types a name that goes into records and nowhere else (user names):
// empty when the text is usable, else the message that refuses it.
QString typedTextError(const QString& text);

} // namespace ActionRecord
