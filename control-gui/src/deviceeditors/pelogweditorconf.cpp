#include "pelogweditorconf.h"

#include "elementeditorframe.h"
#include "zurvdatabase.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlQuery>

namespace {

QString timeText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

PeloGwEditorConf::PeloGwEditorConf(ZURVDatabase* db, int mode, int hostID, int protId, QWidget* parent)
    : QDialog(parent)
    , db(db)
    , editMode(mode)
    , hostID(hostID)
    , protId(protId)
{
    setObjectName(QStringLiteral("PeloGwEditorConf"));
    resize(400, 310);
    setWindowTitle(tr("Редактирование параметров конфигурации"));
    auto* grid = new QGridLayout(this);
    auto* form = new QFormLayout;
    const QStringList labels = {tr("ID"), tr("Cross ID"), tr("Версия"), tr("Время создания"), tr("Создал"),
                                tr("Время архивации"), tr("Сохранил в архив"), tr("Название"), tr("Описание")};
    for (int i = 0; i < 9; ++i) {
        fields[i] = new QLineEdit(this);
        fields[i]->setObjectName(i == 0 ? QStringLiteral("lineEdit") : QStringLiteral("lineEdit_%1").arg(i + 1));
        form->addRow(labels.at(i), fields[i]);
    }
    fields[3]->setMinimumWidth(200);
    fields[5]->setMinimumWidth(200);
    grid->addLayout(form, 0, 0);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 2, 0);

    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    // OK closes only after a successful save; the box's accepted() is not wired to accept().
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &PeloGwEditorConf::onSave);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setModal(true);
    if (mode == 1)
        setWindowTitle(tr("Редактирование текущей конфигурации"));
    else if (mode == 2)
        setWindowTitle(tr("Редактирование архивной конфигурации"));
    for (int i = 0; i < 7; ++i) {
        fields[i]->setReadOnly(true);
        fields[i]->setStyleSheet(QStringLiteral("QLineEdit {background-color: #eeeeee;}"));
    }
    if (mode == 1)
        populateParameters_1();
    else if (mode == 2)
        populateParameters_2();
    setFixedSize(sizeHint().expandedTo(size()));
}

QList<QVariantList> PeloGwEditorConf::select(const QString& sql, const QVariant& key) const
{
    QList<QVariantList> rows;
    if (!db->dbBeginTransaction())
        return rows;
    if (QSqlQuery* q = db->dbExec(sql, QVariantList{key})) {
        while (q->next()) {
            QVariantList row;
            for (int c = 0; c < q->record().count(); ++c)
                row << q->value(c);
            rows << row;
        }
        q->finish();
        delete q;
    }
    db->dbCommit();
    return rows;
}

void PeloGwEditorConf::populateParameters_1()
{
    const auto rows = select(QStringLiteral("select c.host_id, c.cross_id, c.conf_version, c.conf_time, c.conf_name,"
                                            " c.conf_desc, u.user_name from tb_gw_configs c"
                                            " left join tb_users u on u.user_id = c.conf_user where c.host_id = ?"),
                             hostID);
    for (const QVariantList& r : rows) {
        fields[0]->setText(r.value(0).toString());
        fields[1]->setText(r.value(1).toString());
        fields[2]->setText(r.value(2).toString());
        fields[3]->setText(timeText(r.value(3)));
        fields[4]->setText(r.value(6).toString());
        fields[7]->setText(r.value(4).toString());
        fields[8]->setText(r.value(5).toString());
    }
}

void PeloGwEditorConf::populateParameters_2()
{
    const auto rows = select(
        QStringLiteral("select p.prot_id, p.cross_id, p.conf_version, p.conf_time, p.conf_name, p.conf_desc,"
                       " cu.user_name, p.prot_time, pu.user_name from tb_gw_configs_prot p"
                       " left join tb_users cu on cu.user_id = p.conf_user"
                       " left join tb_users pu on pu.user_id = p.prot_user where p.prot_id = ?"),
        protId);
    for (const QVariantList& r : rows) {
        fields[0]->setText(r.value(0).toString());
        fields[1]->setText(r.value(1).toString());
        fields[2]->setText(r.value(2).toString());
        fields[3]->setText(timeText(r.value(3)));
        fields[4]->setText(r.value(6).toString());
        fields[5]->setText(timeText(r.value(7)));
        fields[6]->setText(r.value(8).toString());
        fields[7]->setText(r.value(4).toString());
        fields[8]->setText(r.value(5).toString());
    }
}

void PeloGwEditorConf::onSave()
{
    const QString name = fields[7]->text();
    const QString desc = fields[8]->text();
    QString sql;
    QVariant key;
    if (editMode == 1) {
        sql = QStringLiteral("update tb_gw_configs set conf_name = ?, conf_desc = ? where host_id = ?");
        key = hostID;
    } else if (editMode == 2) {
        sql = QStringLiteral("update tb_gw_configs_prot set conf_name = ?, conf_desc = ? where prot_id = ?");
        key = fields[0]->text().toInt();
    } else {
        accept();
        return;
    }
    QString error;
    if (db->dbExecuteInTransaction(sql, QVariantList{name, desc, key}, error)) {
        accept();
        return;
    }
    // The dialog stays open so that nothing typed is lost.
    QMessageBox box(QMessageBox::Critical, windowTitle(), ElementEditorFrame::writeErrorText(db, error), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
