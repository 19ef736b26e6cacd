// Every picture, form and style sheet that the conference GUI's sources name as ":/..." resolves in the
// program once it has registered its resources as its start-up does.

#include "core/terminalstartup.h"
#include "terminalresourcetemplates.h"
#include "testsupport/resourcepathcheck.h"

#include <QtTest>
#include "testsupport/testmain.h"

class TestResourcePaths : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedPathResolves();
};

void TestResourcePaths::everyNamedPathResolves()
{
    initTerminalResources();
    const QVector<NamedResourcePath> paths = readNamedResourcePaths(QStringLiteral(ZEDI_RESOURCE_PATH_LIST));
    QVERIFY2(paths.size() > 50, "the build-time list of named paths is missing or short");
    const QStringList missing = unresolvedResourcePaths(paths, terminalResourceTemplates());
    for (const QString& path : missing)
        qWarning("does not resolve: %s", qPrintable(path));
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 named paths do not resolve").arg(missing.size()).arg(paths.size())));
}

ZEDI_TEST_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
