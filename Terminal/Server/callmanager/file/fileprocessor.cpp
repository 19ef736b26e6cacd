/*
 * Plays, records and deletes voice files on one thread, driven by a queue of commands. The Queue
 * methods wrap a request in a command, Enqueue appends it under m_mutex and raises m_commands, and
 * run takes one command per pass before it services the players. The task table m_tasks is
 * created, used and deleted inside run, so it needs no lock. Task states share their numbers with
 * commands and events: 2 is paused, 3 running, 4 failed. A start leaves a player paused until a
 * continue command follows, whereas a recorder runs as soon as its target is open.
 */
#include "fileprocessor.h"

#include "log/onepassargs.h"

#include "voicefilepaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const quint64 MinRingBytes = 80000;                       // 10 s
const quint64 DefaultRingBytes = 14400000;                // 30 min
// One byte per sample at 8000 samples a second, so this factor alone converts times to file
// positions and ring sizes: 1500 ms is byte 12000.
const qint64 BytesPerMs = 8;

} // namespace

// ---- player and recorder ----

CFileProcessorTask::CFileProcessorTask(CFileProcessorOwner* owner, quint64 slotId, bool record,
                                       const QString& fileName, quint8 playCount, const QString& point)
    : m_owner(owner), m_slotId(slotId), m_record(record), m_fileName(fileName), m_playCount(playCount), m_point(point)
{
}

// QFile closes itself when destroyed, so deleting a task also closes its file.
CFileProcessorTask::~CFileProcessorTask() = default;

void CFileProcessorTask::Post(int code, quint8 flag, qint32 value, const QString& text)
{
    m_owner->PostFileEvent(m_slotId, code, flag, value, text);
}

void CFileProcessorTask::SetState(int state)
{
    const int old = m_state;
    m_state = state;
    // A repeated state posts nothing and leaves a drain in progress alone.
    if (old == state)
        return;
    m_draining = false;
    quint8 flag = 0;
    if (m_record) {
        flag = state == 3 ? 1 : 0;
    } else if (state == 3) {
        // Coming from 2 is a resume and keeps the file position and the buffered audio; from
        // another state the play starts at the first byte.
        if (old != 2) {
            m_file.seek(0);
            m_owner->ResetPlay(m_slotId);
        }
        flag = 1;
    } else if (state == 2) {
        // Flag 2 tells the end of the last play from an ordinary pause. A pause that arrives
        // during the drain also gets 2, because the count is already reached then.
        flag = m_playCount != 0 && m_playsDone >= m_playCount ? 2 : 0;
    }
    // Once its count is reported done, the next play counts afresh: a player resumed after its
    // end plays its count again instead of looping.
    if (flag == 2 && !m_record)
        m_playsDone = 0;
    Post(state, flag);
}

// Tops up the slot's buffer from the file and handles its end. False means a failed read or seek,
// which ServiceTasks reports as event 1; waiting, draining and looping all return true.
bool CFileProcessorTask::Process()
{
    if (m_record || m_state != 3)
        return true;
    if (m_draining) {
        if (m_owner->PlayBacklog(m_slotId) > 0 && !m_drainClock.hasExpired(m_drainLimitMs))
            return true;
        SetState(2);
        return true;
    }
    // The mixer's steps drain the slot; the file only tops its buffer up, in steps of 10 ms
    // or more, so the pace is the mixer's and a late file thread loses nothing.
    const qint64 want = CFileProcessorOwner::PlayLeadBytes - m_owner->PlayBacklog(m_slotId);
    // With 1900 bytes still buffered want is 20, under the 80 byte step, so nothing is read; with
    // 1760 buffered it is 160 and 20 ms are read.
    if (want < 10 * BytesPerMs)
        return true;

    QByteArray block = m_file.read(want);
    // A file that ends exactly with this block is not noticed yet: the next pass reads nothing,
    // finds the end and counts the play.
    if (block.size() == want) {
        m_owner->PlayToSlot(m_slotId, block);
        return true;
    }
    // A short read away from the end of the file is a read error, not the end of a play.
    if (!m_file.atEnd())
        return false;
    // A count of 0 loops without end, so its plays are not counted and the 8-bit counter cannot
    // overflow.
    if (m_playCount != 0)
        ++m_playsDone;
    // The rewind is needed after the last play too: SetState does not seek when it resumes from 2,
    // so a finished player would otherwise resume at the end of the file.
    if (!m_file.seek(0))
        return false;
    if (m_playCount != 0 && m_playsDone >= m_playCount) {
        // Ending now would cut off what the slot still holds for the mixer.
        m_owner->PlayToSlot(m_slotId, block);
        m_draining = true;
        // The backlog is read after the last block was delivered, so it covers that block. A full
        // lead of 1920 bytes gives 240 + 500 = 740 ms, after which the play ends even if nothing
        // takes the audio.
        m_drainLimitMs = m_owner->PlayBacklog(m_slotId) / BytesPerMs + 500;
        m_drainClock.start();
        return true;
    } else {
        // The block is filled up from the start of the file, so a loop has no gap: with want 800
        // and 300 bytes left, 500 come from the beginning.
        block += m_file.read(want - block.size());
    }
    m_owner->PlayToSlot(m_slotId, block);
    return true;
}

