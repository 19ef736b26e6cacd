/*
 * Supplies the editors for typing address ranges into table cells. Both delegates build their
 * pattern from one octet expression, and the patterns are public so that a whole table can be
 * checked by the same rule.
 */
#include "ipdelegates.h"

#include <QLineEdit>
#include <QRegExpValidator>

namespace {
// The branches cover 0 to 199, 200 to 249 and 250 to 255: "007" matches the first, "256" none.
const char* const kOctet = "(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])";

QWidget* validatedEditor(QWidget* parent, const QString& pattern)
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The editor owns the validator, so both go together when the cell is closed.
    editor->setValidator(new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), editor));
    return editor;
}
} // namespace

QString Delegate_IP_Net::pattern()
{
    const QString octet = QString::fromLatin1(kOctet);
    return QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet +
           QStringLiteral("$");
}

QWidget* Delegate_IP_Net::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return validatedEditor(parent, pattern());
}

QString Delegate_IP_Num::pattern()
{
    return QStringLiteral("^") + QString::fromLatin1(kOctet) + QStringLiteral("$");
}

QWidget* Delegate_IP_Num::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return validatedEditor(parent, pattern());
}
