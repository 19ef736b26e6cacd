#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

#include <QComboBox>
#include <QTreeWidget>

// Channel ids the edited form uses, comma-joined, each once; "0" (no channel) never counts.
QString TerminalEditor::usedChannelIds(bool radioOnly) const
{
    QStringList ids;
    if (!radioOnly) {
        bool isInt = false;
        const int indirect = ui->cbIndirectChannelID->currentData(Qt::UserRole).toInt(&isInt);
        if (ui->cbIndirectChannelID->currentIndex() >= 0 && isInt && indirect >= 0)
            ids << QString::number(indirect);
        for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>())
            ids << QString::number(button->channelID());
        for (int i = 0; i < ui->treeSips->topLevelItemCount(); ++i)
            ids << QString::number(ui->treeSips->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    }
    for (QWidget* widget : ui->guiContainer->findChildren<QWidget*>()) {
        if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
            if (!station->bssSwitch() && !station->pttSwitch()) {
                for (uint id : radioStationChannelIds(station))
                    ids << QString::number(id);
            }
        } else if (auto* station = qobject_cast<ZURVRadioStationGgs*>(widget)) {
            ids << QString::number(station->channelID());
        } else if (auto* station = qobject_cast<ZURVRadioStationEd137*>(widget)) {
            ids << QString::number(station->channelID());
        }
    }
    if (!radioOnly && db) {
        QString error;
        for (int id : db->dbGetTerminalChannels(hostId, error, true).keys())
            ids << QString::number(id);
    }
    ids.removeAll(QStringLiteral("0"));
    ids.removeDuplicates();
    return ids.join(QLatin1Char(','));
}
