#pragma once

#include <QTableWidgetItem>

// The address cell of the agent list: numbers sort numerically, "sip:" addresses by the octets of
// their host and then by user, everything else by locale.
class AgentsTableAddressItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override;
};
