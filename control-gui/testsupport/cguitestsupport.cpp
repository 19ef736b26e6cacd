#include "cguitestsupport.h"

#include "appstate.h"

#include <QDir>
#include <QFile>

namespace CguiTest {

ScratchProgram::ScratchProgram()
    : m_dir(QDir::tempPath() + QStringLiteral("/zedi-cgui-XXXXXX"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
}

QString ScratchProgram::programPath() const
{
    return m_dir.filePath(QStringLiteral("control-gui"));
}

void ScratchProgram::useSettingsPaths() const
{
    setConfigFilePaths(programPath());
}

QString ScratchProgram::configPath(const QString& fileName) const
{
    return m_dir.filePath(QStringLiteral("config/") + fileName);
}

void ScratchProgram::writeConfig(const QString& fileName, const QByteArray& text) const
{
    QFile f(configPath(fileName));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

QByteArray profileText(int index, const QString& title, const QString& host, const QString& file,
                       const QString& user, const QString& password)
{
    const QString group = index == 0 ? QStringLiteral("DB") : QStringLiteral("DB%1").arg(index);
    QString text = QStringLiteral("[%1]\n").arg(group);
    if (!title.isNull())
        text += QStringLiteral("title=%1\n").arg(title);
    text += QStringLiteral("host=%1\nfile=%2\nuser=%3\npwd=%4\n").arg(host, file, user, password);
    return text.toUtf8();
}

} // namespace CguiTest
