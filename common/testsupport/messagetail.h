#pragma once

#include <QString>

namespace TestSupport {

// How much of a program's output a failure's message can carry: QTest cuts the message at 1024
// bytes from its start, so a longer tail would lose its end, where the program stood.
inline constexpr int MessageTailChars = 700;

// What of a program's output a failure's message carries: the start of a sanitizer's report when
// the program wrote one (its kind and first frames; the end holds only the thread list), else the
// end of the output.
inline QString FailureTail(const QString& output)
{
    const int report = output.indexOf(QStringLiteral("ERROR: AddressSanitizer"));
    const int at = report >= 0 ? report : output.indexOf(QStringLiteral("ERROR: LeakSanitizer"));
    if (at < 0)
        return output.right(MessageTailChars);
    return output.mid(at, MessageTailChars);
}

} // namespace TestSupport
