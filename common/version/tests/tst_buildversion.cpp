/*
 * Checks the version parsers and formatters on fixed texts, then the two public functions on the
 * resources and macros really built in. The table-driven tests cover missing and malformed input;
 * the composing test passes its texts through the same parse-then-join steps as GetSystemVersion.
 * The build-info test can only match a pattern, because date, time and compiler change with the
 * build.
 */
#include "version/buildversion.h"

#include <QRegularExpression>
#include <QtTest>
#include "testsupport/testmain.h"

using namespace BuildVersion;

// Needed for the optional to serve as a test column type; the macro has to stand at global scope,
// ahead of the first use.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestBuildVersion : public QObject
{
    Q_OBJECT
private slots:
    void composesVersionFromResourceTexts_data();
    void composesVersionFromResourceTexts();
    void readsBuiltInResources();
    void formatsCompilerDate_data();
    void formatsCompilerDate();
    void buildInfoNamesVersionTargetDateAndLibraries();
};

void TestBuildVersion::composesVersionFromResourceTexts_data()
{
    QTest::addColumn<std::optional<QString>>("versionText");
    QTest::addColumn<std::optional<QString>>("buildText");
    QTest::addColumn<QString>("expected");

    // The doubled backslash puts the four characters \000 into the text, as in the resource file,
    // not a real NUL that would be a single character.
    const QString version = QStringLiteral("#define SYSTEMVER_STR \"3.2.0\\000\"\n");
    const QString build = QStringLiteral("#define SYSTEMVER_BLD 80\n");
    // An empty optional stands for a resource that could not be read, which differs from one with
    // empty text.
    const std::optional<QString> missing;
    QTest::newRow("both") << std::optional<QString>(version) << std::optional<QString>(build)
                          << QStringLiteral("3.2.0.80");
    QTest::newRow("no version resource") << missing << std::optional<QString>(build) << QStringLiteral("?.80");
    QTest::newRow("no build resource") << std::optional<QString>(version) << missing << QStringLiteral("3.2.0");
    QTest::newRow("neither") << missing << missing << QStringLiteral("?");
    // Trimming the whole text drops the CRLF, and trimming again after the name drops the three
    // blanks before 123.
    QTest::newRow("build with blanks and CRLF")
        << std::optional<QString>(version) << std::optional<QString>(QStringLiteral("#define SYSTEMVER_BLD   123 \r\n"))
        << QStringLiteral("3.2.0.123");
    // Malformed resources: what is there is shown, nothing is made up.
    QTest::newRow("version text without quotes is taken whole")
        << std::optional<QString>(QStringLiteral(" 3.2.1\n")) << std::optional<QString>(build)
        << QStringLiteral("3.2.1.80");
    // With no \000" to find, nothing is cut off, so the stray \x stays in front of the joined
    // ".80".
    QTest::newRow("version text without its end keeps the rest")
        << std::optional<QString>(QStringLiteral("#define SYSTEMVER_STR \"3.2.1\\x")) << std::optional<QString>(build)
        << QStringLiteral("3.2.1\\x.80");
    QTest::newRow("build text without its name is the number")
        << std::optional<QString>(version) << std::optional<QString>(QStringLiteral(" 81\n"))
        << QStringLiteral("3.2.0.81");
}

void TestBuildVersion::composesVersionFromResourceTexts()
{
    QFETCH(std::optional<QString>, versionText);
    QFETCH(std::optional<QString>, buildText);
    QFETCH(QString, expected);

    // Stays empty when the row has no text, so ComposeSystemVersion sees the missing value itself
    // and not a parsed result.
    std::optional<QString> version;
    if (versionText)
        version = ParseVersionResource(*versionText);
    std::optional<QString> build;
    if (buildText)
        build = ParseBuildResource(*buildText);
    QCOMPARE(ComposeSystemVersion(version, build), expected);
}

void TestBuildVersion::readsBuiltInResources()
{
    // Both macros must be string literals supplied by the build, since they are joined with "." at
    // compile time. They have to agree with the embedded resources.
    QCOMPARE(GetSystemVersion(), QStringLiteral(EXPECTED_VERSION "." EXPECTED_BUILD));
}

void TestBuildVersion::formatsCompilerDate_data()
{
    QTest::addColumn<QString>("compilerDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("single-digit day with two blanks") << "May  7 2025" << "07.05.2025";
    QTest::newRow("two-digit day") << "Dec 31 1999" << "31.12.1999";
    // "Mai" is no month name in the C locale, so the input comes back untouched, with both of its
    // blanks.
    QTest::newRow("not a date stays as it is") << "Mai  7 2025" << "Mai  7 2025";
}

void TestBuildVersion::formatsCompilerDate()
{
    QFETCH(QString, compilerDate);
    QFETCH(QString, expected);
    QCOMPARE(FormatBuildDate(compilerDate), expected);
}

void TestBuildVersion::buildInfoNamesVersionTargetDateAndLibraries()
{
    const QString info = GetBuildInfo();
    // The versions are escaped because their points would otherwise match any character and a "?"
    // for a missing version would act as a quantifier. The anchors make the pattern cover the
    // whole line.
    const QRegularExpression shape(
        QStringLiteral("^%1 x64 release \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d gcc \\S.* libs %2 \\(%3\\)$")
            .arg(QRegularExpression::escape(GetSystemVersion()), QRegularExpression::escape(QT_VERSION_STR),
                 QRegularExpression::escape(qVersion())));
    // Prints the actual text on failure, as a failed match alone would not show which part
    // differs.
    QVERIFY2(shape.match(info).hasMatch(), qPrintable(info));
}

ZEDI_TEST_GUILESS_MAIN(TestBuildVersion)
#include "tst_buildversion.moc"
