#pragma once

#include <QStyledItemDelegate>

// Journal rows 18 pixels high; the icon column 0 is 22 wide unless the journal has no icon column.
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
