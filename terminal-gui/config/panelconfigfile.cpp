#include "config/panelconfigfile.h"

#include <QDomElement>
#include <QFile>
#include <QVector>

#include "xml/panelform.h"
#include "xml/xmlnesting.h"

namespace {

// The value of a property element: the text of its first child element.
QString propertyValue(const QDomElement& property)
{
    return property.firstChildElement().text();
}

QString utf8UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
}

} // namespace

bool PanelConfigFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_bytes.clear();
        m_sections.clear();
        m_document = QDomDocument();
        m_documentOk = false;
        m_variant = Missing;
        m_error = file.errorString();
        return false;
    }
    setBytes(file.readAll());
    return true;
}

void PanelConfigFile::setBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_error.clear();
    m_sections.clear();
    m_document = QDomDocument();
    m_documentOk = false;
    // A file nested deeper than any panel, or one that declares anything, is refused like one
    // that cannot be read: the tree parser and the form loader would hold the GUI thread for
    // minutes. Its sections and panel
    // stay unread, also where the reader would have found them. Each variant is bounded by the
    // reader that reads it: a form by the stream reader, as the form loader reads it, an XML
    // configuration by the tree parser's own, which reads on past an undeclared entity, a bad
    // character reference, a repeated attribute or an unknown encoding or version (behind such
    // a byte a stream reader's count ends, and a file 8,000 deep held the start for 50 s).
    QString refusal;
    m_variant = detectVariant(bytes);
    if (m_variant == Form) {
        refusal = XmlNesting::Refusal(bytes);
    } else {
        const XmlNesting::Read read = XmlNesting::ReadDocument(bytes, m_document, &refusal);
        m_documentOk = read == XmlNesting::Read::Ok;
        if (!XmlNesting::Refused(read))
            refusal.clear();
    }
    if (!refusal.isEmpty()) {
        m_bytes.clear();
        m_document = QDomDocument();
        m_documentOk = false;
        m_variant = Missing;
        m_error = refusal;
        return;
    }
    if (m_variant == Form)
        indexFormSections();
}

PanelConfigFile::Variant PanelConfigFile::detectVariant(const QByteArray& bytes)
{
    return PanelForm::DetectVariant(bytes) == PanelForm::Variant::Form ? Form : Xml;
}

bool PanelConfigFile::holdsPanel(const QByteArray& bytes, QString* refusal)
{
    return PanelForm::HoldsPanel(bytes, refusal);
}

// Sections are the comment blocks the writer puts after the form's root element, framed as
// "\n<!--\n<name>" text "</name>\n-->". Only those blocks count, walked in order, so a tag
// that merely stands inside the form or inside another section's text is never taken.
// One pass: the closing frames are indexed first, so that an opening tag without its end costs
// no search to the end of the file (40,000 of them took seconds in the GUI thread).
void PanelConfigFile::indexFormSections()
{
    static const QByteArray open("\n<!--\n<");
    static const QByteArray frameEnd("\n-->");
    int pos = m_bytes.indexOf("</ui>");
    if (pos < 0)
        return;
    pos += 5;
    const char* data = m_bytes.constData();
    const int size = m_bytes.size();

    // The positions of every "</name>\n-->" after the form, by name, in file order. Each scan
    // back stays on the line that the frame's end closes, so the lines are scanned once.
    QHash<QByteArray, QVector<int>> closes;
    for (int at = m_bytes.indexOf(frameEnd, pos); at >= 0; at = m_bytes.indexOf(frameEnd, at + 1)) {
        if (at - 1 < pos || data[at - 1] != '>')
            continue;
        int lt = at - 2;
        while (lt >= pos && data[lt] != '<' && data[lt] != '\n')
            --lt;
        if (lt < pos || data[lt] != '<' || lt + 2 > at - 2 || data[lt + 1] != '/')
            continue;
        closes[m_bytes.mid(lt + 2, at - 1 - (lt + 2))].append(lt);
    }

    QHash<QByteArray, int> passed; // per name: how many of its closing frames lie behind
    while ((pos = m_bytes.indexOf(open, pos)) >= 0) {
        const int nameStart = pos + open.size();
        int nameEnd = nameStart;
        while (nameEnd < size && data[nameEnd] != '>' && data[nameEnd] != '<' && data[nameEnd] != '\n')
            ++nameEnd;
        if (nameEnd >= size)
            return;
        if (data[nameEnd] != '>' || nameEnd == nameStart) {
            pos = nameStart;
            continue;
        }
        const QByteArray name = m_bytes.mid(nameStart, nameEnd - nameStart);
        const int textStart = nameEnd + 1;
        const QString key = QString::fromUtf8(name);
        const auto found = closes.constFind(name);
        int closeAt = -1;
        if (found != closes.constEnd()) {
            int& next = passed[name];
            while (next < found->size() && found->at(next) < textStart)
                ++next;
            if (next < found->size())
                closeAt = found->at(next);
        }
        if (closeAt < 0) {
            // An opening tag without its end: the section is there, with no text.
            m_sections.insert(key, QLatin1String(""));
            pos = textStart;
            continue;
        }
        m_sections.insert(key, utf8UpToZero(m_bytes.mid(textStart, closeAt - textStart)));
        pos = closeAt + 2 + name.size() + 1 + frameEnd.size();
    }
}

PanelConfigFile::Lookup PanelConfigFile::section(const QString& name, QString& text) const
{
    text.clear();
    if (m_variant == Missing)
        return Lookup::Error;
    if (m_variant == Form) {
        const auto it = m_sections.constFind(name);
        if (it == m_sections.constEnd())
            return Lookup::NoData;
        text = it.value();
        return Lookup::Ok;
    }
    if (!m_documentOk)
        return Lookup::NoData;
    const QDomElement configuration = m_document.elementsByTagName(QStringLiteral("configuration")).item(0).toElement();
    if (configuration.isNull())
        return Lookup::NoData;
    if (name == QLatin1String("general")) {
        const QDomElement general = configuration.elementsByTagName(QStringLiteral("general")).item(0).toElement();
        if (general.isNull())
            return Lookup::NoData;
        QStringList items;
        for (QDomElement p = general.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property")))
            items << QStringLiteral("%1=%2").arg(p.attribute(QStringLiteral("name")), propertyValue(p));
        text = items.join(QLatin1Char('|'));
        return Lookup::Ok;
    }
    for (QDomElement p = configuration.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        if (p.attribute(QStringLiteral("name")) == name) {
            text = propertyValue(p);
            return Lookup::Ok;
        }
    }
    // An absent section is absent in both variants, so fallbacks run for XML files as well.
    return Lookup::NoData;
}

QString PanelConfigFile::logSuffix(Lookup result) const
{
    switch (result) {
    case Lookup::Ok:
        return QStringLiteral("ok");
    case Lookup::NoData:
        return QStringLiteral("no data");
    case Lookup::Error:
        break;
    }
    return QStringLiteral("error reading config file: %1").arg(m_error);
}
