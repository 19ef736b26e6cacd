// The depth bound of outside documents: behind each kind of byte that the tree parser reads on
// past (where a stream reader stops), a nesting one past the bound, or 16,000 deep, is refused at
// once, and a document at the bound is built as the tree parser builds it. A document that
// declares anything is refused at once by either reader's bound; a bare document type is read.
#include <QDomDocument>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include "testsupport/lenientxml.h"
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"
#include "xml/xmlnesting.h"

Q_DECLARE_METATYPE(TestSupport::LenientXml)

class TestXmlNesting : public QObject
{
    Q_OBJECT
private slots:
    void boundHoldsBehindEveryByteTheTreeParserPassesOver_data();
    void boundHoldsBehindEveryByteTheTreeParserPassesOver();
    void entitiesWidthAndAttributes_data();
    void entitiesWidthAndAttributes();
    void declarationsAreRefusedAtOnce_data();
    void declarationsAreRefusedAtOnce();
    void streamReaderPaysForTheLengthAlone_data();
    void streamReaderPaysForTheLengthAlone();
    void leafBlanksAndLayout_data();
    void leafBlanksAndLayout();
};

void TestXmlNesting::boundHoldsBehindEveryByteTheTreeParserPassesOver_data()
{
    QTest::addColumn<TestSupport::LenientXml>("kind");
    QTest::newRow("well-formed") << TestSupport::LenientXml{"well-formed", "<?xml version=\"1.0\"?>", {}, {}};
    for (const TestSupport::LenientXml& kind : TestSupport::LenientXmlKinds())
        QTest::newRow(kind.name) << kind;
}

void TestXmlNesting::boundHoldsBehindEveryByteTheTreeParserPassesOver()
{
    QFETCH(TestSupport::LenientXml, kind);
    const auto nested = [&](int levels) {
        return TestSupport::LenientXmlDocument(kind, "r", TestSupport::NestedElements("a", levels));
    };
    const QString tooDeep = QStringLiteral("elements nested more than %1 deep").arg(XmlNesting::MaxDepth);

    // The tree parser reads the whole document: the root and the levels below it.
    QDomDocument plain;
    QVERIFY(plain.setContent(nested(XmlNesting::MaxDepth - 1), false));
    QCOMPARE(TestSupport::TreeDepth(plain), XmlNesting::MaxDepth);
    QDomDocument document;
    QString reason = QStringLiteral("stale");
    QCOMPARE(XmlNesting::ReadDocument(nested(XmlNesting::MaxDepth - 1), document, &reason), XmlNesting::Read::Ok);
    QVERIFY(reason.isEmpty());
    QCOMPARE(document.toString(), plain.toString());

    // One level more, and 16,000: refused before any tree is built.
    for (const int levels : {XmlNesting::MaxDepth, 16000}) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(XmlNesting::ReadDocument(nested(levels), document, &reason), XmlNesting::Read::TooDeep);
        QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(reason, tooDeep);
        QVERIFY(document.isNull());
    }

    // The next document is read as before.
    QCOMPARE(XmlNesting::ReadDocument(nested(1), document, &reason), XmlNesting::Read::Ok);
    QCOMPARE(TestSupport::TreeDepth(document), 2);
}

void TestXmlNesting::entitiesWidthAndAttributes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("read");
    const QByteArray deep = QByteArray("<a>").repeated(XmlNesting::MaxDepth) + QByteArray("</a>").repeated(XmlNesting::MaxDepth);
    // Elements the tree gets from an entity's text are counted as the tree parser opens them.
    QTest::newRow("nesting in an entity") << "<!DOCTYPE r [<!ENTITY e \"" + deep + "\">]><r>&e;</r>" << int(XmlNesting::Read::Declarations);
    QByteArray half = QByteArray("<a>").repeated(XmlNesting::MaxDepth / 2) + QByteArray("</a>").repeated(XmlNesting::MaxDepth / 2);
    half.replace(QByteArray("<a></a>"), QByteArray("<a>&e;</a>"));
    QTest::newRow("an entity nested in itself, each half the bound")
        << "<!DOCTYPE r [<!ENTITY e \"" + QByteArray("<b>").repeated(XmlNesting::MaxDepth / 2)
               + QByteArray("</b>").repeated(XmlNesting::MaxDepth / 2) + "\">]><r>" + half + "</r>"
        << int(XmlNesting::Read::Declarations);
    // Ten levels of ten references: 10^10 characters if expanded without bound.
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><r>&l10;</r>";
    QTest::newRow("entities of entities") << laughs << int(XmlNesting::Read::Declarations);
    QTest::newRow("100,000 siblings") << "<r>" + QByteArray("<a/>").repeated(100000) + "</r>" << int(XmlNesting::Read::Ok);
    // The tree of a 64 MiB form of empty elements took 3.7 GB.
    QTest::newRow("elements one past the bound")
        << "<r>" + QByteArray("<a/>").repeated(XmlNesting::MaxElements) + "</r>" << int(XmlNesting::Read::TooMany);
    QByteArray attributes = "<r";
    for (int i = 0; i < 20000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("20,000 attributes") << attributes + "/>" << int(XmlNesting::Read::Ok);
    // The bound reads the encoding the tree parser reads.
    const QString wide = QString::fromLatin1("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + deep + "</r>");
    QTest::newRow("a UTF-16 document nested past the bound")
        << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)
        << int(XmlNesting::Read::TooDeep);
}

