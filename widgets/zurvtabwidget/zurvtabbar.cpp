/*
 * In designer mode, turns a left double-click on the bar into a modal dialog for the current
 * page's title and the container's tab position, then applies accepted values and emits
 * tabParamsChanged.
 */
#include "zurvtabbar.h"

#include "tabparamsdialog.h"

#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>

ZURVTabBar::ZURVTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
}

void ZURVTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_designerMode || event->button() != Qt::LeftButton) {
        QTabBar::mouseDoubleClickEvent(event);
        return;
    }
    auto *container = qobject_cast<QTabWidget *>(parentWidget());
    const int index = currentIndex();
    const QTabWidget::TabPosition position = container ? container->tabPosition() : QTabWidget::North;

    // One dialog per double-click, gone when it closes.
    QPointer<ZURVTabBar> self(this);
    QPointer<TabParamsDialog> dialog = new TabParamsDialog(this);
    dialog->setPageTitle(tabText(index));
    dialog->setTabPosition(position);
    // exec() runs a nested event loop in which this bar, and with it the dialog as its child, may
    // be destroyed, so self is tested before anything else is touched.
    const int result = dialog->exec();
    if (!self)
        return;
    const QString title = dialog ? dialog->pageTitle() : QString();
    const QTabWidget::TabPosition chosen = dialog ? dialog->tabPosition() : position;
    delete dialog;
    if (result != QDialog::Accepted)
        return;

    setTabText(index, title);
    if (container && chosen != position) {
        container->setTabPosition(chosen);
        // Polishing again lets style rules that depend on the tab position take effect.
        container->style()->unpolish(container);
        container->style()->polish(container);
        container->update();
    }
    emit tabParamsChanged(index);
}
