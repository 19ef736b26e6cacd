#include "modelxml.h"

#include "modelqueries.h"
#include "zurvdatabase.h"

#include "xml/xmlnesting.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QStringList texts(const QVariantList& row, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << text(row.value(i));
    return result;
}

QDomElement container(QDomDocument& doc, const QString& name, const QStringList& leafNames, const QStringList& values)
{
    QDomElement element = MonitoringModelXml::makeElement(doc, name, QString(), QString());
    for (int i = 0; i < leafNames.size(); ++i)
        element.appendChild(MonitoringModelXml::makeElement(doc, leafNames.at(i), QString(), values.value(i)));
    return element;
}

// The layout between the child elements of an element is the file's, not the document's: the
// view indents anew. The text of a leaf, blanks alone included, is its value and stays.
void dropLayout(QDomNode element)
{
    bool hasElements = false;
    for (QDomNode c = element.firstChild(); !c.isNull() && !hasElements; c = c.nextSibling())
        hasElements = c.isElement();
    if (!hasElements)
        return;
    for (QDomNode c = element.firstChild(); !c.isNull();) {
        const QDomNode next = c.nextSibling();
        if (c.isText() && !c.isCDATASection() && c.nodeValue().trimmed().isEmpty())
            element.removeChild(c);
        c = next;
    }
}

QString* typeField(SSysElementTypeData& t, const QString& parent, const QString& tag)
{
    if (parent == QLatin1String("TB_SYS_ELEMENT_TYPES")) {
        if (tag == QLatin1String("SE_TYPE_ID")) return &t.SE_TYPE_ID;
        if (tag == QLatin1String("SE_TYPE_DESC")) return &t.SE_TYPE_DESC;
        if (tag == QLatin1String("SE_TYPE_ICON")) return &t.SE_TYPE_ICON;
        if (tag == QLatin1String("SE_TYPE_ACCESS")) return &t.SE_TYPE_ACCESS;
    } else if (parent == QLatin1String("TB_SNMP_LOGIC")) {
        if (tag == QLatin1String("SE_TYPE_ID")) return &t.LOGIC_SE_TYPE_ID;
        if (tag == QLatin1String("LOGIC_TEXT")) return &t.LOGIC_TEXT;
    } else if (parent == QLatin1String("TB_SE_TYPE_IP_RANGE")) {
        if (tag == QLatin1String("RANGE_ID")) return &t.RANGE_ID;
        if (tag == QLatin1String("SE_TYPE_ID")) return &t.RANGE_SE_TYPE_ID;
        if (tag == QLatin1String("MIN_IP")) return &t.MIN_IP;
        if (tag == QLatin1String("MAX_IP")) return &t.MAX_IP;
    }
    return nullptr;
}

QString* moduleField(SRemElementTypeData& m, const QString& tag)
{
    QString* fields[] = {&m.SE_TYPE_ID, &m.RE_TYPE_ID, &m.RE_TYPE_DESC, &m.SIGNATURE, &m.AMOUNT, &m.PLACE};
    const int i = MonitoringModelXml::moduleLeaves().indexOf(tag);
    return i < 0 ? nullptr : fields[i];
}

QString* paramField(SSnmpParamData& p, const QString& tag)
{
    QString* fields[] = {&p.PARAM_TYPE_ID, &p.OID,     &p.SE_TYPE_ID, &p.RE_TYPE_ID,  &p.OID_BY_PLACE, &p.SCAN_STEP,
                         &p.IS_TRAP_OID,   &p.METHOD,  &p.TIMEOUT,    &p.RETRY_COUNT, &p.DESCRIPTION,  &p.METHOD_PARAM};
    const int i = MonitoringModelXml::paramLeaves().indexOf(tag);
    return i < 0 ? nullptr : fields[i];
}
} // namespace

const QStringList& MonitoringModelXml::moduleLeaves()
{
    static const QStringList leaves{"SE_TYPE_ID", "RE_TYPE_ID", "RE_TYPE_DESC", "SIGNATURE", "AMOUNT", "PLACE"};
    return leaves;
}

