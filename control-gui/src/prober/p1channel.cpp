#include "p1channel.h"

#include <QCoreApplication>

P1Channel::P1Channel(quint8 kind, quint32 id, QObject* parent) : QObject(parent), kind(kind), id(id) {}

QString P1Channel::kindLabel(quint8 kind)
{
    switch (kind) {
    case Radio:
        return QCoreApplication::translate("QObject", "Радио");
    case Ggs:
        return QCoreApplication::translate("QObject", "ГГС");
    case Rtp:
        return QCoreApplication::translate("QObject", "RTP");
    case File:
        return QCoreApplication::translate("QObject", "Файл");
    case Generator:
        return QCoreApplication::translate("QObject", "Генератор");
    case Audio:
        return QCoreApplication::translate("QObject", "Аудио");
    default:
        return QString();
    }
}

void P1Channel::setState(quint32 newState)
{
    if (newState == state)
        return;
    state = newState;
    emit stateChanged();
}

QString P1Channel::key() const
{
    // Concatenated rather than arg()-substituted, so a "%" in the names stays as it is.
    return QString::number(kind) + '_' + QString::number(id) + '_' + caller + '_' + called;
}

bool P1Channel::isMicrophone() const
{
    if (kind != Audio)
        return false;
    return caller.contains(QLatin1String("mic"), Qt::CaseInsensitive)
        || caller.contains(QLatin1String("head"), Qt::CaseInsensitive)
        || caller.contains(QLatin1String("hand"), Qt::CaseInsensitive);
}

bool P1Channel::isSpeaker() const
{
    if (kind != Audio)
        return false;
    return called.contains(QLatin1String("speaker"), Qt::CaseInsensitive)
        || called.contains(QLatin1String("head"), Qt::CaseInsensitive)
        || called.contains(QLatin1String("hand"), Qt::CaseInsensitive);
}

void P1Channel::updateInfo(const P1Protocol::P1InfoChannel& rec)
{
    mergeP1Info(info, rec, true);
}

void mergeP1Info(P1Protocol::P1InfoChannel& into, const P1Protocol::P1InfoChannel& rec, bool radioExtrasFromVersion2)
{
    into.head = rec.head;
    into.form = rec.form;
    into.session = rec.session;
    into.kind = rec.kind;
    switch (rec.kind) {
    case 0:
        into.dtmf = rec.dtmf;
        into.dtmfMode = rec.dtmfMode;
        into.dtmfDur = rec.dtmfDur;
        break;
    case 1:
        into.radioFlags = rec.radioFlags;
        if (!radioExtrasFromVersion2 || rec.form >= 2) {
            into.radioFlags2 = rec.radioFlags2;
            into.li = rec.li;
        }
        break;
    case 2:
        into.ch = rec.ch;
        into.frq = rec.frq;
        into.sql = rec.sql;
        into.rte = rec.rte;
        break;
    case 3:
        into.q = rec.q;
        break;
    case 4:
        into.playerFlags = rec.playerFlags;
        break;
    case 5:
        into.hold = rec.hold;
        break;
    case 6:
        into.plr = rec.plr;
        into.tlr = rec.tlr;
        break;
    case 7:
        into.rcIntf = rec.rcIntf;
        into.rcChan = rec.rcChan;
        break;
    case 8:
        into.callid = rec.callid;
        break;
    case 9:
        into.fileSize = rec.fileSize;
        into.fileOperation = rec.fileOperation;
        into.fileName = rec.fileName;
        break;
    case 10:
        into.standbyC = rec.standbyC;
        into.standbyGrp = rec.standbyGrp;
        break;
    case 11:
        // Assigning an already shared list would change nothing; skip the copy.
        if (!into.buttonEntries.isSharedWith(rec.buttonEntries))
            into.buttonEntries = rec.buttonEntries;
        break;
    case 12:
        if (!into.encoderEntries.isSharedWith(rec.encoderEntries))
            into.encoderEntries = rec.encoderEntries;
        break;
    case 13:
        into.buttonId = rec.buttonId;
        into.buttonFlags = rec.buttonFlags;
        into.colourPresent = rec.colourPresent;
        into.r = rec.r;
        into.g = rec.g;
        into.b = rec.b;
        break;
    case 14:
        into.encoderStatus = rec.encoderStatus;
        break;
    case 15:
        into.powerInd = rec.powerInd;
        break;
    case 16:
        into.displayInd = rec.displayInd;
        break;
    case 17:
        into.placeInd = rec.placeInd;
        break;
    case 18:
        into.encoderClick = rec.encoderClick;
        break;
    case 19:
        into.muteClick = rec.muteClick;
        break;
    case 20:
        into.vad = rec.vad;
        break;
    case 21:
        into.referState = rec.referState;
        into.referAddr = rec.referAddr;
        into.referDesc = rec.referDesc;
        break;
    case 22:
        into.voice = rec.voice;
        break;
    case 23:
        into.tolvanRef = rec.tolvanRef;
        into.tolvanId = rec.tolvanId;
        into.tolvanProtocolPresent = rec.tolvanProtocolPresent;
        into.tolvanProtocol = rec.tolvanProtocol;
        into.tolvanPort = rec.tolvanPort;
        break;
    case 24:
        into.msg = rec.msg;
        break;
    default:
        break;
    }
}
