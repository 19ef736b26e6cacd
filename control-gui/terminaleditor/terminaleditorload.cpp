#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "vexadevicehelpers.h"
#include "vexadisplaynames.h"
#include "zurvdatabase.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QComboBox>

// The first load, in a fixed order: devices before the form, the form before the sections read
// from it, trees and styles last. A failing step does not stop the later ones.
void TerminalEditor::loadInitialConfiguration()
{
    QString error;
    if (db) {
        agentNames = db->dbGetAgentNames(error);
        agentResourceLists = db->dbGetAgentResourceLists(error);
    }
    loadActualVersions();
    populateForwardTargets();
    loadTerminalChannels();
    fillVexaDeviceLists();
    formFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/terminal_gui_test.ui");
    ui->lLoadError->setText(loadUiVersion(configVersions.value(1, 0)).simplified());
    loadUIConfigTitle(-1);
    loadSoundEvents();
    populateSipConnections();
    populateOuterGateways();
    loadRadioStations();
    refreshSipEndpointChoosers();
    loadMainSettings();
    populateCircularTree();
    populateRadiosDepTree();
    loadAlarmSchemes();
    QCoreApplication::processEvents();
    validateWidgetChannels();
    resetRadioStationChannels();
    markInvalidHardware({});
    refreshButtonStyles();
    updateProtectButton(configVersions.value(1, 0));
}

void TerminalEditor::loadActualVersions()
{
    if (!db)
        return;
    QString error;
    const QHash<int, int> versions = db->dbGetActualVersionNumbers(hostId, error);
    if (error.isEmpty())
        setConfigVersions(versions, -1);
}

void TerminalEditor::loadTerminalChannels()
{
    QString error;
    terminalChannels = db ? db->dbGetTerminalChannels(hostId, error, false) : QHash<int, QString>();
}

// Whether the position's version history holds a version before (-1) or after (+1) this one.
bool TerminalEditor::checkNextUIConfigExist(int version, int direction)
{
    return nextUiVersion(version, direction) != version;
}

void TerminalEditor::fillVexaDeviceLists()
{
    defaultSpeakerId = -1;
    defaultMicrophoneId = -1;
    defaultHandsetId = -1;
    QString error;
    vexaChannelNames = db ? db->dbGetTerminalChannels(hostId, error, true) : QHash<int, QString>();
    vexaChannelsInfo.clear();

    const QList<QComboBox*> listeners{ui->cbVexaListener, ui->cbVexaListenerDefault, ui->cbVexaListenerDefaultConf,
                                      ui->cbVexaListenerDefaultSao, ui->cbVexaListenerSplitRadio,
                                      ui->cbVexaListenerSplitGgs, ui->cbVexaListenerSplitTlf};
    const QList<QComboBox*> talkers{ui->cbVexaTalker, ui->cbVexaTalkerDefault, ui->cbVexaTalkerDefaultConf,
                                    ui->cbVexaTalkerDefaultSao, ui->cbVexaTalkerSplitRadio, ui->cbVexaTalkerSplitGgs,
                                    ui->cbVexaTalkerSplitTlf, ui->cbDocRoomVexa};
    for (QComboBox* box : listeners + talkers + QList<QComboBox*>{ui->cbVexaPtt})
        box->addItem(box == ui->cbVexaListener || box == ui->cbVexaTalker ? tr("< Устройство по умолчанию >")
                                                                          : tr("< Устройство не задано >"),
                     -1);

    auto marker = [](const QString& name, std::initializer_list<const char*> markers) {
        for (const char* m : markers)
            if (name.contains(QLatin1String(m), Qt::CaseInsensitive))
                return true;
        return false;
    };
    for (auto it = vexaChannelNames.cbegin(); it != vexaChannelNames.cend(); ++it) {
        const int id = it.key();
        const QString& name = it.value();
        const bool audio = marker(name, {"~audio-hand~", "~audio-head~", "~audio-mic~", "~audio-speaker~", "~audio-rec~"});
        vexaChannelsInfo.insert(id, audio ? getVexaNameFromAudioAlias(name) : getVexaInternalName(name));
        const QString text = getVexaDisplayNameDb(name, -1);
        const QIcon icon(getVexaIconNameDb(name));

        if (marker(name, {"Headset", "Handset", "Speaker", "~audio-hand~", "~audio-head~", "~audio-speaker~"})) {
            for (QComboBox* box : listeners)
                box->addItem(icon, text, id);
            if (text == QCoreApplication::translate("QObject", "Динамик #3"))
                defaultSpeakerId = id;
            else if (text.endsWith(QCoreApplication::translate("QObject", "трубка #1"), Qt::CaseInsensitive))
                defaultHandsetId = id;
        }
        int position = 0;
        if (isVexaTalkerDevice(name, position, false) || marker(name, {"~audio-hand~", "~audio-head~", "~audio-mic~"})) {
            for (QComboBox* box : talkers)
                box->addItem(icon, text, id);
            if (text == QCoreApplication::translate("QObject", "Микрофон #1"))
                defaultMicrophoneId = id;
        }
        if (isVexaPttDevice(name, position, false)) {
            ui->cbVexaPtt->addItem(icon, text, id);
            auto* item = new QListWidgetItem(icon, text, ui->listRadioPtt);
            item->setData(Qt::UserRole, id);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    }
    for (QComboBox* box : listeners + talkers + QList<QComboBox*>{ui->cbVexaPtt})
        box->model()->sort(0, Qt::AscendingOrder);
    ui->listRadioPtt->sortItems(Qt::AscendingOrder);
}
