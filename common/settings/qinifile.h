#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// An INI settings file in the layout QSettings uses, read and written without QSettings:
// QSettings turns an unquoted value holding "," into a list, cuts an unquoted value at ";",
// and rewrites (and reorders) the whole file on every change. Here every value keeps its raw
// text, and SetValue touches only the one line of its key.
//
// Reading: "[name]" opens a section (keys before the first section, and those of [General],
// belong to the section ""); lines starting with ";" or "#" are comments; a value is the rest
// of its line, trimmed, unless it starts with a double quote: then the quoted parts are taken
// with their escapes decoded (\" \\ \n \t \r, octal, \x). Section and key names decode the
// %XX escapes of QSettings. A section given twice is one section; a key given twice keeps its
// last value. The file is UTF-8.
class QIniFile
{
public:
    explicit QIniFile(const QString& filePath = QString());

    QString FilePath() const { return m_path; }

    // Reads the file; false (and no content) when it is missing or unreadable.
    bool Load();
    // Writes the content to the file at once; false when that fails, and false without writing
    // after a Load that found the file but could not read it (SetData lifts that).
    bool Save() const;

    // The raw content, for files that come from elsewhere and for checks.
    QByteArray Data() const { return m_data; }
    void SetData(const QByteArray& data);

    // Sections in the order they first appear; "" only when keys stand before any section.
    QStringList Sections() const;
    bool HasSection(const QString& section) const;
    // Keys of a section in file order.
    QStringList Keys(const QString& section) const;
    bool Contains(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;

    // Changes the value text of the key's line, or adds the line at the end of its section,
    // or adds the section at the end; every other byte stays as it was.
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Removes every line of the key; nothing else changes.
    void RemoveKey(const QString& section, const QString& key);

    // The text of a value as it is read from, and written to, the right of "=".
    static QString DecodeValue(const QString& text);
    static QString EncodeValue(const QString& value);
    // Section and key names with the escapes of QSettings ("\" for "/", %XX, %UXXXX).
    static QString DecodeName(const QString& text);
    static QString EncodeName(const QString& name);

private:
    struct Entry
    {
        QString key;
        QString value;
        int valueStart = 0; // byte range of the value text in m_data
        int valueEnd = 0;
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
        bool seen = false;       // a header or a key of it is in the file
        int insertAt = 0;        // byte offset where a new key of the section goes
        bool insertNeedsEol = false; // the line before insertAt has no line end (end of file)
    };

    void Parse();
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    QByteArray LineEnd() const;

    QString m_path;
    QByteArray m_data;
    QVector<Section> m_sections; // [0] is the section ""
    bool m_unreadable = false;   // the last Load found the file and could not read it
};
