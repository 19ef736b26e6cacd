/*
 * Reaches one ALSA sound card by its name, lists and sets its simple mixer elements, and reads its
 * switch controls. OpenCard comes first and keeps a high-level control handle. Elements then opens
 * the mixer on the same card on its first use, and the volume setters work on that mixer, so they
 * fail until Elements has succeeded. Controls likewise fills the table that ReadSwitch indexes.
 * All handles stay open for reuse until the object is destroyed.
 */
#include "mixerhardware.h"

#include <alsa/asoundlib.h>

namespace {

class CAlsaMixerHardware : public CMixerHardware
{
public:
    ~CAlsaMixerHardware() override
    {
        if (m_mixer)
            snd_mixer_close(m_mixer);
        if (m_value)
            snd_ctl_elem_value_free(m_value);
        if (m_hctl)
            snd_hctl_close(m_hctl); // closes the control handle with it
    }

    bool OpenCard(const QString& cardName) override
    {
        // -1 asks snd_card_next for the first card, and it sets card back to -1 after the last
        // one, which ends the loop.
        int card = -1;
        while (snd_card_next(&card) >= 0 && card >= 0 && card <= 9) {
            char* name = nullptr;
            if (snd_card_get_name(card, &name) < 0)
                continue;
            const bool match = cardName == QString::fromLatin1(name);
            // ALSA allocates the name for the caller, so it is freed on both outcomes, after the
            // comparison has used it.
            free(name);
            if (!match)
                continue;
            if (m_hctl) {
                snd_hctl_close(m_hctl);
                m_hctl = nullptr;
            }
            // The name, such as "hw:1" for card 1, is kept because Elements attaches the mixer
            // through it later.
            m_device = QStringLiteral("hw:%1").arg(card).toLatin1();
            snd_ctl_t* ctl = nullptr;
            if (snd_ctl_open(&ctl, m_device.constData(), SND_CTL_NONBLOCK) < 0)
                continue;
            // When this fails, the control handle has not been taken over and must be closed here.
            // After success it belongs to m_hctl and must not be closed separately.
            if (snd_hctl_open_ctl(&m_hctl, ctl) < 0) {
                snd_ctl_close(ctl);
                m_hctl = nullptr;
                continue;
            }
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca(&info);
            if (snd_ctl_card_info(ctl, info) < 0)
                continue;
            m_ctl = ctl;
            m_hasPcm = HasPcm();
            return true;
        }
        return false;
    }

    QList<Element> Elements() override
    {
        QList<Element> list;
        if (!m_ctl || !m_hasPcm)
            return list;
        if (!m_mixer) {
            if (snd_mixer_open(&m_mixer, 0) < 0) {
                m_mixer = nullptr;
                return list;
            }
            // The order matters: attach names the card, register installs the simple element
            // class, and only then can load build the elements. On failure the mixer is closed and
            // reset, so the next call starts over instead of using a half-built one.
            if (snd_mixer_attach(m_mixer, m_device.constData()) < 0
                || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 || snd_mixer_load(m_mixer) < 0) {
                snd_mixer_close(m_mixer);
                m_mixer = nullptr;
                return list;
            }
        }
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e; e = snd_mixer_elem_next(e)) {
            Element el;
            el.name = QString::fromLatin1(snd_mixer_selem_get_name(e));
            el.hasCaptureVolume = snd_mixer_selem_has_capture_volume(e);
            el.hasPlaybackVolume = snd_mixer_selem_has_playback_volume(e);
            // Scratch values shared by the range queries. They are copied only after a query
            // succeeds, so a range ALSA cannot give stays 0 to 0 instead of taking over the
            // previous one.
            long a = 0, b = 0;
            if (el.hasCaptureVolume) {
                if (snd_mixer_selem_get_capture_dB_range(e, &a, &b) >= 0)
                    el.captureDbMin = a, el.captureDbMax = b;
                if (snd_mixer_selem_get_capture_volume_range(e, &a, &b) >= 0)
                    el.captureRawMin = a, el.captureRawMax = b;
            }
            if (el.hasPlaybackVolume && snd_mixer_selem_get_playback_dB_range(e, &a, &b) >= 0)
                el.playbackDbMin = a, el.playbackDbMax = b;
            list.append(el);
        }
        return list;
    }

