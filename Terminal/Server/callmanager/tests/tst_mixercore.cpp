/*
 * Drives CMixerCore step by step on the test's own thread and checks its A-law coding, gains,
 * connection buffers, commands and loss counters. Run() sends one command with its connection list
 * and returns how it was completed. Feed() puts audio into the buffers of a source's connections,
 * and MixTick() turns what is buffered into frames that the destination slots keep. Most mixing
 * tests connect, feed, tick and then compare frames, in that order. Shared gain tables are counted
 * across the whole process, so tests compare that count with an earlier reading or with the limit.
 */
#include "callmanager/mixer/alawcodec.h"
#include "callmanager/mixer/context.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/mixercore.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace ContextMixerNamespace;
using EngineNamespace::CPlaceholderMediaEngine;
using EngineNamespace::CPlaceholderMediaSlot;

namespace {

// Keeps the result of its completion: -1 not completed, else the ok flag.
class RecordingContext : public CContext
{
public:
    using CContext::CContext;
    void Done(bool ok) override { result = ok ? 1 : 0; }
    int result = -1;
};

// One entry of a command's connection list. The gain is in dB, and 0 passes the audio on
// unchanged.
struct Link
{
    CPlaceholderMediaSlot* source;
    CPlaceholderMediaSlot* destination;
    float gain;
};

QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, 0);
    // Steps of 7 have no common factor with 256, so values repeat only after 256 bytes and a
    // shifted or misplaced piece of audio shows. Seed 3 gives 3, 10, 17 and so on.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed + i * 7) & 0xFF);
    return bytes;
}

// One mixing step of silence. 0xD5 is the code for the linear value 0, although it decodes to 8.
const QByteArray kSilenceFrame(64, char(0xD5));

// Counts the bytes of the frames it hears that are not silence.
class CountingSlot : public CPlaceholderMediaSlot
{
public:
    using CPlaceholderMediaSlot::CPlaceholderMediaSlot;
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override
    {
        // Audio that itself contained 0xD5 would be undercounted, so the test that feeds this slot
        // avoids that byte.
        heard += frame->size() - frame->count(char(0xD5));
        delete frame;
        return EngineNamespace::MediaDone;
    }
    // Lets a test choose whether the mixer may shorten a backlog by sending longer frames, or has
    // to cut it.
    bool TakesLongFrames() const override { return longFrames; }
    qint64 heard = 0;
    bool longFrames = false;
};

// The segment rule written out plainly, to check the encoder's lookup against.
int SegmentRuleEncode(int value)
{
    const int mask = value >= 0 ? 0xD5 : 0x55;
    const int magnitude = value >= 0 ? value : -value;
    // For 16-bit input only -32768 gets here, as its magnitude is 32768. It takes the last
    // negative code, 0x7F ^ 0x55 = 0x2A, and the check also keeps the loop below inside its table.
    if (magnitude > 32767)
        return 0x7F ^ mask;
    static const int ends[8] = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
    int segment = 0;
    while (magnitude > ends[segment])
        ++segment;
    // Segments 0 and 1 both have steps of 16, and from there the width doubles. For 264 the
    // segment is 1 and the shift 4: 264 >> 4 is 16, whose low four bits are 0, so the code is 0x10
    // ^ 0xD5 = 0xC5.
    const int shift = segment == 0 ? 4 : segment + 3;
    return ((segment * 16) + ((magnitude >> shift) & 0x0F)) ^ mask;
}

} // namespace

class TestMixerCore : public QObject
{
    Q_OBJECT

private:
    CPlaceholderMediaEngine m_engine{nullptr, nullptr, nullptr};
    // Owns the slots, whose bare pointers the cores are given. Declared after m_engine, so that
    // they are destroyed before the engine they refer to.
    std::vector<std::unique_ptr<CPlaceholderMediaSlot>> m_owned;

    CPlaceholderMediaSlot* NewSlot()
    {
        m_owned.push_back(std::make_unique<CPlaceholderMediaSlot>(&m_engine));
        return m_owned.back().get();
    }

