/*
 * Reads the settings file and some environment variables into members and two tables, signalling
 * points and channels. Each table is a vector that owns the objects plus a hash from name or id to
 * the vector index, and the two change together. Load clears both tables, reads the general keys,
 * then the points and last the channels, because a channel looks up its connection among the
 * points already read. Channels hold bare pointers into the point table, so points are cleared
 * only after the channels. Writing goes through a fresh QIniFile that is loaded, changed and
 * saved, which carries the rest of the file along.
 */
#include "settings/serversettings.h"

#include <QDebug>
#include <QFileInfo>

#include "log/qlog.h"
#include "settings/qinifile.h"

namespace {

const QString MainGroup = QStringLiteral("MAIN");
const QString SnmpGroup = QStringLiteral("SNMP");

const quint8 DefaultLogLevel = 0;
const QString DefaultLogAddress = QStringLiteral("0.0.0.0:0");
const quint32 DefaultLogKeepDays = 30;
const quint16 DefaultMainInPort = 37000;
const QString DefaultUIFileName = QStringLiteral("uiConfiguration.ui");
const QString DefaultNetworkIFs = QStringLiteral("enp2s0,enp3s0");
const QString DefaultAgentAddress = QStringLiteral("127.0.0.1:37001");
const QString DefaultPowerOffProgram = QStringLiteral("/usr/sbin/poweroff");
const QString DefaultNmcliProgram = QStringLiteral("nmcli");
const QString DefaultSystemctlProgram = QStringLiteral("systemctl");
const QString DefaultIfcfgDirectory = QStringLiteral("/etc/sysconfig/network-scripts");
const int DefaultP1MaxConnections = 256;
// The GUIs of a position run on the position itself.
const QString DefaultP1GuiNetworks = QStringLiteral("127.0.0.0/8");
const int DefaultP1MaxPerAddress = 16;

// A non-empty environment variable, else the fallback.
QString FromEnvironment(const char* name, const QString& fallback)
{
    // Trimming comes before the test, so a variable set to blanks counts as unset.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

// An unsigned decimal that fits the key's width, else the fallback: a wider number takes the
// default rather than its low bits (a port of 70000 would otherwise listen on 4464).
quint32 ReadUnsigned(const QIniFile& ini, const QString& key, quint32 max, quint32 fallback)
{
    bool ok = false;
    // A missing or empty key does not parse and takes the fallback as well. "-1" and 4294967296
    // are refused by toUInt itself, while 70000 parses and is stopped by max.
    const uint value = ini.Value(MainGroup, key).toUInt(&ok, 10);
    return ok && value <= max ? value : fallback;
}

} // namespace

QString CServerSettings::DefaultPeerNetworks()
{
    return QStringLiteral("127.0.0.0/8,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16");
}

CServerSettings::CServerSettings(const QString& filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath)
{
    ClearChannels();
    ClearSignallingPoints();
    Load();
    // Load has already filled the members with defaults when there is no file, and SaveMain writes
    // those members, so the order matters. An existing file is left alone even if it lacks keys.
    if (!QFileInfo::exists(m_filePath))
        SaveMain();
}

CServerSettings::~CServerSettings()
{
    ClearChannels();
    ClearSignallingPoints();
}

void CServerSettings::Load()
{
    // Old entries go first: a point left over from the previous file could still be found by a
    // channel of the new one.
    ClearChannels();
    ClearSignallingPoints();

    QIniFile ini(m_filePath);
    // The result is not looked at: without a file the keys find no value and take their defaults.
    ini.Load();

    // The limit passed is the widest value the member holds, so the narrowing cast drops no bits.
    m_logLevel = quint8(ReadUnsigned(ini, QStringLiteral("LogLevel"), 0xFF, DefaultLogLevel));
    m_logAddress = ini.Value(MainGroup, QStringLiteral("LogAddress"), DefaultLogAddress).trimmed();
    // The default given to Value covers a missing key; this covers a key that is present but empty
    // or blank.
    if (m_logAddress.isEmpty())
        m_logAddress = DefaultLogAddress;
    // The limit of 36500 days, about a hundred years, stays well inside int; 36501 gives 30.
    m_logKeepDays = int(ReadUnsigned(ini, QStringLiteral("LogKeepDays"), 36500, DefaultLogKeepDays));
    m_logKeepMegabytes = int(ReadUnsigned(ini, QStringLiteral("LogKeepMB"), 1024 * 1024,
                                          LogSubsystem::QLog::DefaultKeepMegabytes));
    // Empty pieces are dropped here, so "/a;;/b" gives two folders; NetworkIFs below keeps them,
    // and "enp2s0,,bond0" gives three entries.
    m_playerFolders = ini.Value(MainGroup, QStringLiteral("PlayerFolders")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_mainInPort = quint16(ReadUnsigned(ini, QStringLiteral("MainInPort"), 0xFFFF, DefaultMainInPort));
    // A key that is present but empty stays empty; the default stands in only for a missing key.
    // NetworkIFs and AgentAddress behave the same.
    m_uiFileName = ini.Value(MainGroup, QStringLiteral("UIFileName"), DefaultUIFileName);
    m_confVersion = ReadUnsigned(ini, QStringLiteral("ConfVersion"), 0xFFFFFFFFu, 0);
    m_uiConfVersion = ReadUnsigned(ini, QStringLiteral("UIConfVersion"), 0xFFFFFFFFu, 0);
    m_voiceVersion = ReadUnsigned(ini, QStringLiteral("VoiceVersion"), 0xFFFFFFFFu, 0);
    m_networkIFs = ini.Value(MainGroup, QStringLiteral("NetworkIFs"), DefaultNetworkIFs).split(QLatin1Char(','));
    // The file names the agent of a host of its own; where several positions share one machine
    // each one's agent listens apart, and the machine tells its server where.
    m_agentAddress = FromEnvironment("ZEDI_P2_AGENT_ADDRESS",
                                     ini.Value(SnmpGroup, QStringLiteral("AgentAddress"), DefaultAgentAddress));
    m_receiverAddresses = ini.Value(SnmpGroup, QStringLiteral("ReceiverAddresses"));
    // Programs run as root come from the environment, never from this file: a control
    // program can upload the file.
    m_powerOffProgram = FromEnvironment("ZEDI_POWEROFF", DefaultPowerOffProgram);
    m_nmcliProgram = FromEnvironment("ZEDI_NMCLI", DefaultNmcliProgram);
    m_systemctlProgram = FromEnvironment("ZEDI_SYSTEMCTL", DefaultSystemctlProgram);
    m_ifcfgDirectory = FromEnvironment("ZEDI_IFCFG_DIR", DefaultIfcfgDirectory);
    m_p1ControlNetworks = FromEnvironment("ZEDI_P1_CONTROL_NETWORKS", DefaultPeerNetworks());
    bool ok = false;
    // An unset variable gives an empty text, which toInt refuses. Zero and negative numbers take
    // the default too, so the cap is at least 1.
    const int maxConnections = FromEnvironment("ZEDI_P1_MAX_CONNECTIONS", QString()).toInt(&ok);
    m_p1MaxConnections = ok && maxConnections > 0 ? maxConnections : DefaultP1MaxConnections;
    // An unset variable and a text that is no address both give a null QHostAddress, and both end
    // as every IPv4 address.
    m_p1ListenAddress = QHostAddress(FromEnvironment("ZEDI_P1_LISTEN_ADDRESS", QString()));
    if (m_p1ListenAddress.isNull())
        m_p1ListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    m_p1GuiNetworks = FromEnvironment("ZEDI_P1_GUI_NETWORKS", DefaultP1GuiNetworks);
    const int maxPerAddress = FromEnvironment("ZEDI_P1_MAX_PER_ADDRESS", QString()).toInt(&ok);
    m_p1MaxPerAddress = ok && maxPerAddress > 0 ? maxPerAddress : DefaultP1MaxPerAddress;
    m_p1ReservedHosts = FromEnvironment("ZEDI_P1_RESERVED_HOSTS", QString());
    m_p1GuiAccounts = FromEnvironment("ZEDI_P1_GUI_ACCOUNTS", QString());

    // The prefixes are matched at the start and do not overlap: "RADIO-VEXA.5" is not taken by
    // "VEXA.", and the dot keeps a group such as "SIPX" out. The order of the calls is also the
    // order of the table, all SIP points first.
    ReadSignallingPoints(ini, QStringLiteral("SIP."), CSignallingPointConfig::Sip);
    ReadSignallingPoints(ini, QStringLiteral("H323."), CSignallingPointConfig::H323);
    ReadSignallingPoints(ini, QStringLiteral("RADIO-VEXA."), CSignallingPointConfig::Radio);
    ReadSignallingPoints(ini, QStringLiteral("VEXA."), CSignallingPointConfig::VexaDevice);
    ReadSignallingPoints(ini, QStringLiteral("FILE."), CSignallingPointConfig::VoiceFile);
    ReadSignallingPoints(ini, QStringLiteral("AUDIO."), CSignallingPointConfig::SoundCard);
    ReadChannels(ini);
}

// The prefix ignores case but the name is kept as written, so "sip.5" and "SIP.5" become two
// points.
void CServerSettings::ReadSignallingPoints(const QIniFile& ini, const QString& prefix, int kind)
{
    const QStringList sections = ini.Sections();
    for (const QString& group : sections) {
        if (!group.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        QStringList entries;
        const QStringList keys = ini.Keys(group);
        for (const QString& key : keys)
            entries << key + QLatin1Char('=') + ini.Value(group, key);

        auto point = std::make_unique<CSignallingPointConfig>(group, kind, entries);
        // A name met again takes over the slot of the earlier point, which is destroyed. No
        // channel can hold the old pointer, since Load reads channels last.
        const auto it = m_pointIndex.constFind(group);
        if (it != m_pointIndex.constEnd()) {
            m_points[size_t(it.value())] = std::move(point);
        } else {
            // The index is the size before the push, so it has to be taken first.
            m_pointIndex.insert(group, int(m_points.size()));
            m_points.push_back(std::move(point));
        }
    }
}

void CServerSettings::ReadChannels(const QIniFile& ini)
{
    static const QString ChannelPrefix = QStringLiteral("CHANNEL.");
    const QStringList sections = ini.Sections();
    for (const QString& group : sections) {
        if (!group.startsWith(ChannelPrefix, Qt::CaseInsensitive))
            continue;
        const QString connection = ini.Value(group, QStringLiteral("Connection"));

        // Cutting by length works for any case of the prefix: "channel.9" leaves "9".
        const QString ids = group.mid(ChannelPrefix.size());
        quint32 channelId = 0;
        quint32 groupId = 0;
        const int colon = ids.indexOf(QLatin1Char(':'));
        bool ok = false;
        // With a colon, an unreadable group id costs only itself: "7:x" is channel 7 with group 0.
        // An unreadable channel id becomes 0 and is dropped below.
        if (colon >= 0) {
            channelId = ids.left(colon).toUInt(&ok, 10);
            if (!ok)
                channelId = 0;
            groupId = ids.mid(colon + 1).toUInt(&ok, 10);
            if (!ok)
                groupId = 0;
        } else {
            channelId = ids.toUInt(&ok, 10);
            if (!ok)
                continue;
        }
        // Zero is never a channel id, so "CHANNEL.0" and "CHANNEL.x:3" are skipped without a
        // message.
        if (channelId == 0)
            continue;

        // The lookup respects case: "sip.12" does not find the point "SIP.12".
        CSignallingPointConfig* point = FindSignallingPoint(connection);
        if (!point) {
            // Both texts go into one arg call, so a "%1" inside the connection name is not taken
            // for a placeholder.
            qDebug().noquote() << QStringLiteral("WARNING: for channel %1 cannot find connection '%2'")
                                      .arg(QString::number(channelId), connection);
            continue;
        }
        auto channel = std::make_unique<CChannelConfig>(channelId, groupId, point);
        // The key is the channel id alone: "Channel.7" followed by "Channel.7:3" leaves one
        // channel, with group 3, in the first one's slot. A later group without a known connection
        // never gets here and leaves the earlier channel in place.
        const auto it = m_channelIndex.constFind(channelId);
        if (it != m_channelIndex.constEnd()) {
            m_channels[size_t(it.value())] = std::move(channel);
        } else {
            m_channelIndex.insert(channelId, int(m_channels.size()));
            m_channels.push_back(std::move(channel));
        }
    }
}

void CServerSettings::SaveMain()
{
    QIniFile ini(m_filePath);
    // Loading first keeps the point and channel groups and the keys not set below.
    ini.Load();
    ini.SetValue(MainGroup, QStringLiteral("LogLevel"), QString::number(m_logLevel));
    ini.SetValue(MainGroup, QStringLiteral("LogAddress"), m_logAddress);
    if (!m_playerFolders.isEmpty())
        ini.SetValue(MainGroup, QStringLiteral("PlayerFolders"), m_playerFolders.join(QLatin1Char(';')));
    ini.SetValue(MainGroup, QStringLiteral("MainInPort"), QString::number(m_mainInPort));
    ini.SetValue(MainGroup, QStringLiteral("UIFileName"), m_uiFileName);
    ini.SetValue(MainGroup, QStringLiteral("ConfVersion"), QString::number(m_confVersion));
    ini.SetValue(MainGroup, QStringLiteral("UIConfVersion"), QString::number(m_uiConfVersion));
    ini.SetValue(MainGroup, QStringLiteral("VoiceVersion"), QString::number(m_voiceVersion));
    ini.SetValue(MainGroup, QStringLiteral("NetworkIFs"), m_networkIFs.join(QLatin1Char(',')));
    ini.SetValue(SnmpGroup, QStringLiteral("AgentAddress"), m_agentAddress);
    ini.SetValue(SnmpGroup, QStringLiteral("ReceiverAddresses"), m_receiverAddresses);
    ini.Save();
}

void CServerSettings::SetConfVersion(quint32 version)
{
    m_confVersion = version;
    // Only this key is written; SaveMain would also put back the other keys as Load understood
    // them, for example a trimmed LogAddress.
    WriteMainKey(QStringLiteral("ConfVersion"), QString::number(version));
}

void CServerSettings::SetUIConfVersion(quint32 version)
{
    m_uiConfVersion = version;
    WriteMainKey(QStringLiteral("UIConfVersion"), QString::number(version));
}

void CServerSettings::SetVoiceVersion(quint32 version)
{
    m_voiceVersion = version;
    WriteMainKey(QStringLiteral("VoiceVersion"), QString::number(version));
}

void CServerSettings::WriteMainKey(const QString& key, const QString& value)
{
    // A failed write is not reported: the value in memory stays the new one.
    QIniFile ini(m_filePath);
    // Read from disk again, so changes made to the file since Load survive. A key that MAIN lacks
    // is added after its last key.
    ini.Load();
    ini.SetValue(MainGroup, key, value);
    ini.Save();
}

CChannelConfig* CServerSettings::ChannelAt(int index) const
{
    // The range test comes before the cast, since -1 as size_t would be a huge index.
    return index >= 0 && index < ChannelCount() ? m_channels[size_t(index)].get() : nullptr;
}

CSignallingPointConfig* CServerSettings::SignallingPointAt(int index) const
{
    return index >= 0 && index < SignallingPointCount() ? m_points[size_t(index)].get() : nullptr;
}

CSignallingPointConfig* CServerSettings::FindSignallingPoint(const QString& name) const
{
    const auto it = m_pointIndex.constFind(name);
    return it != m_pointIndex.constEnd() ? m_points[size_t(it.value())].get() : nullptr;
}

void CServerSettings::ClearChannels()
{
    // Index and vector are emptied together; an entry left in the hash would point past the end of
    // the vector.
    m_channelIndex.clear();
    m_channels.clear();
}

void CServerSettings::ClearSignallingPoints()
{
    // Channels refer to points, so they go first.
    ClearChannels();
    m_pointIndex.clear();
    m_points.clear();
}
