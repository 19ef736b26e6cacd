#ifndef TABPARAMSDIALOG_H
#define TABPARAMSDIALOG_H

#include "zurvtabwidget_global.h"

#include <QDialog>
#include <QTabWidget>

class Ui_TabParamsDialog;

// Page parameters of the panel editor: the title of the current page and the side of the
// page container that shows the tabs (top or bottom).
class ZURVTABWIDGET_EXPORT TabParamsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TabParamsDialog(QWidget *parent = nullptr);
    ~TabParamsDialog() override;

    // The typed title without leading and trailing white space.
    QString pageTitle() const;
    void setPageTitle(const QString &title);
    // The chosen side. A container with its tabs on the left or right shows no choice;
    // its position is then kept unless top or bottom is chosen.
    QTabWidget::TabPosition tabPosition() const;
    void setTabPosition(QTabWidget::TabPosition position);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_TabParamsDialog *ui;
    QTabWidget::TabPosition m_shownPosition = QTabWidget::North;
};

#endif // TABPARAMSDIALOG_H
