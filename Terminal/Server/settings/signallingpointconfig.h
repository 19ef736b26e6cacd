#pragma once

#include <QString>
#include <QStringList>

// One signalling point of the settings file: a connection that a media engine serves
// (SIP endpoint, radio, operator device, sound card, voice file), with all keys of its group.
class CSignallingPointConfig
{
public:
    // Kinds, numbered as the first channel kinds of P1.
    enum Kind { VexaDevice = 0, Radio = 1, H323 = 2, Sip = 3, VoiceFile = 4, SoundCard = 5 };

    CSignallingPointConfig(const QString& name, int kind, const QStringList& entries);

    QString Name() const { return m_name; }
    int Kind() const { return m_kind; }
    // Every key of the group as "key=value", in file order.
    QStringList Entries() const { return m_entries; }

    // The value of the first entry whose key matches, ignoring case; trimmed; empty when none.
    QString Value(const QString& key) const;

private:
    QString m_name;
    int m_kind;
    QStringList m_entries;
};
