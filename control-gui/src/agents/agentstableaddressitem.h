#pragma once

#include <QTableWidgetItem>

// The address cell of the agent list: numbers first, numerically; then "sip:" addresses by the
// octets of their host (IPv4 hosts before names) and then by user; everything else after, by locale.
class AgentsTableAddressItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override;
};
