/*
 * Checks the buttons and stations in the GUI container and sets two separate marks on them:
 * invalid for incomplete or contradictory settings, and invalid hardware for channels in a list of
 * faulty ids. markInvalidHardware drives the whole pass and refreshes the resource names first,
 * because validateButton compares called names with them. A channel id of 0 means that no channel
 * is assigned.
 */
#include "terminaleditor.h"

#include "appstate.h"
#include "sipuri.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

#include <QLineEdit>

namespace {

bool showResources()
{
    return featureSettings.value(QStringLiteral("ShowResources")).toBool();
}

// A single SIP address that points at the edited terminal itself under another user part.
bool callsOwnTerminal(const QString& called, const QString& ownAddress, bool comparePort)
{
    const QStringList own = splitSipUri(ownAddress);
    const QStringList target = splitSipUri(called);
    // Needs user, host and port on both sides; an address that splits into fewer parts is not
    // treated as the own terminal.
    if (own.size() < 3 || target.size() < 3 || target.at(0).isEmpty())
        return false;
    // With own parts 100, hostA, 5060 and target parts 200, hostA, 5062 the result is true when
    // ports are ignored and false when they are compared. The same user part gives false.
    return target.at(1) == own.at(1) && (!comparePort || target.at(2) == own.at(2)) && target.at(0) != own.at(0);
}

} // namespace

// Channel ids of a station; in the editor every station is in designer mode, so only the
// sub-channel vectors count.
QList<uint> TerminalEditor::radioStationChannelIds(ZURVRadioStation* station)
{
    QList<uint> ids;
    // Keeps the first occurrence of each id and skips 0, the value for an unused sub-channel.
    auto add = [&ids](uint id) {
        if (id != 0 && !ids.contains(id))
            ids << id;
    };
    if (!station->designerMode()) {
        add(station->activeSubchannelId(true));
        add(station->activeSubchannelIdRx(true, true));
    }
    // Goes through four sub-channels, and a vector that is too short counts as 0. Receive ids 5, 0
    // and transmit ids 5, 7 give the list 5, 7.
    for (int i = 0; i < 4; ++i) {
        add(i < station->rxChannels.size() ? station->rxChannels.at(i) : 0);
        add(i < station->txChannels.size() ? station->txChannels.at(i) : 0);
    }
    return ids;
}

void TerminalEditor::markInvalidHardware(const QList<int>& faultyIds)
{
    // Names are read once per pass, not for each button. Without a database the names from an
    // earlier pass stay in use.
    if (showResources() && db) {
        QString error;
        resourceNames = db->dbGetResourceNames(error);
        routeResourceNames = db->dbGetResourceNames(error, {2, 3});
    }
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>()) {
        validateButton(button);
        button->setInvalidHw(faultyIds.contains(int(button->channelID())));
    }
    for (QWidget* widget : ui->guiContainer->findChildren<QWidget*>()) {
        if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
            validateRadioStation(station);
            bool faulty = false;
            // One faulty sub-channel is enough to mark the whole station.
            for (uint id : radioStationChannelIds(station))
                faulty = faulty || faultyIds.contains(int(id));
            station->setInvalidHw(faulty);
        } else if (auto* station = qobject_cast<ZURVRadioStationGgs*>(widget)) {
            validateRadioStation(station);
            station->setInvalidHw(faultyIds.contains(int(station->channelID())));
        } else if (auto* station = qobject_cast<ZURVRadioStationEd137*>(widget)) {
            validateRadioStation(station);
            station->setInvalidHw(faultyIds.contains(int(station->channelID())));
        }
    }
}

// A button needs a channel in any case. A call button also needs a target outside the own
// terminal, an alarm button an alarm mode and an id that is not negative.
void TerminalEditor::validateButton(ZURVButton* button)
{
    if (!button)
        return;
    const QString called = button->called();
    bool invalid = button->channelID() == 0;
    if (!invalid && !button->isAlarmButton()) {
        // Commas are removed from a copy, so a list such as ",," counts as empty. An empty target
        // is accepted if the button has a circular list.
        invalid = (button->circularList().isEmpty() && QString(called).remove(QLatin1Char(',')).isEmpty()) ||
                  callsOwnTerminal(called, ui->edIPAddress->text(), true);
    } else if (!invalid) {
        invalid = button->alarmMode() == ZURVButton::AlarmModeNone || button->alarmId() < 0;
    }
    if (!invalid && showResources()) {
        const QList<QString> resources = resourceNames.values();
        const QList<QString> agents = agentNames.values();
        // Each part must be a SIP address, a known resource or agent name, or an agent reference;
        // the first part that is none of these makes the button invalid.
        for (const QString& part : called.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool agentRef = false;
            if (part.startsWith(QLatin1String("a:"))) {
                bool number = false;
                const int id = part.mid(2).toInt(&number);
                // For "a:12" the agent id 12 is looked up. The number check matters because "a:x"
                // converts to 0, which could otherwise match an agent.
                agentRef = number && agentNames.contains(id);
            }
            if (!part.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) && !resources.contains(part) &&
                !agents.contains(part) && !agentRef) {
                invalid = true;
                break;
            }
        }
    }
    button->setInvalid(invalid);
}

void TerminalEditor::validateRadioStation(QWidget* widget)
{
    if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
        // A switch of this type needs no channel and is marked valid; otherwise one assigned
        // sub-channel is enough.
        station->setInvalid(!station->bssSwitch() && !station->pttSwitch() &&
                            radioStationChannelIds(station).isEmpty());
    } else if (auto* station = qobject_cast<ZURVRadioStationGgs*>(widget)) {
        // Returns without touching the mark, so a switch keeps the state it had.
        if (station->bssSwitch())
            return;
        // The port is ignored here, unlike for buttons, so another user on the own host is
        // rejected whatever its port.
        station->setInvalid(station->channelID() == 0 || station->called().isEmpty() ||
                            callsOwnTerminal(station->called(), ui->edIPAddress->text(), false));
    } else if (auto* station = qobject_cast<ZURVRadioStationEd137*>(widget)) {
        if (station->bssSwitch())
            return;
        // One address list, receive or transmit, is enough; only a station with both empty is
        // invalid.
        station->setInvalid(station->channelID() == 0 ||
                            (station->rxAddrListIsEmpty() && station->txAddrListIsEmpty()));
    }
}
