#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

// The one table through which the main window creates editor and tool windows: each window
// class registers a creator under its class name. A window is a top-level tool window of the
// main window, deleted on close, with the dynamic property "hostid" (the element's host id,
// -1 for a global tool, 0 for the resources and agents tools); the pair of class name and
// "hostid" keeps one window per element and per tool.
class ToolWindowFactory
{
public:
    using Creator = std::function<QWidget*(QWidget* parent, int hostId)>;

    static ToolWindowFactory& instance();

    void registerWindow(const QString& className, Creator creator);
    bool isRegistered(const QString& className) const;

    // The open window of the class and host id among the parent's children, or null.
    static QWidget* find(const QString& className, int hostId, const QWidget* parent);
    // The open window, raised, or a new one; null when the class is not registered or its creator
    // gave nothing. *created tells the caller to connect the new window's signals.
    QWidget* open(const QString& className, int hostId, QWidget* parent, bool* created = nullptr) const;
    // Shows the window in front with the keyboard focus: a new window too, whose buttons act on
    // the widget that had the focus before them (a window left inactive gave its first click
    // nothing to act on).
    static void present(QWidget* window);
    // Makes the window a tool window with a title bar and only a close button, keeping the
    // keyboard focus where its constructor put it (setting the flags clears the focus widget,
    // and the window's first click then acted on whatever got the focus instead).
    static void setToolWindowFlags(QWidget* window);

private:
    QHash<QString, Creator> m_creators;
};
