/*
 * Edits one gateway element: its database fields through the shared frame, and the gateway's own
 * settings through a tree and a set of tabs. A change of mode or version leads to
 * connectToGateway, which drops the old connection, probes the gateway and rebuilds the tree;
 * values are read when a node is expanded or a tab is opened. Cell edits go to the gateway at
 * once, guarded by handleChanges, while the element's fields wait for OK. Channel and peer
 * registrations live in the database and are compared with the gateway's values to give each a
 * state of 0 (none), 1 (equal) or 2 (different). The tree is enabled only after a successful
 * probe, and the tab readers rely on that.
 */
#include "norggweditor.h"
#include "norggwtablepage.h"
#include "norggwtreepage.h"
#include "gwlinetablemodels.h"
#include "norggwlineinterfaces.h"
#include "norggwtablemodels.h"
#include "norggwtables.h"
#include "ui_norggweditor.h"

#include "appstate.h"
#include "cnorggwsetuper.h"
#include "csnmpvalue.h"
#include "elementeditorframe.h"
#include "gatewayeditortree.h"
#include "norggwconfigmodel.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <functional>

using namespace GatewayEditorTree;

namespace {

// The tree's rows are created with these texts and later recognised by comparing against them, so
// a label has to be translated here, in the same context, in both places. A row built with tr()
// could stop matching once a translation is loaded.
QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Accepts 0 to limit - 1 and leaves out untouched otherwise: with limit 4, "3" gives 3, while "4",
// "-1" and a text that is no number are refused. Callers use the result as an array index without
// a further test.
bool readIndex(const QString& text, int limit, int* out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n >= limit)
        return false;
    *out = n;
    return true;
}

} // namespace

NorgGwEditor::NorgGwEditor(int hostID, ZURVDatabase* db, qint16 elementTypeId, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::NorgGwEditor)
    , interfaceCount(norgGwInterfaceCount)
    , channelCount(norgGwChannelCount)
    , hostID(hostID)
    , db(db)
    , elementTypeId(elementTypeId)
{
    // The host id is also kept as a dynamic property, where it can be read through a plain QObject
    // pointer.
    setProperty("hostid", hostID);
    ui->setupUi(this);
    titleText = tr("Параметры ЖУЗ-А");
    if (elementTypeId == 12)
        titleText += tr(" ZUD");
    frame = new ElementEditorFrame(this, hostID, db,
                                   {nullptr, ui->edHostID, ui->edIPAddress, ui->edDescription, nullptr});
    frame->updateTitle(titleText, false);
    connect(ui->btOK, &QPushButton::clicked, this, &NorgGwEditor::intAccept);
    connect(ui->btCancel, &QPushButton::clicked, this, &NorgGwEditor::reject);
    // The minimum is taken from the form's designed size, so it has to be set before
    // restoreGeometry changes the width and height.
    setMinimumSize(width() + 100, height());
    frame->restoreGeometry();
    ui->pbReader->hide();
    ui->tabs->setCurrentIndex(0);
    frame->setUpFields();
    loadElement();

    treeModel = new NorgGwConfigModel(this);
    rootItem = new QStandardItem(QString());
    rootItem->setEditable(false);
    treeModel->appendRow(rootItem);
    ui->treeView->setModel(treeModel);
    ui->treeView->setItemDelegate(new NorgGwConfigItemDelegate(this));
    // The tree pages come first because they create tabRoutes and tabSignalling, and both builders
    // have to run before restoreSplitters, since the standby page's splitter does not exist until
    // then. insertVersionPages later needs the pages of both.
    buildTreePages();
    buildTablePages();
    frame->restoreSplitters();
    ui->treeView->setEnabled(false);
    ui->btApplyConfig->setEnabled(ui->treeView->isEnabled());
    ui->treeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->treeView->header()->setStretchLastSection(true);
    connect(treeModel, &QStandardItemModel::itemChanged, this, &NorgGwEditor::treeView_itemChanged);

    handleChanges = true;
    connect(ui->cbRO, &QCheckBox::toggled, this, &NorgGwEditor::setupMode_toggled);
    connect(ui->cbRW, &QCheckBox::toggled, this, &NorgGwEditor::setupMode_toggled);
    ui->pV1V2->hide();
    // Element type 3 starts as version 1, other types as version 2. The boxes are set before their
    // signals are connected, so this choice does not start a connection by itself.
    ui->cbV1->setChecked(elementTypeId == 3);
    ui->cbV2->setChecked(!ui->cbV1->isChecked());
    connect(ui->cbV1, &QCheckBox::toggled, this, &NorgGwEditor::setupVersion_toggled);
    connect(ui->cbV2, &QCheckBox::toggled, this, &NorgGwEditor::setupVersion_toggled);
    channelMenu = new QMenu(this);
    // The constructor returns before the gateway is contacted, so the dialog can appear first; a
    // gateway that answers slowly would otherwise hold it back.
    QTimer::singleShot(200, this, &NorgGwEditor::intStartupTimer);
}

// configChanged goes out however the dialog was closed, because gateway values may have been
// written even when it was cancelled. setuper may be null here, which delete accepts.
NorgGwEditor::~NorgGwEditor()
{
    emit configChanged(hostID, 2);
    delete ui;
    delete setuper;
}

// Both counts are set to their defaults before the database is asked, so a failed transaction, a
// failed query, an empty result or a null count leaves usable numbers behind.
void NorgGwEditor::loadElement()
{
    frame->load();
    frame->updateTitle(titleText, true);
    interfaceCount = norgGwInterfaceCount;
    channelCount = norgGwChannelCount;
    // The number of line interface modules fitted decides how many interfaces are shown.
    if (!db->dbBeginTransaction())
        return;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select first 1 same_type_count from sys_get_removables(?)"
                                                 " where re_type_id = 16"),
                                  QVariantList{hostID})) {
        // A count of 0 is not null and is taken as it stands, after which no line interface is
        // shown. Larger counts are limited to 4 where the interfaces are walked.
        if (q->next() && !q->record().value(QStringLiteral("same_type_count")).isNull())
            interfaceCount = q->record().value(QStringLiteral("same_type_count")).toInt();
        // The query object belongs to this method, and it is finished and deleted before the
        // commit so that no open statement is left in the transaction.
        q->finish();
        delete q;
    }
    db->dbCommit();
}

// The false lets an empty description pass. If a field is refused or a write fails, the frame has
// already shown the reason and the dialog stays open. Gateway parameters are not part of this
// step: treeView_itemChanged writes them as they are edited.
void NorgGwEditor::intAccept()
{
    if (frame->writeChanges(false))
        accept();
}

// Checking the box is what starts the first connection: its toggled signal leads through
// setupMode_toggled to connectToGateway, and so the editor opens in read-write mode.
void NorgGwEditor::intStartupTimer()
{
    ui->cbRW->setChecked(true);
}

