/*
 * Sends SNMP gets and sets through the net-snmp library inside this process and brings the outcome
 * back as Qt events. start() opens a session and parses the OIDs into lists that share one index,
 * and sendBatch() sends a range of them. onCallback() is called by the library, so it merely posts
 * an event with a copy of the answer; event() later passes that to processResponse(), which fills
 * the variables or sends the next range. RequestFinished follows once no range is left to ask.
 */
#include "qsnmprequest.h"
#include "snmplibrarylock.h"
#include "snmpvaluetext.h"

#include "log/onepassargs.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <QCoreApplication>

#include <cstring>

namespace {

// The library takes a plain function, so magic carries the request pointer that sendBatch() handed
// over. The request must therefore outlive its session, which the destructor sees to by calling
// stop().
int snmpResponseCallback(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic)
{
    return static_cast<QSnmpRequestInt*>(magic)->onCallback(op, session, reqid, pdu);
}

// ".1.3.6.1": a dot before each part, plain decimal parts without leading zeros.
bool isDottedDecimal(const QString& text)
{
    const int n = text.size();
    if (n < 2 || text.at(0) != QLatin1Char('.'))
        return false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            // Refuses a dot at the end and two dots in a row. isDigit() also accepts digits of
            // other scripts, hence the added comparison with '9'.
            if (i + 1 >= n || !text.at(i + 1).isDigit() || text.at(i + 1).unicode() > '9')
                return false;
            // ".0.1" and a final ".0" pass, while ".01" is refused, because the answer's numbers
            // are printed without leading zeros.
            if (text.at(i + 1) == QLatin1Char('0') && i + 2 < n && text.at(i + 2) != QLatin1Char('.'))
                return false;
        } else if (c.unicode() < '0' || c.unicode() > '9') {
            return false;
        }
    }
    return true;
}

QString hexAddress(const void* p)
{
    return QString::number(quintptr(p), 16);
}

} // namespace

// Takes over answer_, which may be null. The session pointer is merely borrowed.
CReceiveContext::CReceiveContext(int op_, netsnmp_session* session_, int reqid_, netsnmp_pdu* answer_)
    : op(op_), session(session_), reqid(reqid_), answer(answer_)
{
}

CReceiveContext::~CReceiveContext()
{
    if (answer)
        snmp_free_pdu(answer);
}

CReceiveMSGEvent::CReceiveMSGEvent(CReceiveContext* context_) : QEvent(replyType()), context(context_) {}

// The event owns its context and the context owns the answer, so both are released even if Qt
// discards the event undelivered because its receiver is gone.
CReceiveMSGEvent::~CReceiveMSGEvent()
{
    delete context;
}

QEvent::Type CReceiveMSGEvent::replyType()
{
    // The number is a wish: Qt hands out another one if it is taken. The type is therefore
    // registered once, and comparisons must go through replyType().
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(20000));
    return type;
}

void QSnmpRequestInt::initLibrary()
{
    SnmpLibraryLock lock;
    // Read and written under the lock, so two requests created at once cannot both run the setup.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Polling needs numeric OIDs only: no MIB files read, no state files written.
    if (!qEnvironmentVariableIsSet("MIBS"))
        qputenv("MIBS", ":");
    // The environment variable and these flags must be set before init_snmp(), which already acts
    // on them while it loads its configuration.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("snmpapp");
    // The value texts must not depend on which trap receiver runs: the own receiver sets these
    // too, the forwarded one does not.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_QUICK_PRINT, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OID_OUTPUT_FORMAT, NETSNMP_OID_OUTPUT_NUMERIC);
}

QSnmpRequestInt::QSnmpRequestInt(QObject* parent, const QString& address, const QString& method,
                                 const QString& community, const QString& password, const QString& v3ext)
    : QSnmpCustomRequest(parent, address, method, community, password, v3ext)
{
    initLibrary();
}

QSnmpRequestInt::~QSnmpRequestInt()
{
    if (started)
        stop();
    if (logs(5))
        log(5, QStringLiteral("[%1](%2) - destroyed").arg(label(), hexAddress(this)));
}

