#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The ALSA mixer of one sound card as COSVolumeController needs it: its simple elements with
// their ranges, level setting, and reading the high-level switch controls (the jack). The
// ALSA one is MakeAlsaMixerHardware; tests use a fake.
class CMixerHardware
{
public:
    struct Element
    {
        QString name;
        bool hasCaptureVolume = false;
        bool hasPlaybackVolume = false;
        qint64 captureDbMin = 0, captureDbMax = 0;   // hundredths of a dB
        qint64 captureRawMin = 0, captureRawMax = 0; // raw volume
        qint64 playbackDbMin = 0, playbackDbMax = 0;
    };

    virtual ~CMixerHardware() = default;
    // Opens the first card (0 to 9) whose ALSA name is exactly cardName; false when none.
    virtual bool OpenCard(const QString& cardName) = 0;
    // The simple mixer elements; empty when the card has no PCM device or no mixer.
    virtual QList<Element> Elements() = 0;
    virtual bool SetCaptureVolume(const QString& element, qint64 raw) = 0;
    virtual bool SetCaptureDb(const QString& element, qint64 db) = 0;
    virtual bool SetPlaybackDb(const QString& element, qint64 db) = 0;
    // The high-level control names, in control order.
    virtual QStringList Controls() = 0;
    // Boolean value 0 of a control; false when it cannot be read.
    virtual bool ReadSwitch(int control, bool* on) = 0;
};

CMixerHardware* MakeAlsaMixerHardware();
