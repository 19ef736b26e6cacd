#pragma once

#include "process/childprocess.h"
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

struct snmp_session;
struct snmp_pdu;
struct variable_list;
typedef struct snmp_session netsnmp_session;
typedef struct snmp_pdu netsnmp_pdu;
typedef struct variable_list netsnmp_variable_list;

class SnmpToolConfig;

// One polled (or written) variable of a request.
class QSnmpRequestVariable
{
public:
    int varId = -1;
    int reId = -1;
    QString oid;      // numeric with a leading dot
    QString value = QStringLiteral("notreceived");
    QString setValue; // "i:<n>", "u:<n>", "s:<text>" or empty for a get
    int state = 1;    // 0 value received, 1 no value
    QDateTime scanMoment; // the poll tick's moment on the database clock; invalid outside a tick
};

// Variables of one agent that share address, method, community, time-out and retries.
class QSnmpCustomRequest : public QObject
{
    Q_OBJECT
public:
    QSnmpCustomRequest(QObject* parent, const QString& address, const QString& method,
                       const QString& community, const QString& password, const QString& v3ext);
    ~QSnmpCustomRequest() override;

    void setV3Extension(const QString& text);
    bool canMerge(const QString& address, const QString& method, const QString& community, int timeout,
                  int retries) const;
    void addOid(int varId, int reId, const QString& oid, int timeout, int retries, const QString& setValue);
    void parseMethod(const QString& method);
    void log(int level, const QString& text);
    // Whether a line of this level is wanted: lines per value are formatted only then.
    bool logs(int level) const { return (logLevel & 7) >= (level & 7); }
    QString label() const;

    virtual bool start() = 0;
    virtual void stop() = 0;

    QString address;
    QString method;
    QString community;
    QString password;
    QString version;
    QString authProtocol;
    QString securityLevel;
    QString contextName;
    QString privProtocol;
    QString securityName;
    QString privPassword;
    int timeout = 1;
    int retries = 0;
    QString errorText;
    QString outputText;
    bool started = false;
    QList<QSnmpRequestVariable*> variables;
    int result = 0; // 0 finished, 1 timed out, 2 failed
    QString kind = QStringLiteral("custom");
    int logLevel = 7; // the controller's level, see QSnmpRequestController::setLogLevel
    // When the request was made (microseconds of the monotonic clock, std::chrono::steady_clock):
    // its answer holds what the agent had at some moment after this one.
    qint64 madeAtUs = 0;

signals:
    void RequestFinished();
    void logSignal(int LogLevel, QString MSG);

public slots:
    bool getStarted() const { return started; }
};

// Library callback outcome, carried from inside the library to the request's event loop.
class CReceiveContext
{
public:
    CReceiveContext(int op, netsnmp_session* session, int reqid, netsnmp_pdu* answer);
    virtual ~CReceiveContext();
    int op;
    netsnmp_session* session;
    int reqid;
    netsnmp_pdu* answer; // owned copy, only for op 1
};

class CReceiveMSGEvent : public QEvent
{
public:
    explicit CReceiveMSGEvent(CReceiveContext* context);
    ~CReceiveMSGEvent() override;
    static QEvent::Type replyType();
    CReceiveContext* context;
};

// A request through an asynchronous net-snmp session, read by the controller's tick.
class QSnmpRequestInt : public QSnmpCustomRequest
{
    Q_OBJECT
public:
    QSnmpRequestInt(QObject* parent, const QString& address, const QString& method, const QString& community,
                    const QString& password, const QString& v3ext);
    ~QSnmpRequestInt() override;

    bool start() override;
    void stop() override;
    bool event(QEvent* e) override;

    // False when a part of the variables was asked again (an answer too big for one message):
    // the request goes on.
    bool processResponse(int code, netsnmp_session* session, netsnmp_pdu* answer);
    void applyVariable(netsnmp_variable_list* var);
    // Value bytes for a SET (new[]-allocated; the caller deletes them); nullptr when the text
    // cannot be written (an "s:" text is sent as UTF-8).
    static uchar* encodeSetValue(const QString& text, uchar* type, size_t* length);
    // OID text to sub-identifiers; false when a part is not an unsigned decimal.
    static bool parseOid(const QString& text, QVector<unsigned long>* out);

