#pragma once

#include <QTableWidgetItem>

// Table cell that sorts numbers as numbers, first, and names ending in a number by the name, then
// by that number ("Канал 2" before "Канал 10"); other texts in the locale's order.
class SimpleSortedTableWidgetItem : public QTableWidgetItem
{
public:
    explicit SimpleSortedTableWidgetItem(const QString& text) : QTableWidgetItem(text) {}
    ~SimpleSortedTableWidgetItem() override;

    bool operator<(const QTableWidgetItem& other) const override;
};