// What a tree parse of an outside document costs besides its depth: the bound counts what
// entities open, an expansion without end is refused, and width and attributes cost a second.
void TestXmlNesting::entitiesWidthAndAttributes()
{
    QFETCH(QByteArray, document);
    QFETCH(int, read);
    QDomDocument tree;
    QString reason;
    QElapsedTimer timer;
    timer.start();
    const XmlNesting::Read got = XmlNesting::ReadDocument(document, tree, &reason);
    const qint64 treeMs = timer.restart();
    // The same answer without the tree, and the stream bound's for what it reads.
    QString probed;
    const XmlNesting::Read withoutTree = XmlNesting::Probe(document, &probed);
    const qint64 probeMs = timer.elapsed();
    qInfo("tree %lld ms, without it %lld ms: %s", treeMs, probeMs, qPrintable(reason));
    QCOMPARE(int(got), read);
    QCOMPARE(int(withoutTree), read);
    QCOMPARE(probed, reason);
    QVERIFY2(treeMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(treeMs)));
    QVERIFY2(probeMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(probeMs)));
}

void TestXmlNesting::declarationsAreRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("refused");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE ui [\n";
    const QByteArray tail = "]>\n<ui version=\"4.0\"><widget class=\"QWidget\" name=\"panel\"/></ui>\n";
    // Each declaration of a kind: entities cost the tree parser, attribute lists the stream reader.
    const auto declarations = [&](int count, const char* kind) {
        QByteArray text = head;
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            if (qstrcmp(kind, "chained") == 0)
                text += "<!ENTITY e" + n + " \"" + (i ? "&e" + QByteArray::number(i - 1) + ";" : QByteArray("x")) + "\">\n";
            else if (qstrcmp(kind, "entity") == 0)
                text += "<!ENTITY e" + n + " \"x\">\n";
            else if (qstrcmp(kind, "parameter") == 0)
                text += "<!ENTITY % p" + n + " \"x\">\n";
            else
                text += "<!ATTLIST a" + n + " x CDATA \"v\">\n";
        }
        return text + tail;
    };
    for (const int count : {1000, 8000, 16000}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 chained entities").arg(count))) << declarations(count, "chained") << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 entities").arg(count))) << declarations(count, "entity") << true;
    }
    QTest::newRow("64,000 attribute lists") << declarations(64000, "attlist") << true;
    QTest::newRow("16,000 parameter entities") << declarations(16000, "parameter") << true;
    // Behind a comment the stream reader's look ahead does not see the end of.
    const QByteArray attributeLists = declarations(64000, "attlist");
    QTest::newRow("declarations behind a long comment")
        << "<!--" + QByteArray(XmlNesting::MaxPrologSize, 'c') + "-->" + attributeLists.mid(attributeLists.indexOf("<!DOCTYPE"))
        << true;
    // Element declarations are told of to no handler: the tree parser reads a content model with a
    // call per level of its parentheses.
    QTest::newRow("a content model nested 100,000 deep")
        << head + "<!ELEMENT a " + QByteArray("(").repeated(100000) + "b" + QByteArray(")").repeated(100000) + ">\n" + tail
        << true;
    QTest::newRow("an internal subset of comments alone") << head + "<!-- a -->\n" + tail << true;
    QTest::newRow("declarations behind a comment and an instruction")
        << "<?xml version=\"1.0\"?><!-- <r/> --><?pi ]> ?>" + head.mid(head.indexOf("<!DOCTYPE")) + "<!ENTITY e \"x\">\n" + tail << true;
    QTest::newRow("a bare document type") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><a/></r>\n") << false;
    QTest::newRow("brackets in the literals of a document type")
        << QByteArray("<!DOCTYPE r PUBLIC \"-//x>[\" 'y\">['><r/>") << false;
    QTest::newRow("a document type with a subset inside a comment")
        << QByteArray("<?xml version=\"1.0\"?><!-- <!DOCTYPE r [<!ENTITY e \"x\">]> --><!---->\n<r/>") << false;
    QTest::newRow("a document type naming an outside one")
        << QByteArray("<!DOCTYPE r SYSTEM \"r[1].dtd\"><r/>") << false;
}

