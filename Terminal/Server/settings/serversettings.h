#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "settings/channelconfig.h"
#include "settings/signallingpointconfig.h"

class QIniFile;

// The terminal server's settings file "<program>.conf": general keys, signalling points and
// channels. Read whole by Load; only the version keys (and a first file of general keys when
// the file is missing) are ever written, each by changing its own line.
class CServerSettings : public QObject
{
    Q_OBJECT
public:
    explicit CServerSettings(const QString& filePath, QObject* parent = nullptr);
    ~CServerSettings() override;

    // Loopback and the private and link-local ranges: where P1 control programs and SIP peers
    // are served from unless a site narrows it.
    static QString DefaultPeerNetworks();

    // Reads the whole file again; pointers to channels and points taken before are invalid after it.
    void Load();
    // Writes the ten general keys with their current values.
    void SaveMain();

    void SetConfVersion(quint32 version);
    void SetUIConfVersion(quint32 version);
    void SetVoiceVersion(quint32 version);

    QString FilePath() const { return m_filePath; }
    quint8 LogLevel() const { return m_logLevel; }
    QString LogAddress() const { return m_logAddress; }
    // Days the hourly logs are kept ("LogKeepDays"; 0 keeps them all).
    int LogKeepDays() const { return m_logKeepDays; }
    // Megabytes the log folder may take ("LogKeepMB"; 0 leaves it unbounded).
    int LogKeepMegabytes() const { return m_logKeepMegabytes; }
    // Folders whose files a client may play by absolute name; ";"-separated, empty by default.
    QStringList PlayerFolders() const { return m_playerFolders; }
    quint16 MainInPort() const { return m_mainInPort; }
    QString UIFileName() const { return m_uiFileName; }
    quint32 ConfVersion() const { return m_confVersion; }
    quint32 UIConfVersion() const { return m_uiConfVersion; }
    quint32 VoiceVersion() const { return m_voiceVersion; }
    QStringList NetworkIFs() const { return m_networkIFs; }
    QString AgentAddress() const { return m_agentAddress; }
    QString ReceiverAddresses() const { return m_receiverAddresses; }
    // Platform tools and folders; read only, never written by SaveMain.
    QString PowerOffProgram() const { return m_powerOffProgram; }
    QString NmcliProgram() const { return m_nmcliProgram; }
    QString SystemctlProgram() const { return m_systemctlProgram; }
    QString IfcfgDirectory() const { return m_ifcfgDirectory; }
    // Networks whose peers may register as control programs over P1 ("ZEDI_P1_CONTROL_NETWORKS":
    // addresses or subnets separated by commas or blanks) and the most P1 connections at once
    // ("ZEDI_P1_MAX_CONNECTIONS"). From the environment: a control program can upload this file.
    QString P1ControlNetworks() const { return m_p1ControlNetworks; }
    int P1MaxConnections() const { return m_p1MaxConnections; }
    // Networks whose peers may register as GUIs ("ZEDI_P1_GUI_NETWORKS", loopback by default)
    // and the most P1 connections from one address ("ZEDI_P1_MAX_PER_ADDRESS").
    QString P1GuiNetworks() const { return m_p1GuiNetworks; }
    // The address the P1 port listens on ("ZEDI_P1_LISTEN_ADDRESS", every IPv4 address by default).
    QHostAddress P1ListenAddress() const { return m_p1ListenAddress; }
    int P1MaxPerAddress() const { return m_p1MaxPerAddress; }
    // Control hosts that keep a reserve of P1 connections beyond the caps, as loopback does
    // ("ZEDI_P1_RESERVED_HOSTS", same syntax; none by default).
    QString P1ReservedHosts() const { return m_p1ReservedHosts; }
    // Local accounts whose programs may register as GUIs over loopback besides the server's own
    // ("ZEDI_P1_GUI_ACCOUNTS": user names or numbers separated by commas or blanks; none by
    // default). From the environment, as the networks are.
    QString P1GuiAccounts() const { return m_p1GuiAccounts; }

    // Enumeration in the tables' own order; an index outside gives nullptr.
    int ChannelCount() const { return int(m_channels.size()); }
    CChannelConfig* ChannelAt(int index) const;
    int SignallingPointCount() const { return int(m_points.size()); }
    CSignallingPointConfig* SignallingPointAt(int index) const;
    // The point of exactly that name, or nullptr.
    CSignallingPointConfig* FindSignallingPoint(const QString& name) const;

    void ClearChannels();
    void ClearSignallingPoints();

private:
    void ReadSignallingPoints(const QIniFile& ini, const QString& prefix, int kind);
    void ReadChannels(const QIniFile& ini);
    void WriteMainKey(const QString& key, const QString& value);

    const QString m_filePath;
    quint8 m_logLevel = 0;
    QString m_logAddress;
    QStringList m_playerFolders;
    quint16 m_mainInPort = 0;
    QString m_uiFileName;
    quint32 m_confVersion = 0;
    quint32 m_uiConfVersion = 0;
    quint32 m_voiceVersion = 0;
    QStringList m_networkIFs;
    QString m_agentAddress;
    QString m_receiverAddresses;
    QString m_powerOffProgram;
    QString m_p1ControlNetworks;
    int m_p1MaxConnections = 256;
    QString m_p1GuiNetworks;
    QString m_p1ReservedHosts;
    QString m_p1GuiAccounts;
    int m_logKeepDays = 30;
    int m_logKeepMegabytes = 1024;
    QHostAddress m_p1ListenAddress;
    int m_p1MaxPerAddress = 16;
    QString m_nmcliProgram;
    QString m_systemctlProgram;
    QString m_ifcfgDirectory;

    std::vector<std::unique_ptr<CChannelConfig>> m_channels;
    QHash<quint32, int> m_channelIndex;
    std::vector<std::unique_ptr<CSignallingPointConfig>> m_points;
    QHash<QString, int> m_pointIndex;
};
