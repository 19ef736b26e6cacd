/*
 * Checks text by plain case-sensitive substring search; a forbidden piece makes the input Invalid,
 * not Intermediate, so a line edit refuses the edit completing it.
 */
#include "sectiontextvalidator.h"

SectionTextValidator::SectionTextValidator(const QStringList& forbidden, QObject* parent)
    : QValidator(parent)
    , forbidden(forbidden)
{
}

QValidator::State SectionTextValidator::validate(QString& input, int&) const
{
    return isAllowed(input) ? Acceptable : Invalid;
}

bool SectionTextValidator::isAllowed(const QString& text) const
{
    for (const QString& piece : forbidden)
        if (text.contains(piece))
            return false;
    return true;
}
