#include "tablerowheight.h"

#include <QHeaderView>
#include <QTableView>

void setTableRowHeight(QTableView* table, int height)
{
    if (!table)
        return;
    QHeaderView* header = table->verticalHeader();
    if (header->minimumSectionSize() > height)
        header->setMinimumSectionSize(height);
    header->setDefaultSectionSize(height);
}
