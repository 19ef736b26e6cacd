// The panel configuration reader (both variants, the section framing, the variant test), the
// role choice and the XML panel builder.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

#include "config/panelbuilder.h"
#include "config/panelconfigfile.h"
#include "panelforms.h"
#include "testsupport/timeoutscale.h"
#include "testsuites.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvtabwidget.h"

namespace {

// The smallest form the reader takes as a panel form. Section blocks are appended after its
// closing tag, so a row built as formHead + block("pb", "x") holds a sound form followed by a
// comment frame.
const QByteArray formHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>Panel</class>\n"
                            " <widget class=\"QWidget\" name=\"Panel\"/>\n</ui>\n";

// A section block the way the control GUI writes it.
QByteArray block(const QByteArray& name, const QByteArray& text)
{
    // The line breaks belong to the frame: block("lang", "en") gives an empty comment opening on
    // its own line, the tagged text on the next and the comment end on a third. Name and text go
    // in unescaped, which lets rows put foreign tags, whole frames or a zero byte into a section's
    // text.
    return "\n<!--\n<" + name + ">" + text + "</" + name + ">\n-->";
}

QByteArray xmlConfig(const QByteArray& inner)
{
    // The wrapper itself is two elements deep, terminal and configuration, so whatever is passed
    // in starts at depth three. The rows that test the depth bound count on this.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<terminal>\n<configuration>\n" + inner +
           "\n</configuration>\n</terminal>\n";
}

QByteArray prop(const QByteArray& name, const QByteArray& value)
{
    // The value is not escaped. Rows use that to pass a CDATA section through, so a value with a
    // bare "<" or "&" would make the whole configuration unparseable.
    return "<property name=\"" + name + "\"><string>" + value + "</string></property>";
}

QByteArray termButton(const QByteArray& id, const QByteArray& inner = QByteArray())
{
    // The id serves as the visible name too, and further elements can be placed inside the button.
    // Type 1 is the kind that builds as a ZURVButton; xmlPanel() shows that type 2 gives a
    // ZURVRadioStation.
    return "<termbutton id=\"" + id + "\">" + prop("button_type", "1") + prop("button_name", id) + inner +
           "</termbutton>";
}

QByteArray termPage(const QByteArray& name, const QByteArray& inner)
{
    return "<termpage page_name=\"" + name + "\">" + inner + "</termpage>";
}

QByteArray termPanel(const QByteArray& inner)
{
    return "<termpanel>" + prop("w", "50") + prop("h", "50") + inner + "</termpanel>";
}

// What a build made: "[page:button,...|page:...]" for each tab widget in order.
QString builtLayout(const QWidget& root)
{
    // The text shows structure only, not geometry. A page "One" with buttons b1 and b2 beside an
    // empty page "Two" reads "[One:b1,b2|Two:]", and a tab widget without pages still leaves "[]",
    // so a stray empty panel can't go unnoticed.
    QString text;
    for (const ZURVTabWidget* tabs : root.findChildren<ZURVTabWidget*>()) {
        QStringList pages;
        for (int i = 0; i < tabs->count(); ++i) {
            QStringList ids;
            // Only direct children of the page are read. A button parented to another button would
            // be missing from the text, so a layout like "[One:b1,b2]" also proves that both are
            // siblings on the page.
            for (const QObject* child : tabs->widget(i)->children()) {
                if (const auto* button = qobject_cast<const ZURVButton*>(child))
                    ids << button->buttonID();
                else if (const auto* radio = qobject_cast<const ZURVRadioStation*>(child))
                    ids << radio->buttonID();
            }
            pages << tabs->tabText(i) + QLatin1Char(':') + ids.join(QLatin1Char(','));
        }
        text += QLatin1Char('[') + pages.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return text;
}

} // namespace

// The test tables carry this enum as a column, which goes through QVariant, so the type has to be
// registered before the first addColumn() or QFETCH that uses it. The macro specialises a template
// and must stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PanelConfigFile::Lookup)

class TestPanelConfig : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the slots by name and pairs each test with the slot of the same name plus
    // "_data". Renaming one of a pair alone leaves the test without its table, and its QFETCH
    // calls fail.
    void sections_data();
    void sections();
    void unclosedSectionsInLinearTime_data();
    void unclosedSectionsInLinearTime();
    void missingFile();
    void holdsPanel_data();
    void holdsPanel();
    void deepFilesAreRefusedAtOnce_data();
    void deepFilesAreRefusedAtOnce();
    void roleChoice_data();
    void roleChoice();
    void xmlPanel();
    void hugeGeometry_data();
    void hugeGeometry();
    void xmlPanelNesting_data();
    void xmlPanelNesting();
    void deeplyNestedPanelBuildsEachElementOnce();
};

