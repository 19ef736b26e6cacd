#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One radio connection of a Pelo gateway's radio list, every field verbatim as the gateway
// gives it.
struct PeloGwRadioConnection
{
    QString id;
    QString name;
    QString type;
    QString radio_rx_addr;
    QString radio_rx_port;
    QString radio_tx_addr;
    QString radio_tx_port;
    QString radio_freq_no;
    QString radio_freq_chan;
};
using PeloGwRadio = PeloGwRadioConnection;

// The radio list ("/cgi-bin/RouterRadio.cgi") of a Pelo gateway as a list of connections.
class PeloGwConfigHolder : public QObject
{
    Q_OBJECT
public:
    explicit PeloGwConfigHolder(QObject* parent = nullptr);

    // Replaces radios with the connections of the document; malformed XML leaves it empty.
    void parseConfig(const QByteArray& page);

    QList<PeloGwRadioConnection> radios;
};
