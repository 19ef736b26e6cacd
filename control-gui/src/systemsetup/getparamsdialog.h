#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;

// A small entry form: a prompt and one line edit per field, Ok and Cancel.
class GetParamsDialog : public QDialog
{
    Q_OBJECT
public:
    struct Field
    {
        QString label;
        QString value;
        bool password = false;
    };
    GetParamsDialog(const QString& title, const QString& prompt, const QList<Field>& fields, QWidget* parent);
    QString value(int index) const;
    QLineEdit* edit(int index) const { return m_edits.value(index); }

private:
    QList<QLineEdit*> m_edits;
};