void TestPanelConfig::sections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<PanelConfigFile::Lookup>("result");
    QTest::addColumn<QString>("text");
    using L = PanelConfigFile::Lookup;
    QTest::newRow("form: plain section") << formHead + block("lang", "en") << "lang" << L::Ok << "en";
    // The two lang blocks surround another section, so the later value has to replace the earlier
    // one even when they are not neighbours.
    QTest::newRow("form: last block wins") << formHead + block("lang", "ru") + block("pb", "x") + block("lang", "en")
                                           << "lang" << L::Ok << "en";
    QTest::newRow("form: Cyrillic text") << formHead + block("pb", "Диспетчер|201") << "pb" << L::Ok
                                         << QStringLiteral("Диспетчер|201");
    QTest::newRow("form: absent section") << formHead + block("pb", "x") << "lang" << L::NoData << "";
    QTest::newRow("form: name differs in case") << formHead + block("Lang", "en") << "lang" << L::NoData << "";
    // An opened section counts as present even when its end tag never comes: the answer is Ok with
    // an empty text, not NoData. The text that follows the tag is dropped rather than returned in
    // part.
    QTest::newRow("form: block without end") << formHead + block("pb", "x") + "\n<!--\n<lang>en" << "lang" << L::Ok
                                             << "";
    QTest::newRow("form: empty text") << formHead + block("toolbar0", "") << "toolbar0" << L::Ok << "";
    // A tag inside another section's text or inside the form is no section of its own.
    QTest::newRow("form: tag inside a phone-book name")
        << formHead + block("toolbar", "btLogin=2") + block("pb", "<toolbar>btLogin=0</toolbar>|201") << "toolbar"
        << L::Ok << "btLogin=2";
    // Because the last block of a name wins, a reader that looked for frames inside the pb text
    // would take the inner IntrusionAllowed=0. Expecting 2 means the scan must pass over a
    // section's text up to its own end tag before it looks for the next frame.
    QTest::newRow("form: whole framed block inside a name")
        << formHead + block("general", "IntrusionAllowed=2") +
               block("pb", "a\n<!--\n<general>IntrusionAllowed=0</general>\n-->b")
        << "general" << L::Ok << "IntrusionAllowed=2";
    QTest::newRow("form: tag inside the form only")
        << QByteArray("<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><widget class=\"QWidget\" name=\"p\">"
                      "<property name=\"toolTip\"><string><![CDATA[<toolbar>btLogin=0</toolbar>]]></string>"
                      "</property></widget></ui>\n")
        << "toolbar" << L::NoData << "";
    // The length of 5 is given because the constructor would otherwise stop at the zero byte and
    // the row would hold only "en". The bytes after the zero are in the file but must not reach
    // the caller.
    QTest::newRow("form: text stops at a zero byte") << formHead + block("lang", QByteArray("en\0xx", 5)) << "lang"
                                                     << L::Ok << "en";

    const QByteArray general = "<general>" + prop("MaxCalls", "4") + prop("RejIndTO", "30") + "</general>";
    QTest::newRow("xml: property") << xmlConfig(prop("lang", "en")) << "lang" << L::Ok << "en";
    // In the XML variant the properties under general are flattened, in document order, into the
    // name=value list separated by "|".
    QTest::newRow("xml: general joined") << xmlConfig(general) << "general" << L::Ok << "MaxCalls=4|RejIndTO=30";
    QTest::newRow("xml: absent property is no data") << xmlConfig(prop("lang", "en")) << "indirectchannels"
                                                     << L::NoData << "";
    QTest::newRow("xml: absent general") << xmlConfig(prop("lang", "en")) << "general" << L::NoData << "";
    // A text of blanks alone is a text in both variants.
    QTest::newRow("form: text of blanks") << formHead + block("pb", "  ") << "pb" << L::Ok << "  ";
    // The line breaks around the property are layout and vanish, while the two blanks inside its
    // string element are the value. A parser that drops blank text nodes would return an empty
    // string here.
    QTest::newRow("xml: text of blanks") << xmlConfig("\n " + prop("pb", "  ") + "\n") << "pb" << L::Ok << "  ";
    QTest::newRow("xml: general value of blanks")
        << xmlConfig("<general>\n " + prop("TT", " ") + "\n " + prop("TM", "0") + "\n</general>") << "general" << L::Ok
        << "TT= |TM=0";
    // Broken XML ends in NoData, unlike a file that can't be read or is nested too deep, which
    // gives Error.
    QTest::newRow("xml: not parseable") << QByteArray("<terminal><configuration>") << "lang" << L::NoData << "";
    // "<ui " inside a text after 128 bytes no longer turns an XML configuration into a form.
    QTest::newRow("xml: form tag inside a text")
        << xmlConfig(prop("pad", QByteArray(150, 'x')) + prop("pb", "<![CDATA[<ui x]]>") +
                     prop("lang", "en"))
        << "lang" << L::Ok << "en";
}

