// Outgoing alarms of the conference window: the terminal window's handling, with the phase lines
// in the conference position's form and a released alarm button always back at rest.
#include "mainwindow/confermain.h"

#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"

QString ConferMain::outgoingAlarmLogLine(const QString& line) const
{
    QString text = line;
    return text.replace(QLatin1String("(mic):"), QLatin1String(":"));
}

QString ConferMain::incomingAlarmLogLine(const QString& line) const
{
    if (line.startsWith(QLatin1String("INALARM_NEW_PHASE_1: ")))
        return QString(line).replace(QLatin1String(" large gui button"), QLatin1String(" gui button"));
    if (line.startsWith(QLatin1String("INALARM_NEW_PHASE_4: alarm gui button pressed")))
        return QStringLiteral("INALARM_NEW_PHASE_3: alarm gui button pressed");
    return line;
}

void ConferMain::ui_buttonAlarmReleased()
{
    TerminalChannelManager* cm = channelManager();
    TerminalChannel* button = cm ? cm->channelForButton(sender()) : nullptr;
    TerminalMain::ui_buttonAlarmReleased();
    // Known or not, a released alarm button is idle again: an unknown alarm would keep its lamp.
    if (button && cm->containsChannel(button))
        button->setLogicState(ZURV::LogicNone);
}

QString ConferMain::languageRestartQuestion() const
{
    return tr("Для применения новой конфигурации требуется перезапуск интерфейса.");
}
