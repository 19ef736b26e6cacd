#include "xml/xmlnesting.h"

#include "log/onepassargs.h"

#include <QBuffer>
#include <QDomDocument>
#include <QTextCodec>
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

QString TooMany()
{
    return QStringLiteral("more than %1 elements").arg(MaxElements);
}

QString RefusalText(Read refused, int limit)
{
    switch (refused) {
    case Read::TooDeep:
        return TooDeep(limit);
    case Read::TooMany:
        return TooMany();
    case Read::Declarations:
        return DeclaresTypes;
    default:
        return QString();
    }
}

// Passes every event of the tree parser's reader on to the tree builder, and stops the reader at
// the first element past the limit or past MaxElements and at the first declaration. The tree is built in the same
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
        if (++m_elements > MaxElements)
            return refuse(Read::TooMany);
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
        return m_refused == Read::Ok ? QXmlDefaultHandler::errorString() : RefusalText(m_refused, m_limit);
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
    int m_elements = 0;
    Read m_refused = Read::Ok;
};

// The tree parser's input, which watches the characters the parser reads in the order it reads
// them (decoded as the parser decodes them) and ends the input at the "[" that opens an internal
// subset: the parser reads a content model with a call per level of its parentheses, and 100,000
// of them (200 kB) overflowed the stack before any declaration was told of.
class PrologGuard : public QXmlInputSource
{
public:
    explicit PrologGuard(QIODevice* device)
        : QXmlInputSource(device)
    {
    }

    bool refused() const { return m_state == State::Refused; }

    void reset() override
    {
        QXmlInputSource::reset();
        m_state = State::Prolog;
    }

    QChar next() override
    {
        if (m_state == State::Refused)
            return QChar(EndOfDocument);
        // The base calls next() again for the first character of what it fetched: that call
        // returns the character the outer one returns, which is watched once.
        ++m_nested;
        const QChar c = QXmlInputSource::next();
        --m_nested;
        if (m_nested == 0 && m_state != State::Body && c.unicode() != EndOfData && c.unicode() != EndOfDocument)
            watch(c);
        return m_state == State::Refused ? QChar(EndOfDocument) : c;
    }

private:
    enum class State { Prolog, Open, Bang, Comment, Instruction, DocumentType, Body, Refused };

    void watch(QChar c)
    {
        switch (m_state) {
        case State::Prolog:
            if (c == QLatin1Char('<'))
                m_state = State::Open;
            break;
        case State::Open:
            m_word.clear();
            m_state = c == QLatin1Char('?') ? State::Instruction : c == QLatin1Char('!') ? State::Bang : State::Body;
            break;
        case State::Bang: {
            // "<!--" or "<!DOCTYPE"; anything else before the first element is a fault where the
            // parser stops.
            static const QString doctype = QStringLiteral("DOCTYPE");
            m_word += c;
            if (m_word == QLatin1String("--")) {
                // Its end is a "--" after this one.
                m_word.clear();
                m_state = State::Comment;
            } else if (m_word == doctype) {
                m_state = State::DocumentType;
            } else if (!doctype.startsWith(m_word) && m_word != QLatin1String("-")) {
                m_state = State::Body;
            }
            m_quote = QChar();
            break;
        }
        case State::Comment:
            if (c == QLatin1Char('>') && m_word.endsWith(QLatin1String("--")))
                m_state = State::Prolog;
            m_word = m_word.right(1) + c;
            break;
        case State::Instruction:
            if (c == QLatin1Char('>') && m_word == QLatin1String("?"))
                m_state = State::Prolog;
            m_word = c;
            break;
        case State::DocumentType:
            // Its literals may hold any of these.
            if (!m_quote.isNull()) {
                if (c == m_quote)
                    m_quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                m_quote = c;
            } else if (c == QLatin1Char('[')) {
                m_state = State::Refused;
            } else if (c == QLatin1Char('>')) {
                m_state = State::Prolog;
            }
            break;
        case State::Body:
        case State::Refused:
            break;
        }
    }

