#include "terminalupdater.h"

#include "cp1controlclient.h"

namespace {

void registerTypes()
{
    static const int registered = qRegisterMetaType<IntStringHash>("IntStringHash");
    Q_UNUSED(registered)
}

} // namespace

TerminalUpdater::TerminalUpdater(QString address, QObject* parent)
    : QObject(parent)
{
    registerTypes();
    m_client = new CP1ControlClient(this, address);
    // Relays first, so the owner sees a close or a progress value before the push acts on it.
    connect(m_client, &CP1ControlClient::onTerminalConnected, this, &TerminalUpdater::onClientConnected);
    connect(m_client, &CP1ControlClient::onTerminalDisconnected, this, &TerminalUpdater::onClientDisconnected);
    connect(m_client, &CP1ControlClient::onCloseTransferOK, this, &TerminalUpdater::onCloseTransferOK);
    connect(m_client, &CP1ControlClient::onVersionRequest, this, &TerminalUpdater::onVersionRequest);
    connect(m_client, &CP1ControlClient::onFileOperationProgress, this, &TerminalUpdater::onFileOperationProgress);
    connect(m_client, &CP1ControlClient::onError, this, &TerminalUpdater::onError);
    connect(m_client, &CP1ControlClient::onRemoteGuiStatus, this, &TerminalUpdater::onRemoteGuiStatus);
    connect(m_client, &CP1ControlClient::onRemoteNetworkStatus, this, &TerminalUpdater::onRemoteNetworkStatus);
    connect(m_client, &CP1ControlClient::onCloseTransferOK, this, &TerminalUpdater::onClientCloseTransferOK);
    connect(m_client, &CP1ControlClient::onFileOperationProgress, this,
            &TerminalUpdater::onClientFileOperationProgress);
    connect(m_client, &CP1ControlClient::onVersionRequest, this, &TerminalUpdater::startAfterVersionQuestion);
    connect(m_client, &CP1ControlClient::onError, this, &TerminalUpdater::startAfterVersionQuestion);
}

TerminalUpdater::~TerminalUpdater()
{
    m_client->disconnect();
    m_client->Stop();
    delete m_client;
}

void TerminalUpdater::Activate()
{
    m_client->Start();
}

QString TerminalUpdater::VoiceName(int key)
{
    return key < 10000 ? QStringLiteral("event%1").arg(key) : QStringLiteral("alarm%1").arg(key - 10000);
}

void TerminalUpdater::start(uint uiversion, QString uifilename, uint sysversion, QString sysfilename,
                            uint voiceversion, IntStringHash voicefiles)
{
    QMetaObject::invokeMethod(this, "intStart", Qt::AutoConnection, Q_ARG(quint32, uiversion),
                              Q_ARG(QString, uifilename), Q_ARG(quint32, sysversion), Q_ARG(QString, sysfilename),
                              Q_ARG(quint32, voiceversion), Q_ARG(IntStringHash, voicefiles));
}

void TerminalUpdater::GetVersion(uchar setup_type)
{
    QMetaObject::invokeMethod(this, "intGetVersion", Qt::AutoConnection, Q_ARG(unsigned char, setup_type));
}

void TerminalUpdater::CommitFileTransfer()
{
    QMetaObject::invokeMethod(this, "intCommitFileTransfer", Qt::AutoConnection);
}

void TerminalUpdater::StartFileTransfer(uint version, uchar setup_type, QString filename, QString voice_name)
{
    QMetaObject::invokeMethod(this, "intStartFileTransfer", Qt::AutoConnection, Q_ARG(quint32, version),
                              Q_ARG(unsigned char, setup_type), Q_ARG(QString, filename),
                              Q_ARG(QString, voice_name));
}

void TerminalUpdater::SendRebootRequest(uchar reboot_type, QString data)
{
    QMetaObject::invokeMethod(this, "intSendRebootRequest", Qt::AutoConnection, Q_ARG(quint8, reboot_type),
                              Q_ARG(QString, data));
}

void TerminalUpdater::SendAddressChangeRequest(QString ipaddress)
{
    QMetaObject::invokeMethod(this, "intSendAddressChangeRequest", Qt::AutoConnection, Q_ARG(QString, ipaddress));
}

void TerminalUpdater::SendReferAddress(QString address)
{
    QMetaObject::invokeMethod(this, "intSendReferAddress", Qt::AutoConnection, Q_ARG(QString, address));
}

