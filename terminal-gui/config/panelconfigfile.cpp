#include "config/panelconfigfile.h"

#include <QDomElement>
#include <QFile>
#include <QXmlStreamReader>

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
    m_variant = detectVariant(bytes);
    if (m_variant == Form)
        indexFormSections();
    else
        m_documentOk = m_document.setContent(bytes, false);
}

PanelConfigFile::Variant PanelConfigFile::detectVariant(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("ui") ? Form : Xml;
    }
    return Xml;
}

bool PanelConfigFile::holdsPanel(const QByteArray& bytes)
{
    if (detectVariant(bytes) == Form)
        return true;
    QDomDocument document;
    return document.setContent(bytes, false) &&
           !document.elementsByTagName(QStringLiteral("configuration")).isEmpty();
}

// Sections are the comment blocks the writer puts after the form's root element, framed as
// "\n<!--\n<name>" text "</name>\n-->". Only those blocks count, walked in order, so a tag
// that merely stands inside the form or inside another section's text is never taken.
void PanelConfigFile::indexFormSections()
{
    static const QByteArray open("\n<!--\n<");
    int pos = m_bytes.indexOf("</ui>");
    if (pos < 0)
        return;
    pos += 5;
    while ((pos = m_bytes.indexOf(open, pos)) >= 0) {
        const int nameStart = pos + open.size();
        const int nameEnd = m_bytes.indexOf('>', nameStart);
        if (nameEnd < 0)
            return;
        const QByteArray name = m_bytes.mid(nameStart, nameEnd - nameStart);
        if (name.isEmpty() || name.contains('<') || name.contains('\n')) {
            pos = nameStart;
            continue;
        }
        const QByteArray close = "</" + name + ">\n-->";
        const int textStart = nameEnd + 1;
        const int closeAt = m_bytes.indexOf(close, textStart);
        const QString key = QString::fromUtf8(name);
        if (closeAt < 0) {
            // An opening tag without its end: the section is there, with no text.
            m_sections.insert(key, QLatin1String(""));
            pos = textStart;
            continue;
        }
        m_sections.insert(key, utf8UpToZero(m_bytes.mid(textStart, closeAt - textStart)));
        pos = closeAt + close.size();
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
