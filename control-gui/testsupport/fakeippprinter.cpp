/*
 * Acts as a print server on one background thread, with the CUPS library reading and writing HTTP
 * and IPP. start opens a loopback port and launches serve, which takes one connection at a time
 * and passes it to serveConnection, where each request is read whole, handled and answered. A job
 * spans two requests: Create-Job stores queue and name, and Send-Document joins them with the data
 * into a record. The mutex guards what tests read from other threads, and the two flags are
 * atomic.
 */
#include "fakeippprinter.h"

#include <QMutexLocker>

#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString ippText(ipp_t* request, const char* name)
{
    // IPP_TAG_ZERO accepts any value type. Only the first value is read, and a missing attribute
    // gives a null string.
    ipp_attribute_t* a = ippFindAttribute(request, name, IPP_TAG_ZERO);
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
}
} // namespace

FakeIppPrinter::FakeIppPrinter() = default;

FakeIppPrinter::~FakeIppPrinter()
{
    // Set before the wake-up, so the thread finds the flag when it looks.
    m_stop = true;
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR);  // wakes the blocked accept
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, so the thread can't use a descriptor number that has since been
    // given to something else.
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool FakeIppPrinter::start()
{
    // Close-on-exec keeps child processes of the test from inheriting the socket and holding the
    // port open.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    // The port stays zero, which lets the kernel pick a free one; getsockname then writes the
    // chosen port back into this structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 4) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    // Stored before the thread starts, so server can read it from either side without a lock.
    // After a failed step the destructor closes the socket.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

QString FakeIppPrinter::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void FakeIppPrinter::refuseNextJob()
{
    // This is a flag, not a counter: two calls before a job still refuse just one.
    m_refuseNext = true;
}

QList<FakeIppPrinter::Document> FakeIppPrinter::documents() const
{
    QMutexLocker lock(&m_mutex);
    return m_documents;
}

int FakeIppPrinter::refusedJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

void FakeIppPrinter::serve()
{
    while (!m_stop) {
        // Blocks until a client connects. It yields null once the destructor shuts the socket
        // down, and that ends the thread.
        http_t* http = httpAcceptConnection(m_listenFd, 1);
        if (!http)
            return;
        serveConnection(http);
        httpClose(http);
    }
}

void FakeIppPrinter::serveConnection(void* connection)
{
    auto* http = static_cast<http_t*>(connection);
    while (!m_stop) {
        // The client keeps its connection for the life of its thread: look up for the stop flag.
        if (!httpWait(http, 100))
            continue;
        char uri[1024];
        const http_state_t state = httpReadRequest(http, uri, sizeof uri);
        // The client has closed the connection or sent no usable request line; returning lets
        // serve close it and accept the next.
        if (state == HTTP_STATE_WAITING || state == HTTP_STATE_ERROR)
            return;
        http_status_t status;
        // Header lines are read until the blank line that ends them.
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        if (status != HTTP_STATUS_OK)
            return;
        // A client that asked for this go-ahead holds its body back until it arrives.
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
            httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        ipp_t* request = ippNew();
        ipp_state_t read;
        // Reading stops where the IPP attributes end; whatever follows in the body is the
        // document.
        while ((read = ippRead(http, request)) != IPP_STATE_DATA)
            if (read == IPP_STATE_ERROR) {
                ippDelete(request);
                return;
            }
        QByteArray data;
        char buffer[4096];
        ssize_t n;
        // The body is drained for every operation, so the connection stands at the start of the
        // next request. A 10000 byte document may arrive as 4096, 4096 and 1808.
        while ((n = httpRead2(http, buffer, sizeof buffer)) > 0)
            data.append(buffer, int(n));

        const ipp_op_t op = ippGetOperation(request);
        // The response takes over the request's id and starts with a success status, so only a
        // refusal has to set one.
        ipp_t* response = ippNewResponse(request);
        switch (op) {
        case IPP_OP_CREATE_JOB:
            // Reads and clears the flag in one step, so exactly one job uses it up.
            if (m_refuseNext.exchange(false)) {
                ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_AUTHORIZED);
                QMutexLocker lock(&m_mutex);
                ++m_refused;
            } else {
                QMutexLocker lock(&m_mutex);
                // Only the latest job is remembered: a document is matched to the most recent
                // Create-Job, not by its job-id.
                m_lastJobUri = ippText(request, "printer-uri");
                m_lastJobName = ippText(request, "job-name");
                ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", m_nextJobId++);
            }
            break;
        case IPP_OP_SEND_DOCUMENT: {
            Document document;
            document.format = ippText(request, "document-format");
            ipp_attribute_t* last = ippFindAttribute(request, "last-document", IPP_TAG_BOOLEAN);
            // A request without the attribute counts as not last.
            document.last = last && ippGetBoolean(last, 0);
            document.data = data;
            QMutexLocker lock(&m_mutex);
            document.queueUri = m_lastJobUri;
            document.jobName = m_lastJobName;
            m_documents << document;
            break;
        }
        default: {
            // Printer look-ups: a ready queue under the name asked for, on this server.
            const QString asked = ippText(request, "printer-uri");
            const QString name = asked.mid(asked.lastIndexOf(QLatin1Char('/')) + 1);
            const QByteArray uri = QStringLiteral("ipp://%1/printers/%2").arg(server(), name).toUtf8();
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.toUtf8().constData());
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.constData());
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
            break;
        }
        }
        ippDelete(request);
        // Clears the request's header fields so that they don't carry over into the response.
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        // The length goes out with the headers, so the response must be complete by now.
        httpSetLength(http, ippLength(response));
        httpWriteResponse(http, HTTP_STATUS_OK);
        ippWrite(http, response);
        ippDelete(response);
        // Pushes out buffered bytes; otherwise the client could wait for the rest of the reply.
        httpFlushWrite(http);
    }
}
