// Calls and alarms as the conference position handles them: the end of a call, the incoming
// alarm, indirect calls in the queue panel (shape, ring signal and mute, joining a conference),
// the call the hang-up key names and the dialer's keys on the "#" page.
#include "mainwindow/confermain.h"
#include "core/dialoghelpers.h"

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/sipaddresses.h"
#include "core/statustexts.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselector.h"
#include "dialer/dialer.h"
#include "mainwindow/confermainform.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "zurvbutton.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

namespace {

// Calls back when its object is shown or hidden, also inside a hidden parent.
class VisibilityWatch : public QObject
{
public:
    VisibilityWatch(QObject* parent, std::function<void(bool)> changed)
        : QObject(parent)
        , m_changed(std::move(changed))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_changed(event->type() == QEvent::ShowToParent);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_changed;
};

} // namespace

void ConferMain::connectConferenceCalls()
{
    // The conference position has its own rules for these; the terminal window's stay unused.
    TerminalChannelManager* cm = channelManager();
    using TCM = TerminalChannelManager;
    disconnect(cm, &TCM::channelLogicStateChanged, this, &TerminalMain::chanManagerChannelLogicStateChanged);
    connect(cm, &TCM::channelLogicStateChanged, this, &ConferMain::chanManagerChannelLogicStateChanged);
    disconnect(cm, &TCM::incomingAlarmCall, this, &TerminalMain::chanManagerIncomingAlarmCall);
    connect(cm, &TCM::incomingAlarmCall, this, &ConferMain::chanManagerIncomingAlarmCall);
    // The top strip shown for an incoming alarm goes again with the alarm page.
    connect(conferForm()->wToolbars, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == 2 || !m_alarmStripShown)
            return;
        m_alarmStripShown = false;
        conferForm()->wToolbars->hide();
        conferForm()->widgetToolbarTop->hide();
    });
    // The incoming alarm's own button sits in the right column, which this window keeps hidden:
    // while the button is up the column is too, or the alarm could not be answered or called back.
    conferForm()->btAlarmIn->installEventFilter(new VisibilityWatch(this, [this](bool shown) {
        QWidget* column = conferForm()->widgetToolbarRight;
        if (shown && !column->isVisibleTo(this)) {
            m_alarmColumnShown = true;
            column->show();
        } else if (!shown && m_alarmColumnShown) {
            m_alarmColumnShown = false;
            column->hide();
        }
    }));
    // Beside the terminal window's handlers, which store the selector's choice.
    if (auto* selector = findChild<cdeviceselector*>()) {
        connect(selector, &cdeviceselector::IncomingVoiceEventChanged, this, &ConferMain::indirectRingSignalChanged);
        connect(selector, &cdeviceselector::MuteIncomingChanged, this, &ConferMain::indirectRingMuteChanged);
    }
}

namespace {

const QString indirectCallButtonId = QStringLiteral("{INDIRECT_CALL_BUTTON}");

// The temporary channel the device selector edits for the indirect calls.
bool isIndirectSettingsChannel(const TerminalChannel* channel)
{
    return channel && channel->property("temporaryChannel").toBool() && channel->buttonID() == indirectCallButtonId;
}

} // namespace

void ConferMain::indirectRingSignalChanged(TerminalChannel* channel, int previous)
{
    Q_UNUSED(previous)
    if (!isIndirectSettingsChannel(channel))
        return;
    const TerminalChannel* source = channel;
    while (source->isSessionChannel && source->parentChannel)
        source = source->parentChannel;
    for (TerminalChannel* ringing : channelManager()->alertingChannels(false))
        if (ringing->buttonID() == indirectCallButtonId)
            ringing->incomingVoiceEvent = source->incomingVoiceEvent;
}

void ConferMain::indirectRingMuteChanged(TerminalChannel* channel)
{
    if (!isIndirectSettingsChannel(channel))
        return;
    for (TerminalChannel* ringing : channelManager()->alertingChannels(false))
        if (ringing->buttonID() == indirectCallButtonId && ringing != channel) {
            ringing->setMuteIncomingCall(channel->muteIncomingCall());
            channelManager()->saveMuteIncoming(ringing);
        }
}