void NorgGwEditor::IPAddress_editingFinished()
{
    connectToGateway();
}

void NorgGwEditor::on_btIPAddressCheck_clicked()
{
    connectToGateway();
}

// A switch of mode toggles two boxes, one off and one on. Only the one being checked reconnects,
// so the switch makes one attempt and not two.
void NorgGwEditor::setupMode_toggled(bool checked)
{
    if (checked)
        connectToGateway();
}

// The version decides both the tabs shown and the number given to the setuper, so a change needs a
// whole new connection.
void NorgGwEditor::setupVersion_toggled(bool checked)
{
    if (checked)
        connectToGateway();
}

// Each call starts from nothing: it disables the pages, removes the old tree and connection, and
// enables things again only once the probe succeeded. The rows and records of the earlier
// connection must not be used after it.
void NorgGwEditor::connectToGateway()
{
    // processEvents below can deliver another toggle or click and so enter this method again. If
    // this run is number 5 and a nested one made the counter 6, the comparison after processEvents
    // ends run 5 and leaves the newer tree and setuper alone.
    const int attempt = ++connection;
    ui->treeView->setEnabled(false);
    ui->btApplyConfig->setEnabled(false);
    // The pages are reset while the old setuper still exists, because the loaders they were given
    // reach their records through a plain pointer to it.
    for (NorgGwTablePage* page : {peersPage, filesPage, patternsPage, standbyPage})
        page->reset();
    routesRPage->reset();
    routesTPage->reset();
    for (const SignallingPage& signalling : signallingPages)
        signalling.tree->reset();
    insertVersionPages();
    // Tab 0 holds the configuration tree and is left out; the tree is switched off by itself
    // above.
    for (int i = 1; i < ui->tabs->count(); ++i)
        ui->tabs->widget(i)->setEnabled(false);
    // The former rootItem is destroyed in this call, so the member has to take the new row at
    // once.
    rootItem = GatewayEditorTree::showConnectingRow(treeModel, ui->treeView, ui->edIPAddress->text(), handleChanges);
    // The pointer is cleared before events are processed, because the handlers that may run there
    // test it for null to learn whether there is a connection.
    delete setuper;
    setuper = nullptr;
    QCoreApplication::processEvents();
    // A newer attempt ran meanwhile and built its own tree.
    if (attempt != connection)
        return;
    if (!ui->cbRO->isChecked() && !ui->cbRW->isChecked())
        return;
    // The registrations have to be loaded before buildConfigTree, which takes the channel names
    // from them.
    loadChannelResources();
    setuper = new CNorgGWSetuper(ui->edIPAddress->text(), ui->cbV1->isChecked() ? 1 : 2, this);
    const QString build = probeGateway();
    // The setuper is kept after a failed probe, so a non-null pointer alone does not mean the
    // gateway answered. That is why the tab readers and the apply button also test whether the
    // tree is enabled.
    if (build.isEmpty()) {
        rootItem->setText(tr("Шлюз по адресу %1 недоступен!").arg(ui->edIPAddress->text()));
        return;
    }
    for (int i = 1; i < ui->tabs->count(); ++i)
        ui->tabs->widget(i)->setEnabled(true);
    ui->treeView->setEnabled(true);
    ui->btApplyConfig->setEnabled(ui->cbRW->isChecked());
    rootItem->setText(ui->edIPAddress->text());
    buildConfigTree(build);
}

// Reads one version property as a reachability test and returns its text, which buildConfigTree
// searches for the board name. A failed read and an empty value look the same to the caller, and
// both count as unreachable.
QString NorgGwEditor::probeGateway()
{
    if (!setuper)
        return QString();
    CNORGGWProperty* build = setuper->versionInfo->property(2);
    if (!build || !setuper->versionInfo->read(build, true))
        return QString();
    return build->alternative()->value();
}

// Creates the table tabs once for the life of the dialog. They are hidden children of the dialog
// until insertVersionPages adds those the chosen version needs; the loaders are handed over later,
// in readTablePage, for the connection of that moment.
void NorgGwEditor::buildTablePages()
{
    auto tablePage = [this](const QString& name, const QString& viewName) {
        auto* page = new QWidget(this);
        page->setObjectName(name);
        page->hide();
        auto* layout = new QVBoxLayout(page);
        auto* view = new QTableView(page);
        view->setObjectName(viewName);
        GatewayEditorTree::setUpTableView(view, false);
        view->setEnabled(false);
        layout->addWidget(view);
        return std::make_pair(page, view);
    };
    auto [peers, peersView] = tablePage(QStringLiteral("tabVoipPeers"), QStringLiteral("tableVoipPeers"));
    peersView->setContextMenuPolicy(Qt::CustomContextMenu);
    tabVoipPeers = peers;
    peersPage = new NorgGwTablePage(peersView, new NorgGwPeerTableModel(this), new PeerTableItemDelegate(this), 256,
                                    {1, 4}, frame, handleChanges, this);
    peersPage->extraColumns = 1;
    tableVoipPeers = peersView;
    peersPage->refresh = [this] { loadPeerResources(); };
    // Column 6 holds the registration's name, which lives in the database and not in the gateway.
    // An edit there is stored through peerSync and reported as handled; edits in other columns
    // return false.
    peersPage->editHandler = [this](QStandardItem* item) {
        if (item->column() != 6)
            return false;
        peerSync();
        return true;
    };
    connect(peersView, &QWidget::customContextMenuRequested, this,
            &NorgGwEditor::tableVoipPeers_customContextMenuRequested);
    auto [files, filesView] = tablePage(QStringLiteral("tabFiles"), QStringLiteral("tableFiles"));
    tabFiles = files;
    filesPage = new NorgGwTablePage(filesView, new NorgGwFilesTableModel(this), new FilesTableItemDelegate(this), 256,
                                    {1}, frame, handleChanges, this);
    auto [patterns, patternsView] = tablePage(QStringLiteral("tabPatterns"), QStringLiteral("tablePatterns"));
    tabPatterns = patterns;
    patternsPage = new NorgGwTablePage(patternsView, new NorgGwPatternsTableModel(this),
                                       new PatternsTableItemDelegate(this), 256, {1}, frame, handleChanges, this);

    tabStandby = new QWidget(this);
    tabStandby->setObjectName(QStringLiteral("tabStandby"));
    tabStandby->hide();
    auto* standbyLayout = new QVBoxLayout(tabStandby);
    auto* splitter = new QSplitter(Qt::Vertical, tabStandby);
    splitter->setObjectName(QStringLiteral("splitterStandby"));
    standbyLayout->addWidget(splitter);
    auto group = [splitter](const QString& title, const QString& viewName) {
        auto* box = new QGroupBox(title, splitter);
        box->setFlat(true);
        box->setMinimumHeight(100);
        auto* layout = new QVBoxLayout(box);
        auto* view = new QTableView(box);
        view->setObjectName(viewName);
        // Of the two tables only the status one is set up without edit triggers, and the choice
        // hangs on the object name given below.
        GatewayEditorTree::setUpTableView(view, viewName == QLatin1String("tableStandbyStatus"));
        layout->addWidget(view);
        splitter->addWidget(box);
        return view;
    };
    QTableView* statusView = group(tr("Состояние"), QStringLiteral("tableStandbyStatus"));
    QTableView* standbyView = group(tr("Настройка"), QStringLiteral("tableStandby"));
    standbyView->setEnabled(false);
    initStandbyNames();
    standbyStatusPage = new NorgGwTablePage(statusView, new NorgGwStandbyStatusTableModel(this),
                                            new StandbyStatusTableItemDelegate(this), 64, {}, frame, handleChanges, this);
    standbyStatusPage->writable = false;
    standbyStatusPage->alwaysReload = true;
    // A state record whose second value reads "0" is an unused slot.
    standbyStatusPage->skipRecord = [this](CNORGGWProperties* record) {
        // The value tested has to come from the half that the current mode reads: alternative in
        // read-only mode, primary otherwise. A record without property 1 is kept.
        CNORGGWProperty* p = record->property(1);
        return p && (ui->cbRO->isChecked() ? p->alternative() : p->primary())->value() == QLatin1String("0");
    };
    initStandbyNames();
    standbyPage = new NorgGwTablePage(standbyView, new NorgGwStandbyTableModel(this),
                                      new StandbyTableItemDelegate(this), 64, {}, frame, handleChanges, this);
    connect(ui->tabs, &QTabWidget::currentChanged, this, &NorgGwEditor::mainTabs_currentChanged);
}