    State m_state = State::Prolog;
    QString m_word;
    QChar m_quote;
    int m_nested = 0;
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

// What the stream reader met before the first element of a prefix no longer than MaxPrologSize
// (the whole document where it is shorter): why it must stop there, and the declared encoding
// with the character the reader reads on from after the declaration.
struct Prolog
{
    QString refusal;
    QString encoding;
    qint64 declarationEnd = 0;
};

Prolog ProbeProlog(QXmlStreamReader& reader, bool whole)
{
    Prolog prolog;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            prolog.encoding = reader.documentEncoding().toString();
            prolog.declarationEnd = reader.characterOffset();
            break;
        case QXmlStreamReader::DTD:
            if (HasInternalSubset(reader.text())) {
                prolog.refusal = DeclaresTypes;
                return prolog;
            }
            break;
        case QXmlStreamReader::StartElement:
            return prolog;
        default:
            break;
        }
    }
    // A document cut short by the probe, before its first element.
    if (!whole && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        prolog.refusal = QStringLiteral("no element in its first %1 bytes").arg(MaxPrologSize);
    return prolog;
}

inline ushort Unit(char c) { return uchar(c); }
inline ushort Unit(QChar c) { return c.unicode(); }

template <typename Char>
bool StartsWith(const Char* at, const Char* end, const char* literal)
{
    for (; *literal; ++literal, ++at)
        if (at == end || Unit(*at) != uchar(*literal))
            return false;
    return true;
}

// Just past the first literal from at on; end when there is none.
template <typename Char>
const Char* After(const Char* at, const Char* end, const char* literal)
{
    const int length = int(qstrlen(literal));
    for (; end - at >= length; ++at)
        if (StartsWith(at, end, literal))
            return at + length;
    return end;
}

bool IsBlank(ushort c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a stream reader pays for beyond the length of the text: each attribute of a start tag is
// checked against every one before it (100,000 of them, 1 MB, took 19 s), and with namespaces on
// (the form loader's reader) every name is looked up among the declarations in scope (4 on each
// of 255 levels cost 0.4 s a MB); what its user builds of it grows with the elements. One pass
// over the markup: comments, CDATA and instructions are passed over as the reader passes them,
// and the attributes of a start tag are counted by their "=" outside the quoted values, where XML
// allows "=" only there. Bytes that are not well-formed are read only up to their first fault,
// where the reader stops too.
template <typename Char>
QString MarkupRefusal(const Char* at, const Char* end, bool elementsOnly = false)
{
    int namespaces = 0;
    int elements = 0;
    while (at < end) {
        while (at < end && Unit(*at) != '<')
            ++at;
        if (at == end)
            break;
        ++at;
        if (StartsWith(at, end, "!--")) {
            at = After(at + 3, end, "-->");
            continue;
        }
        if (StartsWith(at, end, "![CDATA[")) {
            at = After(at + 8, end, "]]>");
            continue;
        }
        if (StartsWith(at, end, "?")) {
            at = After(at + 1, end, "?>");
            continue;
        }
        // A tag, or a document type (without a subset: one is refused before), to its ">"
        // outside the quoted values.
        const bool startTag = at < end && Unit(*at) != '!' && Unit(*at) != '/';
        if (startTag && ++elements > MaxElements)
            return TooMany();
        int attributes = 0;
        ushort quote = 0;
        const Char* word = nullptr; // the name being read, or the last one read
        const Char* wordEnd = nullptr;
        for (; at < end; ++at) {
            const ushort c = Unit(*at);
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                word = nullptr;
                continue;
            }
            if (c == '>') {
                ++at;
                break;
            }
            if (!startTag || elementsOnly)
                continue;
            if (c == '=') {
                if (++attributes > MaxAttributes)
                    return QStringLiteral("an element with more than %1 attributes").arg(MaxAttributes);
                const Char* const name = word;
                const Char* const nameEnd = wordEnd ? wordEnd : at;
                if (name && nameEnd - name >= 5 && StartsWith(name, nameEnd, "xmlns")
                    && (nameEnd - name == 5 || Unit(name[5]) == ':') && ++namespaces > MaxNamespaceDeclarations)
                    return QStringLiteral("more than %1 namespace declarations").arg(MaxNamespaceDeclarations);
                word = nullptr;
                wordEnd = nullptr;
            } else if (IsBlank(c)) {
                if (word && !wordEnd)
                    wordEnd = at;
            } else if (!word || wordEnd) {
                word = at;
                wordEnd = nullptr;
            }
        }
    }
    return QString();
}

