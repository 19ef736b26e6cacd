#pragma once

#include <QList>
#include <QString>

// Audio RTP payload types as the codec lists of the system defaults and of a terminal show them.
namespace PayloadTypes {

// The known types, in the order the lists offer them.
const QList<int>& known();
// The name of a type, looked up on its low 8 bits; "Payload type %1" for any other.
QString name(int number);

} // namespace PayloadTypes