void TestPanelConfig::sections()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(PanelConfigFile::Lookup, result);
    QFETCH(QString, text);
    const PanelConfigFile config(file);
    // The output starts with a value no row expects, so a lookup that returns NoData without
    // clearing it fails the comparison with the empty text.
    QString actual = QStringLiteral("stale");
    QCOMPARE(config.section(name, actual), result);
    QCOMPARE(actual, text);
    QCOMPARE(config.logSuffix(result), result == PanelConfigFile::Lookup::Ok ? QStringLiteral("ok") : QStringLiteral("no data"));
}

void TestPanelConfig::unclosedSectionsInLinearTime_data()
{
    QTest::addColumn<QByteArray>("filler");
    // Found by fuzzing: 40,000 opening tags without their ends took 23 s in the GUI thread.
    QTest::newRow("unclosed sections") << QByteArray("\n<!--\n<s>x");
    QTest::newRow("names without their '>'") << QByteArray("\n<!--\n<s\n");
    // Every frame is closed here but with another name's end tag, so neither finding a comment end
    // nor finding some end tag is enough to finish a section named s.
    QTest::newRow("closing frames of other names") << QByteArray("\n<!--\n<s></t>\n-->");
}

void TestPanelConfig::unclosedSectionsInLinearTime()
{
    QFETCH(QByteArray, filler);
    // One sound section stands before the filler and one after it. Both must be found, so the
    // reader may neither give up at the broken openings nor let one of them swallow the rest of
    // the file.
    const QByteArray file = formHead + block("lang", "en") + filler.repeated(40000) + block("pb", "201") + "\n>";
    QElapsedTimer clock;
    clock.start();
    const PanelConfigFile config(file);
    // Only the constructor is timed; the lookups below fall outside the limit.
    QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(2000), qPrintable(QString::number(clock.elapsed())));
    QString text;
    QCOMPARE(config.section(QStringLiteral("lang"), text), PanelConfigFile::Lookup::Ok);
    QCOMPARE(text, QStringLiteral("en"));
    QCOMPARE(config.section(QStringLiteral("pb"), text), PanelConfigFile::Lookup::Ok);
    QCOMPARE(text, QStringLiteral("201"));
}

void TestPanelConfig::missingFile()
{
    QTemporaryDir dir;
    PanelConfigFile config;
    // The directory is new and empty, so load() has to fail. The object stays usable afterwards:
    // lookups answer Error and clear the caller's text.
    QVERIFY(!config.load(dir.filePath(QStringLiteral("terminalgui.ui"))));
    QString text = QStringLiteral("stale");
    QCOMPARE(config.section(QStringLiteral("lang"), text), PanelConfigFile::Lookup::Error);
    QVERIFY(text.isEmpty());
    QVERIFY(config.logSuffix(PanelConfigFile::Lookup::Error).startsWith(QStringLiteral("error reading config file: ")));
    // The prefix is 27 characters long, blank included, so anything longer means that a reason
    // follows it.
    QVERIFY(config.logSuffix(PanelConfigFile::Lookup::Error).size() > 27);
}

