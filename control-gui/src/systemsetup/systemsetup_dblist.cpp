// The database profile list: the "_db.conf" groups "DB", "DB1", ... edited in memory, written
// on save.
#include "systemsetupdialog.h"
#include "tablerowheight.h"

#include "appstate.h"
#include "controlsettings.h"
#include "setuphelpers.h"
#include "settings/settingstext.h"
#include "systemsetupform.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

namespace {

const int KeyRole = Qt::UserRole + 1;

// The password row shows bullets and edits in password mode; the model keeps the text.
class DbProfileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static bool isPassword(const QModelIndex& index)
    {
        return index.column() == 1 && index.sibling(index.row(), 0).data(KeyRole).toString() == QLatin1String("pwd");
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isPassword(index))
            option->text = QString(option->text.size(), QChar(0x2022));
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && isPassword(index))
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }
};

} // namespace

void SystemSetupDialog::buildDbListPage()
{
    ui->tabDB = new QWidget;
    ui->tabDB->setObjectName(QStringLiteral("tabDB"));
    auto* grid = new QGridLayout(ui->tabDB);
    ui->btDBListAdd = makeSetupToolButton(ui->tabDB, "btDBListAdd", tr("Добавить БД"), ":/images/adddevice.png");
    ui->label_17 = new QLabel(tr("Внесены изменения"), ui->tabDB);
    ui->label_17->setObjectName(QStringLiteral("label_17"));
    ui->label_17->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    QFont bold = ui->label_17->font();
    bold.setBold(true);
    ui->label_17->setFont(bold);
    ui->btDBListApply =
        makeSetupToolButton(ui->tabDB, "btDBListApply", tr("Сохранить изменения"), ":/images/database_save.png");
    ui->btDBListApply->setFont(bold);
    ui->btDBListCancel = makeSetupToolButton(ui->tabDB, "btDBListCancel", tr("Отменить"), ":/images/return.png");
    grid->addWidget(ui->btDBListAdd, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(ui->label_17, 0, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(ui->btDBListApply, 0, 4);
    grid->addWidget(ui->btDBListCancel, 0, 5);
    ui->tableDBConf = new QTableWidget(ui->tabDB);
    QTableWidget* t = ui->tableDBConf;
    t->setObjectName(QStringLiteral("tableDBConf"));
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    t->horizontalHeader()->hide();
    t->horizontalHeader()->setMinimumSectionSize(18);
    t->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(t, 1, 0, 1, 6);
}

void SystemSetupDialog::setDbListPendingVisible(bool visible)
{
    ui->label_17->setVisible(visible);
    ui->btDBListApply->setVisible(visible);
    ui->btDBListCancel->setVisible(visible);
}

void SystemSetupDialog::loadDbProfileList()
{
    QTableWidget* t = ui->tableDBConf;
    t->clearSelection();
    t->disconnect();
    t->clearContents();
    t->setRowCount(0);
    t->setColumnCount(4);
    t->setStyleSheet(QStringLiteral("QTableWidget::item {padding: 4px 0px 4px 4px; border-bottom: 1px solid #d6d9dc;}"));
    t->setColumnWidth(0, 560);
    QSettings file(dbConfigFile, QSettings::IniFormat);
    openIniSettings(file);
    dbProfileCount = 0;
    for (;;) {
        file.beginGroup(dbProfileGroup(quint16(dbProfileCount)));
        const bool present = file.contains(QStringLiteral("host"));
        if (present)
            addDbProfileRow(settingsText(file.value(QStringLiteral("title"))), file.value(QStringLiteral("host")).toString(),
                            file.value(QStringLiteral("file")).toString(), file.value(QStringLiteral("user")).toString(),
                            settingsText(file.value(QStringLiteral("pwd"))));
        file.endGroup();
        if (!present)
            break;
        ++dbProfileCount;
    }
}

QTableView* SystemSetupDialog::addDbProfileRow(const QString& title, const QString& host, const QString& file,
                                               const QString& user, const QString& password)
{
    auto* view = new QTableView(this);
    view->setShowGrid(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setTableRowHeight(view, 18);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setItemDelegate(new DbProfileDelegate(view));
    auto* model = new QStandardItemModel(0, 2, view);
    addDbProfileField(model, tr("Название"), QStringLiteral("title"), title, true);
    addDbProfileField(model, tr("Адрес"), QStringLiteral("host"), host, true);
    addDbProfileField(model, tr("Файл"), QStringLiteral("file"), file, false);
    addDbProfileField(model, tr("Пользователь"), QStringLiteral("user"), user, false);
    addDbProfileField(model, tr("Пароль"), QStringLiteral("pwd"), password, false);
    view->setModel(model);
    view->setFixedHeight(model->rowCount() * view->rowHeight(0) + 2);
    // 120 px, or wider where the captions would be clipped in this font.
    int captionWidth = 120;
    for (int r = 0; r < model->rowCount(); ++r)
        captionWidth = qMax(captionWidth, view->fontMetrics().horizontalAdvance(model->item(r, 0)->text()) + 16);
    view->setColumnWidth(0, captionWidth);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(model, &QStandardItemModel::dataChanged, this, [this] { setDbListPendingVisible(true); });

    QTableWidget* t = ui->tableDBConf;
    const int row = t->rowCount();
    t->insertRow(row);
    t->setCellWidget(row, 0, view);
    t->setRowHeight(row, view->height() + 8);
    const struct
    {
        const char* name;
        const char* icon;
        int column;
        QStyle::StandardPixmap fallback;
    } buttons[] = {{"btDBConf_up", ":/images/arrowshapes.up-arrow.png", 1, QStyle::SP_ArrowUp},
                   {"btDBConf_dn", ":/images/arrowshapes.down-arrow.png", 2, QStyle::SP_ArrowDown},
                   {"btDBConf_del", ":/images/delete_red.png", 3, QStyle::SP_TrashIcon}};
    for (const auto& spec : buttons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(spec.name));
        b->setIcon(setupIcon(spec.icon, spec.fallback));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(28, 28);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (spec.column == 3) {
            b->setToolTip(tr("Удалить"));
            connect(b, &QToolButton::clicked, this, &SystemSetupDialog::deleteDbProfileRow);
        } else {
            connect(b, &QToolButton::clicked, this, &SystemSetupDialog::moveDbProfileRow);
        }
        t->setCellWidget(row, spec.column, b);
    }
    t->setColumnWidth(1, 34);
    t->setColumnWidth(2, 46);
    t->setColumnWidth(3, 34);
    return view;
}

void SystemSetupDialog::addDbProfileField(QStandardItemModel* model, const QString& caption, const QString& key,
                                          const QString& value, bool bold)
{
    const int row = model->rowCount();
    auto* captionItem = new QStandardItem(caption);
    captionItem->setData(key, KeyRole);
    captionItem->setFlags(Qt::ItemIsEnabled);
    captionItem->setBackground(QColor(240, 240, 240));
    auto* valueItem = new QStandardItem(value);
    valueItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QFont font = valueItem->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    else
        font.setPointSizeF(font.pointSizeF() + 2);
    font.setWeight(bold ? 75 : 50);
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    valueItem->setFont(font);
    model->setItem(row, 0, captionItem);
    model->setItem(row, 1, valueItem);
}

void SystemSetupDialog::on_btDBListAdd_clicked()
{
    QTableView* view = addDbProfileRow(QString(), QString(), QString(), QString(), QString());
    QTableWidget* t = ui->tableDBConf;
    t->setCurrentCell(t->rowCount() - 1, 0);
    QApplication::processEvents();
    t->scrollToBottom();
    view->edit(view->model()->index(0, 1));
    setDbListPendingVisible(true);
}

void SystemSetupDialog::on_btDBListCancel_clicked()
{
    loadDbProfileList();
    setDbListPendingVisible(false);
}

// The row of the clicked button: the table's current row may be another profile.
int SystemSetupDialog::dbProfileButtonRow() const
{
    QTableWidget* t = ui->tableDBConf;
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 1; c < t->columnCount(); ++c)
            if (sender() && t->cellWidget(r, c) == sender())
                return r;
    return t->currentRow();
}

void SystemSetupDialog::moveDbProfileRow()
{
    QTableWidget* t = ui->tableDBConf;
    const int row = dbProfileButtonRow();
    if (row < 0 || !sender())
        return;
    const bool up = sender()->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive);
    if ((up && row == 0) || (!up && row == t->rowCount() - 1))
        return;
    const int other = up ? row - 1 : row + 1;
    // The two rows trade their profiles: a cell widget taken out of its cell is deleted by the
    // table once the event loop runs, so the widgets stay where they are.
    auto* from = qobject_cast<QTableView*>(t->cellWidget(row, 0));
    auto* to = qobject_cast<QTableView*>(t->cellWidget(other, 0));
    if (!from || !to)
        return;
    QAbstractItemModel* a = from->model();
    QAbstractItemModel* b = to->model();
    for (int r = 0; r < qMin(a->rowCount(), b->rowCount()); ++r) {
        const QModelIndex ia = a->index(r, 1);
        const QModelIndex ib = b->index(r, 1);
        const QVariant va = ia.data(Qt::EditRole);
        a->setData(ia, ib.data(Qt::EditRole));
        b->setData(ib, va);
    }
    t->setCurrentCell(other, 0);
    setDbListPendingVisible(true);
}

