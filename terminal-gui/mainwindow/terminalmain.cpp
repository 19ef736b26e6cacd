#include "mainwindow/terminalmain.h"

#include "core/terminalshared.h"
#include "core/versioninfo.h"
#include "dialogs/aboutdialog.h"

#include <QSettings>

TerminalMain::TerminalMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TerminalMain"));
    setWindowTitle(applicationTitle);
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Debug"));
    m_screenNum = settings.value(QStringLiteral("ScreenNum"), 0).toInt();
    AboutDialog::setShowBranding(settings.value(QStringLiteral("ShowBranding"), true).toBool());
    settings.endGroup();
    m_about = new AboutDialog(this);
    qInfo("%s", qPrintable(QStringLiteral("GUI: started %1").arg(buildInfoString())));
}

TerminalMain::~TerminalMain() = default;

void TerminalMain::singleappmessage(QString message)
{
    if (message == QLatin1String("--closeall") || message == QLatin1String("-ca")) {
        qInfo("%s", qPrintable(QStringLiteral("CONFIG: closing app on ") + message));
        close();
    }
}

void TerminalMain::userIdle()
{
    emit idle();
}