    // Returns 1 when the command was carried out, 0 when it was turned down and -1 when the
    // context was never completed. For MixConnect, mode 0 first removes what the slot had, while
    // mode 2 keeps the listed connections and their buffers.
    static int Run(CMixerCore& core, int code, CPlaceholderMediaSlot* slot, quint8 mode,
                   const QVector<Link>& links = {})
    {
        RecordingContext context(slot, mode);
        for (const Link& l : links)
            context.AddConnection(l.source, l.destination, l.gain);
        // The core takes over the command bytes but not the context, which stays on the stack for
        // its result to be read.
        core.ProcessContext(&context, new QByteArray(1, char(code)));
        return context.result;
    }

    static void Feed(CMixerCore& core, CPlaceholderMediaSlot* source, const QByteArray& audio)
    {
        // The core takes over the block, so it gets a heap copy and the caller's array can still
        // be compared later.
        core.ProcessAudio(source, new QByteArray(audio));
    }

private slots:
    void cleanup() { m_owned.clear(); }

    void alawMatchesTheReferenceValues_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("linear");
        QTest::newRow("silence") << 0xD5 << 8;
        QTest::newRow("smallest negative") << 0x55 << -8;
        QTest::newRow("largest positive") << 0xAA << 32256;
        QTest::newRow("largest negative") << 0x2A << -32256;
        // A code decodes to the middle of the values it covers: 0xC5 stands for 256 to 271 and
        // gives 264, 0xD5 stands for 0 to 15 and gives 8.
        QTest::newRow("segment 1 start") << 0xC5 << 264;
    }

    void alawMatchesTheReferenceValues()
    {
        QFETCH(int, code);
        QFETCH(int, linear);
        QCOMPARE(ALawToLinear(quint8(code)), linear);
        QCOMPARE(int(LinearToALaw(linear)), code);
    }

    void alawEncodesEveryDecodedCodeBackAndSaturates()
    {
        for (int code = 0; code < 256; ++code)
            QCOMPARE(int(LinearToALaw(ALawToLinear(quint8(code)))), code);
        // Zero counts as positive, so it becomes 0xD5 and not its negative neighbour 0x55.
        QCOMPARE(int(LinearToALaw(0)), 0xD5);
        // 255 and 256 lie on either side of the first segment boundary, where a mistake by one
        // would show.
        QCOMPARE(int(LinearToALaw(255)), 0xDA);
        QCOMPARE(int(LinearToALaw(256)), 0xC5);
        QCOMPARE(int(LinearToALaw(32767)), 0xAA);
        QCOMPARE(int(LinearToALaw(-32768)), 0x2A);
        for (int value = -32768; value <= 32767; ++value) {
            if (int(LinearToALaw(value)) != SegmentRuleEncode(value))
                QFAIL(qPrintable(QString("value %1").arg(value)));
        }
    }

    void singleSourceAtUnityPassesBytesUnchanged()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        QCOMPARE(Run(core, MixConnect, a, 0, {{a, b, 0.0f}}), 1);

        const QByteArray audio = Pattern(128, 3);
        Feed(core, a, audio);
        core.MixTick();
        core.MixTick();
        core.MixTick();
        // 128 bytes fill two steps. The third finds the buffer empty, and the connected listener
        // still gets a frame.
        QCOMPARE(b->Frames(), QList<QByteArray>({audio.left(64), audio.mid(64), kSilenceFrame}));
        QCOMPARE(a->FrameCount(), 0); // a source only is no destination
    }

    void twoSourcesAddUpAndSaturate_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("mixed");
        // 8 + 8 = 16 is the first value of the second step: 16 >> 4 is 1, and 1 ^ 0xD5 is 0xD4.
        QTest::newRow("8 + 8") << 0xD5 << 0xD5 << 0xD4;
        // The linear values 32256 and -32256 add up to 0, which is coded as 0xD5.
        QTest::newRow("cancel") << 0xAA << 0x2A << 0xD5;
        QTest::newRow("small cancel") << 0x55 << 0xD5 << 0xD5;
        // 64512 does not fit into 16 bits and is limited to 32767, the range of code 0xAA.
        QTest::newRow("positive saturation") << 0xAA << 0xAA << 0xAA;
        QTest::newRow("negative saturation") << 0x2A << 0x2A << 0x2A;
    }

    void twoSourcesAddUpAndSaturate()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, mixed);
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        Run(core, MixConnect, a, 0, {{a, c, 0.0f}});
        // Mode 0 clears the connections of b only, so a->c from the line above stays.
        Run(core, MixConnect, b, 0, {{b, c, 0.0f}});
        Feed(core, a, QByteArray(64, char(first)));
        Feed(core, b, QByteArray(64, char(second)));
        core.MixTick();
        // Two connections lead to c, but a step gives it one frame holding their sum.
        QCOMPARE(c->Frames(), QList<QByteArray>({QByteArray(64, char(mixed))}));
    }

    void gainScalesByTenToTheGainOverTen_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        // The factor is 10 to the power of gain / 10, about 1.995 here, so 264 becomes 526.7 and
        // is cut to 526. That falls into segment 2, where steps are 32 wide: 526 >> 5 is 16, low
        // bits 0, and 0x20 ^ 0xD5 is 0xF5.
        QTest::newRow("+3 dB doubles 264") << 3.0f << 0xC5 << 0xF5;     // 526
        QTest::newRow("+3 dB doubles -264") << 3.0f << 0x45 << 0x75;    // -527, rounded down
        QTest::newRow("+3 dB saturates up") << 3.0f << 0xAA << 0xAA;
        QTest::newRow("+3 dB saturates down") << 3.0f << 0x2A << 0x2A;
        // 32256 / 10 is cut to 3225, in segment 4 with steps of 128. 3225 >> 7 is 25, low bits 9,
        // and 0x49 ^ 0xD5 is 0x9C.
        QTest::newRow("-10 dB divides by ten") << -10.0f << 0xAA << 0x9C; // 3225
        QTest::newRow("+20 dB") << 20.0f << 0xC5 << 0xAC;                // 26400
        // Gains no operator sets, as a stored or forged value may carry them.
        QTest::newRow("NaN is silent") << std::numeric_limits<float>::quiet_NaN() << 0xAA << 0xD5;
        // Both signs of NaN are listed, since the sign must not turn silence into full scale.
        QTest::newRow("negative NaN is silent") << -std::numeric_limits<float>::quiet_NaN() << 0xAA << 0xD5;
        QTest::newRow("+inf saturates") << std::numeric_limits<float>::infinity() << 0xC5 << 0xAA;
        QTest::newRow("-inf is silent") << -std::numeric_limits<float>::infinity() << 0xAA << 0xD5;
        // 0x45 decodes to -264, so it runs into the negative limit, 0x2A.
        QTest::newRow("huge saturates") << 1e30f << 0x45 << 0x2A;
        QTest::newRow("huge negative is silent") << -1e30f << 0xAA << 0xD5;
        QTest::newRow("-0 is unity") << -0.0f << 0xC5 << 0xC5;
        // So close to 0 dB that the factor is 1, and the byte must come out as it went in.
        QTest::newRow("denormal is unity") << std::numeric_limits<float>::denorm_min() << 0xC5 << 0xC5;
    }

    void gainScalesByTenToTheGainOverTen()
    {
        QFETCH(float, gain);
        QFETCH(int, input);
        QFETCH(int, output);
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, gain}});
        Feed(core, a, QByteArray(64, char(input)));
        core.MixTick();
        QCOMPARE(b->Frames(), QList<QByteArray>({QByteArray(64, char(output))}));
    }

    void connectionsOfOneGainShareATable()
    {
        // Twice: tables are let go with their connections and built again.
        for (int round = 0; round < 2; ++round) {
            // Other gains in the process may hold tables too, so the test checks against this
            // count and not against zero.
            const int before = CMixerGain::SharedTables();
            CMixerCore core;
            // 200 pairs at one gain, then more distinct gains than are shared: each pair must
            // still hear its own gain.
            QVector<QPair<CPlaceholderMediaSlot*, float>> listeners;
            const int distinct = CMixerGain::SharedLimit + 10;
            for (int i = 0; i < 200 + distinct; ++i) {
                // Other gains in the second round: the first round's, let go, must not keep
                // the registry full.
                const float gain = i < 200 ? -6.0f : -0.25f * float(i - 199) - 0.1f * float(round);
                auto* a = NewSlot();
                auto* b = NewSlot();
                Run(core, MixConnect, a, 0, {{a, b, gain}});
                Feed(core, a, QByteArray(64, char(0xAA)));
                listeners.append({b, gain});
            }
            // The gains beyond the limit work with tables of their own, which this count leaves
            // out.
            QCOMPARE(CMixerGain::SharedTables(), CMixerGain::SharedLimit);
            core.MixTick();
            for (const auto& listener : qAsConst(listeners)) {
                // Build() computes a table directly, so the expected value does not depend on what
                // is shared.
                const quint8 expected = CMixerGain::Build(listener.second).alone[0xAA];
                QCOMPARE(listener.first->Frames(), QList<QByteArray>({QByteArray(64, char(expected))}));
            }
            // If both gains turned 0xAA into the same code, the loop above could not notice a
            // mixed-up table.
            QVERIFY(CMixerGain::Build(-6.0f).alone[0xAA] != CMixerGain::Build(-0.25f).alone[0xAA]);
            QVERIFY(CMixerGain::SharedTables() > before);
            // Tables are let go with the gains of their connections. It also has to come before
            // the slots are deleted below, as the core still lives and would keep pointers to
            // them.
            Run(core, MixDisconnectAll, nullptr, 0);
            QCOMPARE(core.ConnectionCount(), 0);
            QCOMPARE(CMixerGain::SharedTables(), before);
            m_owned.clear();
        }
    }

    void gainChangedInPlaceLeavesItsNeighboursAlone()
    {
        // a->b and c->d share the -6 dB table; b's gain changes in place and back, twice.
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        auto* d = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, -6.0f}});
        Run(core, MixConnect, c, 0, {{c, d, -6.0f}});
        const quint8 six = CMixerGain::Build(-6.0f).alone[0xC5];
        const quint8 three = CMixerGain::Build(3.0f).alone[0xC5];
        // The two gains and the plain byte must all give different codes, or the comparisons below
        // would prove nothing.
        QVERIFY(six != three && six != 0xC5);
        for (int round = 0; round < 4; ++round) {
            // Rounds 0 and 2 raise the gain to +3 dB, rounds 1 and 3 return it to -6 dB.
            const bool raised = round % 2 == 0;
            // Mode 2 keeps a->b and changes its gain where it is, instead of making the connection
            // anew.
            QCOMPARE(Run(core, MixConnect, a, 2, {{a, b, raised ? 3.0f : -6.0f}}), 1);
            Feed(core, a, QByteArray(64, char(0xC5)));
            Feed(core, c, QByteArray(64, char(0xC5)));
            core.MixTick();
            QCOMPARE(b->Frames().last(), QByteArray(64, char(raised ? three : six)));
            // c->d was not touched. Writing the new gain into the common table would change what d
            // hears.
            QCOMPARE(d->Frames().last(), QByteArray(64, char(six)));
        }
        // A gain copied or moved away keeps mixing as its gain.
        CMixerGain gain(-6.0f);
        const CMixerGain copy(gain);
        CMixerGain moved(std::move(gain));
        // A moved-from gain keeps a usable table and still gives the -6 dB code, so here a move
        // leaves its source like a copy does.
        QCOMPARE(gain.Alone(0xC5), six);
        gain = std::move(moved);
        QCOMPARE(moved.Alone(0xC5), six);
        gain.Set(3.0f);
        QCOMPARE(gain.Alone(0xC5), three);
        // Set() gives this one gain another table; the copy made earlier stays at -6 dB.
        QCOMPARE(copy.Alone(0xC5), six);
    }

    void gainsMadeOnTwoThreadsAtOnceGetTheirOwnTables()
    {
        // The mixer thread makes gains while others (a benchmark, a test) do too; more distinct
        // gains than are shared, so tables are shared, let go and made alone at once.
        const int distinct = CMixerGain::SharedLimit * 2;
        // Filled before the second thread starts and only read from then on, so it needs no lock.
        std::vector<quint8> expected;
        for (int i = 0; i < distinct; ++i)
            expected.push_back(CMixerGain::Build(-0.1f * float(i + 1)).alone[0xAA]);
        std::atomic<int> wrong{0};
        const auto work = [&](int offset) {
            for (int n = 0; n < 20000; ++n) {
                // The offsets 3 and 0 put the two threads on different gains at the same n, so one
                // takes up tables while the other lets go of different ones.
                const int i = (n * 7 + offset) % distinct;
                // Lives for one pass only, so its table is taken up and let go again 20000 times
                // on each thread.
                const CMixerGain gain(-0.1f * float(i + 1));
                if (gain.Alone(0xAA) != expected[size_t(i)])
                    ++wrong;
            }
        };
        std::thread other(work, 3);
        // The test thread does the same work itself, so there are two threads competing and not
        // three.
        work(0);
        other.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(CMixerGain::SharedTables() <= CMixerGain::SharedLimit);
    }

    void scaledSecondSourceSaturatesOnlyAfterTheSum()
    {
        // -32256 plus 32256 scaled by 100 (+20 dB): only the sum is limited, so the result is
        // full scale; limiting the scaled value first would give 511.
        QByteArray frame(1, char(0x2A));
        // The flag makes the block add to what the frame holds instead of replacing it: -32256 +
        // 3225600 = 3193344, which is limited to 32767 and coded as 0xAA.
        CMixerCore::MixInto(QByteArray(1, char(0xAA)), reinterpret_cast<quint8*>(frame.data()), true, 20.0f);
        QCOMPARE(int(quint8(frame[0])), 0xAA);
    }

    void shortBlockIsFollowedBySilence()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}});
        const QByteArray audio = Pattern(30, 11);
        Feed(core, a, audio);
        core.MixTick();
        // 30 bytes of audio and 34 of silence make the 64 of a frame. A partial block is played at
        // once and does not wait for more.
        QCOMPARE(b->Frames().first(), audio + QByteArray(34, char(0xD5)));
        QCOMPARE(core.BufferSize(a, b), 0);
    }

    void connectionBufferIsBounded_data()
    {
        QTest::addColumn<int>("buffered");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("overdue");  // steps the mixer makes up right after this audio
        QTest::addColumn<int>("keptOld");  // newest bytes of the buffer that stay
        QTest::addColumn<int>("takenNew"); // first bytes of the block that are appended
        QTest::newRow("fits") << 200 << 100 << 0 << 200 << 100;
        // These rows follow one rule. A buffer holds up to 640 bytes; when a block would exceed
        // that, at most the newest 320 old bytes stay and the start of the block fills the rest.
        // 600 + 400 thus becomes 320 + 320, and 100 + 700 becomes 100 + 540.
        QTest::newRow("600 + 160") << 600 << 160 << 0 << 320 << 160;
        QTest::newRow("600 + 400") << 600 << 400 << 0 << 320 << 320;
        QTest::newRow("1000 into empty") << 0 << 1000 << 0 << 0 << 640;
        QTest::newRow("100 + 700") << 100 << 700 << 0 << 100 << 540;
        // A stalled mixer takes the audio queued meanwhile before its catch-up steps.
        QTest::newRow("544 + 160, stalled 9 steps") << 544 << 160 << 9 << 544 << 160;
        // An overdue step adds 64 bytes to both limits. Two of them let 320 + 128 = 448 old bytes
        // stay, and 768 - 448 = 320 new ones follow.
        QTest::newRow("700 + 400, stalled 2 steps") << 700 << 400 << 2 << 448 << 320;
    }

    void connectionBufferIsBounded()
    {
        QFETCH(int, buffered);
        QFETCH(int, block);
        QFETCH(int, overdue);
        QFETCH(int, keptOld);
        QFETCH(int, takenNew);
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}});
        const QByteArray old = Pattern(buffered, 1);
        const QByteArray fresh = Pattern(block, 100);
        // Has to come before the first block: 700 bytes fit only into the 640 + 128 that two
        // overdue steps allow.
        core.SetOverdueSteps(overdue);
        if (buffered > 0)
            Feed(core, a, old);
        Feed(core, a, fresh);
        // The gap lies between the end of the old audio and the start of the new, not at either
        // end of the buffer.
        QCOMPARE(core.Buffer(a, b), old.right(keptOld) + fresh.left(takenNew));
        // What did not fit is counted as cut in a burst, and as cut while behind when the mixer was.
        const qint64 cut = buffered + block - keptOld - takenNew;
        QCOMPARE(core.TrimmedBytes(), cut);
        QCOMPARE(core.OverflowBytes(), cut);
        // In the row 700 + 400, 1100 - 768 = 332 bytes are cut, and all of them count as cut while
        // behind.
        QCOMPARE(core.CutWhileBehindBytes(), overdue > 0 ? cut : 0);
        QCOMPARE(core.CutFreshBytes(), cut);
        // The connection is counted once per round however often it was cut.
        Feed(core, a, fresh);
        // Depends on the row: in "fits" the buffer grows from 300 to 400 bytes and nothing is cut,
        // so the answer is 0.
        QCOMPARE(core.TakeCutConnections(), core.TrimmedBytes() > 0 ? 1 : 0);
        // Taking the number resets it.
        QCOMPARE(core.TakeCutConnections(), 0);
    }

    void lateBurstIsCutBackToTheDesignFloor_data()
    {
        QTest::addColumn<int>("jitterMs");  // every other packet comes this much late
        QTest::addColumn<int>("stallMs");   // once, packets are held this long and come at once
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("longFrames"); // the listener takes longer frames: nothing is cut
        QTest::newRow("on time") << 0 << 0 << false << false;
        QTest::newRow("jitter within the margin") << 12 << 0 << false << false;
        QTest::newRow("stall of 100 ms") << 0 << 100 << true << false;
        QTest::newRow("stall of 100 ms with jitter") << 12 << 100 << true << false;
        // Within what a buffer holds (80 ms, with what was buffered before).
        QTest::newRow("stall of 40 ms, caught up") << 0 << 40 << false << true;
        QTest::newRow("stall of 40 ms with jitter, caught up") << 12 << 40 << false << true;
    }

    void lateBurstIsCutBackToTheDesignFloor()
    {
        QFETCH(int, jitterMs);
        QFETCH(int, stallMs);
        QFETCH(bool, cut);
        QFETCH(bool, longFrames);
        CMixerCore core;
        auto* a = NewSlot();
        CountingSlot listener(&m_engine);
        listener.longFrames = longFrames;
        auto* b = &listener;
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}});

        // 20 ms packets for 6 s against 8 ms steps; the packet bytes are never silence.
        const int packets = 300;
        const int stallFrom = 100;
        QVector<int> arrival(packets);
        for (int k = 0; k < packets; ++k) {
            // Odd packets come late by the jitter. At less than 20 ms the arrival times stay in
            // order, which the feeding loop relies on.
            arrival[k] = 20 * k + ((k % 2) ? jitterMs : 0);
            // Packets due during the stall all arrive at its end. With 100 ms, those due from 2000
            // to 2080 come at 2100 together with the one due then: six packets, 960 bytes at once.
            if (stallMs > 0 && arrival[k] >= 20 * stallFrom && arrival[k] < 20 * stallFrom + stallMs)
                arrival[k] = 20 * stallFrom + stallMs;
        }
        int next = 0;
        qint64 fed = 0;
        qint64 played = 0;
        int lowestAtEnd = 1 << 30;
        // One pass is one millisecond. The extra 200 let the last packets play out.
        for (int t = 0; t < 20 * packets + 200; ++t) {
            while (next < packets && arrival[next] <= t) {
                // The values run from 1 to 100 and so never equal 0xD5, which lets the listener
                // count each byte it plays.
                Feed(core, a, QByteArray(160, char(1 + next % 100)));
                fed += 160;
                ++next;
            }
            // Steps run at 1, 9, 17 and so on. 64 bytes per 8 ms is the same rate as 160 per 20
            // ms, so a backlog does not shrink by itself: it has to be cut, or played in longer
            // frames.
            if (t % 8 != 1)
                continue;
            core.MixTick();
            // Looks at the last 400 ms in which packets still arrive. The lowest level right after
            // a step is the delay that never goes away; later on the buffer would simply run dry.
            if (t >= 20 * packets - 400 && t < 20 * packets)
                lowestAtEnd = qMin(lowestAtEnd, core.BufferSize(a, b));
        }
        // Every byte is played or counted as cut; none is lost unseen.
        played = b->heard;
        QCOMPARE(played + core.TrimmedBytes() + core.BufferSize(a, b), fed);
        QCOMPARE(core.TrimmedBytes() > 0, cut);
        // The stall comes seconds into the stream, the mixer is never behind.
        QCOMPARE(core.CutFreshBytes(), 0);
        QCOMPARE(core.CutWhileBehindBytes(), 0);
        // Audio runs at 8 bytes per millisecond, so a stall of 100 ms may cost 800 bytes at most.
        if (cut)
            QVERIFY2(core.TrimmedBytes() <= stallMs * 8, qPrintable(QString::number(core.TrimmedBytes())));
        // The standing delay after the burst is back within the margin.
        QVERIFY2(lowestAtEnd <= (longFrames ? CMixerCore::CatchUpAbove : CMixerCore::TrimAbove),
                 qPrintable(QString::number(lowestAtEnd)));
    }

    void keepingModeKeepsListedConnectionsWithTheirBuffers()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}, {a, c, 0.0f}});
        Feed(core, a, Pattern(100, 5));

        QCOMPARE(Run(core, MixConnect, a, 2, {{a, b, -6.0f}}), 1);
        QVERIFY(core.HasConnection(a, b));
        // In keeping mode a connection of the slot that the list leaves out is removed.
        QVERIFY(!core.HasConnection(a, c));
        // The 100 bytes not yet played survive the change of gain.
        QCOMPARE(core.BufferSize(a, b), 100);
        QCOMPARE(core.Gain(a, b), -6.0f);
    }

    void replacingModeDropsEveryConnectionOfTheSlotFirst()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        auto* d = NewSlot();
        Run(core, MixAddRtlSlot, a, 0);
        // Keeping mode: a replacing context for a would also end its output registration.
        Run(core, MixConnect, a, 2, {{a, b, 0.0f}});
        Run(core, MixConnect, c, 0, {{c, a, 0.0f}});
        QVERIFY(core.OutputFlag(a));

        // Mode 0 takes away what a sends, what it receives and its output registration before a->d
        // is made.
        QCOMPARE(Run(core, MixConnect, a, 0, {{a, d, 0.0f}}), 1);
        QVERIFY(!core.HasConnection(a, b));
        QVERIFY(!core.HasConnection(c, a));
        QVERIFY(!core.IsOutputSlot(a));
        QVERIFY(core.HasConnection(a, d));
        QCOMPARE(core.ConnectionCount(), 1);
    }

    void outputSlotHearsSilenceUnlessSomethingIsConnected()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        QCOMPARE(Run(core, MixAddRtlSlot, b, 0), 1);
        core.MixTick();

        Run(core, MixConnect, a, 0, {{a, b, 0.0f}});
        // The flag is set while a connection feeds the output slot. The step then sends the mixed
        // frame and no silence of its own.
        QVERIFY(core.OutputFlag(b));
        const QByteArray audio = Pattern(64, 9);
        Feed(core, a, audio);
        core.MixTick();

        QCOMPARE(Run(core, MixDisconnectTx, a, 0), 1);
        // The last connection is gone but the registration is not, so the next step gives b
        // silence again.
        QVERIFY(!core.OutputFlag(b));
        core.MixTick();
        // Exactly one frame per step.
        QCOMPARE(b->Frames(), QList<QByteArray>({kSilenceFrame, audio, kSilenceFrame}));
    }

    // The slots fed audio over a window and the connections that carried it, by which its losses
    // are judged: each once however many steps, those the window's steps fed before they went,
    // never one fed only silence (an idle connection, an output slot of its own).
    void heardSlotsAreThoseAudioReachedInTheWindow()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        auto* d = NewSlot();
        auto* idle = NewSlot();
        auto* quiet = NewSlot();
        auto* output = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}, {a, c, 0.0f}});
        Run(core, MixConnect, d, 0, {{d, b, 0.0f}});
        Run(core, MixConnect, idle, 0, {{idle, quiet, 0.0f}});
        Run(core, MixAddRtlSlot, output, 0);
        // b, c and quiet through their connections, and output through its registration; b counts
        // once although two sources feed it.
        QCOMPARE(core.FedSlotCount(), 4);
        for (int round = 0; round < 2; ++round) {
            // Three frames for a and one for d against four steps: the connections run dry at
            // different times, and the last step carries no audio at all.
            Feed(core, a, Pattern(3 * CMixerCore::FrameSize, 3));
            Feed(core, d, Pattern(CMixerCore::FrameSize, 4));
            for (int step = 0; step < 4; ++step)
                core.MixTick();
            const CMixerCore::Heard heard = core.TakeHeard();
            QCOMPARE(heard.destinations, 2);
            // a->b, a->c and d->b carried audio to the two listeners b and c. idle->quiet and the
            // bare output slot had only silence.
            QCOMPARE(heard.connections, 3);
            core.MixTick();
            // TakeHeard() starts a new window, and a step over empty buffers adds nothing to it.
            QCOMPARE(core.TakeHeard().destinations, 0);
        }
        Feed(core, a, Pattern(CMixerCore::FrameSize, 5));
        core.MixTick();
        // c goes after the step that fed it, so it has to remain in the count of this window.
        Run(core, MixDropSlot, c, 0);
        const CMixerCore::Heard heard = core.TakeHeard();
        QCOMPARE(heard.destinations, 2);
        QCOMPARE(heard.connections, 2);
        QCOMPARE(core.TakeHeard().connections, 0);
    }

    void dropAndTransmitDisconnectRemoveTheRightConnections()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        Run(core, MixAddRtlSlot, a, 0);
        // Keeping mode: a replacing context for a would also end its output registration.
        Run(core, MixConnect, a, 2, {{a, b, 0.0f}});
        Run(core, MixConnect, c, 0, {{c, a, 0.0f}});

        // Removes only what a sends; c->a and the registration stay, so the flag checked below is
        // still set.
        QCOMPARE(Run(core, MixDisconnectTx, a, 0), 1);
        QVERIFY(!core.HasConnection(a, b));
        QVERIFY(core.HasConnection(c, a));
        QVERIFY(core.OutputFlag(a));

        // Unlike the transmit disconnect, this removes what the slot receives and its registration
        // too.
        QCOMPARE(Run(core, MixDropSlot, a, 0), 1);
        QVERIFY(!core.HasConnection(c, a));
        QVERIFY(!core.IsOutputSlot(a));
        QCOMPARE(core.ConnectionCount(), 0);
    }

    void listedAndFullDisconnects()
    {
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        auto* c = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}, {a, c, 0.0f}});
        Run(core, MixAddRtlSlot, b, 0);

        // c->b was never made. Such an entry is passed over, and the command still succeeds.
        QCOMPARE(Run(core, MixDisconnectListed, a, 0, {{a, b, 0.0f}, {c, b, 0.0f}}), 1);
        QVERIFY(!core.HasConnection(a, b));
        QVERIFY(core.HasConnection(a, c));
        // b is still an output slot, but nothing feeds it after a->b went.
        QVERIFY(!core.OutputFlag(b));

        QCOMPARE(Run(core, MixDisconnectAll, nullptr, 0), 1);
        QCOMPARE(core.ConnectionCount(), 0);
        QVERIFY(!core.IsOutputSlot(b));
        core.MixTick();
        // No step ran before this one, so a frame in b or c would mean that a connection or
        // registration had survived.
        QCOMPARE(b->FrameCount() + c->FrameCount(), 0);
    }

    void commandOutcomes_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("withSlot");
        QTest::addColumn<int>("result");
        QTest::newRow("connect") << QByteArray(1, 0) << true << 1;
        QTest::newRow("drop") << QByteArray(1, 1) << true << 1;
        // The commands 1, 5 and 6 act on the context's slot and are turned down without one.
        QTest::newRow("drop without slot") << QByteArray(1, 1) << false << 0;
        QTest::newRow("tx without slot") << QByteArray(1, 5) << false << 0;
        QTest::newRow("rtl without slot") << QByteArray(1, 6) << false << 0;
        QTest::newRow("unassigned 4") << QByteArray(1, 4) << true << 0;
        QTest::newRow("above 6") << QByteArray(1, 7) << true << 0;
        QTest::newRow("far above") << QByteArray(1, char(200)) << true << 0;
        // An empty command leaves the context uncompleted, so the result keeps its starting value
        // of -1.
        QTest::newRow("empty array") << QByteArray() << true << -1;
    }

    void commandOutcomes()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, withSlot);
        QFETCH(int, result);
        CMixerCore core;
        auto* a = NewSlot();
        auto* b = NewSlot();
        Run(core, MixConnect, a, 0, {{a, b, 0.0f}});

        RecordingContext context(withSlot ? b : nullptr, 0);
        core.ProcessContext(&context, new QByteArray(command));
        QCOMPARE(context.result, result);

        RecordingContext withoutCommand(a, 0);
        core.ProcessContext(&withoutCommand, nullptr);
        // A null command, unlike an empty one, completes the context with a failure.
        QCOMPARE(withoutCommand.result, 0);
    }

    void audioOfAnUnconnectedSlotIsReleased()
    {
        CMixerCore core;
        auto* a = NewSlot();
        Feed(core, a, Pattern(160, 0)); // leak checking would flag a kept block
        QCOMPARE(core.ConnectionCount(), 0);
    }
};

ZEDI_TEST_GUILESS_MAIN(TestMixerCore)
#include "tst_mixercore.moc"
