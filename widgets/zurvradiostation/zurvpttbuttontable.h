#ifndef ZURVPTTBUTTONTABLE_H
#define ZURVPTTBUTTONTABLE_H

#include "zurvradiostation_global.h"

#include <QMultiMap>
#include <QString>
#include <QVector>

// PTT buttons per VEXA device channel of a radio station, configured as the text
// "channel:button,channel:button,..." (one channel may have several buttons).
class ZURVRADIOSTATION_EXPORT ZURVPttButtonTable
{
public:
    // Stores the text and reads the table from it: parts separated by ",", each part's first
    // non-empty ":" section the channel and the second the button (missing or not a number
    // gives 0; the button keeps its low 8 bits). Entries of channel 0 are dropped.
    void setText(const QString &text);
    // The text as last stored or rewritten.
    QString text() const { return m_text; }

    // Replaces the buttons of one channel and rewrites the text from the whole table, in
    // ascending channel order and so that reading it back restores the same table.
    void setButtons(uint channel, const QVector<uchar> &buttons);
    // Buttons of a channel, most recently added first.
    QVector<uchar> buttons(uint channel) const;

    // The whole table: device channel to button.
    QMultiMap<uint, uchar> table() const { return m_table; }
    bool isEmpty() const { return m_table.isEmpty(); }
    int size() const { return m_table.size(); }

private:
    QString m_text;
    QMultiMap<uint, uchar> m_table;
};

#endif // ZURVPTTBUTTONTABLE_H
