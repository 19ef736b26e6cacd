// Every picture, form and style sheet that the control GUI's sources name as ":/..." resolves in
// the program once it has registered its resources as main() does.

#include "terminaleditorresources.h"
#include "testsupport/resourcepathcheck.h"

#include <QtTest>
#include "testsupport/testmain.h"

class TestResourcePaths : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedPathResolves();
};

static QStringList severityIcons(bool withSnoozed)
{
    QStringList values;
    for (const char* name : {"emergency", "error", "alarm", "warning", "info", "success", "debug"}) {
        values << QLatin1String(name) + QStringLiteral("|");
        if (withSnoozed)
            values << QLatin1String(name) + QStringLiteral("|snoozed/");
    }
    return values;
}

// "<end folder>|<kind>" of the call statistics' pictures.
static QStringList callStatistics()
{
    QStringList values{QStringLiteral("|radio_incoming"), QStringLiteral("|radio_outgoing")};
    for (const char* end : {"", "missed/", "rejected/"})
        for (const char* kind : {"incoming", "outgoing"})
            for (const char* indirect : {"", "_indirect"})
                values << QLatin1String(end) + QStringLiteral("|call_") + QLatin1String(kind) + QLatin1String(indirect);
    return values;
}

// The values the code fills into the paths it builds.
static QHash<QString, QStringList> templateValues()
{
    const QStringList onOff{QStringLiteral("on"), QStringLiteral("off")};
    return {
        {QStringLiteral(":/images/lock_%1.png"), onOff},
        {QStringLiteral(":/images/filter_%1.png"), onOff},
        {QStringLiteral(":/images/utc2_%1.png"), onOff},
        {QStringLiteral(":/images/speaker_%1.png"), onOff},
        {QStringLiteral(":/images/role2%1.png"), {QString(), QStringLiteral("_on")}},
        {QStringLiteral(":/images/pin_20%1.png"), {QString(), QStringLiteral("_off")}},
        {QStringLiteral(":/images/externallink%1.png"), {QString(), QStringLiteral("_off")}},
        {QStringLiteral(":/images/database-%1.png"), {QStringLiteral("green"), QStringLiteral("red")}},
        {QStringLiteral(":/images/vexa/microphone-%1.png"), {QStringLiteral("red")}},
        {QStringLiteral(":/images/vexa/speaker-%1.png"), {QStringLiteral("red")}},
        {QStringLiteral(":/images/vexa/%1.png"), {QStringLiteral("speaker"), QStringLiteral("microphone")}},
        {QStringLiteral(":/images/log/%1.png"),
         {QStringLiteral("info"), QStringLiteral("success"), QStringLiteral("warning"), QStringLiteral("error"),
          QStringLiteral("alarm"), QStringLiteral("emergency"), QStringLiteral("debug")}},
        {QStringLiteral(":/images/log/off/%1.png"),
         {QStringLiteral("info"), QStringLiteral("success"), QStringLiteral("warning"), QStringLiteral("error"),
          QStringLiteral("alarm"), QStringLiteral("emergency")}},
        {QStringLiteral(":/images/stats/%1.png"),
         {QStringLiteral("radio"), QStringLiteral("call_outgoing"), QStringLiteral("button")}},
        {QStringLiteral(":/images/%1.png"),
         {QStringLiteral("hand"), QStringLiteral("select"), QStringLiteral("refresh"), QStringLiteral("zoom-in"),
          QStringLiteral("zoom-out"), QStringLiteral("zoom-reset"), QStringLiteral("refresh-red"),
          QStringLiteral("externallink_off"), QStringLiteral("externallink_red"), QStringLiteral("arrow"),
          QStringLiteral("user-orange"), QStringLiteral("role2"), QStringLiteral("arrow-circle-right"),
          QStringLiteral("table_gear"), QStringLiteral("users-agents"), QStringLiteral("user"),
          QStringLiteral("scheme/phone_sip"), QStringLiteral("scheme/zurvterminal_tipro2"),
          QStringLiteral("scheme/zurvterminal"), QStringLiteral("stats/radio"), QStringLiteral("stats/call_outgoing"),
          QStringLiteral("log/info")}},
        {QStringLiteral(":/images/alerter/%1_white.png"), {QStringLiteral("error"), QStringLiteral("warning")}},
        {QStringLiteral(":/images/logins/log%1.png"), {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("inerr")}},
        {QStringLiteral(":/images/player/%1.png"), {QStringLiteral("currentitem8"), QStringLiteral("emptyitem8")}},
        {QStringLiteral(":/images/scheme/%1.png"), {QStringLiteral("zurvterminal"), QStringLiteral("zurvterminal_tipro2")}},
        {QStringLiteral(":/images/log/%2%1.png"), severityIcons(true)},
        {QStringLiteral(":/images/stats/%1%2.png"), callStatistics()},
        {QStringLiteral(":/images/database%1.png"), {QString(), QStringLiteral("-green"), QStringLiteral("-red")}},
        // Optional pictures: a file in the program's folder, the database or the button's caption stands in.
        {QStringLiteral(":/images/scheme/external/setype%1.png"), {}},
        {QStringLiteral(":/images/terminal/%1.png"), {}},
    };
}

void TestResourcePaths::everyNamedPathResolves()
{
    initTerminalEditorResources();
    const QVector<NamedResourcePath> paths = readNamedResourcePaths(QStringLiteral(ZEDI_RESOURCE_PATH_LIST));
    QVERIFY2(paths.size() > 100, "the build-time list of named paths is missing or short");
    const QStringList missing = unresolvedResourcePaths(paths, templateValues());
    for (const QString& path : missing)
        qWarning("does not resolve: %s", qPrintable(path));
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 named paths do not resolve").arg(missing.size()).arg(paths.size())));
}

ZEDI_TEST_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
