#pragma once
// Fills a pattern's %1, %2, ... with every value in one pass. Chained QString::arg calls read
// the text an earlier call put in as pattern too, so a "%1" in a peer's text would take the
// values meant for later places; here a value's text is never read again.

#include <QString>

#include <type_traits>

namespace OnePassArgs {

inline QString Text(const QString& s) { return s; }
inline QString Text(const char* s) { return QString::fromUtf8(s); }
inline QString Text(QLatin1String s) { return QString(s); }
inline QString Text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
template <typename Number, typename std::enable_if<std::is_arithmetic<Number>::value, int>::type = 0>
QString Text(Number n)
{
    return QString::number(n);
}

} // namespace OnePassArgs

template <typename... Values> QString OnePass(const QString& pattern, const Values&... values)
{
    static_assert(sizeof...(Values) >= 1, "a pattern without values needs no filling");
    return pattern.arg(OnePassArgs::Text(values)...);
}
