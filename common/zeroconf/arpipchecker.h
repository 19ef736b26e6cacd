#ifndef ARPIPCHECKER_H
#define ARPIPCHECKER_H

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <cstdint>

// Tests one IPv4 link-local candidate on the link with raw ARP frames: three probes, then
// three announcements, watching for a reply that shows the address in use. Blocks the caller
// until the candidate is decided or the stop flag is raised.
class ARPipChecker
{
public:
    enum { FrameSize = 60, OperationRequest = 1, OperationReply = 2 };
    // Waits between sends; the defaults are the service's timing, tests shorten them.
    enum { DefaultProbeWaitMs = 400, DefaultClaimWaitMs = 300 };

    ARPipChecker();
    ~ARPipChecker();
    ARPipChecker(const ARPipChecker&) = delete;
    ARPipChecker& operator=(const ARPipChecker&) = delete;

    // True when nobody answered for the candidate and it was announced on the interface.
    bool Check(const QHostAddress& candidate, const QString& interfaceName);

    bool Open(const QString& interfaceName);
    bool SendARP(quint16 operation, const quint8* senderHardware, quint32 senderProtocol,
                 const quint8* targetHardware, quint32 targetProtocol);
    bool Probe();
    bool Claim();
    void Close();

    void SetTiming(int probeWaitMs, int claimWaitMs);
    // Raised from another thread, it ends a check under way within StopSliceMs (as not free).
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    bool Stopped() const { return m_stop && m_stop->load(); }
    enum { StopSliceMs = 50 };
    int ProbeWaitMs() const { return m_probeWaitMs; }
    int ClaimWaitMs() const { return m_claimWaitMs; }

    // The 60-byte broadcast frame sent for the given fields (addresses in host order).
    static QByteArray BuildFrame(quint16 operation, const quint8* senderHardware, quint32 senderProtocol,
                                 const quint8* targetHardware, quint32 targetProtocol);
    // A reply from the candidate aimed at us (or at its own sender) means the address is taken.
    static bool IsConflict(const quint8* frame, int length, quint32 candidate, const quint8* ownHardware);
    static QString HardwareText(const quint8* hardware);

private:
    // One phase: three probes or announcements, waitMs apart, listening for a conflict.
    bool Exchange(bool announce, int waitMs);

    int m_socket = -1;
    quint8 m_deviceAddress[16] = {};
    quint8 m_hardware[6] = {};
    QHostAddress m_candidate;
    int m_probeWaitMs = DefaultProbeWaitMs;
    int m_claimWaitMs = DefaultClaimWaitMs;
    const std::atomic<bool>* m_stop = nullptr;
};

#endif // ARPIPCHECKER_H
