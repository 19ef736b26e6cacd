#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace P7ProtocolNamespace {

// Reads the terminal's hardware identity with the system's I2C tools: writes 0xffff to
// register 4 of the identity device ("i2cset"), then reads the word at register 0 ("i2cget").
// Anything the tools print on their error channel counts as failure.
class I2CHardIDRequest : public QObject
{
    Q_OBJECT
public:
    I2CHardIDRequest(quint8 bus, quint8 address, QObject* parent = nullptr);

    // Programs to run in place of "i2cset" and "i2cget".
    void SetPrograms(const QString& i2cset, const QString& i2cget);
    // The register value, or -1 (the reason in ErrorText).
    int request(int timeoutMs);
    QString ErrorText() const { return m_error; }
    QString OutputText() const { return m_output; }

public slots:
    void request_started();
    void request_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void request_error(QProcess::ProcessError error);
    void request_readyReadStandardError();
    void request_readyReadStandardOutput();

private:
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs, const QString& startError,
             const QString& timeoutError);
    void AppendError(const QString& text);

    quint8 m_bus;
    quint8 m_address;
    QString m_error;
    QString m_output;
    QProcess* m_process = nullptr;
    QString m_i2cset = QStringLiteral("i2cset");
    QString m_i2cget = QStringLiteral("i2cget");
};

} // namespace P7ProtocolNamespace