// A document that declares anything is refused by both readers' bounds in a fraction of a second,
// whatever it declares and however much; one that only names its type is read.
void TestXmlNesting::declarationsAreRefusedAtOnce()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, refused);
    QDomDocument tree;
    QString reason;
    QElapsedTimer timer;
    timer.start();
    const XmlNesting::Read read = XmlNesting::ReadDocument(document, tree, &reason);
    const qint64 treeMs = timer.restart();
    const QString streamReason = XmlNesting::Refusal(document);
    const qint64 streamMs = timer.elapsed();
    qInfo("%d bytes: tree %lld ms, stream %lld ms: %s / %s", document.size(), treeMs, streamMs, qPrintable(reason),
          qPrintable(streamReason));
    QVERIFY2(treeMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(treeMs)));
    QVERIFY2(streamMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(streamMs)));
    if (refused) {
        QCOMPARE(int(read), int(XmlNesting::Read::Declarations));
        QCOMPARE(reason, QStringLiteral("a document type with declarations"));
        QVERIFY(tree.isNull());
        QVERIFY(!streamReason.isEmpty());
    } else {
        QCOMPARE(int(read), int(XmlNesting::Read::Ok));
        QVERIFY2(streamReason.isEmpty(), qPrintable(streamReason));
        QVERIFY(!tree.documentElement().isNull());
    }
}

namespace {

// A Designer form whose widget has count attributes, each value the text given.
QByteArray AttributesForm(int count, const QByteArray& value = "1", const QByteArray& declaration = "<?xml version=\"1.0\"?>")
{
    QByteArray form = declaration + "\n<ui version=\"4.0\"><widget class=\"QWidget\"";
    for (int i = 2; i < count; ++i)
        form += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return form + " name=\"w\"/></ui>\n";
}

// levels elements nested, each declaring perLevel namespaces, around count empty elements.
QByteArray NamespacesForm(int levels, int perLevel, int count)
{
    QByteArray form = "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">";
    for (int l = 0; l < levels; ++l) {
        form += "<w";
        for (int i = 0; i < perLevel; ++i)
            form += " xmlns:p" + QByteArray::number(l) + "_" + QByteArray::number(i) + "=\"u\"";
        form += ">";
    }
    form += QByteArray("<a/>").repeated(count);
    return form + QByteArray("</w>").repeated(levels) + "</ui>\n";
}

} // namespace

void TestXmlNesting::streamReaderPaysForTheLengthAlone_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("asText"); // also read as a text, decoded as UTF-8
    QTest::newRow("100,000 attributes") << AttributesForm(100000) << true << true;
    QTest::newRow("64 attributes") << AttributesForm(XmlNesting::MaxAttributes) << false << true;
    QTest::newRow("65 attributes") << AttributesForm(XmlNesting::MaxAttributes + 1) << true << true;
    QTest::newRow("100,000 attributes whose values hold '>' and '='") << AttributesForm(100000, "x>=<'") << true << true;
    const QString wide = QString::fromLatin1(AttributesForm(100000, "1", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    QTest::newRow("100,000 attributes in UTF-16")
        << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2) << true << false;
    QTest::newRow("100,000 attributes after a declared ISO-8859-1")
        << AttributesForm(100000, "\xe9", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << true << false;
    // The form loader's reader looks every name up among the declarations in scope.
    QTest::newRow("16 namespace declarations on each of 254 levels") << NamespacesForm(254, 16, 250000) << true << true;
    QTest::newRow("64 namespace declarations") << NamespacesForm(16, 4, 250000) << false << true;
    QTest::newRow("65 namespace declarations") << NamespacesForm(13, 5, 1) << true << true;
    QTest::newRow("elements one past the bound")
        << "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">" + QByteArray("<a/>").repeated(XmlNesting::MaxElements) + "</ui>\n"
        << true << true;
    // Text, comments (the panel's sections), CDATA and instructions hold "=" freely.
    QByteArray pairs;
    for (int i = 0; i < 100000; ++i)
        pairs += "k" + QByteArray::number(i) + "=v|";
    QTest::newRow("a comment of 100,000 pairs") << "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><widget class=\"QWidget\" "
                                                   "name=\"w\"/></ui>\n<!--\n<pb>" + pairs + "</pb>\n-->\n"
                                                << false << true;
    const QByteArray tag = "<b " + QByteArray("a=\"1\" ").repeated(1000) + "/>";
    QTest::newRow("text, CDATA and an instruction holding tags")
        << "<?xml version=\"1.0\"?><?pi " + tag + "?><r>" + pairs + "<![CDATA[" + tag + "]]></r>" << false << true;
}

// What the bound of the stream readers lets through costs a reader (the form loader's, with
// namespaces on) no more than its length; what it refuses it refuses in a fraction of a second,
// as bytes in the encoding the reader reads and as a text.
void TestXmlNesting::streamReaderPaysForTheLengthAlone()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, refused);
    QFETCH(bool, asText);
    QElapsedTimer timer;
    timer.start();
    const QString refusal = XmlNesting::Refusal(document);
    const qint64 boundMs = timer.restart();
    const QString textRefusal = asText ? XmlNesting::StreamRefusal(QString::fromUtf8(document)) : QString();
    const qint64 textMs = timer.restart();
    qInfo("%d bytes: bound %lld ms (%s), as a text %lld ms (%s)", document.size(), boundMs, qPrintable(refusal), textMs,
          qPrintable(textRefusal));
    QVERIFY2(boundMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(boundMs)));
    QVERIFY2(textMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(textMs)));
    QCOMPARE(!refusal.isEmpty(), refused);
    if (asText)
        QCOMPARE(!textRefusal.isEmpty(), refused);
    if (refused)
        return;
    QXmlStreamReader loader(document);
    while (!loader.atEnd())
        loader.readNext();
    const qint64 loaderMs = timer.elapsed();
    qInfo("the loader's reader: %lld ms", loaderMs);
    QVERIFY2(!loader.hasError(), qPrintable(loader.errorString()));
    QVERIFY2(loaderMs < TestSupport::ScaledMs(1000), qPrintable(QString::number(loaderMs)));
}

