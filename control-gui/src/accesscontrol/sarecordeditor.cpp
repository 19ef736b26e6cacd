#include "sarecordeditor.h"

#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

SaRecordEditor::SaRecordEditor(ZURVDatabase* db, QWidget* parent, int id, const QString& objectName)
    : QDialog(parent), database(db), m_recordId(id < 0 ? -1 : id)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
    layout->addStretch(1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    layout->addWidget(m_buttons);
    // The save decides whether the dialog closes: only the user editor ever keeps it open.
    connect(m_buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { onSave(); });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLineEdit* SaRecordEditor::addField(const QString& label, const QString& name)
{
    const int row = m_grid->rowCount();
    auto* text = new QLabel(label, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    text->setBuddy(edit);
    m_grid->addWidget(text, row, 0);
    m_grid->addWidget(edit, row, 1);
    return edit;
}

QSqlRecord SaRecordEditor::firstRow(const QString& sql, const QVariantList& values, bool* hasRow, bool* ran)
{
    QSqlRecord row;
    bool found = false;
    if (ran)
        *ran = false;
    if (database->dbBeginTransaction()) {
        QSqlQuery* query = database->dbExec(sql, values);
        if (query) {
            if (ran)
                *ran = true;
            found = query->next();
            if (found)
                row = query->record();
            query->finish();
            delete query;
            database->dbCommit();
        } else if (database->db.isOpen()) {
            database->dbRollback();
        }
    }
    if (hasRow)
        *hasRow = found;
    return row;
}

QVariant SaRecordEditor::boundId() const
{
    // The procedures create a record for a null id; -1 would be taken as an id to update.
    return m_recordId < 0 ? QVariant(QVariant::Int) : QVariant(m_recordId);
}

void SaRecordEditor::loadFields(const QString& select, const QList<QLineEdit*>& fields)
{
    if (m_recordId < 0)
        return;
    bool ran = false;
    const QSqlRecord row = firstRow(select, {m_recordId}, nullptr, &ran);
    loadFailed = !ran;
    for (int i = 0; i < fields.size() && i < row.count(); ++i)
        fields.at(i)->setText(row.value(i).toString());
}

bool SaRecordEditor::refuseUnreadSave()
{
    if (!loadFailed)
        return false;
    emit database->LogMsg(QStringLiteral("%1 record %2 not saved: it could not be read")
                              .arg(objectName(), QString::number(m_recordId)));
    accept();
    return true;
}

// ---- name-only records -----------------------------------------------------------------------

SaNameEditor::SaNameEditor(ZURVDatabase* db, QWidget* parent, int id, const Kind& kind)
    : SaRecordEditor(db, parent, id, QString::fromLatin1(kind.objectName)), m_kind(kind)
{
    nameEdit = addField(tr(kind.label), QString::fromLatin1(kind.fieldName));
    setWindowTitle(m_recordId < 0 ? tr(kind.titleNew) : tr(kind.titleEdit));
    resize(kind.size);
    loadFields(QString::fromLatin1(kind.loadSql), {nameEdit});
}

void SaNameEditor::onSave()
{
    if (refuseUnreadSave())
        return;
    const bool wasNew = m_recordId < 0;
    bool hasRow = false;
    const QSqlRecord row = firstRow(QString::fromLatin1(m_kind.saveSql),
                                    {boundId(), nameEdit->text()}, &hasRow);
    accept();
    if (!hasRow)
        return;
    if (wasNew || !m_kind.idOnNewOnly)
        m_recordId = row.value(QString::fromLatin1(m_kind.idColumn)).toInt();
    emitChanged();
}

namespace {
const SaNameEditor::Kind roleKind{"Sa_role_edt", QT_TR_NOOP("Добавление роли"), QT_TR_NOOP("Редактирование роли"),
                                  QT_TR_NOOP("Роль"), "lineEdit",
                                  "select role_name from tb_user_roles where role_id=?",
                                  "execute procedure SA_ROLE_EDT(?,?)", "out_role_id", false, QSize(445, 90)};
const SaNameEditor::Kind groupKind{"Sa_act_group_edt", QT_TR_NOOP("Добавление раздела функций"),
                                   QT_TR_NOOP("Редактирование раздела функций"), QT_TR_NOOP("Раздел функций"),
                                   "lineEdit", "select group_name from tb_system_group where group_id=?",
                                   "execute procedure SA_ACT_GROUP_EDT(?,?)", "out_act_group_id", false,
                                   QSize(446, 82)};
const SaNameEditor::Kind profileKind{"Sa_profile_edt", QT_TR_NOOP("Добавление профиля"),
                                     QT_TR_NOOP("Редактирование профиля"), QT_TR_NOOP("Профиль"), "lineEdit",
                                     "select profile_name from tb_user_profiles where profile_id=?",
                                     "execute procedure SA_PROFILE_EDT(?,?)", "out_profile_id", true,
                                     QSize(440, 94)};
} // namespace

Sa_role_edt::Sa_role_edt(ZURVDatabase* db, QWidget* parent, int id) : SaNameEditor(db, parent, id, roleKind) {}
Sa_act_group_edt::Sa_act_group_edt(ZURVDatabase* db, QWidget* parent, int id)
    : SaNameEditor(db, parent, id, groupKind)
{
}
Sa_profile_edt::Sa_profile_edt(ZURVDatabase* db, QWidget* parent, int id)
    : SaNameEditor(db, parent, id, profileKind)
{
}

// ---- functions -------------------------------------------------------------------------------

Sa_act_edt::Sa_act_edt(ZURVDatabase* db, QWidget* parent, int id, int group)
    : SaRecordEditor(db, parent, id, QStringLiteral("Sa_act_edt")), groupId(group)
{
    nameEdit = addField(tr("Функция"), QStringLiteral("lineEdit"));
    aliasEdit = addField(tr("Алиас"), QStringLiteral("lineEdit_2"));
    descrEdit = addField(tr("Описание"), QStringLiteral("lineEdit_3"));
    setWindowTitle(m_recordId < 0 ? tr("Добавление функции") : tr("Редактирование функции"));
    resize(453, 152);
    loadFields(QStringLiteral("select act_name, act_alias, act_descr from tb_system_action where act_id=?"),
               {nameEdit, aliasEdit, descrEdit});
}

void Sa_act_edt::onSave()
{
    if (refuseUnreadSave())
        return;
    bool hasRow = false;
    const QSqlRecord row = firstRow(QStringLiteral("execute procedure SA_ACTION_EDT(?,?,?,?,?)"),
                                    {boundId(), groupId, nameEdit->text(), aliasEdit->text(), descrEdit->text()},
                                    &hasRow);
    accept();
    if (!hasRow)
        return;
    m_recordId = row.value(QStringLiteral("out_act_id")).toInt();
    emit SysActListChange();
}

// ---- users -----------------------------------------------------------------------------------

Sa_user_edt::Sa_user_edt(ZURVDatabase* db, QWidget* parent, int id)
    : SaRecordEditor(db, parent, id, QStringLiteral("Sa_user_edt"))
{
    nameEdit = addField(tr("Пользователь"), QStringLiteral("lineEdit"));
    passwordEdit = addField(tr("Пароль"), QStringLiteral("lineEdit_2"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    title = m_recordId < 0 ? tr("Добавление пользователя") : tr("Редактирование пользователя");
    setWindowTitle(title);
    resize(400, 115);
    if (m_recordId >= 0) {
        // The digest is kept for the save only; the field stays empty.
        bool ran = false;
        const QSqlRecord row = firstRow(QStringLiteral("select user_name, user_password from tb_users where user_id=?"),
                                        {m_recordId}, nullptr, &ran);
        loadFailed = !ran;
        storedName = row.value(0).toString();
        storedPassword = row.value(1).toString();
        nameEdit->setText(storedName);
    }
}

void Sa_user_edt::onSave()
{
    if (refuseUnreadSave())
        return;
    const QString name = nameEdit->text();
    const bool editing = m_recordId >= 0;
    // The digest covers the name: a rename without the password would keep a digest that no login
    // can match any more, so it is refused and the dialog stays open for the password.
    if (editing && passwordEdit->text().isEmpty() && name != storedName) {
        QMessageBox::information(this, title, tr("Для смены имени пользователя введите пароль."));
        passwordEdit->setFocus();
        return;
    }
    const QVariant digest = editing && passwordEdit->text().isEmpty()
                                ? QVariant(storedPassword)
                                : QVariant(ZURVDatabase::userPasswordDigest(name, passwordEdit->text()));
    const QVariant nullInt(QVariant::Int);
    bool hasRow = false;
    const QSqlRecord row = firstRow(QStringLiteral("execute procedure SA_USER_ADD(?,?,?,?,?,?)"),
                                    {editing ? QVariant(m_recordId) : nullInt, name, ZURVDatabase::secret(digest),
                                     nullInt, nullInt, nullInt},
                                    &hasRow);
    accept();
    if (!hasRow)
        return;
    if (!editing) {
        if (row.value(QStringLiteral("result")).toString() == QLatin1String("EXIST"))
            QMessageBox::information(this, title, tr("Пользователь \"%1\" существует!").arg(name));
        m_recordId = row.value(QStringLiteral("out_user_id")).toInt();
    }
    emit SysUserListChange();
}
