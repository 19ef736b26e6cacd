#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>

class QGraphicsItem;

// The scheme file format: magic, version, count, then one record per element, text or geo area.
class SchemeDataStream : public QDataStream
{
public:
    // Both sides compare it as a qint32: an int literal 0xDEADBEEF is unsigned and never equals a read value.
    static const qint32 Magic;
    static const int CurrentVersion = 4;

    // On the data in format 12: ReadOnly reads the header, WriteOnly writes it with version (2..4, else 4).
    SchemeDataStream(QByteArray* data, QIODevice::OpenMode mode, int version = CurrentVersion);

    int schemeVersion() const { return m_schemeVersion; }
    void setSchemeVersion(int version) { m_schemeVersion = version; }
    // False after a bad header or a record that cannot be read; errorText() tells the user.
    bool isValidScheme() const { return m_schemeVersion != 0 && !m_invalidRecord; }
    QString errorText() const;

    void readSchemeHeader();
    void writeSchemeHeader();
    void writeSchemeItems(const QList<QGraphicsItem*>& items);
    void writeSchemeItem(QGraphicsItem* item);
    // Reads until count records or the end of the data; stops at a record of unknown type.
    void readSchemeItems(QList<QGraphicsItem*>& items);
    // False for a record of unknown type: nothing after it can be read.
    bool readSchemeItem(QGraphicsItem*& item);

private:
    int m_schemeVersion = 0;
    bool m_invalidRecord = false;
};
