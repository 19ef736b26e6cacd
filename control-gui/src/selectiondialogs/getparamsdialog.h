#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLineEdit;

// A few labelled text fields; the caller reads them back by index after exec().
class GetParamsDialog : public QDialog
{
    Q_OBJECT
public:
    GetParamsDialog(const QString& title, const QString& info, const QStringList& labels, const QStringList& values,
                    QWidget* parent = nullptr);

    QString value(int index) const;
    QLineEdit* edit(int index) const;
    // A field that takes a secret shows bullets, not the typed text.
    void setPasswordField(int index);

private:
    QDialogButtonBox* buttonBox;
};
