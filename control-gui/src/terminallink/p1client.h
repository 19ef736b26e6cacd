/*
 * Declares the Qt object that sends P1 commands to a terminal server over a TPKT transport and
 * hands the server's answers to the rest of the GUI as signals. The transport pointer is the
 * started state: it is set between start and stop and null otherwise, whereas the link itself may
 * still be down while it is set. Most commands take a command id from the caller, and the status
 * signals carry one too, so an answer can be matched to its request. Timer ticks and the
 * transport's slots drive the connection side.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1operatorcommands.h"
#include "protocols/p1/p1servermessages.h"

// A forward declaration is enough because the header only stores the pointer and compares it with
// null; code that calls into the transport needs the full type.
class QTPKTClientTransport;

// The control GUI's operator-side P1 client, used by the diagnostic panels against the local
// test terminal server: one 10000 ms timer re-dials and keeps the link alive, sessions are
// activated in the version-1 form, and the configuration the server sends is acknowledged
// and discarded.
class P1Client : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 37000;
    static constexpr int TimerMs = 10000;

    P1Client(QObject* parent, const QString& address);
    ~P1Client() override;

    // Increments before returning, so the first id is 1001, not 1000. The counter has no lock, so
    // ids stay distinct only when drawn from one thread.
    uint nextCmdID() { return ++m_cmdId; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // Not the same as isStarted: a started client may still be dialling. The manager's start-up
    // dialling depends on the difference.
    bool isConnected() const;
    // The local port of the link while it is up, else 0.
    quint16 localPort() const;
    // The range test runs before the array is indexed, so -1 or 3 yields 0. That is also the
    // initial value, so a caller cannot tell an unknown type from one with no status yet.
    quint8 setupStatus(int setupType) const { return setupType >= 0 && setupType < 3 ? m_setup[setupType] : 0; }
    bool timerArmed() const { return m_timer != 0; }

    bool sendPing(const QString& text);
    void sendConfigFlags();
    // The three tolvan values default to 0 and can be left off here, while activateTolvanChannel
    // requires them and takes no session.
    void activateChannel(uint cid, uint session, uint channel, const QString& caller, const QString& called,
                         uchar mode, uchar ised, uchar rst, const QByteArray& frq, ushort tolvan1 = 0,
                         ushort tolvan2 = 0, ushort tolvan3 = 0);
    void activateTolvanChannel(uint cid, uint channel, const QString& caller, const QString& called, ushort tolvan1,
                               ushort tolvan2, ushort tolvan3);
    void deactivateChannel(uint cid, uint session, int releaseCause);
    void controlChannel(uint cid, uint session, ushort kind, const P1Protocol::P1ControlChannel& value);
    void sendChannelData(uint cid, uint session, const QByteArray& data);
    void setChannelPcm(uint cid, uint session, bool on, ushort frameMs);
    void muxChannel(uint cid, uint session, const QVector<QPair<quint32, float>>& list, uchar op);
    void requestTolvanSessionList(uint cid, ushort user);
    void sendTolvanL0Message(uint cid, const QByteArray& address, const QByteArray& message);
    // The terminal GUI's further commands, offered unchanged for diagnostics.
    void sendButtonRgb(uint cid, uint session, uchar button, const QColor& color);
    void sendEncoderValue(uint cid, uint session, uchar id, uchar prm, uchar firstValue, uchar secondValue,
                          uchar thirdValue, bool display);
    void sendMute(uint cid, uint session);
    void sendVad(uint cid, uint session, bool rx, bool tx, bool configure, ushort vad1, ushort vad2, uchar vad3,
                 uchar vad4);
    void sendMuxChannel1(uint cid, uint session, const QVector<uint>& listen, const QVector<uint>& talk);
    void sendRadioInfo(uint cid, uchar radioFlags, const QByteArray& address, ushort port, float frequency);
    void sendStatisticFix(uint cid, uint channel, quint64 startTime, uint duration, const QByteArray& button,
                          const QByteArray& address, bool incomingOrCreated, bool indirectOrAnswered,
                          bool radioOrConfirmed, bool alarm, bool alarmCancelled);
    void sendOperatorAction(uchar action, const QString& button, const QString& address, uint duration,
                            uint channel, quint64 time);
    void sendDevCtlChange(uint cid, const QByteArray& device, uchar event, uchar first, uchar second, uchar third,
                          uchar fourth);
    void sendMessage(uint cid, const QByteArray& address, const QByteArray& text);
    void sendCommand(ushort code, uint cid, const QByteArray& payload);
    void acknowledgeVoiceSetup();

signals:
    // The meta-object numbers signals first, in declaration order, so these fourteen hold indexes
    // 0 to 13. Adding or removing one shifts the index of every slot below.
    void logMsg(int LogLevel, QString msg);
    void p1Error(uint cmdID, uint errorCode, QString errorMsg);
    // The record travels by value; a queued connection would need its type registered with the Qt
    // meta-type system.
    void p1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void p1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void p1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void p1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void p1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void p1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void p1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);
    void guireloadpending();
    void guireloadrequired();
    void netDisconnected();
    void stopped();
    void connectionStateChanged(bool is_connected);

public slots:
    void start(bool fullrestart);
    // Stands for a full restart; the manager's start-up path passes false instead.
    void start() { start(true); }
    void stop();
    void onTCPServerConnected();
    void onTCPServerDisconnected();
    void onTCPServerDataReceived(QByteArray data);
    void onTCPServerDataSent(QByteArray data) { Q_UNUSED(data) }
    // Declared after the slots above so that their meta-object indexes stay 14 to 20.
    // Dials at once when the link is down and no dial is under way, ahead of the timer.
    void dialNow();

public:
    // True between start and stop.
    bool isStarted() const { return m_transport != nullptr; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void armTimer();
    void killTimerIfArmed();
    void transmit(const QByteArray& packet);
    void sendLogged(const P1Protocol::P1OutgoingCommand& command);
    void onConfigFrame(const QByteArray& data, quint32 cid);
    void onSetupChanged(quint8 type, quint8 status);

    QString m_host;
    quint16 m_port = DefaultPort;
    QTPKTClientTransport* m_transport = nullptr;
    // Qt timer ids are never 0, so 0 can mark the unarmed state that timerArmed tests.
    int m_timer = 0;
    bool m_reportDisconnection = true;
    bool m_configRequested = false;
    QString m_operatorText;
    QByteArray m_config;
    quint32 m_cmdId = 1000;
    QVector<uchar> setupStates() const;
    // Indexed by setup type 0 to 2; setupStatus has the same bound of 3 written out, so the two
    // must change together.
    quint8 m_setup[3] = {0, 0, 0};
};
