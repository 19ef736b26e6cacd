#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

// An IPP print server on 127.0.0.1 for raw print job tests: answers the requests the CUPS client
// library makes for a named queue and records every document it receives. It serves on its own
// thread, so a client may block on it from any thread.
class FakeIppPrinter
{
public:
    struct Document {
        QString queueUri;  // printer-uri of the job's Create-Job
        QString jobName;
        QString format;
        bool last = false;
        QByteArray data;
    };

    FakeIppPrinter();
    ~FakeIppPrinter();

    // Listens on a free port; false when that fails.
    bool start();
    // "127.0.0.1:port", for CUPS_SERVER.
    QString server() const;
    // The next Create-Job is refused (not authorised); later ones are accepted again.
    void refuseNextJob();
    QList<Document> documents() const;
    int refusedJobs() const;

private:
    void serve();
    void serveConnection(void* http);

    int m_listenFd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_refuseNext{false};
    mutable QMutex m_mutex;
    QList<Document> m_documents;
    QString m_lastJobUri;
    QString m_lastJobName;
    int m_nextJobId = 1;
    int m_refused = 0;
};