// Matches the database registrations to the table rows, using the row number as the peer number,
// and notes id and state on the first cell for the context menu. The id is -1 and the state 0 for
// a peer without a registration. A registered row needs its cells in columns 2 and 3 already
// present, as they are read without a test.
void NorgGwEditor::loadPeerResources()
{
    GwResourceRegistry::load(db, hostID, -1, peerRegistrations);
    auto* model = qobject_cast<QStandardItemModel*>(tableVoipPeers->model());
    // Column 6 is filled from the database here, and its edit handler would register the peer
    // again and come back to this method; the lowered flag marks these changes as not the
    // operator's.
    const bool saved = handleChanges;
    handleChanges = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem* first = model->item(r, 0);
        QStandardItem* name = model->item(r, 6);
        NorgGwResource* rec = peerRegistrations.find(r);
        if (rec) {
            // Column 2 is compared with turi and column 3 with ruri. Both have to agree for state
            // 1; a difference in either gives 2, which the menu receives as the row's state.
            const int state = model->item(r, 2)->text() == rec->turi && model->item(r, 3)->text() == rec->ruri ? 1 : 2;
            rec->state = state;
            first->setData(rec->resource_id, Qt::UserRole + 100);
            first->setData(state, Qt::UserRole + 9);
            if (name)
                name->setText(rec->resource_desc);
        } else {
            first->setData(-1, Qt::UserRole + 100);
            first->setData(0, Qt::UserRole + 9);
            if (name)
                name->setText(QString());
        }
    }
    handleChanges = saved;
}

// Stores the registration of the table's current row, not of a row passed in, so callers depend on
// the current index. Without a current row nothing happens.
void NorgGwEditor::peerCreateChannel()
{
    const QModelIndex current = tableVoipPeers->currentIndex();
    if (!current.isValid())
        return;
    const QAbstractItemModel* model = tableVoipPeers->model();
    auto cell = [model, row = current.row()](int c) { return model->index(row, c).data(Qt::EditRole).toString(); };
    const int peer = cell(0).toInt();
    // A blank name is replaced by one made from host and peer: host 17 and peer 3 give
    // "PEER.17.3". A name that is not blank is stored as typed, including spaces around it.
    const QString name = cell(6).trimmed().isEmpty() ? QStringLiteral("PEER.%1.%2").arg(hostID).arg(peer) : cell(6);
    const NorgGwResource* rec = peerRegistrations.find(peer);
    // A known registration passes its id, a new one a null integer. The -1 stands where the line
    // interfaces pass their number, matching the -1 used when the peers are loaded. ruri comes
    // from column 3 and turi from column 2, the same pairing loadPeerResources compares.
    const int result = GwResourceRegistry::add(db, rec ? QVariant(rec->resource_id) : QVariant(QVariant::Int), hostID,
                                               -1, peer, 1, cell(3), cell(2), name);
    // The reload runs whether or not the registration succeeded, so the table shows what the
    // database holds before the error box opens. rec must not be used after this line, as it came
    // from the collection being loaded again.
    loadPeerResources();
    if (result == -1)
        frame->showError(tr("Ошибка регистрации канала!"));
}

void NorgGwEditor::peerSync()
{
    peerCreateChannel();
    emit gwResourceChanged();
}

// The first pass stores the registration, and the pass inside peerSync then finds it by peer
// number and passes its id.
void NorgGwEditor::peerRegister()
{
    peerCreateChannel();
    peerSync();
    emit gwResourceChanged();
}

// Does nothing for a peer without a registration. The id is read from rec before loadPeerResources
// loads the collection again.
void NorgGwEditor::peerUnregister()
{
    const QModelIndex current = tableVoipPeers->currentIndex();
    if (!current.isValid())
        return;
    const int peer = tableVoipPeers->model()->index(current.row(), 0).data(Qt::EditRole).toInt();
    const NorgGwResource* rec = peerRegistrations.find(peer);
    if (!rec)
        return;
    GwResourceRegistry::remove(db, rec->resource_id);
    loadPeerResources();
    emit gwResourceChanged();
}

void NorgGwEditor::tableVoipPeers_customContextMenuRequested(const QPoint& pos)
{
    // Registrations are compared with and taken from the new values, so the menu is offered only
    // outside read-only mode.
    if (ui->cbRO->isChecked())
        return;
    const QModelIndex index = tableVoipPeers->indexAt(pos);
    if (!index.isValid())
        return;
    // The state was put on the first cell by loadPeerResources, so the row's column 0 is read
    // whichever column was clicked.
    const int state = tableVoipPeers->model()->index(index.row(), 0).data(Qt::UserRole + 9).toInt();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    GwResourceRegistry::fillMenu(
        menu, state, false, [this] { peerRegister(); }, [this] { peerSync(); }, [this] { peerUnregister(); });
    // An empty menu is not shown and so has no close event that would delete it; it is deleted by
    // hand. A shown one goes away through WA_DeleteOnClose, which suits popup() because that call
    // returns at once.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(tableVoipPeers->viewport()->mapToGlobal(pos));
}

