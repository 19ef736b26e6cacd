// The radio setup editors: the ED-137 parameter frame and groups, the parameter model and the
// editor dialog against a fake radio (a real snmpd with a pass_persist script).
#include "appstate.h"
#include "cguidbtestutil.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"
#include "csnmpvalue.h"
#include "ed137groups.h"
#include "ed137radioeditor.h"
#include "fakesnmpdevice.h"
#include "hyteraeditor.h"
#include "hyteragroups.h"
#include "radioconfigmodels.h"
#include "rsgroups.h"
#include "rsstationeditor.h"
#include "snmpcommunities.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/eventwait.h"
#include "testsupport/timeoutscale.h"

#include <vector>

namespace {

// Common start of the ED-137 OIDs. It ends with a dot, so a test appends the rest directly: ed137
// + "2.1.0" is parameter 1 of the receiver group, instance 0. The next arc is 1 for the common
// group, 2 for the receiver and 3 for the transmitter.
const QString ed137 = QStringLiteral(".1.3.6.1.4.1.2363.6.1.");

// An address on which nothing answers: a bound UDP port that is never read.
struct DeadPort
{
    // Holds the port for as long as the struct lives. Datagrams sent to it are queued and get no
    // reply, so a client runs into its timeout instead of getting an early "port unreachable"
    // error. Declare a DeadPort before the object that talks to it, so that it is destroyed after
    // it.
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, so parallel test runs do not collide. The number is
    // known after the bind and is read back through localPort().
    DeadPort() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    QString port() const { return QString::number(socket.localPort()); }
};

// First-column texts of the direct children, in row order. A null item gives an empty list, so a
// tree that was not built shows up as a failed comparison instead of a crash.
QStringList childTexts(QStandardItem* item)
{
    QStringList texts;
    for (int row = 0; item && row < item->rowCount(); ++row)
        texts << item->child(row)->text();
    return texts;
}

// Finds a group row under the root by its exact label and returns null when there is no root or no
// such label. The item belongs to the editor's model and a new connection builds the tree again,
// so look the row up afresh after reconnecting instead of keeping the pointer.
QStandardItem* groupRow(RadioEditor& editor, const QString& label)
{
    QStandardItem* root = editor.rootItem();
    for (int row = 0; root && row < root->rowCount(); ++row)
        if (root->child(row)->text() == label)
            return root->child(row);
    return nullptr;
}


// Which closing note a parameter's help text must carry. The value travels through the test data
// as an int column and is cast back in rsParameterTables(). None is a check too: the text "Note:"
// must then not occur in the help at all.
enum class RsNote { None, Reboot, Sessions };

// One expected parameter. Its place in the group's list is its expected position, so a row
// inserted in the middle moves the expectations for all rows after it.
struct RsParameterRow
{
    const char* name;
    const char* oid;
    // Type letter as snmpset takes it. rsParameterTables_data() turns it into the number that the
    // value objects use by its place in "ius": 'i' is 0, 'u' is 1, 's' is 2. Another letter would
    // give -1 and match no type.
    char type;
    RsNote note;
};

// One expected group. The number of rows is also the expected group->count(), so a parameter added
// to a group needs a row here or every row of that group fails.
struct RsGroupTable
{
    // The index passed to CRSStationSetuper::group(), not an arc of the OID: position 4 is the
    // group whose OIDs have arc 5 after the unit arc.
    int position;
    const char* className;
    std::vector<RsParameterRow> parameters;
};

// The groups of the radio as a whole from the radio control group on, then the receiver's and the
// transmitter's, in the setuper's order: every parameter with its OID, snmpset type and closing note.
const RsGroupTable rsGroupTables[] = {
    {4, "CRSs4200CoRadCtrl", {
        {"rcMeDcVolt", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.1.0", 's', RsNote::None},
        {"rcPrstPgNum", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.2.0", 'u', RsNote::None},
        {"rcPrstPgIndex", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.3.1.1.1", 'i', RsNote::None},
        {"rcPrstPgRecord", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.3.1.1.2", 'i', RsNote::None},
        {"rcRstrtRad", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.4.0", 'i', RsNote::None},
        {"rcMeTemp", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.5.0", 's', RsNote::None},
        {"rcOpHours", ".1.3.6.1.4.1.2566.127.2.2.1.1.5.6.0", 'u', RsNote::None},
    }},
    {5, "CRSs4200CoFxdFreq", {
        {"ffChSpc", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.4.0", 'u', RsNote::None},
        {"ffFreq", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.5.0", 'u', RsNote::None},
        {"ffMode", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.6.0", 'u', RsNote::None},
        {"ffLocMode", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.7.0", 'u', RsNote::Reboot},
        {"ffEnDisAcars", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.8.0", 'u', RsNote::Reboot},
        {"ffLocModeTimeout", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.9.0", 'u', RsNote::Reboot},
        {"ffEnDisFltr", ".1.3.6.1.4.1.2566.127.2.2.1.1.6.11.0", 'u', RsNote::Reboot},
    }},
    {6, "CRSs4200CoErrHand", {
        {"erBootErrLst", ".1.3.6.1.4.1.2566.127.2.2.1.1.7.1.0", 's', RsNote::None},
    }},
    {7, "CRSs4200CoOpt", {
        {"opOptionIndex", ".1.3.6.1.4.1.2566.127.2.2.1.1.8.1.1.1.1", 'u', RsNote::None},
        {"opOptionRecord", ".1.3.6.1.4.1.2566.127.2.2.1.1.8.1.1.1.2", 's', RsNote::None},
    }},
    {8, "CRSs4200CoVoIP", {
        {"voRadioUri", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.1.0", 's', RsNote::Reboot},
        {"voUriAclEmgcy", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.2.0", 's', RsNote::None},
        {"voUriAclNorm", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.3.0", 's', RsNote::None},
        {"voSipSessionList", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.4.0", 's', RsNote::None},
        {"voNoVar_1", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.5.0", 's', RsNote::None},
        {"voVoIPTO", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.6.0", 's', RsNote::None},
        {"voRTPStartPort", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.7.0", 'u', RsNote::Reboot},
        {"voDSCP", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.8.0", 'u', RsNote::Reboot},
        {"voPmtUriAclOnly", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.9.0", 's', RsNote::None},
        {"voMaxSipSessions", ".1.3.6.1.4.1.2566.127.2.2.1.1.9.10.0", 'u', RsNote::Reboot},
    }},
    {9, "CRSs4200CoAudInt", {
        {"aiLnInLoc", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.1.0", 'u', RsNote::Reboot},
        {"aiSelAudInt", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.2.0", 'u', RsNote::Reboot},
        {"aiE1AlmInactWarn", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.3.0", 'u', RsNote::Reboot},
        {"aiAudDelay", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.4.0", 'u', RsNote::None},
        {"aiAudLvlAnlg", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.5.0", 'i', RsNote::None},
        {"aiAudLvlE1", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.6.0", 'i', RsNote::None},
        {"aiAudLvlVoIP", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.7.0", 'i', RsNote::None},
        {"aiInbandCfg", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.8.0", 'u', RsNote::Reboot},
        {"aiInbandFreq", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.9.0", 'u', RsNote::Reboot},
        {"aiInbandLvl", ".1.3.6.1.4.1.2566.127.2.2.1.1.10.10.0", 'i', RsNote::None},
    }},
    {10, "CRSs4200CoVoiceRec", {
        {"vrAddr", ".1.3.6.1.4.1.2566.127.2.2.1.1.11.1.0", 's', RsNote::Reboot},
        {"vrCodec", ".1.3.6.1.4.1.2566.127.2.2.1.1.11.2.0", 'u', RsNote::Reboot},
        {"vrEnabled", ".1.3.6.1.4.1.2566.127.2.2.1.1.11.3.0", 'u', RsNote::Reboot},
        {"vrRecStatusA", ".1.3.6.1.4.1.2566.127.2.2.1.1.11.4.0", 'u', RsNote::None},
        {"vrRecStatusB", ".1.3.6.1.4.1.2566.127.2.2.1.1.11.5.0", 'u', RsNote::None},
    }},
    {11, "CRSs4200RxGenRad", {
        {"grMeRxAud", ".1.3.6.1.4.1.2566.127.2.2.1.2.3.1.0", 'i', RsNote::None},
        {"grRxInSens", ".1.3.6.1.4.1.2566.127.2.2.1.2.3.2.0", 'u', RsNote::Reboot},
        {"grBestSigSel", ".1.3.6.1.4.1.2566.127.2.2.1.2.3.3.0", 'u', RsNote::Reboot},
    }},
    {12, "CRSs4200RxRadCtrl", {
        {"rcRxInd", ".1.3.6.1.4.1.2566.127.2.2.1.2.5.1.0", 'u', RsNote::None},
    }},
    {13, "CRSs4200RxFxdFreq", {
        {"ffRssi", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.1.0", 'u', RsNote::None},
        {"ffSqIchThrh", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.2.0", 'u', RsNote::None},
        {"ffSqIchBtn", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.3.0", 'u', RsNote::None},
        {"ffSqIchThrhRssi", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.4.0", 'u', RsNote::None},
        {"ffSqlchLogic", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.5.0", 'u', RsNote::Reboot},
        {"ffEnDisCarrOvrd", ".1.3.6.1.4.1.2566.127.2.2.1.2.6.6.0", 'u', RsNote::Reboot},
    }},
    {14, "CRSs4200RxAudInt", {
        {"aiRxAudAgcAnlg", ".1.3.6.1.4.1.2566.127.2.2.1.2.8.1.0", 'u', RsNote::Reboot},
        {"aiRxWbLvl", ".1.3.6.1.4.1.2566.127.2.2.1.2.8.2.0", 's', RsNote::None},
        {"aiRxAudAgcE1", ".1.3.6.1.4.1.2566.127.2.2.1.2.8.3.0", 'u', RsNote::Reboot},
        {"aiRxAudAgcVoIP", ".1.3.6.1.4.1.2566.127.2.2.1.2.8.4.0", 'u', RsNote::Reboot},
        {"aiTRxTrueSdTone", ".1.3.6.1.4.1.2566.127.2.2.1.2.8.5.0", 'u', RsNote::Reboot},
    }},
    {15, "CRSs4200RxRearInt", {
        {"riRssiOutCur", ".1.3.6.1.4.1.2566.127.2.2.1.2.9.1.0", 's', RsNote::None},
        {"riRssiOutType", ".1.3.6.1.4.1.2566.127.2.2.1.2.9.2.0", 'u', RsNote::Reboot},
    }},
    {16, "CRSs4200RxSimTra", {
        {"stEnabled", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.1.0", 'u', RsNote::Reboot},
        {"stUserOutEnabled", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.2.0", 'u', RsNote::Reboot},
        {"stOuterBandCheck", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.3.0", 'u', RsNote::Reboot},
        {"stCcirThreshold", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.4.0", 'u', RsNote::Reboot},
        {"stEventCounter", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.5.0", 'u', RsNote::None},
        {"stInbandSignalingFreq", ".1.3.6.1.4.1.2566.127.2.2.1.2.10.6.0", 'u', RsNote::Reboot},
    }},
    {17, "CRSs4200TxGenRad", {
        {"grEn5CarrOffst", ".1.3.6.1.4.1.2566.127.2.2.1.3.3.1.0", 'i', RsNote::None},
        {"grMeTxAud", ".1.3.6.1.4.1.2566.127.2.2.1.3.3.2.0", 'i', RsNote::None},
        {"grExtPwrAmp", ".1.3.6.1.4.1.2566.127.2.2.1.3.3.3.0", 'i', RsNote::Reboot},
        {"grAtrSwMode", ".1.3.6.1.4.1.2566.127.2.2.1.3.3.4.0", 'u', RsNote::Reboot},
    }},
    {18, "CRSs4200TxRadCtrl", {
        {"rcPttTimeout", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.1.0", 'i', RsNote::None},
        {"rcInhbtTx", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.2.0", 'i', RsNote::None},
        {"rcMeModDep", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.3.0", 'i', RsNote::None},
        {"rcTrgTstPtt", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.4.0", 'i', RsNote::None},
        {"rcTrgTstTone", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.5.0", 'i', RsNote::None},
        {"rcTxInd", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.6.0", 'i', RsNote::None},
        {"rcTxPwr", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.7.0", 'i', RsNote::None},
        {"rcTxPwrLvl", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.8.0", 'i', RsNote::None},
        {"rcVswrVal", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.9.0", 's', RsNote::None},
        {"rcVswrLed", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.10.0", 'i', RsNote::None},
        {"rcExtVswrVolt", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.11.0", 's', RsNote::None},
        {"rcTt", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.12.0", 'u', RsNote::None},
        {"rcModGrd", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.13.0", 'u', RsNote::None},
        {"rcTxPwrLvlLow", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.14.0", 'u', RsNote::None},
        {"rcTxPwrLvlNorm", ".1.3.6.1.4.1.2566.127.2.2.1.3.5.15.0", 'u', RsNote::None},
    }},
    {19, "CRSs4200TxFxdFreq", {
        {"ffCarrOffst", ".1.3.6.1.4.1.2566.127.2.2.1.3.6.1.0", 'i', RsNote::None},
    }},
    {20, "CRSs4200TxVoIP", {
        {"voSummMode", ".1.3.6.1.4.1.2566.127.2.2.1.3.7.1.0", 'u', RsNote::Sessions},
        {"voJitterBuffer", ".1.3.6.1.4.1.2566.127.2.2.1.3.7.2.0", 'u', RsNote::Sessions},
    }},
    {21, "CRSs4200TxAudInt", {
        {"aiTxAudAlcAnlg", ".1.3.6.1.4.1.2566.127.2.2.1.3.8.1.0", 'u', RsNote::Reboot},
        {"aiTxPreemph", ".1.3.6.1.4.1.2566.127.2.2.1.3.8.2.0", 'u', RsNote::None},
        {"aiTxMutLdspkr", ".1.3.6.1.4.1.2566.127.2.2.1.3.8.3.0", 'u', RsNote::Reboot},
        {"aiTxAudAlcE1", ".1.3.6.1.4.1.2566.127.2.2.1.3.8.4.0", 'u', RsNote::Reboot},
        {"aiTxAudAlcVoIP", ".1.3.6.1.4.1.2566.127.2.2.1.3.8.5.0", 'u', RsNote::Reboot},
    }},
    {22, "CRSs4200TxRearInt", {
        {"riPttInCfg", ".1.3.6.1.4.1.2566.127.2.2.1.3.9.1.0", 'u', RsNote::Reboot},
        {"riExtVswrLim", ".1.3.6.1.4.1.2566.127.2.2.1.3.9.2.0", 's', RsNote::Reboot},
        {"riExtVswrPol", ".1.3.6.1.4.1.2566.127.2.2.1.3.9.3.0", 'u', RsNote::Reboot},
    }},
};

} // namespace

// Tests the radio setup code from the bottom up: parameter groups built without a radio, then
// groups reading and writing a fake SNMP device, then whole editor dialogs driven through their
// widgets. Qt Test runs the private slots in declaration order and feeds a test from the slot of
// the same name ending in _data. Device tests load a table, start the device, act, and compare its
// set log, which is cleared between steps so that each comparison covers one action. Paths and
// SNMP communities are process-wide settings made in initTestCase(), so a test that changes one
// must put it back.
class TestRadioEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ed137Groups_data();
    void ed137Groups();
    void frameRules();
    void agentAddress_data();
    void agentAddress();
    void modelPatternsAndKinds();

    void rsGroups_data();
    void rsGroups();
    void rsHelpNotes_data();
    void rsHelpNotes();
    void rsUnitGroupsNumbering();
    void rsParameterTables_data();
    void rsParameterTables();
    void deviceGroupWrites();
    void rsSetSession();
    void hyteraWalkedGroups();
    void hyteraSilentRepeater();
    void editorShowsGroups_data();
    void editorShowsGroups();
    void editorSilentRadio();
    void editorRefusedAndReadOnlyEdits();
    void editorAcceptWithoutChanges();
    void editorAcceptStoresChangedFields();
    void hyteraEditorTreeAndLog();
    void rsEditorTreeSessionAndTables();

private:
    // Returns a bool instead of skipping by itself, because QSKIP leaves just the function it
    // stands in: called in this helper, it would return here and the test would go on without a
    // device. Rows must be added to the device before this call.
    bool startDevice(FakeSnmpDevice& device);
    // An editor without a database, connected to the device by its address fields.
    void connectEditor(RadioEditor& editor, const QString& port);

    // Holds the geometry file, the pattern directory and the test database. It is removed together
    // with the test object, so nothing is left behind for the next run.
    QTemporaryDir m_dir;
};

// Runs once before the first test and points the application's global settings into the temporary
// directory. Editors and models read these globals, so they have to be set before any of them is
// constructed.
void TestRadioEditors::initTestCase()
{
    QVERIFY(m_dir.isValid());
    geoConfigFile = m_dir.filePath(QStringLiteral("geometry.ini"));
    patternsDir = m_dir.filePath(QStringLiteral("patterns"));
    // Opening a file for writing does not create missing directories, so without this step
    // modelPatternsAndKinds() could not create its pattern file.
    QVERIFY(QDir().mkpath(patternsDir));
    snmpReadCommunity = QStringLiteral("tuxedo");
    // The empty value is the starting state for the family's write community. deviceGroupWrites()
    // changes it on the way and returns to exactly this value.
    setSnmpWriteCommunity(SnmpDeviceFamily::Ed137Radio, QString());
}

bool TestRadioEditors::startDevice(FakeSnmpDevice& device)
{
    return device.startForTest();
}

// Fills in the address fields and presses the connect button, as a user would. Widgets are found
// by objectName, so these names must stay as they are in the form. The connection attempt runs
// inside the click: callers look at the tree as soon as this returns. The editor need not be
// shown, because the mouse events go straight to the button.
void TestRadioEditors::connectEditor(RadioEditor& editor, const QString& port)
{
    editor.findChild<QLineEdit*>(QStringLiteral("edIPAddress"))->setText(QStringLiteral("127.0.0.1"));
    editor.findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(port);
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btIPAddressCheck")), Qt::LeftButton);
}

// One row per parameter worth checking, not the full list. Column "group" is 0 for common, 1 for
// receiver and 2 for transmitter, "count" is the size of the whole group, and "kind" is what
// gwHelpKind() must return for the help text.
void TestRadioEditors::ed137Groups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("kind");

    QTest::newRow("common 0") << 0 << 8 << 0 << "grRadioType" << "1.1.0" << 1 << true << 2;
    QTest::newRow("common 1") << 0 << 8 << 1 << "grRadioID" << "1.2.0" << 2 << true << 0;
    QTest::newRow("common 2 no prefix") << 0 << 8 << 2 << "ffEnDisSgICh" << "1.3.0" << 1 << false << 0;
    QTest::newRow("common 3 prefix 0") << 0 << 8 << 3 << "ffFreq" << "1.4.0" << 1 << false << 0;
    QTest::newRow("common 4") << 0 << 8 << 4 << "ffChSpc" << "1.5.0" << 1 << false << 2;
    // From here on position and OID arc differ by two instead of one: position 4 has arc 5, but
    // position 6 has arc 8. Code must therefore never compute an OID from the position in this
    // group. The last transmitter row checks the same, with position 2 at arc 4.
    QTest::newRow("common 6 skips 7") << 0 << 8 << 6 << "voSipSessionList" << "1.8.0" << 2 << false << 0;
    QTest::newRow("common 7") << 0 << 8 << 7 << "grWG67Ver" << "1.9.0" << 2 << false << 0;
    QTest::newRow("rx 0") << 1 << 3 << 0 << "ffSqlchThrhCarrier" << "2.1.0" << 0 << false << 0;
    QTest::newRow("rx 2") << 1 << 3 << 2 << "ffSqlch" << "2.3.0" << 1 << false << 2;
    QTest::newRow("tx 0") << 2 << 3 << 0 << "ffCarrOffst" << "3.1.0" << 1 << false << 2;
    QTest::newRow("tx 2 skips 3") << 2 << 3 << 2 << "rcVswrVal" << "3.4.0" << 2 << false << 0;
}

void TestRadioEditors::ed137Groups()
{
    QFETCH(int, group);
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, oid);
    QFETCH(int, type);
    QFETCH(bool, readOnly);
    QFETCH(int, kind);

    // Becomes the QObject parent of the groups, as the parent() check below shows. Locals are
    // destroyed in reverse order, so the setuper goes first and the groups go with this object
    // afterwards.
    QObject parent;
    CED137RadioSetuper setuper(QStringLiteral("127.0.0.1"), &parent);
    // The order must match the numbers in the "group" column.
    CED137Properties* groups[] = {setuper.common, setuper.rx, setuper.tx};
    CED137Properties* g = groups[group];
    QCOMPARE(g->parent(), &parent);
    QCOMPARE(g->count(), count);
    CED137Property* p = g->property(position);
    QVERIFY(p);
    QCOMPARE(p->name(), name);
    QCOMPARE(p->primary()->oid(), ed137 + oid);
    QCOMPARE(p->alternative()->oid(), ed137 + oid);
    // Two separate objects for the same OID. If they were one, a value read into the alternative
    // would overwrite the primary value.
    QVERIFY(p->primary() != p->alternative());
    QCOMPARE(p->primary()->type(), type);
    QCOMPARE(p->isReadOnly(), readOnly);
    QString shown;
    // Besides the kind, the function hands back the text meant for display through the second
    // argument. That text must not be empty and must not begin with the tilde, which would
    // otherwise reach the user.
    QCOMPARE(gwHelpKind(p->help(), &shown), kind);
    QVERIFY(!shown.startsWith(QLatin1Char('~')) && !shown.isEmpty());
    // metaObject() gives the class's own name only if the class has Q_OBJECT; without the macro
    // the name of its nearest base with a meta-object would appear here.
    QCOMPARE(QString::fromLatin1(p->metaObject()->className()), QStringLiteral("CED137Property"));
}

// Checks the bookkeeping of a parameter group without a network: index limits, duplicates, removal
// and ownership. The empty address makes sure that a read which does start fails at once with a
// fixed message.
void TestRadioEditors::frameRules()
{
    CED137common group(QString(), nullptr);
    // Valid positions run from 0 to count() - 1. One step outside on either side has to give null,
    // since callers test the pointer and not the index.
    QVERIFY(!group.property(-1));
    QVERIFY(!group.property(group.count()));
    CED137Property* first = group.property(0);
    // Adding a parameter that the group already holds must change nothing. The count stays at 8; a
    // second entry would also be a second owner of the same object.
    group.addProperty(first);
    QCOMPARE(group.count(), 8);
    // Nothing runs: an empty list succeeds, a read-only write fails, an empty address fails.
    QVERIFY(group.readList({}, false));
    // The parameter at position 0 is read-only, so the write returns false without setting an
    // error text. Checking the empty text here proves that the message compared after readAll()
    // comes from readAll() itself.
    QVERIFY(!group.write(first));
    QVERIFY(group.errorText().isEmpty());
    QVERIFY(!group.readAll());
    QCOMPARE(group.errorText(), QStringLiteral("Empty remote address"));

    // A QPointer turns null when its object is destroyed, so the check after the removal shows
    // that the group deletes the parameter and does not merely drop it from its list.
    QPointer<CED137Property> removed = group.property(1);
    group.removeProperty(removed);
    QVERIFY(removed.isNull());
    QCOMPARE(group.count(), 7);
    // The pointer is null by now. Removing null must be harmless and leave the count at 7.
    group.removeProperty(removed);
    QCOMPARE(group.count(), 7);

    // One object as primary and alternative value is destroyed once (ASan checks).
    auto* shared = new CSNMPValue(ed137 + QStringLiteral("1.1.0"), 1);
    // Brings the count from 7 back to 8. Both value arguments are the same object, so the
    // parameter's destructor has to notice this and delete it once; the deletion happens when the
    // group goes out of scope at the end of the test.
    group.addProperty(new CED137Property(&group, shared, shared, QStringLiteral("x"), QString(), false));
    QCOMPARE(group.count(), 8);
}

// The port is joined to the address with a colon only if something is left of it after trimming.
// The row with two spaces covers a field that looks empty but is not an empty string.
void TestRadioEditors::agentAddress_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("address");
    QTest::newRow("port") << "10.0.0.1" << "1161" << "10.0.0.1:1161";
    QTest::newRow("empty port") << "10.0.0.1" << "" << "10.0.0.1";
    QTest::newRow("blank port") << "10.0.0.1" << "  " << "10.0.0.1";
}

void TestRadioEditors::agentAddress()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, address);
    // The function is static, so the address rule is tested without building an editor or starting
    // a connection.
    QCOMPARE(ED137RadioEditor::agentAddress(ip, port), address);
}

namespace {

// Answers every text with its context in front, so a test sees which context asked.
class FamilyTranslator : public QTranslator
{
public:
    // A QTranslator that has loaded no file reports itself empty, and installTranslator() then
    // returns false. Without this override the QVERIFY around each installation would fail.
    bool isEmpty() const override { return false; }
    // tr("Параметр") called in HyteraConfigModel comes back as "HyteraConfigModel:Параметр". A
    // text that is translated in a base class's context would carry the base class's name instead,
    // and the comparison would show it. The source is decoded as UTF-8 because the texts are
    // Cyrillic.
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return QString::fromLatin1(context) + QLatin1Char(':') + QString::fromUtf8(source);
    }
};

} // namespace

// Checks three things the model does to values on display: naming a byte pattern after its file,
// translating headers and the percentage word in the family's context, and replacing numbers by
// words taken from the help text.
void TestRadioEditors::modelPatternsAndKinds()
{
    QFile file(patternsDir + QStringLiteral("/alarm.pattern"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes the two raw bytes 0A and FF, not the four letters. The model later matches them
    // against the hexadecimal text of a value.
    file.write(QByteArray::fromHex("0aff"));
    // Closing flushes QFile's buffer, so the bytes are on disk before the model is created and
    // looks for patterns.
    file.close();
    ED137RadioConfigModel model;
    // The two bytes, written as hexadecimal pairs separated by a blank, match the file whatever
    // blanks surround them, and the answer is the file name without its ending. Without the blank
    // between the pairs there is no match, and the text comes back unchanged.
    QCOMPARE(model.patternName(QStringLiteral(" 0A FF ")), QStringLiteral("alarm"));
    QCOMPARE(model.patternName(QStringLiteral("0AFF")), QStringLiteral("0AFF"));
    QCOMPARE(QString::fromLatin1(model.metaObject()->className()), QStringLiteral("ED137RadioConfigModel"));
    // The directory is shared by the whole run, so the pattern is taken away again; otherwise a
    // later model could show "alarm" in place of a value.
    QFile::remove(file.fileName());

    // Headers and the percentage word are translated in each family model's own context.
    {
        FamilyTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        HyteraConfigModel hytera;
        QCOMPARE(hytera.headerData(0, Qt::Horizontal).toString(), QStringLiteral("HyteraConfigModel:Параметр"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("ED137RadioConfigModel:Значение"));
        // The model shows a value as a percentage when its help holds the percentage word, and it
        // looks for that word as translated in its own context. That is why the prefix is part of
        // the help text set below. The raw value counts tenths of a percent: 125 becomes 12.5 and
        // is shown with two decimals as "12.50%".
        auto* percent = new QStandardItem(QStringLiteral("125"));
        percent->setData(QStringLiteral("Level in HyteraConfigModel:процент"), NorgGwConfigModel::HelpRole);
        // The item needs a place in the model before index() is valid. The model also takes over
        // ownership of both items.
        hytera.appendRow({new QStandardItem(QStringLiteral("level")), percent});
        QCOMPARE(percent->index().data().toString(), QStringLiteral("12.50%"));
        // Ends the prefixing before the checks below, which compare plain words such as "Tx".
        QCoreApplication::removeTranslator(&translator);
    }

    // Takes the help of a real parameter, grRadioType, so that the value words below are the ones
    // the ED-137 group actually carries.
    CED137common group(QString(), nullptr);
    QString shown;
    QCOMPARE(gwHelpKind(group.property(0)->help(), &shown), 2);
    auto* value = new QStandardItem();
    // The display rule needs both roles: the kind says that numbers stand for words, and the help
    // holds the list of words. The help is set to the text returned by gwHelpKind(), not to the
    // raw one.
    value->setData(2, NorgGwConfigModel::KindRole);
    value->setData(shown, NorgGwConfigModel::HelpRole);
    model.appendRow({new QStandardItem(QStringLiteral("grRadioType")), value});
    const QModelIndex index = value->index();
    // Three cases for a value with words: 2 is in the list and becomes "Tx", 7 is not and stays as
    // it is, and a text that is no number at all is displayed as 0.
    for (const auto& [edit, display] : {std::pair<QString, QString>{"2", "Tx"}, {"7", "7"},
                                        {"<не поддерживается>", "0"}}) {
        // QStandardItem stores the edit and the display text as one value, so a differing display
        // text can come only from the model's own data(). The raw value stays in the item and is
        // what an edit starts from.
        value->setData(edit, Qt::EditRole);
        QCOMPARE(model.data(index, Qt::DisplayRole).toString(), display);
    }
}

// Three kinds of rows: parameter -1 checks the group alone; a parameter with a name is compared
// with its full OID; a parameter without a name is checked against an OID prefix. "count" is
// always the size of the whole group.
void TestRadioEditors::rsGroups_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("kind");

    const QString co = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.1.");
    const QString rx = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.2.");
    const QString tx = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.3.");
    QTest::newRow("main/standby") << 0 << "CRSs4200CoMainStby" << "Main/Standby - s4200CoMainStby" << 3 << 2
                                  << "msType" << co + "1.3.0" << 2;
    QTest::newRow("event list") << 1 << "CRSs4200CoEvLstCmds" << "Event List - s4200CoEvLstCmds" << 4 << 0
                                << "evClearEvLst" << co + "2.1.0" << 2;
    QTest::newRow("general radio") << 2 << "CRSs4200CoGenRad" << "General Radio - s4200CoGenRad" << 26 << 6
                                   << "grRtc" << co + "3.7.0" << 0;
    QTest::newRow("session control") << 3 << "CRSs4200CoSessCtrl" << "Session Control - s4200CoSessCtrl" << 4
                                     << 3 << "scReqSess" << co + "4.3.0" << 2;
    QTest::newRow("options") << 7 << "CRSs4200CoOpt" << "Option Handling - s4200CoOpt" << 2 << 0 << QString()
                             << QString() << 0;
    QTest::newRow("voice recorder") << 10 << "CRSs4200CoVoiceRec" << "Voice Recorder - s4200CoVoiceRec" << 5 << -1
                                    << QString() << QString() << 0;
    // Cuts off the trailing dot, which leaves the receiver branch itself as the prefix. The
    // transmitter row below does the same with its branch.
    QTest::newRow("rx general") << 11 << "CRSs4200RxGenRad" << "Rx General Radio - s4200RxGenRad" << 3 << 0
                                << QString() << rx.left(rx.size() - 1) << 0;
    QTest::newRow("rx std") << 16 << "CRSs4200RxSimTra" << "Rx Simultaneous Transmission Detection - s4200RxSimTra"
                            << 6 << -1 << QString() << QString() << 0;
    QTest::newRow("tx radio control") << 18 << "CRSs4200TxRadCtrl" << "Tx Radio Control - s4200TxRadCtrl" << 15
                                      << 0 << QString() << tx.left(tx.size() - 1) << 0;
    QTest::newRow("tx rear") << 22 << "CRSs4200TxRearInt" << "Tx Rear Interface - s4200TxRearInt" << 3 << -1
                             << QString() << QString() << 0;
}

void TestRadioEditors::rsGroups()
{
    QFETCH(int, position);
    QFETCH(QString, className);
    QFETCH(QString, label);
    QFETCH(int, count);
    QFETCH(int, parameter);
    QFETCH(QString, name);
    QFETCH(QString, oid);
    QFETCH(int, kind);

    QObject parent;
    CRSStationSetuper setuper(QStringLiteral("127.0.0.1"), &parent);
    // GroupCount is one past the last valid position, so asking for it must give null and not read
    // beyond the end.
    QVERIFY(!setuper.group(CRSStationSetuper::GroupCount));
    CRSProperties* group = setuper.group(position);
    QVERIFY(group);
    QCOMPARE(group->parent(), &parent);
    QCOMPARE(QString::fromLatin1(group->metaObject()->className()), className);
    QCOMPARE(QString::fromLatin1(CRSStationSetuper::groupLabel(position)), label);
    QCOMPARE(group->count(), count);
    // Rows with -1 are done after the label and the count. The check has to come before
    // property(parameter), whose result is used below without a test for null.
    if (parameter < 0)
        return;
    CRSProperty* p = group->property(parameter);
    if (!name.isEmpty())
        QCOMPARE(p->name(), name);
    // A prefix alone: every parameter of the group lies below the group's branch.
    if (name.isEmpty())
        QVERIFY2(p->primary()->oid().startsWith(oid), qPrintable(p->primary()->oid()));
    else
        QCOMPARE(p->primary()->oid(), oid);
    QCOMPARE(gwHelpKind(p->help()), kind);
    // Among the rows here msType alone is read-only. Comparing instead of testing for true also
    // checks that the other rows are writable.
    QCOMPARE(p->isReadOnly(), name == QLatin1String("msType"));
}

// The notes are compared letter by letter, so the wording here must equal the help text exactly.
// "whole" means that the note is the entire help text; an empty note means that none may occur.
void TestRadioEditors::rsHelpNotes_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("whole");
    const QString reboot = QStringLiteral("Note: After setting of this parameter a reboot is required to activate the changes.");
    const QString restart = QStringLiteral("Note: The change of the parameter is aplied after restart of the radio.");
    const QString sip = QStringLiteral("Note: The setting of this parameter will end all active SIP sessions");
    QTest::newRow("common reboot") << 2 << "grSNMPCommStrg" << reboot << false;
    QTest::newRow("common restart") << 2 << "grEnDisDhcp" << restart << false;
    QTest::newRow("common sessions") << 2 << "grDNS" << sip << false;
    QTest::newRow("fixed frequency reboot") << 5 << "ffLocMode" << reboot << false;
    // Here the sentence closes with a full stop, while in the grDNS row above it does not. The
    // check looks at the end of the text, so the two forms are not interchangeable.
    QTest::newRow("tx sessions") << 20 << "voSummMode" << sip + QLatin1Char('.') << false;
    QTest::newRow("no note") << 2 << "grRtc" << QString() << false;
    // The VoIP group's placeholder object carries the radio maker's own words, nothing else.
    QTest::newRow("placeholder") << 8 << "voNoVar_1" << "Fictitious variable for end-to-end numbering" << true;
}

// The radio's own notes close the help texts they belong to, on a line of their own; a text
// without a note is the radio maker's description as it stands.
void TestRadioEditors::rsHelpNotes()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(bool, whole);
    QObject parent;
    CRSStationSetuper setuper(QStringLiteral("127.0.0.1"), &parent);
    CRSProperties* group = setuper.group(position);
    QVERIFY(group);
    // Searches by name because these rows give no position. The loop condition stops at the first
    // hit, and a name that is not in the group leaves the pointer null and fails the QVERIFY
    // below.
    CRSProperty* property = nullptr;
    for (int i = 0; i < group->count() && !property; ++i)
        if (group->property(i)->name() == name)
            property = group->property(i);
    QVERIFY(property);
    // The order of the cases matters: the placeholder's text is compared as a whole before the
    // other two rules apply. In the last case the line feed belongs to the expected ending, so a
    // note that merely follows on the same line fails.
    if (whole)
        QCOMPARE(property->help(), note);
    else if (note.isEmpty())
        QVERIFY2(!property->help().contains(QStringLiteral("Note:")), qPrintable(property->help()));
    else
        QVERIFY2(property->help().endsWith(QLatin1Char('\n') + note), qPrintable(property->help()));
}

// The receiver's and the transmitter's groups number their parameters from 1 in creation order
// under unit arc, group arc and instance 0, each variable once; every one is writable and plain.
void TestRadioEditors::rsUnitGroupsNumbering()
{
    // "arc" combines the unit and the group: "2.3" is unit 2, the receiver, and its group 3. The
    // group arcs have gaps, so they cannot be derived from the position and are listed.
    struct Unit
    {
        int position;
        const char* arc;
        int count;
    };
    const Unit units[] = {{11, "2.3", 3},  {12, "2.5", 1},  {13, "2.6", 6}, {14, "2.8", 5},
                          {15, "2.9", 2},  {16, "2.10", 6}, {17, "3.3", 4}, {18, "3.5", 15},
                          {19, "3.6", 1},  {20, "3.7", 2},  {21, "3.8", 5}, {22, "3.9", 3}};
    QObject parent;
    CRSStationSetuper setuper(QStringLiteral("127.0.0.1"), &parent);
    // Declared outside the loop over the groups so that it finds an OID used twice in different
    // groups as well as within one.
    QSet<QString> oids;
    for (const Unit& unit : units) {
        CRSProperties* group = setuper.group(unit.position);
        QVERIFY(group);
        QCOMPARE(group->count(), unit.count);
        for (int i = 0; i < group->count(); ++i) {
            const CRSProperty* p = group->property(i);
            // For arc "2.6" and i = 0 this gives the branch followed by 2.6.1.0. The parameter
            // number is i + 1 because the loop counts from 0 and the radio's variables from 1.
            const QString oid = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.%1.%2.0").arg(QLatin1String(unit.arc)).arg(i + 1);
            QCOMPARE(p->primary()->oid(), oid);
            QCOMPARE(p->alternative()->oid(), oid);
            QCOMPARE(p->alternative()->type(), p->primary()->type());
            // The three value types are 0 for integer, 1 for gauge and 2 for string. Anything
            // outside means that a parameter was created without a proper type letter.
            QVERIFY2(p->primary()->type() >= 0 && p->primary()->type() <= 2, qPrintable(p->name()));
            QVERIFY2(!p->isReadOnly(), qPrintable(p->name()));
            QCOMPARE(gwHelpKind(p->help()), 0);
            // Has to be asked before the insert, as QSet silently ignores a value that it already
            // holds.
            QVERIFY2(!oids.contains(oid), qPrintable(oid));
            oids.insert(oid);
        }
    }
    // The sum of the counts above: 27 parameters of the transmitter side and the receiver's 23
    // would give 50, so check the sum by groups: 3+1+6+5+2+6 = 23 and 4+15+1+2+5+3 = 30, together
    // 53. A group added to the list changes this number.
    QCOMPARE(oids.size(), 53);
}

// Flattens the nested table into one test row per parameter, so a wrong parameter is reported by
// itself and does not hide the ones after it. The group's class name and size are repeated in
// every row.
void TestRadioEditors::rsParameterTables_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("note");
    for (const RsGroupTable& group : rsGroupTables) {
        const int count = int(group.parameters.size());
        for (int i = 0; i < count; ++i) {
            const RsParameterRow& row = group.parameters[size_t(i)];
            // The place of the letter in "ius" is the type number of the value object, so 'u'
            // gives 1. The order of these three letters must follow those numbers.
            const int type = QByteArrayLiteral("ius").indexOf(row.type);
            // The tag consists of group, index and name, for example "CRSs4200CoRadCtrl 0
            // rcMeDcVolt". The name alone would be a poor tag, since a failure should also tell
            // which group it belongs to.
            QTest::addRow("%s %d %s", group.className, i, row.name)
                << group.position << QString::fromLatin1(group.className) << count << i
                << QString::fromLatin1(row.name) << QString::fromLatin1(row.oid) << type << int(row.note);
        }
    }
}

// Each parameter at its position: name, OID and type on both values, writable, and the radio's
// closing note on exactly the help texts that carry one.
void TestRadioEditors::rsParameterTables()
{
    QFETCH(int, position);
    QFETCH(QString, className);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, oid);
    QFETCH(int, type);
    QFETCH(int, note);
    const QString reboot = QStringLiteral("Note: After setting of this parameter a reboot is required to activate the changes.");
    const QString sessions = QStringLiteral("Note: The setting of this parameter will end all active SIP sessions.");

    QObject parent;
    CRSStationSetuper setuper(QStringLiteral("127.0.0.1"), &parent);
    CRSProperties* group = setuper.group(position);
    QVERIFY(group);
    QCOMPARE(QString::fromLatin1(group->metaObject()->className()), className);
    QCOMPARE(group->count(), count);
    const CRSProperty* p = group->property(index);
    QVERIFY(p);
    QCOMPARE(p->name(), name);
    QCOMPARE(p->primary()->oid(), oid);
    QCOMPARE(p->alternative()->oid(), oid);
    QCOMPARE(p->primary()->type(), type);
    QCOMPARE(p->alternative()->type(), type);
    QVERIFY(!p->isReadOnly());
    QCOMPARE(gwHelpKind(p->help()), 0);
    const QString help = p->help();
    // Both notes are looked for at the end, after a line feed. A parameter that has the other note
    // fails as well, because the two texts differ.
    switch (RsNote(note)) {
    case RsNote::Reboot:
        QVERIFY2(help.endsWith(QLatin1Char('\n') + reboot), qPrintable(help));
        break;
    case RsNote::Sessions:
        QVERIFY2(help.endsWith(QLatin1Char('\n') + sessions), qPrintable(help));
        break;
    case RsNote::None:
        QVERIFY2(!help.contains(QStringLiteral("Note:")), qPrintable(help));
        break;
    }
}

// A session request consists of up to two sets: the mode first, then the ping timeout if one other
// than 0 is given. The test checks the exact order and values in the device's log.
void TestRadioEditors::rsSetSession()
{
    const QString request = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.1.4.3.0");
    const QString timeout = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.1.4.1.0");
    FakeSnmpDevice device;
    // The device holds two of the group's four parameters, and readAll() below must still succeed:
    // an object that the radio does not have is no failure of the whole read.
    device.addRow(request, QStringLiteral("gauge"), QStringLiteral("0"));
    device.addRow(timeout, QStringLiteral("gauge"), QStringLiteral("30"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    {
        CRSStationSetuper setuper(device.address(), nullptr);
        // A value read earlier is replaced by the requested number.
        CRSProperties* control = setuper.group(3);
        // Reads the group first so that the timeout's value object holds "30". If the session call
        // sent the stored value instead of its argument, the log would show 30 and not 10.
        QVERIFY2(control->readAll(), qPrintable(control->errorText()));
        QCOMPARE(control->property(0)->primary()->value(), QStringLiteral("30"));
        // A result of zero goes together with sets that reached the radio, so do not read it as
        // "failed".
        QVERIFY(!setuper.RSSetSession(0, 10));
        QCOMPARE(device.setLog(), (QStringList{QStringLiteral("SET %1 gauge 0").arg(request),
                                               QStringLiteral("SET %1 gauge 10").arg(timeout)}));
        // Each step starts from an empty log, so the comparisons that follow contain nothing from
        // the step before.
        device.clearSetLog();
        // Without a timeout, and likewise with 0, the mode alone is sent. Two calls therefore
        // leave two lines, both for the request object, and the radio keeps the timeout it has.
        QVERIFY(!setuper.RSSetSession(2));
        QVERIFY(!setuper.RSSetSession(2, 0));
        QCOMPARE(device.setLog(), (QStringList{QStringLiteral("SET %1 gauge 2").arg(request),
                                               QStringLiteral("SET %1 gauge 2").arg(request)}));
        device.clearSetLog();
        // The slot form with the mode alone, as the meta-object offers it.
        QVERIFY(QMetaObject::invokeMethod(&setuper, "RSSetSession", Q_ARG(int, 2)));
        // One line proves that the call by name reached the radio, and that the omitted timeout
        // counts as none here too.
        QCOMPARE(device.setLog().size(), 1);
        device.clearSetLog();
    }
    // Destroying the setuper releases nothing.
    QVERIFY(device.setLog().isEmpty());
}

// The repeater's channel and log groups are not fixed lists: they are filled from what the device
// holds when the setuper is created. The test checks the order that results from this, then
// reading and writing.
void TestRadioEditors::hyteraWalkedGroups()
{
    const QString hyt = QStringLiteral(".1.3.6.1.4.1.40297.1.2.");
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("hytera.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    QObject parent;
    // The tables are walked during construction, as the counts checked right after it show. The
    // device must therefore be running before this line.
    CHyteraSetuper setuper(device.address(), &parent);
    QCOMPARE(setuper.realTimeInfo->count(), 1);
    QCOMPARE(setuper.control->count(), 4);
    QCOMPARE(setuper.systemInfo->count(), 2);

    // Channels: 16 digital receive rows, 16 digital transmit rows, then 4 and 4 analog rows.
    CHYTrptConfiguration* config = setuper.configuration;
    // 16 + 16 + 4 + 4 = 40. Digital transmit rows start at position 16, analog receive rows at 32
    // and analog transmit rows at 36, which is where the checks below look.
    QCOMPARE(config->count(), 40);
    QCOMPARE(config->property(0)->name(), QStringLiteral("digitalReceiveFrequency.1"));
    QCOMPARE(config->property(15)->name(), QStringLiteral("digitalReceiveFrequency.16"));
    QCOMPARE(config->property(15)->primary()->oid(), hyt + QStringLiteral("5.2.1.1.4.16"));
    QCOMPARE(config->property(16)->name(), QStringLiteral("digitalTransmitFrequency.1"));
    QCOMPARE(config->property(36)->name(), QStringLiteral("analogTransmitFrequency.1"));
    QCOMPARE(config->property(36)->primary()->oid(), hyt + QStringLiteral("5.3.1.1.11.1"));
    QVERIFY2(config->readAll(), qPrintable(config->errorText()));
    QCOMPARE(config->property(0)->primary()->value(), QStringLiteral("150012500"));

    // The alarm log of 100 records: 300 rows named by their full OIDs, column after column.
    CHYTrptLog* log = setuper.log;
    // Three columns of 100 records each. A position is (column - 2) * 100 + record - 1: column 3,
    // record 1 is at 100, and column 4, record 100 is at 299.
    QCOMPARE(log->count(), 300);
    QCOMPARE(log->property(0)->name(), hyt + QStringLiteral("3.1.1.2.1"));
    QCOMPARE(log->property(100)->name(), hyt + QStringLiteral("3.1.1.3.1"));
    QCOMPARE(log->property(299)->name(), hyt + QStringLiteral("3.1.1.4.100"));
    QVERIFY2(log->readAll(), qPrintable(log->errorText()));
    QCOMPARE(log->property(299)->primary()->value(), QStringLiteral("6000"));
    // Walking and reading the tables must not write anything to the repeater.
    QVERIFY(device.setLog().isEmpty());

    // SNMPv1 writes of every control parameter, the trap address with the letter "a".
    QVERIFY2(setuper.control->readAll(), qPrintable(setuper.control->errorText()));
    QCOMPARE(setuper.control->property(3)->primary()->value(), QStringLiteral("192.168.10.2"));
    // Changes one value after a read of the whole group, so writeAll() sends the repeater's own
    // values back for the other three parameters and the new address for this one.
    setuper.control->property(3)->primary()->setValue(QStringLiteral("10.0.0.9"), false);
    QVERIFY2(setuper.control->writeAll(), qPrintable(setuper.control->errorText()));
    QStringList log4 = device.setLog();
    // Sorting takes the order in which the group writes its parameters out of the comparison. The
    // expected lines are listed in sorted order.
    log4.sort();
    QCOMPARE(log4, (QStringList{QStringLiteral("SET %1 integer 0").arg(hyt + QStringLiteral("2.1.0")),
                                QStringLiteral("SET %1 integer 5").arg(hyt + QStringLiteral("2.2.0")),
                                QStringLiteral("SET %1 integer 2").arg(hyt + QStringLiteral("2.5.0")),
                                QStringLiteral("SET %1 ipaddress 10.0.0.9").arg(hyt + QStringLiteral("2.8.0"))}));
}

// With a repeater that does not answer, the walked groups stay empty while the fixed control group
// still has its 4 parameters. Code using the setuper must cope with a count of 0.
void TestRadioEditors::hyteraSilentRepeater()
{
    // Declared before the setuper, so the port stays bound until the setuper is gone.
    DeadPort dead;
    CHyteraSetuper setuper(QStringLiteral("127.0.0.1:") + dead.port(), nullptr);
    QCOMPARE(setuper.configuration->count(), 0);
    QCOMPARE(setuper.log->count(), 0);
    QCOMPARE(setuper.control->count(), 4);
    // A failed read must not leave a value behind, neither an old one nor the text of an error;
    // the alternative value, into which this read goes, stays empty.
    QVERIFY(!setuper.systemInfo->read(setuper.systemInfo->property(0), true));
    QVERIFY(setuper.systemInfo->property(0)->alternative()->value().isEmpty());
}

// Checks the ED-137 common group against a device: what a group read fills, which parameters a
// group write leaves out, and which community a write uses.
void TestRadioEditors::deviceGroupWrites()
{
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("ed137.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    CED137common group(device.address(), nullptr);
    QVERIFY2(group.readAll(), qPrintable(group.errorText()));
    QCOMPARE(group.property(0)->primary()->value(), QStringLiteral("3"));
    QCOMPARE(group.property(5)->primary()->value(), QStringLiteral("GO"));
    // readAll() fills the primary values and leaves the alternative ones untouched.
    QVERIFY(group.property(0)->alternative()->value().isEmpty());
    // The read-only grRadioType and grRadioID stay out of a group write.
    QVERIFY2(group.writeAll(), qPrintable(group.errorText()));
    const QStringList log = device.setLog();
    // Eight parameters less the two read-only ones. The loop then makes sure that it is really
    // those two which are missing.
    QCOMPARE(log.size(), 6);
    for (const QString& line : log)
        QVERIFY2(!line.contains(ed137 + QStringLiteral("1.1.0")) && !line.contains(ed137 + QStringLiteral("1.2.0")),
                 qPrintable(line));
    // Radio writes go with the ED-137 family's community, whatever another family is set to.
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QStringLiteral("harvest"));
    device.clearSetLog();
    // Position 2, ffEnDisSgICh, is the first writable parameter of the group.
    QVERIFY2(group.write(group.property(2)), qPrintable(group.errorText()));
    QCOMPARE(device.setLog().size(), 1);
    setSnmpWriteCommunity(SnmpDeviceFamily::Ed137Radio, QStringLiteral("wrong"));
    // With a community that the device does not accept, the write has to report failure. This also
    // shows that the step before did use this family's setting.
    QVERIFY(!group.write(group.property(2)));
    // The communities are process-wide, so both go back to empty; a later test that writes to an
    // ED-137 radio would otherwise fail with the wrong one.
    setSnmpWriteCommunity(SnmpDeviceFamily::Ed137Radio, QString());
    setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QString());
    // Still the one line from the accepted write: the rejected one never got as far as the
    // device's values.
    QCOMPARE(device.setLog().size(), 1);
}

// The element type decides which groups the tree shows: 111 has the receiver, 112 the transmitter
// and 113 both. The common group comes first for each of them.
void TestRadioEditors::editorShowsGroups_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("111") << 111 << QStringList{"Common - Common", "Receiver - Rx"};
    QTest::newRow("112") << 112 << QStringList{"Common - Common", "Transmitter - Tx"};
    QTest::newRow("113") << 113 << QStringList{"Common - Common", "Receiver - Rx", "Transmitter - Tx"};
}

// Connects an editor without a database to the device and checks the tree, a nested second
// connection, one edit and the reading on expansion.
void TestRadioEditors::editorShowsGroups()
{
    QFETCH(int, type);
    QFETCH(QStringList, groups);
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("ed137.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // The arguments are the element's id, the database, here none, and the element type. Without a
    // database the address has to come from the input fields, which connectEditor() fills in.
    ED137RadioEditor editor(7, nullptr, quint16(type));
    QCOMPARE(editor.property("hostid").toUInt(), 7u);
    connectEditor(editor, QString::number(device.port()));
    // The root shows the address alone; the port is not part of it.
    QCOMPARE(editor.rootItem()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(childTexts(editor.rootItem()), groups);
    auto* tree = editor.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(tree->isEnabled());
    QStandardItem* common = groupRow(editor, groups.first());
    QCOMPARE(common->rowCount(), 8);
    // The item keeps the number as read from the radio, and the model turns it into a word for
    // display: 3 is shown as "TRX". A test of the raw value must use the item, a test of the shown
    // text the model.
    QCOMPARE(common->child(0, 1)->text(), QStringLiteral("3"));
    QCOMPARE(editor.model()->data(common->child(0, 1)->index()).toString(), QStringLiteral("TRX"));
    QCOMPARE(common->child(7, 1)->text(), QStringLiteral("ED-137B"));
    // Connecting and building the tree fills many items. None of these changes may be taken for an
    // edit by the user and sent to the radio.
    QVERIFY(device.setLog().isEmpty());

    // A second connection started from the events that the first lets through: the groups are
    // built once, by the newer attempt, and not again by the older one under the newer root.
    auto* connectButton = editor.findChild<QPushButton*>(QStringLiteral("btIPAddressCheck"));
    // The zero timer cannot fire until the click below lets events through, so the second
    // connection starts inside the first and finishes before it. Naming the button as context
    // cancels the call if the button is gone.
    QTimer::singleShot(0, connectButton, [connectButton] { connectButton->click(); });
    connectButton->click();
    QCOMPARE(editor.rootItem()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(childTexts(editor.rootItem()), groups);
    QVERIFY(tree->isEnabled());
    // The row is looked up again because the reconnection replaced the tree. Eight rows and not
    // sixteen show that the outer attempt did not add its own after the inner one.
    QCOMPARE(groupRow(editor, groups.first())->rowCount(), 8);

    // A transmitter has no receiver group, so the edit below does not apply to type 112.
    if (type == 112)
        return;
    // One edit of a receiver value: one set with exactly that value.
    QStandardItem* rx = groupRow(editor, QStringLiteral("Receiver - Rx"));
    QCOMPARE(rx->child(0, 1)->text(), QStringLiteral("-95"));
    QVERIFY(rx->child(0, 1)->isEditable());
    // Setting the text through the model takes the same path as an edit in the view: the change of
    // the item triggers the write. The value is signed and goes out as an integer.
    editor.model()->setData(rx->child(0, 1)->index(), QStringLiteral("-90"), Qt::EditRole);
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET ") + ed137 + QStringLiteral("2.1.0 integer -90")});
    // Collapsing and expanding reads the group again.
    tree->collapse(rx->index());
    tree->expand(rx->index());
    // The value now comes from the device, which shows that it stored -90. The log still has one
    // line, so filling the rows again on expansion is not treated as an edit.
    QCOMPARE(rx->child(0, 1)->text(), QStringLiteral("-90"));
    QCOMPARE(device.setLog().size(), 1);
}

// A radio that does not answer leaves a message in the root item, no groups and a disabled tree,
// all within a bounded time.
void TestRadioEditors::editorSilentRadio()
{
    DeadPort dead;
    ED137RadioEditor editor(7, nullptr, 113);
    QElapsedTimer timer;
    // Started before the connection so that the limit below covers the entire attempt, including
    // any repeated requests.
    timer.start();
    connectEditor(editor, dead.port());
    QCOMPARE(editor.rootItem()->text(), QStringLiteral("Шлюз по адресу 127.0.0.1 недоступен!"));
    QCOMPARE(editor.rootItem()->rowCount(), 0);
    QVERIFY(!editor.findChild<QTreeView*>(QStringLiteral("treeView"))->isEnabled());
    // Guards against timeouts adding up, for example one per group. The limit of 10 seconds is
    // scaled for slow machines.
    QVERIFY(timer.elapsed() < TestSupport::ScaledMs(10000));

    // The connection texts come from the member's own translation context.
    FamilyTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btIPAddressCheck")), Qt::LeftButton);
    // The root item keeps the text that it was given during the click, so the translator can be
    // removed before the comparison.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(editor.rootItem()->text(), QStringLiteral("ED137RadioEditor:Шлюз по адресу 127.0.0.1 недоступен!"));

    // The family's slots in their order; the hidden apply button has none of its own.
    QStringList names;
    const QMetaObject* meta = editor.metaObject();
    // Starting after QDialog's own methods leaves out what every dialog has. Signals such as
    // configChanged are skipped by the method type. What remains lists base class slots before
    // derived ones, so renaming, adding or moving a slot fails the comparison.
    for (int i = QDialog::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot)
            names << QString::fromLatin1(meta->method(i).name());
    QCOMPARE(names, (QStringList{"setSession", "intAccept", "intStartupTimer", "mainTabs_currentChanged",
                                 "IPAddress_editingFinished", "on_btIPAddressCheck_clicked", "setupMode_toggled",
                                 "on_treeView_expanded", "treeView_itemChanged", "setupVersion_toggled",
                                 "on_tabs_currentChanged", "on_pushButton_clicked", "ReceiveSelectedItem"}));
}

// Two edits that do not take effect: one refused by the radio, one stopped in the editor because
// the parameter is read-only. In both cases the row must end up showing the radio's value, and the
// status line must name the parameter.
void TestRadioEditors::editorRefusedAndReadOnlyEdits()
{
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("ed137.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    ED137RadioEditor editor(7, nullptr, 112);
    connectEditor(editor, QString::number(device.port()));
    auto* status = editor.findChild<QLabel*>(QStringLiteral("lStatus"));
    QStandardItem* tx = groupRow(editor, QStringLiteral("Transmitter - Tx"));
    QVERIFY(tx);
    // The radio refuses ffTxPwrLvl: the failure is shown and the row shows the radio's value.
    QStandardItem* power = tx->child(1, 1);
    QCOMPARE(power->text(), QStringLiteral("40"));
    editor.model()->setData(power->index(), QStringLiteral("45"), Qt::EditRole);
    // Exactly one line, although the row has been set back to 40 by now. Putting the old value
    // back changes the item again, and that change must not start another write.
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("REFUSED ") + ed137 + QStringLiteral("3.2.0 gauge 45")});
    QCOMPARE(power->text(), QStringLiteral("40"));
    QVERIFY(status->text().contains(QStringLiteral("ffTxPwrLvl")));

    // The read-only grRadioType: nothing is sent and the row shows the radio's value again.
    device.clearSetLog();
    QStandardItem* radioType = groupRow(editor, QStringLiteral("Common - Common"))->child(0, 1);
    // Goes through the model and not the view, so the attempt reaches the editor even if the view
    // would not open an input field for this row.
    editor.model()->setData(radioType->index(), 1, Qt::EditRole);
    QVERIFY(device.setLog().isEmpty());
    QCOMPARE(radioType->text(), QStringLiteral("3"));
    QVERIFY(status->text().contains(QStringLiteral("grRadioType")));
}

void TestRadioEditors::editorAcceptWithoutChanges()
{
    // Nothing changed: nothing to store (no database at all here) and the dialog accepts.
    ED137RadioEditor editor(9, nullptr, 111);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy accepted(&editor, &QDialog::accepted);
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // Accepting a dialog hides it, so a visible window would mean that the button did something
    // other than accept.
    QVERIFY(!editor.isVisible());
}

// Follows the OK button through a real database: a stored change, a duplicate address, a forbidden
// character and a refused commit. The cases build on each other, as each one expects the database
// as the previous one left it.
void TestRadioEditors::editorAcceptStoresChangedFields()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("ed137.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    const QString file = m_dir.filePath(QStringLiteral("radioeditors.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    using CguiDbTest::value;
    const int radio = value(db, "select host_id from add_sys_element('127.0.0.1', 111, 'Radio A')").toInt();
    QVERIFY(value(db, "select host_id from add_sys_element('10.1.1.50', 1, 'Desk')").toInt() > 0);
    QVERIFY(radio > 0);
    QString dbError;
    // Stores the fake device's port and a full set of credentials. The editor connects with this
    // port, and the later checks look for the credentials that a change of port must not lose.
    QVERIFY2(db.dbExecuteInTransaction("execute procedure snmp_set_comunity(?, ?, 'secret', 'pw', 'SHA', 'authPriv', "
                                       "'ctx', 'AES', 'user', 'privpw')",
                                       QVariantList{radio, device.port()}, dbError),
             qPrintable(dbError));
    // Joins four fields into one text, so a single comparison covers them. In SQL a null in any of
    // them makes the whole text null, which means that a lost field fails the check too.
    const QString stored = "select port || ' ' || comunity || ' ' || v3user_name || ' ' || v3priv_passwd "
                           "from tb_snmp_comunity where se_id=?";

    // OK clicked on the shown editor; the text of the message box it raises, closed at once.
    auto acceptShowingBox = [](RadioEditor& editor) {
        editor.show();
        QString shown;
        // Has to be set up before the click: a message box runs its own event loop, and the click
        // does not return until the box is closed.
        CguiDbTest::onModal(&editor, [&shown](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                shown = box->text();
            // Closes whatever modal window appears, even one that is not a message box. The test
            // then fails on an empty text instead of hanging.
            modal->close();
        });
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
        return shown;
    };
    {
        // The element's own address and port reach the radio; a new port keeps the credentials.
        ED137RadioEditor editor(radio, &db, 111);
        // No connectEditor() here: the editor takes address and port from the database and
        // connects while it is constructed.
        QCOMPARE(editor.rootItem()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(editor.findChild<QPlainTextEdit*>(QStringLiteral("edDescription"))->toPlainText(),
                 QStringLiteral("Radio A"));
        editor.findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(QStringLiteral("2161"));
        editor.show();
        // A plain click, because no message box is expected when storing succeeds. After it the
        // stored port is 2161, which is the value that the following cases must find unchanged.
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QCOMPARE(value(db, stored, {radio}).toString(), QStringLiteral("2161 secret user privpw"));
    }
    {
        // A duplicate address: the wrapper's message, the dialog stays, nothing later is stored.
        ED137RadioEditor editor(radio, &db, 111);
        editor.findChild<QLineEdit*>(QStringLiteral("edIPAddress"))->setText(QStringLiteral("10.1.1.50"));
        // A second change next to the bad address. If the port were stored despite the refusal,
        // the query below would return 3161.
        editor.findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(QStringLiteral("3161"));
        const QString shown = acceptShowingBox(editor);
        QVERIFY2(shown.contains(QStringLiteral("10.1.1.50")), qPrintable(shown));
        QVERIFY(editor.isVisible());
        QCOMPARE(value(db, stored, {radio}).toString(), QStringLiteral("2161 secret user privpw"));
        QCOMPARE(value(db, "select host_ip from tb_ip_address where host_id=?", {radio}).toString(),
                 QStringLiteral("127.0.0.1"));
    }
    {
        // A "|" in the name would move the fields of the radio's action records: refused, nothing stored.
        ED137RadioEditor editor(radio, &db, 111);
        // The port is a valid change, so finding 2161 afterwards shows that the name is checked
        // before anything is written.
        editor.findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(QStringLiteral("4161"));
        editor.findChild<QPlainTextEdit*>(QStringLiteral("edDescription"))->setPlainText(QStringLiteral("Radio|B"));
        QCOMPARE(acceptShowingBox(editor), QStringLiteral("Название не может содержать символы \"|\", \",\" и \"-->\"."));
        QVERIFY(editor.isVisible());
        QCOMPARE(value(db, stored, {radio}).toString(), QStringLiteral("2161 secret user privpw"));
        QCOMPARE(value(db, "select se_desc from tb_sys_elements where host_id=?", {radio}).toString(), QStringLiteral("Radio A"));
    }
    // A commit the database refuses (its commit trigger raises for one address): the box shows
    // the connection's error, which the wrapper's empty error text leaves to it, and the dialog stays.
    QVERIFY2(db.dbExecuteInTransaction("create exception e_no_commit 'commit refused for 10.9.9.9'", {}, dbError),
             qPrintable(dbError));
    QVERIFY2(db.dbExecuteInTransaction("create trigger t_no_commit on transaction commit as begin "
                                       "if (exists (select 1 from tb_ip_address where host_ip = '10.9.9.9')) "
                                       "then exception e_no_commit; end",
                                       {}, dbError),
             qPrintable(dbError));
    ED137RadioEditor editor(radio, &db, 111);
    editor.findChild<QLineEdit*>(QStringLiteral("edIPAddress"))->setText(QStringLiteral("10.9.9.9"));
    const QString shown = acceptShowingBox(editor);
    QVERIFY2(shown.contains(QStringLiteral("commit refused for 10.9.9.9")), qPrintable(shown));
    // The dialog stays open, so the user's input is not lost when the commit fails.
    QVERIFY(editor.isVisible());
}

// Checks the repeater editor from connection to destruction: the tree, one edit, the alarm log
// table when filled again while a fill is running, and the signal for other windows.
void TestRadioEditors::hyteraEditorTreeAndLog()
{
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("hytera.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    // Created with new because its destruction is part of the test: the signal is counted after
    // the delete below. The spy keeps its recorded signals when the sender is gone.
    auto* editor = new HyteraEditor(12, nullptr, 126);
    QSignalSpy changed(editor, &RadioEditor::configChanged);
    auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("tabs"));
    QCOMPARE(tabs->count(), 2);
    // Not connected yet (no address): the log tab cannot be reached.
    QVERIFY(!tabs->isEnabled());
    connectEditor(*editor, QString::number(device.port()));
    QVERIFY(tabs->isEnabled());
    // The tree shows two of the setuper's groups. The alarm log has its own tab instead.
    QCOMPARE(childTexts(editor->rootItem()), (QStringList{"rptControl", "rptConfiguration"}));
    QStandardItem* control = groupRow(*editor, QStringLiteral("rptControl"));
    QCOMPARE(control->child(3, 1)->text(), QStringLiteral("192.168.10.2"));
    QCOMPARE(groupRow(*editor, QStringLiteral("rptConfiguration"))->rowCount(), 40);

    // One edit under "rptControl": one trace line with the new text and one SNMPv1 set.
    QTest::ignoreMessage(QtDebugMsg, "QQQQQQQQQQQQQ rptControl 0");
    // The row at index 2 belongs to OID 2.5.0. The trace line announced above has to appear during
    // this call, because Qt Test fails a test whose expected message does not arrive.
    editor->model()->setData(control->child(2, 1)->index(), 0, Qt::EditRole);
    QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET .1.3.6.1.4.1.40297.1.2.2.5.0 integer 0")});

    auto* table = editor->findChild<QTableWidget*>(QStringLiteral("tableWidget_2"));
    // Switching to the tab fills the table before the call returns, so the counts can be compared
    // directly.
    tabs->setCurrentIndex(1);
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(table->columnCount(), 4);
    // Reads one row of the table across all columns. It must be called for existing rows only,
    // since item() returns null elsewhere.
    auto rowTexts = [table](int row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(row, column)->text();
        return texts;
    };
    // The first column is the running number and the other three come from the log's three
    // columns, so the 300 parameters make 100 rows of 4 cells.
    QCOMPARE(rowTexts(0), (QStringList{"1", "1", "1", "60"}));
    QCOMPARE(rowTexts(99), (QStringList{"100", "1", "0", "6000"}));
    // "Обновить" fills the same table again, not a doubled one.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(rowTexts(99), (QStringList{"100", "1", "0", "6000"}));
    // "Обновить" pressed while a fill runs (it lets events through after each row): the newer
    // fill gives the table, the older one stops instead of adding its rows to it.
    auto* refresh = editor->findChild<QPushButton*>(QStringLiteral("pushButton_2"));
    // Fires when the fill started by the next line first lets events through, so a second fill
    // runs inside it.
    QTimer::singleShot(0, refresh, [refresh] { QTest::mouseClick(refresh, Qt::LeftButton); });
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(table->rowCount(), 100);
    // The running numbers at both ends show that no row was doubled or left out; rows of two mixed
    // fills would break the sequence even if the count were right.
    for (int row : {0, 1, 99})
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
    QCOMPARE(rowTexts(99), (QStringList{"100", "1", "0", "6000"}));

    // A reconnection from the events that a fill lets through: the old fill stops (its log went
    // with the old connection) and the table shows the new connection's whole log.
    auto* connectButton = editor->findChild<QPushButton*>(QStringLiteral("btIPAddressCheck"));
    // The same trick with the connect button. It replaces the connection, and with it the log
    // group that the running fill is reading from, so that fill must not touch the group again
    // once events have been processed.
    QTimer::singleShot(0, connectButton, [connectButton] { connectButton->click(); });
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(tabs->isEnabled());
    QCOMPARE(childTexts(editor->rootItem()), (QStringList{"rptControl", "rptConfiguration"}));
    // Waits for the count, because the fill for the new connection need not be finished when the
    // click returns.
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 100, TestSupport::EventWaitMs);
    for (int row : {0, 1, 99})
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
    QCOMPARE(rowTexts(99), (QStringList{"100", "1", "0", "6000"}));

    delete editor;
    // One signal over the editor's whole life although there were several connections and an edit.
    // It carries the element's id, 12, and the kind of change as a uchar.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 12);
    QCOMPARE(changed.at(0).at(1).value<uchar>(), uchar(2));
}

// Checks the editor for the RS stations: the groups by element type, the session request that
// precedes every edit, and the tables on the other tabs under nested refreshes.
void TestRadioEditors::rsEditorTreeSessionAndTables()
{
    const QString co = QStringLiteral(".1.3.6.1.4.1.2566.127.2.2.1.1.");
    FakeSnmpDevice device;
    device.addTable(QStringLiteral("rs4200.table"));
    if (!startDevice(device))
        QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
    {
        RSStationEditor transmitter(21, nullptr, 102);
        connectEditor(transmitter, QString::number(device.port()));
        const QStringList groups = childTexts(transmitter.rootItem());
        // Ten common groups, which are positions 0 to 10 without the option group at 7, and the
        // transmitter's six make 16.
        QCOMPARE(groups.size(), 16);
        QCOMPARE(groups.last(), QStringLiteral("Tx Rear Interface - s4200TxRearInt"));
        QVERIFY(!groups.contains(QStringLiteral("Option Handling - s4200CoOpt")));
    }
    // Connecting the first editor has left its session requests in the log; they must not count
    // for the second one.
    device.clearSetLog();

    RSStationEditor editor(20, nullptr, 101);
    QSignalSpy changed(&editor, &RadioEditor::configChanged);
    connectEditor(editor, QString::number(device.port()));
    // The connection check asks for a monitoring session first.
    QCOMPARE(device.setLog(), (QStringList{QStringLiteral("SET %1 gauge 0").arg(co + QStringLiteral("4.3.0")),
                                           QStringLiteral("SET %1 gauge 10").arg(co + QStringLiteral("4.1.0"))}));
    const QStringList groups = childTexts(editor.rootItem());
    QCOMPARE(groups.size(), 16);
    QCOMPARE(groups.at(10), QStringLiteral("Rx General Radio - s4200RxGenRad"));
    // Names of a group's rows in tree order. An unknown label gives an empty list, so the
    // comparison fails and nothing crashes.
    auto rowNames = [&](const QString& label) {
        QStringList names;
        QStandardItem* group = groupRow(editor, label);
        for (int row = 0; group && row < group->rowCount(); ++row)
            names << group->child(row, 0)->text();
        return names;
    };
    // The tree leaves out some parameters: 2 of the event list's 4 are shown, 24 of the 26 general
    // ones and 9 of the 10 for VoIP. A row number is therefore not a parameter position.
    QCOMPARE(rowNames(QStringLiteral("Event List - s4200CoEvLstCmds")),
             (QStringList{"evClearEvLst", "evReadSeqNumber"}));
    QCOMPARE(rowNames(QStringLiteral("Session Control - s4200CoSessCtrl")), (QStringList{"scPingTimeout", "scReqSess"}));
    QCOMPARE(rowNames(QStringLiteral("General Radio - s4200CoGenRad")).size(), 24);
    QCOMPARE(rowNames(QStringLiteral("Radio Control - s4200CoRadCtrl")).size(), 5);
    const QStringList voip = rowNames(QStringLiteral("VoIP Handling - s4200CoVoIP"));
    QCOMPARE(voip.size(), 9);
    QVERIFY(!voip.contains(QStringLiteral("voNoVar_1")));

    // An edit of a row that is not at its parameter's position: fixed session, then the parameter.
    QStandardItem* voipGroup = groupRow(editor, QStringLiteral("VoIP Handling - s4200CoVoIP"));
    // Found by name for that reason: voVoIPTO is at position 5 of its group but moves up to row 4
    // once voNoVar_1 before it is left out. Using the row as the position would write to the wrong
    // parameter.
    QStandardItem* timeout = voipGroup->child(voip.indexOf(QStringLiteral("voVoIPTO")), 1);
    QCOMPARE(timeout->text(), QStringLiteral("30"));
    device.clearSetLog();
    editor.model()->setData(timeout->index(), QStringLiteral("45"), Qt::EditRole);
    // The session comes first, with mode 2 and a timeout of 10, then the parameter. The mode
    // differs from the connection check, which asks for mode 0.
    QCOMPARE(device.setLog(), (QStringList{QStringLiteral("SET %1 gauge 2").arg(co + QStringLiteral("4.3.0")),
                                           QStringLiteral("SET %1 gauge 10").arg(co + QStringLiteral("4.1.0")),
                                           QStringLiteral("SET %1 string 45").arg(co + QStringLiteral("9.6.0"))}));

    // The event list from index 1 to 57 and the session table of two clients.
    auto* tabs = editor.findChild<QTabWidget*>(QStringLiteral("tabs"));
    tabs->setCurrentIndex(1);
    auto* events = editor.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // One row per event, and the table ends where the device's list ends.
    QCOMPARE(events->rowCount(), 57);
    QCOMPARE(events->item(56, 0)->text(), QStringLiteral("57"));
    QVERIFY(events->item(56, 1)->text().contains(QStringLiteral("Event 57")));
    // "Обновить" pressed while the page fills (it lets events through after each row): the
    // newer fill gives the table, the older one stops instead of adding its rows to it.
    auto* refresh = editor.findChild<QPushButton*>(QStringLiteral("pushButton"));
    // Starts a second fill from within the first, as in the repeater's log test.
    QTimer::singleShot(0, refresh, [refresh] { QTest::mouseClick(refresh, Qt::LeftButton); });
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(events->rowCount(), 57);
    for (int row : {0, 1, 56})
        QCOMPARE(events->item(row, 0)->text(), QString::number(row + 1));
    // A reconnection from the events that the fill lets through: the old fill stops (its groups
    // went with the old connection) and the page shows the new connection's whole table.
    auto* connectButton = editor.findChild<QPushButton*>(QStringLiteral("btIPAddressCheck"));
    QTimer::singleShot(0, connectButton, [connectButton] { connectButton->click(); });
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(childTexts(editor.rootItem()).size(), 16);
    // Waits here as well, since the page may still be filling after the reconnection.
    QTRY_COMPARE_WITH_TIMEOUT(events->rowCount(), 57, TestSupport::EventWaitMs);
    for (int row : {0, 1, 56})
        QCOMPARE(events->item(row, 0)->text(), QString::number(row + 1));
    tabs->setCurrentIndex(3);
    auto* sessions = editor.findChild<QTableWidget*>(QStringLiteral("tableWidget_3"));
    QCOMPARE(sessions->rowCount(), 2);
    // The second client's record is shown as the radio delivers it, with its commas and not split
    // into columns.
    QCOMPARE(sessions->item(1, 1)->text(), QStringLiteral("3,10.0.0.2,1,2"));
    // No preset page table on this radio: the page stays empty.
    tabs->setCurrentIndex(4);
    QCOMPARE(editor.findChild<QTableWidget*>(QStringLiteral("tableWidget_4"))->rowCount(), 0);

    device.clearSetLog();
    editor.setSession();
    // Two sets, the mode and the timeout. The timeout is 30 here, longer than the 10 used for a
    // connection check or an edit.
    QCOMPARE(device.setLog().size(), 2);
    QCOMPARE(device.setLog().last(), QStringLiteral("SET %1 gauge 30").arg(co + QStringLiteral("4.1.0")));
}

// The test class has Q_OBJECT and is defined in a .cpp, so moc's output for it must be included at
// the end, after the class is complete; otherwise its meta-object would be undefined at link time.
ZEDI_TEST_MAIN(TestRadioEditors)
#include "tst_radioeditors.moc"
