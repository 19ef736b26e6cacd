#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

class QDeviceWatcherPrivate;

// A block device added (0), removed (1) or changed (2), posted to the watcher's receivers.
class QDeviceChangeEvent : public QEvent
{
public:
    enum Action { Add = 0, Remove = 1, Change = 2 };
    QDeviceChangeEvent(Action action, const QString& device);
    static QEvent::Type registeredType();
    Action action() const { return m_action; }
    QString device() const { return m_device; }

private:
    Action m_action;
    QString m_device;
};

// Tells when a block device is added, changes or is removed, from the kernel's hot-plug
// notifications on a netlink socket.
class QDeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit QDeviceWatcher(QObject* parent = nullptr);
    ~QDeviceWatcher() override;

    bool start();
    // Reads the datagrams from a socket that is already open (one end of a socket pair in the
    // tests) instead of the kernel's netlink socket; the watcher closes it at stop().
    bool startOnSocket(int socket);
    void stop();
    bool isRunning() const;
    // Receivers are never removed and must outlive the watcher.
    void addEventReceiver(QObject* receiver);

    // Handles one uevent datagram (NUL-separated fields; only the header acts), at most 4096 bytes.
    void parseDatagram(const QByteArray& datagram);

signals:
    void deviceAdded(const QString& dev);
    void deviceChanged(const QString& dev);
    void deviceRemoved(const QString& dev);

private:
    QDeviceWatcherPrivate* d;
};