// Rebuilds the tabs behind the configuration tab for the chosen version. removeTab takes a page
// out without deleting it, so the same page objects go in and out on each connection. Version 1
// gets the standby tab, with routes and signalling only if norgGwShowGgs is set; version 2 gets
// peers, patterns, files and signalling.
void NorgGwEditor::insertVersionPages()
{
    // Adding and removing tabs can change the current tab, and the handler would then try to read
    // a page in the middle of the rebuild.
    disconnect(ui->tabs, &QTabWidget::currentChanged, this, &NorgGwEditor::mainTabs_currentChanged);
    while (ui->tabs->count() > 1)
        ui->tabs->removeTab(1);
    if (ui->cbV1->isChecked()) {
        if (norgGwShowGgs) {
            ui->tabs->addTab(tabRoutes, tr("Внутренние таблицы маршрутизации"));
            ui->tabs->addTab(tabSignalling, tr("Параметры сигнализаций"));
        }
        ui->tabs->addTab(tabStandby, tr("Резервирование"));
    } else {
        ui->tabs->addTab(tabVoipPeers, tr("VoIP пиры"));
        ui->tabs->addTab(tabPatterns, tr("Паттерны"));
        ui->tabs->addTab(tabFiles, tr("Файлы"));
        ui->tabs->addTab(tabSignalling, tr("Параметры сигнализаций"));
    }
    connect(ui->tabs, &QTabWidget::currentChanged, this, &NorgGwEditor::mainTabs_currentChanged);
}

// Pages are found by object name, so this works for one that is not in the tab bar at present; an
// unknown name gives null.
QWidget* NorgGwEditor::tablePage(const QString& name) const
{
    return findChild<QWidget*>(name);
}

QTableView* NorgGwEditor::tableView(const QString& name) const
{
    return findChild<QTableView*>(name);
}

// Serves both the main tab widget and the inner one of the signalling page, and tells them apart
// by sender(). It therefore has to be reached through a signal: in a direct call sender() may be
// null or some other object. An index of -1, sent when no tab is left, gives no page and ends
// here.
void NorgGwEditor::mainTabs_currentChanged(int newTab)
{
    auto* tabWidget = qobject_cast<QTabWidget*>(sender());
    if (!tabWidget)
        return;
    QWidget* page = tabWidget->widget(newTab);
    if (!page)
        return;
    // The inner widget's signal is raised instead of calling this slot, because in a direct call
    // sender() would still be the outer widget and the index would be looked up there.
    if (page == tabSignalling) {
        // Comes back here from the inner tab widget, so its current sub-page gets loaded.
        QMetaObject::invokeMethod(tabsSignallings, "currentChanged", Qt::QueuedConnection,
                                  Q_ARG(int, tabsSignallings->currentIndex()));
        return;
    }
    if (page == tabRoutes) {
        readRoutesTab();
        return;
    }
    for (const SignallingPage& signalling : signallingPages) {
        if (signalling.page == page) {
            readSignallingTab(signalling);
            return;
        }
    }
    readTablePage(page);
}

// Reads the records of one table tab and shows progress meanwhile. The guard needs both a setuper
// and an enabled tree, since the setuper also exists after a failed probe. A page that is none of
// the four is left without touching the progress bar.
void NorgGwEditor::readTablePage(QWidget* page)
{
    if (!setuper || !ui->treeView->isEnabled())
        return;
    const bool current = ui->cbRO->isChecked();
    const bool editable = ui->cbRW->isChecked();
    auto progress = [this](int value, int total) { showProgress(value, total); };
    // The loaders capture the pointer itself and not the member. They fit this connection only,
    // which is why connectToGateway resets the pages before it deletes the setuper.
    CNorgGWSetuper* s = setuper;
    if (page == tabVoipPeers) {
        peersPage->load([s](int r) -> CNORGGWProperties* { return s->voipPeersTable->records.at(r); }, current,
                        editable, progress);
    } else if (page == tabFiles) {
        filesPage->load([s](int r) -> CNORGGWProperties* { return s->soundFilesTable->records.at(r); }, current,
                        editable, progress);
    } else if (page == tabPatterns) {
        patternsPage->load([s](int r) -> CNORGGWProperties* { return s->patternsTable->records.at(r); }, current,
                           editable, progress);
    } else if (page == tabStandby) {
        // One tab holds two tables. The status table is loaded with editing off in both modes,
        // while the settings below it follow the read-write box.
        standbyStatusPage->load([s](int r) -> CNORGGWProperties* { return s->standbyStatusTable->records.at(r); },
                                current, false, progress);
        standbyPage->load([s](int r) -> CNORGGWProperties* { return s->standbyTable->records.at(r); }, current,
                          editable, progress);
    } else {
        return;
    }
    hideProgress();
}

