/*
 * Shows the channels returned by a database query and leaves the chosen id in selectedChannelId
 * for the caller to read once the dialog is accepted. The constructor picks the query by kind,
 * fill() turns its records into rows, and finishTree() sorts them or puts in a hint row when there
 * are none. The id -1 means "no channel" throughout: it is the initial result, the mark of the
 * hint row, and what keeps OK from being accepted.
 */
#include "channelselectordialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "pickerwidgets.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>

#include <memory>

ChannelSelectorDialog::ChannelSelectorDialog(ZURVDatabase* database, int hostId, int kind, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_hostId(hostId)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("ChannelSelectorDialog"));
    resize(688, 205);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    devicesTree = new QTreeWidget(this);
    devicesTree->setObjectName(QStringLiteral("devicesTree"));
    setupPickerTree(devicesTree);
    devicesTree->header()->setCascadingSectionResizes(true);
    devicesTree->header()->setMinimumSectionSize(120);
    devicesTree->header()->setDefaultSectionSize(250);
    devicesTree->header()->setStretchLastSection(true);
    layout->addWidget(devicesTree);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    setWindowTitle(applicationTitle + tr(" - Выбор устройства"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    // Nothing is selected yet; the selection handler enables the button once a real channel is
    // picked.
    ok->setEnabled(false);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    // OK leads to intAccept() rather than straight to accept(), so the dialog cannot report
    // success without an id.
    connect(ok, &QPushButton::clicked, this, &ChannelSelectorDialog::intAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
    // The on_ names are not connected automatically here, as connectSlotsByName() is not called;
    // adding that call would run these slots twice.
    connect(devicesTree, &QTreeWidget::itemSelectionChanged, this,
            &ChannelSelectorDialog::on_devicesTree_itemSelectionChanged);
    connect(devicesTree, &QTreeWidget::itemDoubleClicked, this, &ChannelSelectorDialog::on_devicesTree_itemDoubleClicked);
    // Any other kind runs no query, so the tree stays empty and finishTree() shows the hint.
    if (m_kind == 0) {
        fill({tr("SIP-подключение"), tr("Порт")}, {300, 50},
             QStringLiteral("select * from get_sip_endpoints(%1)").arg(m_hostId), {"channel_desc", "port"});
    } else if (m_kind == 1) {
        fill({tr("Описание радиостанции"), tr("Адрес"), tr("Порт")}, {300, 160, 50},
             QStringLiteral("select * from get_radio_stations order by channel_desc"),
             {"channel_desc", "remoteaddress", "remoteport"});
    }
    finishTree();
    restoreWindowGeometry(this, QString());
}

ChannelSelectorDialog::~ChannelSelectorDialog()
{
    // Saving on destruction covers accepted and cancelled dialogs alike.
    saveWindowGeometry(this, QString());
}

// The order of columns must follow that of headers, since texts are placed by position while the
// values are fetched by name.
void ChannelSelectorDialog::fill(const QStringList& headers, const QList<int>& widths, const QString& sql,
                                 const QStringList& columns)
{
    // Rows go in unsorted; finishTree() sorts them once at the end.
    devicesTree->setSortingEnabled(false);
    devicesTree->clear();
    // setHeaderLabels() only ever adds columns, so the count is reset to drop surplus ones.
    devicesTree->setColumnCount(0);
    devicesTree->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        devicesTree->setColumnWidth(i, widths.at(i));
    std::unique_ptr<QSqlQuery> query(m_database ? m_database->dbQuery(sql) : nullptr);
    while (query && query->next()) {
        const QVariant channel = query->value(QStringLiteral("channel_id"));
        // A null id would convert to 0 and be offered as a real channel.
        if (channel.isNull())
            continue;
        QStringList texts;
        for (const QString& column : columns)
            texts << query->value(column).toString();
        auto* item = new QTreeWidgetItem(devicesTree, texts);
        item->setData(0, Qt::UserRole, channel.toInt());
        item->setData(1, Qt::UserRole, channel.toInt());
    }
    if (query)
        query->finish();
}

void ChannelSelectorDialog::finishTree()
{
    if (devicesTree->topLevelItemCount() > 0) {
        devicesTree->setSortingEnabled(true);
        devicesTree->sortItems(0, Qt::AscendingOrder);
        // Replaces the widths set by fill(), which therefore last only while there are no rows.
        devicesTree->header()->resizeSections(QHeaderView::ResizeToContents);
    } else {
        devicesTree->setColumnCount(1);
        devicesTree->setHeaderLabels({QString()});
        devicesTree->setColumnWidth(0, 400);
        auto* item = new QTreeWidgetItem(
            devicesTree, QStringList{tr("В системе не настроено каналов оборудования подходящего типа,\nили все каналы уже "
                                        "привязаны к существующим кнопкам.")});
        // The hint row carries -1, which all three handlers test for, and has no flags, so it
        // cannot be selected either.
        item->setData(0, Qt::UserRole, -1);
        item->setFlags(Qt::NoItemFlags);
    }
    devicesTree->expandAll();
}

void ChannelSelectorDialog::intAccept()
{
    const QList<QTreeWidgetItem*> selected = devicesTree->selectedItems();
    // The result is written only for a real id. If it is still -1 the dialog reports an error and
    // stays open.
    if (!selected.isEmpty() && selected.first()->data(0, Qt::UserRole).toInt() != -1)
        selectedChannelId = selected.first()->data(0, Qt::UserRole).toInt();
    if (selectedChannelId == -1) {
        QMessageBox::critical(this, applicationTitle, tr("Ошибка при выборе или создании канала!"), QMessageBox::Ok);
        return;
    }
    accept();
}

void ChannelSelectorDialog::on_devicesTree_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = devicesTree->selectedItems();
    buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!selected.isEmpty() && selected.first()->data(0, Qt::UserRole).toInt() != -1);
}

void ChannelSelectorDialog::on_devicesTree_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    // Goes through the OK button so that a double click passes the same check in intAccept().
    if (item->data(0, Qt::UserRole).toInt() != -1)
        buttonBox->button(QDialogButtonBox::Ok)->animateClick(100);
}
