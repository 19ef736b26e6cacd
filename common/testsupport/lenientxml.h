#pragma once

// Documents behind one byte that QDomDocument's parser reads on past while a QXmlStreamReader
// stops there: each kind once, for the tests of the depth bound of outside documents.
#include <QByteArray>
#include <QDomNode>
#include <QList>
#include <QPair>

namespace TestSupport {

struct LenientXml
{
    const char* name;
    QByteArray declaration;
    QByteArray rootAttributes; // inside the root's start tag
    QByteArray inside;         // right after the root's start tag
};

inline QList<LenientXml> LenientXmlKinds()
{
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    return {
        {"character reference &#1;", utf8, {}, "&#1;"},
        {"undeclared entity", utf8, {}, "&nbsp;"},
        {"NUL", utf8, {}, QByteArray("x\0y", 3)},
        {"control character", utf8, {}, "\x0b"},
        {"byte that is no UTF-8", utf8, {}, "\x98"},
        {"repeated attribute", utf8, " a=\"1\" a=\"2\"", {}},
        {"name with two colons", utf8, {}, "<zurv:terminal:status>1</zurv:terminal:status>"},
        {"name beginning with a colon", utf8, {}, "<:x/>"},
        {"character no name may hold", utf8, {}, "<e\xc2\xbc/>"},
        {"encoding bogus", "<?xml version=\"1.0\" encoding=\"bogus\"?>", {}, {}},
        {"version 2.0", "<?xml version=\"2.0\"?>", {}, {}},
        {"version 1.1", "<?xml version=\"1.1\"?>", {}, {}},
    };
}

// The kind's document: the root element (with the given and the kind's attributes), the kind's
// byte, then body.
inline QByteArray LenientXmlDocument(const LenientXml& kind, const QByteArray& root, const QByteArray& body,
                                     const QByteArray& attributes = QByteArray())
{
    return kind.declaration + "<" + root + attributes + kind.rootAttributes + ">" + kind.inside + body + "</" + root +
           ">\n";
}

// Elements named tag, each inside the one before, levels deep, attributes on each (a tree
// parser's cost grows much faster than the depth with them: 16,000 levels took 14 s to parse).
// The innermost holds inner.
inline QByteArray NestedElements(const QByteArray& tag, int levels, const QByteArray& inner = QByteArray())
{
    return QByteArray("<" + tag + " x=\"1\" y=\"2\" w=\"3\" h=\"4\" name=\"n\">").repeated(levels) + inner +
           QByteArray("</" + tag + ">").repeated(levels);
}

// The level of the deepest element below root (root's children are level 1), walked without
// recursion: a tree past the bound is what a test looks for.
inline int TreeDepth(const QDomNode& root)
{
    int deepest = 0;
    QList<QPair<QDomNode, int>> open{{root, 0}};
    while (!open.isEmpty()) {
        const QPair<QDomNode, int> node = open.takeLast();
        deepest = qMax(deepest, node.second);
        for (QDomNode child = node.first.firstChild(); !child.isNull(); child = child.nextSibling())
            if (child.isElement())
                open.append({child, node.second + 1});
    }
    return deepest;
}

} // namespace TestSupport
