#include "terminaleditor.h"

#include "terminaleditorform.h"

#include <QComboBox>

// The default devices ("defvexachannels") and the SIP connection of indirect calls
// ("indirectchannels") of the position, read back from its panel configuration.

QList<QComboBox*> TerminalEditor::defaultVexaSelectors() const
{
    return {ui->cbVexaListenerDefault,    ui->cbVexaTalkerDefault,    ui->cbVexaListenerDefaultConf,
            ui->cbVexaTalkerDefaultConf,  ui->cbVexaListenerDefaultSao, ui->cbVexaTalkerDefaultSao,
            ui->cbVexaListenerSplitRadio, ui->cbVexaTalkerSplitRadio, ui->cbVexaListenerSplitGgs,
            ui->cbVexaTalkerSplitGgs,     ui->cbVexaListenerSplitTlf, ui->cbVexaTalkerSplitTlf};
}

void TerminalEditor::loadIndirectChannel(const QByteArray& config)
{
    const QStringList parts =
        readConfigSection(config, QStringLiteral("indirectchannels")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    int id = -1;
    bool ok = false;
    if (parts.size() == 1) {
        const int n = parts.first().toInt(&ok, 10);
        if (ok)
            id = n;
    }
    const int index = ui->cbIndirectChannelID->findData(id, Qt::UserRole, Qt::MatchExactly);
    ui->cbIndirectChannelID->setCurrentIndex(index < 0 ? 0 : index);
    ui->cbIndirectChannelID->setProperty("OValue", ui->cbIndirectChannelID->currentIndex());
}

void TerminalEditor::loadDefaultVexaChannels(const QByteArray& config)
{
    // Positional: an empty entry is "no device" in its place, not skipped, or every selector
    // after it would show its neighbour's device.
    QList<int> ids;
    const QString text = readConfigSection(config, QStringLiteral("defvexachannels")).trimmed();
    if (!text.isEmpty()) {
        for (const QString& part : text.split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok, 10);
            ids << (ok ? id : -1);
        }
    }
    // Older forms stored only the general pair, or the general and conference pairs.
    if (ids.isEmpty())
        ids << -1 << -1;
    if (ids.size() == 2)
        ids << defaultHandsetId << defaultHandsetId;
    if (ids.size() == 4)
        ids << -1 << -1;
    const QList<QComboBox*> selectors = defaultVexaSelectors();
    for (int i = 0; i < selectors.size(); ++i) {
        QComboBox* box = selectors.at(i);
        const int found = box->findData(ids.value(i, -1), Qt::UserRole, Qt::MatchExactly);
        box->setProperty("OValue", found);
        box->setCurrentIndex(found < 0 ? 0 : found);
    }
}

// The sections of the stored form that fill the main settings, in the order they depend on
// each other: devices before the general section, which appends the recording inputs.
void TerminalEditor::loadPositionSections()
{
    loadDefaultVexaChannels(currentForm);
    loadIndirectChannel(currentForm);
    loadGeneralSection(currentForm);
    loadToolbars();
    loadConferenceGroups();
}
