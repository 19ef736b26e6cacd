#include "gui/singleinstance.h"

#include <QProcess>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frame: u32 length (big-endian), then that many bytes of UTF-8; the answer is one byte.
constexpr char AckByte = '\x06';

} // namespace

SingleInstance::SingleInstance(const QString& id, QObject* parent)
    : QObject(parent)
    , m_serverName(socketPath(id))
    , m_lock(new QLockFile(m_serverName + QStringLiteral(".lock")))
{
    // Only a live owner keeps the lock; one that died leaves a stale lock, which is removed.
    m_lock->setStaleLockTime(0);
    m_primary = m_lock->tryLock(0);
    if (!m_primary)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    listen();
}

void SingleInstance::listen()
{
    if (!m_primary || !m_server || m_server->isListening())
        return;
    // The socket file of a dead primary may still be there.
    QLocalServer::removeServer(m_serverName);
    if (m_server->listen(m_serverName)) {
        if (m_listenFailing)
            qWarning("single instance: listening on %s", qPrintable(m_serverName));
        m_listenFailing = false;
        return;
    }
    // Without it a second start would find the lock held and nobody to hand its message to.
    if (!m_listenFailing)
        qWarning("single instance: cannot listen on %s: %s; trying again every second", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
    m_listenFailing = true;
    QTimer::singleShot(1000, this, &SingleInstance::listen);
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (m_server)
        m_server->close();
    if (m_primary)
        m_lock->unlock();
    m_primary = false;
}

QString SingleInstance::idForProgram(const QString& programPath)
{
    const QString canonical = QFileInfo(programPath).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? programPath : canonical).toUtf8() + '\n'
                         + QByteArray::number(qulonglong(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QFileInfo(programPath).baseName() + QStringLiteral("-si-") + QString::fromLatin1(hash);
}

namespace {

// A folder owned by this user that nobody else may enter: no other user can plant a lock or
// a socket there to stop this program or to read its messages.
bool isPrivateFolder(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString SingleInstance::runtimeDirectory()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return xdg;
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("zedi-gui-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    qWarning("single instance: %s is not a private folder; using the temporary folder", qPrintable(own));
    return QDir::tempPath();
}

QString SingleInstance::socketPath(const QString& id)
{
    return QDir(runtimeDirectory()).filePath(id);
}

bool SingleInstance::sendMessage(const QString& message, int timeoutMs)
{
    if (m_primary)
        return false;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return int(qMax<qint64>(0, timeoutMs - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(left()))
        return false;
    QByteArray body = message.toUtf8();
    if (body.size() > MaxMessageBytes)
        body.truncate(MaxMessageBytes);
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(body.size());
    frame += body;
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left()))
            return false;
    return socket.read(1) == QByteArray(1, AckByte);
}

void SingleInstance::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_window = window;
    m_activateOnMessage = activateOnMessage;
}

void SingleInstance::activateWindow()
{
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A peer that stalls must not keep a socket open for ever.
        auto* guard = new QTimer(socket);
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, socket, &QLocalSocket::abort);
        guard->start(m_peerTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPeer(socket); });
        readPeer(socket);
    }
}

void SingleInstance::readPeer(QLocalSocket* socket)
{
    if (socket->property("done").toBool() || socket->bytesAvailable() < 4)
        return;
    quint32 length = 0;
    QDataStream(socket->peek(4)) >> length;
    if (length > quint32(MaxMessageBytes)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(length))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(length));
    socket->setProperty("done", true);
    socket->write(QByteArray(1, AckByte));
    socket->flush();
    socket->disconnectFromServer();
    if (m_activateOnMessage)
        activateWindow();
    emit messageReceived(message);
}

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_instance(new SingleInstance(SingleInstance::idForProgram(QCoreApplication::applicationFilePath()), this))
{
    connect(m_instance, &SingleInstance::messageReceived, this, &SingleApplication::messageReceived);
}

bool SingleApplication::restartDetached(const QStringList& arguments)
{
    return restartDetached(QCoreApplication::applicationFilePath(), arguments);
}

bool SingleApplication::restartDetached(const QString& program, const QStringList& arguments)
{
    m_instance->release();
    return QProcess::startDetached(program, arguments);
}
