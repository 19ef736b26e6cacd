#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The calls COSPlaybackDevice makes on an open, configured playback PCM. Results are frames
// or negative errno values as ALSA gives them. The ALSA one is made by Open; tests hand in
// their own through Adopt.
class CPcmIo
{
public:
    virtual ~CPcmIo() = default;
    virtual long Writei(const char* data, unsigned long frames) = 0;
    virtual long Avail() = 0;
    virtual int Prepare() = 0;
    virtual int Resume() = 0;
    // Waits until the PCM can take frames, at most ms.
    virtual int Wait(int ms) = 0;
    virtual int Close() = 0;
};

// A sound card's playback PCM through ALSA: 8000 Hz, S16_LE, interleaved, short buffer,
// non-blocking writes in whole periods. One owner thread; no lock.
class COSPlaybackDevice
{
public:
    explicit COSPlaybackDevice(int channels);
    ~COSPlaybackDevice();

    COSPlaybackDevice(const COSPlaybackDevice&) = delete;
    COSPlaybackDevice& operator=(const COSPlaybackDevice&) = delete;

    bool Open(const QString& wanted);
    bool OpenByName(const QString& wanted);
    bool Configure();
    bool Close();
    int Recover(int error);
    int AvailableBytes(int* error, bool* xrunHandled);
    int BufferBytes() const { return int(m_bufferFrames * 2); }
    // Hands the data to the PCM in whole periods; what the PCM cannot take yet stays pending
    // (at most MaxPendingPeriods periods, the oldest dropped beyond). taken is the data's size.
    bool Write(const QByteArray& data, int* taken);
    bool IsOpen() const { return m_open; }

    // An already configured PCM (tests).
    void Adopt(std::unique_ptr<CPcmIo> io, unsigned bufferFrames, unsigned periodFrames);

    const QString& Name() const { return m_name; }
    const QString& LastError() const { return m_lastError; }
    int PendingBytes() const { return m_pending.size(); }
    // Bytes dropped from the front of a backlog that outgrew its bound, in all.
    qint64 DroppedBytes() const { return m_droppedBytes; }
    unsigned PeriodFrames() const { return m_periodFrames; }
    int Channels() const { return m_channels; }

    // PCM names of one direction whose name contains the filter.
    static QList<QByteArray> ListDevices(bool input, const QString& filter);
    // Of the hint names, the one Open chooses for wanted: the shortest containing it, the
    // first of equal length; empty when none. count gets the number of candidates.
    static QString ChooseDevice(const QList<QByteArray>& names, const QString& wanted, int* count);

    static constexpr int MaxPendingPeriods = 32;
    // How long a write that found the PCM full waits for room once.
    static constexpr int FullWaitMs = 10;

private:
    QString m_name = QStringLiteral("NONE");
    QString m_lastError = QStringLiteral("Not initialized");
    qint64 m_droppedBytes = 0;
    // Drops of the current stall; unsigned, so a stall of years wraps instead of overflowing.
    quint32 m_stallDrops = 0;
    bool m_open = false;
    void* m_handle = nullptr; // snd_pcm_t* while Open made it
    std::unique_ptr<CPcmIo> m_io;
    unsigned m_bufferFrames = 0;
    unsigned m_periodFrames = 0;
    int m_channels;
    QByteArray m_pending;
};