// Creates the route and signalling trees without contacting the gateway. The tables are chosen
// here, but the interfaces and rows are added by readRoutesTab and readSignallingTab once their
// tab is opened.
void NorgGwEditor::buildTreePages()
{
    auto treeView = [](QWidget* parent, const QString& name) {
        auto* view = new QTreeView(parent);
        view->setObjectName(name);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setUniformRowHeights(true);
        view->setEnabled(false);
        return view;
    };
    // Every list read goes through the network group of the current connection.
    auto reader = [this](const QList<CNORGGWProperty*>& properties, bool current) {
        // The member is looked up at each read and not captured by value, because this function
        // lives as long as the dialog while the setuper is replaced on each connection. Without a
        // connection the read is skipped.
        if (setuper)
            setuper->networks->readList(properties, current);
    };

    tabRoutes = new QWidget(this);
    tabRoutes->setObjectName(QStringLiteral("tabRoutes"));
    tabRoutes->hide();
    auto* routesLayout = new QVBoxLayout(tabRoutes);
    auto routesGroup = [&](const QString& title, const QString& name) {
        auto* box = new QGroupBox(title, tabRoutes);
        box->setFlat(true);
        auto* layout = new QVBoxLayout(box);
        QTreeView* view = treeView(box, name);
        layout->addWidget(view);
        routesLayout->addWidget(box);
        auto* page = new NorgGwTreePage(view, new NorgGwURITableModel(this), new URITableItemDelegate(this), 32, {0},
                                        frame, handleChanges, this);
        page->readList = reader;
        page->afterRead = [view] {
            view->resizeColumnToContents(0);
            view->resizeColumnToContents(1);
        };
        return page;
    };
    routesRPage = routesGroup(tr("Прием"), QStringLiteral("treeRoutesR"));
    routesTPage = routesGroup(tr("Передача"), QStringLiteral("treeRoutesT"));

    tabSignalling = new QWidget(this);
    tabSignalling->setObjectName(QStringLiteral("tabSignalling"));
    tabSignalling->hide();
    auto* signallingLayout = new QVBoxLayout(tabSignalling);
    tabsSignallings = new QTabWidget(tabSignalling);
    tabsSignallings->setObjectName(QStringLiteral("tabs_Signallings"));
    signallingLayout->addWidget(tabsSignallings);
    using RecordOf = CNORGGWProperties* (*)(CNORGGWLineInterface*, int);
    // Builds one inner tab. What sets the five apart is the model, the delegate and the record
    // function, which picks the table of a line interface; a plain function pointer is enough,
    // since those lambdas capture nothing.
    auto signalling = [&](const QString& pageName, const QString& title, const QString& viewName, GwTableModel* model,
                          QStyledItemDelegate* delegate, RecordOf record) {
        auto* page = new QWidget(tabsSignallings);
        page->setObjectName(pageName);
        auto* layout = new QVBoxLayout(page);
        QTreeView* view = treeView(page, viewName);
        view->header()->setMinimumSectionSize(200);
        view->header()->setDefaultSectionSize(200);
        layout->addWidget(view);
        tabsSignallings->addTab(page, title);
        auto* treePage = new NorgGwTreePage(view, model, delegate, 8, {}, frame, handleChanges, this);
        treePage->readList = reader;
        signallingPages.append({page, treePage, record});
    };
    signalling(QStringLiteral("tabIVA"), tr("ИВА"), QStringLiteral("treeIVA"), new NorgGwIVATableModel(this),
               new IVATableItemDelegate(this),
               [](CNORGGWLineInterface* li, int row) -> CNORGGWProperties* { return li->ivaTable->records.at(row); });
    signalling(QStringLiteral("tabDTMF"), tr("DTMF"), QStringLiteral("treeDTMF"), new NorgGwDTMFTableModel(this),
               new DTMFTableItemDelegate(this),
               [](CNORGGWLineInterface* li, int row) -> CNORGGWProperties* { return li->dtmfTable->records.at(row); });
    signalling(QStringLiteral("tabMB"), tr("МБ"), QStringLiteral("treeMB"), new NorgGwMBTableModel(this),
               new MBTableItemDelegate(this),
               [](CNORGGWLineInterface* li, int row) -> CNORGGWProperties* { return li->mbTable->records.at(row); });
    signalling(QStringLiteral("tabFXO"), tr("FXO"), QStringLiteral("treeFXO"), new NorgGwFXOTableModel(this),
               new FXOTableItemDelegate(this),
               [](CNORGGWLineInterface* li, int row) -> CNORGGWProperties* { return li->fxoTable->records.at(row); });
    signalling(QStringLiteral("tabFXS"), tr("FXS"), QStringLiteral("treeFXS"), new NorgGwFXSTableModel(this),
               new FXSTableItemDelegate(this),
               [](CNORGGWLineInterface* li, int row) -> CNORGGWProperties* { return li->fxsTable->records.at(row); });
    // Connected after the tabs were added, because adding the first one makes it current and would
    // call the handler during construction.
    connect(tabsSignallings, &QTabWidget::currentChanged, this, &NorgGwEditor::mainTabs_currentChanged);
}

// The two route trees are filled together, so the loaded state of the receive page speaks for
// both.
void NorgGwEditor::readRoutesTab()
{
    if (!setuper || !ui->treeView->isEnabled() || routesRPage->isLoaded())
        return;
    routesRPage->clear();
    routesTPage->clear();
    // Routes are read for version 1 only; with version 2 both trees stay empty.
    if (!ui->cbV1->isChecked())
        return;
    CNorgGWSetuper* s = setuper;
    const bool current = ui->cbRO->isChecked();
    const bool editable = ui->cbRW->isChecked();
    for (int t = 0; t < 2; ++t) {
        NorgGwTreePage* page = t == 0 ? routesRPage : routesTPage;
        page->start(
            [s, t](int iface, int row) -> CNORGGWProperties* {
                // t is 0 for the receive tree and 1 for the transmit tree and picks the URI table
                // of the interface. An interface number outside 0 to 3 gives null instead of an
                // access past the array.
                CNORGGWLineInterface* li = iface >= 0 && iface < 4 ? s->lineInterfaces->interfaces[iface] : nullptr;
                return li ? li->uriTables[t]->records.at(row) : nullptr;
            },
            current, editable);
    }
    // With 2 interfaces fitted, i = 0 and 1 add their 32 rows each, and i = 2 moves the bar to 3
    // of 5 and leaves the loop. The bar is hidden later, by treeRoutesExpandAll.
    for (int i = 0; i < 4; ++i) {
        showProgress(i, 4);
        if (i >= interfaceCount)
            break;
        routesRPage->addInterface(i, 32);
        routesTPage->addInterface(i, 32);
    }
    routesRPage->setDelegateEditable(editable);
    routesTPage->setDelegateEditable(editable);
    // The progress bar stays until the nodes were read.
    QTimer::singleShot(200, this, &NorgGwEditor::treeRoutesExpandAll);
}

// Runs from the timer set in readRoutesTab, so the nodes can be drawn before expanding them starts
// the longer reads.
void NorgGwEditor::treeRoutesExpandAll()
{
    routesRPage->expandAll();
    routesTPage->expandAll();
    hideProgress();
}

void NorgGwEditor::readSignallingTab(const SignallingPage& signalling)
{
    NorgGwTreePage* page = signalling.tree;
    if (!setuper || !ui->treeView->isEnabled() || page->isLoaded())
        return;
    CNorgGWSetuper* s = setuper;
    // The function pointer is copied because the loader is kept by the page and may outlive this
    // call, while signalling is only a reference.
    auto record = signalling.record;
    page->start(
        [s, record](int iface, int row) -> CNORGGWProperties* {
            CNORGGWLineInterface* li = iface >= 0 && iface < 4 ? s->lineInterfaces->interfaces[iface] : nullptr;
            return li ? record(li, row) : nullptr;
        },
        ui->cbRO->isChecked(), ui->cbRW->isChecked());
    QList<QStandardItem*> nodes;
    for (int i = 0; i < 4; ++i) {
        showProgress(i, 4);
        if (i >= interfaceCount)
            break;
        // The channel count is held between 0 and 8: 12 would give 8 rows and -1 none.
        nodes << page->addInterface(i, qBound(0, channelCount, 8));
    }
    page->setDelegateEditable(ui->cbRW->isChecked());
    // The nodes are expanded after the delegate got its mode and all interfaces were added, with
    // the progress bar still showing.
    for (QStandardItem* node : nodes)
        page->view()->expand(node->index());
    hideProgress();
}

void NorgGwEditor::showProgress(int value, int total)
{
    GatewayEditorTree::showProgress(ui->pbReader, value, total);
}

void NorgGwEditor::hideProgress()
{
    ui->pbReader->hide();
}

