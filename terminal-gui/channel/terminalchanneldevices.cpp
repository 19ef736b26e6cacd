#include "channel/terminalchannel.h"

#include <algorithm>

#include "zurvbutton.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttontx.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "manager/logtexts.h"

using namespace P1Protocol;

// ---- devices ------------------------------------------------------------------------------------

int TerminalChannel::vexaListener() const
{
    return hasWidgetOfKind() ? widget->property("vexaListener").toInt() : ownVexaListener;
}

void TerminalChannel::setVexaListener(int id)
{
    const int previous = ownVexaListener;
    ownVexaListener = id;
    if (hasWidgetOfKind()) {
        const int old = widget->property("vexaListener").toInt();
        widget->setProperty("vexaListener", id);
        emit listenerAssignmentChanged(P1CID(old), P1CID(widget->property("vexaListener").toInt()));
        return;
    }
    emit listenerAssignmentChanged(P1CID(previous), P1CID(id));
}

int TerminalChannel::vexaTalker() const
{
    return hasWidgetOfKind() ? widget->property("vexaTalker").toInt() : ownVexaTalker;
}

void TerminalChannel::setVexaTalker(int id)
{
    const int previous = ownVexaTalker;
    ownVexaTalker = id;
    int old = previous;
    int now = id;
    if (hasWidgetOfKind()) {
        old = widget->property("vexaTalker").toInt();
        widget->setProperty("vexaTalker", id);
        now = widget->property("vexaTalker").toInt();
    }
    if (old != now)
        emit talkerAssignmentChanged(P1CID(old), P1CID(now));
}

int TerminalChannel::vexaPtt() const
{
    return hasWidgetOfKind() ? widget->property("vexaPtt").toInt() : ownVexaPtt;
}

void TerminalChannel::setVexaPtt(int id)
{
    ownVexaPtt = id;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPtt", id);
}

QStringList TerminalChannel::vexaPttList() const
{
    return hasWidgetOfKind() ? widget->property("vexaPttList").toStringList() : ownVexaPttList;
}

void TerminalChannel::setVexaPttList(const QStringList& list)
{
    ownVexaPttList = list;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPttList", list);
}

QString TerminalChannel::vexaPttButtonList() const
{
    return hasWidgetOfKind() ? widget->property("vexaPttButtonList").toString() : ownVexaPttButtonList;
}

void TerminalChannel::setVexaPttButtonList(const QString& text)
{
    ownVexaPttButtonList = text;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPttButtonList", text);
}

void TerminalChannel::setVexaPttButtonList(uint deviceId, const QVector<uchar>& buttons)
{
    if (auto* b = button())
        b->setVexaPttButtonList(deviceId, buttons);
    else if (auto* core = stationCore())
        core->setVexaPttButtonList(deviceId, buttons);
}

QMultiMap<uint, uchar> TerminalChannel::vexaPttButtons() const
{
    if (auto* b = button())
        return b->vexaPttButtons();
    if (auto* core = stationCore())
        return core->vexaPttButtons();
    return {};
}

int TerminalChannel::pttPriority() const
{
    auto* core = stationCore();
    return core ? core->pttPriority() : -1;
}

double TerminalChannel::vexaPlayVolume() const
{
    return hasWidgetOfKind() ? widget->property("vexaPlayVolume").toDouble() : 0.0;
}

double TerminalChannel::vexaTalkVolume() const
{
    return hasWidgetOfKind() ? widget->property("vexaTalkVolume").toDouble() : 0.0;
}

void TerminalChannel::setVexaChannelsInfo(const QMap<int, QString>& info)
{
    if (auto* b = button())
        b->setVexaChannelsInfo(info);
    else if (auto* core = stationCore())
        core->setVexaChannelsInfo(info);
}

