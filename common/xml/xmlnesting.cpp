#include "xml/xmlnesting.h"

#include <QXmlStreamReader>

namespace XmlNesting {

int Depth(const QByteArray& bytes, int limit)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            deepest = qMax(deepest, ++depth);
            if (depth > limit)
                return depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

QString Refusal(const QByteArray& bytes, int limit)
{
    if (Depth(bytes, limit) <= limit)
        return QString();
    return QStringLiteral("elements nested more than %1 deep").arg(limit);
}

} // namespace XmlNesting
