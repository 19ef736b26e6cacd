#pragma once

#include "sipsdp.h"

#include <QHash>
#include <QHostAddress>
#include <QList>

class CPJSIPSession;

// Peers of TOLVAN inspection calls: each admitted peer gets a user id that its later calls
// name again; an entry lives while one of its calls does.
class TolvanRegistry
{
public:
    static constexpr quint16 P1ServerPort = 37000;

    struct Entry
    {
        QHostAddress address;
        quint16 p1Port = 0;
        QList<CPJSIPSession*> sessions;
        quint16 id = 0;
    };

    TolvanRegistry() = default;
    ~TolvanRegistry();
    TolvanRegistry(const TolvanRegistry&) = delete;
    TolvanRegistry& operator=(const TolvanRegistry&) = delete;

    // The peer's entry (new for user id 0), with the answer filled in; null when refused.
    Entry* Admit(const QHostAddress& address, TolvanMediaParams& params, CPJSIPSession* session);
    // The session leaves its entry; an entry left empty is removed.
    void Leave(CPJSIPSession* session);
    const QHash<quint16, Entry*>& Entries() const { return m_byId; }

private:
    QHash<quint16, Entry*> m_byId;
    QHash<CPJSIPSession*, Entry*> m_bySession;
};