bool CFileProcessorTask::Write(const QByteArray& audio)
{
    // A paused recorder drops audio here, although HandleCommand passes it on in state 2 as well.
    if (!m_record || m_state != 3)
        return false;
    // A partial write, as on a full disk, fails the task for good: state 4 is posted once and
    // later blocks are refused.
    if (m_file.write(audio) != audio.size()) {
        SetState(4);
        return false;
    }
    // Each block is handed to the system at once, so the file can be read up to date while the
    // recording goes on.
    m_file.flush();
    return true;
}

bool CFileProcessorTask::OpenRecordTarget(const QString& given, const QString& path)
{
    // The server runs as root: no link is followed, and a file that is there already is
    // written over only by a session of the point whose configured voice file it is (a session
    // of the player pool names any file), or when it is an alarm's recorded message, which every
    // alarm of the position records anew: no other voice file takes that name.
    const QByteArray name = QFile::encodeName(path);
    bool created = true;
    // O_EXCL makes the creation and the test for an existing file one step, so created is true
    // only for a file this call made.
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        if (!VoiceFilePaths::IsOwnVoiceFile(m_point, given) && !VoiceFilePaths::IsAlarmRecording(given)) {
            qInfo().noquote() << QStringLiteral("Recording [%1] on [%2] refused: the file exists and is not that "
                                                "point's voice file").arg(given, m_point);
            return false;
        }
        // Opened without O_TRUNC: an existing file keeps its contents until the checks below have
        // passed.
        fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat st {};
    // The checks look at the open descriptor, not the name, so they hold for the very file that
    // gets written. A link count other than 1 means another name shares the contents. The
    // truncation stands last so that a refused file is not emptied.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (!created && ::ftruncate(fd, 0) != 0)) {
        qInfo().noquote() << QStringLiteral("Recording [%1] refused: not a plain file of its own").arg(given);
        ::close(fd);
        return false;
    }
    // QFile owns the descriptor once open succeeds; if it fails, the descriptor is closed here and
    // the comma expression yields false.
    return m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || (::close(fd), false);
}

bool CFileProcessorTask::Open()
{
    QString path = m_record ? VoiceFilePaths::ResolveRecordTarget(m_fileName) : VoiceFilePaths::Resolve(m_fileName, true);
    if (path.isEmpty() && !m_record)
        path = VoiceFilePaths::ResolvePlayerFile(m_fileName);
    if (path.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Voice file [%1] refused: not a plain name of the voices folder").arg(m_fileName);
    } else {
        // The ownership check needs the name as the session gave it, while StopTasksUsing later
        // compares the resolved path, so both are kept apart here.
        const QString given = m_fileName;
        m_fileName = path;
        if (m_record) {
            if (OpenRecordTarget(given, path)) {
                SetState(3);
                return true;
            }
        } else if (m_file.setFileName(path), m_file.open(QIODevice::ReadOnly)) {
            SetState(2);
            return true;
        } else {
            // A name too long for the file system is refused here, whole: say so.
            qInfo().noquote() << QStringLiteral("Voice file [%1] cannot be opened: %2").arg(path, m_file.errorString());
        }
    }
    // The failed task stays in the table in state 4 until a stop command removes it.
    SetState(4);
    return false;
}

