// The editor's data pages: export of the model as XML or SQL, and its import.
#include "modelimport.h"
#include "modelsql.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "queryrows.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPixmap>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>

namespace {
QIcon scaledIcon(const QByteArray& bytes, int side)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes))
        return QIcon();
    return QIcon(pixmap.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QStandardItem* idItem(const QVariant& id) { return new QStandardItem(QString::number(id.toInt())); }
} // namespace

// ---- export -------------------------------------------------------------------------------------

void MonitoringComplect::populateSystemTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* model = new QStandardItemModel(this);
    model->clear();
    model->setHorizontalHeaderLabels({tr("Тип системного объекта"), tr("ID")});
    const auto types = takeQueryRows(database->dbQuery(
        QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types order by se_type_id")));
    for (const QVariantList& t : types) {
        auto* type = new QStandardItem(scaledIcon(t.value(2).toByteArray(), 16), t.value(1).toString());
        type->setCheckable(true);
        type->setCheckState(Qt::Unchecked);
        model->appendRow({type, idItem(t.value(0))});
        const auto modules = takeQueryRows(database->dbQuery(
            QStringLiteral("select v2.re_type_id, v2.re_type_desc, v2.signature, v1.amount, v1.place from "
                           "tb_sys_element_complect v1 inner join tb_removable_element_types v2 on "
                           "v1.re_type_id=v2.re_type_id where v1.se_type_id = %1")
                .arg(t.value(0).toInt())));
        for (const QVariantList& m : modules) {
            auto* module = new QStandardItem(m.value(1).toString());
            type->appendRow({module, idItem(m.value(0))});
            const auto params = takeQueryRows(database->dbQuery(
                QStringLiteral("select param_type_id,oid,se_type_id,re_type_id,oid_by_place,scan_step,is_trap_oid,"
                               "method,timeout,retry_count,description from tb_snmp_params where se_type_id = %1 and "
                               "re_type_id = %2")
                    .arg(t.value(0).toInt())
                    .arg(m.value(0).toInt())));
            for (const QVariantList& p : params)
                module->appendRow({new QStandardItem(p.value(10).toString()), idItem(p.value(0))});
        }
    }
    ui->treeView->setModel(model);
    delete exportModel;
    exportModel = model;
    ui->treeView->resizeColumnToContents(0);
    ui->treeView->setColumnWidth(1, 40);
    connect(model, &QStandardItemModel::itemChanged, this, &MonitoringComplect::onUploadDataRefresh,
            Qt::UniqueConnection);
    QApplication::restoreOverrideCursor();
}

QList<int> MonitoringComplect::exportSelection(QStandardItem* item) const
{
    QList<int> ids;
    // A change from a row without a check box (a module, a variable, an id cell) exports nothing.
    if (!exportModel || (item && !item->isCheckable()))
        return ids;
    for (int r = 0; r < exportModel->rowCount(); ++r)
        if (exportModel->item(r, 0)->checkState() == Qt::Checked)
            ids << exportModel->item(r, 1)->text().toInt();
    return ids;
}

bool MonitoringComplect::anyExportTypeTicked() const { return !exportSelection(nullptr).isEmpty(); }

MonitoringModelXml::Content MonitoringComplect::exportContent() const
{
    return {ui->checkBox->isChecked(), ui->checkBox_2->isChecked(), ui->checkBox_3->isChecked()};
}

void MonitoringComplect::onUploadDataRefresh(QStandardItem* item)
{
    if (ui->radioButton->isChecked())
        onUploadDataRefresh_XML(item);
    else if (ui->radioButton_2->isChecked())
        onUploadDataRefresh_SQL(item);
}

void MonitoringComplect::onUploadDataRefresh_SQL(QStandardItem* item)
{
    ui->textEdit->setPlainText(MonitoringModelSql::write(database, exportSelection(item), exportContent()));
}

void MonitoringComplect::onUploadDataRefresh_XML(QStandardItem* item)
{
    ui->textEdit->setPlainText(MonitoringModelXml::write(database, exportSelection(item), exportContent()));
}

void MonitoringComplect::on_checkBox_stateChanged(int)
{
    if (anyExportTypeTicked())
        onUploadDataRefresh(nullptr);
}

void MonitoringComplect::on_checkBox_2_stateChanged(int)
{
    if (anyExportTypeTicked())
        onUploadDataRefresh(nullptr);
}

void MonitoringComplect::on_checkBox_3_stateChanged(int)
{
    if (anyExportTypeTicked())
        onUploadDataRefresh(nullptr);
}

void MonitoringComplect::on_radioButton_clicked()
{
    if (anyExportTypeTicked())
        onUploadDataRefresh(nullptr);
}

void MonitoringComplect::on_radioButton_2_clicked()
{
    if (anyExportTypeTicked())
        onUploadDataRefresh(nullptr);
}

QString MonitoringComplect::chooseSaveFile(const QString& startPath)
{
    return QFileDialog::getSaveFileName(this, tr("Сохранить"), startPath, QStringLiteral("*.xml"));
}

QString MonitoringComplect::chooseOpenFile(const QString& startPath)
{
    return QFileDialog::getOpenFileName(this, tr("Открыть"), startPath, QStringLiteral("*.xml"));
}

void MonitoringComplect::on_pushButton_7_clicked()
{
    const QString name = chooseSaveFile(QStringLiteral("/system_elements"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(ui->textEdit->toPlainText().toUtf8());
}

// ---- import -------------------------------------------------------------------------------------

void MonitoringComplect::readImportDocument(const QString& text)
{
    xmlTypes = MonitoringModelXml::parse(text);
    RefreshXmlTreeView();
    CheckLoadXmlData();
}

void MonitoringComplect::on_pushButton_8_clicked()
{
    const QString name = chooseOpenFile(QStringLiteral("/system_elements"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument document;
    const QString source = QString::fromUtf8(file.readAll());
    MonitoringModelXml::parse(source, &document);
    ui->textEdit_2->setPlainText(document.documentElement().isNull() ? QString() : document.toString(1));
    readImportDocument(source);
}

void MonitoringComplect::on_pushButton_9_clicked() { readImportDocument(ui->textEdit_2->toPlainText()); }

void MonitoringComplect::RefreshXmlTreeView()
{
    auto* model = new QStandardItemModel(0, 5, this);
    model->setHorizontalHeaderLabels({tr("Тип системного объекта"), QStringLiteral("ID")});
    auto position = [](int n) { return new QStandardItem(QString::number(n)); };
    for (int i = 0; i < xmlTypes.size(); ++i) {
        const SSysElementTypeData& t = xmlTypes.at(i);
        auto* type = new QStandardItem(scaledIcon(QByteArray::fromHex(t.SE_TYPE_ICON.toLatin1()), 28), t.SE_TYPE_DESC);
        model->appendRow({type, new QStandardItem(t.SE_TYPE_ID), position(i)});
        for (int j = 0; j < t.modules.size(); ++j) {
            const SRemElementTypeData& m = t.modules.at(j);
            auto* module = new QStandardItem(m.RE_TYPE_DESC);
            type->appendRow({module, new QStandardItem(m.RE_TYPE_ID), position(i), position(j)});
            for (int k = 0; k < m.params.size(); ++k)
                module->appendRow({new QStandardItem(m.params.at(k).DESCRIPTION),
                                   new QStandardItem(m.params.at(k).PARAM_TYPE_ID), position(i), position(j),
                                   position(k)});
        }
    }
    ui->treeView_2->setModel(model);
    delete importModel;
    importModel = model;
    ui->treeView_2->expandAll();
    ui->treeView_2->resizeColumnToContents(0);
    for (int c = 2; c <= 4; ++c)
        ui->treeView_2->setColumnHidden(c, true);
    ui->treeView_2->setColumnWidth(1, 40);
    connect(model, &QStandardItemModel::dataChanged, this, &MonitoringComplect::onTreeDataChange);
}

void MonitoringComplect::onTreeDataChange(QModelIndex top_item, QModelIndex)
{
    auto cell = [&top_item](int c) {
        const QModelIndex index = top_item.sibling(top_item.row(), c);
        return index.isValid() ? index.data().toString() : QString();
    };
    const QString name = cell(0);
    const QString i = cell(2), j = cell(3), k = cell(4);
    if (i.isEmpty())
        return;
    const int ti = i.toInt();
    if (ti < 0 || ti >= xmlTypes.size())
        return;
    SSysElementTypeData& type = xmlTypes[ti];
    if (j.isEmpty()) {
        type.SE_TYPE_DESC = name;
        return;
    }
    const int tj = j.toInt();
    if (tj < 0 || tj >= type.modules.size())
        return;
    if (k.isEmpty()) {
        type.modules[tj].RE_TYPE_DESC = name;
        return;
    }
    const int tk = k.toInt();
    if (tk >= 0 && tk < type.modules[tj].params.size())
        type.modules[tj].params[tk].DESCRIPTION = name;
}

void MonitoringComplect::CheckLoadXmlData()
{
    QTableWidget* t = ui->tableWidget;
    clearTable(t);
    t->setRowCount(0);
    t->setColumnCount(6);
    t->setShowGrid(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setHorizontalHeaderLabels({tr("Сообщение"), tr("Действие"), tr("Тип сообщения"), tr("i"), tr("j"), tr("k")});
    for (int c = 2; c <= 5; ++c)
        t->setColumnHidden(c, true);
    t->setColumnWidth(0, 570);
    t->setColumnWidth(1, 200);
    t->verticalHeader()->setVisible(false);
    t->setSortingEnabled(false);
    for (int i = 0; i < xmlTypes.size(); ++i) {
        const SSysElementTypeData& type = xmlTypes.at(i);
        const int id = type.SE_TYPE_ID.toInt();
        const auto rows = takeQueryRows(database->dbQuery(
            QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types where se_type_id = %1")
                .arg(id)));
        const bool taken = !rows.isEmpty();
        const QString message =
            taken ? tr("Тип системного объекта id = %1 существует.").arg(rows.first().value(0).toInt()) +
                        QStringLiteral(" %1").arg(rows.first().value(1).toString())
                  : tr("Новый тип объекта ") + QStringLiteral("id = %1. %2").arg(id).arg(type.SE_TYPE_DESC);
        t->insertRow(i);
        auto* messageItem = new QTableWidgetItem(message);
        messageItem->setFlags(messageItem->flags() & ~Qt::ItemIsEditable);
        t->setItem(i, 0, messageItem);
        auto* choices = new QStandardItemModel(0, 2, t);
        choices->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("ID")});
        choices->appendRow({new QStandardItem(tr("Создать новый")),
                            new QStandardItem(QString::number(taken ? MonitoringModelImport::CreateTaken
                                                                    : MonitoringModelImport::CreateFree))});
        choices->appendRow({new QStandardItem(tr("Не загружать")),
                            new QStandardItem(QString::number(MonitoringModelImport::Skip))});
        auto* combo = new QComboBox;
        combo->setModel(choices);
        combo->setModelColumn(0);
        combo->setCurrentIndex(0);
        t->setCellWidget(i, 1, combo);
        t->setItem(i, 2, new QTableWidgetItem(QStringLiteral("1")));
        t->setItem(i, 3, new QTableWidgetItem(QString::number(i)));
        t->setItem(i, 4, new QTableWidgetItem(QStringLiteral("0")));
        t->setItem(i, 5, new QTableWidgetItem(QStringLiteral("0")));
    }
}

QList<MonitoringComplect::SLoadAction> MonitoringComplect::GetLoadAction(int i, int j, int k)
{
    QList<SLoadAction> result;
    QTableWidget* t = ui->tableWidget;
    auto number = [t](int row, int column) { return t->item(row, column) ? t->item(row, column)->text().toInt() : 0; };
    for (int r = 0; r < t->rowCount(); ++r) {
        if (number(r, 3) != i || number(r, 4) != j || number(r, 5) != k)
            continue;
        SLoadAction a;
        a.messageType = number(r, 2);
        if (auto* combo = qobject_cast<QComboBox*>(t->cellWidget(r, 1)))
            a.action = combo->model()->index(combo->currentIndex(), 1).data().toInt();
        a.i = i;
        a.j = j;
        a.k = k;
        result << a;
    }
    return result;
}

void MonitoringComplect::on_pushButton_10_clicked()
{
    QList<int> actions;
    for (int i = 0; i < xmlTypes.size(); ++i) {
        int action = 0;
        for (const SLoadAction& a : GetLoadAction(i, 0, 0))
            if (a.messageType == 1 && a.action >= 0 && a.action <= 3)
                action = a.action;
        actions << action;
    }
    const int failures = MonitoringModelImport::load(database, xmlTypes, actions);
    // A load with failed calls must not look complete.
    inform(this, editorTitle,
           failures == 0 ? tr("Данные загружены") : tr("Загрузка завершена с ошибками: %1").arg(failures));
}
