#include "dbtoolsremote.h"

#include "actionrecord.h"
#include "appstate.h"
#include "controlsettings.h"
#include "dbtoolsform.h"
#include "flashdrives.h"
#include "cp3monitoringclient.h"
#include "rsyncrunner.h"
#include "scriptrunner.h"
#include "textformat.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int DayRole = Qt::UserRole + 7;
constexpr int PackedRole = Qt::UserRole + 1;

QToolButton* iconButton(QWidget* parent, const char* name, const QString& text, const QString& icon,
                        const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize({24, 24});
    button->setFixedSize(26, 26);
    button->setToolTip(tooltip);
    return button;
}

QPlainTextEdit* plainLog(QWidget* parent, const char* name)
{
    auto* log = new QPlainTextEdit(parent);
    log->setObjectName(QLatin1String(name));
    log->setReadOnly(true);
    return log;
}

QTreeWidget* backupTreeWidget(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setColumnCount(2);
    tree->setHeaderLabels({QObject::tr("Имя резервной копии"), QObject::tr("Размер")});
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setAnimated(true);
    tree->header()->setVisible(false);
    tree->header()->setMinimumSectionSize(200);
    tree->header()->setDefaultSectionSize(400);
    return tree;
}

// A top-level row spanning both columns.
QTreeWidgetItem* spanningRow(QTreeWidget* tree, const QString& text, const QString& icon, bool selectable)
{
    auto* item = new QTreeWidgetItem(tree, {text});
    item->setIcon(0, QIcon(icon));
    item->setFlags(selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    item->setFirstColumnSpanned(true);
    return item;
}

// Names of the collector's list and of the drive listing end up in rsync paths: nothing may
// climb out of the chosen folder or hide there.
bool safeFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}


QString statusText(int status)
{
    switch (status) {
    case 0: return QObject::tr("процесс стартовал");
    case 1: return QObject::tr("ошибка запуска процесса");
    case 2: return QObject::tr("процесс завершен успешно");
    case 3: return QObject::tr("процесс завершен с ошибками");
    case 4: return QObject::tr("процесс уже запущен");
    default: return QString::number(status);
    }
}

QString regenerationStepText(int step)
{
    switch (step) {
    case 0: return QObject::tr("резервное копирование");
    case 1: return QObject::tr("восстановление из резервной копии");
    case 2: return QObject::tr("обновление");
    case 3: return QObject::tr("переподключение");
    case 4: return QObject::tr("уборка");
    case 5: return QObject::tr("распаковка");
    default: return QString::number(step);
    }
}

QDateTime backupMoment(const QString& name)
{
    return QDateTime::fromString(name.mid(4), QStringLiteral("yyyyMMddhhmmss"));
}

} // namespace