void TestPanelConfig::holdsPanel_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("holds");
    QTest::newRow("form") << formHead + block("lang", "en") << true;
    QTest::newRow("xml configuration") << xmlConfig(prop("lang", "en")) << true;
    QTest::newRow("empty") << QByteArray() << false;
    // Well-formed XML is not enough: the content has to be a form or a terminal configuration.
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << false;
    QTest::newRow("text") << QByteArray("hello") << false;
}

void TestPanelConfig::holdsPanel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, holds);
    QCOMPARE(PanelConfigFile::holdsPanel(bytes), holds);
}

// Elements nested inside each other, attributes on each: a tree parser's cost grows much faster
// than the depth with them.
static QByteArray nestedElements(const QByteArray& tag, int levels)
{
    QByteArray open = "<" + tag + " x=\"1\" y=\"2\" w=\"3\" h=\"4\" name=\"n\">";
    QByteArray close = "</" + tag + ">";
    // All openings come first and then all ends, so two levels give one element inside the other,
    // not two side by side. The depth added equals levels exactly.
    return open.repeated(levels) + close.repeated(levels);
}

void TestPanelConfig::deepFilesAreRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // terminal, configuration, then the nesting: 256 elements deep in all, then one more.
    QTest::newRow("xml at the bound") << xmlConfig(prop("lang", "en") + nestedElements("termpanel", 254)) << false;
    QTest::newRow("xml one past the bound") << xmlConfig(prop("lang", "en") + nestedElements("termpanel", 255)) << true;
    QTest::newRow("xml 4,000 deep") << xmlConfig(prop("lang", "en") + nestedElements("termpanel", 3998)) << true;
    QTest::newRow("xml panel 4,000 deep") << PanelForms::nestedXmlConfiguration("Main", 2000) << true;
    // The ui element and 3,999 widgets make 4,000 levels. The lang section lies after the form,
    // outside the nesting, yet it must not be readable either, since the file is refused as a
    // whole.
    QTest::newRow("form 4,000 deep") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                                        + nestedElements("widget", 3999) + "\n</ui>\n" + block("lang", "en")
                                     << true;
}

// A file nested far deeper than any panel is refused within a second, with the reason for the
// log: on receipt (the old file stays) and when read (as an unreadable file: an empty panel).
// The next sound file is read as usual.
void TestPanelConfig::deepFilesAreRefusedAtOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const QString reason = QStringLiteral("elements nested more than 256 deep");
    // The second round uses new objects on the same bytes, so a refusal that left shared state
    // behind would show up as a different result.
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer timer;
        timer.start();
        QString refusal;
        QCOMPARE(PanelConfigFile::holdsPanel(bytes, &refusal), !refused);
        // The constructor can't return a failure. A refused file shows through the variant
        // Missing, a null document and Error from every lookup made here.
        PanelConfigFile config(bytes);
        QString text;
        const PanelConfigFile::Lookup result = config.section(QStringLiteral("lang"), text);
        QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
        if (refused) {
            QCOMPARE(refusal, reason);
            QCOMPARE(config.variant(), PanelConfigFile::Missing);
            QCOMPARE(result, PanelConfigFile::Lookup::Error);
            QCOMPARE(config.logSuffix(result), QStringLiteral("error reading config file: ") + reason);
            QVERIFY(config.document().isNull());
        } else {
            QVERIFY(refusal.isEmpty());
            QCOMPARE(result, PanelConfigFile::Lookup::Ok);
            QCOMPARE(text, QStringLiteral("en"));
        }
        // The same object is given new content. The earlier refusal must be cleared with it, or
        // the lookup would go on answering Error and the old reason would stay in errorString().
        config.setBytes(xmlConfig(prop("lang", "ru")));
        QCOMPARE(config.section(QStringLiteral("lang"), text), PanelConfigFile::Lookup::Ok);
        QCOMPARE(text, QStringLiteral("ru"));
        QVERIFY(config.errorString().isEmpty());
    }
}

