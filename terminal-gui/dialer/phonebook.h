#pragma once

#include <QList>
#include <QString>

// One entry of the dialer's phone book.
struct PhoneBookEntry
{
    QString name;
    QString address;
};

// The dialer's phone book, in its order.
extern QList<PhoneBookEntry> phoneBook;

// The name of the first entry whose address equals the key ("sip:" assumed, letter case ignored).
QString phoneBookName(const QString& address);
