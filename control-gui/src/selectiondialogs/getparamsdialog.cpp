/*
 * Builds a modal form with one text field per label and gives the fields back by index. No field
 * is kept in a member: the constructor names them edit_0, edit_1 and so on, and value(), edit()
 * and setPasswordField() look them up by that name. The naming pattern must therefore stay the
 * same in all these places.
 */
#include "getparamsdialog.h"

#include "appstate.h"
#include "textformat.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

GetParamsDialog::GetParamsDialog(const QString& title, const QString& info, const QStringList& labels,
                                 const QStringList& values, QWidget* parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GetParamsDialog"));
    resize(438, 113);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    setWindowTitle(title.isEmpty() ? applicationTitle : applicationTitle + QStringLiteral(" - %1").arg(title));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);

    auto* form = new QFormLayout(this);
    if (!info.isEmpty()) {
        const QString row = htmlTableRow(
            {QStringLiteral("<img src=':/images/info4.png'>"), QStringLiteral("<b>%1</b>").arg(info)}, 1, true, 0);
        auto* label = new QLabel(
            QStringLiteral("<table %3><tbody>")
                    .arg(QStringLiteral("border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'"))
                + row + QStringLiteral("</tbody></table>"),
            this);
        form->addRow(label);
    }
    QLineEdit* first = nullptr;
    for (int n = 0; n < labels.size(); ++n) {
        // Callers pass one value per label; a missing one leaves the field empty.
        auto* edit = new QLineEdit(values.value(n), this);
        edit->setObjectName(QStringLiteral("edit_%1").arg(n));
        edit->setMinimumWidth(250);
        // Also cuts a longer initial value to 126 characters, as the text is already set.
        edit->setMaxLength(126);
        form->addRow(labels.at(n), edit);
        if (!first)
            first = edit;
    }
    form->addRow(buttonBox);

    adjustSize();
    // Null when there are no labels; the form then holds just the buttons and perhaps the info
    // row.
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
    // Read after adjustSize(), so it reflects the finished form. A form fitted to 400 by 150 can
    // be widened to 800, but its height stays 150.
    const QSize fitted = size();
    setMinimumSize(fitted);
    setMaximumSize(fitted.width() * 2, fitted.height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// An index without a field gives an empty string, which looks the same as a field left empty.
QString GetParamsDialog::value(int index) const
{
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("edit_%1").arg(index));
    return edit ? edit->text() : QString();
}

// Returns null for an index without a field, so callers must check. The dialog still owns the
// field.
QLineEdit* GetParamsDialog::edit(int index) const
{
    return findChild<QLineEdit*>(QStringLiteral("edit_%1").arg(index));
}

// An index without a field is ignored. Only the display is masked; value() still returns the typed
// text.
void GetParamsDialog::setPasswordField(int index)
{
    if (QLineEdit* line = edit(index))
        line->setEchoMode(QLineEdit::Password);
}
