/*
 * Runs the Python web server as a child process and reads its standard output line by line: first
 * the ports, then one JSON object per request. Both methods share m_buffer, which keeps an
 * unfinished line until the rest arrives.
 */
#include "fakewebdevice.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

FakeWebDevice::~FakeWebDevice()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool FakeWebDevice::start(const QStringList& arguments, QString* reason)
{
    m_process.setProgram(QStringLiteral("python3"));
    // With -u Python does not buffer its output, so each line comes through as it is printed.
    m_process.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral(ZEDI_WEBDEVICE_SCRIPT)} + arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *reason = QStringLiteral("python3 is missing");
        return false;
    }
    // Python starts slowly on a busy machine.
    QDeadlineTimer deadline(60000);
    // Stops early when the process ends, so a failing script does not cost the full minute.
    while (!m_buffer.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        m_buffer += m_process.readAllStandardOutput();
    }
    const int end = m_buffer.indexOf('\n');
    // "PORTS 8080 8081" gives ports 8080 and 8081.
    const QList<QByteArray> first = m_buffer.left(end).split(' ');
    if (end < 0 || first.size() != 3 || first.at(0) != "PORTS") {
        *reason = QStringLiteral("the fake web device did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    m_port = first.at(1).toInt();
    m_secondPort = first.at(2).toInt();
    // Only the first line goes; requests logged right behind it stay for requests().
    m_buffer.remove(0, end + 1);
    return true;
}

QList<QJsonObject> FakeWebDevice::requests()
{
    // Does not wait: this takes just the output QProcess has already received.
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_requests << QJsonDocument::fromJson(m_buffer.left(end)).object();
        m_buffer.remove(0, end + 1);
    }
    return m_requests;
}
