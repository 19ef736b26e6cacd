// Toolbar indications computed from the position's calls: hold, transfer, hang-up and answer,
// and the flashing indirect-call button with the caller's name over it.
#include "mainwindow/terminalmain.h"
#include "core/dialoghelpers.h"

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "dialer/dialer.h"
#include "dialer/callhistorystore.h"
#include "core/generalsettings.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "mainwindow/addresshelpers.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

#include <QIcon>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include "zurvlogicstate.h"

namespace {

bool onToolbar(const QPushButton* button)
{
    return button->property("tbvis").toBool();
}

} // namespace

QLabel* TerminalMain::indirectCallLabel() const
{
    return ui->btIndirect->findChild<QLabel*>(QStringLiteral("indAddr"));
}

void TerminalMain::updateHold()
{
    if (m_chanManager && onToolbar(ui->btHold))
        setPropertyAndPolish(ui->btHold, "isActive", m_chanManager->holdCurrentCall(true));
}

void TerminalMain::updateTransfer()
{
    if (!m_chanManager || !onToolbar(ui->btTransfer))
        return;
    const bool any = !m_chanManager->transferCandidates(true).isEmpty();
    setPropertyAndPolish(ui->btTransfer, "isActive", any);
    if (!any)
        ui->btTransfer->setChecked(false);
}

void TerminalMain::updateGlobalHangupAndAnswer()
{
    if (!m_chanManager)
        return;
    const QHash<uint, int> counts = m_chanManager->callStateCounts();
    auto sum = [&counts](std::initializer_list<uint> keys) {
        int total = 0;
        for (uint key : keys)
            total += counts.value(key);
        return total;
    };
    const bool hangup = sum({3, 2, 4, 11, 5}) > 0;
    setPropertyAndPolish(ui->btGlobalHangup, "hasSessions", hangup);
    setPropertyAndPolish(ui->btGlobalHangupAlarm, "hasSessions", hangup);
    setPropertyAndPolish(ui->btGlobalAnswer, "hasSessions", sum({9, 8}) > 0);
    setPropertyAndPolish(ui->btIndirect, "hasIncomingActive", counts.value(10) > 0);
    setPropertyAndPolish(ui->btIndirect, "hasIncomingNew", counts.value(9) > 0);
    if (counts.value(9) > 0) {
        if (m_indirectAlertTimer->isActive())
            return;
        m_indirectAlertTimer->start();
    } else {
        m_indirectAlertTimer->stop();
    }
    incomingIndirectCallAlertTimer();
}

void TerminalMain::incomingIndirectCallAlertTimer()
{
    if (ui->btIndirect->property("hasIncomingNew").toBool())
        setPropertyAndPolish(ui->btIndirect, "alertOn", !ui->btIndirect->property("alertOn").toBool());
    else
        setPropertyAndPolish(ui->btIndirect, "alertOn", false);
    QLabel* label = indirectCallLabel();
    if (!label)
        return;
    if (!m_indirectAlertTimer->isActive()) {
        label->clear();
        label->setProperty("fullText", QString());
        updateIndirectDisplayName();
        setPropertyAndPolish(label, "hasText", false);
        return;
    }
    QString name;
    if (m_chanManager)
        if (TerminalChannel* waiting = m_chanManager->findIncomingIndirectCall(true, nullptr))
            if (waiting->parentChannel)
                name = indirectCallTitle(waiting->parentChannel);
    if (label->property("fullText").toString() != name) {
        label->setText(name);
        label->setProperty("fullText", name);
        updateIndirectDisplayName();
        setPropertyAndPolish(label, "hasText", !name.isEmpty());
    }
}

