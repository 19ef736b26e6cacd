#include "zurvidentifiers.h"

#include <QRandomGenerator>
#include <QByteArray>
#include <QUuid>

#include <cstdlib>

int randInt(int low, int high)
{
    const quint64 r = QRandomGenerator::global()->generate();
    const qint64 span = qint64(high) - qint64(low) + 1;
    if (span <= 0) // high below low: no range to draw from
        return low;
    // span <= 2^32 and r < 2^32, so the product fits in 64 unsigned bits.
    return int(qint64(low) + qint64((quint64(span) * r) >> 32));
}

quint32 createUniqueId()
{
    return QRandomGenerator::global()->generate();
}

QString createUuid(bool withoutBraces)
{
    // Random (version 4) UUID drawn from the same generator as the other identifiers.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    bytes[6] = char((uchar(bytes[6]) & 0x0f) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3f) | 0x80);
    const QUuid uuid = QUuid::fromRfc4122(bytes);
    return uuid.toString(withoutBraces ? QUuid::WithoutBraces : QUuid::WithBraces);
}

void gen_random(char *buffer, int length)
{
    static const char alphanum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (!buffer)
        return;
    int i = 0;
    for (; i < length; ++i)
        buffer[i] = alphanum[std::rand() % 62];
    buffer[i] = '\0';
}

QString randString(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(ushort('A' + std::rand() % 25)));
    return text;
}