// The codec a stream reader starts with, by the first four bytes as it looks at them.
int InitialMib(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return 106;
    const uchar b1 = uchar(bytes[0]), b2 = uchar(bytes[1]), b3 = uchar(bytes[2]), b4 = uchar(bytes[3]);
    if ((b1 == 0 && b2 == 0 && b3 == 0xfe && b4 == 0xff) || (b1 == 0xff && b2 == 0xfe && b3 == 0 && b4 == 0))
        return 1017; // UTF-32 with a byte order mark
    if (b1 == 0x3c && b2 == 0 && b3 == 0 && b4 == 0)
        return 1019; // UTF-32LE
    if (b1 == 0 && b2 == 0 && b3 == 0 && b4 == 0x3c)
        return 1018; // UTF-32BE
    if ((b1 == 0xfe && b2 == 0xff) || (b1 == 0xff && b2 == 0xfe))
        return 1015; // UTF-16 with a byte order mark
    if (b1 == 0x3c && b2 == 0)
        return 1014; // UTF-16LE
    if (b1 == 0 && b2 == 0x3c)
        return 1013; // UTF-16BE
    return 106;
}

// The markup of bytes as a stream reader decodes them: with the codec its first bytes show, and
// where the declaration names another one, the whole bytes decoded again with that one, from the
// character after the declaration on. UTF-8 is scanned as bytes: its markup characters are
// bytes of their own.
QString MarkupRefusal(const QByteArray& bytes, const Prolog& prolog, bool elementsOnly = false)
{
    QTextCodec* codec = QTextCodec::codecForMib(InitialMib(bytes));
    qint64 from = 0;
    if (!prolog.encoding.isEmpty()) {
        QTextCodec* const declared = QTextCodec::codecForName(prolog.encoding.toLatin1());
        if (!declared)
            return QString(); // the reader stops at the declaration
        if (declared != codec) {
            codec = declared;
            from = prolog.declarationEnd;
        }
    }
    if (!codec)
        return QString();
    if (codec->mibEnum() == 106 && from == 0)
        return MarkupRefusal(bytes.constData(), bytes.constData() + bytes.size(), elementsOnly);
    const QString text = codec->toUnicode(bytes);
    if (from >= text.size())
        return QString();
    return MarkupRefusal(text.constData() + from, text.constData() + text.size(), elementsOnly);
}

