/*
 * Fills the processor's settings record from an ini file and keeps that file usable. ReadSettings
 * picks the path; with no file there it hands over to WriteDefaultSettings, otherwise it loads the
 * file and takes each field from its key, with a default for a missing or unusable one. Numbers
 * pass through ReadNumber and NumberOr, which check the range before a value is narrowed to its
 * field. Some missing or unreadable keys are also put into the loaded ini object, and those edits
 * reach the disk together through SaveOwnerOnly at the end. The record is reused at each start, so
 * a field must be assigned on every path.
 */
#include "cmainthreadprocessor.h"

#include <QFile>

#include "settings/qinifile.h"

const char* const CollectorSettings::DefaultPassword = "quiltbark";

namespace {

const QString Main = QStringLiteral("MAIN");
const QString Db = QStringLiteral("DB");
const QString P7 = QStringLiteral("P7");
const QString P5 = QStringLiteral("P5");

// A decimal number up to max, the widest its field holds: one past it is no number, as its
// low bits would be another value (P3/Port 65537 would listen on port 1).
bool ReadNumber(const QIniFile& ini, const QString& section, const QString& key, const QString& def, quint32* value,
                quint32 max = 0xFFFFFFFFu)
{
    // Parsed as 64 bits so that a number too wide for 32 is seen and refused: 4294967296 fails the
    // check against max, where a plain cast would make it 0. Empty text, a sign of minus or
    // trailing letters fail in the conversion itself. On failure *value stays as the caller set
    // it.
    bool ok = false;
    const quint64 v = ini.Value(section, key, def).trimmed().toULongLong(&ok, 10);
    ok = ok && v <= max;
    if (ok)
        *value = quint32(v);
    return ok;
}

// Two defaults for two cases: def stands in for a missing key, fallback for text that is no number
// or exceeds max. The file itself is not corrected here. def goes through the same parse, so it
// must lie within max too.
quint32 NumberOr(const QIniFile& ini, const QString& section, const QString& key, quint32 def, quint32 fallback,
                 quint32 max = 0xFFFFFFFFu)
{
    quint32 v = 0;
    return ReadNumber(ini, section, key, QString::number(def), &v, max) ? v : fallback;
}

// The file holds the database password: readable by its owner only, from its creation on.
bool SaveOwnerOnly(const QIniFile& ini)
{
    const QString path = ini.FilePath();
    // A new file is created empty and given its mode first, so the password is not yet in it while
    // the permissions are still the process's defaults. An existing file goes straight to Save.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }
    return ini.Save();
}

} // namespace

