/*
 * Holds two operations with empty bodies and the routine that fills the called-address table of a
 * button. populateAddressTable splits three comma-separated lists into rows of address, resource
 * and caller, and keeps the values to be stored in item data roles beside the visible text.
 * addressTableLists reads the same roles back when the properties are saved, so the role numbers
 * must agree in both places.
 */
#include "terminaleditor.h"

#include "terminaleditorfields.h"
#include "terminaleditorform.h"

#include <QStyle>
#include <QTableWidget>

// Operations whose full form belongs to the editor's other pages (versions, trees, validation
// marks, toolbars, conference sources, general parameters). They keep their place in the load
// order; until those pages are built they leave the editor as it is.

void TerminalEditor::loadUIConfigTitle(int) {}
void TerminalEditor::updateProtectButton(int) {}

// Rows of the called-address table from the button's three lists; the cell editors, icons and
// tooltips come with the address page.
void TerminalEditor::populateAddressTable(const QString& called, const QString& caller,
                                          const QString& calledResources)
{
    QTableWidget* table = ui->tableAddresses;
    // Filling the table would otherwise emit its change signals for each item. The earlier
    // blocking state is put back at the end, so a caller that had already blocked the table keeps
    // it blocked.
    const bool blocked = table->blockSignals(true);
    table->clearContents();
    table->setRowCount(0);
    if (!called.isEmpty()) {
        const QStringList addresses = called.split(QLatin1Char(','));
        QStringList callers = caller.split(QLatin1Char(','));
        QStringList resources = calledResources.split(QLatin1Char(','));
        while (callers.size() == 1 && addresses.size() > 1 && callers.size() < addresses.size())
            callers << callers.first();
        while (callers.size() < addresses.size())
            callers << QString();
        // A short resource list is padded with empty entries so that at(i) below stays in range
        // for each address.
        while (resources.size() < addresses.size())
            resources << QString();
        const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
        for (int i = 0; i < addresses.size(); ++i) {
            QString text = addresses.at(i);
            // Kind 0 is an empty entry or a full sip:, rtp: or rtsp: address, 1 is other plain
            // text such as a number, and 2 is an agent. "a:12" gives kind 2 and agent 12, shown
            // under the agent's name, or as "12" if that name is not known.
            uint kind = 0;
            int agent = 0;
            if (!text.isEmpty() && !text.startsWith(QLatin1String("sip:")) && !text.startsWith(QLatin1String("rtp:")) &&
                !text.startsWith(QLatin1String("rtsp:"))) {
                if (text.startsWith(QLatin1String("a:"))) {
                    kind = 2;
                    agent = text.mid(2).toInt();
                    text = agentNames.value(agent, text.mid(2));
                } else {
                    kind = 1;
                }
            }
            table->insertRow(i);
            auto* address = new QTableWidgetItem(text);
            address->setFlags(flags);
            address->setData(Qt::UserRole + 1, kind);
            address->setData(Qt::UserRole + 2, agent);
            address->setData(Qt::UserRole + 5, text);
            table->setItem(i, 0, address);
            bool number = false;
            const int resourceId = resources.at(i).toInt(&number);
            auto* resource = new QTableWidgetItem;
            resource->setFlags(flags);
            // A known resource shows its name but keeps its id in the role; an unknown or
            // non-numeric entry keeps its raw text, so saving writes back what was loaded.
            if (number && routeResourceNames.contains(resourceId)) {
                resource->setData(Qt::UserRole + 3, resourceId);
                resource->setText(routeResourceNames.value(resourceId));
            } else {
                resource->setData(Qt::UserRole + 3, resources.at(i));
                resource->setText(resources.at(i));
            }
            table->setItem(i, 1, resource);
            auto* aon = new QTableWidgetItem(callers.at(i));
            aon->setFlags(flags);
            aon->setData(Qt::UserRole + 4, callers.at(i));
            table->setItem(i, 2, aon);
        }
        table->resizeRowsToContents();
    }
    table->blockSignals(blocked);
}
