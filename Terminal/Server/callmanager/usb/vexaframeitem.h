#pragma once

#include <QByteArray>
#include <QtGlobal>

// One message to or from a VEXA device, as the device thread's queues carry it.
struct VexaFrameItem
{
    VexaFrameItem() = default;
    VexaFrameItem(quint16 type, quint16 flags, const QByteArray& payload = QByteArray())
        : payload(payload), type(type), flags(flags) {}

    QByteArray payload;
    quint16 type = 0;
    quint16 flags = 0;
};
