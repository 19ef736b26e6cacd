/*
 * Keeps caller and called texts within MaxBytes, measured in UTF-8 because one QString character
 * can take several bytes.
 */
#include "sippartytext.h"

#include "protocols/p1/p1operatorcommands.h"

#include <QDebug>

#include <atomic>

namespace SipPartyText {

namespace {

// Shared by both functions, so the logged number covers left-out parameters and cut texts
// together; atomic, so no concurrent count is lost.
std::atomic<quint64> cuts{0};

} // namespace

bool AppendParam(QString& text, const QString& param, const char* what)
{
    // The 1 is the semicolon: a text of 2000 bytes takes a parameter of 47, but one of 48 would
    // make 2049 and leaves the text unchanged.
    const int bytes = text.toUtf8().size() + 1 + param.toUtf8().size();
    if (bytes <= MaxBytes) {
        text += QLatin1Char(';') + param;
        return true;
    }
    // Whole parameters go or stay: a cut one would name another value.
    qWarning().noquote() << QStringLiteral("SIP %1 text: a header parameter of %2 bytes left out, the text would pass "
                                           "%3 bytes (%4 texts cut so far)")
                                .arg(QLatin1String(what))
                                .arg(param.toUtf8().size())
                                .arg(MaxBytes)
                                .arg(++cuts);
    return false;
}

QString Bounded(const QString& text, const char* what)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= MaxBytes)
        return text;
    const QByteArray cut = P1Protocol::Utf8Cut(text, MaxBytes);
    qWarning().noquote() << QStringLiteral("SIP %1 text cut from %2 to %3 bytes (%4 texts cut so far)")
                                .arg(QLatin1String(what))
                                .arg(bytes.size())
                                .arg(cut.size())
                                .arg(++cuts);
    return QString::fromUtf8(cut);
}

} // namespace SipPartyText
