/*
 * Drives the sound card classes with scripted answers in place of hardware. The volume tests hand
 * a FakeMixer to the controller and read back the calls it recorded; the write tests let a device
 * adopt a FakePcm and compare the bytes it accepted. Names, gain control, resampling and mixing
 * are checked on plain values and generated tones. A slot with a matching _data function runs once
 * for each row, with the objects under test built anew. Inside writeLogic and the mixing tests the
 * steps build on each other, since pending bytes and slot positions carry over, so their order
 * matters.
 */
#include "soundcardtestenv.h"

#include "callmanager/audio/audiodevicename.h"
#include "callmanager/audio/audioplaystreamer.h"
#include "callmanager/audio/audiorecordstreamer.h"
#include "callmanager/audio/captureconverter.h"
#include "callmanager/audio/osplaybackdevice.h"
#include "callmanager/audio/osvolumecontroller.h"
#include "callmanager/audio/speexagc.h"
#include "callmanager/mixer/alawcodec.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <cmath>

using ContextMixerNamespace::ALawToLinear;
using ContextMixerNamespace::LinearToALaw;

namespace {

// A mixer with the elements and controls a test gives; records every level set.
class FakeMixer : public CMixerHardware
{
public:
    bool cardPresent = true;
    QList<Element> elements;
    // Index i of controls, switches and readable describes the same control. A control past the
    // end of readable counts as a failed read, while each true entry in readable needs an entry in
    // switches, because ReadSwitch indexes it without a check.
    QStringList controls;
    QList<bool> switches;
    QList<bool> readable;
    QStringList calls;

    bool OpenCard(const QString& name) override { return cardPresent && name == "HDA Intel PCH"; }
    QList<Element> Elements() override { return elements; }
    // The text made here is what the tests compare, for example "boost Mic Boost++=2" for a raw
    // step. A change to the wording must be made in the expected call lists too.
    bool SetCaptureVolume(const QString& e, qint64 raw) override { return Call(QString("boost %1=%2").arg(e).arg(raw)); }
    bool SetCaptureDb(const QString& e, qint64 db) override { return Call(QString("capture %1=%2").arg(e).arg(db)); }
    bool SetPlaybackDb(const QString& e, qint64 db) override { return Call(QString("playback %1=%2").arg(e).arg(db)); }
    QStringList Controls() override { return controls; }
    bool ReadSwitch(int control, bool* on) override
    {
        // On failure *on keeps the value the caller put there, so a caller that ignores the result
        // would read its own initial value.
        if (control >= readable.size() || !readable.at(control))
            return false;
        *on = switches.at(control);
        return true;
    }

    // Reports success for any level, so a refusal that a test sees comes from the controller's own
    // checks and not from the mixer.
    bool Call(const QString& text)
    {
        calls.append(text);
        return true;
    }

    // Fills the capture fields only. The raw range matters for an element used as boost, where its
    // steps divide the level scale: 0 to 3 makes four parts of 0.25 each.
    static Element Capture(const QString& name, qint64 dbMin, qint64 dbMax, qint64 rawMin = 0, qint64 rawMax = 31)
    {
        Element e;
        e.name = name;
        e.hasCaptureVolume = true;
        e.captureDbMin = dbMin;
        e.captureDbMax = dbMax;
        e.captureRawMin = rawMin;
        e.captureRawMax = rawMax;
        return e;
    }
};

// A playback PCM that takes what a test allows, in order, and keeps every frame it accepted.
class FakePcm : public CPcmIo
{
public:
    // Since -1 stands for "all", the error with the value 1 cannot be scripted. Once the list is
    // used up every write is accepted whole, so a test that needs a lasting stall must queue
    // enough answers.
    QList<long> results; // per write call: -errno, or the frames to accept (-1: all)
    QByteArray written;
    int frameBytes = 2;
    int writes = 0, waits = 0, prepares = 0;
    long avail = 480;
    QList<long> availResults;