bool CFileProcessorTask::Seek(qint64 position)
{
    if (!m_file.isOpen() || IsRecording())
        return false;
    // Audio buffered from the old position is dropped, otherwise it would still be heard after the
    // jump. The state is kept, so a paused player stays paused at the new place.
    m_owner->ResetPlay(m_slotId);
    // A rewind starts the play count again, also while the last play's end drains: a signal
    // replayed from its start plays its count once more and ends.
    m_draining = false;
    m_playsDone = 0;
    return m_file.seek(position);
}

// ---- recording ring ----

CInStreamProcessorTask::CInStreamProcessorTask(CFileProcessorOwner* owner, quint64 slotId, quint64 ringSize)
    : CFileProcessorTask(owner, slotId, true, QString(), 0), m_ringSize(ringSize)
{
}

// "60000:map" gives 480000 bytes, "5000:map" is raised from 40000 to the minimum of 80000, and
// "1800001:map" gives 0. An address without a readable number, or with one too large for uint,
// gets the default.
quint64 CInStreamProcessorTask::RingSizeFor(const QString& address)
{
    const int at = address.indexOf(QLatin1String(":map"));
    quint64 size = DefaultRingBytes;
    if (at > 0) {
        bool ok = false;
        const uint ms = address.left(at).toUInt(&ok, 10);
        if (ok) {
            // An unbounded length would let a channel address take all memory.
            if (ms > MaxRingMilliseconds)
                return 0;
            size = quint64(ms) * BytesPerMs;
        }
    }
    return qMax(size, MinRingBytes);
}

void CInStreamProcessorTask::SetState(int state)
{
    const int old = m_state;
    m_state = state;
    // Flag 1 goes out for state 2 as well, because a paused ring keeps recording: its Write does
    // not look at the state.
    if (old != state)
        Post(state, state == 4 ? 0 : 1);
}

bool CInStreamProcessorTask::Open()
{
    if (m_ringSize == 0) {
        qInfo().noquote() << QStringLiteral("Recording ring refused: longer than %1 ms").arg(MaxRingMilliseconds);
        SetState(4);
        return false;
    }
    // The whole ring is allocated once, at most 14400000 bytes, which fits an int. The fill value
    // is not handed out, as Contents returns just the bytes written.
    m_ring = QByteArray(int(m_ringSize), char(0xD5));
    m_position = 0;
    m_wrapped = false;
    m_ringClock.start();
    SetState(3);
    return true;
}

bool CInStreamProcessorTask::Write(const QByteArray& audio)
{
    if (audio.isEmpty() || m_ring.isEmpty())
        return false;
    const char* data = audio.constData();
    int left = audio.size();
    // A block that crosses the end is copied in pieces: in an 80000 byte ring at position 79900,
    // 160 bytes become 100 at the end and 60 at the start, leaving position 60.
    while (left > 0) {
        const int room = m_ring.size() - int(m_position);
        const int n = qMin(left, room);
        memcpy(m_ring.data() + m_position, data, size_t(n));
        data += n;
        left -= n;
        m_position += quint32(n);
        // Wrapping as soon as the end is reached keeps room above 0, so the loop always advances.
        if (m_position >= quint32(m_ring.size())) {
            m_position = 0;
            m_wrapped = true;
        }
    }
    return true;
}

QByteArray CInStreamProcessorTask::Contents() const
{
    QByteArray out;
    // After a wrap the oldest byte lies at m_position: at 60 the result is bytes 60 to the end,
    // then 0 to 59. Before the first wrap, only the part up to m_position has been written.
    if (m_wrapped)
        out = m_ring.mid(int(m_position));
    out += m_ring.left(int(m_position));
    return out;
}

// ---- the thread ----

CFileProcessor::CFileProcessor(CFileProcessorOwner* owner, QObject* parent) : QThread(parent), m_owner(owner) {}

