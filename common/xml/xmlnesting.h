#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// A tree parser (QDomDocument) costs far more than the depth of the nesting it builds: a panel
// file 4,000 elements deep took 81.7 s in the GUI thread. Documents from outside pass this bound
// before a tree is built from them, and the bound reads them with the parser that builds the tree:
// two parsers read different documents behind bytes one refuses and the other passes over, and a
// bound that stops where the tree parser goes on bounds nothing.
namespace XmlNesting {

// Far above any document of the system (a panel form nests some 20 deep); at this depth a tree
// parse costs a few times a flat one of the same size.
constexpr int MaxDepth = 256;

// For bytes that only a QXmlStreamReader reads (the form loader): the level of the deepest
// element, counted no further than limit + 1 (the walk stops there). Bytes that are not
// well-formed count up to their first error, where every stream reader stops as well.
int Depth(const QByteArray& bytes, int limit = MaxDepth);

// "elements nested more than <limit> deep" for bytes that Depth finds nested deeper than limit,
// else empty.
QString Refusal(const QByteArray& bytes, int limit = MaxDepth);

enum class Read { Ok, TooDeep, NotWellFormed };

// The text of a leaf (an element without child elements) that is blanks alone: its value
// (Kept), or nothing (Dropped, as QDomDocument drops it). The blanks between child elements are
// the file's layout and are dropped either way.
enum class LeafBlanks { Kept, Dropped };

// The tree of bytes as QDomDocument::setContent(bytes, false) builds it (no namespace
// processing; a leaf's blanks as blanks says), once its own parser has walked them no deeper
// than limit. TooDeep: nothing is
// built and reason says "elements nested more than <limit> deep"; NotWellFormed: the document
// holds what the parser built before its fault and reason the parser's message and line.
Read ReadDocument(const QByteArray& bytes, QDomDocument& document, QString* reason = nullptr, int limit = MaxDepth,
                  LeafBlanks blanks = LeafBlanks::Kept);

} // namespace XmlNesting
