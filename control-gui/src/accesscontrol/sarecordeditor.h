#pragma once

#include <QDialog>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

class ZURVDatabase;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;

// The common frame of the access control record editors: a grid of labelled fields over OK and
// Cancel, the load of one row by id and the save through one procedure. Nothing is stored before OK.
class SaRecordEditor : public QDialog
{
    Q_OBJECT
public:
    int recordId() const { return m_recordId; }

public slots:
    virtual void onSave() = 0;

protected:
    SaRecordEditor(ZURVDatabase* database, QWidget* parent, int id, const QString& objectName);

    // Adds a row "label: field" with the field's object name; returns the field.
    QLineEdit* addField(const QString& label, const QString& name);
    // Fills the fields in order from the columns of the row that select returns for the id.
    void loadFields(const QString& select, const QList<QLineEdit*>& fields);
    // The record id as the save procedures take it.
    QVariant boundId() const;
    // First row of a select or procedure, in a transaction of its own; empty when it failed
    // (ran false) or gave no row (hasRow false).
    QSqlRecord firstRow(const QString& sql, const QVariantList& values, bool* hasRow = nullptr, bool* ran = nullptr);
    // An edited record whose load failed is not written over with the empty fields: the editor
    // closes, logs the refusal and is true.
    bool refuseUnreadSave();

    ZURVDatabase* database;
    int m_recordId;
    bool loadFailed = false;

private:
    QGridLayout* m_grid;
    QDialogButtonBox* m_buttons;
};

// A record that has only a name: roles, function sections and profiles.
class SaNameEditor : public SaRecordEditor
{
    Q_OBJECT
public:
    struct Kind {
        const char* objectName;
        const char* titleNew;
        const char* titleEdit;
        const char* label;
        const char* fieldName;
        const char* loadSql;
        const char* saveSql;
        const char* idColumn;
        bool idOnNewOnly;
        QSize size;
    };

    void onSave() override;

protected:
    SaNameEditor(ZURVDatabase* database, QWidget* parent, int id, const Kind& kind);
    virtual void emitChanged() = 0;

    QLineEdit* nameEdit;

private:
    const Kind& m_kind;
};

class Sa_role_edt : public SaNameEditor
{
    Q_OBJECT
public:
    Sa_role_edt(ZURVDatabase* database, QWidget* parent, int id);
signals:
    void SysRoleListChange();
protected:
    void emitChanged() override { emit SysRoleListChange(); }
};

class Sa_act_group_edt : public SaNameEditor
{
    Q_OBJECT
public:
    Sa_act_group_edt(ZURVDatabase* database, QWidget* parent, int id);
signals:
    void SysActGroupListChange();
protected:
    void emitChanged() override { emit SysActGroupListChange(); }
};

class Sa_profile_edt : public SaNameEditor
{
    Q_OBJECT
public:
    Sa_profile_edt(ZURVDatabase* database, QWidget* parent, int id);
signals:
    void SysProfileListChange();
protected:
    void emitChanged() override { emit SysProfileListChange(); }
};

// A system function: name, alias (the object name of the action it stands for), description.
class Sa_act_edt : public SaRecordEditor
{
    Q_OBJECT
public:
    Sa_act_edt(ZURVDatabase* database, QWidget* parent, int id, int groupId);
    void onSave() override;
signals:
    void SysActListChange();

private:
    int groupId;
    QLineEdit* nameEdit;
    QLineEdit* aliasEdit;
    QLineEdit* descrEdit;
};

// A control GUI user: its name and password. The password is stored as the login's digest.
class Sa_user_edt : public SaRecordEditor
{
    Q_OBJECT
public:
    Sa_user_edt(ZURVDatabase* database, QWidget* parent, int id);
    void onSave() override;
signals:
    void SysUserListChange();

private:
    QString title;
    QString storedPassword;
    QString storedName;
    QLineEdit* nameEdit;
    QLineEdit* passwordEdit;
};
