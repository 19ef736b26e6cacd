#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

// Journal rows 18 pixels high; the icon column 0 is 22 wide unless the journal has no icon column.
// A text wider than its column, in a view that wraps, is as high as its lines there.
class JournalRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit JournalRowDelegate(bool iconColumn, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_iconColumn(iconColumn) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_iconColumn;
};

// A journal table whose one column takes, at most, the width the others leave in view, and wraps
// its texts onto more lines: a long name there pushed the columns beside it out of a narrow view.
// Its rows take the height of their texts.
class WrappingJournalTable : public QTableView
{
    Q_OBJECT
public:
    WrappingJournalTable(int wrapColumn, QWidget* parent = nullptr);
    int sizeHintForColumn(int column) const override;

private:
    int m_wrapColumn;
};

#define ZEDI_JOURNAL_DELEGATE(Name, icon)                                                                      \
    class Name : public JournalRowDelegate                                                                     \
    {                                                                                                          \
    public:                                                                                                    \
        explicit Name(QObject* parent = nullptr) : JournalRowDelegate(icon, parent) {}                         \
    };

ZEDI_JOURNAL_DELEGATE(EventLogItemDelegate, true)
ZEDI_JOURNAL_DELEGATE(StatisticsItemDelegate, true)
ZEDI_JOURNAL_DELEGATE(StatsItemDelegate, true)
ZEDI_JOURNAL_DELEGATE(LoginsItemDelegate, true)
ZEDI_JOURNAL_DELEGATE(OpsItemDelegate, false)

#undef ZEDI_JOURNAL_DELEGATE
