#pragma once

#include "mixerhardware.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The sound card's microphone and loudspeaker levels through the ALSA simple mixer, and the
// microphone jack. Everything is found once at construction; what was not found stays absent
// and the calls that need it return false. Belongs to the thread that made it.
class COSVolumeController
{
public:
    // The hardware defaults to ALSA's.
    COSVolumeController(const QString& cardName, const QString& codecName, const QString& captureName,
                        const QString& boostName, const QString& playbackName, const QString& jackName,
                        CMixerHardware* hardware = nullptr);
    virtual ~COSVolumeController();

    // Levels within [min, max]; false with min >= max or val outside, or a mixer failure.
    bool SetCaptureLevel(quint8 val, quint8 min, quint8 max);
    bool SetPlaybackLevel(quint8 val, quint8 min, quint8 max);
    bool ReadJack(bool* changed);

    // Hundredths of a dB for a position x (0 to 1) on the exponential scale between min and max.
    static qint64 NormalizedToDb(qint64 min, qint64 max, double x);

    // The boost step and capture dB a capture level gives; false when it cannot be set.
    bool CaptureSetting(quint8 val, quint8 min, quint8 max, qint64* boost, qint64* db, bool* useBoost,
                        double* position) const;

    bool HasCapture() const { return !m_capture.isEmpty(); }
    bool HasBoost() const { return !m_boost.isEmpty(); }
    bool HasPlayback() const { return !m_playback.isEmpty(); }
    bool HasJack() const { return m_jack >= 0; }

private:
    std::unique_ptr<CMixerHardware> m_hw;
    QString m_capture, m_boost, m_playback; // element names found, empty when absent
    qint64 m_captureMin = 0, m_captureMax = 0;
    qint64 m_boostMin = 0, m_boostMax = 0;
    qint64 m_playbackMin = 0, m_playbackMax = 0;
    int m_jack = -1;
    bool m_jackStatus = true;
};
