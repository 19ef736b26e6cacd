#pragma once

#include <QString>

struct variable_list;
typedef struct variable_list netsnmp_variable_list;

// The text the collector stores for an SNMP value, one reading for every way a value comes: a
// poll's answer, a trap the collector decodes itself and a trap the host's trap daemon forwards
// as text. A text keeps its own bytes (UTF-8; quotes, backslashes and line ends inside it as
// sent) without the blanks and line ends around it, as a poll reads it, so that a value read by
// poll and by trap is one value and not a change at each reading (the trap readers kept the
// blanks).
namespace SnmpValueText {

struct Value
{
    QString text;
    // False for the exceptions (no such object, ...) and the types that carry no value.
    bool received = true;
    // The library could not print the binding: its bytes stand in as Latin-1.
    bool printFailed = false;
};

// A binding of a decoded message. Uses the library: the caller holds its lock.
Value FromBinding(const netsnmp_variable_list* var);

// A variable's value as the trap daemon prints it for a trap handler (quick printing): a text
// or a hexadecimal print between quotes (the print's line breaks included), or a number, OID,
// address or time.
QString FromPrinted(const QString& printed);

// A text value as stored.
inline QString Stored(const QString& text)
{
    return text.trimmed();
}

} // namespace SnmpValueText
