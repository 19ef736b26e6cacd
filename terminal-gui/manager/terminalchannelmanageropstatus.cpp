// The operator's status, sent to the server with every PING when it changed.
#include "core/p1/terminalp1processor.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatormanager.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiobuttonrx.h"
#include "zurvradioed137buttonrx.h"

using namespace P1Protocol;
using namespace SessionTexts;

namespace {

// Hidden on purpose, not only for want of a shown parent (a page never shown yet).
bool hiddenOnPurpose(const QWidget* widget)
{
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The station shows its receive sub-button, whichever panel page is in front.
bool receiveSubButtonShown(const TerminalChannel* channel)
{
    QWidget* station = qobject_cast<QWidget*>(channel->widget);
    QWidget* rx = nullptr;
    if (auto* radio = qobject_cast<ZURVRadioStation*>(station))
        rx = radio->rxButton();
    else if (auto* ed137 = qobject_cast<ZURVRadioStationEd137*>(station))
        rx = ed137->rxButton();
    return rx && !hiddenOnPurpose(station) && !hiddenOnPurpose(rx);
}

} // namespace

QString currentRoleName;

QString TerminalChannelManager::operatorActivity() const
{
    const QList<TerminalChannel*> all = channelList();
    for (TerminalChannel* channel : all)
        if ((channel->kind == CT_RADIO || channel->kind == CT_ED137 || channel->kind == CT_SIP_RADIO) &&
            channel->logicStatePtt() == ZURV::LogicM && !channel->parentChannel)
            return tr("Передача по радио %1").arg(channel->title(true, true));
    for (TerminalChannel* channel : all) {
        if (channel->kind != CT_SIP || channel->logicState() != ZURV::LogicS || channel->isEavesdrop() ||
            channel->isIntercept())
            continue;
        TerminalChannel* parent = channel->parentChannel;
        if (parent && parent->kind == CT_SIP_RADIO)
            continue;
        QString direction = tr("Исходящий");
        QString preposition = tr("на");
        QString party;
        if (channel->isSessionChannel || parent) {
            preposition = tr("от");
            direction = tr("Входящий");
            if (channel->isSessionChannel && parent) {
                party = parent->title(true, true);
                if (party.isEmpty())
                    party = withoutSip(parent->callerAddress(false, -1, false));
            } else if (channel->isSessionChannel) {
                party = channel->callerAddress(false, -1, false);
            } else {
                party = channel->title(true, true);
                const QString address = withoutSip(parent->callerAddress(false, -1, false));
                if (party.isEmpty())
                    party = address;
                else if (!address.isEmpty() && address.compare(party, Qt::CaseInsensitive) != 0)
                    party = QStringLiteral("%1 (%2)").arg(party, address);
            }
        } else {
            party = channel->title(true, true);
            if (party.isEmpty())
                party = channel->calledAddress(false, -1, true);
        }
        party = withoutSip(party);
        QString kindWord;
        if (channel->alarmCall)
            kindWord = tr(" тревога");
        else if (channel->alarmCallback)
            kindWord = tr(" тревога прослуш");
        else if (channel->indirect)
            kindWord = tr(" косв");
        return tr("%1%2 ГГС %3 %4").arg(direction, kindWord, preposition, party);
    }
    return QString();
}

QString TerminalChannelManager::operatorStatusText() const
{
    const auto element = [](const char* name, const QString& value) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
    };
    QString text;
    if (guiReady) {
        const QString activity = operatorActivity();
        if (!activity.isEmpty())
            text += element("osact", activity);
        QStringList receiving;
        for (TerminalChannel* channel : channelList()) {
            if ((channel->kind != CT_RADIO && channel->kind != CT_ED137) || !channel->rxPreventOff() ||
                channel->logicStateRx() != ZURV::LogicM || !receiveSubButtonShown(channel))
                continue;
            const QString title = channel->title(true, true);
            if (!receiving.contains(title))
                receiving << title;
        }
        if (!receiving.isEmpty())
            text += element("osrloft", receiving.join(QLatin1Char(',')));
        text += element("rlt", currentRoleName);
        text += element("rlst", mainList ? mainList->join(QLatin1Char('|')) : QString());
    }
    if (operatorManager && operatorManager->reportOperator) {
        const QString name = operatorManager->currentId >= 1 ? operatorManager->currentOperatorName().simplified()
                                                                   : QString();
        text += element("opt", name.isEmpty() ? QStringLiteral("-") : name);
    }
    return text;
}

void TerminalChannelManager::sendOperatorStatus()
{
    const QString text = operatorStatusText();
    if (text.compare(lastOperatorStatus, Qt::CaseInsensitive) == 0)
        return;
    if (p1 && p1->sendPing(text))
        lastOperatorStatus = text;
}
