#pragma once

#include "sipdialogauth.h"
#include "sipsdp.h"
#include "callmanager/engine/radiosessionparams.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

struct nua_handle_s;
class CSIPMediaSlot;
class CPJSIPWrapper;
class COutgoingSubscription;
class CIncomingSubscription;

// The record of one SIP call: its stack handle (one handle is both the INVITE session and its
// dialog), a second one while a transfer sets up a new call, media addresses and ports, state,
// and the ED-137 and TOLVAN data of the call. Owned by its slot.
class CPJSIPSession
{
public:
    enum State {
        None = 0,
        Down = 1,
        Up = 2,
        Outgoing = 3,
        OutgoingFree = 4,
        Incoming = 5,
        IncomingFree = 6,
        Downing = 7,
        Error = 8,
        Destroyed = 10,
        Forward = 11,
        AreForwarded = 12
    };

    // A session of a wrapper releases its port, PTT id and TOLVAN entry and its stack handle
    // when it goes.
    explicit CPJSIPSession(CPJSIPWrapper* wrapper = nullptr, nua_handle_s* invite = nullptr, bool incoming = false);
    virtual ~CPJSIPSession();

    CPJSIPSession(const CPJSIPSession&) = delete;
    CPJSIPSession& operator=(const CPJSIPSession&) = delete;

    // "Up(2)", "Unknown(9)" ...
    static QString StateText(int state);

    void SetState(int state);
    void SetSlot(CSIPMediaSlot* slot);

    QString callerText;
    QString calledText;
    nua_handle_s* invite = nullptr;
    nua_handle_s* secondaryInvite = nullptr;
    quint16 mediaPort = 0;
    quint16 secondaryMediaPort = 0;
    quint8 incoming = 0;
    CSIPMediaSlot* slot = nullptr;
    quint8 mediaDirection = 3;
    quint8 cause = 16;
    quint8 holdFlags = 0;
    QHostAddress mediaAddress;
    quint16 remoteMediaPort = 0;
    QHostAddress remoteMediaAddress;
    // Where the far end's requests of the call come from: the source of an incoming call's
    // INVITE (null for a call the position placed; see CPJSIPWrapper::FarEnd).
    QHostAddress farEnd;
    int state = None;
    QString transferTarget;
    quint8 callType = 255;
    quint8 radioType = 0;
    QString fid;
    quint8 callTypePresent = 0;
    RadioSessionParams radioParams;
    QElapsedTimer clock;
    qint64 stateTime = 0;
    QByteArray slotReference = QByteArrayLiteral("0x0");
    QString pointName;
    QString redirectTarget;
    quint32 tolvanOfferUserId = 0;
    quint16 tolvanOfferP1Port = 0;
    quint32 tolvanOfferAcpPort = 0;
    QString tolvanAnswerReference;
    quint32 tolvanAnswerKind = 0;
    quint16 tolvanAnswerPort = 0;
    quint16 tolvanAnswerUserId = 0;
    qint32 mixerId1 = 0;
    qint32 mixerId2 = 0;

    // Stack side of the call.
    CPJSIPWrapper* wrapper = nullptr;
    int invState = 0;             // the INVITE's state (CPJSIPWrapper::InvState)
    int lastStatus = 0;           // status of the last final answer seen
    bool provisionalSeen = false; // an outgoing INVITE got an answer
    SipDialogAuth auth;           // the call handle's challenges and where its requests go
    bool byeSent = false;
    bool inDowningList = false;
    SdpSession localSdp;          // the SDP last offered or answered
    bool hasLocalSdp = false;
    SdpSession remoteSdp;         // the peer's SDP last received
    bool hasRemoteSdp = false;
    QByteArray lastMedia;         // the exchange last reported up, to report each once
    // Transfers: the REFER this side sent, the one it received and the transfer call's SDP.
    COutgoingSubscription* sentTransfer = nullptr;
    CIncomingSubscription* receivedTransfer = nullptr;
    QString forwardedTo;
    int secondaryInvState = 0;
    SdpSession secondaryLocalSdp;
    SdpSession secondaryRemoteSdp;
    bool hasSecondaryRemoteSdp = false;
    SipDialogAuth secondaryAuth;
    QString secondaryCaller;
    QString secondaryCalled;
    QString pttGroupKey;          // PTT id entry: group key and place, -1 for none
    int pttPlace = -1;
};
