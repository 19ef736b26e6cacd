#include "controleditornoweb.h"
#include "tablerowheight.h"
#include "ui_controleditornoweb.h"

#include "elementeditorframe.h"

#include <QShowEvent>

ControlEditorNoWeb::ControlEditorNoWeb(int hostID, ZURVDatabase* db, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ControlEditorNoWeb)
    , hostID(hostID)
    , db(db)
{
    setProperty("hostid", hostID);
    ui->setupUi(this);
    titleText = tr("Параметры Устройства");
    frame = new ElementEditorFrame(this, hostID, db,
                                   {ui->edHostType, ui->edHostID, ui->edIPAddress, ui->edDescription, ui->tbMACs});
    frame->updateTitle(titleText, false);
    ui->btIPAddressCheck->hide();
    frame->setUpFields();
    setTableRowHeight(ui->tbMACs, 21);
    frame->restoreGeometry();
    frame->load();
    frame->updateTitle(titleText, true);
}

ControlEditorNoWeb::~ControlEditorNoWeb()
{
    emit configChanged(hostID, 2);
    delete ui;
}

QTableWidgetItem* ControlEditorNoWeb::extraAddressesItem() const
{
    return frame->extraAddressesItem();
}

void ControlEditorNoWeb::showEvent(QShowEvent* event)
{
    frame->applyOnShow();
    QDialog::showEvent(event);
    setMinimumSize(size());
    setMaximumSize(width(), height() * 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void ControlEditorNoWeb::hideEvent(QHideEvent* event)
{
    frame->rememberOnHide();
    QDialog::hideEvent(event);
}

void ControlEditorNoWeb::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void ControlEditorNoWeb::intAccept()
{
    if (frame->writeChanges())
        accept();
}

void ControlEditorNoWeb::on_btOk_clicked()
{
    intAccept();
}

void ControlEditorNoWeb::on_btClose_clicked()
{
    reject();
}
