#pragma once

#include <QString>
#include <QVector>

#include "channel/terminalchannel.h"

// Small texts and name tests of the channel manager's log lines and session handlers.
QString p1ChannelStatusName(quint8 status, bool withNumber);
QString rxTxModeName(int mode);
QString vexaButtonStatusSuffix(quint8 logicState);
QString joinCallerCalled(const QString& caller, const QString& called);
bool isRadioKind(const TerminalChannel* channel);
bool logicStateIn(const TerminalChannel* channel, const QVector<ZURV::ButtonLogicState>& states);
bool vexaNameIsHandset(const QString& name, bool prefix);
bool vexaNameIsEncoder(const QString& name, bool prefix);
bool vexaNameIsAuxControl(const QString& name, bool prefix);
bool vexaNameIsHeadset(const QString& name, bool prefix);
bool isVexaAudioDeviceName(const QString& name);
// A fixed-size P1 text field: Latin-1 up to the first zero byte.
QString latin1UpToZero(const QByteArray& bytes);