dbtoolsremote::dbtoolsremote(CP3MonitoringClient* client, QWidget* parent)
    : QDialog(parent)
{
    setupForm();
    setWindowTitle(applicationTitle + tr(" - управление БД"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("Закрыть"));
    connect(ok, &QPushButton::clicked, this, &dbtoolsremote::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setModal(true);
    // Wide enough for its toolbars in the installed fonts.
    resize(size().expandedTo(minimumSizeHint()));
    setMinimumSize(size());
    setMaximumSize(size().width() * 4, size().height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    btBackupTerminate->hide();
    btRestoreTerminate->hide();
    pbProgress->hide();
    setMonitoringClient(client);

    cbBackupOp->setItemDelegate(new QStyledItemDelegate(cbBackupOp));
    cbBackupOp->addItem(tr("Ничего не делать"), 3);
    cbBackupOp->addItem(tr("Архивирование"), 0);
    cbBackupOp->addItem(tr("Восстановление"), 2);
    cbBackupOp->setCurrentIndex(1);
    restoreWindowGeometry(this, QString());

    for (QTreeWidget* tree : {treeBackups, treeBackups2}) {
        tree->setItemDelegate(new QStyledItemDelegate(tree));
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    edFlashPath->setReadOnly(true);
    cbFlash->setItemDelegate(new QStyledItemDelegate(cbFlash));
    connect(cbFlash, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &dbtoolsremote::onFlashCurrentIndexChanged);
}

dbtoolsremote::~dbtoolsremote()
{
    saveWindowGeometry(this, QString());
    delete m_rsync;
    delete m_mounter;
    delete m_flashModel;
}

void dbtoolsremote::setupForm()
{
    setObjectName(QStringLiteral("dbtoolsremote"));
    resize(745, 722);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    tabsMain = new QTabWidget(this);
    tabsMain->setObjectName(QStringLiteral("tabsMain"));
    grid->addWidget(tabsMain, 0, 0);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    pbProgress = new QProgressBar(bottom);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMaximumHeight(23);
    pbProgress->setRange(0, 0);
    pbProgress->setAlignment(Qt::AlignCenter);
    bottomLayout->addWidget(pbProgress, 1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, bottom);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    bottomLayout->addWidget(buttonBox);
    grid->addWidget(bottom, 1, 0);

    // Backup page.
    auto* tabBackup = new QWidget;
    tabBackup->setObjectName(QStringLiteral("tabBackup"));
    auto* backupLayout = new QVBoxLayout(tabBackup);
    widgetBackupToolbar = new QWidget(tabBackup);
    widgetBackupToolbar->setObjectName(QStringLiteral("widgetBackupToolbar"));
    widgetBackupToolbar->setMinimumHeight(30);
    auto* backupBar = new QGridLayout(widgetBackupToolbar);
    backupBar->setContentsMargins(0, 0, 0, 0);
    btBackupStart = makeToolbarButton(widgetBackupToolbar, "btBackupStart", tr("Запустить"),
                               QStringLiteral(":/images/start.png"), {90, 28}, true);
    btBackupTerminate = makeToolbarButton(widgetBackupToolbar, "btBackupTerminate", tr("Отменить"),
                                   QStringLiteral(":/images/delete_red.png"), {90, 28}, true);
    btBackupTerminate->setEnabled(false);
    cbBackupOp = new QComboBox(widgetBackupToolbar);
    cbBackupOp->setObjectName(QStringLiteral("cbBackupOp"));
    cbBackupOp->setMinimumHeight(28);
    // The longest choice stays readable.
    cbBackupOp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    backupBar->addWidget(btBackupStart, 0, 0);
    backupBar->addWidget(btBackupTerminate, 0, 1);
    backupBar->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed), 0, 2);
    backupBar->addWidget(new QLabel(tr("Операция после создания резервной копии:"), widgetBackupToolbar), 0, 3);
    backupBar->addItem(new QSpacerItem(6, 10, QSizePolicy::Fixed), 0, 4);
    backupBar->addWidget(cbBackupOp, 0, 5);
    backupBar->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding), 0, 6);
    backupLayout->addWidget(widgetBackupToolbar);
    edBackupLog = new QTextEdit(tabBackup);
    edBackupLog->setObjectName(QStringLiteral("edBackupLog"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    edBackupLog->setFont(font);
    edBackupLog->setReadOnly(true);
    edBackupLog->setUndoRedoEnabled(false);
    edBackupLog->setCursorWidth(0);
    edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    backupLayout->addWidget(edBackupLog);
    tabsMain->addTab(tabBackup, tr("Резервное копирование БД"));

    // Restore page.
    auto* tabRestore = new QWidget;
    tabRestore->setObjectName(QStringLiteral("tabRestore"));
    auto* restoreLayout = new QVBoxLayout(tabRestore);
    treeBackups = backupTreeWidget(tabRestore, "treeBackups");
    treeBackups->setMinimumHeight(300);
    restoreLayout->addWidget(treeBackups, 2);
    widgetRestoreToolbar = new QWidget(tabRestore);
    widgetRestoreToolbar->setObjectName(QStringLiteral("widgetRestoreToolbar"));
    auto* restoreBar = new QGridLayout(widgetRestoreToolbar);
    restoreBar->setContentsMargins(0, 0, 0, 0);
    btRestoreStart = makeToolbarButton(widgetRestoreToolbar, "btRestoreStart", tr("Восстановить БД из выбранной копии"),
                                QStringLiteral(":/images/start.png"), {120, 28}, true);
    btRestoreStart->setEnabled(false);
    btRestoreTerminate = makeToolbarButton(widgetRestoreToolbar, "btRestoreTerminate", tr("Отменить"),
                                    QStringLiteral(":/images/delete_red.png"), {90, 28}, true);
    btRestoreTerminate->setEnabled(false);
    restoreBar->addWidget(btRestoreStart, 0, 0);
    restoreBar->addWidget(btRestoreTerminate, 0, 1);
    restoreBar->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding), 0, 2);
    restoreLayout->addWidget(widgetRestoreToolbar);
    edRestoreLog = plainLog(tabRestore, "edRestoreLog");
    restoreLayout->addWidget(edRestoreLog, 1);
    tabsMain->addTab(tabRestore, tr("Восстановление БД из резервной копии"));

    tabsMain->addTab(setupFilemanPage(), tr("Файловый менеджер"));
    tabsMain->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
}