const QStringList& MonitoringModelXml::paramLeaves()
{
    static const QStringList leaves{"PARAM_TYPE_ID", "OID",     "SE_TYPE_ID",  "RE_TYPE_ID",  "OID_BY_PLACE",
                                    "SCAN_STEP",     "IS_TRAP_OID", "METHOD",  "TIMEOUT",     "RETRY_COUNT",
                                    "DESCRIPTION",   "METHOD_PARAM"};
    return leaves;
}

QDomElement MonitoringModelXml::makeElement(QDomDocument& domDoc, const QString& strName, const QString& strAtt,
                                            const QString& strText)
{
    QDomElement element = domDoc.createElement(strName);
    if (!strAtt.isEmpty())
        element.setAttribute(QStringLiteral("id"), strAtt);
    if (!strText.isEmpty())
        element.appendChild(domDoc.createTextNode(strText));
    return element;
}

QDomElement MonitoringModelXml::do_TB_SYS_ELEMENT_TYPES(QDomDocument& domDoc, const QString& SE_TYPE_ID,
                                                        const QString& SE_TYPE_DESC, const QByteArray& SE_TYPE_ICON,
                                                        const QString& SE_TYPE_ACCESS)
{
    QDomElement element = makeElement(domDoc, QStringLiteral("TB_SYS_ELEMENT_TYPES"), SE_TYPE_ID, QString());
    // The icon argument already holds hexadecimal digits; it ends at a zero byte like a C string.
    const int end = SE_TYPE_ICON.indexOf('\0');
    const QString icon = QString::fromLatin1(end < 0 ? SE_TYPE_ICON : SE_TYPE_ICON.left(end));
    const QStringList names{"SE_TYPE_ID", "SE_TYPE_DESC", "SE_TYPE_ICON", "SE_TYPE_ACCESS"};
    const QStringList values{SE_TYPE_ID, SE_TYPE_DESC, icon, SE_TYPE_ACCESS};
    for (int i = 0; i < names.size(); ++i)
        element.appendChild(makeElement(domDoc, names.at(i), QString(), values.at(i)));
    return element;
}

QDomElement MonitoringModelXml::do_TB_SNMP_LOGIC(QDomDocument& domDoc, const QString& SE_TYPE_ID,
                                                 const QString& LOGIC_TEXT)
{
    return container(domDoc, QStringLiteral("TB_SNMP_LOGIC"), {"SE_TYPE_ID", "LOGIC_TEXT"}, {SE_TYPE_ID, LOGIC_TEXT});
}

QDomElement MonitoringModelXml::do_TB_SE_TYPE_IP_RANGE(QDomDocument& domDoc, const QString& RANGE_ID,
                                                       const QString& SE_TYPE_ID, const QString& MIN_IP,
                                                       const QString& MAX_IP)
{
    return container(domDoc, QStringLiteral("TB_SE_TYPE_IP_RANGE"), {"RANGE_ID", "SE_TYPE_ID", "MIN_IP", "MAX_IP"},
                     {RANGE_ID, SE_TYPE_ID, MIN_IP, MAX_IP});
}

QDomElement MonitoringModelXml::do_TB_REMOVABLE_ELEMENT_TYPES(QDomDocument& domDoc, const QStringList& leaves)
{
    return container(domDoc, QStringLiteral("TB_REMOVABLE_ELEMENT_TYPES"), moduleLeaves(), leaves);
}

QDomElement MonitoringModelXml::do_TB_SNMP_PARAMS(QDomDocument& domDoc, const QStringList& leaves)
{
    return container(domDoc, QStringLiteral("TB_SNMP_PARAMS"), paramLeaves(), leaves);
}

QDomElement MonitoringModelXml::do_TB_SNMP_INDICATOR_LIST(QDomDocument& domDoc, const QString& IND_TYPE_ID,
                                                          const QString& NAME, const QString& LOGIC)
{
    return container(domDoc, QStringLiteral("TB_SNMP_INDICATOR_LIST"), {"IND_TYPE_ID", "NAME", "LOGIC"},
                     {IND_TYPE_ID, NAME, LOGIC});
}

