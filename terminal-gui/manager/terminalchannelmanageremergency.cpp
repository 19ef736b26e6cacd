// System messages and channel lookups of the emergency menu's scenario buttons.
#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "manager/terminalchannelmanager.h"

void TerminalChannelManager::sendEmergencyMessage(const QString& keyword, int scenarioId, int buttonKey,
                                                  const QString& address)
{
    if (!p1)
        return;
    QString text = keyword + QLatin1Char('|') + QString::number(scenarioId);
    if (buttonKey > 0)
        text += QLatin1Char('|') + QString::number(buttonKey);
    log(QStringLiteral("EMENU: send '%1'").arg(text));
    p1->sendMessage(p1->nextCommandId(), address.toUtf8(), text.toUtf8());
}

QList<TerminalChannel*> TerminalChannelManager::emergencyScenarioChannels(int scenarioId, int buttonKey) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (c->emergencyMenuIds[0] == scenarioId && (buttonKey <= 0 || c->emergencyMenuIds[1] == buttonKey))
            result << c;
    return result;
}
