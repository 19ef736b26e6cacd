#include "sipdatagram.h"

#include <QHash>

#include <sofia-sip/msg.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_util.h>


namespace {

// What the stack skips before a start line; a datagram of only these holds no message.
bool LineSpace(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

QByteArray Text(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

// A message parsed by the stack's parser, freed with it.
class ParsedMessage
{
public:
    ParsedMessage(const char* data, int size)
        : m_msg(size > 0 ? msg_make(sip_default_mclass(), 0, data, size) : nullptr)
    {
    }
    ~ParsedMessage()
    {
        if (m_msg)
            msg_destroy(m_msg);
    }
    ParsedMessage(const ParsedMessage&) = delete;
    ParsedMessage& operator=(const ParsedMessage&) = delete;

    sip_t* Sip() const { return m_msg ? sip_object(m_msg) : nullptr; }
    su_home_t* Home() const { return msg_home(m_msg); }
    // A request the stack takes: none of its headers that matter in error, sane as a whole.
    bool TakenRequest() const
    {
        sip_t* sip = Sip();
        return sip && sip->sip_request && (msg_extract_errors(m_msg) & SipDatagram::BadHeaderMask) == 0
               && sip_sanity_check(sip) == 0;
    }

private:
    msg_t* m_msg;
};

void AppendHeader(QByteArray& out, const void* header)
{
    char buffer[512];
    const issize_t n = msg_header_e(buffer, sizeof buffer, static_cast<const msg_header_t*>(header), 0);
    if (n > 0 && size_t(n) < sizeof buffer) {
        out.append(buffer, int(n));
        return;
    }
    if (n <= 0)
        return;
    QByteArray large(int(n) + 1, '\0');
    const issize_t again = msg_header_e(large.data(), large.size(), static_cast<const msg_header_t*>(header), 0);
    if (again > 0 && again < large.size())
        out.append(large.constData(), int(again));
}

} // namespace

const unsigned SipDatagram::BadHeaderMask = sip_mask_response | sip_mask_ua | sip_mask_100rel | sip_mask_events
                                            | sip_mask_timer | sip_mask_publish;

const char* const SipDatagram::GateTagPrefix = "zedigate-";

SipDatagram::Kind SipDatagram::Glance(const char* data, int size)
{
    // The stack hands a datagram that begins so to its STUN server, never to the SIP parser.
    if (size > 0 && (data[0] == 0 || data[0] == 1))
        return Stun;
    int at = 0;
    while (at < size && LineSpace(data[at]))
        ++at;
    return at == size ? KeepAlive : Unknown;
}

SipDatagram SipDatagram::Classify(const char* data, int size)
{
    SipDatagram d;
    const Kind glance = Glance(data, size);
    if (glance != Unknown) {
        d.kind = glance;
        return d;
    }
    const ParsedMessage message(data, size);
    const sip_t* sip = message.Sip();
    if (!sip)
        return d;
    if (sip->sip_status && !sip->sip_request) {
        d.kind = Response;
        return d;
    }
    if (!message.TakenRequest() || !sip->sip_call_id || !sip->sip_from || !sip->sip_to)
        return d;
    switch (sip->sip_request->rq_method) {
    case sip_method_invite:
        d.kind = Invite;
        break;
    case sip_method_ack:
        d.kind = Ack;
        break;
    case sip_method_cancel:
        d.kind = Cancel;
        break;
    default:
        // Methods are case-sensitive: "invite" is a method the stack does not know.
        d.kind = Request;
        break;
    }
    d.callId = Text(sip->sip_call_id->i_id);
    d.fromTag = Text(sip->sip_from->a_tag);
    d.toTag = Text(sip->sip_to->a_tag);
    return d;
}

QByteArray SipDatagram::StatelessAnswer(const char* data, int size, int status, const char* phrase)
{
    const ParsedMessage message(data, size);
    const sip_t* sip = message.Sip();
    if (!message.TakenRequest() || !sip->sip_via || !sip->sip_from || !sip->sip_to || !sip->sip_call_id || !sip->sip_cseq)
        return QByteArray();
    QByteArray answer = "SIP/2.0 " + QByteArray::number(status) + ' ' + phrase + "\r\n";
    for (const sip_via_t* via = sip->sip_via; via; via = via->v_next)
        AppendHeader(answer, via);
    AppendHeader(answer, sip->sip_from);
    if (sip->sip_to->a_tag) {
        AppendHeader(answer, sip->sip_to);
    } else {
        // The same tag for each retransmission: the ACK of each answer names it.
        const QByteArray key = Text(sip->sip_call_id->i_id) + Text(sip->sip_from->a_tag);
        const QByteArray tag = GateTagPrefix + QByteArray::number(qHash(key), 16);
        sip_to_t* to = sip_to_dup(message.Home(), sip->sip_to);
        if (!to || sip_to_tag(message.Home(), to, tag.constData()) < 0)
            return QByteArray();
        AppendHeader(answer, to);
    }
    AppendHeader(answer, sip->sip_call_id);
    AppendHeader(answer, sip->sip_cseq);
    answer += "Content-Length: 0\r\n\r\n";
    return answer;
}