void TerminalChannel::setMuxedVexas(const QMap<uint, QString>& rx, const QMap<uint, QString>& tx)
{
    log(QStringLiteral("DBG: setMuxedVexas[%1](%2|%3)")
            .arg(callerAddress(false, -1, false).simplified(), QStringList(rx.values()).join(QLatin1Char(',')),
                 QStringList(tx.values()).join(QLatin1Char(','))));
    if (helpedChannel && helpedChannel->helperChannel == this)
        helpedChannel->setMuxedVexas(rx, tx);
    if (auto* b = button())
        b->setMuxedVexaChannels(rx, tx);
    else if (auto* core = stationCore())
        core->setMuxedVexaChannels(rx, tx);
}

bool TerminalChannel::hasVexaButtons(int n) const
{
    return isDeviceChannel() && infoOf(INFO_BUTTON_SET).buttonEntries.size() / 2 >= n;
}

bool TerminalChannel::isVexaRgbButton(int n) const
{
    return n >= 1 && hasVexaButtons(n) && quint8(infoOf(INFO_BUTTON_SET).buttonEntries.at((n - 1) * 2 + 1)) > 3;
}

QPair<quint32, quint16> TerminalChannel::lastVexaButtonStatus(uchar button) const
{
    if (!buttonStatusById.contains(button))
        return qMakePair(quint32(0), quint16(0));
    const VexaButtonStatus s = buttonStatusById.value(button);
    return qMakePair(quint32(s.id) | quint32(s.flags) << 8 | quint32(s.colourValid) << 16 | quint32(s.red) << 24,
                     quint16(s.green | s.blue << 8));
}

bool TerminalChannel::savedProperty(const char* name) const
{
    return widget && widget->property(name).isValid();
}

void TerminalChannel::saveAndAssignListener(const char* name, uint listener, bool assignAlways)
{
    if (!savedProperty(name)) {
        widget->setProperty(name, uint(vexaListener()));
        setVexaListener(int(listener));
    } else if (assignAlways) {
        setVexaListener(int(listener));
    }
}

void TerminalChannel::saveAndAssignTalker(const char* name, uint talker, bool assignAlways)
{
    if (!savedProperty(name)) {
        widget->setProperty(name, uint(vexaTalker()));
        setVexaTalker(int(talker));
    } else if (assignAlways) {
        setVexaTalker(int(talker));
    }
}

void TerminalChannel::restoreSet(const char* listener, const char* talker, const char* pttList)
{
    if (!widget)
        return;
    if (listener && savedProperty(listener)) {
        setVexaListener(widget->property(listener).toInt());
        widget->setProperty(listener, QVariant());
    }
    if (talker && savedProperty(talker)) {
        setVexaTalker(widget->property(talker).toInt());
        widget->setProperty(talker, QVariant());
    }
    if (pttList && isRadioKind(this) && savedProperty(pttList)) {
        setVexaPttList(widget->property(pttList).toStringList());
        widget->setProperty(pttList, QVariant());
    }
}

void TerminalChannel::saveVexaDevicesForBss(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("prebssVexaListener", listener, false);
    saveAndAssignTalker("prebssVexaTalker", talker, false);
}

void TerminalChannel::restoreVexaDevicesForBss()
{
    restoreSet("prebssVexaListener", "prebssVexaTalker", nullptr);
}

void TerminalChannel::setTemporaryVexaDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("pretmpVexaListener", listener, false);
    saveAndAssignTalker("pretmpVexaTalker", talker, false);
}

void TerminalChannel::restoreTemporaryVexaDevices()
{
    restoreSet("pretmpVexaListener", "pretmpVexaTalker", nullptr);
}

int TerminalChannel::savedTemporaryVexaTalker() const
{
    return savedProperty("pretmpVexaTalker") ? widget->property("pretmpVexaTalker").toInt() : -1;
}

void TerminalChannel::switchTalkerForPtt(uint talker)
{
    if (!widget)
        return;
    saveAndAssignTalker("prepttswVexaTalker", talker, false);
}

void TerminalChannel::restorePttSwitchTalker()
{
    restoreSet(nullptr, "prepttswVexaTalker", nullptr);
}

void TerminalChannel::setInstalledVexaDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("preinstVexaListener", listener, false);
    saveAndAssignTalker("preinstVexaTalker", talker, false);
}

