#pragma once

#include <QObject>
#include <QString>

#include "protocols/p1/p1servermessages.h"

// State of one channel the control GUI drives over P1 from outside a terminal GUI: the prober's
// fixed connections, sound-card channels and generators, the media broadcaster's sessions. The
// owners send the commands and feed the results back; the object only remembers.
class P1Channel : public QObject
{
    Q_OBJECT
public:
    enum Kind : quint8 { Radio = 0, Ggs = 1, Rtp = 2, File = 3, Generator = 4, Audio = 5 };

    P1Channel(quint8 kind, quint32 id, QObject* parent);

    // The label of a kind as the channel monitor shows it; empty for an unknown kind.
    static QString kindLabel(quint8 kind);

    void setState(quint32 newState);
    QString key() const;
    bool isMicrophone() const;
    bool isSpeaker() const;
    void setStatus(const P1Protocol::P1StatusChannel& rec) { status = rec; }
    void updateInfo(const P1Protocol::P1InfoChannel& rec);

    quint8 kind;
    quint32 id;
    QString name;
    QString description;
    QString caller;
    QString called;
    quint32 state = 0;
    P1Protocol::P1StatusChannel status;
    P1Protocol::P1InfoChannel info;

signals:
    void stateChanged();
};

// Merges a session information into the values kept for a session: the head, version, session
// and kind always, then only the fields of the record's kind. With radioExtrasFromVersion2 the
// extended radio flags and the LI status are taken only from a version-2 (or later) record,
// since a version-1 record does not carry them.
void mergeP1Info(P1Protocol::P1InfoChannel& into, const P1Protocol::P1InfoChannel& rec, bool radioExtrasFromVersion2);