    long Writei(const char* data, unsigned long frames) override
    {
        ++writes;
        long r = results.isEmpty() ? -1 : results.takeFirst();
        if (r < -1)
            return r;
        // A scripted count above the offered frames is cut to them; otherwise the append below
        // would read past the caller's data.
        const long n = r == -1 ? long(frames) : qMin(r, long(frames));
        written.append(data, int(n) * frameBytes);
        return n;
    }
    // The scripted answers come first, one per call; after them avail is returned for good.
    long Avail() override { return availResults.isEmpty() ? avail : availResults.takeFirst(); }
    int Prepare() override { return ++prepares, 0; }
    int Resume() override { return 0; }
    int Wait(int) override { return ++waits, 0; }
    int Close() override { return 0; }
};

// Copies the bytes, so the result stays valid when the source changes, and an odd last byte is
// left out by the halved size.
QVector<qint16> Samples(const QByteArray& pcm)
{
    QVector<qint16> s(pcm.size() / 2);
    std::memcpy(s.data(), pcm.constData(), size_t(s.size()) * 2);
    return s;
}

// The index from lets a test skip a filter's start. With nothing left to measure the result is 0
// and there is no division by zero.
double Rms(const QVector<qint16>& s, int from = 0)
{
    double sum = 0;
    for (int i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return s.size() > from ? std::sqrt(sum / (s.size() - from)) : 0;
}

} // namespace

// A Q_OBJECT class defined in a .cpp needs its moc output included at the end of that same .cpp;
// without that include the meta-object code would be missing at link time. Being private slots,
// the functions below are found and run by QtTest without being registered.
class TestSoundCardUnits : public QObject
{
    Q_OBJECT

private slots:
    void deviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("agc");
        QTest::newRow("rec right") << "~audio-rec~plughw:CARD=PCH,DEV=0_#2" << "CARD=PCH,DEV=0" << 2 << 1 << false;
        QTest::newRow("rec left") << "~audio-rec~plughw:CARD=PCH,DEV=0_#1" << "CARD=PCH,DEV=0" << 2 << 0 << false;
        // The mark is still cut from the name, but 3 is outside the two channels of a recording
        // name, so the index falls back to 0. The part up to the last colon goes as well, which
        // leaves "1".
        QTest::newRow("rec third is no channel") << "~audio-rec~hw:1_#3" << "1" << 2 << 0 << false;
        QTest::newRow("channel marker") << "~audio-head~hw:0:CH-02:01" << "01" << 2 << 1 << false;
        // The channel marker is read with or without the leading "~" part, but only a name with
        // that part is shortened; this one stays whole.
        QTest::newRow("marker without prefix") << "front:CH-02-01" << "front:CH-02-01" << 2 << 1 << false;
        // Count and index are read apart: an unreadable count becomes 1 while the index 01 still
        // gives 1. A caller therefore cannot take the index to be below the count.
        QTest::newRow("bad count") << "dev:CH-xx:01" << "dev:CH-xx:01" << 1 << 1 << false;
        QTest::newRow("no prefix keeps colons") << "plughw:1,0_#1" << "plughw:1,0" << 1 << 0 << false;
        QTest::newRow("agc marker") << "~audio-mic~~:AGC:zedi_in" << "zedi_in" << 1 << 0 << true;
        QTest::newRow("plain") << "zedi_out" << "zedi_out" << 1 << 0 << false;
        // Only the last mark is removed, and outside a recording name it selects no channel: the
        // count stays 1 and the index 0 although the mark says 2.
        QTest::newRow("last position mark") << "a_#1_#2" << "a_#1" << 1 << 0 << false;
    }