CFileProcessor::~CFileProcessor()
{
    if (isRunning())
        Stop();
    QMutexLocker lock(&m_mutex);
    // Commands the thread did not get to are deleted without being carried out; their count is
    // taken back along with them.
    for (FileProcessorCommand* cmd : qAsConst(m_queue)) {
        delete cmd;
        m_commands.tryAcquire();
    }
    m_queue.clear();
}

void CFileProcessor::Stop()
{
    // The stop count is raised once and never taken, so run and Enqueue both keep seeing it. A
    // further call just waits.
    if (m_stop.available() == 0) {
        m_stop.release();
        m_commands.release(); // wakes the thread; a count without a command is harmless
    }
    wait();
}

bool CFileProcessor::HasPlayingTask() const
{
    for (const CFileProcessorTask* task : qAsConst(*m_tasks)) {
        // A draining player is still in state 3, so its end is looked for every 10 ms too.
        if (!task->IsRecording() && task->State() == 3)
            return true;
    }
    return false;
}

bool CFileProcessor::Enqueue(std::unique_ptr<FileProcessorCommand>& cmd)
{
    if (m_stop.available() > 0)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.size() > QueueLimit)
            return false;
        // Ownership passes to the queue only here; on the earlier returns cmd still holds the
        // command, which QueueAudio relies on to give the block back.
        m_queue.append(cmd.release());
    }
    // Raised after the append, so that the woken thread finds the command.
    m_commands.release();
    return true;
}

bool CFileProcessor::QueueAudio(quint64 slotId, QByteArray* audio)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 0;
    cmd->slotId = slotId;
    // From here the command would delete the block with itself, hence the release on refusal.
    // After true the caller must not touch the block: the file thread may already have deleted it.
    cmd->audio.reset(audio);
    if (Enqueue(cmd))
        return true;
    // Refused: the block stays with the caller.
    cmd->audio.release();
    return false;
}

bool CFileProcessor::QueueStart(quint64 slotId, const QString& address, bool record, quint8 playCount,
                                const QString& point)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 1;
    cmd->slotId = slotId;
    cmd->text = address;
    cmd->point = point;
    cmd->flag = record ? 1 : 0;
    cmd->value = playCount;
    return Enqueue(cmd);
}

bool CFileProcessor::QueueContinue(quint64 slotId, const QString& address, bool pause)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    // These codes are at the same time the states HandleCommand passes to SetState.
    cmd->code = pause ? 2 : 3;
    cmd->slotId = slotId;
    cmd->text = address;
    return Enqueue(cmd);
}

bool CFileProcessor::QueueStop(quint64 slotId)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 4;
    cmd->slotId = slotId;
    return Enqueue(cmd);
}

bool CFileProcessor::QueueSeek(quint64 slotId, const QString& address, qint32 milliseconds)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 5;
    cmd->slotId = slotId;
    cmd->text = address;
    cmd->value = milliseconds;
    return Enqueue(cmd);
}

bool CFileProcessor::QueueSaveMap(quint64 slotId, const QString& address)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 6;
    cmd->slotId = slotId;
    cmd->text = address;
    return Enqueue(cmd);
}

bool CFileProcessor::QueueDeleteFile(quint64 slotId, const QString& fileName)
{
    auto cmd = std::make_unique<FileProcessorCommand>();
    cmd->code = 7;
    cmd->slotId = slotId;
    cmd->text = fileName;
    return Enqueue(cmd);
}

void CFileProcessor::run()
{
    RemoveStaleMaps();
    m_tasks = new QHash<quint64, CFileProcessorTask*>();
    while (m_stop.available() == 0) {
        // Players top their buffers up every 10 ms; with none playing the thread sleeps until
        // a command (or the stop) comes.
        if (m_commands.tryAcquire(1, HasPlayingTask() ? 10 : IdleWaitMs)) {
            FileProcessorCommand* cmd = nullptr;
            {
                // The lock covers only the removal, so callers can queue more while the command
                // runs. An empty queue is normal here: Stop raises the count without a command.
                QMutexLocker lock(&m_mutex);
                if (!m_queue.isEmpty())
                    cmd = m_queue.takeFirst();
            }
            if (cmd) {
                HandleCommand(*cmd);
                delete cmd;
            }
        }
        // Serviced after every command, so a long queue does not keep the players waiting until it
        // is empty.
        ServiceTasks();
    }
    // Tasks that end with the thread post no event 5, unlike those ended by a stop command.
    qDeleteAll(*m_tasks);
    delete m_tasks;
    m_tasks = nullptr;
    RemoveStaleMaps();
    // Each server's folder has a name of its own: an empty one is not left behind for every
    // folder a server ever ran from.
    if (m_mapDirectoryOk)
        QDir().rmdir(VoiceFilePaths::MapDirectory());
}