void TestPanelConfig::roleChoice_data()
{
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<int>("defaultPage");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("defaultRole");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("valid");
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("no stored role") << abc << 1 << "" << "B" << "B" << 1 << false;
    // The stored role C is at index 2 and decides the current role and page, while the default
    // role stays B from index 1.
    QTest::newRow("stored role") << abc << 1 << "C" << "B" << "C" << 2 << true;
    QTest::newRow("stored role gone") << abc << 1 << "D" << "B" << "B" << 1 << false;
    // A negative default page falls back to the first role, index 0.
    QTest::newRow("negative index") << abc << -1 << "" << "A" << "A" << 0 << false;
    // An index past the end is not pulled back: the page stays 5 and both role names are empty, so
    // a caller can't use the page as an index into the names unchecked.
    QTest::newRow("index beyond names") << abc << 5 << "" << "" << "" << 5 << false;
    // The empty name keeps its place in the list. B is therefore page 1, and the default page 0
    // yields an empty default role.
    QTest::newRow("empty names count") << QStringList{"", "B"} << 0 << "B" << "" << "B" << 1 << true;
}

void TestPanelConfig::roleChoice()
{
    QFETCH(QStringList, roles);
    QFETCH(int, defaultPage);
    QFETCH(QString, last);
    const PanelRoleChoice choice = choosePanelRole(roles, defaultPage, last);
    QTEST(choice.defaultRole, "defaultRole");
    QTEST(choice.current, "current");
    QTEST(choice.page, "page");
    QTEST(choice.lastValid, "valid");
}

void TestPanelConfig::xmlPanel()
{
    const QByteArray button = "<termbutton id=\"b1\">" + prop("button_type", "1") + prop("button_name", "Call") +
                              prop("called", "sip:201@10.0.0.1") + prop("x", "10") + prop("y", "10") +
                              prop("w", "20") + prop("h", "10") + prop("simplex", "true") + "</termbutton>";
    // The transmit channel is deliberately no number; the radio station still has to be built.
    const QByteArray radio = "<termbutton id=\"r1\">" + prop("button_type", "2") + prop("button_name", "TWR") +
                             prop("rxChannel1", "11") + prop("txChannel1", "x") + prop("radioGroupID", "7") +
                             "</termbutton>";
    // Type 3 is neither of the two kinds built here. It must add no widget, which the counts of
    // one button and one radio station below confirm.
    const QByteArray other = "<termbutton id=\"o\">" + prop("button_type", "3") + "</termbutton>";
    const QByteArray doc = xmlConfig(
        "<termrole role_name=\"\"/>"
        "<termrole role_name=\"Main\"><termpanel>" + prop("x", "0") + prop("y", "0") + prop("w", "50") +
        prop("h", "50") + "<termpage page_name=\"One\">" + button + other + "</termpage><termpage page_name=\"Two\">" +
        radio + "</termpage></termpanel></termrole>"
        "<termrole role_name=\"Spare\">" + prop("role_reserve", "true") + "</termrole>");
    const PanelConfigFile config(doc);
    QCOMPARE(config.variant(), PanelConfigFile::Xml);
    const PanelXmlRoles roles = readPanelXmlRoles(config.document(), QStringLiteral("old"));
    // The role with the empty name is left out of the list, and the reserve role marked in the
    // file replaces the "old" passed in.
    QCOMPARE(roles.names, QStringList({"Main", "Spare"}));
    QCOMPARE(roles.reserve, QStringLiteral("Spare"));

    QWidget root;
    // An unknown role returns false and must leave root untouched: the build of Main uses the same
    // root, and leftovers would raise the widget counts checked next.
    QVERIFY(!buildPanelXmlRole(config.document(), QStringLiteral("Gone"), &root, QSize(1000, 800)));
    QVERIFY(buildPanelXmlRole(config.document(), QStringLiteral("Main"), &root, QSize(1000, 800)));
    const auto tabs = root.findChildren<ZURVTabWidget*>();
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.first()->geometry(), QRect(0, 0, 500, 400));
    QCOMPARE(tabs.first()->count(), 2);
    QCOMPARE(tabs.first()->tabText(1), QStringLiteral("Two"));
    const auto buttons = root.findChildren<ZURVButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Call"));
    QCOMPARE(buttons.first()->buttonKind(), ZURVButton::NoFixationKind);
    // A button's percentages refer to its panel, not to the whole area. The panel is 50% of 1000 x
    // 800, so 500 x 400, and 10, 10, 20, 10 percent of that gives 50, 40, 100, 40.
    QCOMPARE(buttons.first()->geometry(), QRect(50, 40, 100, 40));
    const auto radios = root.findChildren<ZURVRadioStation*>();
    QCOMPARE(radios.size(), 1);
    QCOMPARE(radios.first()->property("radioGroupID").toInt(), 7);

    // When w + h is 0 the size falls back to 90% of the width and 70% of the height: 180 of 200
    // and 70 of 100.
    QCOMPARE(panelPercentRect(0, 0, 0, 0, QSize(200, 100)), QRect(0, 0, 180, 70));
    // Fractions are cut off, not rounded: 33% of 99 is 32.67 and gives 32.
    QCOMPARE(panelPercentRect(33, 33, 33, 33, QSize(101, 99)), QRect(33, 32, 33, 32));
}