QWidget* dbtoolsremote::setupFilemanPage()
{
    auto* tabFileman = new QWidget;
    tabFileman->setObjectName(QStringLiteral("tabFileman"));
    auto* pageLayout = new QVBoxLayout(tabFileman);
    pFileman = new QWidget(tabFileman);
    pFileman->setObjectName(QStringLiteral("pFileman"));
    pFileman->setMinimumHeight(370);
    auto* panels = new QHBoxLayout(pFileman);
    panels->setSpacing(4);
    panels->setContentsMargins(0, 0, 0, 0);

    auto* pFlash = new QWidget(pFileman);
    pFlash->setObjectName(QStringLiteral("pFlash"));
    auto* flashLayout = new QVBoxLayout(pFlash);
    flashLayout->setContentsMargins(0, 0, 0, 0);
    auto* driveRow = new QHBoxLayout;
    cbFlash = new QComboBox(pFlash);
    cbFlash->setObjectName(QStringLiteral("cbFlash"));
    cbFlash->setMinimumHeight(26);
    driveRow->addWidget(cbFlash, 1);
    btFlashRoot = iconButton(pFlash, "btFlashRoot", QStringLiteral("/"), QStringLiteral(":/images/media_root2.png"),
                             tr("Перейти в корневую папку"));
    QFont bold = btFlashRoot->font();
    bold.setBold(true);
    btFlashRoot->setFont(bold);
    btFlashMount = iconButton(pFlash, "btFlashMount", QString(), QStringLiteral(":/images/media-mount.png"),
                              tr("Подключить накопитель"));
    btFlashRemove = iconButton(pFlash, "btFlashRemove", QStringLiteral("---"),
                               QStringLiteral(":/images/media-eject.png"), tr("Безопасно отключить накопитель"));
    driveRow->addWidget(btFlashRoot);
    driveRow->addWidget(btFlashMount);
    driveRow->addWidget(btFlashRemove);
    flashLayout->addLayout(driveRow);
    treeFlash = new QTreeView(pFlash);
    treeFlash->setObjectName(QStringLiteral("treeFlash"));
    treeFlash->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeFlash->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeFlash->setAnimated(true);
    treeFlash->header()->setMinimumSectionSize(50);
    treeFlash->header()->setDefaultSectionSize(200);
    treeFlash->header()->setStretchLastSection(false);
    flashLayout->addWidget(treeFlash);
    edFlashPath = new QLineEdit(pFlash);
    edFlashPath->setObjectName(QStringLiteral("edFlashPath"));
    edFlashPath->setEnabled(false);
    edFlashPath->setMinimumHeight(26);
    flashLayout->addWidget(edFlashPath);
    panels->addWidget(pFlash, 2);

    auto* arrows = new QVBoxLayout;
    btPull = new QToolButton(pFileman);
    btPull->setObjectName(QStringLiteral("btPull"));
    btPull->setIcon(QIcon(QStringLiteral(":/images/arrowleft.png")));
    btPush = new QToolButton(pFileman);
    btPush->setObjectName(QStringLiteral("btPush"));
    btPush->setIcon(QIcon(QStringLiteral(":/images/arrowright.png")));
    for (QToolButton* arrow : {btPull, btPush}) {
        arrow->setFixedSize(40, 40);
        arrow->setToolButtonStyle(Qt::ToolButtonIconOnly);
        arrow->setAutoRaise(true);
    }
    arrows->addStretch();
    arrows->addWidget(btPull);
    arrows->addWidget(btPush);
    arrows->addStretch();
    panels->addLayout(arrows);

    treeBackups2 = backupTreeWidget(pFileman, "treeBackups2");
    treeBackups2->setMinimumWidth(260);
    panels->addWidget(treeBackups2, 1);
    pageLayout->addWidget(pFileman);
    edFilemanLog = plainLog(tabFileman, "edFilemanLog");
    pageLayout->addWidget(edFilemanLog);
    return tabFileman;
}

