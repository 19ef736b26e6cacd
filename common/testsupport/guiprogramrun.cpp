/*
 * Sets up a program in a test's folder on the first start, gives it an environment built on the
 * test's own, and launches it through the caller's process object.
 */
#include "testsupport/guiprogramrun.h"
#include "testsupport/programplacement.h"
#include "testsupport/timeoutscale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

GuiProgramProcess::~GuiProgramProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(TestSupport::ScaledMs(10000));
    }
}

bool StartGuiProgram(QProcess& process, const QString& binary, const QString& folder, const QString& pluginDir,
                     const QString& platform, const QString& display, const QStringList& arguments,
                     const QProcessEnvironment& extra)
{
    const QString program = QDir(folder).filePath(QFileInfo(binary).fileName());
    // A second start in the same folder finds the copy and skips both the placing and the plug-in
    // links.
    if (!QFile::exists(program)) {
        if (!PlaceProgram(binary, program))
            return false;
        const QDir plugins(pluginDir);
        for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files))
            QFile::link(plugins.filePath(name), QDir(folder).filePath(name));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USER"), QStringLiteral("op"));
    env.remove(QStringLiteral("USERNAME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // With an empty display the program keeps the DISPLAY inherited from the test.
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    // Inserted last, so a variable in extra replaces the value set above, even USER or
    // XDG_RUNTIME_DIR.
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    // True means only that the process launched, not that its window is up.
    return process.waitForStarted();
}
