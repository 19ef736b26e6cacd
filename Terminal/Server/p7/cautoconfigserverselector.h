#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>

#include "protocols/p7/p7protocol.h"

namespace P7ProtocolNamespace {

// Collects the collectors' answers during the selection window. When the window closes the
// first answer wins, whatever the priorities: the collector that answers fastest serves best.
class CAutoconfigServerSelector : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QHostAddress address;
        ushort port = 0;
        P7Protocol::P7_ANONCE_ANS_PACKET_CL answer;
    };

    explicit CAutoconfigServerSelector(QObject* parent = nullptr);

    bool IsEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& Entries() const { return m_entries; }
    // A repeated answer from the same address replaces the stored one.
    void Add(const QHostAddress& address, ushort port, const P7Protocol::P7_ANONCE_ANS_PACKET_CL& answer);
    // (Re)starts the window.
    void StartWindow(int ms);
    // Forgets every entry and stops the window.
    void Clear();

signals:
    void NewServerSelected(QHostAddress ha, ushort port, P7Protocol::P7_ANONCE_ANS_PACKET_CL p7pkt);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QList<Entry> m_entries;
    int m_timerId = 0;
};

} // namespace P7ProtocolNamespace