int ConferMain::callEndResult(const TerminalChannel* channel, ZURV::ButtonLogicState previous)
{
    const int cause = channel->lastStatus.cause;
    if (channel->isSessionChannel) {
        if (channel->answered)
            return 1;
        if (previous == ZURV::LogicWSA)
            return 3;
        return cause != 0 && cause != 16 ? 9 : 2;
    }
    if (channel->parentChannel)
        return 0;
    if (channel->answered)
        return 4;
    if (previous == ZURV::LogicWSA || previous == ZURV::LogicWSD)
        return cause == 19 ? 6 : 5;
    return 5;
}

void ConferMain::chanManagerChannelLogicStateChanged(TerminalChannel* channel, ZURV::ButtonLogicState state,
                                                     ZURV::ButtonLogicState previous)
{
    if (!channel)
        return;
    TerminalChannelManager* cm = channelManager();
    writeLog(QStringLiteral("chanManagerChannelLogicStateChanged(%1->%2) '%3' %4->%5")
                 .arg(logicStateShortName(previous, false), logicStateShortName(state, false),
                      channel->title(true, false).simplified(), channel->callerAddress(false, -1, false),
                      channel->calledAddress(false, -1, true)),
             8);
    noteCallState(channel, state, previous);
    if (state == ZURV::LogicWSA)
        QTimer::singleShot(100, this, &TerminalMain::updateTransfer);
    if (state == ZURV::LogicNone || state == ZURV::LogicS) {
        updateHold();
        QTimer::singleShot(100, this, &TerminalMain::updateTransfer);
    }
    if (state == ZURV::LogicNone) {
        // A button that showed an answered incoming call: that call has its own record.
        const bool answeredIncoming = takeCallEndNotes(channel);
        const int result = callEndResult(channel, previous);
        const QString caller = channel->callerAddress(false, -1, false);
        const QString called = channel->calledAddress(false, -1, true);
        if (channel->isSessionChannel) {
            writeLog(QStringLiteral("Incoming call result: ") + ::callResultName(result, false), 8);
            // Taken at another position: nothing to count, nothing to remember.
            if (!(result == 3 && channel->lastStatus.cause == 26)) {
                const bool missed = (result == 3 && generalSettings.MissedDuplexIndication) ||
                                    (generalSettings.MissedSimplexIndication && channel->isSimplex());
                const bool rejected = generalSettings.RejInd && result == 9;
                if (missed)
                    channel->incrementMissedCalls();
                if (rejected)
                    channel->incrementRejectedCalls();
                if (channel->indirect) {
                    addCallHistory(channel, result, cm->callDisplayName(caller, true), true);
                    Ui_ConferMain* ui = conferForm();
                    if (missed) {
                        setPropertyAndPolish(ui->btIndirect, "missedcalls", true);
                        if (generalSettings.MissedIndicationTimeout > 0)
                            missedCallsIndicationTimer()->start(generalSettings.MissedIndicationTimeout);
                    }
                    if (rejected) {
                        setPropertyAndPolish(ui->btIndirect, "rejectedcalls", true);
                        if (generalSettings.RejIndTO > 0)
                            rejectedCallsIndicationTimer()->start(generalSettings.RejIndTO);
                    }
                } else if (TerminalChannel* parent = channel->parentChannel) {
                    addCallHistory(channel, result, parent->title(true, false).simplified(), false);
                }
            }
        } else if (result != 0 && !answeredIncoming) {
            writeLog(QStringLiteral("Outgoing call result: ") + ::callResultName(result, false), 8);
            QString title = channel->title(true, false).simplified();
            if (title.isEmpty() && channel->indirect)
                title = cm->addressDisplayName(caller, called, true);
            addCallHistory(channel, result, title, channel->indirect);
        }
        if (channel->indirect)
            cm->clearRadioToTelSingle(channel);
        forgetCallStart(channel);
    }
    // A member whose call has ended or failed leaves its conference: a failed call keeps its
    // error on its button but is no running member.
    if ((state == ZURV::LogicNone || state == ZURV::LogicErr) && channel->conferenceId() > 0)
        ConferenceManager::instance()->setConferenceChannels(channel->conferenceId(), {channel},
                                                             ConferenceManager::RemoveChannels);
    refreshConferenceRow(channel);
    hangupAnswerUpdateTimer()->start(100);
}

