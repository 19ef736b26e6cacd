#pragma once

namespace TestSupport {

// How much of a program's output a failure's message can carry: QTest cuts the message at 1024
// bytes from its start, so a longer tail would lose its end, where the program stood.
inline constexpr int MessageTailChars = 700;

} // namespace TestSupport
