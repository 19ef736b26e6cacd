// The depth bound of outside documents: behind each kind of byte that the tree parser reads on
// past (where a stream reader stops), a nesting one past the bound, or 16,000 deep, is refused at
// once, and a document at the bound is built as the tree parser builds it.
#include <QDomDocument>
#include <QElapsedTimer>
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

ZEDI_TEST_GUILESS_MAIN(TestXmlNesting)
#include "tst_xmlnesting.moc"
