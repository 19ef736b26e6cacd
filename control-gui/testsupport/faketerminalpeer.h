#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include "testsupport/p1scriptedpeer.h"

// The terminal server's control side as the control link sees it, for what the real server
// cannot show: answers control pings, setup control and upload requests on its own (unless
// told not to), holds its replies to send them reordered, and builds any frame a test injects,
// malformed ones included.
class FakeTerminalPeer : public P1ScriptedPeer
{
    Q_OBJECT
public:
    explicit FakeTerminalPeer(QObject* parent = nullptr);

    // Answers to control pings (code 0x8000); on by default.
    void SetAnswerControlPing(bool answer) { m_answerControlPing = answer; }
    // Answers to setup control and upload requests; on by default.
    void SetAutoAnswer(bool answer) { m_autoAnswer = answer; }
    // Replies are kept instead of sent until ReleaseHeld.
    void SetHoldReplies(bool hold) { m_hold = hold; }
    // Sends the held replies, last first when reversed.
    void ReleaseHeld(bool reversed);
    int HeldCount() const { return m_held.size(); }
    void SetVersion(quint8 setupType, quint32 version) { m_versions[setupType] = version; }
    // The close of an upload of this setup type is refused as a terminal server refuses one
    // it cannot save; -1 (the default) takes every upload.
    void SetRefusedSetupType(int setupType) { m_refusedType = setupType; }

    // Files of the closed transactions by name ("" for the panel form and channel file).
    QMap<QString, QByteArray> Closed() const { return m_closed; }
    QList<QByteArray> ReceivedFromCode(quint16 code) const { return ReceivedWithCode(code); }

    static QByteArray SetupReply(quint32 cid, quint32 version);
    static QByteArray UploadReply(quint32 cid, quint8 setupType, quint32 received, quint32 index);
    static QByteArray Result(quint32 cid, quint32 code, const QByteArray& text);
    static QByteArray GuiStatus(quint8 status, const QByteArray& text, const QByteArray& refer, bool withRefer);
    static QByteArray NetworkStatus(const QByteArray& mac, const QByteArray& name, quint8 status,
                                    bool withStatus = true);

private:
    void OnFrame(const QByteArray& packet);
    void Reply(const QByteArray& packet);

    bool m_answerControlPing = true;
    bool m_autoAnswer = true;
    bool m_hold = false;
    int m_refusedType = -1;
    QList<QByteArray> m_held;
    QMap<quint8, quint32> m_versions;
    // The open transaction: type, name and bytes of the current file, and the files so far.
    quint8 m_type = 0;
    quint32 m_pendingVersion = 0;
    int m_index = -1;
    QString m_name;
    QByteArray m_current;
    QMap<QString, QByteArray> m_staged;
    QMap<QString, QByteArray> m_closed;
};
