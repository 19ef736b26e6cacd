#pragma once

#include <QByteArray>

#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

// Records of the level-1 requests that control programs send, and of their replies.
namespace P1Protocol {

// 0x8001 setup control request: setup type, operation (0 to 4), name.
struct P1SetupControlRequest
{
    P1Header head{P1_SETUP_CONTROL};
    quint8 setupType = 0;
    quint8 operation = 0;
    QByteArray name;

    static bool Read(const QByteArray& packet, P1SetupControlRequest& rec);
    void Write(QByteArray& packet) const;
};

// 0x8001 reply: the version of the setup.
struct P1SetupControlReply
{
    P1Header head{P1_SETUP_CONTROL};
    quint32 version = 0;

    static bool Read(const QByteArray& packet, P1SetupControlReply& rec);
    void Write(QByteArray& packet) const;
};

// 0x8002 upload request: one chunk (at most 4096 bytes) of a setup file.
struct P1UploadRequest
{
    P1Header head{P1_UPLOAD};
    quint8 setupType = 0;
    quint32 version = 0;
    quint32 chunkIndex = 0;
    quint32 chunkCount = 0;
    quint32 fileSize = 0;
    QByteArray data;

    static bool Read(const QByteArray& packet, P1UploadRequest& rec);
    void Write(QByteArray& packet) const;
};

// 0x8002 reply: bytes received of the current file and its index.
struct P1UploadReply
{
    P1Header head{P1_UPLOAD};
    quint8 setupType = 0;
    quint32 received = 0;
    quint32 fileIndex = 0;

    static bool Read(const QByteArray& packet, P1UploadReply& rec);
    void Write(QByteArray& packet) const;
};

// 0x8003 application control: action (0 reboot ... 7 maintenance), optional argument.
struct P1AppControlRequest
{
    P1Header head{P1_APP_CONTROL};
    quint8 action = 0;
    QByteArray argument;

    static bool Read(const QByteArray& packet, P1AppControlRequest& rec);
    void Write(QByteArray& packet) const;
};

// 0x8004 IP define: address and interface.
struct P1IPDefineRequest
{
    P1Header head{P1_IP_DEFINE};
    QByteArray address;
    QByteArray intf;

    static bool Read(const QByteArray& packet, P1IPDefineRequest& rec);
    void Write(QByteArray& packet) const;
};

// 0x8005 refer: a byte the server does not use, the target and an optional description.
struct P1ReferRequest
{
    P1Header head{P1_REFER};
    quint8 kind = 0;
    QByteArray target;
    QByteArray description;

    static bool Read(const QByteArray& packet, P1ReferRequest& rec);
    void Write(QByteArray& packet) const;
};

// 0x801E TOLVAN tunnel: kind 0 with an optional user number, kind 1 with a complete
// level-0 packet from offset 11 to the end.
struct P1TolvanTunnel
{
    P1Header head{P1_TOLVAN};
    quint8 kind = 0;
    bool hasUser = false;
    quint16 user = 0;
    QByteArray embedded;

    static bool Read(const QByteArray& packet, P1TolvanTunnel& rec);
    void Write(QByteArray& packet) const;
};

} // namespace P1Protocol
