#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// A tree parser (QDomDocument) costs far more than the depth of the nesting it builds: a panel
// file 4,000 elements deep took 81.7 s in the GUI thread. Documents from outside pass this bound
// before a tree is built from them, and the bound reads them with the parser that builds the tree:
// two parsers read different documents behind bytes one refuses and the other passes over, and a
// bound that stops where the tree parser goes on bounds nothing.
// Declarations cost as much: the tree parser spends time growing with the square of the entity
// declarations (16,000 chained ones, 426 kB, held a GUI thread 33 s before any element), the
// stream reader with the square of the attribute-list declarations (64,000 took 7.8 s). No
// document of the system declares anything (the control GUI's exports carry a bare
// "<!DOCTYPE name>"), so an outside document that does is refused where its internal subset
// begins.
namespace XmlNesting {

// Far above any document of the system (a panel form nests some 20 deep); at this depth a tree
// parse costs a few times a flat one of the same size.
constexpr int MaxDepth = 256;

// What may stand before the first element of a document that a stream reader reads: the
// declaration, a bare document type, a few comments. The stream reader reads a document type
// whole before it tells of it, so it is only shown this much of the document first.
constexpr int MaxPrologSize = 64 * 1024;

// Far above any document of the system (the terminal editor's own form, 406 kB, has 8,109
// elements): the tree of a 64 MiB form of empty elements (16 million) took 3.7 GB.
constexpr int MaxElements = 1000000;

// Far above any element of the system (a Designer form's item has five attributes, and no
// document declares a namespace but the presence bodies): a stream reader checks each attribute
// against those before it, and looks every name up among the namespace declarations in scope.
constexpr int MaxAttributes = 64;
constexpr int MaxNamespaceDeclarations = 64;

// For bytes that only a QXmlStreamReader reads (the form loader): the level of the deepest
// element, counted no further than limit + 1 (the walk stops there). Bytes that are not
// well-formed count up to their first error, where every stream reader stops as well.
int Depth(const QByteArray& bytes, int limit = MaxDepth);

// Why a stream reader must not read the bytes (or the text, read as a QString is): a document
// type with an internal subset (declarations), no first element within MaxPrologSize, more than
// MaxElements elements, an element with more than MaxAttributes attributes, or more than
// MaxNamespaceDeclarations namespace declarations; empty when none. The reader is shown MaxPrologSize at most; the rest is one pass
// over the markup, as the reader decodes it.
QString StreamRefusal(const QByteArray& bytes);
QString StreamRefusal(const QString& text);

// Why bytes that only a stream reader reads are refused: StreamRefusal, else "elements nested
// more than <limit> deep" where Depth finds them deeper than limit; empty when neither.
QString Refusal(const QByteArray& bytes, int limit = MaxDepth);

enum class Read { Ok, TooDeep, NotWellFormed, Declarations, TooMany };

// The text of a leaf (an element without child elements) that is blanks alone: its value
// (Kept), or nothing (Dropped, as QDomDocument drops it). The blanks between child elements are
// the file's layout and are dropped either way.
enum class LeafBlanks { Kept, Dropped };

// The tree of bytes as QDomDocument::setContent(bytes, false) builds it (no namespace
// processing; a leaf's blanks as blanks says), read once by its own parser, which is stopped at
// the first element deeper than limit, at the element past MaxElements and where an internal
// subset of a document type begins (declarations; the parser reads a content model with a call
// per level of its parentheses, and 100,000 of them overflowed the stack). TooDeep, TooMany and
// Declarations: nothing is built and reason says "elements nested more than <limit> deep",
// "more than <MaxElements> elements" or "a document type with declarations"; NotWellFormed: the
// document holds what the parser built before its fault and reason the parser's message and line.
Read ReadDocument(const QByteArray& bytes, QDomDocument& document, QString* reason = nullptr, int limit = MaxDepth,
                  LeafBlanks blanks = LeafBlanks::Kept);

// What ReadDocument answers for the bytes, read by the same parser with the same bounds but
// without the tree (whose memory grows with the document), and whether an element of that name
// is among them (found, when given; false for a refused document). For a check of a document
// that is passed on rather than used (the terminal server's check of a panel form).
Read Probe(const QByteArray& bytes, QString* reason = nullptr, int limit = MaxDepth, const QString& element = QString(),
           bool* found = nullptr);

// Whether a read was refused by the bound (as opposed to read, or read up to a fault).
inline bool Refused(Read read) { return read == Read::TooDeep || read == Read::Declarations || read == Read::TooMany; }

} // namespace XmlNesting
