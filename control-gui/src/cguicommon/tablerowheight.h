#pragma once

class QTableView;

// Gives a table's rows the height asked for. The vertical header's minimum section size follows
// the font and wins over a smaller default, so it is lowered to the height first.
void setTableRowHeight(QTableView* table, int height);
