#pragma once

#include "fileprocessor.h"
#include "callmanager/engine/custommediaengine.h"

#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QObject>

class CFileMediaEngine;
class CVoiceFileSlot;

// A file event on its way from the file thread to the main thread.
class CFILEMediaSlotMSGEvent : public QEvent
{
public:
    CFILEMediaSlotMSGEvent(int type, quint64 slotId, int code, quint8 flag, qint32 value, const QString& text)
        : QEvent(QEvent::Type(type)), code(code), slotId(slotId), flag(flag), text(text), value(value) {}

    int code;
    quint64 slotId;
    quint8 flag;
    QString text;
    qint32 value;
};

// Lives on the main thread and hands file events to the engine there.
class CFileSlotEventReceiver : public QObject
{
public:
    explicit CFileSlotEventReceiver(CFileMediaEngine* engine) : m_engine(engine) {}
    bool event(QEvent* e) override;

private:
    CFileMediaEngine* m_engine;
};

// Engine of voice-file channels: voice-file slots (engine kind 4) and global streamer slots
// (any other kind it is given). All file work runs on its CFileProcessor thread.
class CFileMediaEngine : public EngineNamespace::CCustomMediaEngine, public CFileProcessorOwner
{
public:
    CFileMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CFileMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // The file thread lets go of the slot before the mixer does: no audio of it may reach
    // the mixer after the mixer released it.
    bool RemoveSlot(EngineNamespace::CCustomMediaSlot* slot) override;

    void PostFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text) override;
    void PlayToSlot(quint64 slotId, const QByteArray& block) override;
    int PlayBacklog(quint64 slotId) override;
    void ResetPlay(quint64 slotId) override;
    // Main thread.
    void OnFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text);

    CFileProcessor* Processor() const { return m_processor; }
    static int EventType();

    // Slots enter and leave the table the file thread plays into.
    void AttachPlayer(CVoiceFileSlot* slot);
    void DetachPlayer(CVoiceFileSlot* slot);

private:
    CFileSlotEventReceiver* m_receiver;
    CFileProcessor* m_processor;
    QMutex m_playersMutex;
    QHash<quint64, CVoiceFileSlot*> m_players;
};
