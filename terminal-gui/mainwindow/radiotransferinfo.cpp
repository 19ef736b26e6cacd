#include "mainwindow/radiotransferinfo.h"

#include "core/radioinfolist.h"

#include <QByteArray>

RadioTransferInfo parseRadioTransferInfo(const QString& text, const RadioInfoList* radios)
{
    RadioTransferInfo info;
    const QStringList sections = text.split(QLatin1Char('~'));
    const QStringList ids = sections.value(0).split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (ids.size() == 1) {
        info.rxIds << ids.at(0).toUInt();
        info.txIds << ids.at(0).toUInt();
    } else {
        for (int i = 0; i + 1 < ids.size(); i += 2) {
            info.rxIds << ids.at(i).toUInt();
            info.txIds << ids.at(i + 1).toUInt();
        }
    }
    QVector<uint> distinct;
    for (uint id : info.rxIds + info.txIds)
        if (id != 0 && !distinct.contains(id))
            distinct << id;
    for (uint id : qAsConst(distinct)) {
        const QString name = radios ? radios->name(int(id)) : QString();
        if (!name.isEmpty())
            info.names << name;
    }
    QByteArray title = QByteArray::fromBase64(sections.value(1).toLatin1());
    const int zero = title.indexOf('\0');
    if (zero >= 0)
        title.truncate(zero);
    info.title = QString::fromUtf8(title);
    info.options = sections.value(2);
    return info;
}
