#include "directorytableaddressitem.h"

#include "addressorder.h"

bool DirectoryTableAddressItem::operator<(const QTableWidgetItem& other) const
{
    return lessByDottedAddress(text(), other.text());
}
