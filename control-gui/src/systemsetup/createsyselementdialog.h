#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class ZURVDatabase;

// Registers a new system element by its IPv4 address and description; when accepted the element
// exists in the database and hostId() is its new id.
class CreateSysElementDialog : public QDialog
{
    Q_OBJECT
public:
    CreateSysElementDialog(int seType, const QString& description, ZURVDatabase* db, QWidget* parent = nullptr);

    QString ipAddress() const;
    QString description() const;
    int hostId() const { return m_hostId; }

private slots:
    void intAccept();

private:
    int m_seType;
    int m_hostId = -1;
    ZURVDatabase* m_db;
    QLineEdit* edIPAddress = nullptr;
    QLineEdit* edDesc = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