// The request id changes with each batch sent, while the address stays, so the log lines of a
// request asked in parts can still be brought together.
QString QSnmpRequestInt::tag() const
{
    return OnePass(QStringLiteral("[%1](%2-%3)"), label(), m_reqid, hexAddress(this));
}

// ".1.3.6" gives 1, 3, 6. Empty parts are skipped, so "1..3" is accepted as 1, 3; start() notes
// such spellings through isDottedDecimal(). After a false return the output may hold the parts
// read so far.
bool QSnmpRequestInt::parseOid(const QString& text, QVector<unsigned long>* out)
{
    out->clear();
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const qulonglong n = part.toULongLong(&ok);
        // A part of an OID has 32 bits: 4294967295 passes, 4294967296 is refused.
        if (!ok || n > 0xFFFFFFFFull)
            return false;
        out->append(static_cast<unsigned long>(n));
    }
    // The upper limit protects the fixed array in sendBatch(), which copies the parts without a
    // check of its own.
    return !out->isEmpty() && out->size() <= MAX_OID_LEN;
}

// Returns a buffer from new[] that the caller must release with delete[]. The prefix chooses the
// type: "s:" a text, "u:" an unsigned number, "i:" or no prefix a signed one.
uchar* QSnmpRequestInt::encodeSetValue(const QString& text, uchar* type, size_t* length)
{
    if (text.startsWith(QLatin1String("s:"))) {
        // Texts go out as UTF-8: a byte per character would turn everything beyond Latin-1 into 0.
        const QByteArray bytes = text.mid(2).toUtf8();
        *type = ASN_OCTET_STR;
        *length = size_t(bytes.size());
        // The extra byte is not counted in the length, so an empty text is sent with length 0.
        auto* buffer = new uchar[size_t(bytes.size()) + 1];
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        return buffer;
    }
    if (text.startsWith(QLatin1String("u:"))) {
        const quint32 n = quint32(text.mid(2).toUInt());
        *type = ASN_GAUGE;
        *length = sizeof(long);
        auto* buffer = new uchar[sizeof(long)];
        // The library expects integer values as a long in memory whatever its size on the
        // platform, so the 32-bit number is widened before its bytes are copied.
        const unsigned long value = n;
        std::memcpy(buffer, &value, sizeof(long));
        return buffer;
    }
    const QString number = text.startsWith(QLatin1String("i:")) ? text.mid(2) : text;
    const long value = number.toInt();
    *type = ASN_INTEGER;
    *length = sizeof(long);
    auto* buffer = new uchar[sizeof(long)];
    std::memcpy(buffer, &value, sizeof(long));
    return buffer;
}

