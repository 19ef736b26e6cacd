#include "alarm/alarmtext.h"

#include <QByteArray>

#include "protocols/p1/p1operatorcommands.h"

namespace AlarmText {

namespace {

const QByteArray Separator = QByteArrayLiteral("; ");
const QByteArray CutMark = QStringLiteral("\u2026").toUtf8();

QByteArray LeftOut(int count)
{
    if (count <= 0)
        return QByteArray();
    return Separator + QByteArray::number(count) + (count == 1 ? " more alarm left out" : " more alarms left out");
}

} // namespace

QString Join(const QStringList& texts, int maxBytes)
{
    QList<QByteArray> parts;
    for (const QString& text : texts) {
        if (!text.isEmpty())
            parts << text.toUtf8();
    }
    QByteArray joined = parts.isEmpty() ? QByteArray() : parts.first();
    for (int i = 1; i < parts.size(); ++i)
        joined += Separator + parts.at(i);
    if (joined.size() <= maxBytes)
        return QString::fromUtf8(joined);
    // The longest run of whole texts from the first that leaves room for the count of the rest.
    joined.clear();
    int taken = 0;
    for (; taken < parts.size(); ++taken) {
        const QByteArray next = (taken == 0 ? QByteArray() : joined + Separator) + parts.at(taken);
        if (next.size() + LeftOut(parts.size() - taken - 1).size() > maxBytes)
            break;
        joined = next;
    }
    if (taken == 0) {
        const QByteArray note = LeftOut(parts.size() - 1);
        const QByteArray cut =
            P1Protocol::Utf8Cut(QString::fromUtf8(parts.first()), qMax(0, maxBytes - note.size() - CutMark.size()));
        const QByteArray whole = cut + CutMark + note;
        if (whole.size() <= maxBytes)
            return QString::fromUtf8(whole);
        // Not even a part of the first goes beside the count: the count of all.
        return QString::fromUtf8(P1Protocol::Utf8Cut(QString::number(parts.size()) + " alarms left out", qMax(0, maxBytes)));
    }
    return QString::fromUtf8(joined + LeftOut(parts.size() - taken));
}

} // namespace AlarmText