    bool SetCaptureVolume(const QString& element, qint64 raw) override
    {
        snd_mixer_elem_t* e = Find(element);
        return e && snd_mixer_selem_set_capture_volume_all(e, long(raw)) >= 0;
    }
    bool SetCaptureDb(const QString& element, qint64 db) override
    {
        snd_mixer_elem_t* e = Find(element);
        return e && snd_mixer_selem_set_capture_dB_all(e, long(db), 0) >= 0;
    }
    bool SetPlaybackDb(const QString& element, qint64 db) override
    {
        snd_mixer_elem_t* e = Find(element);
        return e && snd_mixer_selem_set_playback_dB_all(e, long(db), 0) >= 0;
    }

    QStringList Controls() override
    {
        QStringList names;
        // Cleared before anything can fail, so a failed load leaves no old indexes usable. Names
        // and elements are appended together, so position i in the returned list is the index
        // ReadSwitch expects.
        m_elems.clear();
        if (!m_hctl || snd_hctl_load(m_hctl) < 0)
            return names;
        for (snd_hctl_elem_t* e = snd_hctl_first_elem(m_hctl); e; e = snd_hctl_elem_next(e)) {
            names.append(QString::fromLatin1(snd_hctl_elem_get_name(e)));
            m_elems.append(e);
        }
        return names;
    }

    bool ReadSwitch(int control, bool* on) override
    {
        // Before Controls has run the table is empty, so any index is refused here.
        if (control < 0 || control >= m_elems.size())
            return false;
        // Allocated on the first read, reused by later ones and freed in the destructor.
        if (!m_value && snd_ctl_elem_value_malloc(&m_value) < 0)
            return false;
        snd_ctl_elem_value_clear(m_value);
        if (snd_hctl_elem_read(m_elems.at(control), m_value) < 0)
            return false;
        *on = snd_ctl_elem_value_get_boolean(m_value, 0) == 1;
        return true;
    }

private:
    // Asks for devices 0 to 9 in both directions and stops at the first that answers. Elements
    // returns an empty list for a card without any.
    bool HasPcm()
    {
        snd_pcm_info_t* info = nullptr;
        snd_pcm_info_alloca(&info);
        for (int device = 0; device <= 9; ++device) {
            for (snd_pcm_stream_t stream : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK}) {
                snd_pcm_info_set_device(info, unsigned(device));
                snd_pcm_info_set_subdevice(info, 0);
                snd_pcm_info_set_stream(info, stream);
                if (snd_ctl_pcm_info(m_ctl, info) >= 0)
                    return true;
            }
        }
        return false;
    }

    // Returns the first element of that name. ALSA tells elements of equal name apart by an index,
    // which is not compared here, so later ones cannot be reached.
    snd_mixer_elem_t* Find(const QString& name)
    {
        if (!m_mixer)
            return nullptr;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e; e = snd_mixer_elem_next(e))
            if (name == QString::fromLatin1(snd_mixer_selem_get_name(e)))
                return e;
        return nullptr;
    }

    QByteArray m_device;
    // Borrowed: m_hctl owns this handle and closes it. It stays null until OpenCard has succeeded,
    // which Elements uses as its check.
    snd_ctl_t* m_ctl = nullptr;
    snd_hctl_t* m_hctl = nullptr;
    snd_mixer_t* m_mixer = nullptr;
    bool m_hasPcm = false;
    // The elements belong to m_hctl and are valid only while that handle is open.
    QList<snd_hctl_elem_t*> m_elems;
    snd_ctl_elem_value_t* m_value = nullptr;
};

} // namespace

// The caller owns the returned object; deleting it closes the ALSA handles.
CMixerHardware* MakeAlsaMixerHardware()
{
    return new CAlsaMixerHardware;
}
