#include "pelogweditor.h"
#include "tablerowheight.h"
#include "ui_devicewebarea.h"

#include "appstate.h"
#include "controlsettings.h"
#include "devicewebarea.h"
#include "elementeditorframe.h"
#include "filedownloader.h"
#include "pelogwconfigholder.h"
#include "pelogweditorconf.h"
#include "pelogwradiotablemodel.h"
#include "pelowebpage.h"
#include "secretstore.h"
#include "yesnoquestion.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const QString Group = QStringLiteral("PeloGwEditor");
const QString TimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// A stored login text: qCompress framing, UTF-8 up to the first zero byte.
QString unpackText(const QByteArray& stored)
{
    const QByteArray raw = qUncompress(stored);
    const int zero = raw.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? raw : raw.left(zero));
}

QToolButton* toolButton(const QString& name, const QString& text, const QString& icon)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    if (!icon.isEmpty())
        b->setIcon(QIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumHeight(28);
    b->setAutoRaise(true);
    return b;
}

QString cellText(const QVariant& v)
{
    if (v.type() == QVariant::DateTime)
        return v.toDateTime().toString(TimeFormat);
    return v.toString();
}

} // namespace

PeloGwEditor::PeloGwEditor(int hostID, ZURVDatabase* db, quint16 elementType, QWidget* parent)
    : QDialog(parent)
    , hostID(hostID)
    , db(db)
    , elementType(elementType)
{
    setProperty("hostid", hostID);
    initDeviceEditorResources();
    configHolder = new PeloGwConfigHolder(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PeloGwEditor"));
    buildForm();
    titleText = elementType == 36 ? tr("Параметры ЖУЗ-А") + QStringLiteral(" 2") : tr("Параметры ЖУЗ-Ц");
    frame = new ElementEditorFrame(this, hostID, db, {nullptr, ui.edHostID, ui.edIPAddress, ui.edDescription, ui.tbMACs});
    frame->updateTitle(titleText, false);
    if (!featureSettings.value(QStringLiteral("ShowGwConfigRestore"), true).toBool())
        ui.tabs->removeTab(ui.tabs->indexOf(ui.tabConf));
    ui.edConfig->hide();
    frame->setUpFields();

    page = new PeloWebPage(this, elementType);
    ui.widgetWeb->setUp(page, ui.edIPAddress, ui.edDescription, Group, false, [this] {
        return QStringLiteral("http://%1/cgi-bin/Enter.cgi?user_id=%2")
            .arg(ui.edIPAddress->text(), QString::number(static_cast<quint32>(currentUserId)));
    });
    connect(ui.widgetWeb, &DeviceWebArea::loadSucceeded, this, &PeloGwEditor::web_loadSucceeded);
    connect(page, &PeloWebPage::loginSubmitted, this, &PeloGwEditor::web_loginSubmitted);
    connect(page, &PeloWebPage::logoutSubmitted, this, &PeloGwEditor::web_logoutSubmitted);
    connect(page, &PeloWebPage::monitoringConfigChange, this, &PeloGwEditor::web_monitoringConfigChange);

    radioModel = new PeloGwRadioTableModel(this);
    ui.tableRadios->setModel(radioModel);
    ui.tableRadios->setItemDelegate(new RadioTableItemDelegate(this));
    connect(radioModel, &QStandardItemModel::itemChanged, this, &PeloGwEditor::tableRadios_itemChanged);

    frame->restoreGeometry();
    {
        QSettings main(mainConfigFile, QSettings::IniFormat);
        openIniSettings(main);
        const QVariant last = main.value(Group + QStringLiteral("/LastPage"));
        if (last.isValid() && last.toInt() < ui.tabs->count())
            ui.tabs->setCurrentIndex(last.toInt());
    }
    connect(ui.tabs, &QTabWidget::currentChanged, this, &PeloGwEditor::mainTabs_currentChanged);
    loadElementState();
}

PeloGwEditor::~PeloGwEditor()
{
    ui.widgetWeb->stop();
    if (configModified)
        emit configChanged(hostID, 2);
    radioResources.clear();
    // The view goes before the page it shows.
    delete ui.widgetWeb;
}

void PeloGwEditor::buildForm()
{
    resize(958, 649);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Редактор"));
    auto* top = new QVBoxLayout(this);

    auto* widgetForm = new QWidget(this);
    widgetForm->setObjectName(QStringLiteral("widgetForm"));
    auto* grid = new QGridLayout(widgetForm);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* lIP = new QLabel(tr("IP адрес"));
    lIP->setObjectName(QStringLiteral("lIPAddress"));
    grid->addWidget(lIP, 0, 0);
    ui.edIPAddress = new QLineEdit;
    ui.edIPAddress->setObjectName(QStringLiteral("edIPAddress"));
    ui.edIPAddress->setFixedWidth(160);
    grid->addWidget(ui.edIPAddress, 0, 1);
    auto* l3 = new QLabel(tr("Идентификатор"));
    l3->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(l3, 0, 3);
    ui.edHostID = new QLineEdit;
    ui.edHostID->setObjectName(QStringLiteral("edHostID"));
    ui.edHostID->setMaximumWidth(60);
    grid->addWidget(ui.edHostID, 0, 4);
    ui.tbMACs = new QTableWidget(0, 2);
    ui.tbMACs->setObjectName(QStringLiteral("tbMACs"));
    ui.tbMACs->setHorizontalHeaderLabels({tr("Интерфейс"), tr("MAC адрес")});
    ui.tbMACs->setToolTip(tr("<html><head/><body><p>Параметр <b>Дополнительные адреса</b> может содержать "
                             "несколько адресов, разделенных запятой.</p></body></html>"));
    ui.tbMACs->setMaximumHeight(94);
    ui.tbMACs->setSelectionMode(QAbstractItemView::NoSelection);
    ui.tbMACs->setShowGrid(false);
    ui.tbMACs->setCornerButtonEnabled(false);
    ui.tbMACs->horizontalHeader()->setMinimumSectionSize(130);
    ui.tbMACs->horizontalHeader()->setDefaultSectionSize(200);
    setTableRowHeight(ui.tbMACs, 21);
    ui.tbMACs->verticalHeader()->hide();
    grid->addWidget(ui.tbMACs, 0, 5, 3, 1);
    ui.btIPAddressCheck = new QPushButton(QIcon(QStringLiteral(":/images/config.png")), tr("Подключиться"));
    ui.btIPAddressCheck->setObjectName(QStringLiteral("btIPAddressCheck"));
    ui.btIPAddressCheck->setToolTip(tr("Проверить доступность по указанному IP адресу и запросить конфигурацию"));
    ui.btIPAddressCheck->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ui.btIPAddressCheck->setMinimumHeight(30);
    ui.btIPAddressCheck->setAutoDefault(false);
    grid->addWidget(ui.btIPAddressCheck, 1, 0, 1, 2);
    auto* lDesc = new QLabel(tr("Название"));
    lDesc->setObjectName(QStringLiteral("label"));
    lDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lDesc, 1, 3, 2, 1);
    ui.edDescription = new QPlainTextEdit;
    ui.edDescription->setObjectName(QStringLiteral("edDescription"));
    ui.edDescription->setMinimumWidth(160);
    ui.edDescription->setMaximumWidth(180);
    ui.edDescription->setFixedHeight(70);
    ui.edDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.edDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.edDescription->setTabChangesFocus(true);
    grid->addWidget(ui.edDescription, 1, 4, 2, 1);
    grid->setColumnStretch(5, 1);
    top->addWidget(widgetForm);

    ui.tabs = new QTabWidget(this);
    ui.tabs->setObjectName(QStringLiteral("tabs"));
    ui.tabWeb = new QWidget;
    ui.tabWeb->setObjectName(QStringLiteral("tabWeb"));
    auto* webLayout = new QVBoxLayout(ui.tabWeb);
    webLayout->setContentsMargins(2, 2, 2, 2);
    ui.widgetWeb = new DeviceWebArea(ui.tabWeb);
    webLayout->addWidget(ui.widgetWeb);
    ui.tabs->addTab(ui.tabWeb, tr("Веб-интерфейс"));

    ui.tabRadios = new QWidget;
    ui.tabRadios->setObjectName(QStringLiteral("tabRadios"));
    auto* radioLayout = new QVBoxLayout(ui.tabRadios);
    auto* radioRow = new QHBoxLayout;
    ui.btGetRadios = toolButton(QStringLiteral("btGetRadios"), tr("Проверить настройки"),
                                QStringLiteral(":/images/checkbox_checked.png"));
    ui.btGetRadios->setAutoRaise(false);
    radioRow->addWidget(ui.btGetRadios);
    ui.lDownloaderResult = new QLabel;
    ui.lDownloaderResult->setObjectName(QStringLiteral("lDownloaderResult"));
    ui.lDownloaderResult->setTextFormat(Qt::PlainText); // the device's own error texts
    radioRow->addWidget(ui.lDownloaderResult, 1);
    radioLayout->addLayout(radioRow);
    ui.edConfig = new QPlainTextEdit;
    ui.edConfig->setObjectName(QStringLiteral("edConfig"));
    ui.edConfig->setMaximumHeight(100);
    radioLayout->addWidget(ui.edConfig);
    ui.tableRadios = new QTableView;
    ui.tableRadios->setObjectName(QStringLiteral("tableRadios"));
    ui.tableRadios->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.tableRadios->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.tableRadios->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.tableRadios->setTextElideMode(Qt::ElideMiddle);
    ui.tableRadios->setShowGrid(false);
    ui.tableRadios->setWordWrap(false);
    ui.tableRadios->setCornerButtonEnabled(false);
    ui.tableRadios->horizontalHeader()->setMinimumSectionSize(24);
    ui.tableRadios->horizontalHeader()->setDefaultSectionSize(160);
    setTableRowHeight(ui.tableRadios, 21);
    ui.tableRadios->verticalHeader()->hide();
    radioLayout->addWidget(ui.tableRadios, 1);
    ui.tabs->addTab(ui.tabRadios, tr("Радиостанции"));

    ui.tabConf = new QWidget;
    ui.tabConf->setObjectName(QStringLiteral("tabConf"));
    auto* confLayout = new QGridLayout(ui.tabConf);
    ui.groupBox_2 = new QGroupBox(tr(" Текущая конфигурация "));
    ui.groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    ui.groupBox_2->setFixedWidth(500);
    auto* current = new QFormLayout(ui.groupBox_2);
    const QStringList labels = {tr("ID"), tr("Cross ID"), tr("Версия"), tr("Время"), tr("Создал"), tr("Название"),
                                tr("Описание")};
    for (int i = 0; i < 7; ++i) {
        ui.lineEdit[i] = new QLineEdit;
        ui.lineEdit[i]->setObjectName(i == 0 ? QStringLiteral("lineEdit") : QStringLiteral("lineEdit_%1").arg(i + 1));
        ui.lineEdit[i]->setReadOnly(true);
        current->addRow(labels.at(i), ui.lineEdit[i]);
    }
    auto* currentButtons = new QHBoxLayout;
    ui.btCfgActiveEdit = toolButton(QStringLiteral("btCfgActiveEdit"), tr("Редактировать"),
                                    QStringLiteral(":/images/details.png"));
    ui.btCfgActiveToSys = toolButton(QStringLiteral("btCfgActiveToSys"), tr("Копировать в системные"),
                                     QStringLiteral(":/images/database-go.png"));
    currentButtons->addWidget(ui.btCfgActiveEdit);
    currentButtons->addWidget(ui.btCfgActiveToSys);
    currentButtons->addStretch();
    current->addRow(currentButtons);
    confLayout->addWidget(ui.groupBox_2, 0, 0);
    auto* filter = new QGroupBox(tr(" Фильтр "));
    filter->setObjectName(QStringLiteral("groupBox"));
    filter->setFixedWidth(350);
    auto* filterLayout = new QFormLayout(filter);
    ui.dateEdit = new QDateEdit;
    ui.dateEdit->setObjectName(QStringLiteral("dateEdit"));
    ui.dateEdit->setCalendarPopup(true);
    ui.dateEdit_2 = new QDateEdit;
    ui.dateEdit_2->setObjectName(QStringLiteral("dateEdit_2"));
    ui.dateEdit_2->setCalendarPopup(true);
    filterLayout->addRow(tr("С"), ui.dateEdit);
    filterLayout->addRow(tr("По"), ui.dateEdit_2);
    ui.cbCfgFilterNamed = new QCheckBox(tr("Именованные конфигурации"));
    ui.cbCfgFilterNamed->setObjectName(QStringLiteral("cbCfgFilterNamed"));
    ui.cbCfgFilterNamed->setChecked(true);
    filterLayout->addRow(ui.cbCfgFilterNamed);
    ui.rbCfgFilterArch = new QRadioButton(tr("Архивные"));
    ui.rbCfgFilterArch->setObjectName(QStringLiteral("rbCfgFilterArch"));
    ui.rbCfgFilterArch->setChecked(true);
    ui.rbCfgFilterSys = new QRadioButton(tr("Системные"));
    ui.rbCfgFilterSys->setObjectName(QStringLiteral("rbCfgFilterSys"));
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(ui.rbCfgFilterArch);
    kinds->addWidget(ui.rbCfgFilterSys);
    filterLayout->addRow(kinds);
    ui.btCfgFilter = toolButton(QStringLiteral("btCfgFilter"), tr("Поиск"), QStringLiteral(":/images/search.png"));
    filterLayout->addRow(ui.btCfgFilter);
    confLayout->addWidget(filter, 0, 1);
    ui.groupBox_3 = new QGroupBox(tr(" Конфигурации "));
    ui.groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    auto* listLayout = new QVBoxLayout(ui.groupBox_3);
    ui.tableWidget_1 = new QTableWidget;
    ui.tableWidget_1->setObjectName(QStringLiteral("tableWidget_1"));
    ui.tableWidget_1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.tableWidget_1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    listLayout->addWidget(ui.tableWidget_1, 1);
    auto* listButtons = new QHBoxLayout;
    ui.btCfgEdit = toolButton(QStringLiteral("btCfgEdit"), tr("Редактировать"), QString());
    ui.btCfgToSys = toolButton(QStringLiteral("btCfgToSys"), tr("Копировать в системные"), QString());
    ui.btCfgActivate = toolButton(QStringLiteral("btCfgActivate"), tr("Активировать"),
                                  QStringLiteral(":/images/reserve_off.png"));
    ui.btCfgDel = toolButton(QStringLiteral("btCfgDel"), tr("Удалить"), QStringLiteral(":/images/delete_red.png"));
    for (QToolButton* b : {ui.btCfgEdit, ui.btCfgToSys, ui.btCfgActivate, ui.btCfgDel})
        listButtons->addWidget(b);
    // The configuration tab's tool buttons are 28 px high, not merely at least 28.
    for (QToolButton* b : {ui.btCfgActiveEdit, ui.btCfgActiveToSys, ui.btCfgFilter, ui.btCfgEdit, ui.btCfgToSys,
                           ui.btCfgActivate, ui.btCfgDel})
        b->setFixedHeight(28);
    listButtons->addStretch();
    listLayout->addLayout(listButtons);
    confLayout->addWidget(ui.groupBox_3, 1, 0, 1, 3);
    confLayout->setColumnStretch(2, 1);
    confLayout->setRowStretch(1, 1);
    ui.tabs->addTab(ui.tabConf, tr("Конфигурация"));
    top->addWidget(ui.tabs, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setStyleSheet(QStringLiteral("QPushButton { min-height: 28px; }"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addStretch();
    ui.btOk = new QPushButton(tr("OK"));
    ui.btOk->setObjectName(QStringLiteral("btOk"));
    ui.btOk->setMinimumHeight(30);
    ui.btClose = new QPushButton(tr("Закрыть"));
    ui.btClose->setObjectName(QStringLiteral("btClose"));
    for (QPushButton* b : {ui.btOk, ui.btClose}) {
        b->setAutoDefault(false);
        bottomLayout->addWidget(b);
    }
    top->addWidget(bottom);

    connect(ui.btOk, &QPushButton::clicked, this, &PeloGwEditor::intAccept);
    connect(ui.btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.btIPAddressCheck, &QPushButton::clicked, this, &PeloGwEditor::on_btIPAddressCheck_clicked);
    connect(ui.btGetRadios, &QToolButton::clicked, this, &PeloGwEditor::on_btGetRadios_clicked);
    connect(ui.tableRadios, &QWidget::customContextMenuRequested, this,
            &PeloGwEditor::on_tableRadios_customContextMenuRequested);
    connect(ui.btCfgFilter, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgFilter_clicked);
    connect(ui.cbCfgFilterNamed, &QCheckBox::stateChanged, this, &PeloGwEditor::on_btCfgFilter_clicked);
    connect(ui.rbCfgFilterArch, &QRadioButton::toggled, this, &PeloGwEditor::on_btCfgFilter_clicked);
    connect(ui.btCfgActiveEdit, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgActiveEdit_clicked);
    connect(ui.btCfgActiveToSys, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgActiveToSys_clicked);
    connect(ui.btCfgEdit, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgEdit_clicked);
    connect(ui.btCfgToSys, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgToSys_clicked);
    connect(ui.btCfgActivate, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgActivate_clicked);
    connect(ui.btCfgDel, &QToolButton::clicked, this, &PeloGwEditor::on_btCfgDel_clicked);
}

QString PeloGwEditor::addressKey() const
{
    return QString::number(DeviceWebArea::addressKey(ui.edIPAddress->text()));
}

void PeloGwEditor::loadElementState()
{
    frame->load();
    frame->updateTitle(titleText, true);
    QString err;
    // The type description comes from the element's own row of tb_sys_element_types (the rows
    // the main window's type table holds), so the editor needs no pointer into the main window.
    page->elementTypeDesc = db->dbGetElementTypeDesc(hostID, err);
    page->description = ui.edDescription->toPlainText();
    page->ipAddress = ui.edIPAddress->text();

    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    const QString lpName = Group + QStringLiteral("/LP") + addressKey();
    // A password left in the settings file by an older version moves into the secret store.
    if (main.contains(lpName)) {
        const QString old = unpackText(main.value(lpName).toByteArray());
        QString error;
        if (old.isEmpty() || SecretStore::instance()->write(lpName, old, &error)) {
            main.remove(lpName);
            syncPrivateSettings(main);
        } else {
            qWarning("PeloGwEditor: the stored web password stays in the settings file: %s", qPrintable(error));
        }
    }
    const QString password = SecretStore::readValue(lpName);
    if (!password.isEmpty()) {
        webPassword = password;
        savedWebPassword = password;
    }
    const QString lnName = Group + QStringLiteral("/LN") + addressKey();
    if (main.contains(lnName))
        webLogin = unpackText(main.value(lnName).toByteArray());

    ui.widgetWeb->restoreZoom();
    QMetaObject::invokeMethod(
        ui.tabs, [tabs = ui.tabs] { emit tabs->currentChanged(tabs->currentIndex()); }, Qt::QueuedConnection);
}

void PeloGwEditor::saveEditorState()
{
    saveWindowGeometry(this, QString::number(hostID));
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    main.setValue(Group + QStringLiteral("/LastPage"), ui.tabs->currentIndex());
    const QString lpName = Group + QStringLiteral("/LP") + addressKey();
    QString error;
    if (forgetWebLogin) {
        if (!SecretStore::instance()->remove(lpName, &error))
            qWarning("PeloGwEditor: cannot remove the stored web password: %s", qPrintable(error));
    } else if (!savedWebPassword.isEmpty()) {
        if (!SecretStore::instance()->write(lpName, savedWebPassword, &error))
            qWarning("PeloGwEditor: cannot store the web password: %s", qPrintable(error));
    }
    const QString lnName = Group + QStringLiteral("/LN") + addressKey();
    if (forgetWebLogin)
        main.remove(lnName);
    else if (!webLogin.isEmpty())
        main.setValue(lnName, qCompress(webLogin.toUtf8(), 9));
    syncPrivateSettings(main);
    ui.widgetWeb->saveZoom();
}

void PeloGwEditor::showEvent(QShowEvent* event)
{
    frame->applyOnShow();
    QDialog::showEvent(event);
}

void PeloGwEditor::hideEvent(QHideEvent* event)
{
    frame->rememberOnHide();
    saveEditorState();
    QWidget::hideEvent(event);
}

void PeloGwEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

void PeloGwEditor::intAccept()
{
    const bool changed = ui.edIPAddress->text() != ui.edIPAddress->property("OValue").toString()
                         || ui.edDescription->toPlainText() != ui.edDescription->property("OValue").toString();
    if (!frame->writeChanges())
        return;
    if (changed)
        configModified = true;
    accept();
}

void PeloGwEditor::on_btIPAddressCheck_clicked()
{
    ui.widgetWeb->resetClicks();
    QMetaObject::invokeMethod(
        ui.tabs, [tabs = ui.tabs] { emit tabs->currentChanged(tabs->currentIndex()); }, Qt::QueuedConnection);
}

void PeloGwEditor::mainTabs_currentChanged(int newTab)
{
    // Only the tab widget's own signal starts a tab.
    auto* tabs = qobject_cast<QTabWidget*>(sender());
    if (!tabs)
        return;
    QWidget* tab = tabs->widget(newTab);
    if (tab == ui.tabWeb) {
        if (ui.widgetWeb->clicks() == 0)
            ui.widgetWeb->animateReload();
    } else if (tab == ui.tabRadios) {
        ui.btGetRadios->animateClick(100);
    } else if (tab == ui.tabConf) {
        getCurrentGwConfig();
        ui.dateEdit->setDate(QDate::currentDate().addMonths(-1));
        ui.dateEdit_2->setDate(QDate::currentDate());
        populateGwConfig(ui.dateEdit->date(), ui.dateEdit_2->date(), ui.cbCfgFilterNamed->isChecked() ? 1 : 0);
        ui.tableWidget_1->selectRow(0);
        ui.tableWidget_1->setFocus();
    }
}

// ---- web login

void PeloGwEditor::web_loadSucceeded()
{
    const QUrl url = ui.widgetWeb->view()->url();
    const bool own = page->isDeviceUrl(url);
    if (url.toString().contains(QLatin1String("enter.cgi"), Qt::CaseInsensitive)) {
        ui.widgetWeb->view()->setFocus();
        // The remembered login goes to the gateway's own login page only.
        if (own && !webPassword.isEmpty() && webPassword == savedWebPassword && !webAutoLoginTried) {
            const QString script =
                QStringLiteral("function zurv_dologin(l, p) {"
                               " var login = document.querySelector('input[name=\"login\"]');"
                               " if (login) login.value = l;"
                               " var passwd = document.querySelector('input[name=\"passwd\"]');"
                               " if (!passwd) return 1;"
                               " passwd.value = p;"
                               " var form = document.forms['main_frm'];"
                               " if (!form) return 1;"
                               " form.submit(); return 0; }"
                               " zurv_dologin(%1, %2);")
                    .arg(DeviceWebPage::jsString(webLogin), DeviceWebPage::jsString(webPassword));
            QPointer<PeloGwEditor> self(this);
            page->runJavaScript(script, [self](const QVariant& result) {
                if (self && result.toInt() != 1)
                    self->webAutoLoginTried = true;
            });
        }
    }
    if (own && url.toString().contains(QLatin1String("hrdinfo.cgi"), Qt::CaseInsensitive)) {
        savedWebPassword = webPassword;
        saveEditorState();
    }
}

void PeloGwEditor::web_loginSubmitted(const QString& fieldname, const QString& value)
{
    if (fieldname == QLatin1String("passwd"))
        webPassword = value;
    else if (fieldname == QLatin1String("login"))
        webLogin = value;
}

void PeloGwEditor::web_logoutSubmitted()
{
    webAutoLoginTried = false;
    webPassword.clear();
    savedWebPassword.clear();
    webLogin.clear();
    forgetWebLogin = true;
    saveEditorState();
    forgetWebLogin = false;
}

void PeloGwEditor::web_monitoringConfigChange(const QString& msg)
{
    configModified = true;
    emit monitoringConfigChange(msg);
}

// ---- radios

void PeloGwEditor::on_btGetRadios_clicked()
{
    ui.lDownloaderResult->setText(tr("Чтение настроек...."));
    if (radioDownloader) {
        radioDownloader->disconnect(this);
        delete radioDownloader;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(ui.edIPAddress->text());
    url.setPath(QStringLiteral("/cgi-bin/RouterRadio.cgi"));
    radioDownloader = new FileDownloader(url, this);
    connect(radioDownloader, &FileDownloader::downloaded, this, &PeloGwEditor::config_downloaded);
    radioDownloader->download();
}

void PeloGwEditor::config_downloaded()
{
    ui.lDownloaderResult->setText(radioDownloader->errorText());
    configHolder->parseConfig(radioDownloader->downloadedData());
    RebuildRadiosTable();
}

void PeloGwEditor::RebuildRadiosTable()
{
    radioModel->removeRows(0, radioModel->rowCount());
    for (const PeloGwRadio& r : qAsConst(configHolder->radios)) {
        QList<QStandardItem*> row;
        for (const QString& text :
             {r.id, r.type, QStringLiteral("RTP:%1:%2").arg(r.radio_rx_addr, r.radio_rx_port),
              QStringLiteral("RTP:%1:%2").arg(r.radio_tx_addr, r.radio_tx_port), r.radio_freq_no, r.radio_freq_chan,
              r.name, QString()})
            row << new QStandardItem(text);
        radioModel->appendRow(row);
    }
    loadRadioResources();
    ui.tableRadios->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

void PeloGwEditor::loadRadioResources()
{
    GwResourceRegistry::load(db, hostID, -1, radioResources);
    for (PeloRadioResource& rec : radioResources) {
        rec.state = 3;
        rec.matched = false;
    }
    radioTableReady = false;
    for (int r = 0; r < radioModel->rowCount(); ++r) {
        QStandardItem* first = radioModel->item(r, 0);
        PeloRadioResource* rec = radioResources.find(first->text().toInt());
        if (rec) {
            int state = 2;
            if (rec->turi == radioModel->item(r, 2)->text() && rec->ruri == radioModel->item(r, 3)->text())
                state = 1;
            rec->state = state;
            rec->matched = true;
            first->setData(rec->resource_id, ResourceIdRole);
            first->setData(state, RegistrationStateRole);
            radioModel->item(r, 7)->setText(rec->resource_desc);
        } else {
            first->setData(-1, ResourceIdRole);
            first->setData(0, RegistrationStateRole);
            radioModel->item(r, 7)->setText(QString());
        }
    }
    for (const PeloRadioResource& rec : radioResources) {
        if (rec.matched)
            continue;
        QList<QStandardItem*> row;
        for (const QString& text : {QString::number(rec.li_channel), QString(), rec.turi, rec.ruri, QString(), QString(),
                                    rec.resource_desc})
            row << new QStandardItem(text);
        row.first()->setData(rec.resource_id, ResourceIdRole);
        row.first()->setData(3, RegistrationStateRole);
        radioModel->appendRow(row);
    }
    radioTableReady = true;
}

void PeloGwEditor::radioCreateChannel()
{
    const QModelIndex current = ui.tableRadios->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    auto cell = [this, row](int c) { return radioModel->index(row, c).data(Qt::EditRole).toString(); };
    const int number = cell(0).toInt();
    const QString rx = cell(2);
    const QString tx = cell(3);
    const QString freq = cell(4);
    QString name = cell(7).trimmed();
    if (name.isEmpty())
        name = cell(6).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("RADIO %1 %2").arg(ui.edDescription->toPlainText().simplified(), freq);
    const PeloRadioResource* rec = radioResources.find(number);
    const QVariant id = rec ? QVariant(rec->resource_id) : QVariant(QVariant::Int);
    const int result = GwResourceRegistry::add(db, rec ? QVariant(rec->resource_id) : QVariant(QVariant::Int), hostID,
                                               -1, number, 1, tx, rx, name.trimmed());
    if (result == -1)
        frame->showError(tr("Ошибка регистрации канала!"));
    RebuildRadiosTable();
}

void PeloGwEditor::radioSync()
{
    radioCreateChannel();
    emit gwResourceChanged();
}

void PeloGwEditor::radioRegister()
{
    radioCreateChannel();
    radioSync();
    emit gwResourceChanged();
}

void PeloGwEditor::radioUnregister()
{
    const QModelIndex current = ui.tableRadios->currentIndex();
    if (!current.isValid())
        return;
    const int id = radioModel->index(current.row(), 0).data(ResourceIdRole).toInt();
    if (id <= 0)
        return;
    GwResourceRegistry::remove(db, id);
    RebuildRadiosTable();
    emit gwResourceChanged();
}

void PeloGwEditor::tableRadios_itemChanged(QStandardItem* item)
{
    if (radioTableReady && item->column() == 7)
        radioSync();
}

void PeloGwEditor::on_tableRadios_customContextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = ui.tableRadios->indexAt(pos);
    if (!index.isValid())
        return;
    ui.tableRadios->setCurrentIndex(index);
    const int state = radioModel->index(index.row(), 0).data(RegistrationStateRole).toInt();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    GwResourceRegistry::fillMenu(
        menu, state, true, [this] { radioRegister(); }, [this] { radioSync(); }, [this] { radioUnregister(); });
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(ui.tableRadios->viewport()->mapToGlobal(pos));
}

// ---- stored configurations

bool PeloGwEditor::execute(const QString& sql, const QVariantList& values, QList<QVariantList>* rows)
{
    if (!db->dbBeginTransaction())
        return false;
    bool ok = false;
    if (QSqlQuery* q = db->dbExec(sql, values)) {
        ok = true;
        while (q->isSelect() && q->next()) {
            if (!rows)
                continue;
            QVariantList row;
            for (int c = 0; c < q->record().count(); ++c)
                row << q->value(c);
            rows->append(row);
        }
        q->finish();
        delete q;
    }
    return db->dbCommit() && ok;
}

void PeloGwEditor::getCurrentGwConfig()
{
    for (QLineEdit* e : ui.lineEdit) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("QLineEdit {background-color: #eeeeee;}"));
    }
    QList<QVariantList> rows;
    execute(QStringLiteral("select c.host_id, c.cross_id, c.conf_version, c.conf_time, c.conf_user, c.conf_name,"
                           " c.conf_desc, u.user_name from tb_gw_configs c"
                           " left join tb_users u on u.user_id = c.conf_user where c.host_id = ?"),
            {hostID}, &rows);
    for (const QVariantList& r : qAsConst(rows)) {
        ui.lineEdit[0]->setText(r.value(0).toString());
        ui.lineEdit[1]->setText(r.value(1).toString());
        ui.lineEdit[2]->setText(r.value(2).toString());
        ui.lineEdit[3]->setText(r.value(3).toDateTime().toString(TimeFormat));
        ui.lineEdit[4]->setText(r.value(7).toString());
        ui.lineEdit[5]->setText(r.value(5).toString());
        ui.lineEdit[6]->setText(r.value(6).toString());
    }
}

void PeloGwEditor::populateGwConfig(const QDate& date1, const QDate& date2, int named)
{
    const bool archived = ui.rbCfgFilterArch->isChecked();
    configListMode = archived ? 2 : 3;
    ui.groupBox_3->setTitle(archived ? tr("Архивные конфигурации") : tr("Системные конфигурации"));
    ui.btCfgEdit->setEnabled(archived);
    ui.btCfgToSys->setEnabled(archived);

    QTableWidget* t = ui.tableWidget_1;
    // Rows are filled unsorted; the user's sort, if any, is applied to the whole list afterwards.
    t->setSortingEnabled(false);
    t->clearSelection();
    t->clear();
    t->setRowCount(0);
    t->setColumnCount(0);
    t->setShowGrid(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();

    QList<QVariantList> rows;
    // The procedures compare timestamps: the last day counts up to its end, not its midnight.
    const QDateTime from(date1, QTime(0, 0));
    const QDateTime to(date2, QTime(23, 59, 59, 999));
    if (archived) {
        t->setColumnCount(8);
        t->setHorizontalHeaderLabels({tr("ID"), tr("Cross ID"), tr("Версия"), tr("Название"), tr("Время созд."),
                                      tr("Создал"), tr("Время арх."), tr("Сохранил в архив")});
        execute(QStringLiteral("select prot_id, cross_id, conf_version, conf_name, conf_time, conf_user_name,"
                               " prot_time, prot_user_name from get_gw_archive_configs(?, ?, ?, ?)"),
                {hostID, from, to, named}, &rows);
    } else {
        t->setColumnCount(9);
        t->setHorizontalHeaderLabels({tr("ID"), tr("Cross ID"), tr("IP адрес"), tr("Версия"), tr("Название"),
                                      tr("Время созд."), tr("Создал"), tr("Время арх."), tr("Сохранил в архив")});
        execute(QStringLiteral("select conf_id, cross_id, host_ip, conf_version, conf_name, conf_time,"
                               " conf_user_name, prot_time, prot_user_name from get_gw_system_configs(?, ?, ?)"),
                {from, to, named}, &rows);
    }
    t->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            auto* item = new QTableWidgetItem;
            if (c == 0 && archived)
                item->setData(Qt::DisplayRole, row.at(c).toInt());
            else
                item->setText(cellText(row.at(c)));
            t->setItem(r, c, item);
        }
    }
    t->setSortingEnabled(true);
}

void PeloGwEditor::on_btCfgFilter_clicked()
{
    populateGwConfig(ui.dateEdit->date(), ui.dateEdit_2->date(), ui.cbCfgFilterNamed->isChecked() ? 1 : 0);
    ui.tableWidget_1->selectRow(0);
    ui.tableWidget_1->setFocus();
}

bool PeloGwEditor::selectedConfig(int& id, QString& name) const
{
    QTableWidget* t = ui.tableWidget_1;
    if (t->rowCount() < 1 || t->currentRow() < 0)
        return false;
    const int row = t->currentRow();
    id = t->item(row, 0) ? t->item(row, 0)->text().toInt() : 0;
    const int nameColumn = configListMode == 2 ? 3 : 4;
    name = t->item(row, nameColumn) ? t->item(row, nameColumn)->text() : QString();
    return true;
}

bool PeloGwEditor::ask(const QString& question, int id, const QString& name)
{
    return askYesNoQuestion(this, titleText, question.arg(QStringLiteral("ID=%1 Name=%2").arg(id).arg(name)), tr("Да"),
                            tr("Нет"));
}

void PeloGwEditor::on_btCfgDel_clicked()
{
    int id = 0;
    QString name;
    if (!selectedConfig(id, name))
        return;
    if (configListMode == 2) {
        if (!ask(tr("Удалить архивную конфигурацию: \"%1\"?"), id, name))
            return;
        execute(QStringLiteral("delete from tb_gw_configs_prot where prot_id = ?"), {id});
    } else {
        if (!ask(tr("Удалить системную конфигурацию: \"%1\"?"), id, name))
            return;
        execute(QStringLiteral("delete from tb_p7_system_configs where conf_id = ?"), {id});
    }
    on_btCfgFilter_clicked();
}

void PeloGwEditor::on_btCfgActivate_clicked()
{
    int id = 0;
    QString name;
    if (!selectedConfig(id, name))
        return;
    const bool archived = configListMode == 2;
    if (!ask(archived ? tr("Активировать архивную конфигурацию: \"%1\"?")
                      : tr("Активировать системную конфигурацию: \"%1\"?"),
             id, name))
        return;
    QList<QVariantList> rows;
    execute(QStringLiteral("select conf_time, conf_version from save_gw_configs_restore(?, ?, ?, ?)"),
            {hostID, id, archived ? 2 : 3, static_cast<qint64>(static_cast<quint32>(currentUserId))}, &rows);
    if (!rows.isEmpty())
        emit configChanged(hostID, 5);
    getCurrentGwConfig();
    if (archived)
        on_btCfgFilter_clicked();
}

void PeloGwEditor::on_btCfgActiveToSys_clicked()
{
    execute(QStringLiteral("select conf_id from add_p7_system_config(?, ?, ?)"),
            {hostID, 1, static_cast<qint64>(static_cast<quint32>(currentUserId))});
    if (configListMode == 3)
        on_btCfgFilter_clicked();
}

void PeloGwEditor::on_btCfgToSys_clicked()
{
    int id = 0;
    QString name;
    if (!selectedConfig(id, name))
        return;
    execute(QStringLiteral("select conf_id from add_p7_system_config(?, ?, ?)"),
            {id, 2, static_cast<qint64>(static_cast<quint32>(currentUserId))});
}

void PeloGwEditor::on_btCfgActiveEdit_clicked()
{
    confDialog = new PeloGwEditorConf(db, 1, hostID, 0, this);
    confDialog->exec();
    delete confDialog;
    confDialog = nullptr;
    getCurrentGwConfig();
}

void PeloGwEditor::on_btCfgEdit_clicked()
{
    int id = 0;
    QString name;
    if (!selectedConfig(id, name))
        return;
    const int row = ui.tableWidget_1->currentRow();
    confDialog = new PeloGwEditorConf(db, configListMode, hostID, id, this);
    confDialog->exec();
    delete confDialog;
    confDialog = nullptr;
    on_btCfgFilter_clicked();
    ui.tableWidget_1->selectRow(row < 0 ? 0 : row);
    ui.tableWidget_1->setFocus();
}
