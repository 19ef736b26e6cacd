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

const QString DeclaresTypes = QStringLiteral("a document type with declarations");

// Passes every event of the tree parser's reader on to the tree builder, and stops the reader at
// the first element past the limit and at the first declaration. The tree is built in the same
// read that bounds it: no event reaches the builder that the bound has not seen.
class BoundedRelay : public QXmlDefaultHandler
{
public:
    explicit BoundedRelay(int limit)
        : m_limit(limit)
    {
    }

    QXmlContentHandler* content = nullptr;
    QXmlErrorHandler* errors = nullptr;
    QXmlLexicalHandler* lexical = nullptr;
    QXmlDeclHandler* declarations = nullptr;
    QXmlDTDHandler* dtd = nullptr;

    Read refused() const { return m_refused; }

    // content
    void setDocumentLocator(QXmlLocator* locator) override
    {
        if (content)
            content->setDocumentLocator(locator);
    }
    bool startDocument() override { return !content || content->startDocument(); }
    bool endDocument() override { return !content || content->endDocument(); }
    bool startPrefixMapping(const QString& prefix, const QString& uri) override
    {
        return !content || content->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString& prefix) override { return !content || content->endPrefixMapping(prefix); }
    bool startElement(const QString& uri, const QString& local, const QString& name, const QXmlAttributes& atts) override
    {
        if (++m_depth > m_limit)
            return refuse(Read::TooDeep);
        return !content || content->startElement(uri, local, name, atts);
    }
    bool endElement(const QString& uri, const QString& local, const QString& name) override
    {
        --m_depth;
        return !content || content->endElement(uri, local, name);
    }
    bool characters(const QString& text) override { return !content || content->characters(text); }
    bool ignorableWhitespace(const QString& text) override { return !content || content->ignorableWhitespace(text); }
    bool processingInstruction(const QString& target, const QString& data) override
    {
        return !content || content->processingInstruction(target, data);
    }
    bool skippedEntity(const QString& name) override { return !content || content->skippedEntity(name); }

    // errors
    bool warning(const QXmlParseException& exception) override { return !errors || errors->warning(exception); }
    bool error(const QXmlParseException& exception) override { return !errors || errors->error(exception); }
    bool fatalError(const QXmlParseException& exception) override
    {
        return !errors || errors->fatalError(exception);
    }

    // lexical
    bool startDTD(const QString& name, const QString& publicId, const QString& systemId) override
    {
        return !lexical || lexical->startDTD(name, publicId, systemId);
    }
    bool endDTD() override { return !lexical || lexical->endDTD(); }
    bool startEntity(const QString& name) override { return !lexical || lexical->startEntity(name); }
    bool endEntity(const QString& name) override { return !lexical || lexical->endEntity(name); }
    bool startCDATA() override { return !lexical || lexical->startCDATA(); }
    bool endCDATA() override { return !lexical || lexical->endCDATA(); }
    bool comment(const QString& text) override { return !lexical || lexical->comment(text); }

    // declarations: each one ends the read (the reader tells of each as it has read it)
    bool attributeDecl(const QString&, const QString&, const QString&, const QString&, const QString&) override
    {
        return refuse(Read::Declarations);
    }
    bool internalEntityDecl(const QString&, const QString&) override { return refuse(Read::Declarations); }
    bool externalEntityDecl(const QString&, const QString&, const QString&) override
    {
        return refuse(Read::Declarations);
    }
    bool notationDecl(const QString&, const QString&, const QString&) override { return refuse(Read::Declarations); }
    bool unparsedEntityDecl(const QString&, const QString&, const QString&, const QString&) override
    {
        return refuse(Read::Declarations);
    }

    // The reader's message for the event that stopped it.
    QString errorString() const override
    {
        switch (m_refused) {
        case Read::TooDeep:
            return TooDeep(m_limit);
        case Read::Declarations:
            return DeclaresTypes;
        default:
            return QXmlDefaultHandler::errorString();
        }
    }

private:
    bool refuse(Read why)
    {
        if (m_refused == Read::Ok)
            m_refused = why;
        return false;
    }

    const int m_limit;
    int m_depth = 0;
    Read m_refused = Read::Ok;
};

// The reader QDomDocument::setContent(bytes, false) reads with, whose handlers are taken by the
// relay: the tree builder sets its handlers on the reader it is given and reads with it.
class BoundedReader : public QXmlSimpleReader
{
public:
    BoundedReader(int limit, bool reportBlanks)
        : m_relay(limit)
    {
        setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
        setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
        setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), reportBlanks);
        QXmlSimpleReader::setContentHandler(&m_relay);
        QXmlSimpleReader::setErrorHandler(&m_relay);
        QXmlSimpleReader::setLexicalHandler(&m_relay);
        QXmlSimpleReader::setDeclHandler(&m_relay);
        QXmlSimpleReader::setDTDHandler(&m_relay);
    }

    void setContentHandler(QXmlContentHandler* handler) override { m_relay.content = handler; }
    void setErrorHandler(QXmlErrorHandler* handler) override { m_relay.errors = handler; }
    void setLexicalHandler(QXmlLexicalHandler* handler) override { m_relay.lexical = handler; }
    void setDeclHandler(QXmlDeclHandler* handler) override { m_relay.declarations = handler; }
    void setDTDHandler(QXmlDTDHandler* handler) override { m_relay.dtd = handler; }

    Read refused() const { return m_relay.refused(); }

private:
    BoundedRelay m_relay;
};

// Whether the text of a document type, as the stream reader gives it, has an internal subset:
// a "[" outside its quoted literals.
bool HasInternalSubset(const QStringRef& text)
{
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            return true;
        }
    }
    return false;
}

// The prolog of a prefix no longer than MaxPrologSize (the whole document where it is shorter).
QString ProbeProlog(QXmlStreamReader& reader, bool whole)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (HasInternalSubset(reader.text()))
                return DeclaresTypes;
            break;
        case QXmlStreamReader::StartElement:
            return QString();
        default:
            break;
        }
    }
    // A document cut short by the probe, before its first element.
    if (!whole && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("no element in its first %1 bytes").arg(MaxPrologSize);
    return QString();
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

QString PrologRefusal(const QByteArray& bytes)
{
    const bool whole = bytes.size() <= MaxPrologSize;
    QXmlStreamReader reader(whole ? bytes : bytes.left(MaxPrologSize));
    reader.setNamespaceProcessing(false);
    return ProbeProlog(reader, whole);
}

QString PrologRefusal(const QString& text)
{
    const bool whole = text.size() <= MaxPrologSize;
    QXmlStreamReader reader(whole ? text : text.left(MaxPrologSize));
    reader.setNamespaceProcessing(false);
    return ProbeProlog(reader, whole);
}

QString Refusal(const QByteArray& bytes, int limit)
{
    const QString prolog = PrologRefusal(bytes);
    if (!prolog.isEmpty())
        return prolog;
    if (Depth(bytes, limit) <= limit)
        return QString();
    return TooDeep(limit);
}

Read ReadDocument(const QByteArray& bytes, QDomDocument& document, QString* reason, int limit, LeafBlanks blanks)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlInputSource source(&buffer);
    BoundedReader reader(limit, blanks == LeafBlanks::Kept);
    QString message;
    int line = 0;
    const bool read = document.setContent(&source, &reader, &message, &line);
    if (reader.refused() != Read::Ok) {
        document = QDomDocument();
        if (reason)
            *reason = reader.refused() == Read::TooDeep ? TooDeep(limit) : DeclaresTypes;
        return reader.refused();
    }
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