void dbtoolsremote::setMonitoringClient(CP3MonitoringClient* client)
{
    m_client = client;
    if (!client)
        return;
    connect(client, &CP3MonitoringClient::DB_BackupOperationStatus, this, &dbtoolsremote::onDB_BackupOperationStatus,
            Qt::UniqueConnection);
    connect(client, &CP3MonitoringClient::DB_StatusChanged, this, &dbtoolsremote::onDB_StatusChanged,
            Qt::UniqueConnection);
    connect(client, &CP3MonitoringClient::DB_BackupList, this, &dbtoolsremote::onDB_BackupList, Qt::UniqueConnection);
}

void dbtoolsremote::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    tabsMain->setCurrentIndex(mode);
    QWidget* page = nullptr;
    switch (mode) {
    case 0:
        tabsMain->removeTab(2);
        tabsMain->removeTab(1);
        edBackupLog->setFocus();
        return;
    case 1:
        tabsMain->removeTab(2);
        tabsMain->removeTab(0);
        page = tabsMain->widget(0);
        delete edRestoreLog;
        edRestoreLog = nullptr;
        page->layout()->addWidget(edBackupLog);
        treeBackups->setFocus();
        break;
    case 2:
        tabsMain->removeTab(1);
        tabsMain->removeTab(0);
        page = tabsMain->widget(0);
        delete edFilemanLog;
        edFilemanLog = nullptr;
        page->layout()->addWidget(edBackupLog);
        treeBackups2->setFocus();
        updateFlashDevices({});
        break;
    default:
        return;
    }
    requestBackupList();
}

void dbtoolsremote::showEvent(QShowEvent* event)
{
    if (m_mode == -1)
        setMode(0);
    QDialog::showEvent(event);
}

void dbtoolsremote::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void dbtoolsremote::intAccept()
{
    accept();
}

void dbtoolsremote::intBackupMessage(QString msg, QColor msgColor)
{
    edBackupLog->moveCursor(QTextCursor::End);
    edBackupLog->setTextColor(msgColor);
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss "));
    for (const QString& part : msg.split(QLatin1Char('\n')))
        edBackupLog->insertPlainText(part.isEmpty() ? QStringLiteral("\n") : time + part + QLatin1Char('\n'));
    edBackupLog->ensureCursorVisible();
}

void dbtoolsremote::intBackupMessage(QString msg)
{
    intBackupMessage(msg, Qt::black);
}

bool dbtoolsremote::clientConnected() const
{
    return m_client && m_client->isConnected();
}

QTreeWidget* dbtoolsremote::backupTree() const
{
    return m_mode == 1 ? treeBackups : treeBackups2;
}

void dbtoolsremote::on_btBackupStart_clicked()
{
    if (!clientConnected()) {
        intBackupMessage(QStringLiteral("\n") + tr("Подсистема мониторинга отключена"), Qt::darkRed);
        return;
    }
    intBackupMessage(QString(), Qt::transparent);
    intBackupMessage(QStringLiteral("\n"), Qt::black);
    widgetBackupToolbar->setEnabled(false);
    pbProgress->show();
    edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    emit monitoringMessage(
        ActionRecord::make(QStringLiteral("333"), {currentUserName, QString::number(currentUserId)}));
    m_client->sendBackupStart(uchar(cbBackupOp->currentData().toInt()));
}

