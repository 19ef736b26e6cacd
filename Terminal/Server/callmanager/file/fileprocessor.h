#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <memory>

// What the file thread needs of its engine. Slots are named by id only: the engine looks
// them up, so a slot destroyed while its task still runs is never called.
class CFileProcessorOwner
{
public:
    virtual ~CFileProcessorOwner() = default;
    // Any thread; the event is acted upon on the main thread.
    virtual void PostFileEvent(quint64 slotId, int code, quint8 flag, qint32 value, const QString& text) = 0;
    // File thread: audio a player read for the slot.
    virtual void PlayToSlot(quint64 slotId, const QByteArray& block) = 0;
    // File thread: bytes the slot still holds for the mixer (a player reads only what tops
    // them up to the lead), and dropping them when the player starts over or seeks.
    virtual int PlayBacklog(quint64 slotId)
    {
        Q_UNUSED(slotId);
        return 0;
    }
    virtual void ResetPlay(quint64 slotId) { Q_UNUSED(slotId); }
    // How far ahead of the mixer a player reads, in bytes.
    static constexpr int PlayLeadBytes = 1920;
};

struct FileProcessorCommand
{
    std::unique_ptr<QByteArray> audio;
    quint64 slotId = 0; // 0: a deletion no slot asked for
    QString text;
    QString point; // the signalling point of the session that started it
    quint8 flag = 0;
    qint32 value = 0;
    qint32 code = -1;
};

// A player or a recorder of one voice file.
class CFileProcessorTask
{
public:
    CFileProcessorTask(CFileProcessorOwner* owner, quint64 slotId, bool record, const QString& fileName,
                       quint8 playCount, const QString& point = QString());
    virtual ~CFileProcessorTask();

    virtual void SetState(int state);
    virtual bool IsRecording() const { return m_record; }
    virtual bool Process();
    virtual bool Write(const QByteArray& audio);
    virtual bool Open();
    virtual bool Seek(qint64 position);

    int State() const { return m_state; }
    quint64 SlotId() const { return m_slotId; }
    const QString& FileName() const { return m_fileName; }

protected:
    void Post(int code, quint8 flag, qint32 value = 0, const QString& text = QString());
    // Opens a recording's target (given: the name as the session named it).
    bool OpenRecordTarget(const QString& given, const QString& path);

    CFileProcessorOwner* m_owner;
    quint64 m_slotId;
    bool m_record;
    QString m_fileName;
    quint8 m_playCount;
    QString m_point;
    int m_state = 0;
    quint8 m_playsDone = 0;
    // The last play's end is reported once the mixer has taken the audio still buffered for it
    // (bounded, for a player nothing drains).
    bool m_draining = false;
    QElapsedTimer m_drainClock;
    qint64 m_drainLimitMs = 0;
    QFile m_file;
};

// The recording ring of a streamer slot.
class CInStreamProcessorTask : public CFileProcessorTask
{
public:
    // ringSize 0: refused (Open fails).
    CInStreamProcessorTask(CFileProcessorOwner* owner, quint64 slotId, quint64 ringSize);

    void SetState(int state) override;
    bool IsRecording() const override { return true; }
    bool Process() override { return false; }
    bool Write(const QByteArray& audio) override;
    bool Open() override;

    // The ring, oldest byte first.
    QByteArray Contents() const;
    quint64 RingSize() const { return m_ringSize; }
    quint32 Position() const { return m_position; }
    qint64 Elapsed() const { return m_ringClock.isValid() ? m_ringClock.elapsed() : 0; }

    // Ring size in bytes for a streamer address "<ms>:map": 0 when the length is above the cap.
    static quint64 RingSizeFor(const QString& address);
    static const quint32 MaxRingMilliseconds = 30 * 60 * 1000;

private:
    quint64 m_ringSize;
    QByteArray m_ring;
    quint32 m_position = 0;
    bool m_wrapped = false;
    QElapsedTimer m_ringClock;
};

// The voice-file thread: owns every open voice file, plays, records, keeps the streamers'
// rings and deletes files; commands come through a bounded queue, results go back as events.
class CFileProcessor : public QThread
{
public:
    static const int QueueLimit = 4096;
    // Longest sleep of the thread while no player plays.
    static const int IdleWaitMs = 1000;

    explicit CFileProcessor(CFileProcessorOwner* owner, QObject* parent = nullptr);
    ~CFileProcessor() override;

    // Each returns false, queueing nothing, while stopping or with the queue full.
    bool QueueAudio(quint64 slotId, QByteArray* audio); // the block is taken only when queued
    // point: the signalling point of the session (a recording writes over only that point's own file).
    bool QueueStart(quint64 slotId, const QString& address, bool record, quint8 playCount,
                    const QString& point = QString());
    bool QueueContinue(quint64 slotId, const QString& address, bool pause);
    bool QueueStop(quint64 slotId);
    bool QueueSeek(quint64 slotId, const QString& address, qint32 milliseconds);
    bool QueueSaveMap(quint64 slotId, const QString& address);
    bool QueueDeleteFile(quint64 slotId, const QString& fileName);

    // Asks the thread to end and waits for it.
    void Stop();

protected:
    void run() override;

private:
    // Takes the command over only when it was queued.
    bool Enqueue(std::unique_ptr<FileProcessorCommand>& cmd);
    void HandleCommand(FileProcessorCommand& cmd);
    void ServiceTasks();
    bool HasPlayingTask() const;
    void ActivateTask(const FileProcessorCommand& cmd, bool create);
    void SaveMap(const FileProcessorCommand& cmd);
    void DeleteVoiceFile(const FileProcessorCommand& cmd);
    void StopTasksUsing(const QString& path);
    void RemoveStaleMaps();
    // Prepares the map folder (m_mapDirectoryOk), logging a refusal, and a folder taken in
    // place of the wanted one once.
    void PrepareMapDirectory();

    CFileProcessorOwner* m_owner;
    QMutex m_mutex;
    QList<FileProcessorCommand*> m_queue;
    QSemaphore m_commands;
    QSemaphore m_stop;
    QHash<quint64, CFileProcessorTask*>* m_tasks = nullptr;
    quint32 m_mapCounter = 0;
    bool m_mapDirectoryOk = false;
    QString m_mapPassedOver;
};
