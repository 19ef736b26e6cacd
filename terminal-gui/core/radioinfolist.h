#pragma once

#include <QList>
#include <QString>

// One configured radio of the "radios" section.
struct RadioInfo
{
    int id = 0;
    QString name;
    QString text;
    int number = 0;
};

// The configured radios, from which the GUI takes a radio's display name by its number.
class RadioInfoList
{
public:
    // Replaces the list from a "radios" text ("id|name|text|number" records joined by ",");
    // records with fewer than two fields are skipped. Returns the number of records.
    int setText(const QString& text);
    // Name of the first record with the id; empty when none has it.
    QString name(int id) const;
    bool contains(int id) const;
    void clear() { m_radios.clear(); }
    const QList<RadioInfo>& radios() const { return m_radios; }

private:
    QList<RadioInfo> m_radios;
};

// The process-wide list; null until the main window creates it.
extern RadioInfoList* radioInfoList;