void dbtoolsremote::onDB_BackupOperationStatus(QString filename, P3Protocol::DbOperationType op,
                                               P3Protocol::DbOperationStatus status)
{
    // A refused option write is not this dialog's operation (the main window's event list reports
    // it): written here as an operation it would garble the log and release the controls of a
    // backup or restore still running.
    if (op == P3Protocol::dbOpOptionRefused)
        return;
    QString name = QFileInfo(filename).fileName();
    name = name.left(name.indexOf(QLatin1Char('.')));
    const QDateTime moment = backupMoment(name);
    if (moment.isValid())
        name = moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    QString operation = dbOperationName(quint8(op));
    if (!operation.isEmpty())
        operation[0] = operation.at(0).toUpper();
    intBackupMessage(QStringLiteral("%1 '%2': %3").arg(operation, name, statusText(status)),
                     status == P3Protocol::dbStStarted || status == P3Protocol::dbStFinishedOk ? Qt::black
                                                                                                : Qt::darkRed);
    const bool done = status != P3Protocol::dbStStarted;
    treeBackups->setEnabled(done);
    widgetRestoreToolbar->setEnabled(done);
    widgetBackupToolbar->setEnabled(done);
    pbProgress->setVisible(!done);
    if (done)
        edBackupLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void dbtoolsremote::onDB_StatusChanged(P3Protocol::P3DBStatus dbStatusRec)
{
    m_lastDbStatus = dbStatusRec;
    if (dbStatusRec.state == P3Protocol::dbsRegeneration)
        intBackupMessage(tr("Регенерация: %1").arg(regenerationStepText(dbStatusRec.detail)), Qt::black);
}

void dbtoolsremote::requestBackupList()
{
    QTreeWidget* tree = backupTree();
    tree->clear();
    QTreeWidgetItem* row = spanningRow(tree, QStringLiteral("...."), QString(), false);
    if (clientConnected()) {
        row->setIcon(0, QIcon(QStringLiteral(":/images/refresh.png")));
        m_listRequested = true;
        m_client->sendBackupListRequest();
    } else {
        row->setText(0, tr("Подсистема мониторинга отключена"));
        row->setIcon(0, QIcon(QStringLiteral(":/images/database-red.png")));
    }
}

void dbtoolsremote::onDB_BackupList(QString filelist)
{
    if (!m_listRequested)
        return;
    m_listRequested = false;
    QTreeWidget* tree = backupTree();
    tree->clear();
    if (filelist.isEmpty()) {
        spanningRow(tree, tr("Нет резервных копий для восстановления"), QStringLiteral(":/images/info3.png"), false);
        return;
    }
    QTreeWidgetItem* lastDay = nullptr;
    QTreeWidgetItem* unknown = nullptr;
    for (const QString& entry : filelist.split(QLatin1Char(','))) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        const QString name = fields.at(0);
        const qint64 size = fields.value(1).toLongLong();
        if (name.startsWith(QLatin1String("p5"), Qt::CaseInsensitive))
            continue;
        const bool packed = name.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive);
        const QString bare = packed ? name.left(name.size() - 3) : name;
        const QDateTime moment = backupMoment(bare);
        QTreeWidgetItem* parent;
        QString first;
        if (moment.isValid()) {
            if (!lastDay || lastDay->data(0, DayRole).toDate() != moment.date()) {
                lastDay = spanningRow(tree, appLocale.toString(moment.date(), QStringLiteral("dd MMMM yyyy, dddd")),
                                      QStringLiteral(":/images/folder-yellow.png"), true);
                lastDay->setData(0, DayRole, moment.date());
            }
            parent = lastDay;
            first = moment.toString(QStringLiteral("hh:mm:ss"));
        } else {
            if (!unknown)
                unknown = spanningRow(tree, QStringLiteral("?????"), QStringLiteral(":/images/folder-red.png"), true);
            parent = unknown;
            first = bare;
        }
        const QString sizeText =
            size > 0 ? appLocale.formattedDataSize(size, 2, QLocale::DataSizeTraditionalFormat) : QString();
        auto* item = new QTreeWidgetItem(parent, {first, sizeText});
        item->setData(0, Qt::UserRole, name);
        item->setData(0, PackedRole, packed);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setIcon(0, QIcon(packed ? QStringLiteral(":/images/file_packed.png")
                                      : QStringLiteral(":/images/database_save.png")));
    }
    tree->expandAll();
}

void dbtoolsremote::on_treeBackups_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = treeBackups->selectedItems();
    btRestoreStart->setEnabled(!selected.isEmpty() && selected.first()->parent());
}

void dbtoolsremote::on_btRestoreStart_clicked()
{
    if (!clientConnected()) {
        intBackupMessage(QStringLiteral("\n") + tr("Подсистема мониторинга отключена"), Qt::darkRed);
        return;
    }
    const QList<QTreeWidgetItem*> selected = treeBackups->selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return;
    QTreeWidgetItem* item = selected.first();
    intBackupMessage(QString(), Qt::transparent);
    const QString fileName = item->data(0, Qt::UserRole).toString();
    intBackupMessage(QStringLiteral("\n")
                         + tr("Для восстановления выбран файл '%1 / %2'").arg(item->parent()->text(0), item->text(0)),
                     Qt::black);
    treeBackups->setEnabled(false);
    widgetRestoreToolbar->setEnabled(false);
    pbProgress->show();
    edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    emit monitoringMessage(
        ActionRecord::make(QStringLiteral("334"), {fileName, currentUserName, QString::number(currentUserId)}));
    m_client->sendRestoreStart(fileName);
}

