/*
 * Builds each name pattern once, on first use, and hands out references that stay valid until the
 * program ends.
 */
#include "journaloutputbuttons.h"

namespace JournalOutputButtons {

const QRegularExpression& printButtons()
{
    static const QRegularExpression pattern(QStringLiteral("^bt(EventLog|Report)Pri"));
    return pattern;
}

const QRegularExpression& exportButtons()
{
    static const QRegularExpression pattern(QStringLiteral("^bt(EventLog|Report)Exp"));
    return pattern;
}

} // namespace JournalOutputButtons
