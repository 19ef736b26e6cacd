// Call forwarding (refer): the target, the refer group, their file and the REFER command.
#include <QDateTime>
#include <QSettings>
#include <QTimer>
#include <QTextCodec>

#include "core/p1/terminalp1processor.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/sipaddressmatch.h"
#include "core/terminalshared.h"
#include "mainwindow/addresshelpers.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

void TerminalChannelManager::sendRefer(TerminalChannel* call, const QByteArray& target, bool forgetSession)
{
    if (!call)
        return;
    const int zero = target.indexOf('\0');
    const QString to = QString::fromUtf8(zero < 0 ? target : target.left(zero));
    const QString caller = call->callerAddress(false, -1, false);
    if (compareSipAddresses(caller, to, false, false) == 2) {
        log(QStringLiteral("REFER: REFERRER CYCLE -> REJECT!"));
        deactivateChannel(call, 28, false, 0);
        if (p1)
            p1->sendOperatorAction(180, QString(), caller + QStringLiteral(" -> ") + to, 0, 0,
                                            quint64(QDateTime::currentMSecsSinceEpoch()));
    } else {
        const uint session = channelSessionId(call, true, false);
        if (p1) {
            P1ControlChannel value;
            value.forwardAddr = target;
            p1->sendControlChannel(p1->nextCommandId(), session, SP_REFER, value);
        }
        if (forgetSession) {
            unregisterPendingCommands(call);
            removeSession(session);
        }
    }
    voiceEventTimer->start();
}

void TerminalChannelManager::setReferChannel(TerminalChannel* target)
{
    referChannel = target;
    referName = target ? target->title(true, true) : QString();
    referAddress = target ? ResourceDirectory::withSipScheme(target->calledAddress(false, -1, true)) : QString();
    sendReferId(referAddress, QString());
    saveReferState();
    emit referChannelChanged(referChannel);
}

void TerminalChannelManager::setReferState(const QString& text)
{
    if (text.isEmpty()) {
        referAddress.clear();
        referName.clear();
    } else {
        const int bar = text.indexOf(QLatin1Char('|'));
        referName = bar < 0 ? QString() : text.left(bar);
        referAddress = ResourceDirectory::withSipScheme(bar < 0 ? text : text.mid(bar + 1));
    }
    if (!referAddress.isEmpty() && referName.isEmpty())
        referName = callDisplayName(text, true);
    sendReferId(referAddress, QString());
    saveReferState();
    emit referChannelChanged(referName);
}

void TerminalChannelManager::saveReferState()
{
    if (referStateFilePath.isEmpty())
        return;
    QSettings file(referStateFilePath, QSettings::IniFormat);
    file.setIniCodec(QTextCodec::codecForName("UTF-8"));
    file.clear();
    file.beginGroup(QStringLiteral("Refer"));
    file.setValue(QStringLiteral("Name"), referName);
    file.setValue(QStringLiteral("To"), referAddress);
    file.setValue(QStringLiteral("Chan"), referChannel ? referChannel->buttonID() : QString());
    file.setValue(QStringLiteral("Mode"), referGroup.isEmpty() ? 0 : 1);
    file.endGroup();
    file.beginGroup(QStringLiteral("ReferGroup"));
    for (TerminalChannel* member : qAsConst(referGroup))
        file.setValue(member->buttonID(), member->calledAddress(false, -1, true));
    file.endGroup();
    file.beginGroup(QStringLiteral("ReferBackup"));
    file.setValue(QStringLiteral("Name"), referBackupName);
    // A held backup of "no forwarding" stays "-": written empty it would read back as no backup,
    // and the restore after a restart would keep the forced forwarding.
    file.setValue(QStringLiteral("To"), referBackupAddress);
    file.setValue(QStringLiteral("Mode"), referBackupGroup.isEmpty() ? 0 : 1);
    file.endGroup();
    file.beginGroup(QStringLiteral("ReferGroupBackup"));
    for (const QString& id : qAsConst(referBackupGroup)) {
        const QList<TerminalChannel*> found = channelsByButtonId({id}, false);
        file.setValue(id, found.isEmpty() ? QString() : found.first()->calledAddress(false, -1, true));
    }
    file.endGroup();
    file.sync();
}

void TerminalChannelManager::loadReferState()
{
    if (referStateFilePath.isEmpty())
        return;
    QSettings file(referStateFilePath, QSettings::IniFormat);
    file.setIniCodec(QTextCodec::codecForName("UTF-8"));
    referName = file.value(QStringLiteral("Refer/Name")).toString();
    referAddress = file.value(QStringLiteral("Refer/To")).toString();
    file.beginGroup(QStringLiteral("ReferGroup"));
    for (const QString& key : file.childKeys())
        for (TerminalChannel* c : channelsByButtonId({key}, false))
            if (!referGroup.contains(c))
                referGroup << c;
    file.endGroup();
    referBackupName = file.value(QStringLiteral("ReferBackup/Name")).toString();
    referBackupAddress = file.value(QStringLiteral("ReferBackup/To")).toString();
    file.beginGroup(QStringLiteral("ReferGroupBackup"));
    for (const QString& key : file.childKeys())
        if (!channelsByButtonId({key}, false).isEmpty() && !referBackupGroup.contains(key))
            referBackupGroup << key;
    file.endGroup();
    if (referAddress.isEmpty())
        return;
    for (TerminalChannel* member : qAsConst(referGroup))
        member->setReferMark(true);
    setReferState(referName + QLatin1Char('|') + referAddress);
}

void TerminalChannelManager::on_channelReferStatusChanged(QString referAddr, bool refOwner, bool refCompleted,
                                                          bool refCompletedOk)
{
    TerminalChannel* channel = senderChannel();
    if (!channel || !channel->widget)
        return;
    if (refCompleted && !refCompletedOk) {
        channel->setButtonDisplayName(QString(), true);
        if (refOwner)
            playAcousticSignal(2, false);
        return;
    }
    log(QStringLiteral("searchref: SRC cld=%1 clr=%2 btn=%3 ref=%4")
            .arg(channel->calledAddress(false, -1, true), channel->callerAddress(false, -1, false),
                 channel->title(true, true), referAddr));
    QString name = referAddr;
    if (!name.isEmpty()) {
        const QString display = callDisplayName(name, true);
        if (!display.isEmpty())
            name = display;
    }
    if (name.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        name = name.mid(4);
    const int at = name.indexOf(QLatin1Char('@'));
    if (at > 0)
        name = name.left(at);
    channel->setButtonDisplayName(name, refCompleted);
}

void TerminalChannelManager::on_channelReferrerChanged(QString referrer)
{
    auto* channel = qobject_cast<TerminalChannel*>(sender());
    if (!channel || !channel->widget)
        return;
    log(QStringLiteral("searchref: SRC cld=%1 clr=%2 btn=%3 ref=%4")
            .arg(channel->calledAddress(false, -1, true), channel->callerAddress(false, 0, false),
                 channel->title(false, false), referrer));
    QString text = referrer;
    if (!text.isEmpty()) {
        const QString name = callDisplayName(stripCallModePrefix(text), true);
        if (!name.isEmpty())
            text = name;
    }
    text = normalizeSipPrefix(text, false);
    const int at = text.indexOf(QLatin1Char('@'));
    if (at > 0)
        text.truncate(at);
    channel->setButtonDisplayName(text, true);
}