    bool isDone() const { return m_done; }
    // The answer's variable that matches the request's variable sent at position index.
    bool matchesSent(int index, const netsnmp_variable_list* var) const;
    int requestId() const { return m_reqid; }
    netsnmp_session* session() const { return m_session; }

    // Called by the library; public only for the callback trampoline.
    int onCallback(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu);
    QString tag() const;

    // net-snmp initialised once for the process ("snmpapp", no MIB files).
    static void initLibrary();

private:
    void applyValue(QSnmpRequestVariable* target, netsnmp_variable_list* var);
    // Sends the GET (or SET) of m_sent's count variables from from on.
    bool sendBatch(int from, int count);

    netsnmp_session* m_session = nullptr;
    // The variables in the order they went out, with their sub-identifiers: an answer names
    // them in the same order, so each is found without comparing texts.
    QList<QSnmpRequestVariable*> m_sent;
    QVector<QVector<unsigned long>> m_sentOids;
    QVector<bool> m_sentExact;
    QByteArray m_peer;
    QByteArray m_community;
    int m_reqid = -1;
    bool m_done = false;
    // The variables the message out asks for, and those still to ask (first, count).
    int m_batchFrom = 0;
    int m_batchCount = 0;
    QList<QPair<int, int>> m_batches;
};

// A request through snmpget/snmpset as a child process. The community and the v3 pass phrases
// go into a private snmp.conf found through SNMPCONFPATH, never onto the command line.
class QSnmpRequestExt : public QSnmpCustomRequest
{
    Q_OBJECT
public:
    QSnmpRequestExt(QObject* parent, const QString& address, const QString& method, const QString& community,
                    const QString& password, const QString& v3ext);
    ~QSnmpRequestExt() override;

    bool start() override;
    void stop() override;
    QStringList buildArguments() const;
    // The private snmp.conf that carries the secrets.
    QByteArray buildConfig() const;
    void parseOutput();
    void parseErrors();

    // Community used when a request has none.
    static void setDefaultCommunity(const QString& community);

public slots:
    void request_started();
    void request_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void request_error(QProcess::ProcessError error);
    void request_readyReadStandardError();
    void request_readyReadStandardOutput();

private:
    void finishFailed();
    ChildProcess m_process;
    std::unique_ptr<SnmpToolConfig> m_confDir;
    bool m_finished = false;
};

class QSnmpRequestController : public QObject
{
    Q_OBJECT
public:
    explicit QSnmpRequestController(QObject* parent = nullptr);
    ~QSnmpRequestController() override;

    QSnmpCustomRequest* createRequest(const QString& address, const QString& method, const QString& community,
                                      const QString& password, const QString& v3ext);
    bool startRequest(QSnmpCustomRequest* request);
    bool hasVariable(int varId) const;
    void stopRequest(QSnmpCustomRequest* request);
    void stopAll();
    int queueLength() const { return m_queue.size(); }

    // Child-process kind instead of library sessions (setting "SNMP/UseTools", default off).
    void setUseTools(bool on) { m_useTools = on; }
    bool useTools() const { return m_useTools; }

    // Lines above this level ("MAIN/LogLevel" bits 0-2) are neither formatted nor sent.
    void setLogLevel(int level) { m_logLevel = level; }
    bool logs(int level) const { return (m_logLevel & 7) >= (level & 7); }

    // Sockets handed to poll() by the last tick, batch by batch (at most 512 each).
    QList<int> lastPollBatches() const { return m_lastBatches; }

signals:
    void RequestFinished(QSnmpCustomRequest* request);
    void logSignal(int level, QString MSG);

public slots:
    void OnRequestFinished();
    void DoLogMsg(int LogLevel, QString MSG);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void forgetVariables(const QSnmpCustomRequest* request);

    QList<QSnmpCustomRequest*> m_queue;
    // Variable ids of the queued requests, with the number of requests polling each.
    QHash<int, int> m_queuedVariables;
    int m_timerId = 0;
    QElapsedTimer m_stopwatch;
    bool m_useTools = false;
    int m_logLevel = 7;
    QList<int> m_lastBatches;
};