QDomElement MonitoringModelXml::do_TB_SNMP_INDICATOR_PARAMS(QDomDocument& domDoc, const QString& IND_TYPE_ID,
                                                            const QString& PARAM_TYPE_ID)
{
    return container(domDoc, QStringLiteral("TB_SNMP_INDICATOR_PARAMS"), {"IND_TYPE_ID", "PARAM_TYPE_ID"},
                     {IND_TYPE_ID, PARAM_TYPE_ID});
}

QString MonitoringModelXml::write(ZURVDatabase* database, const QList<int>& typeIds, Content content)
{
    QDomDocument doc(QStringLiteral("system_elements"));
    QDomElement root = doc.createElement(QStringLiteral("system_elements"));
    doc.appendChild(root);
    const auto types = MonitoringModelQueries::types(database, typeIds, false);
    for (const QVariantList& t : types) {
        const int typeId = t.value(0).toInt();
        const QString id = text(t.value(0));
        QDomElement type = do_TB_SYS_ELEMENT_TYPES(doc, id, text(t.value(1)), t.value(2).toByteArray().toHex(),
                                                   text(t.value(3)));
        root.appendChild(type);
        if (content.logic)
            type.appendChild(do_TB_SNMP_LOGIC(doc, id, text(t.value(4))));
        type.appendChild(do_TB_SE_TYPE_IP_RANGE(doc, text(t.value(5)), id, text(t.value(6)), text(t.value(7))));
        const auto modules = MonitoringModelQueries::modules(database, typeId);
        for (const QVariantList& m : modules) {
            QDomElement module = do_TB_REMOVABLE_ELEMENT_TYPES(doc, texts(m, 6));
            type.appendChild(module);
            if (!content.params)
                continue;
            const auto params = MonitoringModelQueries::params(database, typeId, m.value(1).toInt());
            for (const QVariantList& p : params)
                module.appendChild(do_TB_SNMP_PARAMS(doc, texts(p, 12)));
        }
        if (!content.indicators)
            continue;
        const auto indicators = MonitoringModelQueries::indicators(database, typeId);
        for (const QVariantList& i : indicators) {
            QDomElement indicator = do_TB_SNMP_INDICATOR_LIST(doc, text(i.value(0)), text(i.value(1)), text(i.value(2)));
            type.appendChild(indicator);
            const auto links = MonitoringModelQueries::links(database, i.value(0).toInt());
            for (const QVariantList& l : links)
                indicator.appendChild(do_TB_SNMP_INDICATOR_PARAMS(doc, text(l.value(0)), text(l.value(1))));
        }
    }
    return doc.toString(1);
}