// Builds the rows under rootItem, which connectToGateway must have just created, for the connected
// gateway. The value cells hold only property indexes at this point; the values arrive when
// on_treeView_expanded runs for a group. The texts and the nesting matter, because the handlers
// find their way back to a property group by them.
void NorgGwEditor::buildConfigTree(const QString& build)
{
    handleChanges = false;
    QStandardItem* vm = groupRow(rootItem, qtr("Состояние ВМ"));
    for (int i = 0; i < setuper->versionInfo->count(); ++i)
        propertyRow(vm, setuper->versionInfo, i, RowClass::State);
    QStandardItem* eth = groupRow(rootItem, qtr("Состояние сетевых интерфейсов"));
    // On a BF609 build the last digit of an interface property's name decides its row: a name
    // ending in 1, or without a digit, is kept, one ending in 2 is shown as can0, and one ending
    // in 3 or more is left out. Row and property index then differ, which is why the cell stores
    // the index.
    const bool bf609 = build.contains(QLatin1String("BF609"));
    for (int i = 0; i < setuper->ethernet->count(); ++i) {
        QString shown;
        if (bf609) {
            const QString name = setuper->ethernet->property(i)->name();
            const QChar last = name.isEmpty() ? QChar() : name.at(name.size() - 1);
            const int number = last.isDigit() ? last.digitValue() : 0;
            if (number > 2)
                continue;
            if (number == 2)
                shown = QStringLiteral("can0");
        }
        propertyRow(eth, setuper->ethernet, i, RowClass::State, shown);
    }
    QStandardItem* globals = groupRow(rootItem, qtr("Основные параметры"));
    QStandardItem* interfaces = groupRow(rootItem, qtr("Интерфейсы"));
    for (int i = 0; i < setuper->globals->count(); ++i)
        propertyRow(globals, setuper->globals, i, RowClass::Parameter);
    QStandardItem* networks = groupRow(globals, qtr("Сетевые параметры"));
    for (int i = 0; i < setuper->networks->count(); ++i)
        propertyRow(networks, setuper->networks, i, RowClass::Parameter);
    // On a BF527 build the channel pattern rows are created like the others and hidden in the view
    // later. They stay in the model, so reading a channel still fills them.
    const bool bf527 = build.contains(QLatin1String("BF527"));
    QList<QStandardItem*> hidden;
    // The second limit protects the fixed set of 4 interfaces when the database reports more
    // modules; a count of 6 still gives rows 0 to 3.
    for (int n = 0; n < interfaceCount && n < 4; ++n) {
        CNORGGWLineInterface* li = setuper->lineInterfaces->interfaces[n];
        QStandardItem* liRow = groupRow(interfaces, QString::number(n));
        for (int i = 0; i < li->desc->count(); ++i)
            propertyRow(liRow, li->desc, i, RowClass::Description);
        QStandardItem* status = groupRow(liRow, qtr("Состояние ЛИ"));
        for (int i = 0; i < li->status->count(); ++i)
            propertyRow(status, li->status, i, RowClass::State);
        QStandardItem* channels = groupRow(liRow, qtr("Каналы"));
        for (int c = 0; c < channelCount && c < 8; ++c) {
            auto* number = new QStandardItem(QString::number(c));
            number->setEditable(false);
            const NorgGwResource* rec = lineRegistrations[n].find(c);
            // The name cell shows one of three texts: a note that the channel is not used, a
            // request to enter a name when the registration has none, or the registered name.
            auto* name = new QStandardItem(!rec ? qtr("<не используется>")
                                                : rec->resource_desc.isEmpty()
                                                    ? qtr("Введите название канала или удалите его регистрацию в системе")
                                                    : rec->resource_desc);
            channels->appendRow({number, name});
            for (int i = 0; i < li->channels[c]->count(); ++i) {
                // The parameters hang below the number cell. on_treeView_expanded and
                // treeView_itemChanged read that number, so its text has to stay the bare channel
                // index.
                QStandardItem* row = propertyRow(number, li->channels[c], i, RowClass::Parameter);
                if (bf527 && li->channels[c]->property(i)->name() == qtr("Паттерн канала"))
                    hidden << row;
            }
        }
    }
    handleChanges = true;
    // Group rows span both columns.
    std::function<void(QStandardItem*)> span = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem* child = parent->child(r, 0);
            // A row without a second cell is a group heading. Value rows and channel rows have one
            // and keep their columns.
            if (!parent->child(r, 1) && child->parent() != nullptr)
                ui->treeView->setFirstColumnSpanned(r, parent->index(), true);
            span(child);
        }
    };
    span(rootItem);
    // Hiding and spanning are view settings addressed by model index, so they wait until the rows
    // are attached to the model.
    for (QStandardItem* row : qAsConst(hidden))
        ui->treeView->setRowHidden(row->row(), row->parent()->index(), true);
    // Expanding also triggers the first reads: on_treeView_expanded fills the main and the network
    // parameters here. The root and the interface list match no property group, so opening them
    // reads nothing.
    ui->treeView->expand(rootItem->index());
    ui->treeView->expand(globals->index());
    ui->treeView->expand(interfaces->index());
    ui->treeView->expand(networks->index());
    ui->treeView->resizeColumnToContents(0);
    ui->treeView->header()->setStretchLastSection(false);
    ui->treeView->header()->setStretchLastSection(true);
}

// Read-only mode shows the current values and leaves the cells locked; read-write mode shows the
// new values and opens those that may be typed into.
void NorgGwEditor::fillGroupValues(QStandardItem* parent, CNORGGWProperties* group)
{
    GatewayEditorTree::fillGroupValues(parent, group, ui->cbRO->isChecked(), ui->cbRW->isChecked(), handleChanges);
}

// Reads a group's values when its node is opened, on each opening anew. The group is found from
// the row's text and its parent's: "2" below the interface list means the description of interface
// 2, while "2" below a channel list matches nothing, because channels are read together when the
// list itself opens.
void NorgGwEditor::on_treeView_expanded(const QModelIndex& index)
{
    if (!setuper)
        return;
    QStandardItem* item = treeModel->itemFromIndex(index);
    if (!item)
        return;
    const QString text = item->text();
    QStandardItem* parent = item->parent();
    const QString parentText = parent ? parent->text() : QString();
    CNORGGWProperties* group = nullptr;
    int n = 0;
    if (text == qtr("Состояние ВМ"))
        group = setuper->versionInfo;
    else if (text == qtr("Состояние сетевых интерфейсов"))
        group = setuper->ethernet;
    else if (text == qtr("Основные параметры"))
        group = setuper->globals;
    else if (text == qtr("Сетевые параметры"))
        group = setuper->networks;
    else if (parentText == qtr("Интерфейсы") && readIndex(text, 4, &n))
        group = setuper->lineInterfaces->interfaces[n]->desc;
    else if (text == qtr("Состояние ЛИ") && readIndex(parentText, 4, &n))
        group = setuper->lineInterfaces->interfaces[n]->status;

    // The URIs of each channel are filled first and compared afterwards, since
    // refreshChannelStates reads the cells and not the gateway. The interface type it also needs
    // was filled when the interface row above was expanded.
    if (text == qtr("Каналы")) {
        if (readIndex(parentText, 4, &n)) {
            for (int r = 0; item->child(r, 0); ++r) {
                int c = 0;
                if (readIndex(item->child(r, 0)->text(), 8, &c))
                    fillGroupValues(item->child(r, 0), setuper->lineInterfaces->interfaces[n]->channels[c]);
            }
        }
        refreshChannelStates(index);
    } else if (group) {
        fillGroupValues(item, group);
    }
    ui->treeView->resizeColumnToContents(0);
    ui->treeView->setColumnWidth(1, 50);
    ui->treeView->header()->setStretchLastSection(true);
    ui->treeView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Returns the value beside the first row with this name. An invalid QVariant means the row or its
// value cell is missing, which callers can tell apart from an empty text.
QVariant NorgGwEditor::findChildValue(QStandardItem* parent, const QString& text) const
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* name = parent->child(r, 0);
        if (name && name->text() == text) {
            QStandardItem* value = parent->child(r, 1);
            return value ? value->data(Qt::EditRole) : QVariant();
        }
    }
    return QVariant();
}

