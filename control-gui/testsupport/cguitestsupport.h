#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// Helpers for control GUI tests: a scratch program folder with its config files.
namespace CguiTest {

class ScratchProgram
{
public:
    ScratchProgram();
    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    // The program path that start-up derives its settings paths from.
    QString programPath() const;
    // Points the process-wide settings paths at this folder.
    void useSettingsPaths() const;
    // Writes a settings file of the config folder ("control-gui.conf", "control-gui_db.conf" ...).
    void writeConfig(const QString& fileName, const QByteArray& text) const;
    QString configPath(const QString& fileName) const;

private:
    QTemporaryDir m_dir;
};

// "[DB<n>]" profile groups for the profile file.
QByteArray profileText(int index, const QString& title, const QString& host, const QString& file,
                       const QString& user = QStringLiteral("SYSDBA"), const QString& password = QStringLiteral("masterkey"));

} // namespace CguiTest
