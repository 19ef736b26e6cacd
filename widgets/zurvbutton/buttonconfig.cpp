#include "buttonconfig.h"

#include "ui_buttonconfig.h"

ButtonConfig::ButtonConfig(QWidget *parent)
    : QDialog(parent), ui(new Ui_ButtonConfig)
{
    ui->setupUi(this);
}

ButtonConfig::~ButtonConfig()
{
    delete ui;
}

void ButtonConfig::changeEvent(QEvent *event)
{
    // The pages are empty, so there is nothing to retranslate.
    QWidget::changeEvent(event);
}
