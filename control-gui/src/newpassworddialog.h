#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class ZURVDatabase;

// Asks a user who still has the empty password for a new one, twice; OK only when both
// entries are equal and not empty.
class NewPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    NewPasswordDialog(const QString& userName, QWidget* parent = nullptr);

    QString password() const;

    // At a login: when the user's stored digest is that of the empty password, asks for a new
    // one and stores its digest, and *password becomes it. False when the user cancelled or
    // the digest could not be stored (the login then fails).
    static bool ensurePassword(ZURVDatabase* db, int userId, const QString& userName, QString* password,
                               QWidget* parent, QString* errorText);

private:
    void updateState();

    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QLabel* m_hint = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
