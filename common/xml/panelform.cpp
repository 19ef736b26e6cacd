#include "xml/panelform.h"

#include "xml/xmlnesting.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace PanelForm {

Variant DetectVariant(const QByteArray& bytes)
{
    // A document type with declarations ahead of the first element would be read whole first.
    QXmlStreamReader reader(bytes.left(XmlNesting::MaxPrologSize));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("ui") ? Variant::Form : Variant::Xml;
    }
    return Variant::Xml;
}

namespace {

// What the form loader builds from a form it is let read: its reader (namespaces on) reads to the
// end or to its first fault, which leaves no form at all, and only the widget the root "ui" holds
// is built. A form cut short or without that widget leaves the position with an empty panel.
bool LoaderBuildsWidget(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    bool widget = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            widget = widget || (depth == 2 && reader.name() == QLatin1String("widget"));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return widget && !reader.hasError();
}

} // namespace

bool HoldsPanel(const QByteArray& bytes, QString* refusal)
{
    QString reason;
    bool holds = false;
    if (DetectVariant(bytes) == Variant::Form) {
        reason = XmlNesting::Refusal(bytes);
        holds = reason.isEmpty() && LoaderBuildsWidget(bytes);
    } else {
        QDomDocument document;
        const XmlNesting::Read read = XmlNesting::ReadDocument(bytes, document, &reason);
        holds = read == XmlNesting::Read::Ok &&
                !document.elementsByTagName(QStringLiteral("configuration")).isEmpty();
        if (!XmlNesting::Refused(read))
            reason.clear();
    }
    if (refusal)
        *refusal = reason;
    return holds;
}

Check Unpack(const QByteArray& received, QByteArray* plain, QString* refusal)
{
    QByteArray form = received;
    if (refusal)
        refusal->clear();
    if (!form.contains("<?xml ") && !form.contains("<terminal>")) {
        // qCompress format: big-endian u32 length, then a zlib stream.
        const quint32 declared = form.size() >= 4 ? (quint32(uchar(form[0])) << 24 | quint32(uchar(form[1])) << 16
                                                     | quint32(uchar(form[2])) << 8 | quint32(uchar(form[3])))
                                                  : 0;
        const QByteArray unpacked = declared <= MaxSize ? qUncompress(form) : QByteArray();
        if (unpacked.isEmpty())
            return Check::NotAForm;
        form = unpacked;
    }
    QString reason;
    if (!HoldsPanel(form, &reason)) {
        if (refusal)
            *refusal = reason;
        return reason.isEmpty() ? Check::NoPanel : Check::Refused;
    }
    if (plain)
        *plain = form;
    return Check::Ok;
}

QString CheckText(Check check, const QString& refusal)
{
    switch (check) {
    case Check::Ok:
        return QString();
    case Check::NotAForm:
        return QStringLiteral("is neither a form nor compressed");
    case Check::Refused:
        return QStringLiteral("holds %1").arg(refusal);
    case Check::NoPanel:
        break;
    }
    return QStringLiteral("holds neither a panel form nor a configuration");
}

} // namespace PanelForm
