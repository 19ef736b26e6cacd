#include "dirueditor.h"
#include "ui_dirueditor.h"

#include "appstate.h"
#include "csnmpvalue.h"
#include "echsptablemodels.h"
#include "ecpanelmodels.h"
#include "ecsetuper.h"
#include "elementeditorframe.h"
#include "gatewayeditortree.h"
#include "norggwconfigmodel.h"
#include "norggwtablepage.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <tuple>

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
    ui->pV1V2->hide();
    buildLineInterfacePage();
    buildTablePages();
    frame->restoreSplitters();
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
    const int attempt = ++connection;
    ui->treeView->setEnabled(false);
    ui->btApplyConfig->setEnabled(false);
    ui->btReboot->setEnabled(false);
    treeLI->setEnabled(false);
    for (NorgGwTablePage* page : {standbyPage, pibPage, btnPage})
        page->reset();
    insertPages();
    for (int i = 1; i < ui->tabs->count(); ++i)
        ui->tabs->widget(i)->setEnabled(false);
    rootItem = GatewayEditorTree::showConnectingRow(treeModel, ui->treeView, ui->edIPAddress->text(), handleChanges);
    delete setuper;
    setuper = nullptr;
    QCoreApplication::processEvents();
    // A newer attempt ran meanwhile and built its own tree.
    if (attempt != connection)
        return;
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
    // Every expanded row gets the column widths and the scroll; only the three groups are read.
    showExpandedGroup(ui->treeView, item, group);
}

void DiRuEditor::showExpandedGroup(QTreeView* view, QStandardItem* item, CNORGGWProperties* group)
{
    if (group)
        fillGroupValues(item, group);
    view->resizeColumnToContents(0);
    view->setColumnWidth(1, 50);
    view->header()->setStretchLastSection(true);
    if (handleChanges)
        view->scrollTo(item->index(), QAbstractItemView::PositionAtCenter);
}

void DiRuEditor::on_treeView_doubleClicked(const QModelIndex&)
{
}

void DiRuEditor::treeView_itemChanged(QStandardItem* item)
{
    if (!setuper || !handleChanges || item->column() != 1 || !item->parent())
        return;
    if (item->model() == treeLIModel) {
        if (CNORGGWProperties* group = lineInterfaceGroup(item->parent()))
            writeProperty(group, item, frame, handleChanges);
        return;
    }
    if (item->parent()->text() == qtr("Параметры сети"))
        writeProperty(setuper->network, item, frame, handleChanges);
}

namespace {

constexpr int SlotRole = Qt::UserRole + 111;
constexpr int ChannelRole = Qt::UserRole + 112;

// The value shown in the mode, as a number; -1 when it is not one.
int valueNumber(CNORGGWProperty* property, bool current)
{
    bool ok = false;
    const int n = property ? (current ? property->alternative() : property->primary())->value().toInt(&ok) : -1;
    return ok ? n : -1;
}

} // namespace

void DiRuEditor::buildLineInterfacePage()
{
    tabLI = new QWidget(this);
    tabLI->setObjectName(QStringLiteral("tabLI"));
    tabLI->hide();
    auto* layout = new QVBoxLayout(tabLI);
    treeLI = new QTreeView(tabLI);
    treeLI->setObjectName(QStringLiteral("treeLI"));
    treeLI->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    treeLI->setSelectionBehavior(QAbstractItemView::SelectItems);
    treeLI->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeLI->setIndentation(10);
    treeLI->setUniformRowHeights(true);
    treeLI->setHeaderHidden(true);
    treeLI->header()->setDefaultSectionSize(200);
    layout->addWidget(treeLI);
    treeLIModel = new NorgGwConfigModel(this);
    treeLI->setModel(treeLIModel);
    treeLI->setItemDelegate(new NorgGwConfigItemDelegate(this));
    treeLI->setEnabled(false);
    connect(treeLIModel, &QStandardItemModel::itemChanged, this, &DiRuEditor::treeView_itemChanged);
    connect(treeLI, &QTreeView::expanded, this, &DiRuEditor::treeLI_expanded);
    connect(treeLI, &QTreeView::doubleClicked, this, &DiRuEditor::treeLI_doubleClicked);
}

