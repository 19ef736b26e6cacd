#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

#include "protocols/p1/p1operatorcommands.h"
#include "protocols/p1/p1protocol.h"
#include "xml/panelform.h"

#include <functional>

class QTPKTClientTransport;
class QTimerEvent;

namespace TerminalP1Namespace {

// The terminal GUI's P1 link to its terminal server: keeps the TPKT connection alive,
// fetches the panel form, decodes every server frame into a record signal and encodes
// every command. Runs on the GUI thread; commands are never queued while the link is down.
class TerminalP1Processor : public QObject
{
    Q_OBJECT
public:
    // Largest panel form accepted, compressed or not.
    static constexpr quint32 MaxConfigSize = PanelForm::MaxSize;

    TerminalP1Processor(QObject* parent, QString address);
    ~TerminalP1Processor() override;

    // The program folder; the panel form is stored as "config/terminalgui.ui" below it.
    // Defaults to the application's folder.
    void setProgramDirectory(const QString& directory);
    QString configFilePath() const;
    // Why the window could not show a received form that the checks pass (its form loader reads
    // a stricter grammar than the terminal server can judge); empty when it can. Asked before
    // the form replaces the one kept.
    std::function<QString(const QByteArray&)> formRefusal;

    uint nextCommandId();

    void sendPacket(ushort code, uint cid, const QByteArray& body);
    bool sendPing(const QString& statusText);
    void sendConfigFlags();
    void sendGuiVersion();
    void sendMessage(uint cid, const QByteArray& address, const QByteArray& text);
    void sendActivateChannel(uint cid, uint session, uint channel, const QString& caller, const QString& called,
                             uchar mode, bool ised, uchar rst, const QByteArray& frq, const QVector<uchar>& p);
    void sendDeactivateChannel(uint cid, uint session, uchar releaseCause);
    // The value fields are taken from the record (dtmfCode .. mode); head, session and kind
    // come from the arguments.
    void sendControlChannel(uint cid, uint session, ushort kind, const P1Protocol::P1ControlChannel& value);
    void sendButtonRgb(uint cid, uint session, uchar button, const QColor& color);
    void sendEncoderValue(uint cid, uint session, uchar id, uchar prm, uchar firstValue, uchar secondValue,
                          uchar thirdValue, bool display);
    void sendMute(uint cid, uint session);
    void sendVad(uint cid, uint session, bool rx, bool tx, bool configure, ushort vad1, ushort vad2, uchar vad3,
                 uchar vad4);
    void sendMsg(uint cid, uint session, const QByteArray& data);
    void sendEcho(uint cid, uint session, bool on, bool in, bool out);
    void sendMuxChannel(uint cid, uint session, const QVector<P1Protocol::P1MuxEntry>& list, uchar op);
    void sendMuxChannel1(uint cid, uint session, const QVector<uint>& listen, const QVector<uint>& talk);
    void sendRadioInfo(uint cid, uchar radioFlags, const QByteArray& address, ushort port, float frequency);
    void sendStatisticFix(uint cid, uint channel, quint64 startTime, uint duration, const QByteArray& button,
                          const QByteArray& address, bool incomingOrCreated, bool indirectOrAnswered,
                          bool radioOrConfirmed, bool alarm, bool alarmCancelled);
    void sendOperatorAction(uchar action, const QString& button, const QString& address, uint duration,
                            uint channel, quint64 time);
    void sendDevCtlChange(uint cid, const QByteArray& device, uchar event, uchar first, uchar second, uchar third,
                          uchar fourth);
    void applyPendingSetup();
    // The update ended without its form (past its limit): the transfer asked for and the setup
    // chain are dropped, so that nothing of them arrives afterwards.
    void abandonUpdate();
    bool linkUp() const;

    // The UTF-8 of a text, cut to at most maxBytes without splitting a character.
    static QByteArray utf8Cut(const QString& text, int maxBytes = 65535);

    // The liveness time-out an unlocked position's PING gives the server ("Debug/PingTimeout"):
    // the server drops a link silent for longer. The keep-alive PINGs go at a third of it, at
    // most every 10 s.
    static constexpr int DefaultPingTimeoutMs = 30000;
    int pingTimeoutMs = DefaultPingTimeoutMs;
    int keepAliveIntervalMs() const;

    bool reportDisconnect = true;
    QString serverHost;
    quint16 serverPort = 37000;
    QTPKTClientTransport* transport = nullptr;
    int timerId = 0;
    bool configRequested = false;
    // Set by others before sendPing.
    bool terminalLocked = false;
    bool operatorLoggedIn = false;
    bool devicesAbsent = false;
    int passiveStatus = 2;
    bool guiNotReady = false;
    QString referText;
    QString referAddress;
    // Set by others: the main window's maintenance mode (PING bit 1).
    bool maintenanceMode = false;
    // Set by others: the "general" settings that sendConfigFlags reports.
    bool busyOnRadioRx = false;
    bool busyOnRadioTx = false;
    bool busyOnGgs = false;
    QString operatorStatusText;
    bool reloadPending = false;
    QByteArray configBuffer;
    uint commandCounter = 1000;
    QVector<uchar> setupStates = QVector<uchar>(3, 0);
    // CID of the last configuration request: only its chunks are taken.
    uint configCid = 0;

public slots:
    void start(bool fullrestart);
    void start();
    void stop();
    void onTCPServerConnected();
    void onTCPServerDisconnected();
    void onTCPServerDataReceived(QByteArray data);
    void onTCPServerDataSent(QByteArray data);

signals:
    void logMsg(int LogLevel, QString msg);
    void p1Error(uint cmdID, uint errorCode, QString errorMsg);
    void p1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void p1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void p1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void p1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void p1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void p1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void p1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);
    void guireloadpending();
    void guireloadrequired();
    // The configuration asked for cannot be stored (refused, cut short, not saved): the update
    // that waits for it has ended without it, and the old form stays.
    void guireloadfailed(QString reason);
    // A step of a running update: a frame of the form asked for, or a setup of the chain reported.
    void updateProgressed();
    void netDisconnected();
    void stopped();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The PING texts last logged as cut to the packet.
    QString lastCutPingTexts;
    void startTimerOf(int interval);
    void killTimerIfRunning();
    void dial();
    void requestConfig();
    // Hands a complete frame to the transport; a frame too long for TPKT is logged and dropped.
    void transmit(const QByteArray& frame);
    void receiveConfig(const P1Protocol::P1Header& head, const QByteArray& data);
    void storeConfig();
    // Ends the transfer and the update that waits for it as failed (logged at level 0).
    void failConfig(const QString& reason);
    // The setup chain has nothing more to apply and no form was asked for: asks for the form.
    void endChainWithoutForm();
    void setupChanged(const QByteArray& data);
    void decodingFailed(const P1Protocol::P1Header& head, int size);
    // Logs the command's line and sends its packet.
    void sendCommand(const P1Protocol::P1OutgoingCommand& command);
    void sendControlRecord(P1Protocol::P1ControlChannel& rec, uint cid, uint session, ushort kind);

    QString m_programDirectory;
    // Between applyPendingSetup and the request of the form: the setup chain runs.
    bool m_applying = false;
};

} // namespace TerminalP1Namespace
