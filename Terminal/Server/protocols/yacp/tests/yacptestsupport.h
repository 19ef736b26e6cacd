// Small helpers over the asn1c runtime shared by the YACP module tests and benchmarks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <yacp/asn_application.h>
#include <yacp/ber_decoder.h>
#include <yacp/der_encoder.h>
#include <yacp/xer_decoder.h>
#include <yacp/xer_encoder.h>

#include <cstdarg>
#include <cstdio>

namespace yacptest {

// Owns one decoded or built value and frees the whole tree with the type's free operation.
class Value
{
public:
    explicit Value(asn_TYPE_descriptor_t *td) : m_td(td) {}
    ~Value() { reset(); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;

    void reset()
    {
        if (m_ptr)
            m_td->free_struct(m_td, m_ptr, 0);
        m_ptr = nullptr;
    }
    asn_TYPE_descriptor_t *type() const { return m_td; }
    void *get() const { return m_ptr; }
    void **slot() { return &m_ptr; }
    template<typename T> T *as() const { return static_cast<T *>(m_ptr); }

private:
    asn_TYPE_descriptor_t *m_td;
    void *m_ptr = nullptr;
};

inline int appendBytes(const void *buffer, size_t size, void *key)
{
    static_cast<QByteArray *>(key)->append(static_cast<const char *>(buffer), int(size));
    return 0;
}

// DER encoding of a value; ok tells whether the encoder succeeded.
inline QByteArray derEncode(asn_TYPE_descriptor_t *td, const void *value, bool *ok = nullptr)
{
    QByteArray out;
    asn_enc_rval_t rv = der_encode(td, const_cast<void *>(value), appendBytes, &out);
    if (ok)
        *ok = rv.encoded >= 0;
    return rv.encoded >= 0 ? out : QByteArray();
}

inline asn_dec_rval_t berDecode(Value &v, const QByteArray &bytes)
{
    return ber_decode(nullptr, v.type(), v.slot(), bytes.constData(), size_t(bytes.size()));
}

inline asn_dec_rval_t xerDecode(Value &v, const QByteArray &text)
{
    return xer_decode(nullptr, v.type(), v.slot(), text.constData(), size_t(text.size()));
}

// Canonical XML form: compares two values member by member through a codec of its own.
inline QByteArray xerText(asn_TYPE_descriptor_t *td, const void *value)
{
    QByteArray out;
    asn_enc_rval_t rv = xer_encode(td, const_cast<void *>(value), XER_F_CANONICAL, appendBytes, &out);
    return rv.encoded >= 0 ? out : QByteArray("<encoding failed>");
}

inline QByteArray printText(asn_TYPE_descriptor_t *td, const void *value)
{
    QByteArray out;
    td->print_struct(td, value, 1, appendBytes, &out);
    return out;
}

// Collects the messages of a constraint check.
struct CheckReport
{
    int result = 0;
    QStringList messages;
};

inline void collectFailure(void *key, asn_TYPE_descriptor_t *, const void *, const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    static_cast<CheckReport *>(key)->messages << QString::fromLatin1(buf);
}

inline CheckReport checkConstraints(asn_TYPE_descriptor_t *td, const void *value)
{
    CheckReport report;
    report.result = td->check_constraints(td, value, collectFailure, &report);
    return report;
}

} // namespace yacptest