bool QSnmpRequestInt::start()
{
    // A running request keeps its session; a second start would overwrite the pointer and leave
    // the first session open.
    if (started)
        return false;
    SnmpLibraryLock lock;
    parseMethod(QString(method));

    if (version == QLatin1String("3")) {
        // Without the v3 security settings the agent would only answer with a report.
        log(0, QStringLiteral("[%1] - SNMPv3 is not supported by library requests").arg(label()));
        return false;
    }

    netsnmp_session settings;
    snmp_sess_init(&settings);
    settings.version = version == QLatin1String("1") ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    settings.retries = retries;
    // The library counts in microseconds, so a timeout of 2 seconds becomes 2000000.
    settings.timeout = long(timeout) * 1000000L;
    // The settings hold raw pointers, so the bytes are kept in members; a temporary would be gone
    // at the end of its statement.
    m_peer = address.toLatin1();
    m_community = community.toLatin1();
    settings.peername = m_peer.data();
    settings.community = reinterpret_cast<u_char*>(m_community.data());
    settings.community_len = size_t(m_community.size());

    // A part that is not a number must not silently turn into another object: such a
    // variable is left out and keeps "notreceived".
    m_sent.clear();
    m_sentOids.clear();
    m_sentExact.clear();
    m_sent.reserve(variables.size());
    m_sentOids.reserve(variables.size());
    QVector<unsigned long> parsed;
    for (QSnmpRequestVariable* var : qAsConst(variables)) {
        if (!parseOid(var->oid, &parsed)) {
            log(0, QStringLiteral("[%1] - bad OID (%2) - variable not polled").arg(label(), var->oid));
            continue;
        }
        // The OID, the variable and the exact flag are appended together, and a skipped variable
        // adds to none of them. The same index thus means the same variable in all three lists.
        m_sentOids.append(parsed);
        m_sent.append(var);
        // Only the numeric dotted spelling names the answer's object; another spelling of the
        // same numbers is never matched, as before.
        m_sentExact.append(isDottedDecimal(var->oid));
    }
    // Fails just where variables were given and none could be parsed. An empty request passes and
    // goes out without bindings.
    if (m_sent.isEmpty() && !variables.isEmpty()) {
        log(0, QStringLiteral("[%1] - no valid OID to send").arg(label()));
        return false;
    }

    m_session = snmp_open(&settings);
    if (!m_session) {
        char* err = nullptr;
        int liberr = 0, syserr = 0;
        // snmp_error() allocates the text, which is why it is released with free() after logging.
        snmp_error(&settings, &liberr, &syserr, &err);
        log(0, QStringLiteral("[%1] - open snmp session fail(%2)").arg(label(), QString::fromUtf8(err)));
        free(err);
        return false;
    }

    m_batches.clear();
    // On failure the session is closed here, because started is still false and stop() would
    // return without closing it.
    if (!sendBatch(0, m_sent.size())) {
        snmp_close(m_session);
        m_session = nullptr;
        return false;
    }
    started = true;
    if (logs(5))
        log(5, QStringLiteral("%1 - started").arg(tag()));
    return true;
}

