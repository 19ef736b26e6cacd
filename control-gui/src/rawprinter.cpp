#include "rawprinter.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextCodec>

#ifdef ZEDI_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {
QMutex printDeviceMutex;
QString printDeviceSetting;
} // namespace

RawPrinter::RawPrinter(QObject* parent)
    : QThread(parent)
{
}

RawPrinter::~RawPrinter()
{
    m_running = false;
}

void RawPrinter::setPrintDevice(const QString& device)
{
    QMutexLocker lock(&printDeviceMutex);
    printDeviceSetting = device;
}

QString RawPrinter::printDevice()
{
    QMutexLocker lock(&printDeviceMutex);
    return printDeviceSetting;
}

void RawPrinter::enqueue(const QByteArray& line)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.size() > MaxWaitingLines)
            m_queue.erase(m_queue.begin(), m_queue.begin() + (m_queue.size() - KeptLines));
        m_queue.append(line);
    }
    m_semaphore.release();
}

void RawPrinter::requestStop()
{
    m_running = false;
}

int RawPrinter::waitingLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

QByteArray RawPrinter::convertBatch(const QList<QByteArray>& lines)
{
    // A zero byte ends only its own line: cutting the whole batch there lost every later line.
    QByteArray utf8;
    for (const QByteArray& line : lines) {
        const int zero = line.indexOf('\0');
        if (zero < 0) {
            utf8 += line;
            continue;
        }
        utf8 += line.left(zero);
        if (line.endsWith('\n'))
            utf8 += '\n';
    }
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    return codec ? codec->fromUnicode(QString::fromUtf8(utf8)) : utf8;
}

void RawPrinter::run()
{
    while (m_running) {
        if (!m_semaphore.tryAcquire(1, 100))
            continue;
        QList<QByteArray> batch;
        int bytes = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty())
                continue;
            while (!m_queue.isEmpty() && (batch.isEmpty() || bytes <= BatchBytes)) {
                bytes += m_queue.first().size();
                batch.append(m_queue.takeFirst());
            }
        }
        const QString device = printDevice();
        const QByteArray converted = convertBatch(batch);
        if (device.contains(QLatin1Char('/')))
            printToDevice(device, converted);
        else if (!device.isEmpty())
            printToQueue(device, converted);
    }
}

void RawPrinter::printToDevice(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    file.write(bytes);
    file.close();
}

void RawPrinter::printToQueue(const QString& queue, const QByteArray& bytes)
{
#ifdef ZEDI_HAVE_CUPS
    const QByteArray name = queue.toLatin1();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "zedi", 0, nullptr);
    if (job <= 0)
        return;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "zedi", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return;
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()));
    cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
#else
    Q_UNUSED(queue);
    Q_UNUSED(bytes);
#endif
}
