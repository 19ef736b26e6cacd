#include "simplechecklistselectdialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "pickerwidgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SimpleCheckListSelectDialog::SimpleCheckListSelectDialog(const QString& title, const QString& emptyText,
                                                         const QStringList& items, bool checked, QWidget* parent)
    : QDialog(parent)
    , m_title(title)
    , m_emptyText(emptyText)
    , m_checked(checked)
    , m_items(items)
{
    setObjectName(QStringLiteral("SimpleCheckListSelectDialog"));
    resize(471, 447);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    QWidget* strip = makeCheckButtonStrip(this, &btCheckAll, tr("Отметить все"), &btCheckNone, tr("Снять все отметки"));
    layout->addWidget(strip);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setUniformItemSizes(true);
    list->setSortingEnabled(true);
    layout->addWidget(list);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(applicationTitle + QStringLiteral(" - ") + title);
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    connect(ok, &QPushButton::clicked, this, &SimpleCheckListSelectDialog::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btCheckAll, &QToolButton::clicked, this, [this] { setAllChecked(Qt::Checked); });
    connect(btCheckNone, &QToolButton::clicked, this, [this] { setAllChecked(Qt::Unchecked); });
    setModal(true);

    fillList();
    restoreWindowGeometry(this, QString());
}

SimpleCheckListSelectDialog::~SimpleCheckListSelectDialog()
{
    saveWindowGeometry(this, QString());
}

void SimpleCheckListSelectDialog::fillList()
{
    list->clear();
    for (const QString& text : qAsConst(m_items)) {
        auto* item = new QListWidgetItem(text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(m_checked ? Qt::Checked : Qt::Unchecked);
        list->addItem(item);
    }
    if (list->count() == 0) {
        addEmptyPlaceholder();
        btCheckAll->setEnabled(false);
        btCheckNone->setEnabled(false);
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
}

void SimpleCheckListSelectDialog::addEmptyPlaceholder()
{
    auto* item = new QListWidgetItem(m_emptyText);
    item->setData(Qt::UserRole, QString());
    item->setFlags(Qt::NoItemFlags);
    list->addItem(item);
}

void SimpleCheckListSelectDialog::setAllChecked(Qt::CheckState state)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(state);
}

void SimpleCheckListSelectDialog::intAccept()
{
    checkedItems.clear();
    if (!m_items.isEmpty()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                checkedItems << list->item(i)->text();
        }
    }
    accept();
}

void SimpleCheckListSelectDialog::on_list_itemDoubleClicked(QListWidgetItem*) {}

void SimpleCheckListSelectDialog::on_list_itemSelectionChanged() {}
