#include "controleditor.h"
#include "tablerowheight.h"
#include "ui_controleditor.h"
#include "ui_devicewebarea.h"

#include "controlwebpage.h"
#include "devicewebarea.h"
#include "elementeditorframe.h"
#include "pelogwradiotablemodel.h"

#include <QShowEvent>
#include <QWebEngineView>

ControlEditor::ControlEditor(int hostID, ZURVDatabase* db, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ControlEditor)
    , hostID(hostID)
    , db(db)
{
    setProperty("hostid", hostID);
    initDeviceEditorResources();
    ui->setupUi(this);
    titleText = tr("Параметры Устройства");
    frame = new ElementEditorFrame(this, hostID, db,
                                   {ui->edHostType, ui->edHostID, ui->edIPAddress, ui->edDescription, ui->tbMACs});
    frame->updateTitle(titleText, false);
    ui->btIPAddressCheck->setIcon(QIcon(QStringLiteral(":/images/config.png")));
    ui->verticalLayout_2->setStretchFactor(ui->widgetWeb, 1);
    frame->setUpFields();
    setTableRowHeight(ui->tbMACs, 21);
    page = new ControlWebPage(this);
    ui->widgetWeb->setUp(page, ui->edIPAddress, ui->edDescription, QStringLiteral("ControlEditor"), true,
                         [this] { return QStringLiteral("http://") + ui->edIPAddress->text(); });
    frame->restoreGeometry();
    frame->load();
    frame->updateTitle(titleText, true);
    ui->widgetWeb->restoreZoom();
    ui->widgetWeb->animateReload();
}

ControlEditor::~ControlEditor()
{
    ui->widgetWeb->stop();
    emit configChanged(hostID, 2);
    // The view goes before the page it shows.
    delete ui->widgetWeb;
    delete ui;
}

DeviceWebArea* ControlEditor::webArea() const
{
    return ui->widgetWeb;
}

void ControlEditor::showEvent(QShowEvent* event)
{
    frame->applyOnShow();
    QDialog::showEvent(event);
}

void ControlEditor::hideEvent(QHideEvent* event)
{
    frame->rememberOnHide();
    ui->widgetWeb->saveZoom();
    QDialog::hideEvent(event);
}

void ControlEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void ControlEditor::intAccept()
{
    if (frame->writeChanges())
        accept();
}

void ControlEditor::on_btIPAddressCheck_clicked()
{
    ui->widgetWeb->resetClicks();
    ui->widgetWeb->animateReload();
}

void ControlEditor::on_btOk_clicked()
{
    intAccept();
}

void ControlEditor::on_btClose_clicked()
{
    reject();
}
