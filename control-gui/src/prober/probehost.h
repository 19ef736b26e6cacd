#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "protocols/p1/p1servermessages.h"
#include "yacprecords.h"

class LevelMeter;
class P1Client;
class QAudioOutput;
class QIODevice;
class QTimer;
class Waveform;
class YACPClient;

// What the host said about itself in its last TOLVAN_USER information.
struct TolvanUserInfo
{
    QByteArray ref;
    quint16 id = 0;
    bool prot = false;
    quint8 pid = 0; // 0 P1, 1 ACP
    quint16 port = 0;
};

// The prober's object for one probed host: its sessions' states and information, the probe
// session, the protocol the host offers (a YACP client for a gateway), and the host's voice
// played on the local output with a level meter and a waveform.
class ProbeHost : public QObject
{
    Q_OBJECT
public:
    // At most this much voice waits for an output that does not take it.
    static constexpr int MaxPlaybackMs = 2000;

    ProbeHost(int hostId, P1Client* p1Client, QObject* parent);
    ~ProbeHost() override;

    void listAudioDevices();
    void setLocalPorts(quint16 p1Port, quint16 yacpPort);
    TolvanUserInfo tolvanUserInfo() const { return tolvanUser; }
    int connectionKind() const;
    void onP1SessionStatus(const P1Protocol::P1StatusChannel& rec);
    void onP1SessionInfo(const P1Protocol::P1InfoChannel& rec);
    void setPcmEnabled(bool on);
    void setWaveEnabled(bool on);
    void setAudioEnabled(bool on);
    void setVolume(double value);
    void stopMonitoring(bool wave, bool audio);
    // The host has left the registry and waits for its deferred delete: from now on its timers,
    // audio and voice handlers do nothing.
    void retire();
    void createYacpClient();
    void startYacpClient(bool fullrestart);
    void stopYacpClient();

    // One tick of the level timer: waveform position and level of the last 100 ms.
    void levelTick();
    QAudioOutput* output() const { return audioOutput; }
    QTimer* levelTicker() const { return levelTimer; }

    bool destroying = false;
    int hostId;
    QString name;
    int elementType = -1;
    QString hostAddress = QStringLiteral("0.0.0.0");
    QString localAddress = QStringLiteral("0.0.0.0");
    P1Protocol::P1SessionID tolvanSessionId = 0;
    QHash<P1Protocol::P1SessionID, P1Protocol::P1StatusChannel> sessionStatuses;
    QHash<P1Protocol::P1SessionID, P1Protocol::P1InfoChannel> sessionInfos;
    TolvanUserInfo tolvanUser;
    quint16 p1LocalPort = 0;
    quint16 yacpLocalPort = 0;
    quint8 inspectionMode = 0;
    bool pcmEnabled = false;
    bool waveEnabled = false;
    bool audioEnabled = false;
    double volume = 1.0;
    QAudioFormat format;
    QByteArray playbackBuffer;
    QByteArray waveBuffer;
    int levelWindow = 0;
    double measuredRms = 0;
    double measuredPeak = 0;
    // Owned by the view that shows them, which may delete them first.
    QPointer<Waveform> waveform;
    QPointer<LevelMeter> levelMeter;
    P1Client* p1Client;
    YACPClient* yacpClient = nullptr;

signals:
    void logMsg(QString msg);
    void connectionStateChanged(bool is_connected);
    void acpStateChanged();
    void acpResourceChanged(ACPRouterResource resource_type);
    void acpSessionListChanged(qlonglong changedId = 0);
    void tolvanSessionStateChanged(P1Protocol::P1SessionID sessionId, P1Protocol::P1ChannelStatus state,
                                   P1Protocol::P1ChannelStatus prev_state);
    void p1InspectionModeChanged();

public slots:
    void YACPConnectionStateChanged(bool is_connected);

private:
    QString unsupportedText(const QString& deviceName, const QAudioFormat& nearest, bool withNearest) const;
    void onVoice(const QByteArray& chunk);
    void writeAudio(bool waveChanged);
    void measureLevel(qint64 start, qint64 length);

    QAudioOutput* audioOutput = nullptr;
    QIODevice* audioDevice = nullptr;
    QTimer* levelTimer = nullptr;
    QElapsedTimer audioClock;
};

Q_DECLARE_METATYPE(P1Protocol::P1ChannelStatus)
