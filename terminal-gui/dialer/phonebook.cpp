/*
 * Looks names up in the phone book list, passing both addresses through withSipScheme(); no match
 * gives a null string.
 */
#include "dialer/phonebook.h"

#include "core/resourcedirectory.h"

QList<PhoneBookEntry> phoneBook;

QString phoneBookName(const QString& address)
{
    const QString key = ResourceDirectory::withSipScheme(address);
    for (const PhoneBookEntry& entry : qAsConst(phoneBook))
        if (ResourceDirectory::withSipScheme(entry.address).compare(key, Qt::CaseInsensitive) == 0)
            return entry.name;
    return QString();
}
