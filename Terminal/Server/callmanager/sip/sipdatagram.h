#pragma once

#include <QByteArray>

// What a datagram to a SIP point is, read by the stack's own message parser with the checks the
// stack makes before it takes a request (its mask of headers in error and its sanity check), so
// that the gate judges the message the stack would act on: its kind and the dialog it names.
struct SipDatagram
{
    // KeepAlive: nothing but CR, LF, blanks and tabs, or nothing at all (the stack reads no
    // message in it). Unknown: no request or response the stack takes (it answers a bad request
    // 400 itself or drops it); rated as the strictest kind, an INVITE outside any dialog. Stun:
    // a first byte of 0 or 1, which the stack reads as STUN, not SIP.
    enum Kind { KeepAlive = 0, Response, Request, Invite, Ack, Cancel, Unknown, Stun };
    Kind kind = Unknown;
    // The dialog a request names as the stack reads it: Call-ID, From tag and To tag, empty where
    // absent.
    QByteArray callId;
    QByteArray fromTag;
    QByteArray toTag;
    // The stack holds a dialog or transaction of that name: asked of the stack before the gate
    // judges (SipSocketGate::SetDialogs). A To tag alone says nothing: anybody can write one.
    bool known = false;
    // The dialog it names, as a key of its own (its requests are counted against it), and the
    // address (host order) its far end's requests come from, 0 when not known.
    quint64 dialog = 0;
    quint32 farEnd = 0;

    bool IsRequest() const { return kind != KeepAlive && kind != Response && kind != Stun; }
    bool OfDialog() const { return known && kind != Unknown; }

    // Headers of these kinds in error make the stack refuse a request (400) and drop a response.
    // It is the stack's default, given to each point's stack when it is made, so that the gate
    // and the stack cannot drift apart.
    static const unsigned BadHeaderMask;

    static SipDatagram Classify(const char* data, int size);
    // What is told without the parser: KeepAlive, Stun, or Unknown for all that needs it.
    static Kind Glance(const char* data, int size);

    // The To tag of the gate's own answers begins so.
    static const char* const GateTagPrefix;
    // A stateless answer to a request with only what an answer needs: "SIP/2.0 <status> <phrase>",
    // the request's Via headers, From, To (with a tag of the gate's, the same for each
    // retransmission), Call-ID, CSeq and "Content-Length: 0". Empty when the request is not one
    // the stack would take.
    static QByteArray StatelessAnswer(const char* data, int size, int status, const char* phrase);
};
