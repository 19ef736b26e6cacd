/*
 * Feeds raw datagrams to a live agent of the SIP stack and compares what it took with the gate's
 * reading. Read sends the datagram and then a numbered mark to the agent's port, and steps the
 * event loop until the callback has seen that mark; whatever the callback collected meanwhile is
 * the result. Disagreement then turns the first difference into text. It all runs on the caller's
 * thread, since the callback is called from within the loop's steps.
 */
#include "sipstackreader.h"

#include "callmanager/sip/sipgate.h"

#include <sofia-sip/msg.h>
#include <sofia-sip/nta.h>
#include <sofia-sip/nta_tag.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/su.h>
#include <sofia-sip/su_log.h>
#include <sofia-sip/su_wait.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern su_log_t nta_log[];
extern su_log_t tport_log[];
extern su_log_t stun_log[];

namespace {

void Quiet(void*, char const*, va_list) {}

// A header field that is absent comes as a null pointer, from which a std::string must not be
// built; absent and empty text become the same here.
std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

const char* const MarkCallId = "zedi-reader-mark-";

} // namespace

namespace {

int Took(nta_agent_magic_t* magic, nta_agent_t* agent, msg_t* msg, sip_t* sip)
{
    return SipStackReaderTook(reinterpret_cast<SipStackReader*>(magic), agent, msg, sip);
}

} // namespace

int SipStackReaderTook(SipStackReader* reader, nta_agent_s*, msg_s* msg, sip_s* sip)
{
    // Only a response whose Call-ID begins with the prefix is a mark and stays out of the result;
    // a request with such a Call-ID is recorded like any other.
    if (sip && sip->sip_status && sip->sip_call_id && Text(sip->sip_call_id->i_id).rfind(MarkCallId, 0) == 0) {
        // The number must match as well: if mark 4 comes late, while Read waits for mark 5, it is
        // dropped without ending the wait.
        reader->m_marked = Text(sip->sip_call_id->i_id) == MarkCallId + std::to_string(reader->m_marks);
    } else if (sip) {
        SipStackReader::Taken t;
        t.request = sip->sip_request != nullptr;
        if (t.request) {
            t.method = Text(sip->sip_request->rq_method_name);
            t.callId = sip->sip_call_id ? Text(sip->sip_call_id->i_id) : std::string();
            t.fromTag = sip->sip_from ? Text(sip->sip_from->a_tag) : std::string();
            t.toTag = sip->sip_to ? Text(sip->sip_to->a_tag) : std::string();
        }
        reader->m_taken.push_back(t);
    }
    // The callback owns the message it is handed, so it is released on each path, after the texts
    // have been copied out.
    msg_destroy(msg);
    return 0;
}

SipStackReader::SipStackReader()
{
    su_init();
    for (su_log_t* log : {su_log_default, nta_log, tport_log, stun_log})
        su_log_redirect(log, Quiet, nullptr);
    m_root = su_root_create(nullptr);
    if (!m_root)
        return;
    su_root_threading(m_root, 0);
    // As a point's stack reads: its size bound and its mask of headers in error.
    m_agent = nta_agent_create(m_root, URL_STRING_MAKE("sip:127.0.0.1:*;transport=udp"), Took, reinterpret_cast<nta_agent_magic_t*>(this),
                               NTATAG_UA(1), NTATAG_MAXSIZE(SipGateSettings::MaxMessageBytes),
                               NTATAG_BAD_REQ_MASK(SipDatagram::BadHeaderMask),
                               NTATAG_BAD_RESP_MASK(SipDatagram::BadHeaderMask), TAG_END());
    if (!m_agent)
        return;
    const sip_contact_t* contact = nta_agent_contact(m_agent);
    // The agent was bound to port "*", so the port the system chose is read back from its contact.
    // Without one it stays 0, which the check below refuses.
    m_port = contact && contact->m_url->url_port ? std::atoi(contact->m_url->url_port) : 0;
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof self;
    // Binding to port 0 lets the system choose a free port; getsockname then writes it into self,
    // for the mark's Via.
    if (m_socket < 0 || m_port <= 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0
        || getsockname(m_socket, reinterpret_cast<sockaddr*>(&self), &length) != 0) {
        if (m_socket >= 0)
            close(m_socket);
        // With -1 IsValid() is false, and the destructor does not close the descriptor a second
        // time.
        m_socket = -1;
        return;
    }
    m_senderPort = ntohs(self.sin_port);
}

