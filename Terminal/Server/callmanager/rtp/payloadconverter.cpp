/*
 * Converts received A-law voice to 8 kHz PCM blocks and posts them to the slot's engine. The
 * receiver expands each byte to 48 kHz samples, the sender thins these out again, and signals
 * carry the blocks from one to the other and on to the owner. Both stages keep incomplete blocks
 * until more input arrives, so payload sizes need not match the block length.
 */
#include "callmanager/rtp/payloadconverter.h"

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/rtp/rtpmediaslot.h"

// Undoes the inversion of alternate bits, then scales the mantissa by its segment. 0xD5 becomes
// 0x80 and decodes to 8, 0x55 to -8, and 0xAA to (240 + 264) << 6 = 32256, the largest magnitude,
// which fits 16 bits.
qint16 CALawPayloadReceiver::Decode(quint8 alaw)
{
    const quint8 b = alaw ^ 0x55;
    const int e = (b >> 4) & 7;
    const int m = b & 0x0F;
    const int magnitude = e == 0 ? (m * 16) + 8 : ((m * 16) + 0x108) << (e - 1);
    return qint16((alaw & 0x80) ? magnitude : -magnitude);
}

void CALawPayloadReceiver::InPayload(const QByteArray& payload)
{
    const int start = m_canonical.size();
    m_canonical.resize(start + payload.size() * 12);
    char* out = m_canonical.data() + start;
    for (char c : payload) {
        const qint16 s = Decode(quint8(c));
        const char lo = char(s & 0xFF);
        const char hi = char((quint16(s) >> 8) & 0xFF);
        for (int i = 0; i < 6; ++i) {
            *out++ = lo;
            *out++ = hi;
        }
    }
    // 48 samples of 2 bytes per millisecond: 20 ms is 1920 bytes, made from 160 A-law bytes.
    const int block = int(m_blockMs) * 96;
    if (block <= 0)
        return;
    int taken = 0;
    while (m_canonical.size() - taken >= block) {
        emit outCanonicPayload(m_canonical.mid(taken, block));
        taken += block;
    }
    m_canonical.remove(0, taken);
}

void C8kHzPayloadSender::inCanonicPayload(QByteArray payload)
{
    m_input.append(payload);
    int taken = 0;
    // Keeps the first of every six samples. A rest under 12 bytes waits for the next call, so the
    // choice stays in step with the receiver's groups of six equal samples.
    while (m_input.size() - taken >= 12) {
        m_output.append(m_input.constData() + taken, 2);
        taken += 12;
    }
    m_input.remove(0, taken);
    const int block = int(m_blockMs) * 16;
    if (block <= 0)
        return;
    taken = 0;
    while (m_output.size() - taken >= block) {
        emit outPayload(m_output.mid(taken, block));
        taken += block;
    }
    m_output.remove(0, taken);
}

CPayloadConverter::~CPayloadConverter()
{
    Clear();
}

// Deletes both stages at once, so it must not run from within one of their signals. Null pointers
// afterwards make a second call harmless.
void CPayloadConverter::Clear()
{
    if (m_receiver && m_sender)
        disconnect(m_receiver, nullptr, m_sender, nullptr);
    if (m_sender)
        disconnect(m_sender, nullptr, this, nullptr);
    delete m_receiver;
    delete m_sender;
    m_receiver = nullptr;
    m_sender = nullptr;
}

// The old chain goes first, even when the new arguments are refused. An unsupported pair also
// returns 0, so only Receiver() tells whether a chain exists.
int CPayloadConverter::Setup(int sourceFormat, int targetFormat, quint16 blockMs)
{
    Clear();
    if (blockMs == 0)
        return -1;
    if (sourceFormat != ALaw || targetFormat != TargetPCM8kHz)
        return 0;
    auto* receiver = new CALawPayloadReceiver(blockMs);
    auto* sender = new C8kHzPayloadSender(blockMs);
    connect(receiver, &CCustomPayloadReceiver::outCanonicPayload, sender, &CCustomPayloadSender::inCanonicPayload);
    connect(sender, &CCustomPayloadSender::outPayload, this, &CPayloadConverter::fromSenderPayload);
    m_receiver = receiver;
    m_sender = sender;
    return 0;
}

void CPayloadConverter::fromSenderPayload(QByteArray payload)
{
    emit readyPayload(payload);
}

CPayloadConverterAlaw2PCM8::CPayloadConverterAlaw2PCM8(CRTPMediaSlot* slot, quint16 blockMs) : m_slot(slot)
{
    m_converter.Setup(CPayloadConverter::ALaw, CPayloadConverter::TargetPCM8kHz, blockMs);
    connect(&m_converter, &CPayloadConverter::readyPayload, this, &CPayloadConverterAlaw2PCM8::OnReadyPayload);
}

void CPayloadConverterAlaw2PCM8::InPayload(const QByteArray& alaw)
{
    // Without a chain, as with a block length of 0, the voice is dropped.
    if (CCustomPayloadReceiver* receiver = m_converter.Receiver())
        receiver->InPayload(alaw);
}

// The slot is not owned here and must outlive this object, as each block goes through its engine.
void CPayloadConverterAlaw2PCM8::OnReadyPayload(QByteArray pcm)
{
    // A refused message is freed by PostSlotMessage.
    m_slot->Engine()->PostSlotMessage(new EngineNamespace::SlotTolvanDataMSG(m_slot->SlotId(), pcm));
}
