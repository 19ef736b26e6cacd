#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

// Prints text lines on a line printer: the GUI thread queues UTF-8 lines, the worker sends
// them in batches as Windows-1251 bytes to a device file or, as a raw job, to a CUPS queue.
class RawPrinter : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingLines = 400;
    static constexpr int KeptLines = 299;
    static constexpr int BatchBytes = 65535;

    explicit RawPrinter(QObject* parent = nullptr);
    ~RawPrinter() override;

    void enqueue(const QByteArray& line);
    void requestStop();
    int waitingLines() const;

    // The print device setting: a device file path (contains "/"), a CUPS queue name, or empty
    // (printing off). Process-wide; the worker takes a copy once per batch.
    static void setPrintDevice(const QString& device);
    static QString printDevice();

    // One batch converted for the printer: each line cut at its own first zero byte, then
    // Windows-1251.
    static QByteArray convertBatch(const QList<QByteArray>& lines);

protected:
    void run() override;

private:
    static void printToDevice(const QString& path, const QByteArray& bytes);
    static void printToQueue(const QString& queue, const QByteArray& bytes);

    QList<QByteArray> m_queue;
    QSemaphore m_semaphore{0};
    mutable QMutex m_mutex;
    std::atomic_bool m_running{true};
};