void TestXmlNesting::leafBlanksAndLayout_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("dropped");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r>\n";
    QTest::newRow("leaf of blanks, layout between elements")
        << head + "<r>\n <a>  </a>\n\t<b>\t\n</b>\n</r>\n"
        << "<r><a>  </a><b>\t\n</b></r>" << "<r><a/><b/></r>";
    QTest::newRow("text with blanks around it, empty leaf")
        << QByteArray("<r> <a> x </a><b></b> </r>") << "<r><a> x </a><b/></r>" << "<r><a> x </a><b/></r>";
    // Mixed content keeps its words; only the blanks between elements go.
    QTest::newRow("mixed content") << QByteArray("<r>one <a/> <b> </b> two</r>") << "<r>one <a/><b> </b> two</r>"
                                   << "<r>one <a/><b/> two</r>";
    // Layout is what the tree builder takes for blanks (a no-break space too); a CDATA section
    // is never layout.
    QTest::newRow("no-break space, CDATA") << QByteArray("<r>\xc2\xa0<a/><![CDATA[ ]]><b>\xc2\xa0</b></r>")
                                           << QString::fromUtf8("<r><a/><![CDATA[ ]]><b>\xc2\xa0</b></r>")
                                           << QString::fromUtf8("<r><a/><![CDATA[ ]]><b/></r>");
    QTest::newRow("Cyrillic leaf, comment after the root")
        << QByteArray("<r>\n <a>\xd0\xa0 </a>\n <b>   </b>\n</r>\n<!-- tail -->\n")
        << QString::fromUtf8("<r><a>\xd0\xa0 </a><b>   </b></r><!-- tail -->")
        << QString::fromUtf8("<r><a>\xd0\xa0 </a><b/></r><!-- tail -->");
}

// A leaf's value of blanks alone is a value where the reader's user keeps it; the blanks between
// elements are the file's layout for every user.
void TestXmlNesting::leafBlanksAndLayout()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, kept);
    QFETCH(QString, dropped);
    const auto read = [&document](XmlNesting::LeafBlanks blanks) {
        QDomDocument tree;
        QString reason = QStringLiteral("stale");
        if (XmlNesting::ReadDocument(document, tree, &reason, XmlNesting::MaxDepth, blanks) != XmlNesting::Read::Ok)
            return QStringLiteral("not read: ") + reason;
        if (!reason.isEmpty())
            return QStringLiteral("reason left: ") + reason;
        QString text = tree.toString(-1);
        // The declaration and the document type are not what this test reads.
        text.remove(QRegularExpression(QStringLiteral("^(<\\?xml[^>]*>|<!DOCTYPE[^>]*>|\\s)*")));
        return text.trimmed();
    };
    QCOMPARE(read(XmlNesting::LeafBlanks::Kept), kept);
    QCOMPARE(read(XmlNesting::LeafBlanks::Dropped), dropped);
    // The default keeps a leaf's blanks.
    QDomDocument tree;
    QCOMPARE(XmlNesting::ReadDocument(QByteArray("<r><a> </a></r>"), tree), XmlNesting::Read::Ok);
    QCOMPARE(tree.documentElement().firstChildElement().text(), QStringLiteral(" "));
}

ZEDI_TEST_GUILESS_MAIN(TestXmlNesting)
#include "tst_xmlnesting.moc"
