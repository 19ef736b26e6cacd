#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CChannelManager;
class CServerSettings;
namespace P1ProtocolNamespace {
class CP1ServerProcessor;
}
namespace P2ProtocolNamespace {
class CP2ClientProcessor;
}

namespace ChannelProcessorNamespace {

// The terminal server's processor for channels: creates the channel manager, wires it to the
// P1 server (commands in, status packets out to every registered GUI) and to the P2 client
// (status towards the SNMP agent), starts it and registers the configured signalling points.
class CChannelProcessor : public QObject
{
    Q_OBJECT
public:
    explicit CChannelProcessor(QObject* parent = nullptr);
    ~CChannelProcessor() override;

    void Start(CServerSettings* settings, P1ProtocolNamespace::CP1ServerProcessor* p1,
               P2ProtocolNamespace::CP2ClientProcessor* p2, int hardwareId);
    void Stop();
    void RegisterSignallingPoints();

    CChannelManager* Manager() const { return m_manager; }

signals:
    void DoLogMSG(int LogLevel, QString msg);

public slots:
    void RetransmitChannelManagerLogMSG(int LogLevel, const QString& msg);

private:
    CServerSettings* m_settings = nullptr;
    CChannelManager* m_manager = nullptr;
    // Siblings of this processor: they may be gone first when the owner is deleted unstopped.
    QPointer<P1ProtocolNamespace::CP1ServerProcessor> m_p1;
    QPointer<P2ProtocolNamespace::CP2ClientProcessor> m_p2;
};

} // namespace ChannelProcessorNamespace

// True when the text begins with "/" or "\".
bool StartsWithPathSeparator(const QString& text);
