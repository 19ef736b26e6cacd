#pragma once

#include <QByteArray>
#include <QString>

// The test ALSA configuration: file PCMs with hints beside the system's configuration.
//   zedi_out, zedi_mix: output into out.raw, mix.raw (mono or stereo, unpaced)
//   zedi_in: input reading in.raw (a 1 kHz tone, 8000 Hz mono)
namespace SoundCardTestEnv {
// Writes the configuration into a private folder and points ALSA at it; before any ALSA call.
void Setup();
QString Dir();
// Defines one more input like zedi_in, found by the next ALSA lookup.
void AddInput(const QString& name);
QString Path(const QString& file);
QByteArray Tone(int rate, int channels, double frequency, int amplitude, int frames);
}