void DiRuEditor::loadLineInterfaces()
{
    if (!setuper || !ui->treeView->isEnabled() || treeLI->isEnabled())
        return;
    showProgress(0, 1);
    handleChanges = false;
    treeLIModel->removeRows(0, treeLIModel->rowCount());
    handleChanges = true;
    treeLI->setEnabled(true);
    const bool current = ui->cbRO->isChecked();
    const int attempt = connection;
    ECLineInterface* const* lines = setuper->lineInterfaces->interfaces;
    // The three deciding values of all slots in one get.
    QList<CNORGGWProperty*> list;
    for (int slot = 0; slot < 8; ++slot) {
        showProgress(slot, 8);
        list << lines[slot]->desc->property(0) << lines[slot]->desc->property(1) << lines[slot]->channel->property(0);
        if (list.size() > 49) {
            setuper->network->readList(list, current);
            list.clear();
        }
    }
    if (!list.isEmpty())
        setuper->network->readList(list, current);
    QCoreApplication::processEvents();
    // A reconnection from those events took the groups away: the page loads when shown again.
    if (attempt != connection)
        return;

    for (int slot = 0; slot < 8; ++slot) {
        showProgress(slot, 8);
        ECLineInterface* li = lines[slot];
        const int number = valueNumber(li->desc->property(0), current);
        if (number < 1 || number > 8)
            continue;
        if (current && valueNumber(li->desc->property(1), true) != 1)
            continue;
        auto* node = new QStandardItem(qtr("Линейный интерфейс") + QLatin1Char(' ') + QString::number(number));
        node->setEditable(false);
        node->setData(slot, SlotRole);
        treeLIModel->appendRow(node);
        treeLI->setFirstColumnSpanned(node->row(), QModelIndex(), true);
        for (int i = 0; i < li->desc->count(); ++i)
            propertyRow(node, li->desc, i, i == 0 ? RowClass::Fixed : RowClass::Description);
        QStandardItem* state = groupRow(node, qtr("Состояние ЛИ"));
        state->setData(slot, SlotRole);
        treeLI->setFirstColumnSpanned(state->row(), node->index(), true);
        for (int i = 0; i < li->status->count(); ++i)
            propertyRow(state, li->status, i, RowClass::State);
        if (valueNumber(li->channel->property(0), current) == 1) {
            QStandardItem* channel = groupRow(node, qtr("Канал 1"));
            channel->setData(slot, SlotRole);
            channel->setData(0, ChannelRole);
            treeLI->setFirstColumnSpanned(channel->row(), node->index(), true);
            for (int i = 0; i < li->channel->count(); ++i)
                propertyRow(channel, li->channel, i, i == 0 ? RowClass::Fixed : RowClass::Parameter);
        }
        handleChanges = false;
        QCoreApplication::processEvents();
        handleChanges = true;
        if (attempt != connection)
            return;
        handleChanges = false;
        treeLI->expand(node->index());
        handleChanges = true;
    }
    treeLI->resizeColumnToContents(0);
    treeLI->header()->setStretchLastSection(false);
    treeLI->header()->setStretchLastSection(true);
    showProgress(0, 1);
    hideProgress();
}

CNORGGWProperties* DiRuEditor::lineInterfaceGroup(QStandardItem* node) const
{
    if (!setuper || !node)
        return nullptr;
    bool ok = false;
    const int slot = node->data(SlotRole).toInt(&ok);
    if (!ok || slot < 0 || slot > 7)
        return nullptr;
    ECLineInterface* li = setuper->lineInterfaces->interfaces[slot];
    const QString text = node->text();
    if (!node->parent() && text.startsWith(qtr("Линейный интерфейс")))
        return li->desc;
    if (text == qtr("Состояние ЛИ"))
        return li->status;
    bool channelOk = false;
    if (text.startsWith(qtr("Канал")) && node->data(ChannelRole).toInt(&channelOk) == 0 && channelOk)
        return li->channel;
    return nullptr;
}

void DiRuEditor::treeLI_expanded(const QModelIndex& index)
{
    if (!setuper)
        return;
    QStandardItem* item = treeLIModel->itemFromIndex(index);
    if (!item)
        return;
    showExpandedGroup(treeLI, item, lineInterfaceGroup(item));
}

