#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

// Sets the IPv4 address of a network interface of the host, through NetworkManager's "nmcli"
// when it answers at start, else by rewriting the interface's ifcfg file and restarting the
// network service. Every step is reported through LogMSG at level 0.
class CIPChanger : public QObject
{
    Q_OBJECT
public:
    enum IPChangerMode : qint32 { ModeUndetermined = 0, ModeFile = 1, ModeNM = 2 };

    explicit CIPChanger(QObject* parent = nullptr);

    // Where the platform tools live; set before start(). Defaults: "nmcli", "systemctl",
    // "/etc/sysconfig/network-scripts".
    void SetPrograms(const QString& nmcli, const QString& systemctl, const QString& ifcfgDirectory);
    // How long one nmcli run may take (30000 ms); tests shorten it.
    void SetCommandTimeout(int ms) { m_timeoutMs = ms; }

    IPChangerMode Mode() const { return m_mode; }

    // A host address the changer accepts: unicast IPv4, not 0.0.0.0, loopback, multicast or
    // broadcast.
    static bool IsAssignableAddress(const QHostAddress& addr);
    // An interface name as the kernel allows it: 1 to 15 characters of letters, digits and
    // "-_.:", not "." or "..".
    static bool IsInterfaceName(const QString& name);

signals:
    void LogMSG(int LogLevel, QString msg);

public slots:
    bool setIP(QString intf, QHostAddress addr);
    void start();

private:
    int runNmcli(const QStringList& arguments, QString& output);
    static bool findValue(const QStringList& lines, const QString& key, QString& value);
    bool setIPByNM(const QString& intf, const QHostAddress& addr);
    bool setIPByFile(const QString& intf, const QHostAddress& addr);

    IPChangerMode m_mode = ModeUndetermined;
    QString m_nmcli = QStringLiteral("nmcli");
    QString m_systemctl = QStringLiteral("systemctl");
    QString m_ifcfgDirectory = QStringLiteral("/etc/sysconfig/network-scripts");
    int m_timeoutMs = 30000;
};
