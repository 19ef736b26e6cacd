#pragma once

#include <QObject>

namespace P1ProtocolNamespace {

// Follows the installed versions of the three setup types and tells when a complete
// configuration (channels and panel form, with or without voices) has been installed with
// some change.
class CCFGChangeMarker : public QObject
{
    Q_OBJECT
public:
    CCFGChangeMarker(QObject* parent, quint32 channelVersion, quint32 uiVersion, quint32 voiceVersion);

    void ReportChannelVersion(quint32 version);
    void ReportUiVersion(quint32 version);
    void ReportVoiceVersion(quint32 version);
    // True once the channels and the panel form were reported and one of the types changed;
    // then starts over.
    bool TakeCompleted();

private:
    void Report(int type, quint32& held, quint32 version);

    quint32 m_channelVersion = 0;
    quint32 m_uiVersion = 0;
    quint32 m_voiceVersion = 0;
    bool m_changed = false;
    bool m_reported[3] = {false, false, false};
};

} // namespace P1ProtocolNamespace
