/*
 * Gives a stored value as one text, joining a list with commas.
 */
#include "settings/settingstext.h"

#include <QStringList>

QString settingsText(const QVariant& stored)
{
    if (stored.type() == QVariant::StringList)
        return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}
