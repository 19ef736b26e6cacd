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

// An XML configuration behind an element declaration whose content model nests levels deep:
// the tree parser reads it with a call per level (100,000 overflowed its stack).
inline QByteArray NestedContentModel(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE terminal [\n<!ELEMENT terminal " +
           QByteArray("(").repeated(levels) + "configuration" + QByteArray(")").repeated(levels) +
           ">\n]>\n<terminal><configuration><general/></configuration></terminal>\n";
}

// A Designer form whose widget has count attributes of their own names.
inline QByteArray WideDesignerForm(int count)
{
    QByteArray form = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n<class>Panel</class>\n"
                      "<widget class=\"QWidget\" name=\"w\"";
    for (int i = 2; i < count; ++i)
        form += " a" + QByteArray::number(i) + "=\"1\"";
    return form + "/>\n</ui>\n";
}

inline QList<RefusedForm> RefusedForms()
{
    const QByteArray designer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n<class>Panel</class>\n";
    return {
        {"300 deep", DeepDesignerForm(300), "holds elements nested more than 256 deep"},
        {"16,000 declarations", DeclaringPanel(16000, true, false), "holds a document type with declarations"},
        {"a content model 100,000 deep", NestedContentModel(100000), "holds a document type with declarations"},
        // The form loader reads each attribute against every one before it: 100,000 took 19 s.
        {"100,000 attributes", WideDesignerForm(100000), "holds an element with more than 64 attributes"},
        // 8 kB on the wire; its tree, built to check it, took the server 0.5 GB (3.7 GB at 64 MiB).
        {"a compressed form of 2,000,000 elements",
         qCompress("<?xml version=\"1.0\"?>\n<terminal><configuration/>" + QByteArray("<b/>").repeated(2000000) + "</terminal>\n", 9),
         "holds more than 1000000 elements"},
        // The loader builds nothing from a form it reads only up to a fault, or without a widget.
        {"a Designer form cut short", designer + "<widget class=\"QWidget\" name=\"w\">\n",
         "holds neither a panel form nor a configuration"},
        {"a Designer form without a widget", designer + "</ui>\n", "holds neither a panel form nor a configuration"},
        {"not well-formed", "<?xml version=\"1.0\"?>\n<terminal><configuration><termpanel></configuration>",
         "holds neither a panel form nor a configuration"},
        {"no panel", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", "holds neither a panel form nor a configuration"},
        {"compressed garbage", QByteArray("\x00\x00\x10\x00garbage that is no zlib stream", 34),
         "is neither a form nor compressed"},
    };
}

} // namespace TestSupport