void DiRuEditor::treeLI_doubleClicked(const QModelIndex& index)
{
    // Only a value cell of the pattern (kind 4), in either mode.
    if (index.column() < 1 || !treeLIModel->itemFromIndex(index.sibling(index.row(), index.column() - 1)))
        return;
    QStandardItem* item = treeLIModel->itemFromIndex(index);
    if (!item || item->data(HelpKindRole).toInt() != 4)
        return;
    const QByteArray bytes = choosePatternFile(this, tr("Файлы паттернов (*.pattern);;Все файлы (*.*)"));
    if (!bytes.isEmpty())
        item->setData(NorgGwConfigModel::patternText(bytes), Qt::EditRole);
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

void DiRuEditor::buildTablePages()
{
    auto tableView = [](QWidget* parent, const QString& name, bool state) {
        auto* view = new QTableView(parent);
        view->setObjectName(name);
        setUpTableView(view, state);
        return view;
    };
    // A tab with a splitter: the state group above the configuration group.
    auto page = [&](const QString& name, const QString& splitterName, const QString& stateView,
                    const QString& configView, const QStringList& boxNames, QGroupBox** configBox) {
        auto* tab = new QWidget(this);
        tab->setObjectName(name);
        tab->hide();
        auto* layout = new QVBoxLayout(tab);
        auto* splitter = new QSplitter(Qt::Vertical, tab);
        splitter->setObjectName(splitterName);
        splitter->setChildrenCollapsible(false);
        layout->addWidget(splitter);
        QTableView* views[2] = {};
        for (int i = 0; i < 2; ++i) {
            auto* box = new QGroupBox(i == 0 ? qtr("Состояние") : qtr("Настройка"), splitter);
            box->setObjectName(boxNames.at(i));
            box->setFlat(true);
            box->setMinimumHeight(100);
            auto* boxLayout = new QVBoxLayout(box);
            views[i] = tableView(box, i == 0 ? stateView : configView, i == 0);
            boxLayout->addWidget(views[i]);
            splitter->addWidget(box);
            if (i == 1 && configBox)
                *configBox = box;
        }
        views[1]->setEnabled(false);
        return std::make_tuple(tab, views[0], views[1]);
    };
    auto statePage = [this](QTableView* view, GwTableModel* model, QStyledItemDelegate* delegate, int records,
                            QList<int> checks) {
        auto* p = new NorgGwTablePage(view, model, delegate, records, std::move(checks), frame, handleChanges, this);
        p->writable = false;
        p->alwaysReload = true;
        p->hiddenColumns.clear();
        return p;
    };
    auto configPage = [this](QTableView* view, GwTableModel* model, QStyledItemDelegate* delegate, int records,
                             QList<int> checks) {
        auto* p = new NorgGwTablePage(view, model, delegate, records, std::move(checks), frame, handleChanges, this);
        p->hiddenColumns.clear();
        return p;
    };
    // A value that is not a number counts as -1.
    auto keyAbove = [this](int column, int bound) {
        return [this, column, bound](CNORGGWProperties* record) {
            CNORGGWProperty* p = record->property(column);
            bool ok = false;
            const int key = p ? (ui->cbRO->isChecked() ? p->alternative() : p->primary())->value().toInt(&ok) : -1;
            return (ok ? key : -1) > bound;
        };
    };

    auto [standby, standbyStatusView, standbyView] = page(QStringLiteral("tabStandby"),
                                                          QStringLiteral("splitterStandbyEC"),
                                                          QStringLiteral("tableStandbyStatus"),
                                                          QStringLiteral("tableStandby"),
                                                          {QStringLiteral("groupBox_3"), QStringLiteral("groupBox_4")},
                                                          nullptr);
    tabStandby = standby;
    standbyStatusPage = statePage(standbyStatusView, new ECHSPStatusTableModel(this),
                                  new HSPStatusTableItemDelegate(this), 64, {});
    standbyStatusPage->readAbove = 7;
    standbyStatusPage->endRecord = [pass = keyAbove(0, 65535)](CNORGGWProperties* r) { return !pass(r); };
    standbyPage = configPage(standbyView, new ECHSPTableModel(this), new HSPTableItemDelegate(this), 64, {0});
    standbyPage->readAbove = 26;
    standbyPage->endRecord = [pass = keyAbove(1, 65535)](CNORGGWProperties* r) { return !pass(r); };

    auto [pibs, pibStatusView, pibView] = page(QStringLiteral("tabPIBs"), QStringLiteral("splitterPIBs"),
                                               QStringLiteral("tablePIBStatus"), QStringLiteral("tablePIB"),
                                               {QStringLiteral("groupBox_7"), QStringLiteral("pPIB")}, &pPIB);
    tabPIBs = pibs;
    pibStatusPage = statePage(pibStatusView, new ECPIBStatusTableModel(this), new PIBStatusTableItemDelegate(this),
                              7, {5, 8});
    pibStatusPage->readAbove = 11;
    pibStatusPage->hiddenColumns = {5, 8};
    // A unit at position 0 or less ends the PIB tables, as the EC editor's loader table says: no
    // unit is configured there, and the rows after it are not read (the button panels skip such a
    // record and read on).
    pibStatusPage->endRecord = [pass = keyAbove(0, 0)](CNORGGWProperties* r) { return !pass(r); };
    pibPage = configPage(pibView, new ECPIBTableModel(this), new PIBTableItemDelegate(this), 7, {1});
    pibPage->readAbove = 15;
    pibPage->hiddenColumns = {1, 2, 3, 4, 5, 6};
    pibPage->resizeRows = true;
    pibPage->endRecord = [pass = keyAbove(0, 0)](CNORGGWProperties* r) { return !pass(r); };

    auto [btns, btnStatusView, btnView] = page(QStringLiteral("tabBtnPanels"), QStringLiteral("splitterBtnPanels"),
                                               QStringLiteral("tableBtnPanelsStatus"), QStringLiteral("tableBtnPanels"),
                                               {QStringLiteral("groupBox_5"), QStringLiteral("groupBox_6")}, nullptr);
    tabBtnPanels = btns;
    btnStatusPage = statePage(btnStatusView, new ECBtnStatusTableModel(this), new BtnStatusTableItemDelegate(this), 28,
                              {5, 6, 7, 8});
    btnStatusPage->readAbove = 8;
    btnStatusPage->skipRecord = [pass = keyAbove(0, 0)](CNORGGWProperties* r) { return !pass(r); };
    btnPage = configPage(btnView, new ECBtnTableModel(this), new BtnTableItemDelegate(this), 28, {2});
    btnPage->readAbove = 9;
    btnPage->hiddenColumns = {3};
    btnPage->editableColumns = {0, 1, 2};
    btnPage->skipRecord = [pass = keyAbove(0, 0)](CNORGGWProperties* r) { return !pass(r); };

    // Only the form's first page stays; connectToGateway composes the others.
    while (ui->tabs->count() > 1)
        ui->tabs->removeTab(1);
    connect(ui->tabs, &QTabWidget::currentChanged, this, &DiRuEditor::mainTabs_currentChanged);
}

void DiRuEditor::insertPages()
{
    const QSignalBlocker blocker(ui->tabs);
    while (ui->tabs->count() > 1)
        ui->tabs->removeTab(1);
    ui->tabs->addTab(tabLI, tr("Интерфейсы и каналы"));
    if (diRuShowTabPib)
        ui->tabs->addTab(tabPIBs, tr("Линейно-коммутационные интерфейсы"));
    if (diRuShowTabBtn)
        ui->tabs->addTab(tabBtnPanels, tr("Кнопочные панели"));
    ui->tabs->addTab(tabStandby, tr("Резервирование"));
}

QTableView* DiRuEditor::tableView(const QString& name) const
{
    return findChild<QTableView*>(name);
}

void DiRuEditor::mainTabs_currentChanged(int newTab)
{
    auto* tabWidget = qobject_cast<QTabWidget*>(sender());
    QWidget* page = tabWidget ? tabWidget->widget(newTab) : nullptr;
    if (!page || !setuper || !ui->treeView->isEnabled())
        return;
    const bool current = ui->cbRO->isChecked();
    const bool editable = ui->cbRW->isChecked();
    auto progress = [this](int value, int total) { showProgress(value, total); };
    ECSetuper* s = setuper;
    if (page == tabLI) {
        loadLineInterfaces();
        return;
    }
    if (page == tabStandby) {
        standbyStatusPage->load([s](int r) -> CNORGGWProperties* { return s->hspStatusTable->records.at(r); },
                                current, false, progress);
        standbyPage->load([s](int r) -> CNORGGWProperties* { return s->hspTable->records.at(r); }, current, editable,
                          progress);
    } else if (page == tabPIBs) {
        pibStatusPage->load([s](int r) -> CNORGGWProperties* { return s->pibStatusTable->records.at(r); }, current,
                            false, progress);
        if (pPIB->isVisible())
            pibPage->load([s](int r) -> CNORGGWProperties* { return s->pibTable->records.at(r); }, current, editable,
                          progress);
    } else if (page == tabBtnPanels) {
        btnStatusPage->load([s](int r) -> CNORGGWProperties* { return s->btnStatusTable->records.at(r); }, current,
                            false, progress);
        btnPage->load([s](int r) -> CNORGGWProperties* { return s->btnTable->records.at(r); }, current, editable,
                      progress);
    } else {
        return;
    }
    hideProgress();
}

void DiRuEditor::showProgress(int value, int total)
{
    GatewayEditorTree::showProgress(ui->pbReader, value, total);
}

void DiRuEditor::hideProgress()
{
    ui->pbReader->hide();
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
