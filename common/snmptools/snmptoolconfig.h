#pragma once

#include <memory>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

class QTemporaryDir;

// A private folder holding a 0600 snmp.conf for one run of a net-snmp command-line tool, so that
// communities and pass phrases never stand on a command line (readable in /proc/*/cmdline).
class SnmpToolConfig
{
public:
    SnmpToolConfig();
    ~SnmpToolConfig();

    // One snmp.conf token, quoted so that blanks and "#" stay inside it.
    static QByteArray token(const QString& text);
    // Text that may not go into the file: a line break would start a directive of its own.
    static bool isSafe(const QString& text);

    // Writes snmp.conf ("mibs :" first, then the given lines); false when it cannot be written.
    bool write(const QByteArray& lines);
    // The system environment with SNMPCONFPATH and SNMP_PERSISTENT_DIR on the folder and MIBS=:.
    QProcessEnvironment environment() const;
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
