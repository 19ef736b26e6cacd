/*
 * Ties function numbers to button object names in one constant table and answers lookups both
 * ways, by key for a number and by a scan of the values for a name. A miss in either direction
 * yields a default value, not an error.
 */
#include "gui/buttonfunctionnames.h"

// Names must stay unique, or the reverse lookup finds only the lowest number; 0 must stay unused
// as it means not found.
const QMap<int, QString> buttonFunctionNames = {
    {1, QStringLiteral("btHold")},
    {2, QStringLiteral("btAutoRedial")},
    {3, QStringLiteral("btEavesdrop")},
    {4, QStringLiteral("btIntrusion")},
    {5, QStringLiteral("btIntrusionDuplex")},
    {6, QStringLiteral("btPriority")},
    {7, QStringLiteral("btIntercept")},
    {8, QStringLiteral("btRefer")},
    {9, QStringLiteral("btReferGroup")},
    {10, QStringLiteral("btTransfer")},
    {11, QStringLiteral("btConf")},
    {12, QStringLiteral("btRetrans")},
    {13, QStringLiteral("btRadioToTel")},
    {14, QStringLiteral("btRadioSql")},
    {15, QStringLiteral("btRadioTransfer")},
    {16, QStringLiteral("btRadioCarrierSpacing")},
    {17, QStringLiteral("btGenerator")},
    {18, QStringLiteral("btExtraVol")},
    {19, QStringLiteral("btGlobalHandset")},
    {20, QStringLiteral("btGlobalHeadset")},
    {21, QStringLiteral("btSplit")},
    {22, QStringLiteral("btDualHeadset")},
    {23, QStringLiteral("btShortDoc")},
    {24, QStringLiteral("btSayAgain")},
    {25, QStringLiteral("btFreqRadio")},
    {26, QStringLiteral("btAcoustics")},
    {27, QStringLiteral("btIncomingMute")},
    {28, QStringLiteral("btLockTerminal")},
    {29, QStringLiteral("btPassiveTerminal")},
    {30, QStringLiteral("btTools")},
    {31, QStringLiteral("btConfRoom")},
    {32, QStringLiteral("btRadioToTelSingle")},
};

QString buttonFunctionName(int id)
{
    return buttonFunctionNames.value(id);
}

int buttonFunctionNumber(const QString& name)
{
    // The comparison is case-sensitive: "btConf" gives 11, "btconf" gives 0.
    return buttonFunctionNames.key(name, 0);
}
