/*
 * Starts a private session bus, lets it activate the accessibility launcher, and then searches the
 * widget trees that programs publish on the accessibility bus. Start has to succeed first: it sets
 * the session address that Environment hands to programs and opens the connection that the
 * searches use. Find, FindAll, Names and Dump share one walk, which calls a visitor for each
 * showing object and stops when the visitor returns false. Calls block with a time limit, so a
 * silent program costs time but does not hang the test. The destructor ends the helper processes
 * by the ids collected along the way.
 */
#include "testsupport/accessibilitybus.h"
#include "timeoutscale.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

const char AccessibleInterface[] = "org.a11y.atspi.Accessible";
const char RootPath[] = "/org/a11y/atspi/accessible/root";
// A widget hidden, or inside a closed menu or a page not shown, lacks this state.
const int ShowingState = 25;
// Like ShowingState, a bit position in the first 32-bit word of the state set: 8 gives the mask
// 0x100.
const int EnabledState = 8;
// Walking every cell of a long journal over the bus takes minutes.
const int MaxChildren = 300;
// Calls to a program busy painting may take a while; the registry never answers them.
const int CallMs = TestSupport::ScaledMs(3000);

// Blocks without running the event loop, so no slot of the test runs in the middle of a walk. A
// failure or a timeout comes back as a message of error type.
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const char* interface,
                  const char* method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(interface),
                                                          QString::fromLatin1(method));
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, CallMs);
}

// The reply's first argument as a structure or an array; false for an error or another type.
bool firstArgument(const QDBusMessage& reply, QDBusArgument* argument)
{
    // QtDBus unpacks plain strings and numbers itself but leaves structures and arrays such as
    // those of GetExtents and GetChildren as a QDBusArgument, so the conversion test tells the two
    // apart.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || !reply.arguments().first().canConvert<QDBusArgument>())
        return false;
    *argument = reply.arguments().first().value<QDBusArgument>();
    return true;
}

} // namespace

AccessibilityBus::~AccessibilityBus()
{
    // An id stays 0 when its process was never found, and kill with 0 would signal the test's own
    // process group; hence the lower bound.
    for (uint pid : {m_registryPid, m_launcherPid, m_a11yDaemonPid})
        if (pid > 1)
            ::kill(pid_t(pid), SIGTERM);
    const QString name = m_a11y.name();
    // The member holds a reference to the connection. It is replaced before the name is dropped,
    // so that the connection can really close.
    m_a11y = QDBusConnection(QString());
    if (!name.isEmpty())
        QDBusConnection::disconnectFromBus(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("zedi-test-session"));
    // The daemon gets a chance to end by itself; kill follows only when the scaled 5 seconds run
    // out.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(TestSupport::ScaledMs(5000))) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
}