// Compares each channel's cells with its registration and sets icon, state and flags to match. It
// works on what the tree holds, so the cells have to be filled beforehand.
void NorgGwEditor::refreshChannelStates(const QModelIndex& index)
{
    QStandardItem* channels = treeModel->itemFromIndex(index);
    if (!channels || !channels->parent())
        return;
    int n = 0;
    if (!readIndex(channels->parent()->text(), 4, &n))
        return;
    // setIcon and setFlags report item changes too, so the flag is lowered for the whole loop and
    // then put back to its former value.
    const bool saved = handleChanges;
    handleChanges = false;
    QStandardItem* li = channels->parent();
    for (int i = 0; channels->child(i, 0); ++i) {
        const QVariant type = findChildValue(li, qtr("Тип линейного интерфейса"));
        if (!type.isValid())
            continue;
        QStandardItem* number = channels->child(i, 0);
        if (NorgGwResource* rec = lineRegistrations[n].find(i)) {
            const QVariant ruri = findChildValue(number, qtr("URI сетевой передачи"));
            const QVariant turi = findChildValue(number, qtr("URI сетевого приема"));
            if (!ruri.isValid() || !turi.isValid())
                continue;
            const QString name = channels->child(i, 1) ? channels->child(i, 1)->text() : QString();
            // URIs, name and interface type all have to agree for state 1. If only the name was
            // edited, the state becomes 2 and the warning icon appears until the channel is
            // synchronised.
            const bool equal = rec->ruri == ruri.toString() && rec->turi == turi.toString()
                && rec->resource_desc == name && rec->li_type == type.toInt();
            rec->state = equal ? 1 : 2;
            number->setIcon(QIcon(equal ? QStringLiteral(":/images/log/success.png")
                                        : QStringLiteral(":/images/log/warning.png")));
        } else {
            number->setIcon(QIcon(QStringLiteral(":/images/select.png")));
        }
        // The type value also serves as the number of usable channels: type 4 leaves numbers 0 to
        // 3 selectable and turns 4 to 7 off. With norgGwShowRadioChan2 set, the limit does not
        // apply.
        number->setFlags(norgGwShowRadioChan2 || i < type.toInt() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                                                    : Qt::NoItemFlags);
    }
    handleChanges = saved;
}

// Sends an operator's edit to the property group its row belongs to. Changes made by code are kept
// out by handleChanges, and column 0 is ignored because it holds names and numbers. An edit below
// a text not handled here, such as a state group, writes nothing.
void NorgGwEditor::treeView_itemChanged(QStandardItem* item)
{
    if (!setuper || !handleChanges || item->column() != 1)
        return;
    QStandardItem* parent = item->parent();
    if (!parent)
        return;
    const QString text = parent->text();
    if (text == qtr("Основные параметры")) {
        writeProperty(setuper->globals, item, frame, handleChanges);
        return;
    }
    if (text == qtr("Сетевые параметры")) {
        writeProperty(setuper->networks, item, frame, handleChanges);
        return;
    }
    QStandardItem* grand = parent->parent();
    bool isNumber = false;
    // A numbered parent may be an interface or a channel, and the row above it decides. A cell
    // below "3" in the interface list belongs to the description of interface 3; below "3" in the
    // channel list of interface 1 it belongs to channel 3 of interface 1.
    const int m = text.toInt(&isNumber);
    if (isNumber && grand) {
        int n = 0;
        if (grand->text() == qtr("Интерфейсы") && m >= 0 && m < 4) {
            writeProperty(setuper->lineInterfaces->interfaces[m]->desc, item, frame, handleChanges);
            // The edit may have changed the interface type, which is part of the comparison and
            // limits the usable channels, so the channel list below is checked again.
            for (int r = 0; parent->child(r, 0); ++r)
                if (parent->child(r, 0)->text() == qtr("Каналы"))
                    refreshChannelStates(parent->child(r, 0)->index());
        } else if (grand->text() == qtr("Каналы") && grand->parent() && readIndex(grand->parent()->text(), 4, &n)
                   && m >= 0 && m < 8) {
            writeProperty(setuper->lineInterfaces->interfaces[n]->channels[m], item, frame, handleChanges);
            // Runs after the write, so a refused URI has already been replaced by the gateway's
            // value when the channel is compared.
            refreshChannelStates(grand->index());
        }
        return;
    }
    // The edited cell is a channel's name. It is only compared here; it reaches the database when
    // the channel is registered or synchronised.
    if (text == qtr("Каналы"))
        refreshChannelStates(parent->index());
}

void NorgGwEditor::on_treeView_doubleClicked(const QModelIndex& index)
{
    // A double click in column 0 asks for column -1, which is no valid index, so only value cells
    // get past this test.
    const QModelIndex nameIndex = index.sibling(index.row(), index.column() - 1);
    if (!nameIndex.isValid() || !treeModel->itemFromIndex(nameIndex))
        return;
    const QString name = treeModel->itemFromIndex(nameIndex)->text();
    QStandardItem* item = treeModel->itemFromIndex(index);
    // Kind 4 marks a pattern cell, which takes its value from a file instead of typed text.
    if (!item || item->data(HelpKindRole).toInt() != 4)
        return;
    const QString filter = name == tr("Паттерн канала") ? tr("Файлы паттернов (*.pattern2);;Все файлы (*.*)")
                                                        : tr("Файлы паттернов (*.pattern);;Все файлы (*.*)");
    const QByteArray bytes = GatewayEditorTree::choosePatternFile(this, filter);
    if (bytes.isEmpty())
        return;
    // Setting the cell is enough to send the pattern: the change passes through
    // treeView_itemChanged like a typed value.
    item->setData(NorgGwConfigModel::patternText(bytes), Qt::EditRole);
}