void TerminalMain::updateIndirectDisplayName()
{
    QLabel* label = indirectCallLabel();
    if (!label)
        return;
    QPushButton* button = ui->btIndirect;
    // The caller's name takes a strip along the bottom; the icon shrinks into the space above
    // it, so neither covers the other (the conference window's too, rather than a band across the
    // middle of the key over its icon).
    if (!button->property("fullIconSize").isValid())
        button->setProperty("fullIconSize", button->iconSize());
    const QSize full = button->property("fullIconSize").toSize();
    const QString name = label->property("fullText").toString();
    const int w = button->width();
    const int h = button->height();
    const int strip = 18;
    if (name.isEmpty()) {
        button->setIconSize(full);
        label->setGeometry(QRect(2, h - strip - 1, qMax(0, w - 4), strip));
        return;
    }
    const int side = qMax(8, qMin(full.height(), h - 2 * strip - 4));
    button->setIconSize(QSize(side, side));
    // Clear of the queue count in the lower left corner.
    QRect rect(16, h - strip - 1, qMax(0, w - 18), strip);
    // The rest position: the pressed look adds its pixel to it (updateToolbarButtonIndicators).
    label->setProperty("poszero", rect.topLeft());
    if (button->isDown())
        rect.translate(1, 1);
    label->setGeometry(rect);
    showFittedName(label, name, strip - 2);
}

void TerminalMain::dialerQueueChanged(int queueSize)
{
    auto* label = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indCnt"));
    if (!label)
        return;
    const QString size = QString::number(queueSize);
    label->resize(13 * size.size(), label->height());
    label->setText(queueSize >= 1 ? size : QString());
    setPropertyAndPolish(label, "hasText", size);
}

void TerminalMain::chanManagerChannelLogicStateChanged(TerminalChannel* channel, ZURV::ButtonLogicState state,
                                                       ZURV::ButtonLogicState previous)
{
    if (!channel)
        return;
    writeLog(QStringLiteral("chanManagerChannelLogicStateChanged(%1->%2) '%3' %4->%5")
                 .arg(logicStateShortName(previous), logicStateShortName(state), channel->title(true, true),
                      channel->callerAddress(false, -1, false), channel->calledAddress(false, -1, true)),
             8);
    const bool alarmButton = channel->kind == 3 && channel->hasAlarmMode() && !channel->isSessionChannel;
    if (channel->alarmCallback) {
        // Filed as what it was here: the call-back this position made, or the one it answered.
        noteCallState(channel, state, previous);
        if (state == ZURV::LogicNone)
            addAlarmCallbackHistory(channel, previous);
        return;
    }
    if (alarmButton || channel->alarmCall)
        return;
    noteCallState(channel, state, previous);
    if (state != ZURV::LogicNone && state != ZURV::LogicS) {
        if (state == ZURV::LogicWSA)
            QTimer::singleShot(100, this, &TerminalMain::updateTransfer);
    } else {
        updateHold();
        QTimer::singleShot(100, this, &TerminalMain::updateTransfer);
    }
    if (state == ZURV::LogicNone) {
        bool wasInSession = false;
        const bool answeredIncoming = takeCallEndNotes(channel, &wasInSession);
        const int cause = channel->lastStatus.cause;
        if (channel->isSessionChannel) {
            const int result = incomingCallResult(wasInSession, previous, cause);
            writeLog(QStringLiteral("Incoming call result: ") + callResultName(result), 8);
            bool missed = false;
            bool rejected = false;
            if (result == 3 && cause != 26 &&
                (generalSettings.MissedDuplexIndication || (generalSettings.MissedSimplexIndication && channel->isSimplex()))) {
                channel->incrementMissedCalls();
                missed = true;
            } else if (generalSettings.RejInd && result == 9) {
                channel->incrementRejectedCalls();
                rejected = true;
            }
            TerminalChannel* parent = channel->parentChannel;
            if (channel->indirect || !parent) {
                addCallHistory(channel, result,
                               parent ? parent->title(true, false)
                                      : m_chanManager->incomingCallerDisplayName(channel, false),
                               true);
                if (missed) {
                    setPropertyAndPolish(ui->btIndirect, "missedcalls", true);
                    if (generalSettings.MissedIndicationTimeout > 0)
                        m_missedCallsTimer->start(generalSettings.MissedIndicationTimeout);
                }
                if (rejected) {
                    setPropertyAndPolish(ui->btIndirect, "rejectedcalls", true);
                    if (generalSettings.RejIndTO > 0)
                        m_rejectedCallsTimer->start(generalSettings.RejIndTO);
                }
                // A radio patched to this one call is free again.
                m_chanManager->clearRadioToTelSingle(channel);
            } else {
                addCallHistory(channel, result, parent->title(true, false), false);
            }
        } else if (!channel->parentChannel && !answeredIncoming && !channel->property("showsAlarmCallback").toBool()) {
            // The key that shows an answered call-back is no call of its own: the call-back is filed.
            const int result = outgoingCallResult(wasInSession, previous, cause);
            writeLog(QStringLiteral("Outgoing call result: ") + callResultName(result), 8);
            QString title = channel->title(true, false);
            if (title.isEmpty() && channel->indirect)
                title = m_chanManager->callDisplayName(channel->calledAddress(false, -1, false), false);
            addCallHistory(channel, result, title, channel->indirect);
            if (channel->indirect)
                m_chanManager->clearRadioToTelSingle(channel);
        }
        m_callStartMs.remove(channel);
    }
    // A member leaves its conference once its call has ended, not at every state change on the
    // way (ringing, answer): removing it then would drop a call as soon as it joined.
    if (state == ZURV::LogicNone && channel->conferenceId() > 0)
        ConferenceManager::instance()->setConferenceChannels(channel->conferenceId(), {channel},
                                                             ConferenceManager::RemoveChannels);
    if (m_confRoom)
        m_confRoom->updateChannelState(channel);
    m_hangupAnswerTimer->start(100);
}

