/*
 * Decides by a file lock whether this process is the primary, and carries one text message from a
 * later start to it over a local socket. The constructor finds the folder, takes the lock and only
 * then listens. A process without the lock can send: it writes one frame and waits for the
 * acknowledgement, while the primary collects the frame in readPeer, answers and emits the
 * message. Releasing undoes both steps, which is what a restart relies on.
 */
#include "gui/singleinstance.h"

#include "files/privatefolder.h"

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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Frame: u32 length (big-endian), then that many bytes of UTF-8; the answer is one byte.
constexpr char AckByte = '\x06';

} // namespace

SingleInstance::SingleInstance(const QString& id, QObject* parent)
    : QObject(parent)
{
    const QString folder = runtimeDirectory(&m_error);
    // Without a folder the server name stays empty, the object is not primary, and sendMessage
    // refuses.
    if (folder.isEmpty())
        return;
    m_serverName = QDir(folder).filePath(id);
    // The lock is the kernel's on the open file, held while this process (or its release) keeps
    // it open: a file of that name alone, whoever wrote it and whatever it says, holds nothing.
    const QByteArray lockPath = QFile::encodeName(m_serverName + QStringLiteral(".lock"));
    // O_CLOEXEC matters for the lock: a child program inheriting the descriptor would keep it held
    // after this process ended. O_NOFOLLOW makes the open fail if the name is a symbolic link.
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    int locked;
    // The attempt does not wait for a holder; it is repeated only when a signal interrupted it.
    while ((locked = ::flock(m_lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    m_primary = locked == 0;
    if (!m_primary) {
        // EWOULDBLOCK is the normal case of another instance holding the lock, so startError stays
        // empty and the caller can send its message.
        if (errno != EWOULDBLOCK)
            m_error = QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_lockFd);
        m_lockFd = -1;
        return;
    }
    // For whoever looks: the process that holds it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Written only after the lock is won, so a later start cannot wipe the holder's number.
    const bool noted = ::ftruncate(m_lockFd, 0) == 0 && ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0) == pid.size();
    Q_UNUSED(noted) // the lock holds all the same
    m_server = new QLocalServer(this);
    // Has to be set before listening, as the access rights are applied when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    listen();
}

void SingleInstance::listen()
{
    // Only the lock's holder passes, so the removal below does not hit the socket of another live
    // primary. A retry still pending after release() ends here too.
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
    // The socket goes before the lock. In the reverse order a new primary could already be
    // listening under this name when close() removes the socket file.
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    // With the descriptor reset, a second call, such as the destructor's after a restart, closes
    // nothing twice.
    m_lockFd = -1;
    m_primary = false;
}

QString SingleInstance::idForProgram(const QString& programPath)
{
    // The canonical path is empty when the file does not exist; the path as given then stands in.
    const QString canonical = QFileInfo(programPath).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? programPath : canonical).toUtf8() + '\n'
                         + QByteArray::number(qulonglong(::getuid()));
    // 24 hex digits keep 12 bytes of the hash. The name must stay short because Unix limits the
    // length of a socket path.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QFileInfo(programPath).baseName() + QStringLiteral("-si-") + QString::fromLatin1(hash);
}

QString SingleInstance::runtimeDirectory(QString* error)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        // A folder that PrivateFolder does not accept gives an empty path, and the search goes on
        // below.
        const PrivateFolder::Place place = PrivateFolder::Existing(xdg);
        if (!place.path.isEmpty())
            return place.path;
    }
    // No private runtime folder (a start without a login session, as the services and the demo
    // start the GUIs): one of this account's in the temporary folder, never the shared one.
    const QString own = QDir(PrivateFolder::TemporaryFolder()).filePath(QStringLiteral("zedi-gui-%1").arg(::getuid()));
    const PrivateFolder::Place place = PrivateFolder::Prepare(
        own, QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
    if (!place.passedOver.isEmpty())
        qWarning("single instance: %s; using %s", qPrintable(place.passedOver), qPrintable(place.path));
    if (place.path.isEmpty() && error)
        *error = QStringLiteral("no private folder for its lock: %1").arg(place.error);
    return place.path;
}

QString SingleInstance::socketPath(const QString& id)
{
    const QString folder = runtimeDirectory();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(id);
}

bool SingleInstance::sendMessage(const QString& message, int timeoutMs)
{
    // A primary has no one to send to.
    if (m_primary || m_serverName.isEmpty())
        return false;
    QElapsedTimer clock;
    clock.start();
    // The time-out covers the whole exchange, not each wait: of 5000 ms, 1200 spent on connecting
    // leave 3800. The floor of 0 is needed because Qt takes -1 as waiting without limit.
    const auto left = [&] { return int(qMax<qint64>(0, timeoutMs - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(left()))
        return false;
    QByteArray body = message.toUtf8();
    // The receiver drops a frame above this size, so a longer text is cut instead of being lost.
    if (body.size() > MaxMessageBytes)
        body.truncate(MaxMessageBytes);
    QByteArray frame;
    // QDataStream writes big-endian by default: a body of two bytes is preceded by 00 00 00 02.
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(body.size());
    frame += body;
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return false;
    // Delivery alone does not count as success; the peer must have read the whole frame and
    // answered.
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
    // The guarded pointer turns null when the window is destroyed.
    if (!m_window)
        return;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}

void SingleInstance::acceptConnection()
{
    // One signal may stand for several waiting connections.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A peer that stalls must not keep a socket open for ever.
        auto* guard = new QTimer(socket);
        // The timer is a child of the socket, so it goes with it when the peer finishes early.
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, socket, &QLocalSocket::abort);
        guard->start(m_peerTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPeer(socket); });
        // Bytes that arrived before readyRead was connected would not be announced again.
        readPeer(socket);
    }
}

void SingleInstance::readPeer(QLocalSocket* socket)
{
    if (socket->property("done").toBool() || socket->bytesAvailable() < 4)
        return;
    quint32 length = 0;
    // peek leaves the length in the buffer until the frame is complete, so each call can start
    // over. For a message of 5 bytes, nothing is consumed until 9 have arrived.
    QDataStream(socket->peek(4)) >> length;
    // Checked before waiting for the body, so an oversized announcement is not collected first.
    if (length > quint32(MaxMessageBytes)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(length))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(length));
    // Set before the answer is sent, so a further readyRead is not taken for a second message.
    socket->setProperty("done", true);
    socket->write(QByteArray(1, AckByte));
    // The answer leaves before the window is activated and the signal emitted, so slow receivers
    // do not use up the sender's time-out.
    socket->flush();
    socket->disconnectFromServer();
    if (m_activateOnMessage)
        activateWindow();
    emit messageReceived(message);
}

// The base class is constructed first, which makes the application's file path available for the
// identity.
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
    // The lock must be free before the new process starts, or it could find it held and behave as
    // a second start.
    m_instance->release();
    return QProcess::startDetached(program, arguments);
}