// Sends the variables from index from up to, but not including, from + count. On failure the
// message is freed and the members still describe the previous batch, which processResponse()
// relies on.
bool QSnmpRequestInt::sendBatch(int from, int count)
{
    const bool isSet = method == QLatin1String("snmpset");
    netsnmp_pdu* pdu = snmp_pdu_create(isSet ? SNMP_MSG_SET : SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    for (int i = from; i < from + count; ++i) {
        const QVector<unsigned long>& parts = m_sentOids.at(i);
        for (int k = 0; k < parts.size(); ++k)
            name[k] = oid(parts.at(k));
        const size_t nameLength = size_t(parts.size());
        if (isSet) {
            uchar type = 0;
            size_t length = 0;
            uchar* bytes = encodeSetValue(m_sent.at(i)->setValue, &type, &length);
            snmp_pdu_add_variable(pdu, name, nameLength, type, bytes, length);
            // The library has copied the value into the message by now, so the buffer can go.
            delete[] bytes;
        } else {
            snmp_add_null_var(pdu, name, nameLength);
        }
    }

    // After a successful send the message belongs to the library and must not be touched; a result
    // of 0 leaves it with the caller, who frees it.
    const int reqid = snmp_async_send(m_session, pdu, snmpResponseCallback, this);
    if (reqid <= 0) {
        char* err = nullptr;
        int liberr = 0, syserr = 0;
        snmp_error(m_session, &liberr, &syserr, &err);
        log(0, QStringLiteral("[%1] - send fail (%2)").arg(label(), QString::fromUtf8(err)));
        free(err);
        snmp_free_pdu(pdu);
        return false;
    }
    m_reqid = reqid;
    m_batchFrom = from;
    m_batchCount = count;
    m_done = false;
    return true;
}

void QSnmpRequestInt::stop()
{
    if (!started)
        return;
    SnmpLibraryLock lock;
    // Closing the session also drops its outstanding request, so the library will not call back
    // with this pointer later.
    snmp_close(m_session);
    m_session = nullptr;
    if (logs(5))
        log(5, QStringLiteral("%1 - stopped").arg(tag()));
    started = false;
}

// Runs inside the library's own handling, where closing the session or sending again would be
// risky, so the work is left to event(). For a received message the return value 1 tells the
// library that the request is answered and can be dropped.
int QSnmpRequestInt::onCallback(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu)
{
    CReceiveContext* context;
    int rc = 1;
    if (op == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        m_done = true;
        context = new CReceiveContext(op, session, reqid, nullptr);
        rc = 0;
    } else if (op == NETSNMP_CALLBACK_OP_RESEND) {
        // A resend leaves m_done alone, as the answer is still awaited.
        context = new CReceiveContext(op, session, reqid, nullptr);
    } else {
        m_done = true;
        // The library frees its message after the callback, so the event needs a clone. If cloning
        // fails, the answer is null and processResponse() treats it as an error.
        netsnmp_pdu* copy = (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu) ? snmp_clone_pdu(pdu) : nullptr;
        context = new CReceiveContext(op, session, reqid, copy);
    }
    QCoreApplication::postEvent(this, new CReceiveMSGEvent(context), Qt::NormalEventPriority);
    return rc;
}

bool QSnmpRequestInt::event(QEvent* e)
{
    if (e->type() != CReceiveMSGEvent::replyType())
        return QSnmpCustomRequest::event(e);
    // The context still belongs to the event, which Qt deletes after delivery, so nothing here
    // frees it.
    CReceiveContext* context = static_cast<CReceiveMSGEvent*>(e)->context;
    if (context->op == NETSNMP_CALLBACK_OP_RESEND) {
        if (logs(5))
            log(5, QStringLiteral("%1 - resend").arg(tag()));
        return true;
    }
    // A received message becomes 0 and a timeout 2; other operations keep their own number, which
    // then shows up in the error text.
    int code = context->op;
    if (context->op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE)
        code = 0;
    else if (context->op == NETSNMP_CALLBACK_OP_TIMED_OUT)
        code = 2;
    if (!processResponse(code, context->session, context->answer))
        return true; // a part of the variables is asked again
    if (logs(5))
        log(5, QStringLiteral("%1 - completed").arg(tag()));
    emit RequestFinished();
    return true;
}

// Returns true when the request is over and false while another batch is under way; event() emits
// RequestFinished on true alone. The result ends as 0 for an answer, 1 for a timeout and 2 for an
// error.
bool QSnmpRequestInt::processResponse(int code, netsnmp_session* session, netsnmp_pdu* answer)
{
    SnmpLibraryLock lock;
    result = 1;
    if (code == 0 && answer) {
        result = 0;
        const bool isSet = method == QLatin1String("snmpset");
        // A set is not split, since its assignments are meant to take effect together. A single
        // variable cannot be halved and falls through to the error branch.
        if (answer->errstat == SNMP_ERR_TOOBIG && m_batchCount > 1 && !isSet) {
            // The answer would not fit the agent's message (snmpd's datagram, or the smaller one
            // of a device): the variables are asked again in halves, until each comes or is
            // alone too big, rather than every one of them lost at every poll.
            const int first = m_batchCount / 2;
            // With 5 variables from index 0, the part (2, 3) is put at the head of the queue and
            // indexes 0 and 1 are asked now, so the parts keep their order.
            m_batches.prepend(qMakePair(m_batchFrom + first, m_batchCount - first));
            if (logs(3))
                log(3, QStringLiteral("%1 - answer of %2 variables too big, asked again in parts").arg(tag()).arg(m_batchCount));
            if (sendBatch(m_batchFrom, first))
                return false;
            // The first half could not be sent, so the second is taken back and the whole batch is
            // marked with the agent's error below.
            m_batches.removeFirst();
        }
        if (answer->errstat != SNMP_ERR_NOERROR) {
            // The text of the answer's own error status: the session's error text (snmp_error)
            // describes only failures of the session itself and says nothing about this answer.
            if (logs(5))
                log(5, QStringLiteral("[%1] - failed (%2)")
                           .arg(label(), QString::fromUtf8(snmp_errstring(int(answer->errstat)))));
            const QString text = tr("Ошибка в данных [%1]").arg(answer->errstat);
            // The whole request in one message: every variable, those never sent too, as ever.
            const bool whole = m_batchFrom == 0 && m_batchCount == m_sent.size() && m_batches.isEmpty();
            // When the request went out in parts, just this batch is marked, so values received by
            // other parts survive.
            const QList<QSnmpRequestVariable*> failed = whole ? variables : m_sent.mid(m_batchFrom, m_batchCount);
            for (QSnmpRequestVariable* var : failed) {
                var->value = text;
                var->state = 1;
            }
        } else {
            // Answers normally come in the order asked, so the position is tried first. This gives
            // an OID requested twice its own binding for each place; a binding that does not fit
            // is looked up by name.
            int index = 0;
            for (netsnmp_variable_list* vb = answer->variables; vb; vb = vb->next_variable, ++index) {
                if (index < m_batchCount && matchesSent(m_batchFrom + index, vb))
                    applyValue(m_sent.at(m_batchFrom + index), vb);
                else
                    applyVariable(vb);
            }
            if (logs(5))
                log(5, QStringLiteral("%1 - snmp-resp OK").arg(tag()));
        }
        // The parts still to ask.
        while (!m_batches.isEmpty()) {
            // A part that cannot be sent gets the error text, and the loop goes on to the next
            // one. It stops at the first successful send, whose answer brings control back here.
            const QPair<int, int> next = m_batches.takeFirst();
            if (sendBatch(next.first, next.second))
                return false;
            result = 2;
            for (QSnmpRequestVariable* var : m_sent.mid(next.first, next.second)) {
                var->value = tr("Системная ошибка [%1]").arg(2);
                var->state = 1;
            }
        }
    } else if (code == 2) {
        // The result stays 1, the parts still waiting are dropped, and the variables keep what
        // they held.
        m_batches.clear();
        if (logs(5))
            log(5, OnePass(QStringLiteral("%1 - snmp-resp timeout(%2) retry(%3)"), tag(), timeout, retries));
    } else {
        m_batches.clear();
        result = 2;
        if (logs(5))
            log(5, OnePass(QStringLiteral("%1 - snmp-resp error(%2)"), tag(), code));
        const QString text = tr("Системная ошибка [%1]").arg(code);
        // Covers the full list, including variables that an earlier part had already answered.
        for (QSnmpRequestVariable* var : qAsConst(variables)) {
            var->value = text;
            var->state = 1;
        }
    }
    Q_UNUSED(session);
    return true;
}

// True if the binding carries the very OID sent at this index. A spelling that isDottedDecimal()
// refused does not match, even where the numbers agree.
bool QSnmpRequestInt::matchesSent(int index, const netsnmp_variable_list* var) const
{
    if (index < 0 || index >= m_sentOids.size() || !m_sentExact.at(index))
        return false;
    const QVector<unsigned long>& sent = m_sentOids.at(index);
    if (size_t(sent.size()) != var->name_length)
        return false;
    for (size_t i = 0; i < var->name_length; ++i)
        if (sent.at(int(i)) != (unsigned long)(var->name[i]))
            return false;
    return true;
}

void QSnmpRequestInt::applyVariable(netsnmp_variable_list* var)
{
    // An answer out of the sent order: every variable of that name takes the value.
    QString oidText;
    // Builds the spelling with a leading dot, ".1.3.6", so a variable written as "1.3.6" is not
    // found here either.
    for (size_t i = 0; i < var->name_length; ++i)
        oidText += QLatin1Char('.') + QString::number(qulonglong(var->name[i]));
    for (QSnmpRequestVariable* v : qAsConst(variables))
        if (v->oid == oidText)
            applyValue(v, var);
}

void QSnmpRequestInt::applyValue(QSnmpRequestVariable* target, netsnmp_variable_list* var)
{
    // The trap receivers read a value the same way: one text, however it comes.
    const SnmpValueText::Value read = SnmpValueText::FromBinding(var);
    if (read.printFailed && logs(5))
        log(5, QStringLiteral("-dbg- var parse failed for OID (%1)").arg(target->oid));
    const QString& value = read.text;
    const bool received = read.received;

    target->value = value;
    // The text is stored in both cases; the state tells a value (0) from an error text (1).
    target->state = received ? 0 : 1;
    if (logs(5))
        log(5, QStringLiteral("[%1] - OID (%2) has %3 (%4)")
                   .arg(label(), target->oid, received ? QStringLiteral("VALUE") : QStringLiteral("ERROR"), value));
}
