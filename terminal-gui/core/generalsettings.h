#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// Process-wide values of the panel configuration's "general" section. Members carry the key
// names; times are milliseconds. Every load replaces every value (absent keys give defaults).
struct GeneralSettings
{
    QString TT;                       // position title (decoded)
    QString TT2;                      // second screen-saver text (decoded)
    int HID = 0;
    int TM = -1;
    int AnswerTimeout = 15000;
    int ATOR = 15000;
    int RedialPause = 5000;
    int MaxCalls = -1;
    int MaxDuration = 600000;
    int HSSOBTO = 0;
    bool HSASS = true;
    bool HSAA = true;
    int GGSEV = 4;
    int MaxSilence = 0;
    int MissedIndicationTimeout = 0;
    int RejIndTO = 0;
    int RadioDetectAlert = 3000;
    int RadioRxCED = 1500;
    int RadioRxPrioVol = -4;
    int RadioRxPrioVolBss = -4;
    int RadioPttSt = 60000000;
    int RadioPttStR = 0;
    int RadioDefPrio = 15;
    int GgsPrio = 0;
    int PrioAns = 0;
    int GlobaHangupOnPtt = 0;         // check state: 2 is on
    bool CircularIntrusion = false;
    bool NAC = false;
    bool NACR = false;
    bool PTTP = false;
    bool IntrusionAllowed = true;
    bool PrioA = true;
    bool EavesdroppingAllowed = true;
    bool MissedDuplexIndication = false;
    bool MissedSimplexIndication = false;
    bool RejInd = false;
    QString DefaultAON;
    QString DefBA;
    int ARNoAnsTO = 60000;
    QString ARNoAnsAddr;
    QString ARBusyAddr;
    int LongDoc = 0;
    int SSVR = 0;
    bool SSVROG = true;
    bool LSHV = false;
    QString GDocR = QStringLiteral("Line_interface_#1");
    QString GDocO = QStringLiteral("Line_interface_#2");
    int GDocRoL = -1;
    QString GDocRo;
    int WndTO = 0;
    bool MuteGGSOnRadioPtt = true;
    bool MuteGGSOnRadioRx = true;
    bool MuteGGSOnGgs = false;
    bool BusyOnRadioRx = true;
    bool BusyOnRadioTx = true;
    bool BusyOnGgs = true;
    bool SGORRx = false;
    bool SGORPtt = false;
    bool SGOG = false;
    bool DAGONG = false;
    bool DAGONGO = false;
    int MuteRxOnRadioPtt = 2;
    bool RadioMuxPttTalker = false;
    int BSS_SST = 700;
    int BSS_ST = 1200;
    int BSS_SET = 1500;
    int BSS_PRD = 0;
    int BSS_VT = 30;
    int BSS_SRH = 15;
    int BSS_ALH = 25;
    bool BSS_PRIO = false;
    quint16 VADV = 10;
    quint16 VADS = 700;
    quint8 VADN = 30;
    qint8 VADE = -25;
    bool LRA = true;
    bool IMA = true;
    bool MVOL = true;
    quint8 EC = 0;

    // Key map of a section text: entries "key=value" separated by "|"; later keys win.
    static QMap<QString, QString> parseSection(const QString& text);
    // Replaces every value from the section text.
    void load(const QString& sectionText);
    // The values the main window sets before any configuration is read.
    void presetBeforeConfiguration();
};

// Values of the terminal's own settings file that the channel objects read.
struct TerminalSettingsValues
{
    bool ForceSimCal = false;          // group "Debug"
    bool IgnoreHasVexas = false;       // group "Debug"
    bool RadioTransferBroadcast = false; // group "Debug"
    QString VexaListenerName;          // group "Debug"
    QString VexaTalkerName;            // group "Debug"
    bool RadioReserveRS = true;
    int InspectionMode = 2;
    int DtmfPttOn = 14;
    int DtmfPttOff = 15;
    bool ShowTitle = false;            // group "Debug"; off until the settings file is read
};

extern GeneralSettings generalSettings;
// Two tables of 32 entries, one per tool function code (1 to 32, index 0 for code 1): the
// button bound to the function, -1 for none. Filled with -1 by the main window's constructor.
extern QVector<int> toolbarFunctionTables[2];
extern TerminalSettingsValues terminalSettings;

// Default device ids of the configuration section "defvexachannels": pairs of play and talk
// device per slot, unreadable entries -1, padded with 32 pairs of -1. Slot 0 is the position's
// default device, slot 2 the device of alarm callback calls.
extern QVector<int> defaultPlayDeviceIds;
extern QVector<int> defaultTalkDeviceIds;
void loadDefaultVexaChannels(const QString& sectionText);