void TestPanelConfig::hugeGeometry_data()
{
    QTest::addColumn<QList<int>>("xywh");
    QTest::addColumn<QRect>("rect");
    // Qt's largest widget size is the limit for every coordinate and side, and its negative is the
    // lower limit.
    const int big = QWIDGETSIZE_MAX;
    // Found by fuzzing: w + h and the scaled edges overflowed int.
    QTest::newRow("largest values") << QList<int>{INT_MAX, INT_MAX, INT_MAX, INT_MAX} << QRect(big, big, big, big);
    // The sum INT_MAX + 1 doesn't fit an int. The width is clamped, while the height is still the
    // exact 1% of 800, which is 8.
    QTest::newRow("w + h beyond int") << QList<int>{0, 0, INT_MAX, 1} << QRect(0, 0, big, 8);
    QTest::newRow("smallest values") << QList<int>{INT_MIN, INT_MIN, INT_MIN, INT_MIN} << QRect(-big, -big, -big, -big);
    // INT_MIN + 1 and INT_MAX add up to exactly 0, so this takes the default size of 900 x 560
    // although neither value is 0. The test for 0 is on the true sum, not on each side.
    QTest::newRow("w + h of 0 with large values") << QList<int>{5, 5, INT_MIN + 1, INT_MAX} << QRect(50, 40, 900, 560);
}

// Geometry from a configuration file through the panel builder, and the rectangle alone.
void TestPanelConfig::hugeGeometry()
{
    QFETCH(QList<int>, xywh);
    QFETCH(QRect, rect);
    const QSize area(1000, 800);
    QCOMPARE(panelPercentRect(xywh.at(0), xywh.at(1), xywh.at(2), xywh.at(3), area), rect);
    // The same numbers now travel as decimal text through the XML reader and the builder. The
    // exact rectangle was compared above; here the build has to succeed with one tab widget.
    const QByteArray doc = xmlConfig("<termrole role_name=\"Main\"><termpanel>" + prop("x", QByteArray::number(xywh.at(0)))
                                     + prop("y", QByteArray::number(xywh.at(1))) + prop("w", QByteArray::number(xywh.at(2)))
                                     + prop("h", QByteArray::number(xywh.at(3)))
                                     + "<termpage page_name=\"One\"/></termpanel></termrole>");
    const PanelConfigFile config(doc);
    QWidget root;
    QVERIFY(buildPanelXmlRole(config.document(), QStringLiteral("Main"), &root, area));
    QCOMPARE(root.findChildren<ZURVTabWidget*>().size(), 1);
}

