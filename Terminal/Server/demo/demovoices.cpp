// Writes the demo's voice files: one raw 8 kHz A-law file per acoustic signal ("event1" ..
// "event25"), each one period of a tone cadence (the players of ring-back, hold and the rings
// repeat it, the other signals play once), the tone generator's
// "gen", and "announcement", a spoken-length melody the media broadcaster can send.
// Usage: zedi-demo-voices <folder>
#include "callmanager/mixer/alawcodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Rate = 8000;
constexpr double Pi = 3.14159265358979323846;

// A piece of a cadence: up to two frequencies (0: none) for a time; no frequency is silence.
struct Step {
    double hz1;
    double hz2;
    int ms;
};

// Soft edges (5 ms) so the tones start and end without clicks.
QByteArray render(const QVector<Step>& cadence, double level = 0.35)
{
    QByteArray out;
    for (const Step& step : cadence) {
        const int samples = step.ms * Rate / 1000;
        const int edge = qMin(40, samples / 2);
        for (int i = 0; i < samples; ++i) {
            double v = 0;
            if (step.hz1 > 0)
                v += std::sin(2 * Pi * step.hz1 * i / Rate);
            if (step.hz2 > 0)
                v = (v + std::sin(2 * Pi * step.hz2 * i / Rate)) / 2;
            const double ramp = edge > 0 ? qMin(1.0, qMin(double(i), double(samples - 1 - i)) / edge) : 1.0;
            out.append(char(ContextMixerNamespace::LinearToALaw(int(v * ramp * level * 32767))));
        }
    }
    return out;
}

QVector<Step> repeated(const QVector<Step>& steps, int times)
{
    QVector<Step> out;
    for (int i = 0; i < times; ++i)
        out += steps;
    return out;
}

bool write(const QString& folder, const QString& name, const QByteArray& data)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "zedi-demo-voices: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zedi-demo-voices <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "zedi-demo-voices: cannot make %s\n", argv[1]);
        return 1;
    }
    QVector<QPair<int, QByteArray>> events;
    // 1 ring-back: 425 Hz, 1 s on, 4 s off.
    events << qMakePair(1, render({{425, 0, 1000}, {0, 0, 4000}}));
    // 2 position busy: 425 Hz, 0.35 s on and off.
    events << qMakePair(2, render(repeated({{425, 0, 350}, {0, 0, 350}}, 4)));
    // 3 key confirmation: one short high beep, played once.
    events << qMakePair(3, render({{1000, 0, 80}, {0, 0, 40}}));
    // 4 wrong action: the three rising tones of an information signal.
    events << qMakePair(4, render({{950, 0, 330}, {1400, 0, 330}, {1800, 0, 330}, {0, 0, 1000}}));
    // 5 PTT locked: two low beeps.
    events << qMakePair(5, render({{600, 0, 150}, {0, 0, 100}, {600, 0, 150}, {0, 0, 1600}}));
    // 6 incoming call: a warbling ring, 1 s on, 2 s off.
    const QVector<Step> warble = repeated({{800, 0, 50}, {1000, 0, 50}}, 10);
    events << qMakePair(6, render(warble + QVector<Step>{{0, 0, 2000}}));
    // 7 route congestion: 425 Hz, 0.2 s on and off.
    events << qMakePair(7, render(repeated({{425, 0, 200}, {0, 0, 200}}, 5)));
    // 8 position unattended: 1400 Hz, 0.5 s every 1.5 s.
    events << qMakePair(8, render({{1400, 0, 500}, {0, 0, 1000}}));
    // 9 emergency call: a fast two-tone siren.
    events << qMakePair(9, render(repeated({{650, 0, 250}, {900, 0, 250}}, 4)));
    // 10 call on hold: two short pips every 3 s.
    events << qMakePair(10, render({{425, 0, 150}, {0, 0, 150}, {425, 0, 150}, {0, 0, 2550}}));
    // 11 buzzer (also the alarm's siren): a rough two-frequency tone.
    events << qMakePair(11, render(repeated({{400, 450, 400}, {0, 0, 100}}, 4), 0.5));
    // 12 .. 25 incoming call 2 .. 15: rings of their own pitch and rhythm.
    for (int id = 12; id <= 25; ++id) {
        const double low = 500 + 40 * (id - 12);
        const int beat = 40 + 5 * ((id - 12) % 4);
        const QVector<Step> ring = repeated({{low, 0, beat}, {low * 1.25, 0, beat}}, 1000 / (2 * beat));
        events << qMakePair(id, render(ring + (id % 2 ? QVector<Step>{{0, 0, 300}} + ring : QVector<Step>{}) +
                                       QVector<Step>{{0, 0, 2000}}));
    }
    for (const auto& event : qAsConst(events))
        if (!write(folder, QStringLiteral("event%1").arg(event.first), event.second))
            return 1;
    // An announcement for the broadcaster: a short rising and falling melody, about 6 s.
    QVector<Step> melody;
    const double notes[] = {523, 587, 659, 698, 784, 698, 659, 587};
    for (int round = 0; round < 3; ++round)
        for (double note : notes)
            melody << Step{note, 0, 220} << Step{0, 0, 30};
    if (!write(folder, QStringLiteral("announcement"), render(melody)))
        return 1;
    // The position's tone generator ("gen", the set-up's test tone): 1 s of 1 kHz, repeated.
    if (!write(folder, QStringLiteral("gen"), render({{1000, 0, 1000}})))
        return 1;
    return 0;
}
