#ifndef ZURVTABBAR_H
#define ZURVTABBAR_H

#include "zurvtabwidget_global.h"

#include <QTabBar>

// Tab bar of the page container. In designer mode a left double-click opens the page
// parameters dialog for the current page.
class ZURVTABWIDGET_EXPORT ZURVTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit ZURVTabBar(QWidget *parent = nullptr);

    bool designerMode() const { return m_designerMode; }
    void setDesignerMode(bool on) { m_designerMode = on; }

signals:
    void tabParamsChanged(int tabindex);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_designerMode = false;
};

#endif // ZURVTABBAR_H