void SystemSetupDialog::deleteDbProfileRow()
{
    QTableWidget* t = ui->tableDBConf;
    const int row = dbProfileButtonRow();
    if (row < 0)
        return;
    t->removeRow(row);
    setDbListPendingVisible(true);
}

bool SystemSetupDialog::saveDbProfileList()
{
    QTableWidget* t = ui->tableDBConf;
    QSettings file(dbConfigFile, QSettings::IniFormat);
    openIniSettings(file);
    for (int i = 0; i < t->rowCount(); ++i) {
        auto* view = qobject_cast<QTableView*>(t->cellWidget(i, 0));
        if (!view)
            continue;
        file.beginGroup(dbProfileGroup(quint16(i)));
        QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r)
            file.setValue(model->index(r, 0).data(KeyRole).toString(), model->index(r, 1).data().toString());
        file.endGroup();
    }
    for (int n = t->rowCount(); n < dbProfileCount; ++n)
        file.remove(dbProfileGroup(quint16(n)));
    // The file holds database passwords: owner only, and a failed write is reported, not lost.
    if (!syncPrivateSettings(file)) {
        showCritical(this, tr("Ошибка записи файла %1").arg(QDir::toNativeSeparators(dbConfigFile)));
        return false;
    }
    dbProfileCount = t->rowCount();
    loadDbProfileList();
    setDbListPendingVisible(false);
    return true;
}
