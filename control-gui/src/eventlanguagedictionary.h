#pragma once

#include <QHash>
#include <QString>

class ZURVDatabase;

// Event number to event text in the installation's language, read from the database.
class EventLanguageDictionary
{
public:
    // Without a database the dictionary stays empty.
    explicit EventLanguageDictionary(ZURVDatabase* database);

    void reload();
    // "12" -> text of event 12; "12|a|b" -> its text with %1, %2 filled; "x %12% y" -> token replaced.
    QString translate(const QString& text) const;
    int size() const { return m_texts.size(); }
    // Longest text the token expansion builds; a token whose turn would pass it is left as it is.
    static constexpr int MaxTranslatedLength = 65536;
    // Translations whose expansion stopped at that length.
    quint64 cutTranslations() const { return m_cutTranslations; }

private:
    ZURVDatabase* m_database;
    QHash<int, QString> m_texts;
    mutable quint64 m_cutTranslations = 0;
};
