#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QVector>

#include "protocols/p1/p1servermessages.h"
#include "protocols/p1/p1types.h"

class LogHighlighter;
class P1Channel;
class P1Client;
class P1Manager;
class ProbeHost;
class QAbstractItemView;
class QListWidgetItem;
class QTableWidget;
class QToolButton;
class QTableWidgetItem;
class QTreeWidgetItem;
class ZURVDatabase;
struct ProberForm;

// The technical control console: the installation's terminals and gateways by type, one host
// probe per probed host reached through the local test terminal server, the P1 log.
class Prober : public QDialog
{
    Q_OBJECT
public:
    // Element type id to its description and PNG icon, as the main window keeps them.
    using ElementTypeTable = QHash<int, QPair<QString, QByteArray>>;

    Prober(P1Manager* manager, ZURVDatabase* database, QWidget* parent, const ElementTypeTable& types = {});
    ~Prober() override;

    ProberForm* form() const { return ui; }
    P1Client* p1Client() const;
    ProbeHost* probeHost(int hostId, bool create);
    ProbeHost* currentProbeHost() const;
    uint newHostCommand(int hostId);
    bool isCurrentHost(int hostId) const;
    bool isCurrentHost(const ProbeHost* host) const;
    void highlightCurrentHost();
    void closeHost(int hostId);
    void setHostVolume(int hostId, int volume);
    quint16 nextYacpPort();
    void loadElementTree();
    void restoreSettings();
    void saveSettings();
    int hostOfCommand(uint cmdId, uint sessionId) const;
    P1Channel* microphoneChannel() const;
    P1Channel* speakerChannel() const;
    void createAudioChannels();
    void writeLog(const QString& text);
    void refreshHostTable();
    // A host's header panel in the session table: title bar, protocol, user, status, wave, audio
    // and volume; the caller wires its controls to the host.
    QWidget* buildHostPanel(const QString& name, const QPixmap& icon);
    void refreshHostControl();
    void setHostWaveChecked(int hostId, bool checked);
    void setHostWave(int hostId, bool on);
    void setHostAudio(int hostId, bool on);
    void updatePcmRequest(ProbeHost* host);

    void forgetHostMonitors(int hostId);
    bool raiseChannelMonitor(const QString& key);
    // The program the volume label starts; "pavucontrol" unless the settings name another.
    QString volumeControlProgram() const { return volumeProgram; }

    // Sorting order of the element tree's rows by host address.
    static bool lessByHostIp(const QString& a, const QString& b);

    const QHash<int, ProbeHost*>& probedHosts() const { return hosts; }
    const QHash<uint, int>& commandHostMap() const { return commandHosts; }
    const QHash<QString, P1Channel*>& channelRegistry() const { return channelsByKey; }
    int localChannelNumber() const { return localChannel; }

signals:
    void logMsg(QString msg);
    void maintenanceRequired(int hostId, bool is_on = true);

// The slots stand in the order the console's meta-object gives them after the three signals
// (the default argument of maintenanceRequired makes a second one); slots of its own follow.
public slots:
    void P1NetDisconnected();
    void P1ConnectionStateChanged(bool is_connected);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void P1SessionStatusLog(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfoLog(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);
    void editorDestroyed(QObject* editor);

private slots:
    void on_btClose_clicked();
    void on_btSelect_clicked();
    void on_btAdd_clicked();
    void on_btDel_clicked();
    void p1InspectionMode_toggled(bool checked);
    void p1Microphone_toggled(bool checked);
    void blockFixedConn_clicked();
    void listenFixedConn_clicked();
    void controlFixedConn_clicked();
    void blockAk_clicked();
    void listenAk_clicked();
    void incomingDisconnect_clicked();
    void blockTS_clicked();
    void listenTS_clicked();
    void selectAudioDevice();

public slots:
    // The local test server's program is missing: the window says so in place of the link state.
    void showServerMissing(const QString& program);
    void elementSelected(QTreeWidgetItem* current);
    void fillTimeslots(QTableWidgetItem* current, QTableWidgetItem* previous);

private slots:
    void startVolumeControl();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createP1Client();
    void startP1Client();
    void onTolvanSessionStateChanged(P1Protocol::P1SessionID sessionId, P1Protocol::P1ChannelStatus state,
                                     P1Protocol::P1ChannelStatus prev_state);
    void onHostConnectionState();
    void relayHostSignal();
    void selectRowHost(int row);
    void emitTreeCurrent();
    void forgetHost(int hostId);
    void fillAcpTables(ProbeHost* probe);
    // Common start of the gateway tool slots: the enabled tool button that sent, the current
    // row's column-0 item of the list and the current probe with its YACP client.
    bool gatewayToolStart(QAbstractItemView* list, QTableWidgetItem** row, QListWidgetItem** item, ProbeHost** probe) const;
    void setListenButton(QToolButton* button, int mark);
    static bool othersListening(QTableWidget* table, int exceptRow);
    QPixmap typeIcon(int elementType) const;

    ProberForm* ui;
    bool closing = false;
    // The main window ends the manager first when it closes with the console still open.
    QPointer<P1Manager> p1Manager;
    int localChannel = -1;
    QString contact;
    ZURVDatabase* db;
    QTreeWidgetItem* currentItem = nullptr;
    LogHighlighter* highlighter = nullptr;
    QList<QVariant> openTypes;
    QHash<uint, int> commandHosts;
    QMap<int, int> sessionHosts;
    QHash<QString, P1Channel*> channelsByKey;
    QHash<uint, P1Channel*> channelsByCommand;
    QHash<uint, P1Channel*> channelsBySession;
    QHash<int, QTreeWidgetItem*> hostItems;
    QHash<int, ProbeHost*> hosts;
    quint16 yacpPort = 22000;
    QVector<int> audioChannels;
    ElementTypeTable elementTypes;
    // Probe activations still unanswered when their host closed: their sessions are ended when
    // they come up.
    QSet<uint> orphanActivations;
    // Hosts whose PCM request waits for their session to come up.
    QSet<int> pcmPending;
    QHash<int, bool> lastMaintenance;
    QString volumeProgram = QStringLiteral("pavucontrol");
    QString missingServerText;
};
