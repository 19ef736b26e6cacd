#pragma once
// Fills a pattern's %1, %2, ... with every value in one pass. Chained QString::arg calls read
// the text an earlier call put in as pattern too, so a "%1" in a peer's text, a file name or
// a database value would take the values meant for later places; here a value's text is never
// read again. Each value is written exactly as QString::arg writes it on its own (a number in
// decimal, a char as its character, a double in 'g' form); a value that needs a field width or
// a number format is passed already formatted (QString::number, or "%1" with arg).

#include <QString>

namespace OnePassArgs {

inline const QString& Text(const QString& s)
{
    return s;
}
template <typename Value> QString Text(Value value)
{
    return QStringLiteral("%1").arg(value);
}

} // namespace OnePassArgs

// Values by value, as QString::arg takes its numbers: a constant class member is not odr-used.
template <typename... Values> QString OnePass(const QString& pattern, Values... values)
{
    static_assert(sizeof...(Values) >= 1, "a pattern without values needs no filling");
    return pattern.arg(OnePassArgs::Text(values)...);
}
