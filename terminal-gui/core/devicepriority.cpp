#include "devicepriority.h"

#include "terminalshared.h"

#include <QObject>
#include <QStringList>
#include <utility>
#include <vector>

int getVexaDisplayNamePriority(const QString& name)
{
    const QString key = QStringLiteral("getVexaDisplayNamePriority") + name;
    const QString cached = displayNameCache.value(key);
    if (!cached.isEmpty())
        return cached.toInt();

    const std::vector<std::pair<int, QStringList>> table = {
        {-4, {QStringLiteral("~audio-speaker~")}},
        {-3, {QStringLiteral("~audio-hand~")}},
        {-2, {QStringLiteral("~audio-head~")}},
        {-1, {QStringLiteral("~audio-mic~")}},
        {0, {QObject::tr("Динамик"), QObject::tr("Speaker")}},
        {1, {QObject::tr("Трубка"), QObject::tr("Handset")}},
        {2, {QObject::tr("Гарнитура"), QObject::tr("Headset")}},
        {3, {QObject::tr("Гарнитурный динамик"), QObject::tr("Headset speaker")}},
        {4, {QObject::tr("Микрофон"), QObject::tr("Microphone"), QObject::tr("Table_mic")}},
        {5, {QObject::tr("Педаль"), QObject::tr("Pedal"), QObject::tr("PTT_pedal")}},
        {6, {QObject::tr("Мультихаб"), QObject::tr("Multihub")}},
        {7, {QObject::tr("Кнопочная"), QObject::tr("Button")}},
        {8, {QObject::tr("Регулятор"), QObject::tr("Encoder")}},
        {9, {QObject::tr("Линия"), QObject::tr("Line"), QObject::tr("Record")}},
    };
    // Several texts can begin a name ("Headset speaker" also begins with "Headset"): the longest decides.
    int priority = 1000;
    int matched = 0;
    for (const auto& entry : table) {
        for (const QString& text : entry.second) {
            if (text.size() > matched && name.startsWith(text, Qt::CaseInsensitive)) {
                priority = entry.first;
                matched = text.size();
            }
        }
    }
    displayNameCache.insert(key, QString::number(priority));
    return priority;
}
