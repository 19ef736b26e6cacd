#pragma once

// The stack's own reading of datagrams, to hold the gate's classification against: an agent of
// the SIP stack on a UDP port of 127.0.0.1, made with a point's size bound and header mask and
// fed each datagram over a real socket; it reports what the stack took from it. The stack
// answers a bad request where its Via says: datagrams fed to it name 127.0.0.1 there, or the
// reader runs in a network namespace of its own.

#include "callmanager/sip/sipdatagram.h"

#include <string>
#include <vector>

struct su_root_s;
struct nta_agent_s;
struct msg_s;
struct sip_s;

class SipStackReader
{
public:
    struct Taken
    {
        bool request = false;
        std::string method;
        std::string callId;
        std::string fromTag;
        std::string toTag;
    };

    SipStackReader();
    ~SipStackReader();
    SipStackReader(const SipStackReader&) = delete;
    SipStackReader& operator=(const SipStackReader&) = delete;

    bool IsValid() const { return m_agent && m_socket >= 0; }
    // The port the stack listens on, and the one the datagrams come from.
    int Port() const { return m_port; }
    int SenderPort() const { return m_senderPort; }

    // The messages the stack took from one datagram (the requests and responses it handed on).
    std::vector<Taken> Read(const char* data, size_t size);

    // Empty when the gate read the datagram as the stack did: the request the stack took with
    // its method, Call-ID and tags, or the response; nothing the stack took for a keep-alive; at
    // most one message a datagram. The gate may read a request the stack then refuses (a version
    // or a Via it does not serve): it is rated as a request, never looser.
    static std::string Disagreement(const SipDatagram& gate, const std::vector<Taken>& stack);

private:
    friend int SipStackReaderTook(SipStackReader* reader, nta_agent_s* agent, msg_s* msg, sip_s* sip);

    su_root_s* m_root = nullptr;
    nta_agent_s* m_agent = nullptr;
    int m_socket = -1;
    int m_port = 0;
    int m_senderPort = 0;
    unsigned m_marks = 0;
    bool m_marked = false;
    std::vector<Taken> m_taken;
};

// The stack's callback: what it took from a datagram.
int SipStackReaderTook(SipStackReader* reader, nta_agent_s* agent, msg_s* msg, sip_s* sip);