// File manager page.

void dbtoolsremote::updateFlashDevices(const QStringList& lines)
{
    if (m_mode != 2)
        return;
    {
        // One rebuild, then one change of the current entry.
        const QSignalBlocker block(cbFlash);
        cbFlash->clear();
        cbFlash->setCurrentIndex(-1);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('|'));
            const QString device = fields.at(0);
            if (device.isEmpty())
                continue;
            QString name = fields.value(1);
            if (name.isEmpty())
                name = device.section(QLatin1Char('/'), -1);
            if (!safeFileName(name))
                continue;
            // A line of the device alone names no mount point: the device is no folder to copy into.
            const QString mountPoint = fields.size() > 1 ? fields.last() : QString();
            cbFlash->addItem(QIcon(QStringLiteral(":/images/usbdrive.png")), name, mountPoint);
        }
        cbFlash->setEnabled(cbFlash->count() > 0);
    }
    onFlashCurrentIndexChanged(cbFlash->currentIndex());
}

void dbtoolsremote::onFlashCurrentIndexChanged(int index)
{
    Q_UNUSED(index);
    if (!m_flashModel) {
        m_flashModel = new QFileSystemModel;
        m_flashModel->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
        m_flashModel->setNameFilters({QStringLiteral("*.xz"), QStringLiteral("*.fbk")});
        m_flashModel->setNameFilterDisables(false);
        m_flashModel->setRootPath(QString());
        treeFlash->setModel(m_flashModel);
        treeFlash->setRootIndex(m_flashModel->index(m_flashModel->rootPath()));
        treeFlash->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        connect(treeFlash->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &dbtoolsremote::onTreeFlash_currentChanged, Qt::UniqueConnection);
    }
    const bool hasEntry = cbFlash->currentIndex() >= 0;
    const QString mountPoint = hasEntry ? cbFlash->currentData().toString() : QString();
    if (!mountPoint.isEmpty()) {
        m_flashModel->setRootPath(mountPoint);
        treeFlash->setModel(m_flashModel);
        treeFlash->setRootIndex(m_flashModel->index(m_flashModel->rootPath()));
        connect(treeFlash->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &dbtoolsremote::onTreeFlash_currentChanged, Qt::UniqueConnection);
        treeFlash->setEnabled(true);
        btFlashRoot->show();
        btFlashRemove->show();
        btFlashMount->hide();
    } else {
        m_flashModel->setRootPath(QString());
        treeFlash->setModel(nullptr);
        treeFlash->setEnabled(false);
        edFlashPath->clear();
        btFlashRoot->hide();
        btFlashRemove->hide();
        btFlashMount->setVisible(hasEntry);
    }
    btPull->setEnabled(treeFlash->isEnabled());
    btPush->setEnabled(btPull->isEnabled());
}

void dbtoolsremote::onTreeFlash_currentChanged(QModelIndex current, QModelIndex previous)
{
    Q_UNUSED(previous);
    QString path = current.isValid() ? m_flashModel->fileInfo(current).absoluteFilePath() : m_flashModel->rootPath();
    if (cbFlash->currentIndex() >= 0)
        path = FlashDrives::shownPath(path, cbFlash->currentData().toString(), cbFlash->currentText());
    edFlashPath->setText(path);
}

void dbtoolsremote::on_btFlashRoot_clicked()
{
    treeFlash->setCurrentIndex(QModelIndex());
    onTreeFlash_currentChanged(QModelIndex(), QModelIndex());
}

void dbtoolsremote::on_btFlashMount_clicked()
{
    const QString name = cbFlash->currentIndex() >= 0 ? cbFlash->currentText() : QString();
    if (!name.isEmpty())
        runFlashMounter(QStringLiteral("mount"), name);
}

void dbtoolsremote::on_btFlashRemove_clicked()
{
    const QString name = cbFlash->currentIndex() >= 0 ? cbFlash->currentText() : QString();
    if (!name.isEmpty())
        runFlashMounter(QStringLiteral("unmount"), name);
}

