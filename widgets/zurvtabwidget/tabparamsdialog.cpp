/*
 * Fills the page parameters dialog from its generated form and translates between the form's
 * widgets and plain values. A caller sets title and position, runs the dialog and reads both back;
 * the dialog itself changes no page container. Reading the position relies on the value kept by
 * the last setTabPosition().
 */
#include "tabparamsdialog.h"

#include "ui_tabparamsdialog.h"

#include <QPushButton>
#include <QStyledItemDelegate>

TabParamsDialog::TabParamsDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui_TabParamsDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Параметры страницы"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    // Style sheets reach the combo box items only through a styled delegate.
    ui->cbTabPosition->setItemDelegate(new QStyledItemDelegate(this));
    // Has to follow setupUi(), which gives the dialog the form's size.
    setFixedSize(size());
    setModal(true);
}

TabParamsDialog::~TabParamsDialog()
{
    // Frees only the struct of pointers; the widgets are the dialog's children and go with it.
    delete ui;
}

QString TabParamsDialog::pageTitle() const
{
    return ui->edPageTitle->toPlainText().trimmed();
}

void TabParamsDialog::setPageTitle(const QString &title)
{
    ui->edPageTitle->setPlainText(title);
}

QTabWidget::TabPosition TabParamsDialog::tabPosition() const
{
    switch (ui->cbTabPosition->currentIndex()) {
    case 0:
        return QTabWidget::North;
    case 1:
        return QTabWidget::South;
    default:
        // Reached at index -1: after setTabPosition(West) and no choice made, West comes back.
        return m_shownPosition;
    }
}

void TabParamsDialog::setTabPosition(QTabWidget::TabPosition position)
{
    m_shownPosition = position;
    int index = -1;
    if (position == QTabWidget::North)
        index = 0;
    else if (position == QTabWidget::South)
        index = 1;
    // An index of -1 clears the selection.
    ui->cbTabPosition->setCurrentIndex(index);
}

void TabParamsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
}
