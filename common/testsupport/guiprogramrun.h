#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts a built GUI program for a black-box test: copied once into the test's folder with the
// widget plug-ins linked beside it (links, not copies: the program links the same libraries, and
// one file loaded under two names would be two libraries), under a user name other than root
// (the programs refuse root; the tests may run as root), on the given Qt platform and X display,
// with the folder as its runtime folder (a single-instance lock of its own), leaks not reported;
// the extra variables (a sound server, an accessibility bus) added to its environment.
// The process of such a program, its channels merged, killed when the object goes however the
// test ends.
class GuiProgramProcess : public QProcess
{
public:
    GuiProgramProcess() { setProcessChannelMode(QProcess::MergedChannels); }
    ~GuiProgramProcess() override;
};

bool StartGuiProgram(QProcess& process, const QString& binary, const QString& folder, const QString& pluginDir,
                     const QString& platform, const QString& display = QString(),
                     const QStringList& arguments = QStringList(),
                     const QProcessEnvironment& extra = QProcessEnvironment());
