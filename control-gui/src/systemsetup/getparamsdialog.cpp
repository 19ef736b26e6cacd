/*
 * Builds one line edit per field and keeps them in the order of the fields, so a caller reads each
 * answer back by the index of its field.
 */
#include "getparamsdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

GetParamsDialog::GetParamsDialog(const QString& title, const QString& prompt, const QList<Field>& fields,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GetParamsDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (int i = 0; i < fields.size(); ++i) {
        auto* e = new QLineEdit(fields[i].value, this);
        e->setObjectName(QStringLiteral("edParam%1").arg(i));
        if (fields[i].password)
            e->setEchoMode(QLineEdit::Password);
        form->addRow(fields[i].label, e);
        m_edits << e;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// An index outside the list gives a null pointer from QList::value and so an empty string, which a
// caller cannot tell from a field left blank.
QString GetParamsDialog::value(int index) const
{
    return m_edits.value(index) ? m_edits[index]->text() : QString();
}
