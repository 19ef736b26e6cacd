#include "uiconfselectordialog.h"

#include "addressorder.h"
#include "appstate.h"
#include "controlsettings.h"
#include "pickerwidgets.h"
#include "zurvdatabase.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString TimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

QString userText(const QSqlQuery& query)
{
    const QString name = query.value(QStringLiteral("user_name")).toString();
    return name.isEmpty() ? query.value(QStringLiteral("user_id")).toString() : name;
}
} // namespace

bool UIConfTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* tree = treeWidget();
    const int column = tree ? tree->sortColumn() : 0;
    if (tree && column == tree->columnCount() - 2)
        return data(0, Qt::UserRole + 1).toDateTime() < other.data(0, Qt::UserRole + 1).toDateTime();
    // Addresses by their four numbers, zeros included: skipping the zeros made no order to sort by.
    if (m_mode == 2 && column == 1)
        return lessByDottedAddress(text(1), other.text(1));
    return QString::localeAwareCompare(text(column), other.text(column)) < 0;
}

UIConfSelectorDialog::UIConfSelectorDialog(ZURVDatabase* database, int mode, const QString& host, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_mode(mode)
    , m_host(host)
{
    setObjectName(QStringLiteral("UIConfSelectorDialog"));
    resize(700, 488);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    devicesTree = new QTreeWidget(this);
    devicesTree->setObjectName(QStringLiteral("devicesTree"));
    setupPickerTree(devicesTree);
    devicesTree->header()->setMinimumSectionSize(100);
    devicesTree->header()->setDefaultSectionSize(250);
    devicesTree->header()->setStretchLastSection(false);
    // The form's own headers, replaced once the list is loaded.
    devicesTree->setHeaderLabels({tr("Название"), tr("Примечание"), tr("Время модификации")});
    layout->addWidget(devicesTree);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    // Ok goes only through intAccept, which stores the version before accepting.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(applicationTitle + tr(" - Выбор конфигурации интерфейса терминала"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setEnabled(false);
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(ok, &QPushButton::clicked, this, &UIConfSelectorDialog::intAccept);
    setModal(true);
    connect(devicesTree, &QTreeWidget::itemSelectionChanged, this, &UIConfSelectorDialog::tree_itemSelectionChanged);
    connect(devicesTree, &QTreeWidget::itemDoubleClicked, this, &UIConfSelectorDialog::tree_itemDoubleClicked);
    if (m_mode == 2)
        loadTerminalVersions();
    else
        loadVersionList();
    restoreWindowGeometry(this, QString());
}

UIConfSelectorDialog::~UIConfSelectorDialog()
{
    saveWindowGeometry(this, QString());
}

void UIConfSelectorDialog::addRow(const QStringList& texts, int version, const QDateTime& time)
{
    auto* item = new UIConfTreeWidgetItem(devicesTree, texts, m_mode);
    item->setData(0, Qt::UserRole, version);
    item->setData(0, Qt::UserRole + 1, time);
}

void UIConfSelectorDialog::loadTerminalVersions()
{
    devicesTree->setSortingEnabled(false);
    devicesTree->clear();
    devicesTree->setColumnCount(0);
    devicesTree->setHeaderLabels({tr("Название терминала"), tr("Адрес терминала"), tr("Название конфигурации"),
                                  tr("Описание конфигурации"), tr("Время модификации"), tr("Пользователь")});
    const QList<int> widths{180, 100, 180, 180, 120, 80};
    for (int i = 0; i < widths.size(); ++i)
        devicesTree->setColumnWidth(i, widths.at(i));
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbExec(QStringLiteral("select * from get_terminal_ui_versions")) : nullptr);
    while (query && query->next()) {
        if (query->value(QStringLiteral("ui_conf_version")).isNull())
            continue;
        if (!m_host.isEmpty() && m_host == query->value(QStringLiteral("host_id")).toString())
            continue;
        const QDateTime time = query->value(QStringLiteral("ui_conf_modify_time")).toDateTime();
        addRow({query->value(QStringLiteral("host_desc")).toString().simplified(),
                query->value(QStringLiteral("host_ip")).toString(), query->value(QStringLiteral("ui_conf_name")).toString(),
                query->value(QStringLiteral("ui_conf_name_ex")).toString(), time.toString(TimeFormat), userText(*query)},
               query->value(QStringLiteral("ui_conf_version")).toInt(), time);
    }
    finishList();
}

void UIConfSelectorDialog::loadVersionList()
{
    devicesTree->setSortingEnabled(false);
    devicesTree->clear();
    devicesTree->setColumnCount(0);
    devicesTree->setHeaderLabels(
        {tr("Название конфигурации"), tr("Описание конфигурации"), tr("Время модификации"), tr("Пользователь")});
    const QList<int> widths{220, 250, 120, 80};
    for (int i = 0; i < widths.size(); ++i)
        devicesTree->setColumnWidth(i, widths.at(i));
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbExec(QStringLiteral("select * from get_ui_conf_list(?)"),
                                        QVariantList{m_host.isEmpty() ? QVariant(QVariant::String) : QVariant(m_host)})
                   : nullptr);
    QString lastName;
    QString lastInfo;
    while (query && query->next()) {
        if (query->value(QStringLiteral("ui_conf_version")).isNull())
            continue;
        const QString name = query->value(QStringLiteral("ui_conf_name")).toString();
        const QString info = query->value(QStringLiteral("add_info")).toString();
        if (name == lastName && info == lastInfo)
            continue;
        lastName = name;
        lastInfo = info;
        const QDateTime time = query->value(QStringLiteral("modify_time")).toDateTime();
        addRow({name, info, time.toString(TimeFormat), userText(*query)},
               query->value(QStringLiteral("ui_conf_version")).toInt(), time);
    }
    finishList();
}

void UIConfSelectorDialog::finishList()
{
    if (devicesTree->topLevelItemCount() > 0) {
        devicesTree->setSortingEnabled(true);
    } else {
        devicesTree->setColumnCount(1);
        devicesTree->setHeaderLabels({QString()});
        devicesTree->setColumnWidth(0, 400);
        auto* item = new QTreeWidgetItem(devicesTree, QStringList{tr("Список конфигураций терминалов пуст.")});
        item->setData(0, Qt::UserRole, -1);
        item->setFlags(Qt::NoItemFlags);
    }
    devicesTree->expandAll();
}

void UIConfSelectorDialog::tree_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = devicesTree->selectedItems();
    buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!selected.isEmpty() && selected.first()->data(0, Qt::UserRole).toInt() != -1);
}

void UIConfSelectorDialog::tree_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (item->data(0, Qt::UserRole).toInt() != -1)
        buttonBox->button(QDialogButtonBox::Ok)->animateClick(100);
}

void UIConfSelectorDialog::intAccept()
{
    const QList<QTreeWidgetItem*> selected = devicesTree->selectedItems();
    if (!selected.isEmpty() && selected.first()->data(0, Qt::UserRole).toInt() != -1)
        selectedVersion = selected.first()->data(0, Qt::UserRole).toInt();
    if (selectedVersion == -1) {
        QMessageBox::critical(this, applicationTitle, tr("Ошибка при выборе конфигурации!"), QMessageBox::Ok);
        return;
    }
    accept();
}
