/*
 * Prompts for a new password and, through a static function, decides at login whether the prompt
 * is needed. ensurePassword compares digests, runs the dialog if they match, stores the digest of
 * the entry and passes the plain text back. While the dialog is open, each edit in either field
 * runs updateState, which alone controls the OK button.
 */
#include "newpassworddialog.h"

#include "appstate.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewPasswordDialog::NewPasswordDialog(const QString& userName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPasswordDialog"));
    setWindowTitle(applicationTitle + QStringLiteral(" - ") + tr("Новый пароль"));
    auto* text = new QLabel(tr("Пользователь «%1» входит впервые и не имеет пароля.\nЗадайте новый пароль.").arg(userName), this);
    text->setWordWrap(true);
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("newPasswordEdit"));
    m_first->setEchoMode(QLineEdit::Password);
    m_second = new QLineEdit(this);
    m_second->setObjectName(QStringLiteral("repeatPasswordEdit"));
    m_second->setEchoMode(QLineEdit::Password);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("passwordHint"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    // No check is repeated on accepting: a disabled OK button cannot be pressed, so updateState is
    // what guards the result.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_first, &QLineEdit::textChanged, this, &NewPasswordDialog::updateState);
    connect(m_second, &QLineEdit::textChanged, this, &NewPasswordDialog::updateState);

    auto* form = new QFormLayout;
    form->addRow(tr("Новый пароль:"), m_first);
    form->addRow(tr("Повторите пароль:"), m_second);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(m_buttons);
    setModal(true);
    setMinimumWidth(420);
    m_first->setFocus();
    // No text has changed yet, so no signal has fired; this call makes the dialog open with OK
    // disabled and the hint shown.
    updateState();
}

QString NewPasswordDialog::password() const
{
    return m_first->text();
}

// Emptiness is tested first because two empty fields are equal too. "abc" and "ab" give the
// mismatch hint; the comparison is exact, with case and spaces counting.
void NewPasswordDialog::updateState()
{
    const bool empty = m_first->text().isEmpty();
    const bool equal = m_first->text() == m_second->text();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!empty && equal);
    if (empty)
        m_hint->setText(tr("Пароль не может быть пустым."));
    else if (!equal)
        m_hint->setText(tr("Пароли не совпадают."));
    else
        m_hint->clear();
}

// password and errorText are written without a null check, so both must be valid. True with
// *password untouched means no change was needed. The digest is built from the user name as well,
// so userName must be the form used for the stored digest.
bool NewPasswordDialog::ensurePassword(ZURVDatabase* db, int userId, const QString& userName, QString* password,
                                       QWidget* parent, QString* errorText)
{
    // A built-in account without a password (a fresh database's "root"): never kept so.
    if (db->storedUserDigest(userId) != ZURVDatabase::userPasswordDigest(userName, QString()))
        return true;
    NewPasswordDialog dialog(userName, parent);
    if (dialog.exec() != QDialog::Accepted) {
        *errorText = tr("Вход без пароля невозможен: задайте новый пароль.");
        return false;
    }
    QString error;
    // *password is assigned only after this succeeds, so on failure the caller keeps its old
    // value.
    if (!db->setUserDigest(userId, ZURVDatabase::userPasswordDigest(userName, dialog.password()), error)) {
        *errorText = tr("Новый пароль не сохранён: %1").arg(error);
        return false;
    }
    *password = dialog.password();
    return true;
}