void dbtoolsremote::connectRunner(ScriptRunner* runner)
{
    connect(runner, &ScriptRunner::scriptStarted, this, &dbtoolsremote::scriptStarted);
    connect(runner, QOverload<int, QProcess::ExitStatus>::of(&ScriptRunner::scriptFinished), this,
            QOverload<int, QProcess::ExitStatus>::of(&dbtoolsremote::scriptFinished));
    connect(runner, &ScriptRunner::scriptError, this, &dbtoolsremote::scriptError);
    connect(runner, &ScriptRunner::outputDataAvailable, this, &dbtoolsremote::outputDataAvailable);
    connect(runner, &ScriptRunner::errorDataAvailable, this, &dbtoolsremote::outputDataAvailable);
}

void dbtoolsremote::runFlashMounter(const QString& command, const QString& argument)
{
    delete m_mounter;
    m_mounter = new ScriptRunner(mounterProgram(), {command, argument}, QString(), this);
    m_mounter->collectOutput = command == QLatin1String("list");
    connectRunner(m_mounter);
    connect(m_mounter, QOverload<int, QProcess::ExitStatus, QByteArray>::of(&ScriptRunner::scriptFinished), this,
            QOverload<int, QProcess::ExitStatus, QByteArray>::of(&dbtoolsremote::scriptFinished));
    m_mounter->start();
}

QString dbtoolsremote::reportLabel(const ScriptRunner* runner) const
{
    if (!runner)
        return QString();
    if (runner == m_mounter)
        return QStringLiteral("zedimounter ") + runner->arguments().value(0);
    return QFileInfo(runner->program()).fileName();
}

