#include "mixercore.h"

#include "alawcodec.h"
#include "context.h"
#include "mixercommand.h"
#include "callmanager/engine/custommediaslot.h"

#include <cstring>

namespace ContextMixerNamespace {

CMixerCore::~CMixerCore()
{
    ClearAll();
}

void CMixerCore::MixInto(const QByteArray& buffer, quint8* frame, bool accumulate, float gain)
{
    MixInto(buffer, frame, accumulate, CMixerGain(gain));
}

void CMixerCore::MixInto(const QByteArray& buffer, quint8* frame, bool accumulate, const CMixerGain& gain)
{
    const int count = qMin(FrameSize, buffer.size());
    const quint8* in = reinterpret_cast<const quint8*>(buffer.constData());

    if (!accumulate) {
        if (gain.IsUnity()) {
            memcpy(frame, in, size_t(count));
            return;
        }
        for (int i = 0; i < count; ++i)
            frame[i] = gain.Alone(in[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        frame[i] = LinearToALaw(CMixerGain::Saturate(ALawToLinear(frame[i]) + gain.Scaled(in[i])));
}

void CMixerCore::ProcessAudio(Slot* slot, QByteArray* audio)
{
    AppendAudio(slot, audio->constData(), audio->size());
    delete audio;
}

void CMixerCore::AppendAudio(Slot* slot, const char* data, int blockSize)
{
    const auto found = m_bySource.constFind(slot);
    if (found != m_bySource.constEnd()) {
        const int owed = m_overdueSteps * FrameSize;
        const int limit = BufferLimit + owed;
        const int keep = BufferKeep + owed;
        for (CMixerConnection* connection : found.value()) {
            QByteArray& buffer = connection->buffer;
            int count = qMin(qMax(0, limit - buffer.size()), blockSize);
            if (count < blockSize) {
                // Late audio is dropped: keep the newest part and take what fits.
                if (buffer.size() > keep) {
                    CountCut(connection, buffer.size() - keep, true);
                    buffer.remove(0, buffer.size() - keep);
                }
                count = qMin(qMax(0, limit - buffer.size()), blockSize);
                CountCut(connection, blockSize - count, true);
            }
            buffer.append(data, count);
        }
    }
}

void CMixerCore::CountCut(CMixerConnection* connection, qint64 bytes, bool overflow)
{
    if (bytes <= 0)
        return;
    if (connection->cutRound != m_cutRound) {
        connection->cutRound = m_cutRound;
        ++m_cutConnections;
    }
    m_trimmedBytes += bytes;
    if (overflow)
        m_overflowBytes += bytes;
    if (m_overdueSteps > 0)
        m_cutWhileBehindBytes += bytes;
    if (m_steps - connection->madeAtStep < FreshSteps)
        m_cutFreshBytes += bytes;
}

int CMixerCore::TakeCutConnections()
{
    const int count = m_cutConnections;
    m_cutConnections = 0;
    // 0 marks a connection never counted.
    if (++m_cutRound == 0)
        m_cutRound = 1;
    return count;
}

CMixerCore::Heard CMixerCore::TakeHeard()
{
    const Heard heard{m_heardSlots.size(), m_heardConnections};
    m_heardSlots.clear();
    m_heardConnections = 0;
    // 0 marks a connection never counted.
    if (++m_heardRound == 0)
        m_heardRound = 1;
    return heard;
}

void CMixerCore::CountHeard(CMixerConnection* connection)
{
    if (connection->heardRound == m_heardRound)
        return;
    connection->heardRound = m_heardRound;
    ++m_heardConnections;
    m_heardSlots.insert(connection->destination);
}

void CMixerCore::TakeTickSources()
{
    char frame[FrameSize];
    for (auto it = m_tickSources.constBegin(); it != m_tickSources.constEnd(); ++it) {
        const int n = it.value()->TakeTickAudio(frame, FrameSize);
        if (n > 0)
            AppendAudio(it.key(), frame, n);
    }
}

void CMixerCore::ProcessContext(CContext* context, QByteArray* command)
{
    if (!command) {
        if (context)
            context->Done(false);
        return;
    }
    if (command->isEmpty()) {
        delete command;
        return;
    }
    const quint8 code = quint8(command->at(0));
    delete command;

    bool ok = true;
    switch (code) {
    case MixConnect:
        if (context)
            ApplyContext(context);
        break;
    case MixDropSlot:
        if (context && context->slot)
            RemoveSlot(context->slot, false);
        else
            ok = false;
        break;
    case MixDisconnectListed:
        if (context) {
            for (const CContextConnection* listed : qAsConst(context->connections)) {
                if (CMixerConnection* connection = Find(listed->source, listed->destination))
                    RemoveConnection(connection);
            }
        }
        break;
    case MixDisconnectAll:
        ClearAll();
        break;
    case MixDisconnectTx:
        if (context && context->slot)
            RemoveSlot(context->slot, true);
        else
            ok = false;
        break;
    case MixAddRtlSlot:
        if (context && context->slot)
            m_outputSlots.insert(context->slot, m_byDestination.contains(context->slot));
        else
            ok = false;
        break;
    default:
        ok = false;
        break;
    }
    if (context)
        context->Done(ok);
}

void CMixerCore::ApplyContext(CContext* context)
{
    if (context->mode == 2) {
        // Keep the slot's outgoing connections that the context lists again, drop the others.
        const QVector<CMixerConnection*> outgoing = m_bySource.value(context->slot);
        for (CMixerConnection* connection : outgoing) {
            bool listed = false;
            for (const CContextConnection* wanted : qAsConst(context->connections)) {
                if (wanted->source && wanted->destination
                    && wanted->source->SlotId() == connection->sourceId
                    && wanted->destination->SlotId() == connection->destinationId) {
                    listed = true;
                    break;
                }
            }
            if (!listed)
                RemoveConnection(connection);
        }
    } else {
        RemoveSlot(context->slot, false);
    }

    for (const CContextConnection* wanted : qAsConst(context->connections)) {
        if (!wanted->source || !wanted->destination)
            continue; // nothing could ever be mixed into or out of a missing slot
        if (CMixerConnection* existing = Find(wanted->source, wanted->destination))
            existing->gain.Set(wanted->gain); // the buffer stays
        else
            AddConnection(wanted->source, wanted->destination, wanted->gain);
    }
}

CMixerConnection* CMixerCore::Find(Slot* source, Slot* destination) const
{
    if (!source || !destination)
        return nullptr;
    return m_connections.value(Key(source->SlotId(), destination->SlotId()), nullptr);
}

void CMixerCore::AddConnection(Slot* source, Slot* destination, float gain)
{
    auto* connection = new CMixerConnection;
    connection->source = source;
    connection->destination = destination;
    connection->sourceId = source->SlotId();
    connection->destinationId = destination->SlotId();
    connection->gain.Set(gain);
    connection->madeAtStep = m_steps;
    connection->buffer.reserve(BufferLimit + FrameSize);
    m_connections.insert(Key(connection->sourceId, connection->destinationId), connection);
    m_bySource[source].append(connection);
    if (auto* tickSource = dynamic_cast<CTickAudioSource*>(source))
        m_tickSources.insert(source, tickSource);
    QVector<CMixerConnection*>& incoming = m_byDestination[destination];
    if (incoming.isEmpty())
        m_destinations.append(destination);
    incoming.append(connection);
    auto output = m_outputSlots.find(destination);
    if (output != m_outputSlots.end())
        output.value() = true;
}

void CMixerCore::RemoveConnection(CMixerConnection* connection)
{
    if (m_connections.remove(Key(connection->sourceId, connection->destinationId)) == 0)
        return;

    auto outgoing = m_bySource.find(connection->source);
    if (outgoing != m_bySource.end()) {
        outgoing.value().removeOne(connection);
        if (outgoing.value().isEmpty()) {
            m_bySource.erase(outgoing);
            m_tickSources.remove(connection->source);
        }
    }
    auto incoming = m_byDestination.find(connection->destination);
    if (incoming != m_byDestination.end()) {
        incoming.value().removeOne(connection);
        if (incoming.value().isEmpty()) {
            m_byDestination.erase(incoming);
            m_destinations.removeOne(connection->destination);
            auto output = m_outputSlots.find(connection->destination);
            if (output != m_outputSlots.end())
                output.value() = false;
        }
    }
    delete connection;
}

void CMixerCore::RemoveSlot(Slot* slot, bool sourceOnly)
{
    const QVector<CMixerConnection*> outgoing = m_bySource.value(slot);
    for (CMixerConnection* connection : outgoing)
        RemoveConnection(connection);
    if (sourceOnly)
        return;
    const QVector<CMixerConnection*> incoming = m_byDestination.value(slot);
    for (CMixerConnection* connection : incoming)
        RemoveConnection(connection);
    m_outputSlots.remove(slot);
}

void CMixerCore::ClearAll()
{
    m_bySource.clear();
    m_byDestination.clear();
    m_destinations.clear();
    m_outputSlots.clear();
    m_tickSources.clear();
    qDeleteAll(m_connections);
    m_connections.clear();
}

void CMixerCore::DropFrame(QByteArray& buffer)
{
    if (buffer.size() <= FrameSize)
        buffer.resize(0);
    else
        buffer.remove(0, FrameSize);
}

void CMixerCore::TrimStandingDelay(CMixerConnection* connection)
{
    // A voice file's play buffer is fed by the steps themselves and is never late.
    if (m_tickSources.contains(connection->source))
        return;
    connection->lowestLevel = qMin(connection->lowestLevel, connection->buffer.size());
    if (++connection->windowTicks < TrimWindowTicks)
        return;
    const QVector<CMixerConnection*> incoming = m_byDestination.value(connection->destination);
    if (incoming.size() == 1 && connection->destination->TakesLongFrames()) {
        connection->catchUp = connection->lowestLevel > CatchUpAbove ? connection->lowestLevel - CatchUpAbove : 0;
    } else if (connection->lowestLevel > TrimAbove) {
        const int cut = connection->lowestLevel - TrimKeep;
        connection->buffer.remove(0, cut);
        CountCut(connection, cut, false);
    }
    connection->lowestLevel = 0x7fffffff;
    connection->windowTicks = 0;
}

void CMixerCore::MixTick()
{
    ++m_steps;
    TakeTickSources();
    for (Slot* destination : qAsConst(m_destinations)) {
        auto* frame = new QByteArray(FrameSize, char(Silence));
        quint8* out = reinterpret_cast<quint8*>(frame->data());
        bool first = true;
        int heard = 0;
        const auto incoming = m_byDestination.constFind(destination);
        if (incoming.value().size() == 1) {
            // A lone source working off its standing delay: a longer frame this step.
            CMixerConnection* connection = incoming.value().first();
            const int extra = qMin(qMin(connection->catchUp, FrameSize), connection->buffer.size() - FrameSize);
            if (extra > 0 && destination->TakesLongFrames()) {
                frame->resize(FrameSize + extra);
                out = reinterpret_cast<quint8*>(frame->data());
                MixInto(connection->buffer, out, false, connection->gain);
                MixInto(connection->buffer.mid(FrameSize, extra), out + FrameSize, false, connection->gain);
                connection->buffer.remove(FrameSize, extra);
                connection->catchUp -= extra;
                CountHeard(connection);
                destination->PutMixedAudio(frame, FrameSize + extra);
                continue;
            }
        }
        for (CMixerConnection* connection : incoming.value()) {
            if (connection->buffer.isEmpty())
                continue;
            CountHeard(connection);
            MixInto(connection->buffer, out, !first, connection->gain);
            heard = qMax(heard, qMin(FrameSize, connection->buffer.size()));
            first = false;
        }
        destination->PutMixedAudio(frame, heard);
    }
    // Every buffer loses one frame per step, mixed or not.
    for (CMixerConnection* connection : qAsConst(m_connections)) {
        DropFrame(connection->buffer);
        TrimStandingDelay(connection);
    }

    for (auto it = m_outputSlots.constBegin(); it != m_outputSlots.constEnd(); ++it) {
        if (!it.value())
            it.key()->PutMixedAudio(new QByteArray(FrameSize, char(Silence)), 0);
    }
}

void CMixerCore::MissSteps(int steps)
{
    if (steps <= 0)
        return;
    const int bytes = int(qMin<qint64>(qint64(steps) * FrameSize, qint64(FrameSize) * 125 * 3600));
    for (Slot* destination : qAsConst(m_destinations))
        destination->MissedMixedAudio(bytes);
    for (auto it = m_outputSlots.constBegin(); it != m_outputSlots.constEnd(); ++it) {
        if (!it.value())
            it.key()->MissedMixedAudio(bytes);
    }
}

bool CMixerCore::HasConnection(Slot* source, Slot* destination) const
{
    return Find(source, destination) != nullptr;
}

int CMixerCore::BufferSize(Slot* source, Slot* destination) const
{
    const CMixerConnection* connection = Find(source, destination);
    return connection ? connection->buffer.size() : -1;
}

QByteArray CMixerCore::Buffer(Slot* source, Slot* destination) const
{
    const CMixerConnection* connection = Find(source, destination);
    return connection ? connection->buffer : QByteArray();
}

float CMixerCore::Gain(Slot* source, Slot* destination) const
{
    const CMixerConnection* connection = Find(source, destination);
    return connection ? connection->gain.Gain() : 0.0f;
}

} // namespace ContextMixerNamespace
