#include "simplelistselectdialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

SimpleListSelectDialog::SimpleListSelectDialog(ZURVDatabase* database, const QString& title, const QString& sql,
                                               QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_title(title)
    , m_sql(sql)
{
    setObjectName(QStringLiteral("SimpleListSelectDialog"));
    resize(339, 338);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSortingEnabled(true);
    grid->addWidget(list, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 1, 0);
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(applicationTitle + QStringLiteral(" - ") + title);
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, &SimpleListSelectDialog::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);

    loadList();
    updateOkButton();
    restoreWindowGeometry(this, QString());
}

SimpleListSelectDialog::~SimpleListSelectDialog()
{
    saveWindowGeometry(this, QString());
}

void SimpleListSelectDialog::loadList()
{
    list->clear();
    std::unique_ptr<QSqlQuery> query(m_database ? m_database->dbQuery(m_sql) : nullptr);
    if (query) {
        while (query->next()) {
            if (query->value(0).isNull())
                break;
            auto* item = new QListWidgetItem(query->value(1).toString());
            item->setData(Qt::UserRole, query->value(0).toInt());
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            list->addItem(item);
        }
        query->finish();
    }
    if (list->count() == 0)
        addEmptyPlaceholder();
}

void SimpleListSelectDialog::addEmptyPlaceholder()
{
    auto* item = new QListWidgetItem(tr("Список выбора пуст"));
    item->setData(Qt::UserRole, -1);
    item->setFlags(Qt::NoItemFlags);
    list->addItem(item);
}

void SimpleListSelectDialog::updateOkButton()
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!selected.isEmpty() && selected.first()->data(Qt::UserRole).toInt() != -1);
}

void SimpleListSelectDialog::intAccept()
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty() && selected.first()->data(Qt::UserRole).toInt() != -1) {
        selectedId = selected.first()->data(Qt::UserRole).toInt();
        selectedText = selected.first()->text();
    }
    if (selectedId == -1) {
        QMessageBox::critical(this, applicationTitle, tr("Что-то пошло не так!"), QMessageBox::Ok);
        return;
    }
    accept();
}

void SimpleListSelectDialog::on_list_itemDoubleClicked(QListWidgetItem*)
{
    updateOkButton();
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    if (ok->isEnabled())
        ok->animateClick(100);
}

void SimpleListSelectDialog::on_list_itemSelectionChanged()
{
    updateOkButton();
}