void CMainThreadProcessor::ReadSettings()
{
    m_settingsPath = m_settingsPathOverride.isEmpty() ? DefaultSettingsPath() : m_settingsPathOverride;
    // On a first run the record and the new file both come from the defaults, so there is nothing
    // left to read.
    if (!QFile::exists(m_settingsPath)) {
        WriteDefaultSettings();
        return;
    }
    QIniFile ini(m_settingsPath);
    ini.Load();
    CollectorSettings& s = m_settings;
    // A fresh record, not m_settings: a key deleted from the file between two starts goes back to
    // its default instead of keeping the earlier value.
    const CollectorSettings defaults;

    // MAIN
    s.logLevel = quint8(NumberOr(ini, Main, QStringLiteral("LogLevel"), 2, 2, 0xFF));
    s.logAddress = ini.Value(Main, QStringLiteral("LogAddress"), defaults.logAddress);
    bool keepOk = false;
    // Zero is a valid setting here, so the parse result decides and not the number: "0" stays 0,
    // while "-5", "abc" or a missing key give 30. keepOk is set anew by each toInt and must be
    // used before the next one.
    const int keepDays = ini.Value(Main, QStringLiteral("LogKeepDays")).toInt(&keepOk);
    s.logKeepDays = keepOk && keepDays >= 0 ? keepDays : defaults.logKeepDays;
    const int keepMegabytes = ini.Value(Main, QStringLiteral("LogKeepMB")).toInt(&keepOk);
    s.logKeepMegabytes = keepOk && keepMegabytes >= 0 ? keepMegabytes : defaults.logKeepMegabytes;
    if (s.logAddress.trimmed().isEmpty())
        s.logAddress = defaults.logAddress;
    // Tests for the key, not for its text: a list left empty on purpose stays empty, and the
    // default is filled in and written just when the key is absent.
    if (ini.Contains(Main, QStringLiteral("TrapACLs"))) {
        s.trapACLs = ini.Value(Main, QStringLiteral("TrapACLs"));
    } else {
        s.trapACLs = defaults.trapACLs;
        ini.SetValue(Main, QStringLiteral("TrapACLs"), s.trapACLs);
    }
    if (ini.Contains(Main, QStringLiteral("NetworkList"))) {
        s.networkList = ini.Value(Main, QStringLiteral("NetworkList"));
    } else {
        s.networkList.clear();
        ini.SetValue(Main, QStringLiteral("NetworkList"), QString());
    }
    s.trapCommunity = ini.Value(Main, QStringLiteral("TrapCommunity"), defaults.trapCommunity);
    // The cap is applied while the value is still unsigned. 4000000000 therefore becomes MaxMs;
    // cast to int first, it would turn negative and pass under the cap. Text that is no number
    // gives the default hold.
    s.statusHoldMs = int(qMin<quint32>(NumberOr(ini, Main, QStringLiteral("StatusHoldMs"), quint32(defaults.statusHoldMs),
                                                quint32(defaults.statusHoldMs)),
                                       quint32(StatusHold::MaxMs)));

    // DB: older files spell the server key "Sever".
    if (ini.Contains(Db, QStringLiteral("Sever"))) {
        // The old key wins when both are present. Its value moves to "Server" and the old key is
        // removed, so once saved, later reads take the other branch.
        s.dbServer = ini.Value(Db, QStringLiteral("Sever"), defaults.dbServer);
        ini.SetValue(Db, QStringLiteral("Server"), s.dbServer);
        ini.RemoveKey(Db, QStringLiteral("Sever"));
    } else {
        s.dbServer = ini.Value(Db, QStringLiteral("Server"), defaults.dbServer);
    }
    s.dbFile = ini.Value(Db, QStringLiteral("File"), defaults.dbFile);
    s.dbLogin = ini.Value(Db, QStringLiteral("Login"), defaults.dbLogin);
    s.dbPassword = ini.Value(Db, QStringLiteral("Password"), defaults.dbPassword);

    s.trapForwardPort = quint16(NumberOr(ini, QStringLiteral("TRAP"), QStringLiteral("ForwardPort"), 162, 162, 0xFFFF));
    // Commas, semicolons and whitespace all separate, in any run: "one, two;" gives two entries.
    // Empty parts are dropped so that a blank value gives an empty list, which has a meaning of
    // its own, and not a list with one empty community.
    s.trapCommunities = ini.Value(QStringLiteral("TRAP"), QStringLiteral("Communities"))
                            .split(QRegExp(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    // Any number but 0 switches it on; a word such as "yes" is no number and leaves it off.
    s.snmpUseTools = NumberOr(ini, QStringLiteral("SNMP"), QStringLiteral("UseTools"), 0, 0) != 0;
    s.phpProgram = ini.Value(QStringLiteral("PHP"), QStringLiteral("Program")).trimmed();
    s.phpUser = ini.Value(QStringLiteral("PHP"), QStringLiteral("User")).trimmed();
    s.p3Port = quint16(NumberOr(ini, QStringLiteral("P3"), QStringLiteral("Port"), 39001, 39001, 0xFFFF));
    s.p3ListenAddress = ini.Value(QStringLiteral("P3"), QStringLiteral("ListenAddress"));
    s.p3AllowedNetworks = ini.Value(QStringLiteral("P3"), QStringLiteral("AllowedNetworks"));
    s.p3ReservedHosts = ini.Value(QStringLiteral("P3"), QStringLiteral("ReservedHosts"));

    // P7
    s.p7Enable = false;
    s.p7Priority = 0;
    s.p7ZCStartSubnet = 1;
    // The Enable key stands for the whole group. Without it P7 stays off, and Priority and
    // ZCStartSubnet are set to their defaults in the file as well.
    if (ini.Contains(P7, QStringLiteral("Enable"))) {
        quint32 v = 0;
        if (ReadNumber(ini, P7, QStringLiteral("Enable"), QString(), &v))
            s.p7Enable = v != 0;
        else
            ini.SetValue(P7, QStringLiteral("Enable"), QStringLiteral("0"));
        // Unlike NumberOr, this also repairs the file: Priority 70000 exceeds 65535, so 0 is used
        // and written back.
        auto completed = [&](const QString& key, quint32 def, quint32 max) {
            quint32 n = def;
            if (!ini.Contains(P7, key) || !ReadNumber(ini, P7, key, QString(), &n, max)) {
                n = def;
                ini.SetValue(P7, key, QString::number(def));
            }
            return n;
        };
        s.p7Priority = quint16(completed(QStringLiteral("Priority"), 0, 0xFFFF));
        s.p7ZCStartSubnet = quint8(completed(QStringLiteral("ZCStartSubnet"), 1, 0xFF));
    } else {
        ini.SetValue(P7, QStringLiteral("Enable"), QStringLiteral("0"));
        ini.SetValue(P7, QStringLiteral("Priority"), QStringLiteral("0"));
        ini.SetValue(P7, QStringLiteral("ZCStartSubnet"), QStringLiteral("1"));
    }

    // Terminal networks and the upload cap are not written: their defaults suit most sites.
    s.p7AllowedNetworks = ini.Value(P7, QStringLiteral("AllowedNetworks"), defaults.p7AllowedNetworks);
    // A key that is present but blank means the default networks here, not an empty list.
    if (s.p7AllowedNetworks.trimmed().isEmpty())
        s.p7AllowedNetworks = defaults.p7AllowedNetworks;
    s.p7MaxConfigSize = NumberOr(ini, P7, QStringLiteral("MaxConfigSize"), defaults.p7MaxConfigSize, defaults.p7MaxConfigSize);

    // P5
    s.p5Port = 0;
    // Reset first, because the branches below leave these fields alone when the port is 0, missing
    // or unreadable.
    s.p5Points = defaults.p5Points;
    s.p5Group = defaults.p5Group;
    s.p5Priority = defaults.p5Priority;
    s.p5KeepAliveInterval = defaults.p5KeepAliveInterval;
    s.p5KeepAliveTimeOut = defaults.p5KeepAliveTimeOut;
    s.p5KeepAliveRepeat = defaults.p5KeepAliveRepeat;
    s.p5DBSyncMethod = defaults.p5DBSyncMethod;
    quint32 port = 0;
    if (ini.Contains(P5, QStringLiteral("Port")) && ReadNumber(ini, P5, QStringLiteral("Port"), QString(), &port, 0xFFFF)) {
        s.p5Port = quint16(port);
        // Port 0 is a valid entry that keeps P5 off: the other keys are neither read nor
        // rewritten, so a configured peer keeps its values in the file while it is disabled.
        if (s.p5Port != 0) {
            s.p5Points = ini.Value(P5, QStringLiteral("Points"), defaults.p5Points);
            // Missing and unusable differ from here on: no Group key gives 1, while "abc" or 70000
            // gives 0. In the same way KeepAliveInterval gives 1000 or 0.
            s.p5Group = quint16(NumberOr(ini, P5, QStringLiteral("Group"), defaults.p5Group, 0, 0xFFFF));
            s.p5Priority = quint8(NumberOr(ini, P5, QStringLiteral("Priority"), defaults.p5Priority, 0, 0xFF));
            s.p5KeepAliveInterval = NumberOr(ini, P5, QStringLiteral("KeepAliveInterval"), defaults.p5KeepAliveInterval, 0);
            s.p5KeepAliveTimeOut = NumberOr(ini, P5, QStringLiteral("KeepAliveTimeOut"), defaults.p5KeepAliveTimeOut, 0);
            s.p5KeepAliveRepeat = quint8(NumberOr(ini, P5, QStringLiteral("KeepAliveRepeat"), defaults.p5KeepAliveRepeat, 0, 0xFF));
            s.p5DBSyncMethod = quint8(NumberOr(ini, P5, QStringLiteral("DBSyncMethod"), defaults.p5DBSyncMethod, 0, 0xFF));
        }
    } else {
        // Without a readable port the whole group is written out with its defaults, replacing what
        // these keys held.
        ini.SetValue(P5, QStringLiteral("Port"), QStringLiteral("0"));
        ini.SetValue(P5, QStringLiteral("Points"), defaults.p5Points);
        ini.SetValue(P5, QStringLiteral("Group"), QString::number(defaults.p5Group));
        ini.SetValue(P5, QStringLiteral("Priority"), QString::number(defaults.p5Priority));
        ini.SetValue(P5, QStringLiteral("KeepAliveInterval"), QString::number(defaults.p5KeepAliveInterval));
        ini.SetValue(P5, QStringLiteral("KeepAliveTimeOut"), QString::number(defaults.p5KeepAliveTimeOut));
        ini.SetValue(P5, QStringLiteral("KeepAliveRepeat"), QString::number(defaults.p5KeepAliveRepeat));
        ini.SetValue(P5, QStringLiteral("DBSyncMethod"), QString::number(defaults.p5DBSyncMethod));
    }

    // Read in every case: a missing key keeps its default and is not written.
    s.p5RsyncUser = ini.Value(P5, QStringLiteral("RsyncUser"), defaults.p5RsyncUser);
    s.p5RsyncPassword = ini.Value(P5, QStringLiteral("RsyncPassword"), defaults.p5RsyncPassword);
    s.p5SharedKey = ini.Value(P5, QStringLiteral("SharedKey"));

    // The record is complete by now, so the settings are in use even if the write fails.
    SaveOwnerOnly(ini);
}

void CMainThreadProcessor::WriteDefaultSettings()
{
    // Every default, but the log level keeps its initial 8: file logging on, threshold 0.
    m_settings = CollectorSettings();
    // The level written here is read back at later starts; the 2 in ReadSettings applies to a file
    // whose LogLevel is missing or unusable.
    const CollectorSettings& s = m_settings;
    QIniFile ini(m_settingsPath);
    ini.SetValue(Main, QStringLiteral("LogLevel"), QString::number(s.logLevel));
    ini.SetValue(Main, QStringLiteral("LogAddress"), s.logAddress);
    ini.SetValue(Main, QStringLiteral("TrapACLs"), s.trapACLs);
    ini.SetValue(Main, QStringLiteral("NetworkList"), s.networkList);
    ini.SetValue(Db, QStringLiteral("Server"), s.dbServer);
    ini.SetValue(Db, QStringLiteral("File"), s.dbFile);
    ini.SetValue(Db, QStringLiteral("Login"), s.dbLogin);
    ini.SetValue(Db, QStringLiteral("Password"), s.dbPassword);
    ini.SetValue(QStringLiteral("TRAP"), QStringLiteral("ForwardPort"), QString::number(s.trapForwardPort));
    ini.SetValue(QStringLiteral("P3"), QStringLiteral("Port"), QString::number(s.p3Port));
    // Enable alone is enough: the next ReadSettings finds it and adds Priority 0 and ZCStartSubnet
    // 1.
    ini.SetValue(P7, QStringLiteral("Enable"), QStringLiteral("0"));
    ini.SetValue(P5, QStringLiteral("Port"), QString::number(s.p5Port));
    ini.SetValue(P5, QStringLiteral("Points"), s.p5Points);
    ini.SetValue(P5, QStringLiteral("Group"), QString::number(s.p5Group));
    ini.SetValue(P5, QStringLiteral("Priority"), QString::number(s.p5Priority));
    ini.SetValue(P5, QStringLiteral("KeepAliveInterval"), QString::number(s.p5KeepAliveInterval));
    ini.SetValue(P5, QStringLiteral("KeepAliveTimeOut"), QString::number(s.p5KeepAliveTimeOut));
    ini.SetValue(P5, QStringLiteral("KeepAliveRepeat"), QString::number(s.p5KeepAliveRepeat));
    ini.SetValue(P5, QStringLiteral("DBSyncMethod"), QString::number(s.p5DBSyncMethod));
    SaveOwnerOnly(ini);
}
