#include "fakesnmpdevice.h"

#include <QFile>
#include <QStandardPaths>

#ifndef ZEDI_SNMPDEVICE_DIR
#error "ZEDI_SNMPDEVICE_DIR names the folder of the fake device's script and tables"
#endif

FakeSnmpDevice::FakeSnmpDevice(const QString& community) : m_daemon(community)
{
    m_daemon.setWritable(true);
}

void FakeSnmpDevice::addRow(const QString& oid, const QString& type, const QString& value, bool readOnly)
{
    m_extraRows << oid + QLatin1Char('\t') + type + QLatin1Char('\t') + value
                       + (readOnly ? QStringLiteral("\tro") : QString());
}

bool FakeSnmpDevice::start(QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return fail(QStringLiteral("python3 is missing"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no scratch folder"));
    const QString folder = QStringLiteral(ZEDI_SNMPDEVICE_DIR);
    QStringList tables;
    for (const QString& name : qAsConst(m_tables))
        tables << folder + QLatin1Char('/') + name;
    const QString extra = m_dir.filePath(QStringLiteral("extra.table"));
    QFile extraFile(extra);
    if (!extraFile.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(extra));
    extraFile.write((m_extraRows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    extraFile.close();
    tables << extra;

    // snmpd splits the pass_persist command at blanks: a wrapper carries the arguments.
    const QString wrapper = m_dir.filePath(QStringLiteral("device.sh"));
    QFile script(wrapper);
    if (!script.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(wrapper));
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' '%2/fakesnmpdevice.py' '%3' '%4'\n")
                     .arg(python, folder, tables.join(QLatin1Char(',')), m_dir.filePath(QStringLiteral("set.log")))
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    clearSetLog();

    const QStringList prefixes{QStringLiteral(".1.3.6.1.4.1.120312"), QStringLiteral(".1.3.6.1.4.1.48468"),
                               QStringLiteral(".1.3.6.1.4.1.2363"), QStringLiteral(".1.3.6.1.4.1.40297"),
                               QStringLiteral(".1.3.6.1.4.1.2566")};
    for (const QString& prefix : prefixes)
        m_daemon.addConfigLine(QStringLiteral("pass_persist %1 %2").arg(prefix, wrapper));
    if (!m_daemon.start(error))
        return false;
    // snmpd starts each branch's script at the branch's first request and answers nothing
    // meanwhile: on a busy machine that start outlasts a client's time-out. One request per
    // branch, with a time-out of its own, leaves every script running before the test asks.
    for (const QString& prefix : prefixes) {
        const SnmpTestSupport::SnmpDaemon::ToolResult r =
            m_daemon.run(QStringLiteral("snmpgetnext"), {prefix}, {QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-r"), QStringLiteral("0")}, 90000);
        if (r.exitCode != 0)
            return fail(QStringLiteral("the device script under %1 does not answer: %2").arg(prefix, r.err));
    }
    return true;
}

bool FakeSnmpDevice::startForTest()
{
    const QString missing = SnmpTestSupport::MissingPrograms();
    if (!missing.isEmpty()) {
        qWarning("%s", qPrintable(QStringLiteral("missing: %1").arg(missing)));
        return false;
    }
    QString error;
    if (!start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

QStringList FakeSnmpDevice::setLog() const
{
    QFile file(m_dir.filePath(QStringLiteral("set.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeSnmpDevice::clearSetLog() const
{
    QFile file(m_dir.filePath(QStringLiteral("set.log")));
    if (file.open(QIODevice::WriteOnly))
        file.close();
}