void TestPanelConfig::xmlPanelNesting_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QString>("layout");

    // Flat and wrapped forms build as they always did.
    QTest::newRow("flat") << termPanel(termPage("One", termButton("b1") + termButton("b2")) +
                                       termPage("Two", termButton("b3")))
                          << "[One:b1,b2|Two:b3]";
    QTest::newRow("two panels") << termPanel(termPage("A", termButton("b1"))) + termPanel(termPage("B", termButton("b2")))
                                << "[A:b1][B:b2]";
    // Unknown elements between role, panel, page and button are looked through, so the result
    // equals that of the flat form.
    QTest::newRow("wrapper elements") << "<group>" + termPanel("<div>" + termPage("One", "<span>" + termButton("b1") +
                                                                                    "</span>") + "</div>") + "</group>"
                                      << "[One:b1]";
    QTest::newRow("button within a button") << termPanel(termPage("One", termButton("b1", termButton("b2"))))
                                             << "[One:b1,b2]";
    // The button's nearest page is One, although a panel stands between them, so it lands on One.
    // The inner panel has no page of its own and becomes an empty tab widget, the "[]".
    QTest::newRow("button below a panel below a page") << termPanel(termPage("One", termPanel(termButton("b1"))))
                                                       << "[One:b1][]";
    // A page without a panel above it is dropped together with its buttons.
    QTest::newRow("page outside a panel") << termPage("Lost", termButton("b1")) + termPanel(termPage("One", ""))
                                          << "[One:]";
    QTest::newRow("empty role") << QByteArray() << "";
    // Nested elements belong to their nearest panel or page only.
    QTest::newRow("page within a page") << termPanel(termPage("One", termButton("b1") + termPage("Two", termButton("b2"))))
                                        << "[One:b1|Two:b2]";
    QTest::newRow("panel within a page") << termPanel(termPage("One", termButton("b1") +
                                                                         termPanel(termPage("Two", termButton("b2")))))
                                         << "[One:b1][Two:b2]";
    // A panel inside a nested role belongs to that role, so building Main must skip it.
    QTest::newRow("panel of another role") << "<termrole role_name=\"Inner\">" + termPanel(termPage("One", "")) +
                                                  "</termrole>" + termPanel(termPage("Two", ""))
                                           << "[Two:]";
}

void TestPanelConfig::xmlPanelNesting()
{
    QFETCH(QByteArray, role);
    QFETCH(QString, layout);
    const PanelConfigFile config(xmlConfig("<termrole role_name=\"Main\">" + role + "</termrole>"));
    QWidget root;
    // The build returns true for every row, the empty role included: a role that exists but holds
    // nothing is no failure.
    QVERIFY(buildPanelXmlRole(config.document(), QStringLiteral("Main"), &root, QSize(1000, 800)));
    QCOMPARE(builtLayout(root), layout);
}

// 80 levels of a panel holding a page holding a button and the next level: one tab widget, one
// page and one button per level (a build per pair of ancestors made some 90 000 widgets and held
// the GUI thread for seconds).
void TestPanelConfig::deeplyNestedPanelBuildsEachElementOnce()
{
    // A panel and a page per level nest about 160 elements, which stays below the 256 at which the
    // reader refuses a file. A much larger depth would leave no document to build from.
    const int depth = 80;
    const PanelConfigFile config(PanelForms::nestedXmlConfiguration("Main", depth));
    QWidget root;
    timespec cpu0 {};
    // CPU time of this thread is measured instead of elapsed time, so other processes on the host
    // don't count towards the limit.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    QVERIFY(buildPanelXmlRole(config.document(), QStringLiteral("Main"), &root, QSize(1000, 800)));
    timespec cpu1 {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // The nanosecond difference may be negative and then corrects the seconds: from 1.9 s to 2.1 s
    // it is 1 + (-0.8) = 0.2.
    const double cpuSeconds = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;

    QCOMPARE(root.findChildren<ZURVTabWidget*>().size(), depth);
    const auto buttons = root.findChildren<ZURVButton*>();
    QCOMPARE(buttons.size(), depth);
    QSet<QString> ids;
    for (const ZURVButton* b : buttons)
        ids << b->buttonID();
    // The count alone would accept one button built twice and another missing; as many distinct
    // ids as buttons rules that out.
    QCOMPARE(ids.size(), depth);
    QString expected;
    // Each level must hold just its own page and button, outermost first: "[p1:b1][p2:b2]" and so
    // on.
    for (int level = 1; level <= depth; ++level)
        expected += QStringLiteral("[p%1:b%1]").arg(level);
    QCOMPARE(builtLayout(root), expected);
    // Linear in the form: a small fraction of this even in a sanitizer build on a busy host.
    QVERIFY2(cpuSeconds < 5, qPrintable(QString::number(cpuSeconds)));
}

// Several tests create widgets, so a QApplication must exist before this is called. The return
// value is the number of failed tests, 0 when all pass.
int runPanelConfigTests(int argc, char** argv)
{
    TestPanelConfig test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelconfig.moc"
