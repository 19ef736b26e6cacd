#include "toolwindowfactory.h"

#include <QPointer>

#include <QVariant>
#include <QWidget>

ToolWindowFactory& ToolWindowFactory::instance()
{
    static ToolWindowFactory factory;
    return factory;
}

void ToolWindowFactory::registerWindow(const QString& className, Creator creator)
{
    m_creators.insert(className, std::move(creator));
}

bool ToolWindowFactory::isRegistered(const QString& className) const
{
    return m_creators.contains(className);
}

QWidget* ToolWindowFactory::find(const QString& className, int hostId, const QWidget* parent)
{
    if (!parent)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant id = child->property("hostid");
        if (id.isValid() && id.toInt() == hostId && QLatin1String(child->metaObject()->className()) == className)
            return child;
    }
    return nullptr;
}

void ToolWindowFactory::setToolWindowFlags(QWidget* window)
{
    const QPointer<QWidget> focus = window->focusWidget();
    window->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    if (focus && window->isAncestorOf(focus))
        focus->setFocus();
}

void ToolWindowFactory::present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* ToolWindowFactory::open(const QString& className, int hostId, QWidget* parent, bool* created) const
{
    if (created)
        *created = false;
    if (QWidget* window = find(className, hostId, parent)) {
        present(window);
        return window;
    }
    const auto creator = m_creators.constFind(className);
    if (creator == m_creators.constEnd())
        return nullptr;
    QWidget* window = (*creator)(parent, hostId);
    if (!window)
        return nullptr;
    // Setting the parent clears the window's focus widget as setting the flags does.
    const QPointer<QWidget> focus = window->focusWidget();
    if (window->parentWidget() != parent)
        window->setParent(parent);
    if (focus && window->isAncestorOf(focus))
        focus->setFocus();
    setToolWindowFlags(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProperty("hostid", hostId);
    if (created)
        *created = true;
    return window;
}