void ConferMain::updateGlobalHangupInfo()
{
    QPushButton* key = m_form->btGlobalHangup;
    TerminalChannelManager* cm = channelManager();
    // The call in session, else the first call of the queue the hang-up reaches, ringing or
    // answered, as shown on its channel.
    TerminalChannel* call = cm ? cm->firstCallInSession(true) : nullptr;
    TerminalChannel* queued = call || !cm ? nullptr : cm->firstQueuedCall();
    if (queued)
        call = queued->parentChannel ? queued->parentChannel : queued;
    if (!call) {
        key->setText(tr("Отбой"));
        return;
    }
    QString name = call->title(true, true);
    if (name.isEmpty()) {
        const QString address = queued ? queued->callerAddress(false, -1, false) : call->calledAddress(false, -1, true);
        name = cm->callDisplayName(address, true);
        // The directories' answer of the address itself names nobody.
        if (name == normalizeSipPrefix(address, false))
            name.clear();
        if (name.isEmpty())
            name = address.split(QRegularExpression(QStringLiteral("sip:|@"))).value(1);
    }
    key->setText(normalizeSipPrefix(name, false).simplified());
}

QString ConferMain::incomingAlarmText(const QString& callerName, const QString& alarmName)
{
    return tr("ТРЕВОГА!%1%2")
        .arg(callerName.isEmpty() ? QString() : QLatin1Char('\n') + normalizeSipPrefix(callerName, false),
             alarmName.isEmpty() ? QStringLiteral("  ") : QLatin1Char('\n') + alarmName);
}

void ConferMain::chanManagerIncomingAlarmCall(TerminalChannel* incomingChannel, QString srcName)
{
    // The terminal window's handling (other alarms ended, button properties, page, flashing);
    // the text names the caller first.
    TerminalMain::chanManagerIncomingAlarmCall(incomingChannel, srcName);
    if (!incomingChannel)
        return;
    Ui_ConferMain* ui = conferForm();
    const QString address = incomingChannel->callerAddress(false, -1, false);
    QString caller = srcName.simplified();
    // An empty address would match any channel without one.
    if (caller.isEmpty() && !address.isEmpty())
        caller = channelManager()->addressDisplayName(address, QString(), false);
    const SaoAlarm* alarm = alarmList() ? alarmList()->alarm(ui->btAlarmIn->property("alarmId").toInt()) : nullptr;
    const QString text = incomingAlarmText(caller, alarm ? alarm->alarmName : QString());
    // The right column's key is 80 px wide: its lines are fitted there and whole in the tool tip.
    showButtonLines(ui->btAlarmIn, text, QSize(74, 58));
    ui->btAlarmInLarge->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("  ")));
    // This window keeps its top strip hidden; the alarm must still be seen and answered.
    if (ui->wToolbars->currentIndex() == 2 && !ui->widgetToolbarTop->isVisibleTo(this)) {
        m_alarmStripShown = true;
        ui->widgetToolbarTop->show();
        ui->wToolbars->show();
    }
}

void ConferMain::shapeQueueButton(ZURVButton* button)
{
    button->setConferenceMode(true);
    button->setFixedHeight(46);
    button->setFixedWidth(qMax(0, conferForm()->queueScrollArea->width() - 5));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConferMain::hideJoiningIndirectCall(TerminalChannel* channel)
{
    // Only indirect calls' buttons wait in the queue panel (the call itself is shown on them).
    auto* widget = channel ? qobject_cast<QWidget*>(channel->widget) : nullptr;
    if (!widget || !channel->indirect || !conferForm()->queueScrollArea->isAncestorOf(widget))
        return;
    if (widget->isVisibleTo(this)) {
        widget->hide();
        updateQueueEmptyLabel();
    }
}

void ConferMain::openDialerKeysOn(QWidget* page)
{
    Dialer* d = dialer();
    if (!d || !page || !page->isAncestorOf(d) || d->currentPage() != Dialer::PageQueue)
        return;
    // Indirect calls wait in the window's own queue panel; the dialer's queue page would leave
    // its keys hidden and disabled here.
    if (auto* open = d->findChild<QPushButton*>(QStringLiteral("btOpenDialer")))
        open->click();
}