void dbtoolsremote::setBusy(bool busy)
{
    pFileman->setEnabled(!busy);
    pbProgress->setVisible(busy);
    if (busy) {
        edBackupLog->setFocus();
        edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    } else {
        edBackupLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void dbtoolsremote::scriptStarted()
{
    setBusy(true);
    intBackupMessage(QString(), Qt::transparent);
    intBackupMessage(reportLabel(qobject_cast<ScriptRunner*>(sender())) + QStringLiteral(": ") + tr("Процесс запущен"),
                     Qt::darkGreen);
}

void dbtoolsremote::outputDataAvailable(QString data)
{
    intBackupMessage(data, Qt::black);
}

void dbtoolsremote::scriptError(QProcess::ProcessError error)
{
    intBackupMessage(reportLabel(qobject_cast<ScriptRunner*>(sender())) + QStringLiteral(": ")
                         + tr("Ошибка процесса: %1").arg(int(error)),
                     Qt::darkRed);
    setBusy(false);
}

void dbtoolsremote::scriptFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    auto* runner = qobject_cast<ScriptRunner*>(sender());
    intBackupMessage(reportLabel(runner) + QStringLiteral(": ")
                         + tr("Процесс завершен, код %1, статус %2").arg(exitCode).arg(int(exitStatus)),
                     Qt::darkGreen);
    setBusy(false);
    if (qobject_cast<rsyncRunner*>(runner) && m_rsync && m_rsync->isUpload())
        requestBackupList();
    if (!runner)
        return;
    const QStringList arguments = runner->arguments();
    const bool mount = arguments.contains(QLatin1String("mount"));
    if (!mount && !arguments.contains(QLatin1String("unmount")))
        return;
    const bool ok = exitCode == 0 && exitStatus == QProcess::NormalExit;
    QString result;
    if (ok)
        result = mount ? tr("Накопитель успешно подключен.") : tr("Накопитель успешно отключен.");
    else
        result = (mount ? tr("Ошибка подключения накопителя, код %1, статус %2")
                        : tr("Ошибка отключения накопителя, код %1, статус %2"))
                     .arg(exitCode)
                     .arg(int(exitStatus));
    emit monitoringMessage(ActionRecord::make(mount ? QStringLiteral("325") : QStringLiteral("326"),
                                              {arguments.value(1), result.toLower(), currentUserName,
                                               QString::number(currentUserId)}));
    // Not from within the finished runner's own signal: the listing deletes that runner.
    QTimer::singleShot(100, this, [this] { runFlashMounter(QStringLiteral("list"), QString()); });
}

void dbtoolsremote::scriptFinished(int exitCode, QProcess::ExitStatus exitStatus, QByteArray outputData)
{
    scriptFinished(exitCode, exitStatus);
    auto* runner = qobject_cast<ScriptRunner*>(sender());
    if (!runner || !runner->arguments().contains(QLatin1String("list")))
        return;
    const QByteArray trimmed = outputData.trimmed();
    updateFlashDevices(processBytesToText(trimmed).split(QLatin1Char('\n')));
}

QString dbtoolsremote::collectorFileName(const QString& remoteName)
{
    QString name = remoteName;
    if (name.endsWith(QLatin1String(".xz")))
        name.replace(QLatin1String(".xz"), QLatin1String(".fbk.xz"), Qt::CaseInsensitive);
    else if (!name.endsWith(QLatin1String(".fbk")))
        name += QLatin1String(".fbk");
    return name;
}

void dbtoolsremote::on_btPull_clicked()
{
    if (!clientConnected()) {
        intBackupMessage(QStringLiteral("\n") + tr("Подсистема мониторинга отключена"), Qt::darkRed);
        return;
    }
    intBackupMessage(QString(), Qt::transparent);
    const QList<QTreeWidgetItem*> selected = treeBackups2->selectedItems();
    const QString remoteName =
        !selected.isEmpty() && selected.first()->parent() ? selected.first()->data(0, Qt::UserRole).toString() : QString();
    if (remoteName.isEmpty()) {
        intBackupMessage(tr("На правой панели не выбран файл для копирования"), Qt::darkRed);
        return;
    }
    QString destination = m_flashModel ? m_flashModel->rootPath() : QString();
    const QModelIndex current = treeFlash->model() ? treeFlash->currentIndex() : QModelIndex();
    if (current.isValid()) {
        const QFileInfo info = m_flashModel->fileInfo(current);
        destination = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    if (destination.isEmpty()) {
        intBackupMessage(tr("На левой панели не выбран путь назначения"), Qt::darkRed);
        return;
    }
    intBackupMessage(tr("Для копирования выбран файл %1\nПуть назначения: %2").arg(remoteName, destination), Qt::black);
    startPull(remoteName, destination);
}

void dbtoolsremote::startPull(const QString& remoteName, const QString& destination)
{
    if (!safeFileName(remoteName)) {
        intBackupMessage(tr("Недопустимое имя файла: %1").arg(remoteName), Qt::darkRed);
        return;
    }
    delete m_rsync;
    m_rsync = nullptr;
    QString host = m_client ? m_client->collectorAddress().toString() : QString();
    m_rsync = new rsyncRunner(destination, host, QStringLiteral("bk"), collectorFileName(remoteName),
                              mainSettingText(QStringLiteral("MAIN/RsyncUser"), QStringLiteral("collector")),
                              mainSettingText(QStringLiteral("MAIN/RsyncPassword"), QStringLiteral("907318")), 5,
                              false, this);
    connectRunner(m_rsync);
    m_rsync->start();
}

void dbtoolsremote::on_btPush_clicked()
{
    if (!clientConnected()) {
        intBackupMessage(QStringLiteral("\n") + tr("Подсистема мониторинга отключена"), Qt::darkRed);
        return;
    }
    intBackupMessage(QString(), Qt::transparent);
    const QModelIndex current = treeFlash->model() ? treeFlash->currentIndex() : QModelIndex();
    const QFileInfo source = current.isValid() ? m_flashModel->fileInfo(current) : QFileInfo();
    if (!current.isValid() || !source.isFile()) {
        intBackupMessage(tr("На левой панели не выбран файл для копирования"), Qt::darkRed);
        return;
    }
    intBackupMessage(tr("Для копирования выбран файл %1").arg(source.absoluteFilePath()), Qt::black);
    startPush(source.absoluteFilePath());
}

void dbtoolsremote::startPush(const QString& localFile)
{
    if (!safeFileName(QFileInfo(localFile).fileName())) {
        intBackupMessage(tr("Недопустимое имя файла: %1").arg(localFile), Qt::darkRed);
        return;
    }
    delete m_rsync;
    m_rsync = nullptr;
    QString host = m_client ? m_client->collectorAddress().toString() : QString();
    m_rsync = new rsyncRunner(localFile, host, QStringLiteral("bk"), QString(),
                              mainSettingText(QStringLiteral("MAIN/RsyncUser"), QStringLiteral("collector")),
                              mainSettingText(QStringLiteral("MAIN/RsyncPassword"), QStringLiteral("907318")), 5,
                              true, this);
    connectRunner(m_rsync);
    m_rsync->start();
}
