#pragma once

#include <QtGlobal>

namespace ContextMixerNamespace {

// G.711 A-law. Silence is 0xD5. Encoding the decoded value of any code gives back the code.
int ALawToLinear(quint8 code);
// value from -32768 to 32767; -32768 takes the largest negative code.
quint8 LinearToALaw(int value);

} // namespace ContextMixerNamespace
