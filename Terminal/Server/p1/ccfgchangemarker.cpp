#include "p1/ccfgchangemarker.h"

namespace P1ProtocolNamespace {

CCFGChangeMarker::CCFGChangeMarker(QObject* parent, quint32 channelVersion, quint32 uiVersion, quint32 voiceVersion)
    : QObject(parent), m_channelVersion(channelVersion), m_uiVersion(uiVersion), m_voiceVersion(voiceVersion)
{
}

void CCFGChangeMarker::Report(int type, quint32& held, quint32 version)
{
    m_reported[type] = true;
    if (held != version)
        m_changed = true;
    held = version;
}

void CCFGChangeMarker::ReportChannelVersion(quint32 version) { Report(0, m_channelVersion, version); }
void CCFGChangeMarker::ReportUiVersion(quint32 version) { Report(1, m_uiVersion, version); }
void CCFGChangeMarker::ReportVoiceVersion(quint32 version) { Report(2, m_voiceVersion, version); }

bool CCFGChangeMarker::TakeCompleted()
{
    // A push sends voice files only when the position has some: the channels and the panel
    // form make it complete, the voices installed before them count with them.
    if (!(m_reported[0] && m_reported[1]))
        return false;
    const bool changed = m_changed;
    m_changed = false;
    m_reported[0] = m_reported[1] = m_reported[2] = false;
    return changed;
}

} // namespace P1ProtocolNamespace