bool AccessibilityBus::Start(const QString& display)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_failure = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) {
        m_failure = QStringLiteral("xprop is not installed (package x11-utils)");
        return false;
    }
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"))) {
        m_failure = QStringLiteral("the AT-SPI bus launcher is not installed (package at-spi2-core)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no scratch folder for the session bus");
        return false;
    }
    // The launcher the session bus starts keeps its own bus under the runtime folder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Services that the daemon activates inherit this environment, so the launcher works in the
    // scratch folder and sees no X screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.remove(QStringLiteral("DISPLAY"));
    m_daemon.setProcessEnvironment(env);
    // With --nofork the daemon stays the child that m_daemon controls. It prints its address as
    // one line on standard output, so a readable line also means that the bus is up.
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus"))});
    if (!m_daemon.waitForStarted(TestSupport::ScaledMs(5000)) || !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, TestSupport::ScaledMs(10000))) {
        m_failure = QStringLiteral("the session bus did not start");
        return false;
    }
    m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
    // Connection names are global to the process, and connecting again under a name in use returns
    // the existing connection. Two of these objects must therefore not be alive at once.
    QDBusConnection session = QDBusConnection::connectToBus(m_address, QStringLiteral("zedi-test-session"));
    // Activates the launcher, which makes the accessibility bus and its registry.
    const QDBusMessage reply = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), "org.a11y.Bus",
                                    "GetAddress");
    // A session connection that failed to open ends here too, because a call on it returns an
    // error message.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_failure = QStringLiteral("the accessibility bus did not start: ") + reply.errorMessage();
        return false;
    }
    // Noted now, since the launcher is not a child of this process and the destructor can reach it
    // only by its id. A failed lookup gives 0, which the destructor skips.
    m_launcherPid = session.interface()->servicePid(QStringLiteral("org.a11y.Bus")).value();
    m_a11y = QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("zedi-test-a11y"));
    if (!m_a11y.isConnected()) {
        m_failure = QStringLiteral("the accessibility bus does not accept connections");
        return false;
    }
    m_a11yDaemonPid = m_a11y.interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value();
    // The address on the X screen's root window, where Qt looks first. Found through the session
    // bus alone, the launcher already running, Qt 5.15 registers its widgets before its link to
    // the accessibility bus is up, and they are never published.
    QProcess property;
    QProcessEnvironment propertyEnv = QProcessEnvironment::systemEnvironment();
    propertyEnv.insert(QStringLiteral("DISPLAY"), display);
    property.setProcessEnvironment(propertyEnv);
    // The 8s format tells xprop to store the value as a string of 8-bit characters.
    property.start(xprop, {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("AT_SPI_BUS"), QStringLiteral("8s"),
                           QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"), reply.arguments().first().toString()});
    if (!property.waitForFinished(TestSupport::ScaledMs(10000)) || property.exitStatus() != QProcess::NormalExit || property.exitCode() != 0) {
        m_failure = QStringLiteral("the accessibility bus's address could not be set on the X screen");
        return false;
    }
    return true;
}

// Holds just these two variables, so a caller adds them to a full environment. The address is
// empty until Start has read it.
QProcessEnvironment AccessibilityBus::Environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // Qt publishes its widgets without waiting for a screen reader to ask.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

// Gives a null rectangle when the object does not answer, for example because it vanished after
// the walk listed it.
QRect AccessibilityBus::extentsOf(const QString& service, const QString& path)
{
    int x = 0, y = 0, w = 0, h = 0;
    QDBusArgument reply;
    if (!firstArgument(call(m_a11y, service, path, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(uint(0))}),
                       &reply))
        return QRect();
    const QDBusArgument& extents = reply; // read through the const overloads
    extents.beginStructure();
    extents >> x >> y >> w >> h;
    extents.endStructure();
    return QRect(x, y, w, h);
}

void AccessibilityBus::walk(const QString& window, const Visitor& visit)
{
    if (!m_a11y.isConnected())
        return;
    const QDBusMessage names = call(m_a11y, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                    "org.freedesktop.DBus", "ListNames");
    const QDBusMessage registry = call(m_a11y, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       "org.freedesktop.DBus", "GetNameOwner", {QStringLiteral("org.a11y.atspi.Registry")});
    if (!registry.arguments().isEmpty()) {
        m_notPrograms.insert(registry.arguments().first().toString());
        // The registry's id is looked up by the walks until one is found, then kept for the
        // destructor.
        if (m_registryPid == 0)
            m_registryPid = m_a11y.interface()->servicePid(QStringLiteral("org.a11y.atspi.Registry")).value();
    }
    // The test's own connection is on the bus as well and has no widgets to offer.
    m_notPrograms.insert(m_a11y.baseService());
    struct Pending
    {
        QString service;
        QString path;
        int depth;
        QString window;
    };
    QList<Pending> queue;
    for (const QString& service : names.arguments().value(0).toStringList()) {
        // Names starting with a colon are the unique ones, one per connection. Well-known names
        // are aliases of these, and following both would walk a program twice.
        if (!service.startsWith(QLatin1Char(':')) || m_notPrograms.contains(service))
            continue;
        if (m_followed > 0 && m_a11y.interface()->servicePid(service).value() != uint(m_followed))
            continue;
        // Depth 0 is the program itself: it is neither tested for its state nor visited, only
        // expanded. Its children at depth 1 are the top-level windows.
        queue.append({service, QString::fromLatin1(RootPath), 0, QString()});
    }
    // Breadth first: menus and buttons are found near the top without walking every view.
    while (!queue.isEmpty()) {
        Pending at = queue.takeFirst();
        if (at.depth > 0) {
            QList<uint> states;
            QDBusArgument stateSet;
            // Skipping an object here also skips everything below it, as its children are never
            // queued. The same holds for one that is not showing.
            if (!firstArgument(call(m_a11y, at.service, at.path, AccessibleInterface, "GetState"), &stateSet))
                continue;
            static_cast<const QDBusArgument&>(stateSet) >> states;
            if (states.isEmpty() || !(states.first() & (1u << ShowingState)))
                continue;
            Object o;
            o.role = call(m_a11y, at.service, at.path, AccessibleInterface, "GetRoleName").arguments().value(0).toString();
            o.name = call(m_a11y, at.service, at.path, "org.freedesktop.DBus.Properties", "Get",
                          {QString::fromLatin1(AccessibleInterface), QStringLiteral("Name")})
                         .arguments().value(0).value<QDBusVariant>().variant().toString();
            o.enabled = states.first() & (1u << EnabledState);
            o.depth = at.depth;
            // A top-level window's name is its title. Deeper objects get it handed down through
            // the queue, so a button at depth 4 is still matched by its window's title.
            o.window = at.depth == 1 ? o.name : at.window;
            at.window = o.window;
            // Other windows are not searched.
            if (!o.window.contains(window))
                continue;
            o.service = at.service;
            o.path = at.path;
            if (!visit(o))
                return;
        }
        // The count is asked for first, so that a huge list is never sent over the bus. A view
        // with 300 children is expanded, one with 301 is not; the view itself has already been
        // visited.
        const QDBusMessage count = call(m_a11y, at.service, at.path, "org.freedesktop.DBus.Properties", "Get",
                                        {QString::fromLatin1(AccessibleInterface), QStringLiteral("ChildCount")});
        if (count.arguments().value(0).value<QDBusVariant>().variant().toInt() > MaxChildren)
            continue;
        QDBusArgument reply;
        if (!firstArgument(call(m_a11y, at.service, at.path, AccessibleInterface, "GetChildren"), &reply))
            continue;
        const QDBusArgument& children = reply; // read through the const overloads
        children.beginArray();
        while (!children.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            children.beginStructure();
            children >> childService >> childPath;
            children.endStructure();
            // An empty service name is taken to mean the same program as the parent.
            queue.append({childService.isEmpty() ? at.service : childService, childPath.path(), at.depth + 1, at.window});
        }
        children.endArray();
    }
}

