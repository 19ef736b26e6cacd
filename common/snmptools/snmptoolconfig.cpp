/*
 * Writes snmp.conf into a temporary folder and builds an environment that points net-snmp at it.
 * The folder goes away with the object, so the object must outlive the tool's run.
 */
#include "snmptoolconfig.h"

#include <QFile>
#include <QTemporaryDir>

SnmpToolConfig::SnmpToolConfig() = default;
// Defined here, where QTemporaryDir is a complete type, as unique_ptr needs to delete it.
SnmpToolConfig::~SnmpToolConfig() = default;

QByteArray SnmpToolConfig::token(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        // For example, a"b\c is written as "a\"b\\c".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

bool SnmpToolConfig::isSafe(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

bool SnmpToolConfig::write(const QByteArray& lines)
{
    // A second write drops the earlier folder, so a path or environment taken before it no longer
    // fits.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    QFile conf(m_dir->filePath(QStringLiteral("snmp.conf")));
    // The mode is set before anything secret is written.
    if (!conf.open(QIODevice::WriteOnly) || !conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return conf.write("mibs :\n" + lines) >= 0 && conf.flush();
}

QProcessEnvironment SnmpToolConfig::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (m_dir) {
        env.insert(QStringLiteral("SNMPCONFPATH"), m_dir->path());
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir->path());
    }
    env.insert(QStringLiteral("MIBS"), QStringLiteral(":"));
    return env;
}

QString SnmpToolConfig::path() const
{
    return m_dir ? m_dir->path() : QString();
}
