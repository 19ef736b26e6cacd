#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// P5: the redundancy protocol between the collectors of a group. One UDP datagram per message:
// a 20-byte marker, a code byte and the code's payload; integers are little-endian. Every
// datagram then carries a freshness trailer (a nonce and the sender's wall-clock time) and
// ends with an HMAC-SHA256 of everything before it under the group's shared key. A hello
// carries the sender's per-start nonce; answers and notices echo the receiver's, so a
// recorded stream is worthless once the receiver restarts.
namespace P5Protocol {

constexpr int MarkerSize = 20;
constexpr int MacSize = 32;
constexpr int FreshnessSize = 16;

enum Code : quint8 { Hello = 0, BackupNotice = 1, HelloAnswer = 128, SyncComplete = 129 };

QByteArray Marker();

struct HelloAnswerRecord
{
    quint32 counter = 0;
    quint8 status = 255;
    quint16 group = 0;
    quint8 priority = 0;
};

struct BackupNoticeRecord
{
    quint32 backupId = 0;
    quint8 method = 0;
    QByteArray user;
    QByteArray password;
    quint8 compression = 5;
    QByteArray module;
    QByteArray file;
};

QByteArray WriteHello(quint32 counter);
QByteArray WriteHelloAnswer(const HelloAnswerRecord& rec);
// Texts longer than 127 bytes are cut.
QByteArray WriteBackupNotice(const BackupNoticeRecord& rec);
QByteArray WriteSyncComplete(quint32 backupId, quint8 error);

// Marker, known code and more than the marker: the code and the payload behind it.
bool Split(const QByteArray& datagram, quint8* code, QByteArray* payload);
bool ReadHelloAnswer(const QByteArray& payload, HelloAnswerRecord* rec);
// Method 0 only; the lenient reading of texts whose length runs past the end.
bool ReadBackupNotice(const QByteArray& payload, BackupNoticeRecord* rec);

struct Freshness
{
    quint64 nonce = 0;
    qint64 timeMs = 0; // milliseconds since 1970-01-01 UTC
};
void AppendFreshness(QByteArray& datagram, const Freshness& f);
// Takes the trailer off the end; false when the datagram cannot hold one behind a code byte.
bool TakeFreshness(QByteArray& datagram, Freshness* f);

// Appends the HMAC of the datagram under the key; nothing with an empty key.
void Sign(QByteArray& datagram, const QByteArray& key);
// With an empty key true and the datagram unchanged; otherwise true only when the trailing
// HMAC matches, and the datagram loses it.
bool Verify(QByteArray& datagram, const QByteArray& key);

} // namespace P5Protocol
