#pragma once

#include <QObject>
#include <QString>

#include "intstringhash.h"

class CP1ControlClient;

// Pushes one operator position's configuration over its control link: the panel form, then
// every voice file in one transaction, then the channel file, closing each transaction so the
// terminal server applies it. Relays everything the link reports. Public slots may be
// called from any thread.
class TerminalUpdater : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, PanelForm = 1, VoiceFiles = 2, ChannelFile = 3 };

    TerminalUpdater(QString address, QObject* parent);
    ~TerminalUpdater() override;

    void Activate();
    int State() const { return m_state; }
    CP1ControlClient* Client() const { return m_client; }
    // "event<n>" below 10000, "alarm<n - 10000>" from there.
    static QString VoiceName(int key);

public slots:
    void start(uint uiversion, QString uifilename, uint sysversion, QString sysfilename, uint voiceversion,
               IntStringHash voicefiles);
    void GetVersion(uchar setup_type);
    void CommitFileTransfer();
    void StartFileTransfer(uint version, uchar setup_type, QString filename, QString voice_name);
    void SendRebootRequest(uchar reboot_type, QString data);
    void SendAddressChangeRequest(QString ipaddress);
    void SendReferAddress(QString address);

signals:
    void onTerminalConnected();
    void onTerminalDisconnected(bool ping_timeout);
    void onVersionRequest(uchar setup_type, uint version);
    void onCloseTransferOK(uchar setup_type, uint version);
    void onFileOperationProgress(uchar setup_type, uchar percent);
    void onError(uint error, QString description);
    void onRemoteGuiStatus(uchar status, QString status_dsc, QString refer_dsc);
    void onRemoteNetworkStatus(QString mac, QString name, uchar status);

private slots:
    void intStart(quint32 uiversion, QString uifilename, quint32 sysversion, QString sysfilename,
                  quint32 voiceversion, IntStringHash voicefiles);
    void intGetVersion(unsigned char setup_type);
    void intCommitFileTransfer();
    void intStartFileTransfer(quint32 version, unsigned char setup_type, QString filename, QString voice_name);
    void intSendRebootRequest(quint8 reboot_type, QString data);
    void intSendAddressChangeRequest(QString ipaddress);
    void intSendReferAddress(QString address);
    void onClientConnected();
    void onClientDisconnected(bool ping_timeout);
    void onClientCloseTransferOK(uchar setup_type, uint version);
    void onClientFileOperationProgress(uchar setup_type, uchar percent);
    void startAfterVersionQuestion();

private:
    void Step();
    void SetCloseOnComplete(bool value);

    int m_state = Idle;
    CP1ControlClient* m_client = nullptr;
    quint32 m_uiversion = 0;
    QString m_uifilename;
    quint32 m_sysversion = 0;
    QString m_sysfilename;
    quint32 m_voiceversion = 0;
    IntStringHash m_voicefiles;
    bool m_closeOnComplete = true;
    // An update asked for while a version question was open waits for its answer.
    bool m_startWaiting = false;
};
