#pragma once

#include <QTableWidgetItem>

// An IP address cell of the reports directory: sorts by the address's numbers.
class DirectoryTableAddressItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override;
};