// Whether the bytes hold more start tags than MaxElements, counted in one pass over the markup
// without a parse: the parsers would build (or walk) a million elements before they refuse at
// the next one, seconds in a slow build. A start tag takes at least 3 bytes, so that shorter
// documents are not counted.
bool ElementsPastBound(const QByteArray& bytes)
{
    if (bytes.size() < 3LL * MaxElements)
        return false;
    QXmlStreamReader reader(bytes.left(MaxPrologSize));
    reader.setNamespaceProcessing(false);
    const Prolog prolog = ProbeProlog(reader, bytes.size() <= MaxPrologSize);
    return prolog.refusal.isEmpty() && MarkupRefusal(bytes, prolog, true) == TooMany();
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

// The answer of a read by the bounded parser: the bound's refusal, else the parser's fault (its
// message and line), else Ok; reason says which.
Read Answer(Read refused, bool read, const QString& message, int line, int limit, QString* reason)
{
    if (refused != Read::Ok) {
        if (reason)
            *reason = RefusalText(refused, limit);
        return refused;
    }
    if (!read) {
        if (reason)
            *reason = OnePass(QStringLiteral("%1 (line %2)"), message, line);
        return Read::NotWellFormed;
    }
    if (reason)
        reason->clear();
    return Read::Ok;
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

QString StreamRefusal(const QByteArray& bytes)
{
    const bool whole = bytes.size() <= MaxPrologSize;
    QXmlStreamReader reader(whole ? bytes : bytes.left(MaxPrologSize));
    reader.setNamespaceProcessing(false);
    const Prolog prolog = ProbeProlog(reader, whole);
    return prolog.refusal.isEmpty() ? MarkupRefusal(bytes, prolog) : prolog.refusal;
}

QString StreamRefusal(const QString& text)
{
    const bool whole = text.size() <= MaxPrologSize;
    QXmlStreamReader reader(whole ? text : text.left(MaxPrologSize));
    reader.setNamespaceProcessing(false);
    const Prolog prolog = ProbeProlog(reader, whole);
    // A reader of a text reads it as it is, whatever its declaration names.
    return prolog.refusal.isEmpty() ? MarkupRefusal(text.constData(), text.constData() + text.size()) : prolog.refusal;
}

QString Refusal(const QByteArray& bytes, int limit)
{
    const QString refusal = StreamRefusal(bytes);
    if (!refusal.isEmpty())
        return refusal;
    if (Depth(bytes, limit) <= limit)
        return QString();
    return TooDeep(limit);
}

Read ReadDocument(const QByteArray& bytes, QDomDocument& document, QString* reason, int limit, LeafBlanks blanks)
{
    if (ElementsPastBound(bytes)) {
        document = QDomDocument();
        return Answer(Read::TooMany, false, QString(), 0, limit, reason);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PrologGuard source(&buffer);
    BoundedReader reader(limit, blanks == LeafBlanks::Kept);
    QString message;
    int line = 0;
    const bool read = document.setContent(&source, &reader, &message, &line);
    const Read refused = source.refused() ? Read::Declarations : reader.refused();
    if (refused != Read::Ok)
        document = QDomDocument();
    else if (blanks == LeafBlanks::Kept)
        DropLayout(document);
    return Answer(refused, read, message, line, limit, reason);
}

namespace {

// Watches the events of a read without a tree: whether an element of a name comes, and the
// reader's message and line for the fault that ends it.
class ProbeHandler : public QXmlDefaultHandler
{
public:
    explicit ProbeHandler(const QString& element)
        : m_element(element)
    {
    }

    bool found = false;
    QString message;
    int line = 0;

    bool startElement(const QString&, const QString&, const QString& name, const QXmlAttributes&) override
    {
        found = found || (!m_element.isEmpty() && name == m_element);
        return true;
    }
    bool fatalError(const QXmlParseException& exception) override
    {
        message = exception.message();
        line = exception.lineNumber();
        return false;
    }

private:
    const QString m_element;
};

} // namespace

Read Probe(const QByteArray& bytes, QString* reason, int limit, const QString& element, bool* found)
{
    if (ElementsPastBound(bytes)) {
        if (found)
            *found = false;
        return Answer(Read::TooMany, false, QString(), 0, limit, reason);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PrologGuard source(&buffer);
    BoundedReader reader(limit, true);
    ProbeHandler handler(element);
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    const bool read = reader.parse(&source, false);
    if (found)
        *found = handler.found;
    const Read refused = source.refused() ? Read::Declarations : reader.refused();
    if (found && refused != Read::Ok)
        *found = false;
    return Answer(refused, read, handler.message, handler.line, limit, reason);
}

} // namespace XmlNesting

QT_WARNING_POP
