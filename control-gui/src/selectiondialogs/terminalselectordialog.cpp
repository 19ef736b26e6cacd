#include "terminalselectordialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "pickerwidgets.h"
#include "zurvdatabase.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
bool countsForResult(const QTreeWidgetItem* item)
{
    return !item->isHidden() && (item->flags() & Qt::ItemIsEnabled);
}
} // namespace

TerminalSelectorDialog::TerminalSelectorDialog(ZURVDatabase* database, int kind, int excludedChannel, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_kind(kind)
    , m_excludedChannel(excludedChannel)
{
    setObjectName(QStringLiteral("TerminalSelectorDialog"));
    resize(596, 394);
    auto* layout = new QVBoxLayout(this);
    QWidget* strip = makeCheckButtonStrip(this, &btCheckAll, tr("Отметить все"), &btCheckNone, tr("Снять все отметки"));
    layout->addWidget(strip);
    treeTerminals = new QTreeWidget(this);
    treeTerminals->setObjectName(QStringLiteral("treeTerminals"));
    treeTerminals->setHeaderLabels({tr("Название"), tr("Сетевой адрес"), tr("Порт")});
    treeTerminals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeTerminals->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeTerminals->setIndentation(2);
    treeTerminals->setUniformRowHeights(true);
    treeTerminals->setAnimated(true);
    treeTerminals->header()->setDefaultSectionSize(170);
    treeTerminals->header()->setStretchLastSection(true);
    treeTerminals->setSortingEnabled(false);
    layout->addWidget(treeTerminals);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    setWindowTitle(applicationTitle + tr(" - Выбор терминала"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setEnabled(false);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    setModal(true);
    connect(ok, &QPushButton::clicked, this, &TerminalSelectorDialog::intAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btCheckAll, &QToolButton::clicked, this, &TerminalSelectorDialog::on_checkbutton_clicked);
    connect(btCheckNone, &QToolButton::clicked, this, &TerminalSelectorDialog::on_checkbutton_clicked);
    connect(treeTerminals, &QTreeWidget::itemChanged, this, &TerminalSelectorDialog::on_tree_itemChanged);
    connect(treeTerminals, &QTreeWidget::itemClicked, this, &TerminalSelectorDialog::on_tree_itemClicked);
    if (m_kind == 1)
        fillTerminals();
    restoreWindowGeometry(this, QString());
}

TerminalSelectorDialog::~TerminalSelectorDialog()
{
    saveWindowGeometry(this, QString());
}

void TerminalSelectorDialog::fillTerminals()
{
    treeTerminals->setSortingEnabled(false);
    treeTerminals->clear();
    treeTerminals->setColumnCount(0);
    treeTerminals->setHeaderLabels({tr("Название терминала"), tr("Сетевой адрес"), tr("Порт SIP-подключения")});
    treeTerminals->setColumnWidth(0, 240);
    treeTerminals->setColumnWidth(1, 100);
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbQuery(QStringLiteral(
                         "select ip.endp_channel_id,  ip.host_sip_ip,  endp.port,  se.se_desc  from tb_terminal_sip_ip ip  "
                         "left join tb_terminal_sip_endp endp on (ip.endp_channel_id = endp.endp_channel_id)  "
                         "left join tb_sys_elements se on (se.host_id = ip.host_id) "))
                   : nullptr);
    while (query && query->next()) {
        const int channel = query->value(QStringLiteral("endp_channel_id")).toInt();
        if (channel <= 0 || (m_excludedChannel >= 0 && channel == m_excludedChannel))
            continue;
        auto* item = new QTreeWidgetItem(
            treeTerminals, QStringList{query->value(QStringLiteral("se_desc")).toString().simplified(),
                                       query->value(QStringLiteral("host_sip_ip")).toString(),
                                       query->value(QStringLiteral("port")).toString()});
        item->setData(0, Qt::UserRole, channel);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Unchecked);
    }
    if (query)
        query->finish();
    if (treeTerminals->topLevelItemCount() == 0) {
        treeTerminals->setColumnCount(1);
        treeTerminals->setHeaderLabels({QString()});
        treeTerminals->setColumnWidth(0, 400);
        auto* hint = new QTreeWidgetItem(treeTerminals, QStringList{tr("Список пуст")});
        hint->setData(0, Qt::UserRole, -1);
        hint->setFlags(Qt::NoItemFlags);
    }
    treeTerminals->expandAll();
}

QList<int> TerminalSelectorDialog::selectedTerminals() const
{
    QList<int> result;
    for (int i = 0; i < treeTerminals->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = treeTerminals->topLevelItem(i);
        if (countsForResult(item) && item->checkState(0) == Qt::Checked)
            result << item->data(0, Qt::UserRole).toInt();
    }
    return result;
}

void TerminalSelectorDialog::intAccept()
{
    accept();
}

void TerminalSelectorDialog::on_checkbutton_clicked(bool)
{
    const Qt::CheckState state = sender() == btCheckAll ? Qt::Checked : Qt::Unchecked;
    if (sender() != btCheckAll && sender() != btCheckNone)
        return;
    for (int i = 0; i < treeTerminals->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = treeTerminals->topLevelItem(i);
        if (countsForResult(item))
            item->setCheckState(0, state);
    }
}

void TerminalSelectorDialog::on_tree_itemChanged(QTreeWidgetItem*, int column)
{
    if (column <= 0)
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!selectedTerminals().isEmpty());
}

void TerminalSelectorDialog::on_tree_itemClicked(QTreeWidgetItem* item, int column)
{
    // A click on the check box itself is left to the box, so it toggles once.
    const QPoint cursor = treeTerminals->mapFromGlobal(QCursor::pos());
    if (cursor.x() >= 5 && cursor.x() <= 18 && column <= 0)
        return;
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
