/*
 * Maps a level from a caller's range onto ALSA mixer elements and remembers the microphone jack's
 * last state. The constructor looks the elements up by name and stores their names and ranges; the
 * setters later turn a level into a position from 0 to 1 and that into hundredths of a dB. Capture
 * is split over a coarse boost step and a fine dB value when a boost element was found. An empty
 * element name or a negative m_jack marks what is absent.
 */
#include "osvolumecontroller.h"

#include <QDebug>

#include <cmath>

COSVolumeController::COSVolumeController(const QString& cardName, const QString& /*codecName*/,
                                         const QString& captureName, const QString& boostName,
                                         const QString& playbackName, const QString& jackName,
                                         CMixerHardware* hardware)
    : m_hw(hardware ? hardware : MakeAlsaMixerHardware())
{
    // On failure the members keep their defaults, so both setters return false and ReadJack
    // answers true with no change.
    if (!m_hw->OpenCard(cardName))
        return;
    for (const CMixerHardware::Element& e : m_hw->Elements()) {
        if (e.hasCaptureVolume && !e.name.isEmpty()) {
            // Boost is later set as a raw step through SetCaptureVolume, so its range is kept in
            // raw units, while capture is set in dB.
            const bool boost = e.name == boostName;
            const qint64 lo = boost ? e.captureRawMin : e.captureDbMin;
            const qint64 hi = boost ? e.captureRawMax : e.captureDbMax;
            // An element whose ends coincide cannot be adjusted and counts as not found.
            if (lo != hi) {
                if (e.name == captureName) {
                    m_capture = e.name;
                    m_captureMin = lo;
                    m_captureMax = hi;
                    qInfo() << "COSVolumeController - capture mixer FOUND";
                } else if (boost) {
                    m_boost = e.name;
                    m_boostMin = lo;
                    m_boostMax = hi;
                    qInfo() << "COSVolumeController - boost mixer FOUND";
                }
            }
        }
        if (e.hasPlaybackVolume && !e.name.isEmpty() && e.playbackDbMin != e.playbackDbMax && e.name == playbackName) {
            m_playback = e.name;
            m_playbackMin = e.playbackDbMin;
            m_playbackMax = e.playbackDbMax;
            qInfo() << "COSVolumeController - playback mixer FOUND";
        }
    }
    const QStringList controls = m_hw->Controls();
    // There is no break: if several matching controls can be read, the last one is kept.
    for (int i = 0; i < controls.size(); ++i) {
        if (!controls.at(i).contains(jackName))
            continue;
        bool on = false;
        if (m_hw->ReadSwitch(i, &on)) {
            m_jack = i;
            m_jackStatus = on;
            qInfo().noquote() << QStringLiteral("Mic Jack: found [status=%1]").arg(on ? 1 : 0);
        }
    }
}

COSVolumeController::~COSVolumeController() = default;

qint64 COSVolumeController::NormalizedToDb(qint64 min, qint64 max, double x)
{
    // c is the linear amplitude of min relative to max, so x = 0 gives exactly min and x = 1 gives
    // max. With min -1725, max 3000 and x = 0.5, c is about 0.163 and the result 1588, well above
    // the middle of the dB range.
    const double c = std::pow(10.0, double(min - max) / 6000.0);
    return std::llround(double(max) + 6000.0 * std::log10(x * (1.0 - c) + c));
}

bool COSVolumeController::CaptureSetting(quint8 val, quint8 min, quint8 max, qint64* boost, qint64* db,
                                         bool* useBoost, double* position) const
{
    // A range with min >= max (or a value outside it) has no position: refused, not divided by zero.
    if (min >= max || val < min || val > max || m_capture.isEmpty())
        return false;
    const double h = double(val - min) / double(max - min);
    *useBoost = !m_boost.isEmpty();
    // Without boost, position is left unwritten, so the caller has to initialise it.
    if (!*useBoost) {
        *boost = 0;
        *db = NormalizedToDb(m_captureMin, m_captureMax, h);
        return true;
    }
    // Each boost step covers an equal share of the range, and capture sweeps its whole span within
    // it. With raw boost 0 to 3, step is 0.25; h = 0.6 gives t = 2.4, so boost 2 and capture
    // position 0.4.
    const double step = 1.0 / double(m_boostMax - m_boostMin + 1);
    double p;
    double y;
    if (h > 0 && h < 1) {
        const double t = h / step;
        y = std::floor(t);
        p = t - y;
    } else if (h <= 0) {
        p = 0;
        y = std::floor(h / step);
    } else {
        p = 1;
        // At h = 1 the plain division would give one step too many, 4 instead of 3 for four steps;
        // 0.999 / 0.25 floors to 3.
        y = std::floor(0.999 / step);
    }
    *boost = qint64(y);
    *position = p;
    *db = NormalizedToDb(m_captureMin, m_captureMax, p);
    return true;
}

bool COSVolumeController::SetCaptureLevel(quint8 val, quint8 min, quint8 max)
{
    qint64 boost = 0;
    qint64 db = 0;
    bool useBoost = false;
    double position = 0;
    if (!CaptureSetting(val, min, max, &boost, &db, &useBoost, &position))
        return false;
    if (useBoost) {
        qDebug().noquote() << QStringLiteral("Set Capture [val=%1,min=%2,max=%3]->y=%4,z=%5,Pval=%6,boostDelta=%7")
                                  .arg(val).arg(min).arg(max).arg(boost).arg(db).arg(position)
                                  .arg(1.0 / double(m_boostMax - m_boostMin + 1));
        // If the boost step is refused, the capture element is left untouched.
        if (!m_hw->SetCaptureVolume(m_boost, boost))
            return false;
        return m_hw->SetCaptureDb(m_capture, db);
    }
    qDebug().noquote() << QStringLiteral("Set Capture [val=%1,min=%2,max=%3]->x=%4").arg(val).arg(min).arg(max).arg(db);
    return m_hw->SetCaptureDb(m_capture, db);
}

bool COSVolumeController::SetPlaybackLevel(quint8 val, quint8 min, quint8 max)
{
    if (m_playback.isEmpty() || min >= max || val < min || val > max)
        return false;
    const qint64 x = NormalizedToDb(m_playbackMin, m_playbackMax, double(val - min) / double(max - min));
    qDebug().noquote() << QStringLiteral("Set Playback [val=%1,min=%2,max=%3]->x=%4").arg(val).arg(min).arg(max).arg(x);
    return m_hw->SetPlaybackDb(m_playback, x);
}

bool COSVolumeController::ReadJack(bool* changed)
{
    *changed = false;
    // Without a jack control this is the initial true, so a card lacking one reads as on.
    if (m_jack < 0)
        return m_jackStatus;
    bool on = false;
    if (!m_hw->ReadSwitch(m_jack, &on))
        return m_jackStatus;
    *changed = on != m_jackStatus;
    m_jackStatus = on;
    return m_jackStatus;
}
