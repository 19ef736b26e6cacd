#pragma once

// Panel forms that a position must refuse, each with the words its refusal carries: for the
// server's refusal at the upload and the GUI's at the download, and for the tests that push them
// through the whole update.
#include <QByteArray>
#include <QList>

namespace TestSupport {

struct RefusedForm
{
    const char* name;
    QByteArray bytes;
    const char* refusal; // what the refusal says of the form, e.g. "holds elements nested ..."
};

inline QByteArray DeepDesignerForm(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n<class>Panel</class>\n" +
           QByteArray("<widget class=\"QWidget\" name=\"w\">").repeated(levels) +
           QByteArray("</widget>").repeated(levels) + "\n</ui>\n";
}

// A panel behind a document type of count entity declarations, each naming the one before it
// (chained) or not: a Designer form, or an XML configuration (the tree parser's variant, which
// spent 33 s on 16,000 chained ones before it reached an element).
inline QByteArray DeclaringPanel(int count, bool chained, bool designer)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE " +
                      QByteArray(designer ? "ui" : "terminal") + " [\n<!ENTITY e0 \"x\">\n";
    for (int i = 1; i < count; ++i)
        text += "<!ENTITY e" + QByteArray::number(i) + " \"" +
                (chained ? "&e" + QByteArray::number(i - 1) + ";" : QByteArray("x")) + "\">\n";
    return text + "]>\n" +
           (designer ? "<ui version=\"4.0\"><class>Panel</class><widget class=\"QWidget\" name=\"w\"/></ui>\n"
                     : "<terminal><configuration><general/></configuration></terminal>\n");
}

inline QList<RefusedForm> RefusedForms()
{
    return {
        {"300 deep", DeepDesignerForm(300), "holds elements nested more than 256 deep"},
        {"16,000 declarations", DeclaringPanel(16000, true, false), "holds a document type with declarations"},
        {"not well-formed", "<?xml version=\"1.0\"?>\n<terminal><configuration><termpanel></configuration>",
         "holds neither a panel form nor a configuration"},
        {"no panel", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", "holds neither a panel form nor a configuration"},
        {"compressed garbage", QByteArray("\x00\x00\x10\x00garbage that is no zlib stream", 34),
         "is neither a form nor compressed"},
    };
}

} // namespace TestSupport
