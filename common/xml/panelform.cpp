#include "xml/panelform.h"

#include "xml/xmlnesting.h"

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

// What the form loader builds from a form it is let read: its reader (namespaces on) reads the
// root "ui" to its end (what follows it, the sections, is never read: they may hold "--"), and a
// fault before that leaves no form at all; only the widget the root holds is built. A form cut
// short or without that widget leaves the position with an empty panel.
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
            if (--depth == 0)
                return widget;
            break;
        default:
            break;
        }
    }
    return false;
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
        // Without the tree: the check must not cost what the tree costs (the server checks what
        // it passes on; the GUI builds the tree once, when it reloads).
        bool configuration = false;
        const XmlNesting::Read read =
            XmlNesting::Probe(bytes, &reason, XmlNesting::MaxDepth, QStringLiteral("configuration"), &configuration);
        holds = read == XmlNesting::Read::Ok && configuration;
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
