#include "tolvanregistry.h"

TolvanRegistry::~TolvanRegistry()
{
    qDeleteAll(m_byId);
}

TolvanRegistry::Entry* TolvanRegistry::Admit(const QHostAddress& address, TolvanMediaParams& params,
                                             CPJSIPSession* session)
{
    if (!session || params.offerP1Port == 0)
        return nullptr;
    Entry* entry = nullptr;
    if (params.offerUserId != 0) {
        entry = m_byId.value(params.offerUserId, nullptr);
        // A user id names one peer: another address or port cannot take it over.
        if (!entry || entry->p1Port != params.offerP1Port || entry->address != address)
            return nullptr;
        if (!entry->sessions.contains(session)) {
            entry->sessions.append(session);
            m_bySession.insert(session, entry);
        }
    } else {
        quint16 id = 1;
        while (m_byId.contains(id))
            ++id;
        entry = new Entry;
        entry->address = address;
        entry->p1Port = params.offerP1Port;
        entry->sessions.append(session);
        entry->id = id;
        m_byId.insert(id, entry);
        m_bySession.insert(session, entry);
    }
    params.answerKind = 1;
    params.answerUserId = entry->id;
    params.answerPort = P1ServerPort;
    params.answerReference.clear();
    return entry;
}

void TolvanRegistry::Leave(CPJSIPSession* session)
{
    Entry* entry = m_bySession.take(session);
    if (!entry)
        return;
    entry->sessions.removeAll(session);
    if (entry->sessions.isEmpty()) {
        m_byId.remove(entry->id);
        delete entry;
    }
}
