/*
 * Turns kernel uevent datagrams into Qt notifications about block devices. start() opens and binds
 * a netlink socket and passes it to startOnSocket(), which watches it for reading; each datagram
 * received goes to parseDatagram(), which invokes the matching signal and posts a
 * QDeviceChangeEvent to the registered receivers. The descriptor in the private object is the
 * shared state: start() and stop() both decide by it.
 */
#include "qdevicewatcher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

class QDeviceWatcherPrivate
{
public:
    QList<QObject*> receivers;
    QBuffer buffer;
    QSocketNotifier* notifier = nullptr;
    int socket = -1;
};

namespace {
// Bounds both the receive buffer and the parsed part of a datagram; recv() on a datagram socket
// discards what does not fit.
constexpr int DatagramSize = 4096;
}

QDeviceChangeEvent::QDeviceChangeEvent(Action action, const QString& device)
    : QEvent(registeredType()), m_action(action), m_device(device)
{
}

QEvent::Type QDeviceChangeEvent::registeredType()
{
    // registerEventType() hands out a new number at each call, so the static keeps one type for
    // all events that receivers can compare with.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QDeviceWatcher::QDeviceWatcher(QObject* parent)
    : QObject(parent), d(new QDeviceWatcherPrivate)
{
}

QDeviceWatcher::~QDeviceWatcher()
{
    // The descriptor's number is kept in d, so the socket has to be closed before d is deleted.
    stop();
    delete d;
}

bool QDeviceWatcher::start()
{
    // A repeated start reports success; opening again would overwrite the descriptor and leak it.
    if (d->socket >= 0)
        return true;
    d->socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (d->socket < 0) {
        qWarning("error getting socket: %s", strerror(errno));
        return false;
    }
    const int size = 16 * 1024 * 1024;
    // Needs a privilege; without it the default buffer stays.
    setsockopt(d->socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
    sockaddr_nl address;
    memset(&address, 0, sizeof(address));
    address.nl_family = AF_NETLINK;
    // Port id 0 lets the kernel assign the address; the group mask 1 subscribes to the kernel's
    // own uevent broadcasts.
    address.nl_pid = 0;
    address.nl_groups = 1;
    if (bind(d->socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) {
        qWarning("bind failed: %s", strerror(errno));
        stop();
        return false;
    }
    return startOnSocket(d->socket);
}

bool QDeviceWatcher::startOnSocket(int socket)
{
    if (socket < 0)
        return false;
    // Tests the notifier, not the socket: start() has already stored its new descriptor in
    // d->socket, and stop() would close it.
    if (d->notifier)
        stop();
    d->socket = socket;
    d->notifier = new QSocketNotifier(d->socket, QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] {
        QByteArray data(DatagramSize, '\0');
        const ssize_t n = ::recv(d->socket, data.data(), DatagramSize, 0);
        data.resize(n > 0 ? int(n) : 0);
        if (!data.isEmpty())
            parseDatagram(data);
    });
    d->notifier->setEnabled(true);
    return true;
}

void QDeviceWatcher::stop()
{
    // The notifier goes first, so it never watches a closed or reused descriptor number.
    if (d->notifier) {
        d->notifier->setEnabled(false);
        delete d->notifier;
        d->notifier = nullptr;
    }
    if (d->socket >= 0) {
        ::close(d->socket);
        d->socket = -1;
    }
}

bool QDeviceWatcher::isRunning() const
{
    return d->socket >= 0;
}

void QDeviceWatcher::addEventReceiver(QObject* receiver)
{
    d->receivers.append(receiver);
}

void QDeviceWatcher::parseDatagram(const QByteArray& datagram)
{
    QByteArray text = datagram.left(DatagramSize);
    // NUL separators become line ends so that readLine() yields one field at a time.
    text.replace('\0', '\n');
    text = text.trimmed();
    if (d->buffer.isOpen())
        d->buffer.close();
    d->buffer.setData(text);
    d->buffer.open(QIODevice::ReadOnly);
    while (!d->buffer.atEnd()) {
        const QString line = QString::fromUtf8(d->buffer.readLine()).trimmed();
        if (!line.contains(QLatin1String("/block/")))
            continue;
        // A DEVPATH= field can also contain "/block/" but normally has no '@', which marks the
        // header.
        const int at = line.indexOf(QLatin1Char('@'));
        if (at < 0)
            continue;
        const QString action = line.left(at).toLower();
        // "add@/devices/x/block/sdb/sdb1" gives the action "add" and the device "/dev/sdb1".
        const QString dev = QStringLiteral("/dev/") + line.section(QLatin1Char('/'), -1);
        QDeviceChangeEvent::Action kind;
        const char* signal;
        if (action == QLatin1String("add")) {
            kind = QDeviceChangeEvent::Add;
            signal = "deviceAdded";
        } else if (action == QLatin1String("remove")) {
            kind = QDeviceChangeEvent::Remove;
            signal = "deviceRemoved";
        } else if (action == QLatin1String("change")) {
            kind = QDeviceChangeEvent::Change;
            signal = "deviceChanged";
        } else {
            continue;
        }
        if (!QMetaObject::invokeMethod(this, signal, Qt::AutoConnection, Q_ARG(QString, dev)))
            qWarning("invoke %s failed", signal);
        // postEvent() takes ownership and deletes the event after delivery, so each receiver needs
        // its own.
        for (QObject* receiver : qAsConst(d->receivers))
            QCoreApplication::postEvent(receiver, new QDeviceChangeEvent(kind, dev), Qt::HighEventPriority);
    }
    d->buffer.close();
}
