#pragma once

#include <QByteArray>
#include <QString>

// A tree parser (QDomDocument) costs far more than the depth of the nesting it builds: a panel
// file 4,000 elements deep took 81.7 s in the GUI thread. The stream reader walks the same bytes
// in linear time, so documents from outside pass this bound before a tree parser sees them.
namespace XmlNesting {

// Far above any document of the system (a panel form nests some 20 deep); at this depth a tree
// parse costs a few times a flat one of the same size.
constexpr int MaxDepth = 256;

// The level of the deepest element, counted no further than limit + 1 (the walk stops there).
// Bytes that are not well-formed count up to their first error.
int Depth(const QByteArray& bytes, int limit = MaxDepth);

// "elements nested more than <limit> deep" for bytes that nest deeper than limit, else empty.
QString Refusal(const QByteArray& bytes, int limit = MaxDepth);

} // namespace XmlNesting
