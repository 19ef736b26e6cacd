/*
 * Reads a 16-bit register word by running two external programs in turn, one that writes and one
 * that reads. request() calls Run() for each; Run() blocks on a local QProcess whose signals reach
 * the slots here, and these gather output and error text in the members that Run() and request()
 * then judge. A non-empty error text, not the exit code, marks a finished program as failed. The
 * second program is not started unless the first succeeded.
 */
#include "p7/i2chardidrequest.h"

#include "log/onepassargs.h"

namespace P7ProtocolNamespace {

namespace {

QString WithoutHexPrefix(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    return text;
}

} // namespace

I2CHardIDRequest::I2CHardIDRequest(quint8 bus, quint8 address, QObject* parent)
    : QObject(parent), m_bus(bus), m_address(address)
{
}

void I2CHardIDRequest::SetPrograms(const QString& i2cset, const QString& i2cget)
{
    m_i2cset = i2cset;
    m_i2cget = i2cget;
}

void I2CHardIDRequest::AppendError(const QString& text)
{
    // Run() reads the error channel once more after the end, often with nothing left; an empty
    // text must add no blank, because a non-empty m_error means failure.
    if (text.isEmpty())
        return;
    if (!m_error.isEmpty())
        m_error += QLatin1Char(' ');
    m_error += text;
}

bool I2CHardIDRequest::Run(const QString& program, const QStringList& arguments, int timeoutMs,
                           const QString& startError, const QString& timeoutError)
{
    QProcess process;
    // The slots reach the process through this pointer. It points to a local object, so it is
    // valid during Run() only and has to be null again before the return.
    m_process = &process;
    connect(&process, &QProcess::started, this, &I2CHardIDRequest::request_started);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &I2CHardIDRequest::request_finished);
    connect(&process, &QProcess::errorOccurred, this, &I2CHardIDRequest::request_error);
    connect(&process, &QProcess::readyReadStandardError, this, &I2CHardIDRequest::request_readyReadStandardError);
    connect(&process, &QProcess::readyReadStandardOutput, this, &I2CHardIDRequest::request_readyReadStandardOutput);

    process.start(program, arguments);
    bool ok = true;
    if (!process.waitForStarted(timeoutMs)) {
        // A start failure has already been recorded by request_error(); startError replaces that
        // text, and an empty one, as for i2cget, leaves it in place.
        if (!startError.isEmpty())
            m_error = startError;
        ok = false;
    } else if (!process.waitForFinished(timeoutMs)) {
        // Text the program has already printed on its error channel is kept in preference to the
        // time-out text.
        if (m_error.isEmpty() && !timeoutError.isEmpty())
            m_error = timeoutError;
        // Waiting after the kill lets the process end before the QProcess is destroyed.
        process.kill();
        process.waitForFinished(timeoutMs);
        ok = false;
    }
    // Output that arrived with the end of the run.
    request_readyReadStandardError();
    request_readyReadStandardOutput();
    disconnect(&process, nullptr, this, nullptr);
    m_process = nullptr;
    return ok && m_error.isEmpty();
}

int I2CHardIDRequest::request(int timeoutMs)
{
    m_error.clear();
    m_output.clear();
    const QString bus = QString::number(m_bus);
    const QString address = QStringLiteral("0x") + QString::number(m_address, 16);

    // "-y" turns off the tools' confirmation question, which nobody could answer here.
    if (!Run(m_i2cset, {"-y", bus, address, "4", "0xffff", "w"}, timeoutMs,
             QStringLiteral("Can not run I2C command (i2cset)"), QStringLiteral("Setup I2C command is timeouted")))
        return -1;
    // Whatever i2cset printed must not stand in front of the register value.
    m_output.clear();
    if (!Run(m_i2cget, {"-y", bus, address, "0", "w"}, timeoutMs, QString(), QString()))
        return -1;

    m_output = WithoutHexPrefix(m_output);
    bool ok = false;
    // For "0x002a\n" the text is now "002a", which gives 42. Empty output or other text fails the
    // conversion.
    const uint value = m_output.toUInt(&ok, 16);
    if (!ok || value > 0xFFFF) {
        m_error = QStringLiteral("Fail parse return value");
        return -1;
    }
    return int(value);
}

void I2CHardIDRequest::request_started()
{
}

void I2CHardIDRequest::request_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    Q_UNUSED(exitStatus)
    request_readyReadStandardOutput();
    m_output = WithoutHexPrefix(m_output);
}

void I2CHardIDRequest::request_error(QProcess::ProcessError error)
{
    const QString program = m_process ? m_process->program() : QString();
    switch (error) {
    case QProcess::FailedToStart:
        AppendError(QStringLiteral("[%1] - fail to start (CRITICAL)").arg(program));
        break;
    case QProcess::Crashed:
        AppendError(QStringLiteral("[%1] - fail while run (CRASHED)").arg(program));
        break;
    case QProcess::Timedout:
        AppendError(QStringLiteral("[%1] - fail while run (TIMEOUT)").arg(program));
        break;
    case QProcess::ReadError:
        AppendError(QStringLiteral("[%1] - fail read from the process (CRITICAL)").arg(program));
        break;
    case QProcess::WriteError:
        AppendError(QStringLiteral("[%1] - fail write to the process (CRITICAL)").arg(program));
        break;
    default:
        AppendError(OnePass(QStringLiteral("[%1] - unknown fail error code %2 (CRITICAL)"), program, int(error)));
        break;
    }
}

void I2CHardIDRequest::request_readyReadStandardError()
{
    if (!m_process)
        return;
    AppendError(QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed());
}

void I2CHardIDRequest::request_readyReadStandardOutput()
{
    if (!m_process)
        return;
    m_output += QString::fromLocal8Bit(m_process->readAllStandardOutput());
}

} // namespace P7ProtocolNamespace