SipStackReader::~SipStackReader()
{
    if (m_socket >= 0)
        close(m_socket);
    // The agent is served by the root's loop, so it goes before the root, and su_deinit comes last
    // to pair with su_init.
    if (m_agent)
        nta_agent_destroy(m_agent);
    if (m_root)
        su_root_destroy(m_root);
    su_deinit();
}

std::vector<SipStackReader::Taken> SipStackReader::Read(const char* data, size_t size)
{
    m_taken.clear();
    // An invalid reader gives the same empty list as a datagram the stack took nothing from, so
    // callers check IsValid() first.
    if (!IsValid())
        return m_taken;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(quint16(m_port));
    auto send = [&](const char* bytes, size_t n) {
        (void)sendto(m_socket, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    send(data, size);
    // A response of the reader's own behind it: once the stack has taken that, it has read the
    // datagram before it.
    ++m_marks;
    m_marked = false;
    // The mark has to be a well-formed response, or the stack would not hand it on. The third Read
    // sends the Call-ID "zedi-reader-mark-3".
    const std::string mark = "SIP/2.0 299 Marked\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(m_senderPort)
                             + ";branch=z9hG4bK-mark\r\nFrom: <sip:m@127.0.0.1>;tag=m\r\nTo: <sip:m@127.0.0.1>;tag=m\r\n"
                               "Call-ID: "
                             + MarkCallId + std::to_string(m_marks) + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    send(mark.data(), mark.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Each step waits at most 10 ms for events, so the 5 s limit is noticed even when nothing
    // arrives.
    while (!m_marked && std::chrono::steady_clock::now() < end)
        su_root_step(m_root, 10);
    // What the stack answered is not looked at.
    char answer[4096];
    // Answers are drained so that they do not pile up in the socket over many reads.
    while (recv(m_socket, answer, sizeof answer, MSG_DONTWAIT) >= 0) {
    }
    if (!m_marked)
        std::fprintf(stderr, "SipStackReader: the stack did not read its mark within 5 s\n");
    return m_taken;
}

std::string SipStackReader::Disagreement(const SipDatagram& gate, const std::vector<Taken>& stack)
{
    if (stack.size() > 1)
        return "the stack took " + std::to_string(stack.size()) + " messages from one datagram";
    // When the stack took nothing there is nothing to compare, so every kind the gate read passes.
    if (stack.empty())
        return std::string();
    const Taken& t = stack.front();
    if (!t.request)
        return gate.kind == SipDatagram::Response ? std::string() : "the stack took a response, the gate read kind "
                                                                         + std::to_string(int(gate.kind));
    // Method names are compared with their case, and any other method, such as OPTIONS, is
    // expected as the plain Request kind.
    const SipDatagram::Kind kind = t.method == "INVITE" ? SipDatagram::Invite
                                   : t.method == "ACK"  ? SipDatagram::Ack
                                   : t.method == "CANCEL" ? SipDatagram::Cancel
                                                          : SipDatagram::Request;
    if (gate.kind != kind)
        return "the stack took a " + t.method + " request, the gate read kind " + std::to_string(int(gate.kind));
    // A missing tag is empty on the stack's side, so an INVITE without a To tag agrees with an
    // empty toTag of the gate.
    auto same = [](const QByteArray& a, const std::string& b) { return a == QByteArray::fromStdString(b); };
    if (!same(gate.callId, t.callId) || !same(gate.fromTag, t.fromTag) || !same(gate.toTag, t.toTag))
        return "the stack read Call-ID \"" + t.callId + "\", From tag \"" + t.fromTag + "\", To tag \"" + t.toTag
               + "\"; the gate \"" + gate.callId.toStdString() + "\", \"" + gate.fromTag.toStdString() + "\", \""
               + gate.toTag.toStdString() + "\"";
    return std::string();
}