void TerminalMain::noteCallState(TerminalChannel* channel, ZURV::ButtonLogicState state,
                                 ZURV::ButtonLogicState previous)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (state == ZURV::LogicWSA && (previous == ZURV::LogicNone || !m_callStartMs.contains(channel)))
        m_callStartMs.insert(channel, now);
    if (state == ZURV::LogicS) {
        if (!m_wasInSession.contains(channel))
            m_callStartMs.insert(channel, now);
        m_wasInSession.insert(channel);
        if (channel->isSessionChannel && channel->parentChannel && !channel->indirect)
            m_answeredOn.insert(channel->parentChannel);
    }
}

bool TerminalMain::takeCallEndNotes(TerminalChannel* channel, bool* wasInSession)
{
    const bool inSession = m_wasInSession.remove(channel);
    if (wasInSession)
        *wasInSession = inSession;
    return m_answeredOn.remove(channel);
}

// The URI parameters of an address (";name=value" pairs), kept with a history record.
static QString partyParameters(const QString& address)
{
    const int at = address.indexOf(QLatin1Char(';'));
    return at < 0 ? QString() : address.mid(at);
}

int TerminalMain::incomingCallResult(bool wasInSession, ZURV::ButtonLogicState previous, int cause)
{
    return wasInSession ? 1 : previous == ZURV::LogicWSA ? 3 : (cause == 0 || cause == 16) ? 2 : 9;
}

int TerminalMain::outgoingCallResult(bool wasInSession, ZURV::ButtonLogicState previous, int cause)
{
    return wasInSession ? 4 : ((previous == ZURV::LogicWSA || previous == ZURV::LogicWSD) && cause == 19) ? 6 : 5;
}

void TerminalMain::addAlarmCallbackHistory(TerminalChannel* channel, ZURV::ButtonLogicState previous)
{
    bool wasInSession = false;
    takeCallEndNotes(channel, &wasInSession);
    const int cause = channel->lastStatus.cause;
    if (channel->isSessionChannel)
        addCallHistory(channel, incomingCallResult(wasInSession, previous, cause),
                       m_chanManager->incomingCallerDisplayName(channel, false), true);
    else
        addCallHistory(channel, outgoingCallResult(wasInSession, previous, cause),
                       m_chanManager->callDisplayName(channel->calledAddress(false, -1, false), false), true);
}