void CFileProcessor::HandleCommand(FileProcessorCommand& cmd)
{
    CFileProcessorTask* task = m_tasks->value(cmd.slotId, nullptr);
    switch (cmd.code) {
    case 0:
        // State 2 is let through for the ring, which goes on recording while paused.
        if (task && cmd.audio && (task->State() == 2 || task->State() == 3))
            task->Write(*cmd.audio);
        break;
    case 1:
        ActivateTask(cmd, true);
        break;
    case 2:
    case 3:
        if (task)
            task->SetState(cmd.code);
        break;
    case 4:
        ActivateTask(cmd, false);
        break;
    case 5:
        if (task && !task->IsRecording())
            task->Seek(qint64(cmd.value) * BytesPerMs);
        break;
    case 6:
        if (task)
            SaveMap(cmd);
        break;
    case 7:
        DeleteVoiceFile(cmd);
        break;
    default:
        break;
    }
}

void CFileProcessor::ServiceTasks()
{
    // A copy: a task's step never changes the table, but stays safe if one ever does.
    const QList<CFileProcessorTask*> tasks = m_tasks->values();
    for (CFileProcessorTask* task : tasks) {
        if (task->IsRecording() || (task->State() != 2 && task->State() != 3))
            continue;
        // The task keeps its state after a failure, so the event can come again on later passes
        // until the task is stopped.
        if (!task->Process())
            m_owner->PostFileEvent(task->SlotId(), 1, 0, 0, QString());
    }
}

void CFileProcessor::ActivateTask(const FileProcessorCommand& cmd, bool create)
{
    if (create) {
        // A slot has at most one task; a second start is ignored without an event until the first
        // is stopped.
        if (m_tasks->contains(cmd.slotId))
            return;
        CFileProcessorTask* task;
        if (cmd.text.contains(QLatin1String(":map")))
            task = new CInStreamProcessorTask(m_owner, cmd.slotId, CInStreamProcessorTask::RingSizeFor(cmd.text));
        else
            task = new CFileProcessorTask(m_owner, cmd.slotId, cmd.flag != 0, cmd.text, quint8(cmd.value & 0xFF), cmd.point);
        m_tasks->insert(cmd.slotId, task);
        task->Open();
        qInfo().noquote() << OnePass(QStringLiteral("New task [%1] - activated [in_list=%2]"), cmd.text,
                                     m_tasks->size());
        return;
    }
    // Taken out of the table before the event is posted, so a repeated stop finds nothing and
    // posts nothing.
    CFileProcessorTask* task = m_tasks->take(cmd.slotId);
    if (!task)
        return;
    m_owner->PostFileEvent(cmd.slotId, 5, 0, 0, QString());
    qInfo().noquote() << OnePass(QStringLiteral("Task [%1] - deactivated [rem_count=%2, in_list=%3]"), task->FileName(),
                                 1, m_tasks->size());
    delete task;
}