void TerminalChannel::restoreInstalledVexaDevices()
{
    restoreSet("preinstVexaListener", "preinstVexaTalker", nullptr);
}

void TerminalChannel::splitDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    if (listener != uint(-1))
        saveAndAssignListener("presplitVexaListener", listener, false);
    if (talker == uint(-1))
        return;
    saveAndAssignTalker("presplitVexaTalker", talker, false);
    if (isRadioKind(this) && !savedProperty("presplitVexaPttList")) {
        QStringList list = vexaPttList();
        widget->setProperty("presplitVexaPttList", list);
        list.removeAll(QString::number(vexaTalker()));
        list.append(QString::number(talker));
        setVexaPttList(list);
    }
}

void TerminalChannel::restorePresplitDevices()
{
    restoreSet("presplitVexaListener", "presplitVexaTalker", "presplitVexaPttList");
}

void TerminalChannel::presetDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("preinstVexaListener", listener, true);
    saveAndAssignTalker("preinstVexaTalker", talker, true);
}

void TerminalChannel::restorePresetDevices()
{
    restoreSet("preinstVexaListener", "preinstVexaTalker", nullptr);
}

void TerminalChannel::setDualHeadsetDevices(int listener, int talker, const QVector<uint>& pttDevices)
{
    if (!widget)
        return;
    if (listener != -1)
        saveAndAssignListener("predhVexaListener", uint(listener), true);
    if (talker != -1)
        saveAndAssignTalker("predhVexaTalker", uint(talker), true);
    if (isRadioKind(this)) {
        if (!savedProperty("predhVexaPttList"))
            widget->setProperty("predhVexaPttList", vexaPttList());
        QStringList list;
        for (uint id : pttDevices) {
            const QString text = QString::number(id);
            if (!list.contains(text))
                list << text;
        }
        setVexaPttList(list);
    }
}

void TerminalChannel::restoreDualHeadsetDevices()
{
    restoreSet("predhVexaListener", "predhVexaTalker", "predhVexaPttList");
}

void TerminalChannel::saveOriginalDevices()
{
    if (!widget)
        return;
    widget->setProperty("originalVexaListener", uint(vexaListener()));
    widget->setProperty("originalVexaTalker", uint(vexaTalker()));
    widget->setProperty("originalVexaPttList", vexaPttList());
    widget->setProperty("originalVexaPttButtonList", vexaPttButtonList());
    widget->setProperty("originalMuteIncomingCall", muteIncomingCall());
}

void TerminalChannel::restoreOriginalDevices()
{
    if (!widget)
        return;
    if (savedProperty("originalVexaListener"))
        setVexaListener(widget->property("originalVexaListener").toInt());
    if (savedProperty("originalVexaTalker"))
        setVexaTalker(widget->property("originalVexaTalker").toInt());
    if (savedProperty("originalVexaPttList"))
        setVexaPttList(widget->property("originalVexaPttList").toStringList());
    if (savedProperty("originalVexaPttButtonList"))
        setVexaPttButtonList(widget->property("originalVexaPttButtonList").toString());
    if (savedProperty("originalMuteIncomingCall"))
        setMuteIncomingCall(widget->property("originalMuteIncomingCall").toBool());
}

QVector<uchar> TerminalChannel::vexaPttButtonList(uint device, bool sorted) const
{
    QVector<uchar> buttons;
    if (auto* b = button())
        buttons = b->vexaPttButtonList(device);
    else if (auto* core = stationCore())
        buttons = core->vexaPttButtonList(device);
    else {
        const QStringList entries = ownVexaPttButtonList.split(QLatin1Char(','));
        for (const QString& entry : entries) {
            const int colon = entry.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            bool ok = false;
            const uint id = entry.left(colon).toUInt(&ok);
            if (ok && id == device)
                buttons << uchar(entry.mid(colon + 1).toUInt() % 256);
        }
    }
    if (sorted)
        std::sort(buttons.begin(), buttons.end());
    return buttons;
}
