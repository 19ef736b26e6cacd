#pragma once

#include "callmanager/engine/radiosessionparams.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One media description of an SDP: "m=" line, its own connection and its attributes in order.
struct SdpMedia
{
    QString type;
    quint16 port = 0;
    int portCount = 1;
    QString transport;
    QStringList formats;
    QString connection; // address of its "c=" line, empty when none
    QList<QPair<QString, QString>> attributes; // value null for a flag attribute

    QString Attribute(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool HasAttribute(const QString& name) const;
    void AddAttribute(const QString& name, const QString& value = QString());
    void RemoveAttribute(const QString& name);
};

// An SDP session description as the call paths build and read it.
struct SdpSession
{
    QString originUser = QStringLiteral("-");
    quint32 sessionId = 0;
    quint32 version = 0;
    QString addressType = QStringLiteral("IP4");
    QString originAddress;
    QString name = QStringLiteral("-");
    QString connection; // session "c=" address, empty when none
    QList<SdpMedia> media;

    // False for a text that is no SDP (no "v=0" or no origin line).
    static bool Parse(const QByteArray& text, SdpSession& out);
    // The text of the description; empty when a field holds a NUL, CR or LF byte, which no SDP
    // line can carry.
    QByteArray Print() const;
};

// TOLVAN inspection media of a call, both directions.
struct TolvanMediaParams
{
    quint16 offerUserId = 0;
    quint16 offerP1Port = 0;
    quint16 offerAcpPort = 0;
    quint16 answerPort = 0;
    quint16 answerUserId = 0;
    QString answerReference;
    quint32 answerKind = 0; // 0 none, 1 P1, 2 ACP
};

namespace SipSdp {

enum Direction { Inactive = 0, SendOnly = 1, RecvOnly = 2, SendRecv = 3 };

// The local offer or answer of a call; false for an address that is neither IPv4 nor IPv6.
bool BuildLocalSdp(const QHostAddress& localAddress, quint16 rtpPort, quint8 callType, quint8 radioMode,
                   const QString& fid, bool answer, const TolvanMediaParams* tolvan, SdpSession& out);
// Every ED-137 radio attribute of any media (later values win); true when "rtphe" held a number.
bool ParseEd137RadioParams(const SdpSession& sdp, RadioSessionParams& params);
void ParseTolvanOfferMedia(const SdpSession& sdp, TolvanMediaParams& params);
void ParseTolvanAnswerMedia(const SdpSession& sdp, TolvanMediaParams& params);
// The PCMA audio of an SDP with its address and port, and the radio service, mode and fid read
// on the way; false when it has no PCMA audio.
bool MatchRemoteMedia(const SdpSession& sdp, QString& address, quint16& port, QString& service, quint8& radioMode,
                      QString& fid);
// Direction of the first media; an "any" connection address means inactive.
int MediaDirection(const SdpSession& sdp);
// The answer to a re-offer: the local SDP with the mirror of the offer's direction.
void AnswerReoffer(const SdpSession& offer, SdpSession& local);
// The first media's direction attributes replaced, and its connection moved for hold.
void SetDirection(SdpSession& sdp, int direction, const QString& localAddress);

} // namespace SipSdp
