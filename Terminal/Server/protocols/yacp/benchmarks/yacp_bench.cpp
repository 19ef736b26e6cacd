// Cost of one YACP message through the asn1c runtime: DER into a buffer, BER decode and free.
#include "../tests/yacptestsupport.h"

#include <benchmark/benchmark.h>

#include <yacp/TermPDU.h>
#include <yacp/YAcpPDU.h>

#include <cstdio>
#include <cstdlib>

using namespace yacptest;

namespace {

// Must stay above kMessages, whose text is joined from it while the globals are initialised in
// order of definition.
const QByteArray kHost = "<iaddr>192.168.10.21</iaddr><port>5004</port>";

// A message in XER form with the descriptor of its type. The outermost element of the text must be
// the type that td describes, or build() aborts.
struct Message
{
    const char *name;
    asn_TYPE_descriptor_t *td;
    QByteArray xer;
};

// The benchmarks pick a row by its index, so a new row also needs a higher upper bound in the
// DenseRange calls at the end.
const Message kMessages[] = {
    {"get-acp-state", &asn_DEF_YAcpPDU,
     "<YAcpPDU><cseq>1</cseq><data><command><get-acp-state/></command></data></YAcpPDU>"},
    {"create-session", &asn_DEF_YAcpPDU,
     "<YAcpPDU><cseq>4711</cseq><data><command><create-session><user-ref>12</user-ref><session-params>"
     "<resource><board><board>3</board><channel><id>7</id></channel></board></resource>"
     "<media-type><duplex/></media-type><service-mode><service-audio-tx><true/></service-audio-tx>"
     "<service-audio-rx><true/></service-audio-rx></service-mode>"
     "<callerNumber>420123456789012</callerNumber><calledNumber>420987654321098</calledNumber>"
     "</session-params></create-session></command></data></YAcpPDU>"},
    {"termination-parameters", &asn_DEF_TermPDU,
     "<TermPDU><ref><outgoing>1234</outgoing></ref><pdu><command><create>"
     "<type><rtp><payload><ptG711-Alaw/></payload><dhost>" + kHost + "</dhost><shost>" + kHost + "</shost>"
     "<dname>radio-frequency-118-100</dname><jitter><start>40</start><max>160</max></jitter>"
     "<pfactor>2</pfactor><crate>8000</crate><vad><true/></vad>"
     "<echo><suppressor><false/></suppressor><canceller><true/></canceller></echo>"
     "<radio><status><ed-137><header><ptt><normal-ptt-on/></ptt><squ><squ-on/></squ><ptt-id>5</ptt-id>"
     "<ptt-mute><false/></ptt-mute><ptt-summation><false/></ptt-summation><sct><false/></sct></header>"
     "<radio-response><ls-pl><ls-deletion-enabled/></ls-pl><type><radio-txrx/></type><txrxmode><txrx/></txrxmode>"
     "<bss><rssi/></bss><sigtime>10</sigtime><ptt-rep>1</ptt-rep><r2s-keepalive-period>200</r2s-keepalive-period>"
     "<r2s-keepalive-multiplier>10</r2s-keepalive-multiplier><fid>118100</fid><ptt-id>5</ptt-id><rtphe>1</rtphe>"
     "<qos-dscp><ef/></qos-dscp></radio-response>"
     "<sqi><bss-method><rssi/></bss-method><bss-quality>21</bss-quality></sqi></ed-137></status>"
     "<rx-delay>20</rx-delay><tx-delay>30</tx-delay><bss-enable><true/></bss-enable><ng-enable><false/></ng-enable>"
     "</radio><rtp-e2m><slot>2</slot><channel>5</channel><mode><only-rtp><fd>12</fd><pid>3456</pid></only-rtp></mode>"
     "</rtp-e2m><ssrc>3000000001</ssrc><ttl>32</ttl><qos-dscp><ef/></qos-dscp></rtp></type>"
     "<tdm><receiver>1</receiver><transmitter>2</transmitter><board>AK-3</board></tdm><echo><true/></echo>"
     "<dtmf-params><threshold><twist>8</twist><ratio>4</ratio><noise>30</noise></threshold>"
     "<level><silence>40</silence></level></dtmf-params><dtmf><true/></dtmf>"
     "<ed137params><priority><normal/></priority><subject><call-radio/></subject><signaling><radio>"
     "<from-user>cwp-12</from-user><from-domain>acc.local</from-domain><to-user>tx-118100</to-user>"
     "<to-domain>radio.local</to-domain><squ-function><carrier-only/></squ-function><type><radio-txrx/></type>"
     "<txrxmode><txrx/></txrxmode><bss><rssi/></bss><sigtime>10</sigtime><r2s-keepalive-period>200</r2s-keepalive-period>"
     "<r2s-keepalive-multiplier>10</r2s-keepalive-multiplier><fid>118100</fid>"
     "<rx-multicast-addr>239.10.1.1</rx-multicast-addr></radio></signaling></ed137params>"
     "<e2eparams><subject><inspection/></subject><user>inspector</user><host>10.0.0.9</host><protocols>"
     "<E2EAppProtocol><port>6000</port><transport>udp</transport><media-format>pcma</media-format></E2EAppProtocol>"
     "<E2EAppProtocol><port>6002</port><transport>udp</transport><media-format>pcmu</media-format></E2EAppProtocol>"
     "</protocols></e2eparams><traceLevel>2</traceLevel>"
     "<tone><description><inbandSignal><freq1>1020</freq1><freq2>1400</freq2><amp1>-10</amp1><amp2>-12</amp2>"
     "</inbandSignal></description><duration>200</duration><pause>100</pause></tone>"
     "<request-mode><variants><RequestModeVariant><payload><ptG711-Alaw/></payload><host>" + kHost + "</host>"
     "</RequestModeVariant><RequestModeVariant><payload><ptG729/></payload></RequestModeVariant></variants></request-mode>"
     "<vad><true/></vad><vad-v2-params><voice-th-msec>30</voice-th-msec><silence-th-msec>300</silence-th-msec>"
     "<e-th-dB>20</e-th-dB></vad-v2-params><sd><false/></sd><mute><false/></mute><pd>1</pd>"
     "</create></command></pdu></TermPDU>"},
};

// Expects v to be made with the descriptor of m. A text that does not decode ends the whole run,
// because timings of a half-built value would mean nothing.
void build(const Message &m, Value &v)
{
    if (xerDecode(v, m.xer).code != RC_OK) {
        std::fprintf(stderr, "cannot build %s\n", m.name);
        std::abort();
    }
}

void derEncodeMessage(benchmark::State &state)
{
    const Message &m = kMessages[state.range(0)];
    Value v(m.td);
    // Parsing the XER text happens once, before the timed loop, so the figures cover the encoder
    // alone.
    build(m, v);
    // Has to hold the largest message in the table: when the output does not fit, the encoder
    // reports -1 as the encoded size.
    char buffer[8192];
    size_t size = 0;
    for (auto _ : state) {
        asn_enc_rval_t rv = der_encode_to_buffer(m.td, v.get(), buffer, sizeof buffer);
        // Makes the compiler treat the buffer as read, so that it cannot drop the writes being
        // timed.
        benchmark::DoNotOptimize(buffer);
        size = size_t(rv.encoded);
    }
    state.SetLabel(std::string(m.name) + ", " + std::to_string(size) + " bytes");
}

void berDecodeMessage(benchmark::State &state)
{
    const Message &m = kMessages[state.range(0)];
    Value v(m.td);
    build(m, v);
    // DER is a subset of BER, so the encoder's own output serves as the decoder's input. It is
    // made once, outside the timing.
    const QByteArray der = derEncode(m.td, v.get());
    for (auto _ : state) {
        // Null in each round, so that the decoder allocates a new structure and does not go on
        // filling the last one.
        void *decoded = nullptr;
        asn_dec_rval_t rv = ber_decode(nullptr, m.td, &decoded, der.constData(), size_t(der.size()));
        benchmark::DoNotOptimize(rv);
        // The final 0 frees the structure itself as well as its contents. It belongs to the timed
        // work, as the label says, and without it memory would grow with every iteration.
        m.td->free_struct(m.td, decoded, 0);
    }
    state.SetLabel(std::string(m.name) + ", " + std::to_string(der.size()) + " bytes, with free");
}

// An ACP state signal with n board resource states: encoding time per state stays flat as n grows
// (the runtime's trace calls, formatted even with tracing off, made it grow faster than n).
QByteArray stateSignal(int n)
{
    QByteArray xer = "<YAcpPDU><cseq>9</cseq><data><signal><on-acp-state><user-ref>1</user-ref><acp-signals>"
                     "<board-resource-status><request><all/></request><resources>";
    // Each state gets its own owner-id, while board and channel wrap around: i = 70 gives owner
    // 70, board 70 % 64 = 6 and channel 70 % 32 = 6. With n = 0 the list of resources is empty.
    for (int i = 0; i < n; ++i)
        xer += "<BoardResourceStatus><owner-id>" + QByteArray::number(i) + "</owner-id><resource><board><board>"
               + QByteArray::number(i % 64) + "</board><channel><id>" + QByteArray::number(i % 32)
               + "</id></channel></board></resource><state><blocked/></state></BoardResourceStatus>";
    return xer + "</resources></board-resource-status></acp-signals></on-acp-state></signal></data></YAcpPDU>";
}

void derEncodeBySize(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Built here and not taken from the table, because the text depends on n.
    const Message m{"acp-state", &asn_DEF_YAcpPDU, stateSignal(n)};
    Value v(m.td);
    build(m, v);
    QByteArray out;
    for (auto _ : state) {
        // The encoder hands its output over piece by piece and each piece is appended, so without
        // this the array would hold the output of all rounds so far.
        out.clear();
        asn_enc_rval_t rv = der_encode(m.td, v.get(), appendBytes, &out);
        benchmark::DoNotOptimize(rv);
    }
    // Tells the library which n this run stands for, which the complexity fit at the end needs.
    state.SetComplexityN(n);
    // The rate is n * iterations / time, and inverting it gives seconds per state. For example
    // 1000 iterations with 16 states in 4 ms make 4000000 states per second, inverted 0.00000025
    // s, which the console prints as 250n.
    state.counters["ns_per_state"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate
                                                                       | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(out.size()) + " bytes");
}

} // namespace

// Both bounds are included, so 0 to 2 covers the three rows of kMessages.
BENCHMARK(derEncodeMessage)->DenseRange(0, 2);
BENCHMARK(berDecodeMessage)->DenseRange(0, 2);
// Runs with n = 16, 64, 256, 1024 and 4096 and fits the times to a straight line. A large error in
// that fit shows that the cost is not growing in step with n.
BENCHMARK(derEncodeBySize)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
