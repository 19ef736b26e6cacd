#pragma once

#include <QHostAddress>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "p7/cp7connector.h"

class QZeroConfigDriver;

namespace P7ProtocolNamespace {

class CP7ConfigController;

// Where the processor finds the platform; the defaults are the terminal's own. Tests point
// them at scratch files and fake programs.
struct CP7ClientOptions
{
    QString i2cConfigPath = QStringLiteral("/etc/norg-i2c.conf");
    // Empty: the directory and base name (file name up to its first dot) of the executable.
    QString programDir;
    QString programBaseName;
    QString i2cSetProgram = QStringLiteral("i2cset");
    QString i2cGetProgram = QStringLiteral("i2cget");
    int i2cTimeoutMs = 2000;
    QString hostnamePath = QStringLiteral("/etc/hostname");
    QString rebootProgram = QStringLiteral("/usr/sbin/poweroff");
    QStringList rebootArguments = {QStringLiteral("--reboot")};
    QString interfaceName = QStringLiteral("bond0");
    // Off: the link-local address is taken as in place and the connector runs at once.
    bool zeroConfig = true;
    CP7ConnectorSettings connector;
};

// The terminal server's autoconfiguration client: reads the hardware identity, brings the
// link-local address up and runs the connector with the configuration controller. It decides
// what the collector's verdicts mean: download and apply, upload, take the collector's
// address for the terminal, and reboot after a configuration from a collector was applied.
class CP7ClientProcessor : public QObject
{
    Q_OBJECT
public:
    enum EP7ClientState {
        p7sNone = 0,
        p7sHardDetected = 1,
        p7sFindingZCFG = 2,
        p7sZCFGComplete = 3,
        p7sZCFGFail = 4
    };

    explicit CP7ClientProcessor(QObject* parent = nullptr, const CP7ClientOptions& options = CP7ClientOptions());
    ~CP7ClientProcessor() override;

    void Start(int hardType);

    // 1..32767 an identity, 0 switched off, -2 disabled by the marker file, else not read.
    qint16 HardID() const { return m_hardId; }
    QString ErrorText() const { return m_errorText; }
    int HardType() const { return m_hardType; }
    EP7ClientState State() const { return m_state; }
    bool IsRebooting() const { return m_rebooting; }
    QString DisableMarkerPath() const;
    CP7Connector* Connector() const { return m_connector; }
    CP7ConfigController* ConfigController() const { return m_controller; }

    static QString StateName(int state);
    // "zazo42.zurv" for type 15, "dod42.zurv" for 16, "unknown42.zurv" otherwise.
    static QString HostName(int hardType, int hardId);

signals:
    void DoLogMSG(int logLevel, QString msg);
    void normalExit();
    // Answered by OnSetIPFinished with the same request number.
    void DoSetIP(quint64 request, QString intf, QHostAddress addr);

public slots:
    // The address changer's answer: the host name follows an address that was set.
    void OnSetIPFinished(quint64 request, bool ok);
    void OnCnDownloaded();
    void OnCnUploaded();
    void OnCnChangeStatus(CP7Connector::EP7ConnectorStatus oldStatus);
    void OnCnChangeConfigStatus(uchar oldStatus);
    void OnCnLogMsg(uchar level, QString msg);
    void OnCcLogMsg(uchar level, QString msg);
    void OnP1ConfigLoaded();

private:
    void DetectHardID();
    void SetState(EP7ClientState state);
    void StartConnector();
    void StopConnector();
    // Hands the address to the changer; with rebootAfter the reboot follows its answer.
    void TakeAddress(const QHostAddress& address, bool rebootAfter);
    // Address changes asked for and not answered yet.
    struct PendingSetIP
    {
        QHostAddress address;
        bool rebootAfter = false;
    };
    QHash<quint64, PendingSetIP> m_pendingSetIP;
    void SetHostName();
    void Reboot();
    void Log(int level, const QString& msg) { emit DoLogMSG(level, msg); }

    const CP7ClientOptions m_options;
    EP7ClientState m_state = p7sNone;
    qint16 m_hardId = -1;
    QString m_errorText;
    QZeroConfigDriver* m_zeroConfig = nullptr;
    int m_hardType = 15;
    CP7ConfigController* m_controller = nullptr;
    CP7Connector* m_connector = nullptr;
    bool m_rebooting = false;
};

} // namespace P7ProtocolNamespace