void TerminalMain::addCallHistory(TerminalChannel* channel, int result, const QString& title, bool dynamic)
{
    const qint64 startMs = m_callStartMs.take(channel);
    if (!m_dialer)
        return;
    const QString caller = channel->callerAddress(false, -1, false);
    const QString called = channel->calledAddress(false, -1, false);
    m_dialer->addHistoryItem(quint8(result), caller, called, title, dynamic ? 1 : 0, channel->isSimplex() ? 1 : 0,
                             partyParameters(caller), partyParameters(called),
                             startMs > 0 ? QDateTime::fromMSecsSinceEpoch(startMs) : QDateTime());
    if (m_confRoom)
        m_confRoom->addHistoryItem();
}

QString TerminalMain::callResultName(int result)
{
    switch (result) {
    case 1:
    case 4:
        return QStringLiteral("Answered");
    case 2:
    case 5:
    case 9:
        return QStringLiteral("Rejected");
    case 3:
    case 6:
        return QStringLiteral("Missed");
    default:
        return QString::number(result);
    }
}

void TerminalMain::updateGlobalHangupInfo()
{
    const QString fallback = tr("Отбой");
    TerminalChannel* call = m_chanManager ? m_chanManager->firstCallInSession(true) : nullptr;
    bool incoming = false;
    if (!call && m_chanManager) {
        for (TerminalChannel* queued : qAsConst(m_chanManager->indirectCalls)) {
            TerminalChannel* shown = queued->parentChannel;
            if (queued->logicState() == ZURV::LogicS && queued->answered && shown && shown->kind != 6) {
                call = shown;
                incoming = true;
                break;
            }
        }
    }
    if (!call) {
        ui->btGlobalHangup->setText(fallback);
        return;
    }
    QString name = call->title(true, true);
    if (name.isEmpty()) {
        const QString address = stripCallModePrefix(
            incoming ? call->callerAddress(false, -1, false) : call->calledAddress(false, -1, true), true);
        name = m_chanManager->callDisplayName(address, true);
        if (name == normalizeSipPrefix(address, false))
            name.clear();
        if (name.isEmpty()) {
            QStringList parts = address.split(QRegularExpression(QStringLiteral("sip:|@"),
                                                                 QRegularExpression::CaseInsensitiveOption));
            parts << QString() << QString();
            name = parts.at(1);
        }
    }
    ui->btGlobalHangup->setText(normalizeSipPrefix(name, false).simplified());
}

void TerminalMain::updateGlobalVexaFunctions()
{
    if (!m_chanManager)
        return;
    // The connected headsets, as the dual-headset mode takes them.
    const int headsets = m_chanManager->activeHeadsetDevices().size();
    // A split pair is two headset halves whose signalling is up: an unplugged device keeps its
    // session, in logic state 3, with its signalling Down.
    const bool split = m_chanManager->stereoHeadsetSecondChannel() != nullptr;
    const QList<QPair<QPushButton*, bool>> conditions = {
        {ui->btGlobalHandset, m_chanManager->connectedHandsetChannel() != nullptr},
        {ui->btGlobalHeadset, m_chanManager->headsetChannel() != nullptr},
        {ui->btSplit, split},
        {ui->btDualHeadset, headsets >= 2}};
    for (const auto& condition : conditions) {
        if (!onToolbar(condition.first))
            continue;
        setPropertyAndPolish(condition.first, "isActive", condition.second);
        if (!condition.second)
            condition.first->setChecked(false);
    }
}

void TerminalMain::updateToolbarButtonsState()
{
    if (!m_chanManager)
        return;
    bool anyOn = false;
    for (const CAcousticVoice& voice : qAsConst(m_chanManager->acousticSignals))
        if ((voice.eventId == 6 || (voice.eventId >= 12 && voice.eventId <= 25)) && !voice.muted)
            anyOn = true;
    const bool blocked = ui->btIncomingMute->blockSignals(true);
    ui->btIncomingMute->setChecked(!anyOn);
    ui->btIncomingMute->blockSignals(blocked);
    ui->btIncomingMute->setIcon(QIcon(QStringLiteral(":/images/incoming_call_mute_%1.png")
                                          .arg(anyOn ? QStringLiteral("off") : QStringLiteral("on"))));
}
