// How long a P1 mixer command takes to bring the first mixed frame to its destination, and
// how the cost of one session status report grows with the number of sessions.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "callmanager/placeholder/placeholdermediaslot.h"
#include "callmanager/placeholder/standinengines.h"
#include "channelmanager/channelmanager.h"
#include "channelmanager/channelsession.h"
#include "settings/serversettings.h"

using namespace P1Protocol;

namespace {

// A manager with `radios` radio sessions and one operator headset, all up.
class Position
{
public:
    explicit Position(int radios)
    {
        const QString path = m_dir.filePath(QStringLiteral("zqv-terminal-server.conf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[MAIN]\nLogLevel=0\n\n"
                                  "[RADIO-VEXA.1]\nCapacity=%1\nRemoteAddress=127.0.0.1:5004\nLocalAddress=0.0.0.0:6000\n\n"
                                  "[VEXA.1]\nLocation=Headset_1\n\n"
                                  "[Channel.1]\nConnection=RADIO-VEXA.1\n\n[Channel.2]\nConnection=VEXA.1\n")
                       .arg(qMax(radios, 2))
                       .toUtf8());
        file.close();
        m_settings = std::make_unique<CServerSettings>(path);
        m_manager = std::make_unique<CChannelManager>(m_settings.get(), 1);
        m_manager->Start();
        m_manager->RegisterSignallingPoints();
        m_manager->OnGUIConnected(0);
        for (int i = 0; i < radios; ++i)
            radio.append(Activate(1));
        headset = Activate(2);
    }
    ~Position() { m_manager->Shutdown(); }

    CChannelManager* Manager() const { return m_manager.get(); }

    // Runs a mixer command and waits for the mixer to confirm it.
    void Mux(const P1MuxChannel& rec)
    {
        const int before = m_confirmed;
        uint error = 5;
        m_manager->ProcessOnMuxActiveChannel(rec, error);
        if (error != 0)
            return;
        Serve([&] { return m_confirmed > before; });
    }

    template <typename Done>
    static void Serve(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    QList<CChannelSession*> radio;
    CChannelSession* headset = nullptr;

private:
    CChannelSession* Activate(quint32 channel)
    {
        const QList<CChannelSession*> before = m_manager->Sessions();
        P1ActivateChannel rec;
        rec.channel = channel;
        uint error = 5;
        m_manager->ProcessOnActivateChannel(rec, error);
        CChannelSession* created = nullptr;
        for (CChannelSession* cs : m_manager->Sessions())
            if (!before.contains(cs))
                created = cs;
        if (!created)
            return nullptr;
        QObject::connect(created, QOverload<const P1StatusChannel&>::of(&CChannelSession::SendP1Packet),
                         [this](const P1StatusChannel&) { ++m_confirmed; });
        Serve([&] { return created->StatusRecord().sigStatus == CS_UP && created->MediaSlot(); });
        return created;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CServerSettings> m_settings;
    std::unique_ptr<CChannelManager> m_manager;
    int m_confirmed = 0;
};

P1MuxChannel ListenCommand(quint32 session, const QVector<quint32>& listen)
{
    P1MuxChannel rec;
    rec.form = 1;
    rec.session = session;
    rec.listen = listen;
    return rec;
}

// From the P1 mixer command to the first mixed frame at the destination slot: the context's
// trip through the mixer queue plus the wait for the next 8 ms mixing step.
void BM_MuxToFirstMixedFrame(benchmark::State& state)
{
    Position position(2);
    CChannelSession* a = position.radio.value(0);
    CChannelSession* b = position.radio.value(1);
    if (!a || !b) {
        state.SkipWithError("sessions did not come up");
        return;
    }
    auto* destination = dynamic_cast<EngineNamespace::CPlaceholderMediaSlot*>(b->MediaSlot());
    if (!destination || !a->MediaSlot()) {
        state.SkipWithError("the radio sessions have no stand-in media slots");
        return;
    }
    const QByteArray frame(64, char(0x2A));
    for (auto _ : state) {
        const int before = destination->FrameCount();
        QElapsedTimer clock;
        clock.start();
        uint error = 5;
        position.Manager()->ProcessOnMuxActiveChannel(ListenCommand(a->SessionId(), {b->SessionId()}), error);
        // The source talks all the time: a frame every 8 ms would do, one per poll is plenty.
        while (destination->FrameCount() == before && clock.elapsed() < 1000) {
            a->MediaSlot()->HandAudioToMixer(new QByteArray(frame));
            QThread::usleep(200);
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (destination->FrameCount() == before) {
            state.SkipWithError("no frame arrived");
            break;
        }
        // Back to no connection before the next round (not timed).
        Position::Serve([&] { return !a->StatusRecord().listen.isEmpty(); });
        position.Mux(ListenCommand(a->SessionId(), {}));
    }
}
BENCHMARK(BM_MuxToFirstMixedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// One session status report: encoding, the position status walk (mixer flags of every radio
// against every operator device) and the packet signal.
void BM_SessionStatusReport(benchmark::State& state)
{
    Position position(int(state.range(0)));
    // Every radio is heard on the headset, the headset is heard on every radio.
    QVector<P1MuxEntry> all;
    for (CChannelSession* cs : position.radio) {
        P1MuxChannel toHeadset;
        toHeadset.form = 2;
        toHeadset.session = cs->SessionId();
        toHeadset.entries = {P1MuxEntry{position.headset->SessionId(), 0.0f}};
        position.Mux(toHeadset);
        all.append(P1MuxEntry{cs->SessionId(), 0.0f});
    }
    P1MuxChannel fromHeadset;
    fromHeadset.form = 2;
    fromHeadset.session = position.headset->SessionId();
    fromHeadset.entries = all;
    position.Mux(fromHeadset);
    P1OperIndicatorCMD indicator;
    indicator.set = 1;
    indicator.indicator = 3;
    position.Manager()->ProcessOnOperatorIndicator(indicator);

    const P1StatusChannel record = position.radio.first()->StatusRecord();
    for (auto _ : state)
        position.Manager()->SendP1Packet(record);
    state.counters["sessions"] = double(position.Manager()->SessionCount());
    state.counters["muxmap_chars"] = double(position.Manager()->MuxMap().size());
}
BENCHMARK(BM_SessionStatusReport)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Stand-in engines: the mixer path is measured against slots that count the frames they get,
    // and sessions come up at once instead of waiting for radios that are not there.
    StandIn::Install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
