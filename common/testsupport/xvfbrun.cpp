/*
 * Runs a virtual X server for a test, reads its screen from the frame buffer file and sends it
 * mouse and keyboard input through xdotool. Start comes first: it gives the display number that
 * Input passes on and makes the server write the file that Screen reads. The destructor ends the
 * server.
 */
#include "testsupport/xvfbrun.h"
#include "timeoutscale.h"

#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

XvfbRun::~XvfbRun()
{
    // Asked to end first and killed only when the scaled limit passes, so that the server can
    // clean up after itself.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(TestSupport::ScaledMs(3000))) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

bool XvfbRun::Start(const QSize& size)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty() || !m_frameBuffer.isValid())
        return false;
    // -displayfd: the server picks a free display and writes its number once it accepts clients.
    // -noreset: what a test puts on the root window stays when the last client goes (a program
    // run again after its first end).
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                              QStringLiteral("-fbdir"), m_frameBuffer.path(), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // The number on standard output is the sign that the server is ready; silence until the limit
    // counts as a failed start.
    if (!m_process.waitForReadyRead(TestSupport::ScaledMs(10000)))
        return false;
    const QByteArray number = m_process.readLine().trimmed();
    if (number.isEmpty())
        return false;
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

// The frame buffer is an XWD file with 32 bits per pixel.
QImage XvfbRun::Screen() const
{
    QFile in(m_frameBuffer.filePath(QStringLiteral("Xvfb_screen0")));
    if (!in.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray data = in.readAll();
    // The fields read below end at byte 80 (index 19, four bytes each), so this length covers
    // them.
    if (data.size() < 100)
        return QImage();
    auto field = [&](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    // The colour table, 12 bytes an entry, lies between header and pixels: a header of 160 bytes
    // and 256 colours put the first pixel at 160 + 3072 = 3232.
    const qint64 offset = qint64(headerSize) + qint64(colours) * 12;
    if (bitsPerPixel != 32 || byteOrder != 0 || offset + qint64(bytesPerLine) * height > data.size())
        return QImage();
    QImage image(reinterpret_cast<const uchar*>(data.constData() + offset), int(width), int(height),
                 int(bytesPerLine), QImage::Format_RGB32);
    // The image only points into the local data, so a deep copy has to leave the method.
    return image.copy();
}

bool XvfbRun::Input(const QStringList& xdotoolArguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), xdotoolArguments);
    // A tool that cannot start, hangs, crashes or returns an error all give false.
    return tool.waitForFinished(TestSupport::ScaledMs(10000)) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool XvfbRun::Click(const QRect& where, int clicks) const
{
    // A null rectangle gives false without running the tool. Otherwise the pointer goes to the
    // centre: 100 x 40 at (10, 20) is clicked at (59, 39).
    return !where.isNull()
        && Input({QStringLiteral("mousemove"), QString::number(where.center().x()), QString::number(where.center().y()),
                  QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("--delay"),
                  QStringLiteral("80"), QStringLiteral("1")});
}
