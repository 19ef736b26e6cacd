#include "directorytableaddressitem.h"

#include "addressorder.h"

bool DirectoryTableAddressItem::operator<(const QTableWidgetItem& other) const
{
    // A 0 part is compared like any other: skipping it would order some addresses in a circle.
    return lessByDottedAddress(text(), other.text());
}
