#include "pelogwconfigholder.h"

#include <QDomDocument>

#include "xml/xmlnesting.h"

PeloGwConfigHolder::PeloGwConfigHolder(QObject* parent)
    : QObject(parent)
{
}

void PeloGwConfigHolder::parseConfig(const QByteArray& page)
{
    radios.clear();
    // The gateway's page is outside input: no tree parse of a nesting that would hold the GUI.
    QDomDocument doc;
    if (XmlNesting::ReadDocument(page, doc) != XmlNesting::Read::Ok)
        return;
    const QDomNodeList connections = doc.elementsByTagName(QStringLiteral("connection"));
    for (int i = 0; i < connections.size(); ++i) {
        const QDomElement connection = connections.at(i).toElement();
        if (connection.firstChildElement(QStringLiteral("type")).isNull())
            continue;
        // firstChildElement looks at direct children only; text() gathers nested markup's text.
        const auto field = [&](const char* name) {
            const QDomElement e = connection.firstChildElement(QLatin1String(name));
            return e.isNull() ? QStringLiteral("") : e.text();
        };
        radios.append({field("id"), field("name"), field("type"), field("radio_rx_addr"), field("radio_rx_port"),
                       field("radio_tx_addr"), field("radio_tx_port"), field("radio_freq_no"),
                       field("radio_freq_chan")});
    }
}
