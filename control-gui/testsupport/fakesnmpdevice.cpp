#include "fakesnmpdevice.h"

#include "testsupport/snmpfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#ifndef ZEDI_SNMPDEVICE_DIR
#error "ZEDI_SNMPDEVICE_DIR names the folder of the fake device's script and tables"
#endif

// A running snmpd with its scripts, the folder of its list file, tables and logs.
struct FakeSnmpDaemon
{
    explicit FakeSnmpDaemon(const QString& community) : daemon(community) { daemon.setWritable(true); }
    SnmpTestSupport::SnmpDaemon daemon;
    QTemporaryDir dir;
    bool running = false;
    bool inUse = false;
    int generation = 0;
};

namespace {

// One daemon per community for the whole program: starting snmpd and its five scripts costs
// seconds on a busy machine, more than most of the tests that use it.
QHash<QString, FakeSnmpDaemon*>& sharedDaemons()
{
    static QHash<QString, FakeSnmpDaemon*> daemons;
    return daemons;
}

// Ended with the application object, while its event dispatcher still exists.
void stopSharedDaemons()
{
    qDeleteAll(sharedDaemons());
    sharedDaemons().clear();
}

const QStringList Prefixes{QStringLiteral(".1.3.6.1.4.1.120312"), QStringLiteral(".1.3.6.1.4.1.48468"),
                           QStringLiteral(".1.3.6.1.4.1.2363"), QStringLiteral(".1.3.6.1.4.1.40297"),
                           QStringLiteral(".1.3.6.1.4.1.2566")};

bool launch(FakeSnmpDaemon& d, const QString& python, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString folder = QStringLiteral(ZEDI_SNMPDEVICE_DIR);
    // snmpd splits the pass_persist command at blanks: a wrapper carries the arguments.
    const QString wrapper = d.dir.filePath(QStringLiteral("device.sh"));
    QFile script(wrapper);
    if (!script.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(wrapper));
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' '%2/fakesnmpdevice.py' '%3'\n")
                     .arg(python, folder, d.dir.filePath(QStringLiteral("tables.list")))
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& prefix : Prefixes)
        d.daemon.addConfigLine(QStringLiteral("pass_persist %1 %2").arg(prefix, wrapper));
    if (!d.daemon.start(error))
        return false;
    // The programs under test give a device one second per request, which a real device,
    // alone on its hardware, keeps. On a test host loaded by parallel builds and tests the fake
    // one needs the same: a higher priority for snmpd and the scripts it starts (root only; CI
    // runs as root). Without it the test still runs, only less sure of its time-outs.
    if (::geteuid() == 0)
        ::setpriority(PRIO_PROCESS, id_t(d.daemon.pid()), -10);
    // snmpd starts each branch's script at the branch's first request and answers nothing
    // meanwhile: on a busy machine that start outlasts a client's time-out. One request per
    // branch, with a time-out of its own, leaves every script running before the test asks.
    for (const QString& prefix : Prefixes) {
        const SnmpTestSupport::SnmpDaemon::ToolResult r = d.daemon.run(
            QStringLiteral("snmpgetnext"), {prefix}, {QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-r"), QStringLiteral("0")},
            90000);
        if (r.exitCode != 0) {
            d.daemon.stop();
            return fail(QStringLiteral("the device script under %1 does not answer: %2").arg(prefix, r.err));
        }
    }
    d.running = true;
    return true;
}

} // namespace

FakeSnmpDevice::FakeSnmpDevice(const QString& community) : m_community(community)
{
}

FakeSnmpDevice::~FakeSnmpDevice()
{
    if (!m_daemon)
        return;
    if (m_ownDaemon)
        delete m_daemon;
    else
        m_daemon->inUse = false;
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
    if (!m_daemon) {
        FakeSnmpDaemon*& shared = sharedDaemons()[m_community];
        if (!shared) {
            shared = new FakeSnmpDaemon(m_community);
            static bool cleanupAdded = false;
            if (!cleanupAdded && QCoreApplication::instance()) {
                qAddPostRoutine(stopSharedDaemons);
                cleanupAdded = true;
            }
        }
        m_ownDaemon = shared->inUse;
        m_daemon = m_ownDaemon ? new FakeSnmpDaemon(m_community) : shared;
        m_daemon->inUse = true;
    }
    FakeSnmpDaemon& d = *m_daemon;
    if (!d.dir.isValid())
        return fail(QStringLiteral("no scratch folder"));

    // This device's rows and log, under names of their own: a late request of an earlier test
    // cannot touch them.
    const int generation = ++d.generation;
    const QString folder = QStringLiteral(ZEDI_SNMPDEVICE_DIR);
    QStringList tables;
    for (const QString& name : qAsConst(m_tables))
        tables << folder + QLatin1Char('/') + name;
    const QString extra = d.dir.filePath(QStringLiteral("extra-%1.table").arg(generation));
    QFile extraFile(extra);
    if (!extraFile.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(extra));
    extraFile.write((m_extraRows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    extraFile.close();
    tables << extra;
    m_log = d.dir.filePath(QStringLiteral("set-%1.log").arg(generation));
    clearSetLog();
    QSaveFile list(d.dir.filePath(QStringLiteral("tables.list")));
    if (!list.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(list.fileName()));
    list.write(QStringLiteral("generation %1\n%2\n%3\n").arg(generation).arg(m_log, tables.join(QLatin1Char('\n'))).toUtf8());
    if (!list.commit())
        return fail(QStringLiteral("cannot write %1").arg(list.fileName()));

    if (d.running)
        return true;
    if (launch(d, python, error))
        return true;
    // Not kept for the next device: its configuration is written once.
    if (!m_ownDaemon) {
        sharedDaemons().remove(m_community);
        m_ownDaemon = true;
    }
    return false;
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

void FakeSnmpDevice::stop()
{
    if (!m_daemon)
        return;
    // The next device of this community starts a daemon of its own.
    if (!m_ownDaemon)
        sharedDaemons().remove(m_community);
    delete m_daemon;
    m_daemon = nullptr;
    m_ownDaemon = false;
}

QString FakeSnmpDevice::address() const
{
    return m_daemon ? m_daemon->daemon.peer() : QString();
}

quint16 FakeSnmpDevice::port() const
{
    return m_daemon ? m_daemon->daemon.port() : 0;
}

QStringList FakeSnmpDevice::setLog() const
{
    QFile file(m_log);
    if (m_log.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeSnmpDevice::clearSetLog() const
{
    QFile file(m_log);
    if (!m_log.isEmpty() && file.open(QIODevice::WriteOnly))
        file.close();
}

bool FakeSnmpDevice::set(const QString& oid, const QString& type, const QString& value) const
{
    return m_daemon && m_daemon->running && m_daemon->daemon.run(QStringLiteral("snmpset"), {oid, type, value}).exitCode == 0;
}
