/*
 * Finds a playback PCM by part of its name, configures it and feeds it 16-bit sound one period at
 * a time. Open runs OpenByName, which picks from ALSA's hint list, and then Configure, which
 * records the buffer and period sizes that Write works with. Writing, the free-space query and
 * closing go through m_io, so an adopted PCM takes the same path as a real one. Negative results
 * from writing or the query go to Recover, which either makes the PCM playable again or closes the
 * device and resets m_io, so callers must check its result before going on.
 */
#include "osplaybackdevice.h"

#include "log/onepassargs.h"

#include <QDebug>
#include <QThread>

#include <alsa/asoundlib.h>

#include <cerrno>

namespace {

// Forwards each call to ALSA unchanged. It has no destructor that closes the PCM, so Close has to
// be called before the object is dropped, as COSPlaybackDevice::Close does.
class CAlsaPcmIo : public CPcmIo
{
public:
    explicit CAlsaPcmIo(snd_pcm_t* pcm) : m_pcm(pcm) {}
    long Writei(const char* data, unsigned long frames) override { return snd_pcm_writei(m_pcm, data, frames); }
    long Avail() override { return snd_pcm_avail_update(m_pcm); }
    int Prepare() override { return snd_pcm_prepare(m_pcm); }
    int Resume() override { return snd_pcm_resume(m_pcm); }
    int Wait(int ms) override { return snd_pcm_wait(m_pcm, ms); }
    int Close() override { return snd_pcm_close(m_pcm); }

private:
    snd_pcm_t* m_pcm;
};

QString AlsaError(int error)
{
    return QString::fromLatin1(snd_strerror(error));
}

// NAME, DESC and IOID of every "pcm" hint; false when ALSA has no list.
struct Hint
{
    QByteArray name;
    bool hasDesc = false;
    bool hasIoid = false;
    QByteArray ioid;
};

// Copies the hints into Qt types so that ALSA's list can be freed before returning. Card -1 asks
// for the PCMs of all cards.
bool ReadHints(QList<Hint>& hints)
{
    void** list = nullptr;
    if (snd_device_name_hint(-1, "pcm", &list) < 0)
        return false;
    for (void** h = list; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* ioid = snd_device_name_get_hint(*h, "IOID");
        // The PCM called "null" discards what it is given, so it is left out and cannot be chosen
        // as an output.
        if (name && qstrcmp(name, "null") != 0) {
            Hint hint;
            hint.name = name;
            hint.hasDesc = desc != nullptr;
            hint.hasIoid = ioid != nullptr;
            // A missing IOID is ALSA's way of saying that the PCM works in both directions;
            // hasIoid keeps that apart from an empty text.
            hint.ioid = ioid;
            hints.append(hint);
        }
        // Each hint string is allocated for the caller. Missing ones are null, which free accepts.
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(list);
    return true;
}

} // namespace

COSPlaybackDevice::COSPlaybackDevice(int channels) : m_channels(channels) {}

COSPlaybackDevice::~COSPlaybackDevice()
{
    Close();
}

bool COSPlaybackDevice::Open(const QString& wanted)
{
    return OpenByName(wanted) && Configure();
}

// For "CARD=PCH", the name "hw:CARD=PCH,DEV=0" with 17 characters wins over
// "plughw:CARD=PCH,DEV=0" with 21. An empty wanted text is contained in every name, so the
// shortest of all is chosen.
QString COSPlaybackDevice::ChooseDevice(const QList<QByteArray>& names, const QString& wanted, int* count)
{
    QString chosen;
    int candidates = 0;
    for (const QByteArray& n : names) {
        // ALSA's names are the bytes of its UTF-8 configuration, as the channel configuration's are.
        const QString name = QString::fromUtf8(n);
        if (!name.contains(wanted))
            continue;
        ++candidates;
        // The first candidate needs its own test: chosen is still empty then, and no name is
        // shorter than that. The strict comparison keeps the earlier of two equally long names.
        if (candidates == 1 || name.size() < chosen.size())
            chosen = name;
    }
    if (count)
        *count = candidates;
    return chosen;
}

bool COSPlaybackDevice::OpenByName(const QString& wanted)
{
    QList<Hint> hints;
    if (!ReadHints(hints)) {
        m_lastError = QStringLiteral("cannot access audio device list");
        return false;
    }
    QList<QByteArray> names;
    for (const Hint& h : hints)
        names.append(h.name);
    int count = 0;
    const QString chosen = ChooseDevice(names, wanted, &count);
    if (count == 0)
        return false;
    qDebug().noquote() << OnePass(QStringLiteral("Play device <%1> selected witn name <%2> from %3 alternatives"),
                                  wanted, chosen, count);
    // The device in use is closed only once a new name has been found, so a search without a match
    // leaves it playing.
    if (m_open)
        Close();
    snd_pcm_t* pcm = nullptr;
    const int err = snd_pcm_open(&pcm, chosen.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, 0);
    m_name = chosen;
    if (err < 0) {
        m_lastError = QStringLiteral("cannot open audio device <%1> [%2] for play").arg(chosen, AlsaError(err));
        return false;
    }
    m_handle = pcm;
    m_io = std::make_unique<CAlsaPcmIo>(pcm);
    m_open = true;
    return true;
}

bool COSPlaybackDevice::Configure()
{
    // Needs the real ALSA handle. An adopted PCM has none, so it is refused here and stays open.
    auto* pcm = static_cast<snd_pcm_t*>(m_handle);
    if (!m_open || !pcm) {
        m_lastError = QStringLiteral("cannot initialize hardware parameter structure (%1)").arg(AlsaError(-EBADFD));
        return false;
    }
    snd_pcm_hw_params_t* params = nullptr;
    // Shared exit for the failures below: it keeps the text, frees the parameters if they were
    // allocated and closes the device, so a PCM that is only partly configured does not stay open.
    // Capturing params by reference lets it see the pointer set after this point.
    auto fail = [&](const QString& text) {
        m_lastError = text;
        if (params)
            snd_pcm_hw_params_free(params);
        Close();
        return false;
    };
    int err = snd_pcm_hw_params_malloc(&params);
    if (err < 0)
        return fail(QStringLiteral("cannot allocate hardware parameter structure (%1)").arg(AlsaError(err)));
    // Starts from everything the PCM supports; each setter below narrows that down, and one that
    // cannot be met fails.
    if ((err = snd_pcm_hw_params_any(pcm, params)) < 0)
        return fail(QStringLiteral("cannot initialize hardware parameter structure (%1)").arg(AlsaError(err)));
    if ((err = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return fail(QStringLiteral("cannot set access type (%1)").arg(AlsaError(err)));
    if ((err = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE)) < 0)
        return fail(QStringLiteral("cannot set sample format (%1)").arg(AlsaError(err)));
    if ((err = snd_pcm_hw_params_set_rate(pcm, params, 8000, 0)) < 0)
        return fail(QStringLiteral("cannot set sample rate (%1)").arg(AlsaError(err)));
    if ((err = snd_pcm_hw_params_set_channels(pcm, params, unsigned(m_channels))) < 0)
        return fail(QStringLiteral("cannot set channel count (%1)").arg(AlsaError(err)));
    // In microseconds, 60 ms per channel: one channel asks for 480 frames at 8000 Hz, two channels
    // for 960. ALSA may settle on a nearby value, so the real size is read back below.
    unsigned bufferTime = unsigned(m_channels) * 60000;
    int dir = 0;
    if ((err = snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferTime, &dir)) < 0)
        return fail(QStringLiteral("Unable to set buffer time %1 for playback: %2").arg(bufferTime).arg(AlsaError(err)));
    snd_pcm_uframes_t frames = 0;
    if ((err = snd_pcm_hw_params_get_buffer_size(params, &frames)) < 0)
        return fail(QStringLiteral("Unable to get buffer size for playback: %1").arg(AlsaError(err)));
    m_bufferFrames = unsigned(frames);
    // 10 ms, which is 80 frames at 8000 Hz if the card grants it. Write uses the size read back,
    // not this request.
    unsigned periodTime = 10000;
    if ((err = snd_pcm_hw_params_set_period_time_near(pcm, params, &periodTime, &dir)) < 0)
        return fail(QStringLiteral("Unable to set period time %1 for playback: %2").arg(periodTime).arg(AlsaError(err)));
    if ((err = snd_pcm_hw_params_get_period_size(params, &frames, &dir)) < 0)
        return fail(QStringLiteral("Unable to get period size for playback: %1").arg(AlsaError(err)));
    m_periodFrames = unsigned(frames);
    qInfo().noquote() << OnePass(QStringLiteral("DEBUG ALSA[%1]: ch=%2,bsz_fr=%3psz=%4"), m_name, m_channels,
                                 m_bufferFrames, m_periodFrames);
    // Up to here only the parameter structure was changed; this call applies it to the PCM.
    if ((err = snd_pcm_hw_params(pcm, params)) < 0)
        return fail(QStringLiteral("cannot set parameters (%1)").arg(AlsaError(err)));
    snd_pcm_hw_params_free(params);
    params = nullptr;
    // The PCM was opened in blocking mode. From here on a full card answers -EAGAIN instead of
    // holding up the thread, which the loop in Write relies on.
    snd_pcm_nonblock(pcm, 1);
    if ((err = snd_pcm_prepare(pcm)) < 0)
        return fail(QStringLiteral("cannot prepare audio interface for use (%1)").arg(AlsaError(err)));
    return true;
}

void COSPlaybackDevice::Adopt(std::unique_ptr<CPcmIo> io, unsigned bufferFrames, unsigned periodFrames)
{
    // The PCM held so far is closed before the new one replaces it. A null io leaves the device
    // closed.
    Close();
    m_io = std::move(io);
    m_handle = nullptr;
    m_bufferFrames = bufferFrames;
    m_periodFrames = periodFrames;
    m_open = m_io != nullptr;
}

bool COSPlaybackDevice::Close()
{
    if (!m_open)
        return false;
    // Cleared first, so a second Close, such as the destructor's after a failed Recover, returns
    // false and does not close the PCM twice.
    m_open = false;
    const int err = m_io ? m_io->Close() : 0;
    m_io.reset();
    m_handle = nullptr;
    return err >= 0;
}

// Returns 0 when the caller may try again. Otherwise it returns the error with the device already
// closed and m_io gone.
int COSPlaybackDevice::Recover(int error)
{
    if (!m_io)
        return error;
    // An underrun: the card ran out of samples and stopped, and it has to be prepared before it
    // accepts new ones.
    if (error == -EPIPE) {
        m_io->Prepare();
        return 0;
    }
    if (error == -ESTRPIPE) {
        int err;
        // After a system suspend, ALSA answers -EAGAIN until the hardware is back. This blocks the
        // calling thread in steps of one second; if resuming fails for another reason, the PCM is
        // prepared afresh instead.
        while ((err = m_io->Resume()) == -EAGAIN)
            QThread::sleep(1);
        if (err < 0)
            m_io->Prepare();
        return 0;
    }
    m_lastError = QStringLiteral("cannot recovery audio device [%1]").arg(AlsaError(error));
    Close();
    return error;
}

int COSPlaybackDevice::AvailableBytes(int* error, bool* xrunHandled)
{
    if (!m_io) {
        *error = -EBADFD;
        return 0;
    }
    // One call returns both things: a positive result is free frames, a negative one an error. 240
    // frames give error 0 and a return of 480, at two bytes per sample.
    long a = m_io->Avail();
    *error = a <= 0 ? int(a) : 0;
    if (*error == 0) {
        *xrunHandled = false;
        return a > 0 ? int(a * 2) : 0;
    }
    // After a successful recovery the room is asked for again, since the first answer was only the
    // error. xrunHandled then tells the caller that playback was interrupted.
    if (*error < 0) {
        *error = Recover(*error);
        if (*error != 0 || !m_io)
            return 0;
        a = m_io->Avail();
        *error = a <= 0 ? int(a) : 0;
        *xrunHandled = *error == 0;
        return a > 0 && *error == 0 ? int(a * 2) : 0;
    }
    return 0;
}

bool COSPlaybackDevice::Write(const QByteArray& data, int* taken)
{
    *taken = 0;
    if (!m_open || !m_io)
        return false;
    m_pending.append(data);
    const int frameBytes = m_channels * 2;
    const int period = int(m_periodFrames) * frameBytes;
    // Bounded backlog: a stalled card must not make the pending bytes grow without end.
    const int limit = period * MaxPendingPeriods;
    if (period > 0 && m_pending.size() > limit) {
        const int excess = m_pending.size() - limit;
        // Rounds the excess up to whole frames, because cutting inside a frame would shift the
        // remaining samples between channels. With two channels a frame has 4 bytes, so an excess
        // of 10 drops 12.
        const int dropped = excess - excess % frameBytes + (excess % frameBytes ? frameBytes : 0);
        m_pending.remove(0, dropped);
        m_droppedBytes += dropped;
        // Told on a stall's first drop and then every 100th, so that a stalled card cannot flood the log.
        if (m_stallDrops++ % 100 == 0)
            qInfo().noquote() << OnePass(QStringLiteral("WARNING: ALSA[%1]: play backlog over %2 bytes, %3 bytes dropped "
                                                        "(%4 in all)"),
                                         m_name, limit, dropped, m_droppedBytes);
    }
    bool waited = false;
    // Less than one period stays in m_pending and goes out once later data completes it.
    while (period > 0 && m_pending.size() >= period) {
        const long result = m_io->Writei(m_pending.constData(), m_periodFrames);
        if (result == -EAGAIN) {
            // The card is full: wait for room once, then leave the rest for the next call.
            if (waited)
                break;
            // Set once per call and not reset, so a call waits at most FullWaitMs however often
            // the card reports that it is full.
            waited = true;
            m_io->Wait(FullWaitMs);
            continue;
        }
        if (result >= 0) {
            // A short write takes only the frames the PCM accepted.
            m_pending.remove(0, int(result) * frameBytes);
            // Nothing was accepted and nothing was reported as wrong; trying again at once could
            // spin without end, so the rest waits for the next call.
            if (result == 0)
                break;
            continue;
        }
        // After a successful recovery the loop sends the same bytes again, as none were removed.
        // Otherwise the device is closed and the backlog is discarded, so that old sound is not
        // played if it is opened again.
        if (Recover(int(result)) != 0) {
            m_pending.clear();
            return false;
        }
    }
    // A card that took its backlog again has ended its stall: the next stall's first drop is told.
    if (m_pending.size() < period)
        m_stallDrops = 0;
    *taken = data.size();
    return m_open;
}

QList<QByteArray> COSPlaybackDevice::ListDevices(bool input, const QString& filter)
{
    QList<QByteArray> names;
    QList<Hint> hints;
    if (!ReadHints(hints))
        return names;
    const QByteArray direction = input ? "Input" : "Output";
    for (const Hint& h : hints) {
        // Entries without a description are skipped. Those without an IOID pass for both
        // directions, so the same name can appear in the input and the output list.
        if (!h.hasDesc || (h.hasIoid && h.ioid != direction))
            continue;
        if (QString::fromUtf8(h.name).contains(filter))
            names.append(h.name);
    }
    return names;
}
