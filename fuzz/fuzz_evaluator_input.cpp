// The status logic's input: values of any bytes become php string literals that read back as
// the values, and every entry has exactly the intended form (no argument marker in a value
// takes the place of another field).
#include "qphprequester.h"
#include "snmptrapreceivers.h"

#include <QByteArrayList>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads one php literal as phpString writes it: '...' pieces with \\ and \' escapes, joined by
// '.' to "\n" or "\r" pieces. False when the text at pos is not such a literal.
bool ReadLiteral(const QString& text, int& pos, QString& value)
{
    value.clear();
    for (;;) {
        // Each turn of the outer loop reads one quoted piece, so a joining dot with no quote after
        // it fails here.
        if (pos >= text.size() || text.at(pos) != QLatin1Char('\''))
            return false;
        for (++pos;; ++pos) {
            if (pos >= text.size())
                return false;
            const QChar c = text.at(pos);
            if (c == QLatin1Char('\'')) {
                ++pos;
                break;
            }
            // In single quotes php knows just these two escapes. A backslash before another
            // character stands for itself, so a backslash followed by n reads as two characters,
            // not as a line break.
            if (c == QLatin1Char('\\') && pos + 1 < text.size()
                && (text.at(pos + 1) == QLatin1Char('\\') || text.at(pos + 1) == QLatin1Char('\''))) {
                // Steps onto the escaped character; the loop's own increment then moves past it.
                value += text.at(++pos);
                continue;
            }
            // Line breaks are expected only in the double-quoted pieces between the quoted ones,
            // so a raw one means the wrong form.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return false;
            value += c;
        }
        // The two line break joiners are tested before the plain dot because they begin with a dot
        // too. 'a'."\n".'b' reads as a, line break, b, while 'a'.'b' reads as ab.
        if (text.midRef(pos, 6) == QLatin1String(".\"\\n\".")) {
            value += QLatin1Char('\n');
            pos += 6;
        } else if (text.midRef(pos, 6) == QLatin1String(".\"\\r\".")) {
            value += QLatin1Char('\r');
            pos += 6;
        } else if (text.midRef(pos, 1) == QLatin1String(".")) {
            ++pos; // "?'.'>"
        } else {
            // pos now stands just past the closing quote, where the caller goes on with Expect.
            return true;
        }
    }
}

bool Expect(const QString& text, int& pos, const QString& what)
{
    // Near the end of the text midRef returns fewer characters, which compare unequal, so running
    // out of text is a mismatch. pos moves only on a match.
    if (text.midRef(pos, what.size()) != what)
        return false;
    pos += what.size();
    return true;
}

void Check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Three bytes give the numbers, and whatever follows them, even nothing, gives the texts.
    if (size < 3)
        return 0;
    const int reId = data[0];
    // Keeps the status in 0 to 7; a byte of 13 gives 5.
    const int status = data[1] % 8;
    const int indicatorId = data[2];
    // The byte 0xff does not occur in valid UTF-8, so the separator cannot split a well-formed
    // text.
    const QByteArrayList parts = QByteArray(reinterpret_cast<const char*>(data) + 3, int(size) - 3).split('\xff');
    QSnmpTrapVariable a, b;
    // value() gives an empty array for a part that is not there, so short inputs exercise empty
    // strings. Malformed bytes are replaced during this conversion, before the builder sees them,
    // so the later comparisons hold for them too.
    a.oid = QString::fromUtf8(parts.value(0));
    a.value = QString::fromUtf8(parts.value(1));
    a.indValue = QString::fromUtf8(parts.value(2));
    b.oid = QString::fromUtf8(parts.value(3));
    b.value = QString::fromUtf8(parts.value(4));
    b.indValue = a.value;
    for (QSnmpTrapVariable* v : {&a, &b}) {
        v->reId = reId;
        v->status = status;
    }
    const QByteArray logic = "return;\n";
    for (bool indicator : {false, true}) {
        QString dataText;
        const QByteArray code = indicator ? QPhpRequester::buildIndicatorInput(indicatorId, {&a, &b}, logic, &dataText)
                                          : QPhpRequester::buildSEInput({&a, &b}, logic, &dataText);
        // The code must be the reported data text, the logic and the closing tag, with nothing
        // between them.
        Check(code == dataText.toUtf8() + logic + "?>\n");
        // Nothing in a literal may end the code block early.
        Check(!dataText.contains(QLatin1String("?>")));
        int pos = 0;
        Check(Expect(dataText, pos, QStringLiteral("<?php\n$IN_DATA = array(\n")));
        for (const QSnmpTrapVariable* v : {&a, &b}) {
            if (v == &b)
                Check(Expect(dataText, pos, QStringLiteral(",\n")));
            QString oid, value;
            Check(ReadLiteral(dataText, pos, oid) && oid == v->oid);
            Check(Expect(dataText, pos, QStringLiteral(" => array('VALUE' => ")));
            Check(ReadLiteral(dataText, pos, value) && value == v->value);
            if (indicator) {
                // The whole text between the literals is compared. If a value such as "%1" had
                // been filled with another field's number, either the value read back or this text
                // would differ.
                Check(Expect(dataText, pos, QStringLiteral(", 'IND' => %1, 'IND_STATUS' => %2, 'IND_VALUE' => ")
                                                .arg(QString::number(indicatorId), QString::number(status))));
                QString indValue;
                Check(ReadLiteral(dataText, pos, indValue) && indValue == v->indValue);
                Check(Expect(dataText, pos, QStringLiteral(")")));
            } else {
                Check(Expect(dataText, pos, QStringLiteral(", 'RE' => %1, 'RE_STATUS' => %2)")
                                                .arg(QString::number(reId), QString::number(status))));
            }
        }
        // The position must also be the end of the text, so nothing can follow the closed array
        // unnoticed.
        Check(Expect(dataText, pos, QStringLiteral(");\n")) && pos == dataText.size());
    }
    return 0;
}