// A failed trigger write has already been shown by writeTrigger, so the method only has to stop
// before the signals.
void NorgGwEditor::on_btApplyConfig_clicked()
{
    if (!setuper || !ui->treeView->isEnabled())
        return;
    // The event log records the apply only when the gateway took the trigger.
    if (!writeTrigger(setuper->restarter, frame, tr("Не удалось применить конфигурацию: %1")))
        return;
    emit monitoringConfigApply(hostID);
    emit monitoringHostRestart(hostID);
}

// Pointers taken from find() before this call must not be used after it, as the registrations are
// loaded again; refreshChannelStates then looks them up anew.
void NorgGwEditor::loadChannelResources()
{
    // Records start as different (2) until they are compared with the gateway.
    GwResourceRegistry::loadLines(db, hostID, lineRegistrations);
}

// Gives the channel list only when the current cell is directly below it, in either column. A
// parameter row of a channel lies one level deeper and gives null.
QStandardItem* NorgGwEditor::currentChannelsNode() const
{
    const QModelIndex index = ui->treeView->currentIndex();
    QStandardItem* item = index.isValid() ? treeModel->itemFromIndex(index) : nullptr;
    if (!item || !item->parent() || item->parent()->text() != qtr("Каналы"))
        return nullptr;
    return item->parent();
}

// The channel number is read from the current cell's own text, so the number cell has to be
// current; a name that is no number gives false. n and c are changed even then, and their range is
// not checked, so callers test n before indexing with it.
bool NorgGwEditor::currentChannel(int& n, int& c) const
{
    QStandardItem* channels = currentChannelsNode();
    if (!channels || !channels->parent())
        return false;
    bool okN = false;
    bool okC = false;
    n = channels->parent()->text().toInt(&okN);
    c = treeModel->itemFromIndex(ui->treeView->currentIndex())->text().toInt(&okC);
    return okN && okC;
}

// Gathers what a registration stores from the tree's cells. ruri receives the transmit URI and
// turi the receive URI. On false some outputs may already be set and must not be used.
bool NorgGwEditor::currentChannelParameters(int& n, int& type, int& c, QString& ruri, QString& turi,
                                            QString& name) const
{
    if (!currentChannel(n, c) || n < 0 || n > 3)
        return false;
    QStandardItem* channels = currentChannelsNode();
    bool ok = false;
    const QVariant typeValue = findChildValue(channels->parent(), qtr("Тип линейного интерфейса"));
    type = typeValue.toInt(&ok);
    if (!typeValue.isValid() || !ok)
        return false;
    // The channel number serves as the row number, which holds because buildConfigTree adds the
    // channels from 0 upwards without gaps. A number past the last row gives null and ends in
    // false.
    QStandardItem* number = channels->child(c, 0);
    QStandardItem* nameCell = channels->child(c, 1);
    if (!number || !nameCell)
        return false;
    name = nameCell->text();
    const QVariant tx = findChildValue(number, qtr("URI сетевой передачи"));
    const QVariant rx = findChildValue(number, qtr("URI сетевого приема"));
    if (!tx.isValid() || !rx.isValid())
        return false;
    ruri = tx.toString();
    turi = rx.toString();
    return true;
}

// Adds or updates the registration of the current channel, passing the known id or a null integer
// for a new one. The reload and the comparison follow on failure too, so the icons show the stored
// state before the error box opens. channels stays valid throughout, as only the registrations are
// reloaded and not the tree.
void NorgGwEditor::IntAddChannel()
{
    int n = 0, type = 0, c = 0;
    QString transmit, receive, name;
    if (!currentChannelParameters(n, type, c, transmit, receive, name))
        return;
    QStandardItem* channels = currentChannelsNode();
    const NorgGwResource* rec = lineRegistrations[n].find(c);
    const int result = GwResourceRegistry::add(db, rec ? QVariant(rec->resource_id) : QVariant(QVariant::Int), hostID,
                                               n, c, type, transmit, receive, name);
    loadChannelResources();
    refreshChannelStates(channels->index());
    if (result == -1)
        frame->showError(tr("Ошибка регистрации канала!"));
}

// The second pass, through SyncChannel, finds the registration that the first one stored and
// passes its id.
void NorgGwEditor::RegisterChannel()
{
    IntAddChannel();
    SyncChannel();
    emit gwResourceChanged();
}

void NorgGwEditor::SyncChannel()
{
    IntAddChannel();
    emit gwResourceChanged();
}

void NorgGwEditor::UnuseChannel()
{
    int n = 0, c = 0;
    // The range test has to come before lineRegistrations is indexed, because currentChannel only
    // makes sure that n is a number.
    if (!currentChannel(n, c) || n < 0 || n > 3)
        return;
    const NorgGwResource* rec = lineRegistrations[n].find(c);
    if (!rec)
        return;
    QStandardItem* channels = currentChannelsNode();
    GwResourceRegistry::remove(db, rec->resource_id);
    loadChannelResources();
    // With its registration gone, the channel gets the icon of an unused one; the name typed in
    // the tree stays in its cell.
    refreshChannelStates(channels->index());
    emit gwResourceChanged();
}

// Refills the one menu kept for the dialog, so it is cleared first even when nothing will be
// offered. A channel without a registration passes state 0. The result tells contextMenuEvent
// whether to show the menu.
bool NorgGwEditor::buildChannelMenu(int n, int c)
{
    channelMenu->clear();
    if (n >= 4 || n < 0 || ui->cbRO->isChecked())
        return false;
    const NorgGwResource* rec = lineRegistrations[n].find(c);
    return GwResourceRegistry::fillMenu(
        channelMenu, rec ? rec->state : 0, false, [this] { RegisterChannel(); }, [this] { SyncChannel(); },
        [this] { UnuseChannel(); });
}

bool NorgGwEditor::prepareChannelMenu()
{
    int n = 0, c = 0;
    // The order of the tests matters: currentChannel has to set n and c before buildChannelMenu
    // receives them.
    return ui->treeView->currentIndex().isValid() && currentChannel(n, c) && buildChannelMenu(n, c);
}

void NorgGwEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // The event also reaches the dialog from other widgets that leave it unhandled, so the channel
    // menu opens only while the tree has the focus.
    if (QApplication::focusWidget() == ui->treeView && prepareChannelMenu())
        channelMenu->exec(event->globalPos());
}

void NorgGwEditor::showEvent(QShowEvent* event)
{
    // The frame applies its remembered state before the base class handles the event; hideEvent
    // saves it in the same order.
    frame->applyOnShow();
    QDialog::showEvent(event);
}

void NorgGwEditor::hideEvent(QHideEvent* event)
{
    frame->rememberOnHide();
    QDialog::hideEvent(event);
}

void NorgGwEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