    void deviceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, normalised);
        QFETCH(int, channels);
        QFETCH(int, index);
        QFETCH(bool, agc);
        QCOMPARE(NormalizeAudioDeviceName(name), normalised);
        QCOMPARE(AudioDeviceChannelCount(name), channels);
        QCOMPARE(AudioDeviceChannelIndex(name), index);
        QCOMPARE(AudioDeviceWantsAgc(name), agc);
    }

    void formatText()
    {
        QAudioFormat f;
        SetDefaultAudioFormat(f);
        QCOMPARE(AudioFormatText(f), QString("Format [rate=8000, chan=1, sample=16, codec=audio/pcm, order=1, stype=1]"));
    }

    void captureAndPlaybackLevels_data()
    {
        QTest::addColumn<bool>("withBoost");
        QTest::addColumn<int>("val");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("line"); // the diagnostic of the setting
        // Four boost steps make 60 percent equal 2.4 steps: step 2, with the remainder passed on
        // to the capture element. The remainder is written as 2.4 - 2, which as a double lies just
        // below 0.4, so the expected value starts from the same kind of subtraction result and not
        // from a rounded constant.
        const qint64 z04 = COSVolumeController::NormalizedToDb(-1725, 3000, 2.4 - 2);
        QTest::newRow("boost 60") << true << 60
                                  << QStringList({"boost Mic Boost++=2", QString("capture Capture=%1").arg(z04)})
                                  << QString("Set Capture [val=60,min=0,max=100]->y=2,z=%1,Pval=0.4,boostDelta=0.25").arg(z04);
        // At 100 the product is 4.0, one above the highest step. The step is held at 3 and the
        // remainder becomes 1, so the capture element reaches its top; a plain floor would ask for
        // a step 4 that does not exist.
        QTest::newRow("boost 100") << true << 100 << QStringList({"boost Mic Boost++=3", "capture Capture=3000"})
                                   << "Set Capture [val=100,min=0,max=100]->y=3,z=3000,Pval=1,boostDelta=0.25";
        QTest::newRow("boost 0") << true << 0 << QStringList({"boost Mic Boost++=0", "capture Capture=-1725"})
                                 << "Set Capture [val=0,min=0,max=100]->y=0,z=-1725,Pval=0,boostDelta=0.25";
        // The middle of -1725 and 3000 is 637.5, so the expected 1588 shows that half the scale is
        // not half the range: the mapping is curved, and only its ends fall on the limits.
        QTest::newRow("capture only 50") << false << 50 << QStringList({"capture Capture=1588"})
                                         << "Set Capture [val=50,min=0,max=100]->x=1588";
        QTest::newRow("capture only 0") << false << 0 << QStringList({"capture Capture=-1725"})
                                        << "Set Capture [val=0,min=0,max=100]->x=-1725";
    }

    void captureAndPlaybackLevels()
    {
        QFETCH(bool, withBoost);
        QFETCH(int, val);
        QFETCH(QStringList, calls);
        QFETCH(QString, line);
        auto* hw = new FakeMixer;
        hw->elements.append(FakeMixer::Capture("Capture", -1725, 3000));
        // Both elements have the same name, so the recorded value tells which one was used: a
        // range of 0 to 0 could not give 1588 or -1725.
        hw->elements.append(FakeMixer::Capture("Capture", 0, 0)); // no range: passed over
        if (withBoost)
            hw->elements.append(FakeMixer::Capture("Mic Boost++", 0, 3600, 0, 3));
        COSVolumeController volume("HDA Intel PCH", "ALC662", "Capture", withBoost ? "Mic Boost++" : "none",
                                   "Speaker", "Mic Jack", hw);
        QCOMPARE(volume.HasBoost(), withBoost);
        // Must stand before the call that logs the line. QtTest also fails the test when the
        // announced message never comes, so this checks the diagnostic text and does not merely
        // hide it.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        QVERIFY(volume.SetCaptureLevel(quint8(val), 0, 100));
        QCOMPARE(hw->calls, calls);
        // The name "Speaker" was given, but no element carries it, so the level is refused.
        QVERIFY(!volume.SetPlaybackLevel(10, 0, 100)); // no playback element
    }

    void levelMapping()
    {
        QCOMPARE(COSVolumeController::NormalizedToDb(-1725, 3000, 0.5), qint64(1588));
        QCOMPARE(COSVolumeController::NormalizedToDb(-1725, 3000, 0), qint64(-1725));
        QCOMPARE(COSVolumeController::NormalizedToDb(-1725, 3000, 1), qint64(3000));

        auto* hw = new FakeMixer;
        CMixerHardware::Element speaker;
        speaker.name = "Speaker";
        speaker.hasPlaybackVolume = true;
        speaker.playbackDbMin = -6400;
        speaker.playbackDbMax = 0;
        hw->elements = {speaker, FakeMixer::Capture("Capture", -1725, 3000)};
        COSVolumeController volume("HDA Intel PCH", "", "Capture", "", "Speaker", "Mic Jack", hw);
        // The value equals the top of its range, which maps to the element's upper limit of 0.
        QVERIFY(volume.SetPlaybackLevel(30, 0, 30));
        QCOMPARE(hw->calls, QStringList({"playback Speaker=0"}));
        // A range without positions or a value outside it is refused, not divided by zero.
        QVERIFY(!volume.SetPlaybackLevel(5, 5, 5));
        QVERIFY(!volume.SetCaptureLevel(5, 9, 3));
        QVERIFY(!volume.SetCaptureLevel(40, 0, 30));
        // Still the one call from above: the refused levels were turned down before anything
        // reached the mixer.
        QCOMPARE(hw->calls.size(), 1);

        // No card of that name: nothing found, every level refused.
        auto* none = new FakeMixer;
        none->cardPresent = false;
        // Uses the same elements as the working case, which leaves the card that does not open as
        // the only reason for a refusal.
        none->elements = hw->elements;
        COSVolumeController absent("HDA Intel PCH", "", "Capture", "", "Speaker", "Mic Jack", none);
        QVERIFY(!absent.SetCaptureLevel(1, 0, 30));
        QVERIFY(!absent.SetPlaybackLevel(1, 0, 30));
    }

    void microphoneJack()
    {
        auto* hw = new FakeMixer;
        // Two of these names contain "Mic Jack". The switches differ, true at index 0 and false at
        // index 2, so the first read shows which control is followed.
        hw->controls = QStringList({"Mic Jack", "Headphone Jack", "Front Mic Jack"});
        hw->switches = {true, false, false};
        hw->readable = {true, true, true};
        COSVolumeController jack("HDA Intel PCH", "", "", "", "", "Mic Jack", hw);
        // Starts as true so that the check after the read proves the call itself cleared it.
        bool changed = true;
        QCOMPARE(jack.ReadJack(&changed), false); // the later control is watched
        QVERIFY(!changed);
        hw->switches[2] = true;
        QCOMPARE(jack.ReadJack(&changed), true);
        QVERIFY(changed);
        hw->readable[2] = false; // a failed read keeps the status
        QCOMPARE(jack.ReadJack(&changed), true);
        QVERIFY(!changed);

        // With no jack control at all the read returns true and never a change, so a machine
        // without jack detection is treated like one whose jack switch is on.
        COSVolumeController noJack("HDA Intel PCH", "", "", "", "", "Mic Jack", new FakeMixer);
        QCOMPARE(noJack.ReadJack(&changed), true);
        QVERIFY(!changed);
    }

    void gainControlLagsOneBlock_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("1") << 1;
        QTest::newRow("100") << 100;
        QTest::newRow("320") << 320;
        // This size does not divide the 1920 samples of the tone: five pieces of 333 and a last
        // one of 255. The block borders of 320 therefore fall inside pieces.
        QTest::newRow("333") << 333;
    }

    void gainControlLagsOneBlock()
    {
        QFETCH(int, chunk);
        // Six blocks of 320 samples, two bytes each, so 3840 bytes in all.
        const QByteArray tone = SoundCardTestEnv::Tone(8000, 1, 440, 3000, 320 * 6);
        CSpeexAgc whole;
        QByteArray expected = tone;
        whole.Process(expected);
        CSpeexAgc pieces;
        QByteArray joined;
        // The chunk is counted in samples, so the byte offset moves by twice as much. The gain
        // control works in place and keeps the length of what it gets; otherwise the joined pieces
        // could not equal the tone processed in one go.
        for (int at = 0; at < tone.size(); at += chunk * 2) {
            QByteArray part = tone.mid(at, chunk * 2);
            pieces.Process(part);
            joined += part;
        }
        QCOMPARE(joined, expected);
        QCOMPARE(Rms(Samples(expected.left(640))), 0.0); // the first block is silence
        QVERIFY(Rms(Samples(expected.mid(640))) > 1000);
        QCOMPARE(pieces.Position(), whole.Position());

        // An empty block must neither grow nor move the position, since a reader may deliver
        // nothing.
        QByteArray empty;
        pieces.Process(empty);
        QVERIFY(empty.isEmpty());
        QCOMPARE(pieces.Position(), whole.Position());
    }

    void levelMeasurement_data()
    {
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<int>("level");
        // The rows agree with 6 * log10(magnitude) cut to a whole number: 18 for 1000, 27 for
        // 32767 and 13 for 201. By that rule 150 would also give 13, so its 0 comes from the
        // floor.
        QTest::newRow("1000") << 1000 << 18;
        QTest::newRow("150 below the floor") << 150 << 0;
        QTest::newRow("full scale") << 32767 << 27;
        // The value is negative, which shows that the level goes by magnitude and not by sign.
        QTest::newRow("201") << -201 << 13;
    }

    void levelMeasurement()
    {
        QFETCH(int, magnitude);
        QFETCH(int, level);
        QCOMPARE(CAudioRecordStreamer::MeasureLevel(QVector<qint16>(400, qint16(magnitude))), level);
    }

    void captureCandidates_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVector<bool>>("supports");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first") << QStringList({"hw:1", "plughw:1"}) << QVector<bool>({true, true}) << 0;
        // A supported default device wins over an earlier supported one, and the capital D shows
        // that the comparison ignores case.
        QTest::newRow("later default") << QStringList({"hw:1", "Default:1"}) << QVector<bool>({true, true}) << 1;
        QTest::newRow("default unsupported") << QStringList({"hw:1", "default:1"}) << QVector<bool>({true, false}) << 0;
        QTest::newRow("none") << QStringList({"hw:1"}) << QVector<bool>({false}) << -1;
        // These checks need no rows, and a data function runs once, so the fixed list is tested
        // here and not again for each row. The mono formats at 8000 Hz lead the list; index 6 is
        // already stereo.
        const QList<QAudioFormat> formats = CAudioRecordStreamer::CandidateFormats();
        QCOMPARE(formats.size(), 12);
        QCOMPARE(formats.first().sampleRate(), 8000);
        QCOMPARE(formats.first().channelCount(), 1);
        QCOMPARE(formats.at(6).channelCount(), 2);
    }

    void captureCandidates()
    {
        QFETCH(QStringList, names);
        QFETCH(QVector<bool>, supports);
        QFETCH(int, chosen);
        QCOMPARE(CAudioRecordStreamer::ChooseCandidate(names, supports), chosen);
    }

    // The first channel at 16 to 48 kHz is filtered before it is brought to 8 kHz: a tone
    // above 4 kHz must not come back as an alias.
    void captureResampling_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("passes");
        QTest::newRow("48k stereo 1 kHz") << 48000 << 2 << 1000.0 << true;
        QTest::newRow("48k stereo 5 kHz") << 48000 << 2 << 5000.0 << false;
        QTest::newRow("16k mono 1 kHz") << 16000 << 1 << 1000.0 << true;
        QTest::newRow("16k mono 6 kHz") << 16000 << 1 << 6000.0 << false;
        QTest::newRow("8k mono 1 kHz") << 8000 << 1 << 1000.0 << true;
    }

    void captureResampling()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, frequency);
        QFETCH(bool, passes);
        QByteArray input = SoundCardTestEnv::Tone(rate, channels, frequency, 10000, rate);
        if (channels == 2) { // the second channel carries something else
            auto* s = reinterpret_cast<qint16*>(input.data());
            // A constant 20000 would lift the measured level far out of the accepted band if the
            // second channel were mixed in.
            for (int f = 0; f < rate; ++f)
                s[f * 2 + 1] = 20000;
        }
        CCaptureConverter converter(rate, channels);
        QByteArray out;
        // Neither the 2 bytes of a mono frame nor the 4 of a stereo one divide 333, so the
        // converter has to carry the cut frame over to the next call.
        for (int at = 0; at < input.size(); at += 333) // odd pieces: frames split between reads
            out += converter.Convert(input.mid(at, 333));
        const QVector<qint16> s = Samples(out);
        // One second of input must give about 8000 samples at any rate. The margin of 40 leaves
        // room for what the filter holds back.
        QVERIFY2(qAbs(s.size() - 8000) < 40, qPrintable(QString::number(s.size())));
        // Skips the first 400 samples, 50 ms, where the filter is still settling. A sine with peak
        // 10000 has an RMS of about 7071, which the limits below enclose.
        const double rms = Rms(s, 400);
        if (passes)
            QVERIFY2(rms > 6000 && rms < 7800, qPrintable(QString::number(rms)));
        else
            QVERIFY2(rms < 500, qPrintable(QString::number(rms)));
        QCOMPARE(converter.LeftoverBytes(), 0);

        // At 8 kHz mono the bytes pass unchanged, so the carry can be seen directly: of three
        // bytes two come out, and the third is joined to the next one.
        CCaptureConverter odd(8000, 1);
        QCOMPARE(odd.Convert(QByteArray("\x01\x02\x03", 3)), QByteArray("\x01\x02", 2));
        QCOMPARE(odd.LeftoverBytes(), 1);
        QCOMPARE(odd.Convert(QByteArray("\x04", 1)), QByteArray("\x03\x04", 2));
    }

    void deviceChoice()
    {
        int count = 0;
        const QList<QByteArray> hints = {"default", "sysdefault:CARD=PCH", "front:CARD=PCH,DEV=0"};
        QCOMPARE(COSPlaybackDevice::ChooseDevice(hints, "default", &count), QString("default"));
        // Names match by containing the text, so "sysdefault:CARD=PCH" counts for "default" too.
        // The first match in the list is the one chosen.
        QCOMPARE(count, 2);
        QCOMPARE(COSPlaybackDevice::ChooseDevice(hints, "CARD=PCH", &count), QString("sysdefault:CARD=PCH"));
        QCOMPARE(COSPlaybackDevice::ChooseDevice(hints, "usb", &count), QString());
        QCOMPARE(count, 0);

        COSPlaybackDevice device(1);
        QVERIFY(!device.Open("no-such-device-anywhere"));
        QCOMPARE(device.Name(), QString("NONE"));
        QCOMPARE(device.LastError(), QString("Not initialized"));
    }

    // The write logic against a PCM that is full, takes short writes, underruns or fails.
    void writeLogic()
    {
        COSPlaybackDevice device(1);
        auto* pcm = new FakePcm;
        // A period of 80 frames at two bytes makes 160 bytes, the unit for all byte counts below.
        // The device owns the PCM from here on; the raw pointer serves only to script and inspect
        // it.
        device.Adopt(std::unique_ptr<CPcmIo>(pcm), 480, 80);
        QByteArray stream;
        for (int i = 0; i < 2000; ++i)
            stream.append(char(i * 7));
        int taken = 0;

        // Below one period nothing is written; the next bytes complete it.
        QVERIFY(device.Write(stream.left(100), &taken));
        QCOMPARE(taken, 100);
        QCOMPARE(pcm->writes, 0);
        QVERIFY(device.Write(stream.mid(100, 60), &taken));
        QCOMPARE(pcm->written, stream.left(160));

        // A short write removes only the frames written; the rest waits for a whole period.
        pcm->results = {30, -1};
        // The card takes 30 of 80 frames, 60 bytes, which makes 220 written and leaves 100. That
        // is less than a period, so no second try follows.
        QVERIFY(device.Write(stream.mid(160, 160), &taken));
        QCOMPARE(pcm->written, stream.left(220));
        QCOMPARE(device.PendingBytes(), 100);

        // A full PCM: one wait for room, then the bytes stay pending; no busy loop.
        pcm->results = {-EAGAIN, -EAGAIN};
        const int writesBefore = pcm->writes;
        QVERIFY(device.Write(stream.mid(320, 160), &taken));
        QCOMPARE(taken, 160);
        QCOMPARE(pcm->writes - writesBefore, 2);
        QCOMPARE(pcm->waits, 1);
        QCOMPARE(device.PendingBytes(), 260);
        // With the list empty the card accepts again: 260 pending and 160 new bytes are 420, of
        // which two periods, 320 bytes, go out and 100 stay.
        QVERIFY(device.Write(stream.mid(480, 160), &taken));
        QCOMPARE(pcm->written, stream.left(540));

        // An underrun is prepared away and the period written.
        pcm->results = {-EPIPE, -1};
        QVERIFY(device.Write(stream.mid(640, 160), &taken));
        QCOMPARE(pcm->prepares, 1);
        QCOMPARE(pcm->written, stream.left(700));

        // A stalled card keeps a bounded backlog, the newest bytes; what it drops is counted and told.
        pcm->results = QVector<long>(1000, -EAGAIN).toList();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^WARNING: ALSA\\[NONE\\]: play backlog over 5120 bytes, "
                                                           "100 bytes dropped \\(100 in all\\)$"));
        for (int i = 0; i < 100; ++i)
            QVERIFY(device.Write(QByteArray(160, char(i)), &taken));
        QCOMPARE(device.PendingBytes(), 160 * COSPlaybackDevice::MaxPendingPeriods);
        QCOMPARE(device.DroppedBytes(), qint64(100 + 100 * 160 - 160 * COSPlaybackDevice::MaxPendingPeriods));

        // A card that takes its backlog again and stalls again tells the new stall's first drop at
        // once; a long stall tells every 100th drop only.
        static QStringList told;
        told.clear();
        // A lambda used as a message handler can capture nothing, which is why told is static.
        // While installed it replaces QtTest's handler, so messages do not reach the test log.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.startsWith("WARNING: ALSA[NONE]: play backlog"))
                told << m;
        });
        pcm->results.clear();
        QVERIFY(device.Write(QByteArray(160, 'r'), &taken));
        QCOMPARE(device.PendingBytes(), 0);
        told.clear();
        // Each stalled write uses up two answers, as seen above: 283 writes need 566. If the list
        // ran out, the fake would accept data and end the stall.
        pcm->results = QVector<long>(1000, -EAGAIN).toList();
        const qint64 droppedBefore = device.DroppedBytes();
        for (int i = 0; i < COSPlaybackDevice::MaxPendingPeriods + 1 + 250; ++i)
            QVERIFY(device.Write(QByteArray(160, 's'), &taken));
        // Put back ahead of the checks on the collected messages, because a failing QCOMPARE
        // returns at once and would leave the handler installed.
        qInstallMessageHandler(previous);
        QCOMPARE(device.DroppedBytes() - droppedBefore, qint64(251 * 160));
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.first(), QString("WARNING: ALSA[NONE]: play backlog over 5120 bytes, 160 bytes dropped (%1 in all)")
                                   .arg(droppedBefore + 160));

        // Any other error closes the device and drops the pending bytes.
        pcm->results = {-EIO};
        QVERIFY(!device.Write(QByteArray(160, 'x'), &taken));
        QVERIFY(!device.IsOpen());
        QCOMPARE(device.PendingBytes(), 0);
        QVERIFY(device.LastError().startsWith("cannot recovery audio device ["));
    }

    void availableBytes()
    {
        COSPlaybackDevice device(2);
        auto* pcm = new FakePcm;
        device.Adopt(std::unique_ptr<CPcmIo>(pcm), 960, 80);
        // Both start with the opposite of the expected result, so the call has to set them.
        int error = 1;
        bool xrun = true;
        pcm->avail = 400;
        QCOMPARE(device.AvailableBytes(&error, &xrun), 800);
        QCOMPARE(error, 0);
        QVERIFY(!xrun);
        // The first query reports an underrun; the device prepares the PCM and asks again. The
        // caller gets the new room, 100 frames as 200 bytes, and is told of the underrun through
        // the flag.
        pcm->availResults = {-EPIPE, 100};
        QCOMPARE(device.AvailableBytes(&error, &xrun), 200);
        QVERIFY(xrun);
        QCOMPARE(pcm->prepares, 1);
        QCOMPARE(device.BufferBytes(), 1920);
    }

    // Several slots on one output are added with saturation, each at its own position.
    void playbackMixing()
    {
        const int a = 1000;
        const quint8 codeA = LinearToALaw(a);
        const quint8 loud = LinearToALaw(30000);
        // A-law loses precision, so the sums are built from the decoded code and not from 1000
        // itself.
        const int decodedA = ALawToLinear(codeA);
        // The integers only lend their addresses, which tell the slots apart; their values do not
        // matter.
        int first = 0, second = 0;

        CAudioPlayStreamer mono("zedi_unused_mono", 1);
        mono.Mix(QByteArray(64, char(codeA)), 0, &first);
        mono.Mix(QByteArray(32, char(codeA)), 0, &second);
        // This slot goes on at its own position 32 and reaches 96, while the first slot ends at
        // 64. Samples 0 to 63 therefore hold two voices and 64 to 95 one.
        mono.Mix(QByteArray(64, char(codeA)), 0, &second);
        QVector<qint16> s = Samples(mono.MixBuffer());
        QCOMPARE(s.size(), 96);
        QCOMPARE(int(s[0]), 2 * decodedA);
        QCOMPARE(int(s[63]), 2 * decodedA);
        QCOMPARE(int(s[64]), decodedA);
        int third = 0;
        mono.Mix(QByteArray(8, char(loud)), 0, &first);
        // Sample 64 now holds one quiet and two loud values and is held at 32767. Sample 0 holds
        // two quiet and one loud, which still fits and so equals the plain sum.
        mono.Mix(QByteArray(72, char(loud)), 0, &third);
        QCOMPARE(int(Samples(mono.MixBuffer())[64]), 32767);
        QCOMPARE(int(Samples(mono.MixBuffer())[0]), 2 * decodedA + ALawToLinear(loud));

        // Stereo: a right-channel block first leaves silence on the left.
        CAudioPlayStreamer stereo("zedi_unused_stereo", 2);
        stereo.Mix(QByteArray(4, char(codeA)), 1, &first);
        s = Samples(stereo.MixBuffer());
        QCOMPARE(s, QVector<qint16>({0, qint16(decodedA), 0, qint16(decodedA), 0, qint16(decodedA), 0, qint16(decodedA)}));
        // Samples are interleaved, so index 2 is the left side of the second frame, filled in
        // after the right side was already there.
        stereo.Mix(QByteArray(2, char(codeA)), 0, &second);
        QCOMPARE(int(Samples(stereo.MixBuffer())[2]), decodedA);
        // No place for a third channel.
        QVERIFY(!stereo.Enqueue(new QByteArray(64, char(codeA)), 2, &first));
        QVERIFY(stereo.Enqueue(new QByteArray(64, char(codeA)), 1, &first));
    }

    void playbackQueueAndBacklog()
    {
        CAudioPlayStreamer player("zedi_unused_queue", 1);
        // Nothing takes blocks out in this test, so the count is exact: one more than QueueLimit
        // is accepted and the next is refused.
        for (int i = 0; i < CAudioPlayStreamer::QueueLimit + 1; ++i)
            QVERIFY(player.Enqueue(new QByteArray(64, '\xD5'), 0, this));
        QVERIFY(!player.Enqueue(new QByteArray(64, '\xD5'), 0, this));

        auto* pcm = new FakePcm;
        pcm->avail = 480;
        player.Device().Adopt(std::unique_ptr<CPcmIo>(pcm), 480, 80);
        // A lone 160-byte block: the forced write sends its first 256 bytes (whole periods
        // reach the card, the rest waits in the device).
        player.Mix(QByteArray(160, char(LinearToALaw(500))), 0, this);
        player.WriteOut(true);
        QCOMPARE(player.MixBuffer().size(), 64);
        QCOMPARE(pcm->written.size(), 160);

        // A backlog above 1280 bytes is dropped; new input starts at the front.
        player.Mix(QByteArray(700, char(LinearToALaw(500))), 0, this);
        QVERIFY(player.MixBuffer().size() > 1280);
        player.WriteOut(false);
        QVERIFY(player.MixBuffer().isEmpty());
        player.Mix(QByteArray(4, char(LinearToALaw(500))), 0, this);
        // Four samples are 8 bytes only if the slot's position went back to the front with the
        // drop; an old position would leave silence before them.
        QCOMPARE(player.MixBuffer().size(), 8);
    }
};

// Lets code elsewhere create the tests without seeing the class. The object has no parent, so the
// caller must delete it.
QObject* MakeSoundCardUnitTests()
{
    return new TestSoundCardUnits;
}

#include "tst_soundcardunits.moc"