void MonitoringModelXml::ParseXmlDocument(const QDomNode& node, int doclevel, QList<SSysElementTypeData>& xmlTypes)
{
    const QString parent = node.isElement() ? node.toElement().tagName() : QString();
    const int level = doclevel + 1;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            const QString tag = child.toElement().tagName();
            const QString value = child.toElement().text();
            SSysElementTypeData* type = xmlTypes.isEmpty() ? nullptr : &xmlTypes.last();
            if (level == 1 && parent == QLatin1String("system_elements") && tag == QLatin1String("TB_SYS_ELEMENT_TYPES")) {
                xmlTypes.append(SSysElementTypeData());
            } else if (type && level == 2 && parent == QLatin1String("TB_SYS_ELEMENT_TYPES")) {
                if (tag == QLatin1String("TB_REMOVABLE_ELEMENT_TYPES"))
                    type->modules.append(SRemElementTypeData());
                else if (tag == QLatin1String("TB_SNMP_INDICATOR_LIST"))
                    type->indicators.append(SIndicatorData());
                else if (QString* field = typeField(*type, parent, tag))
                    *field = value;
            } else if (type && level == 3) {
                QString* field = parent == QLatin1String("TB_SYS_ELEMENT_TYPES") ? nullptr : typeField(*type, parent, tag);
                if (field) {
                    *field = value;
                } else if (parent == QLatin1String("TB_REMOVABLE_ELEMENT_TYPES") && !type->modules.isEmpty()) {
                    SRemElementTypeData& module = type->modules.last();
                    if (tag == QLatin1String("TB_SNMP_PARAMS"))
                        module.params.append(SSnmpParamData());
                    else if (QString* f = moduleField(module, tag))
                        *f = value;
                } else if (parent == QLatin1String("TB_SNMP_INDICATOR_LIST") && !type->indicators.isEmpty()) {
                    SIndicatorData& indicator = type->indicators.last();
                    if (tag == QLatin1String("TB_SNMP_INDICATOR_PARAMS"))
                        indicator.params.append(SIndicatorParamData());
                    else if (tag == QLatin1String("IND_TYPE_ID"))
                        indicator.IND_TYPE_ID = value;
                    else if (tag == QLatin1String("NAME"))
                        indicator.NAME = value;
                    else if (tag == QLatin1String("LOGIC"))
                        indicator.LOGIC = value;
                }
            } else if (type && level == 4) {
                if (parent == QLatin1String("TB_SNMP_PARAMS") && !type->modules.isEmpty() &&
                    !type->modules.last().params.isEmpty()) {
                    if (QString* f = paramField(type->modules.last().params.last(), tag))
                        *f = value;
                } else if (parent == QLatin1String("TB_SNMP_INDICATOR_PARAMS") && !type->indicators.isEmpty() &&
                           !type->indicators.last().params.isEmpty()) {
                    SIndicatorData& indicator = type->indicators.last();
                    if (tag == QLatin1String("IND_TYPE_ID")) {
                        indicator.params.last().IND_TYPE_ID = value;
                    } else if (tag == QLatin1String("PARAM_TYPE_ID")) {
                        indicator.params.last().PARAM_TYPE_ID = value;
                        indicator.PARAM_LIST += value + QLatin1Char(',');
                    }
                }
            }
        }
        ParseXmlDocument(child, level, xmlTypes);
    }
}

QList<SSysElementTypeData> MonitoringModelXml::parse(const QString& source, QDomDocument* document)
{
    // Built from a stream reader so that a document cut short keeps what came before the fault.
    // An element nested past the bound ends the read as a fault does: the walks over the tree
    // recurse per level and gather each element's text from all below it.
    QDomDocument doc{QDomDocumentType()};
    // A document type with declarations is read whole before the first element, at a cost that
    // grows with their square, as are the attributes of one element: such a file is refused as
    // one without a model.
    if (!XmlNesting::StreamRefusal(source).isEmpty()) {
        if (document)
            *document = doc;
        return {};
    }
    QXmlStreamReader reader(source);
    QDomNode current = doc;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError())
            break;
        if (token == QXmlStreamReader::StartElement && ++depth > XmlNesting::MaxDepth)
            break;
        if (token == QXmlStreamReader::EndElement)
            --depth;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            // The declaration is shown again as the file had it.
            if (!reader.documentVersion().isEmpty()) {
                QString data = QStringLiteral("version='%1'").arg(reader.documentVersion().toString());
                if (!reader.documentEncoding().isEmpty())
                    data += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding().toString());
                doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), data));
            }
            break;
        case QXmlStreamReader::DTD:
            if (!reader.dtdName().isEmpty() && doc.documentElement().isNull()) {
                doc = QDomDocument(reader.dtdName().toString());
                current = doc;
            }
            break;
        case QXmlStreamReader::StartElement: {
            QDomElement element = doc.createElement(reader.name().toString());
            for (const QXmlStreamAttribute& a : reader.attributes())
                element.setAttribute(a.name().toString(), a.value().toString());
            current.appendChild(element);
            current = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            dropLayout(current);
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters:
            // Blanks are kept until the element ends: a leaf's value may be blanks alone.
            if (!current.isDocument())
                current.appendChild(doc.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    // A document cut short leaves elements open.
    for (QDomNode open = current; open.isElement(); open = open.parentNode())
        dropLayout(open);
    QList<SSysElementTypeData> types;
    if (!doc.documentElement().isNull())
        ParseXmlDocument(doc.documentElement(), 0, types);
    if (document)
        *document = doc;
    return types;
}
