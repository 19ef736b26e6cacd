// Every id selector of the conference window's theme sheet names an object of the window the
// program builds: a rule under a name no window carries applies to nothing, and Qt says nothing.
#include <QApplication>
#include <QDir>
#include <QtTest>

#include "conferencefixture.h"
#include "core/terminalstartup.h"
#include "testsupport/stylesheetids.h"
#include "testsupport/testmain.h"

class TestConferenceSheets : public QObject, public ConferenceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { initTerminalResources(); }
    void init() { QVERIFY(SetUp()); }
    void cleanup() { TearDown(); }
    void idSelectorsNameBuiltObjects();
};

void TestConferenceSheets::idSelectorsNameBuiltObjects()
{
    QVERIFY(Open());
    QList<QObject*> roots;
    for (QWidget* top : QApplication::topLevelWidgets())
        roots << top;
    const QSet<QString> names = TestSupport::ObjectNamesOf(roots);
    QStringList folders = {QStringLiteral(":/styles/")};
    for (const QString& theme : QDir(QStringLiteral(":/styles/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QStringLiteral(":/styles/%1/").arg(theme);
    QCOMPARE(folders.size(), 3);
    // Only the conference window's own sheet: the others are the terminal GUI's, checked by its test.
    QStringList others;
    for (const QString& file : QDir(folders.first()).entryList({QStringLiteral("*.css")}, QDir::Files))
        if (file != QLatin1String("25_conference.css"))
            others << file;
    QCOMPARE(others.size(), 26);
    QStringList unknown = TestSupport::UnknownStyleSheetIds(folders, names, {}, others);
    // The sheets the forms set on their own widgets select by object name the same way. Not an
    // object: the dialer's own sheet keeps a rule for a hang-up key its form does not have.
    unknown << TestSupport::UnknownOwnSheetIds(names, {QStringLiteral("btHangup")});
    for (const QString& line : unknown)
        qWarning("no object is named by %s", qPrintable(line));
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("%1 id selectors name no object").arg(unknown.size())));
}

ZEDI_TEST_MAIN(TestConferenceSheets)
#include "tst_conferencesheets.moc"
