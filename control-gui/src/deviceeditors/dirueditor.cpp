#include "dirueditor.h"
#include "ui_dirueditor.h"

#include "csnmpvalue.h"
#include "ecsetuper.h"
#include "elementeditorframe.h"
#include "gatewayeditortree.h"
#include "norggwconfigmodel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTimer>

using namespace GatewayEditorTree;

namespace {

QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

DiRuEditor::DiRuEditor(int hostID, ZURVDatabase* db, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DiRuEditor)
    , hostID(hostID)
    , db(db)
{
    setProperty("hostid", hostID);
    ui->setupUi(this);
    titleText = tr("Параметры ЮФА");
    frame = new ElementEditorFrame(this, hostID, db,
                                   {nullptr, ui->edHostID, ui->edIPAddress, ui->edDescription, nullptr});
    frame->updateTitle(titleText, false);
    connect(ui->btOK, &QPushButton::clicked, this, &DiRuEditor::intAccept);
    connect(ui->btCancel, &QPushButton::clicked, this, &DiRuEditor::reject);
    setMinimumSize(width() + 100, height());
    frame->restoreGeometry();
    ui->pbReader->hide();
    ui->tabs->setCurrentIndex(0);
    frame->setUpFields();
    frame->load();
    frame->updateTitle(titleText, true);

    treeModel = new NorgGwConfigModel(this);
    rootItem = new QStandardItem(QString());
    rootItem->setEditable(false);
    treeModel->appendRow(rootItem);
    ui->treeView->setModel(treeModel);
    ui->treeView->setItemDelegate(new NorgGwConfigItemDelegate(this));
    ui->treeView->setEnabled(false);
    ui->btApplyConfig->setEnabled(false);
    ui->btReboot->setEnabled(false);
    ui->treeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->treeView->header()->setStretchLastSection(true);
    connect(treeModel, &QStandardItemModel::itemChanged, this, &DiRuEditor::treeView_itemChanged);
    connect(ui->cbRO, &QCheckBox::toggled, this, &DiRuEditor::setupMode_toggled);
    connect(ui->cbRW, &QCheckBox::toggled, this, &DiRuEditor::setupMode_toggled);
    QTimer::singleShot(200, this, &DiRuEditor::intStartupTimer);
}

DiRuEditor::~DiRuEditor()
{
    emit configChanged(hostID, 2);
    delete ui;
    delete setuper;
}

void DiRuEditor::intAccept()
{
    if (frame->writeChanges(false))
        accept();
}

void DiRuEditor::intStartupTimer()
{
    ui->cbRW->setChecked(true);
}

void DiRuEditor::IPAddress_editingFinished()
{
    connectToGateway();
}

void DiRuEditor::on_btIPAddressCheck_clicked()
{
    connectToGateway();
}

void DiRuEditor::setupMode_toggled(bool checked)
{
    if (checked)
        connectToGateway();
}

void DiRuEditor::connectToGateway()
{
    ui->treeView->setEnabled(false);
    ui->btApplyConfig->setEnabled(false);
    ui->btReboot->setEnabled(false);
    for (int i = 1; i < ui->tabs->count(); ++i)
        ui->tabs->widget(i)->setEnabled(false);
    rootItem = GatewayEditorTree::showConnectingRow(treeModel, ui->treeView, ui->edIPAddress->text(), handleChanges);
    delete setuper;
    setuper = nullptr;
    QCoreApplication::processEvents();
    if (!ui->cbRO->isChecked() && !ui->cbRW->isChecked())
        return;
    setuper = new ECSetuper(ui->edIPAddress->text(), 0, this);
    if (probeGateway().isEmpty()) {
        rootItem->setText(tr("Шлюз по адресу %1 недоступен!").arg(ui->edIPAddress->text()));
        return;
    }
    for (int i = 1; i < ui->tabs->count(); ++i)
        ui->tabs->widget(i)->setEnabled(true);
    ui->treeView->setEnabled(true);
    ui->btApplyConfig->setEnabled(ui->cbRW->isChecked());
    ui->btReboot->setEnabled(true);
    rootItem->setText(ui->edIPAddress->text());

    QStandardItem* state = groupRow(rootItem, qtr("Состояние"));
    QStandardItem* local = groupRow(state, qtr("Этот шлюз"));
    for (int i = 0; i < setuper->localStatus->count(); ++i)
        propertyRow(local, setuper->localStatus, i, RowClass::State);
    QStandardItem* remote = groupRow(state, qtr("Удаленный шлюз"));
    for (int i = 0; i < setuper->remoteStatus->count(); ++i)
        propertyRow(remote, setuper->remoteStatus, i, RowClass::State);
    QStandardItem* main = groupRow(rootItem, qtr("Основные параметры"));
    QStandardItem* network = groupRow(main, qtr("Параметры сети"));
    for (int i = 0; i < setuper->network->count(); ++i) {
        const QString name = setuper->network->property(i)->name();
        const bool fixed = name == qtr("Позиция в крейте") || name == qtr("Адрес крейта");
        propertyRow(network, setuper->network, i, fixed ? RowClass::Fixed : RowClass::Parameter);
    }
    for (QStandardItem* group : {state, local, remote, main, network})
        ui->treeView->setFirstColumnSpanned(group->row(), group->parent()->index(), true);

    handleChanges = false;
    for (QStandardItem* group : {rootItem, state, local, remote, main, network})
        ui->treeView->expand(group->index());
    ui->treeView->resizeColumnToContents(0);
    ui->treeView->header()->setStretchLastSection(false);
    ui->treeView->header()->setStretchLastSection(true);
    handleChanges = true;
}

QString DiRuEditor::probeGateway()
{
    if (!setuper)
        return QString();
    CNORGGWProperty* mask = setuper->network->property(1);
    if (!mask || !setuper->network->read(mask, true))
        return QString();
    return mask->alternative()->value();
}

void DiRuEditor::fillGroupValues(QStandardItem* groupItem, CNORGGWProperties* group)
{
    GatewayEditorTree::fillGroupValues(groupItem, group, ui->cbRO->isChecked(), ui->cbRW->isChecked(),
                                       handleChanges);
    ui->pbReader->hide();
}

void DiRuEditor::on_treeView_expanded(const QModelIndex& index)
{
    if (!setuper)
        return;
    QStandardItem* item = treeModel->itemFromIndex(index);
    if (!item)
        return;
    CNORGGWProperties* group = nullptr;
    if (item->text() == qtr("Параметры сети"))
        group = setuper->network;
    else if (item->text() == qtr("Этот шлюз"))
        group = setuper->localStatus;
    else if (item->text() == qtr("Удаленный шлюз"))
        group = setuper->remoteStatus;
    if (!group)
        return;
    fillGroupValues(item, group);
    ui->treeView->resizeColumnToContents(0);
    ui->treeView->setColumnWidth(1, 50);
    ui->treeView->header()->setStretchLastSection(true);
    if (handleChanges)
        ui->treeView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void DiRuEditor::on_treeView_doubleClicked(const QModelIndex&)
{
}

void DiRuEditor::treeView_itemChanged(QStandardItem* item)
{
    if (!setuper || !handleChanges || item->column() != 1 || !item->parent())
        return;
    if (item->parent()->text() == qtr("Параметры сети"))
        writeProperty(setuper->network, item, frame, handleChanges);
}

void DiRuEditor::on_btApplyConfig_clicked()
{
    if (!setuper || !ui->treeView->isEnabled())
        return;
    if (writeTrigger(setuper->applyParams, frame, tr("Не удалось применить конфигурацию: %1")))
        emit monitoringConfigApply(hostID);
}

void DiRuEditor::on_btReboot_clicked()
{
    if (!setuper || !ui->treeView->isEnabled())
        return;
    if (writeTrigger(setuper->restarter, frame, tr("Не удалось перезагрузить шлюз: %1")))
        emit monitoringHostRestart(hostID);
}

void DiRuEditor::showEvent(QShowEvent* event)
{
    frame->applyOnShow();
    QDialog::showEvent(event);
}

void DiRuEditor::hideEvent(QHideEvent* event)
{
    frame->rememberOnHide();
    QDialog::hideEvent(event);
}

void DiRuEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
