#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class ZURVDatabase;

// Name and description of one stored configuration of a Pelo gateway: the host's current one
// (mode 1) or an archived one (mode 2).
class PeloGwEditorConf : public QDialog
{
    Q_OBJECT
public:
    PeloGwEditorConf(ZURVDatabase* db, int mode, int hostID, int protId, QWidget* parent = nullptr);

    // lineEdit .. lineEdit_9 as fields[0] .. fields[8].
    QLineEdit* field(int n) const { return fields[n]; }
    QDialogButtonBox* buttons() const { return buttonBox; }

private slots:
    void populateParameters_1();
    void populateParameters_2();
    void onSave();

private:
    QList<QVariantList> select(const QString& sql, const QVariant& key) const;

    ZURVDatabase* db;
    int editMode;
    int hostID;
    int protId;
    QLineEdit* fields[9];
    QDialogButtonBox* buttonBox;
};
