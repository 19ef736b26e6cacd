#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "xvfbrun.h"

// In a test function: a private X screen and an accessibility bus on it, or a skip that says
// which of the two is missing.
#define ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus)                                                  \
    XvfbRun xvfb;                                                                                  \
    if (!xvfb.Start())                                                                             \
        QSKIP("Xvfb is not available");                                                            \
    AccessibilityBus bus;                                                                          \
    if (!bus.Start(xvfb.Display()))                                                                \
        QSKIP(qPrintable(bus.Failure()))

// A private D-Bus session with its accessibility bus (AT-SPI) for black-box runs of the GUI
// programs: a program started with Environment() publishes its widgets there, and the test finds
// where a widget shows on the screen by its role and name, to press it there with real input.
class AccessibilityBus
{
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // For programs on the X display; false, with the reason in Failure(), where dbus-daemon or
    // the AT-SPI bus launcher is missing.
    bool Start(const QString& display);
    QString Failure() const { return m_failure; }
    // Searches only the program of that process id from now on (others on the bus may be slow
    // to answer); 0 for every program.
    void Follow(qint64 pid) { m_followed = pid; }
    // What a program needs in its environment to publish its widgets on this bus.
    QProcessEnvironment Environment() const;
    // The screen rectangle of a showing, enabled object of the role (AT-SPI role names: "push button",
    // "menu item", "table cell" ..., or any when empty) whose name is the text, in any program on
    // the bus; null when none shows.
    // With a window title, only in the windows whose title holds it.
    QRect Find(const QString& role, const QString& name, const QString& window = QString());
    // Every such object, in tree order. Views of more than a few hundred items (a journal) are
    // not searched.
    QList<QRect> FindAll(const QString& role, const QString& name, const QString& window = QString());
    // The names of the showing objects of the role (a "tool tip" on the screen now), in tree order.
    QStringList Names(const QString& role, const QString& window = QString());
    // The showing objects as "role 'name' x,y wxh" lines, indented by depth, breadth first: what
    // a failed search could have found.
    QString Dump();
    // Waits, with the event loop running, until Find gives a rectangle.
    QRect WaitFor(const QString& role, const QString& name, int timeoutMs, const QString& window = QString());

private:
    struct Object
    {
        QString role;
        QString name;
        bool enabled = false;
        int depth = 0;
        QString window; // the title of the top-level window it is in
        QString service;
        QString path;
    };
    // Walks the showing objects in the windows whose title holds the text, breadth first, until
    // the visitor returns false.
    using Visitor = std::function<bool(const Object&)>;
    void walk(const QString& window, const Visitor& visit);
    QRect extentsOf(const QString& service, const QString& path);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_failure;
    QDBusConnection m_a11y{QString()};
    QSet<QString> m_notPrograms; // bus names that answer no accessibility calls (the registry ...)
    // The launcher and the registry outlive the session bus: ended by their process ids.
    qint64 m_followed = 0;
    uint m_launcherPid = 0;
    uint m_registryPid = 0;
    uint m_a11yDaemonPid = 0;
};