void CFileProcessor::SaveMap(const FileProcessorCommand& cmd)
{
    auto* ring = dynamic_cast<CInStreamProcessorTask*>(m_tasks->value(cmd.slotId, nullptr));
    // Players and file recorders fail the cast, so a save request on their slot does nothing.
    if (!ring || (ring->State() != 2 && ring->State() != 3))
        return;
    const QString path = VoiceFilePaths::MapFileName(m_mapCounter++);
    qInfo().noquote() << OnePass(QStringLiteral("--ProcessMapTask--[dbg=%1,slot=%4,el=%2,pos=%3]->Start"), cmd.text,
                                 ring->Elapsed(), ring->Position(), cmd.slotId);
    qint64 length = 0;
    // A folder that could not be prepared earlier is tried again at each save.
    if (!m_mapDirectoryOk)
        PrepareMapDirectory();
    if (m_mapDirectoryOk) {
        // Only this service writes the folder; a file left there is an old map of ours.
        const QByteArray name = QFile::encodeName(path);
        int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The leftover is unlinked and the exclusive creation tried once more, so the old file is
        // never opened or written through.
        if (fd < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        QFile file;
        if (fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            const QByteArray contents = ring->Contents();
            // The event goes out only if every byte was written; the length it carries is in ms,
            // 480000 bytes being 60000. The ring itself is left as it is and records on.
            const bool written = file.write(contents) == contents.size() && file.flush();
            length = file.size() / BytesPerMs;
            file.close();
            if (written)
                m_owner->PostFileEvent(cmd.slotId, 6, 0, qint32(length), path);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    qInfo().noquote() << OnePass(QStringLiteral("--ProcessMapTask--[dbg=%1,slot=%5,el=%2,pos=%3,sz=%4]->Stop"),
                                 cmd.text, ring->Elapsed(), ring->Position(), length, cmd.slotId);
}

void CFileProcessor::StopTasksUsing(const QString& path)
{
    // The ids are copied first because the loop removes entries from the table.
    const QList<quint64> ids = m_tasks->keys();
    for (quint64 id : ids) {
        CFileProcessorTask* task = m_tasks->value(id);
        // FileName holds the resolved path once Open has accepted the name, so this is a full path
        // comparison. Recorders are left running.
        if (task->IsRecording() || task->FileName() != path)
            continue;
        m_owner->PostFileEvent(id, 5, 0, 0, QString());
        m_tasks->remove(id);
        delete task;
    }
}

void CFileProcessor::DeleteVoiceFile(const FileProcessorCommand& cmd)
{
    const QString path = VoiceFilePaths::Resolve(cmd.text, false);
    if (path.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Delete of voice file [%1] refused: not a voice or map file").arg(cmd.text);
        return;
    }
    // Players of that very file end; a name merely contained in another path is not it.
    StopTasksUsing(path);
    if (!QFileInfo::exists(path) || !QFile::remove(path))
        return;
    // Only a slot with a working ring is told of the deletion; for others, and for a file that was
    // missing or could not be removed, no event is posted.
    CFileProcessorTask* task = m_tasks->value(cmd.slotId, nullptr);
    if (dynamic_cast<CInStreamProcessorTask*>(task) && (task->State() == 2 || task->State() == 3))
        m_owner->PostFileEvent(cmd.slotId, 7, 0, 0, cmd.text);
}

void CFileProcessor::PrepareMapDirectory()
{
    const PrivateFolder::Place place = VoiceFilePaths::PrepareMapDirectory();
    m_mapDirectoryOk = !place.path.isEmpty();
    if (!m_mapDirectoryOk)
        qInfo().noquote() << QStringLiteral("Map folder not private to this service, no map is saved: %1").arg(place.error);
    else if (!place.passedOver.isEmpty() && place.passedOver != m_mapPassedOver)
        qInfo().noquote() << QStringLiteral("Map folder [%1] in place of the other: %2").arg(place.path, place.passedOver);
    // Remembered so that the same reason is logged once; when no folder is passed over it is
    // cleared, and a later recurrence is logged again.
    m_mapPassedOver = place.passedOver;
}

void CFileProcessor::RemoveStaleMaps()
{
    const QStringList filter{QStringLiteral("rec-map-*")};
    QDir voices(VoiceFilePaths::VoicesDirectory());
    if (!voices.exists()) {
        QDir().mkpath(voices.path());
    } else {
        // System adds entries that are not regular files, such as dangling links, which Files
        // alone would leave behind.
        for (const QString& name : voices.entryList(filter, QDir::Files | QDir::System))
            voices.remove(name);
    }
    // Maps can lie in the voices folder or the map folder, so both are swept. This also refreshes
    // m_mapDirectoryOk, which run reads before it removes the map folder.
    PrepareMapDirectory();
    if (m_mapDirectoryOk) {
        QDir maps(VoiceFilePaths::MapDirectory());
        for (const QString& name : maps.entryList(filter, QDir::Files | QDir::System))
            maps.remove(name);
    }
}