QList<QRect> AccessibilityBus::FindAll(const QString& role, const QString& name, const QString& window)
{
    QList<QRect> found;
    walk(window, [&](const Object& o) {
        // The name must match exactly, while the window text need only be part of the title.
        // Objects without an area are left out, since there is nothing to press.
        if (o.enabled && (role.isEmpty() || o.role == role) && o.name == name) {
            const QRect extents = extentsOf(o.service, o.path);
            if (extents.width() > 0 && extents.height() > 0)
                found << extents;
        }
        return true;
    });
    return found;
}

QRect AccessibilityBus::Find(const QString& role, const QString& name, const QString& window)
{
    QRect found;
    walk(window, [&](const Object& o) {
        if (o.enabled && (role.isEmpty() || o.role == role) && o.name == name)
            found = extentsOf(o.service, o.path);
        // Goes on while there is no usable rectangle, so a match of zero size does not hide a
        // later one that can be pressed.
        return found.width() <= 0 || found.height() <= 0;
    });
    return found.width() > 0 && found.height() > 0 ? found : QRect();
}

// Unlike Find, this includes disabled objects, and an empty role is no wildcard.
QStringList AccessibilityBus::Names(const QString& role, const QString& window)
{
    QStringList names;
    walk(window, [&](const Object& o) {
        if (o.role == role)
            names << o.name;
        return true;
    });
    return names;
}

QString AccessibilityBus::Dump()
{
    QString text;
    walk(QString(), [&](const Object& o) {
        const QRect r = extentsOf(o.service, o.path);
        // Two spaces per level: a button at depth 2 reads "    push button 'OK' 10,20 80x24", with
        // " disabled" added where it applies.
        text += QStringLiteral("%1%2 '%3' %4,%5 %6x%7%8\n").arg(QString(2 * o.depth, QLatin1Char(' ')), o.role, o.name)
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(o.enabled ? QString() : QStringLiteral(" disabled"));
        return true;
    });
    return text;
}

QRect AccessibilityBus::WaitFor(const QString& role, const QString& name, int timeoutMs, const QString& window)
{
    QRect found;
    // Each try is a complete new walk, and the time limit is checked between tries, so a slow walk
    // can overrun it. After a timeout the result is the null rectangle of the last try.
    QTest::qWaitFor([&] {
        found = Find(role, name, window);
        return !found.isNull();
    }, timeoutMs);
    return found;
}
