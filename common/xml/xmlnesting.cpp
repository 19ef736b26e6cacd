#include "xml/xmlnesting.h"

#include "log/onepassargs.h"

#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamReader>

// Qt 5's QDomDocument builds its tree with QXmlSimpleReader, which Qt 5.15 marks deprecated; the
// bound has to walk with that very reader to see the elements the tree gets.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace XmlNesting {

namespace {

QString TooDeep(int limit)
{
    return QStringLiteral("elements nested more than %1 deep").arg(limit);
}

// Counts the elements the tree parser would open. Every other event is taken as the tree
// builder takes it, so the walk goes at least as far into the bytes as the tree parse does.
class NestingWalk : public QXmlDefaultHandler
{
public:
    explicit NestingWalk(int limit)
        : m_limit(limit)
    {
    }

    bool startElement(const QString&, const QString&, const QString&, const QXmlAttributes&) override
    {
        if (++m_depth > m_limit) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }
    bool endElement(const QString&, const QString&, const QString&) override
    {
        --m_depth;
        return true;
    }
    bool tooDeep() const { return m_tooDeep; }

private:
    const int m_limit;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// Walks bytes the way QDomDocument::setContent(bytes, false) reads them: the same input source,
// the same reader features, a handler in every place the tree builder takes.
bool NestsDeeperThan(const QByteArray& bytes, int limit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlInputSource source(&buffer);
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), false);
    NestingWalk walk(limit);
    reader.setContentHandler(&walk);
    reader.setErrorHandler(&walk);
    reader.setLexicalHandler(&walk);
    reader.setDeclHandler(&walk);
    reader.setDTDHandler(&walk);
    reader.parse(&source, false);
    return walk.tooDeep();
}

// Blank as the tree builder takes it when it drops text: every space character, a no-break
// space and a control character among them, not only those XML counts.
bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Drops the blank text between child elements, as the tree builder drops all blank text; a
// leaf's blanks stay. One walk in document order, without recursion.
void DropLayout(QDomDocument& document)
{
    QDomNode node = document.documentElement();
    while (!node.isNull()) {
        if (node.isElement()) {
            bool hasElements = false;
            for (QDomNode c = node.firstChild(); !c.isNull() && !hasElements; c = c.nextSibling())
                hasElements = c.isElement();
            if (hasElements) {
                for (QDomNode c = node.firstChild(); !c.isNull();) {
                    const QDomNode next = c.nextSibling();
                    if (c.isText() && !c.isCDATASection() && Blank(c.nodeValue()))
                        node.removeChild(c);
                    c = next;
                }
            }
        }
        if (!node.firstChild().isNull()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
}

// As QDomDocument::setContent(bytes, false) reads, with the reader told to report blank text.
bool SetContentWithBlanks(const QByteArray& bytes, QDomDocument& document, QString* message, int* line)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlInputSource source(&buffer);
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    return document.setContent(&source, &reader, message, line);
}

} // namespace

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
    return TooDeep(limit);
}

Read ReadDocument(const QByteArray& bytes, QDomDocument& document, QString* reason, int limit, LeafBlanks blanks)
{
    if (NestsDeeperThan(bytes, limit)) {
        document = QDomDocument();
        if (reason)
            *reason = TooDeep(limit);
        return Read::TooDeep;
    }
    QString message;
    int line = 0;
    const bool read = blanks == LeafBlanks::Kept ? SetContentWithBlanks(bytes, document, &message, &line)
                                                 : document.setContent(bytes, false, &message, &line);
    if (blanks == LeafBlanks::Kept)
        DropLayout(document);
    if (!read) {
        if (reason)
            *reason = OnePass(QStringLiteral("%1 (line %2)"), message, line);
        return Read::NotWellFormed;
    }
    if (reason)
        reason->clear();
    return Read::Ok;
}

} // namespace XmlNesting

QT_WARNING_POP
