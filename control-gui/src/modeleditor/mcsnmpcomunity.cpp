/*
 * Edits the SNMP access row of a system element, reached directly or through one of its modules.
 * The constructor builds nine access fields in a fixed order, and loading, hiding and saving
 * address them by index. loadData fills them and records whether a read failed; onSave writes
 * nothing after such a failure, and otherwise deletes, inserts or updates the row. The version 3
 * checkbox changes only what is visible, so hidden fields are saved all the same.
 */
#include "mcsnmpcomunity.h"

#include "queryrows.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSqlQuery>

namespace {
// Height that the version 3 rows take up. The constructor takes it off once, because the checkbox
// starts unticked.
const int kVersion3Height = 170;

// An empty text in an integer column is no value: bound as text it would make the column refuse the
// whole row.
QVariant numberOrNull(const QString& text)
{
    // Spaces alone count as empty too and give a null of integer type; any other text, such as
    // "161", is bound as it is.
    return text.trimmed().isEmpty() ? QVariant(QVariant::Int) : QVariant(text);
}

QLineEdit* field(const QString& name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
}
} // namespace

MCSnmpComunity::MCSnmpComunity(ZURVDatabase* database, EventLanguageDictionary* dict, QWidget* parent, int idValue,
                               int modeValue)
    : QDialog(parent), db(database), dictionary(dict), id(idValue), mode(modeValue)
{
    setObjectName(QStringLiteral("MCSnmpComunity"));
    resize(595, 530);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* gridLayout_6 = new QGridLayout(this);
    auto* gridLayout = new QGridLayout;
    auto* groupBox_2 = new QGroupBox(tr("Системный объект"));
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* gridLayout_5 = new QGridLayout(groupBox_2);
    auto* gridLayout_3 = new QGridLayout;
    const QStringList labels{tr("Кодовое слово"), tr("Пароль к кодовому слову"), QStringLiteral("V3AUTH_PROTOCOL"),
                             QStringLiteral("V3LEVEL"),   QStringLiteral("V3CONTEXT"),
                             QStringLiteral("V3PRIV_PROTOCOL"), QStringLiteral("V3USER_NAME"),
                             QStringLiteral("V3PRIV_PASSWD"), QStringLiteral("PORT")};
    // The widths of tb_snmp_comunity's columns: a longer text would make the save fail unseen.
    const int widths[] = {64, 64, 10, 12, 64, 10, 64, 64, 0};
    checkBox = new QCheckBox(tr("SNMP Version 3 specific"));
    checkBox->setObjectName(QStringLiteral("checkBox"));
    for (int i = 0; i < labels.size(); ++i) {
        // The numbering starts at 4 because lineEdit to lineEdit_3 belong to the module group:
        // index 0 becomes lineEdit_4 and the port, index 8, lineEdit_12.
        auto* label = new QLabel(labels.at(i));
        label->setObjectName(QStringLiteral("label_%1").arg(i + 4));
        QLineEdit* e = field(QStringLiteral("lineEdit_%1").arg(i + 4));
        accessFields << e;
        // A width of 0 marks the port, whose length is limited by its validator instead.
        if (widths[i] > 0)
            e->setMaxLength(widths[i]);
        // Grid row 2 is kept for the checkbox: indices 0 and 1 stay in rows 0 and 1, while index 2
        // moves to row 3 and the port to row 9.
        const int row = i < 2 ? i : i + 1;
        gridLayout_3->addWidget(label, row, 0);
        gridLayout_3->addWidget(e, row, 1);
        if (i >= 2)
            version3Labels << label;
    }
    gridLayout_3->addWidget(checkBox, 2, 0, 1, 2);
    // The port column is an integer: a text in it would make the whole row's save fail.
    // Digits only, whatever the locale's group separators.
    accessFields.at(8)->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), accessFields.at(8)));
    // Communities and passwords are never shown in clear.
    for (int i : {0, 1, 7})
        accessFields.at(i)->setEchoMode(QLineEdit::Password);
    gridLayout_5->addLayout(gridLayout_3, 0, 0, 1, 2);
    gridLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    pushButton = new QPushButton(tr(" Очистить параметры SNMP-запроса "));
    pushButton->setObjectName(QStringLiteral("pushButton"));
    gridLayout_5->addWidget(pushButton, 1, 1);
    gridLayout->addWidget(groupBox_2, 0, 0, 1, 2);
    groupBox = new QGroupBox(tr("Элемент замены"));
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* gridLayout_4 = new QGridLayout(groupBox);
    auto* gridLayout_2 = new QGridLayout;
    lineEdit = field(QStringLiteral("lineEdit"));
    lineEdit_2 = field(QStringLiteral("lineEdit_2"));
    lineEdit_3 = field(QStringLiteral("lineEdit_3"));
    const struct
    {
        const char* name;
        QString text;
        QLineEdit* edit;
    } moduleRows[] = {{"label", tr("Место"), lineEdit},
                      {"label_2", tr("Статус"), lineEdit_2},
                      {"label_3", tr("Описание статуса"), lineEdit_3}};
    for (int row = 0; row < 3; ++row) {
        gridLayout_2->addWidget(namedLabel(moduleRows[row].text, moduleRows[row].name), row, 0);
        gridLayout_2->addWidget(moduleRows[row].edit, row, 1);
    }
    gridLayout_4->addLayout(gridLayout_2, 0, 0);
    gridLayout->addWidget(groupBox, 1, 0, 1, 2);
    gridLayout_6->addLayout(gridLayout, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    gridLayout_6->addWidget(buttonBox, 1, 0);
    QWidget* previous = lineEdit;
    // setTabOrder needs both widgets in the same window, so the chain is built after the layouts
    // have taken them in. It runs from the module fields through the access fields in index order.
    for (QWidget* next : QList<QWidget*>{lineEdit_2, lineEdit_3} + QList<QWidget*>(accessFields.begin(), accessFields.end())) {
        setTabOrder(previous, next);
        previous = next;
    }
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Finds the slots of pushButton and checkBox by object name, so both must be named and placed
    // in the dialog by now.
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(tr("Параметры SNMP-запроса"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    ok->setText(tr("OK"));
    cancel->setText(tr("Отмена"));
    connect(ok, &QPushButton::clicked, this, &MCSnmpComunity::onSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (mode == 1) {
        groupBox->hide();
        setFixedSize(width(), 360);
    }
    loadData();
    showVersion3Rows(false);
    groupBox->hide();
    // Mode 1 ends at 360 - 170 = 190 pixels and mode 2 at 530 - 170 = 360. The rows were hidden
    // just before, so ticking the checkbox later adds back exactly what is taken off here.
    setFixedSize(width(), height() - kVersion3Height);
}

MCSnmpComunity::~MCSnmpComunity() = default;

void MCSnmpComunity::showVersion3Rows(bool visible)
{
    for (QLabel* l : version3Labels)
        l->setVisible(visible);
    // Starting at index 2 leaves the community and its password visible and includes the port,
    // which is shown and hidden with the version 3 fields.
    for (int i = 2; i < accessFields.size(); ++i)
        accessFields.at(i)->setVisible(visible);
}

void MCSnmpComunity::loadData()
{
    int element = id;
    // Access data is stored per element, so a module id must first be turned into the host_id of
    // its element.
    if (mode == 2) {
        QSqlQuery* module = db->dbQuery(
            QStringLiteral("select host_id,place,status,status_desc from tb_removable_elements where re_id = %1").arg(id));
        // A null query means that the read failed, which blocks a later save. A query without rows
        // is an ordinary answer and does not.
        loadFailed = !module;
        const auto rows = takeQueryRows(module);
        element = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
        if (!rows.isEmpty()) {
            lineEdit->setText(rows.first().value(1).toString());
            lineEdit_2->setText(rows.first().value(2).toString());
            lineEdit_3->setText(rows.first().value(3).toString());
        }
    }
    QSqlQuery* access = db->dbQuery(
        QStringLiteral("select comunity,passwd,v3auth_protocol,v3level,v3context,v3priv_protocol,v3user_name,"
                       "v3priv_passwd,port from tb_snmp_comunity where se_id = %1")
            .arg(element));
    loadFailed = loadFailed || !access;
    const auto rows = takeQueryRows(access);
    // An element without access data leaves the fields empty, and a save with any field filled
    // then inserts its first row.
    if (rows.isEmpty())
        return;
    const QVariantList& r = rows.first();
    for (int i = 0; i < 8; ++i)
        accessFields.at(i)->setText(r.value(i).toString());
    // A null port would turn into 0 through toInt() and be written back as a real value, so it is
    // shown as an empty field.
    accessFields.at(8)->setText(r.value(8).isNull() ? QString() : QString::number(r.value(8).toInt()));
}

void MCSnmpComunity::on_pushButton_clicked()
{
    // Touches only the fields, hidden ones included. The stored row goes when OK follows, because
    // onSave takes nine empty fields as a request to delete.
    for (QLineEdit* e : accessFields)
        e->clear();
}

void MCSnmpComunity::on_checkBox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    showVersion3Rows(on);
    // The checkbox has two states, so each growth by 170 is matched by an equal shrinking.
    setFixedSize(width(), height() + (on ? kVersion3Height : -kVersion3Height));
}

void MCSnmpComunity::onSave()
{
    if (loadFailed) {
        // Empty fields that stand for an unread row would delete or blank the stored access data.
        emit db->LogMsg(QStringLiteral("SNMP access of %1 %2 not saved: it could not be read")
                            .arg(mode == 2 ? QStringLiteral("module") : QStringLiteral("element"), QString::number(id)));
        return;
    }
    int element = id;
    // For a module, its own row is updated first, and its element is then looked up again, so the
    // access row goes to the host_id stored at the time of saving.
    if (mode == 2) {
        releaseQuery(db->dbExec(
            QStringLiteral("update tb_removable_elements set place = ?, status = ?, status_desc = ? where re_id = ?"),
            QVariantList{numberOrNull(lineEdit->text()), numberOrNull(lineEdit_2->text()), lineEdit_3->text(), id}));
        const auto rows = takeQueryRows(
            db->dbQuery(QStringLiteral("select host_id from tb_removable_elements where re_id = %1").arg(id)));
        if (rows.isEmpty()) {
            // Without the module's element an access row would belong to no element: store nothing.
            emit db->LogMsg(QStringLiteral("SNMP access of module %1 not saved: the module no longer exists").arg(id));
            return;
        }
        element = rows.first().value(0).toInt();
    }
    const auto counted = takeQueryRows(
        db->dbQuery(QStringLiteral("select count(*) as cnt from tb_snmp_comunity where se_id = %1").arg(element)));
    const int rowCount = counted.isEmpty() ? 0 : counted.first().value(0).toInt();
    // Hidden version 3 fields and the port count here too: an empty community with a stored port
    // still keeps the row.
    bool allEmpty = true;
    for (QLineEdit* e : accessFields)
        allEmpty = allEmpty && e->text().isEmpty();
    if (allEmpty) {
        releaseQuery(db->dbQuery(QStringLiteral("delete from tb_snmp_comunity where se_id = %1").arg(element)));
        return;
    }
    QVariantList values;
    for (int i = 0; i < 8; ++i) {
        const QString text = accessFields.at(i)->text();
        // The community and both passwords never reach the statement log.
        values << ((i == 0 || i == 1 || i == 7) ? ZURVDatabase::secret(text) : QVariant(text));
    }
    const QString port = accessFields.at(8)->text();
    // Port and element id come last in both statements: the id fills the insert's se_id column or
    // the update's where clause, so one list of ten values serves either. Reordering the columns
    // means reordering accessFields as well.
    values << numberOrNull(port) << element;
    const QString sql =
        rowCount < 1 ? QStringLiteral("insert into tb_snmp_comunity( comunity, passwd, v3auth_protocol, v3level, v3context, "
                                      "v3priv_protocol, v3user_name, v3priv_passwd, port, se_id ) values "
                                      "(?,?,?,?,?,?,?,?,?,?)")
                     : QStringLiteral("update tb_snmp_comunity set comunity = ?, passwd = ?, v3auth_protocol = ?, "
                                      "v3level = ?, v3context = ?, v3priv_protocol = ?, v3user_name = ?, "
                                      "v3priv_passwd = ?, port = ? where se_id = ?");
    releaseQuery(db->dbExec(sql, values));
}