void TerminalUpdater::intStart(quint32 uiversion, QString uifilename, quint32 sysversion, QString sysfilename,
                               quint32 voiceversion, IntStringHash voicefiles)
{
    m_uiversion = uiversion;
    m_uifilename = uifilename;
    m_sysversion = sysversion;
    m_sysfilename = sysfilename;
    m_voiceversion = voiceversion;
    m_voicefiles = voicefiles;
    m_closeOnComplete = true;
    m_state = PanelForm;
    // The version question shares the link's one transfer record: an upload started now would
    // take over its transaction and type, and its answer would be read as the upload's.
    m_startWaiting = m_client->VersionQuestionPending();
    if (!m_startWaiting)
        Step();
}

void TerminalUpdater::startAfterVersionQuestion()
{
    if (!m_startWaiting || m_client->VersionQuestionPending())
        return;
    m_startWaiting = false;
    if (m_state == PanelForm)
        Step();
}

void TerminalUpdater::intGetVersion(unsigned char setup_type)
{
    if (m_state != Idle) {
        emit onError(777, tr("Запрос версии невозможен, происходит обновление конфигурации!"));
        return;
    }
    m_client->GetVersion(setup_type);
}

void TerminalUpdater::intCommitFileTransfer()
{
    m_client->CommitFileTransfer();
}

void TerminalUpdater::intStartFileTransfer(quint32 version, unsigned char setup_type, QString filename,
                                           QString voice_name)
{
    m_client->StartFileTransfer(version, setup_type, filename, voice_name, true);
}

void TerminalUpdater::intSendRebootRequest(quint8 reboot_type, QString data)
{
    m_client->SendRebootRequest(reboot_type, data);
}

void TerminalUpdater::intSendAddressChangeRequest(QString ipaddress)
{
    m_client->SendAddressChangeRequest(ipaddress);
}

void TerminalUpdater::intSendReferAddress(QString address)
{
    m_client->SendReferAddress(address);
}

void TerminalUpdater::onClientConnected()
{
    m_startWaiting = false;
    m_state = Idle;
    emit onTerminalConnected();
}

void TerminalUpdater::onClientDisconnected(bool ping_timeout)
{
    m_startWaiting = false;
    m_state = Idle;
    emit onTerminalDisconnected(ping_timeout);
}

void TerminalUpdater::Step()
{
    switch (m_state) {
    case PanelForm:
        m_client->StartFileTransfer(m_uiversion, 1, m_uifilename, QString(), true);
        emit onError(777, tr("Передача интерфейса..."));
        break;
    case VoiceFiles:
        if (!m_voicefiles.isEmpty()) {
            const auto first = m_voicefiles.begin();
            const int key = first.key();
            const QString file = first.value();
            m_voicefiles.erase(first);
            m_client->StartFileTransfer(m_voiceversion, 2, file, VoiceName(key), true);
            if (m_voicefiles.isEmpty())
                emit onError(777, tr("Передача акустических сигналов..."));
        } else {
            m_state = ChannelFile;
            m_client->StartFileTransfer(m_sysversion, 0, m_sysfilename, QString(), true);
            emit onError(777, tr("Передача каналов ..."));
        }
        break;
    case ChannelFile:
        m_client->StartFileTransfer(m_sysversion, 0, m_sysfilename, QString(), true);
        emit onError(777, tr("Передача каналов..."));
        break;
    default:
        break;
    }
}

void TerminalUpdater::SetCloseOnComplete(bool value)
{
    if (value == m_closeOnComplete)
        return;
    m_closeOnComplete = value;
    if (value)
        m_client->CommitFileTransfer();
}

void TerminalUpdater::onClientFileOperationProgress(uchar setup_type, uchar percent)
{
    if (percent < 100)
        return;
    if (m_closeOnComplete)
        m_client->CommitFileTransfer();
    if (setup_type != 2)
        return;
    if (!m_voicefiles.isEmpty())
        Step();
    else
        SetCloseOnComplete(true);
}

void TerminalUpdater::onClientCloseTransferOK(uchar setup_type, uint version)
{
    Q_UNUSED(version)
    if (setup_type == 1 && m_state == PanelForm) {
        SetCloseOnComplete(m_voicefiles.isEmpty());
        m_state = m_voicefiles.isEmpty() ? ChannelFile : VoiceFiles;
    } else if (setup_type == 2 && m_state == VoiceFiles) {
        if (m_voicefiles.isEmpty())
            m_state = ChannelFile;
    } else if (setup_type == 0 && m_state == ChannelFile) {
        m_state = Idle;
    } else {
        emit onError(setup_type, tr("Получен неожиданный пакет от терминала"));
    }
    Step();
}
