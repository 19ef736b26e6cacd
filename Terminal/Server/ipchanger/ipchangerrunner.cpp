#include "ipchangerrunner.h"

#include "cipchanger.h"

#include <atomic>

quint64 IPChangerRunner::NewRequestId()
{
    static std::atomic<quint64> next{0};
    return ++next;
}

IPChangerRunner::IPChangerRunner(QObject* parent)
    : QObject(parent)
    , m_changer(new CIPChanger)
{
    m_thread.setObjectName(QStringLiteral("ipchanger"));
    m_changer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_changer, &QObject::deleteLater);
    connect(m_changer, &CIPChanger::LogMSG, this, &IPChangerRunner::LogMSG);
    connect(this, &IPChangerRunner::startRequested, m_changer, &CIPChanger::start);
    connect(this, &IPChangerRunner::setIPRequested, m_changer,
            [changer = m_changer, this](quint64 request, QString intf, QHostAddress addr) {
                const bool ok = changer->setIP(intf, addr);
                // Queued to the owner: this runs on the changer's thread.
                QMetaObject::invokeMethod(this, [this, request, ok] { emit SetIPFinished(request, ok); },
                                          Qt::QueuedConnection);
            });
    m_thread.start();
}

IPChangerRunner::~IPChangerRunner()
{
    m_thread.requestInterruption();
    // Requests not begun yet are dropped with the thread's loop; the one under way ends within
    // its time-out.
    disconnect(this, nullptr, m_changer, nullptr);
    m_thread.quit();
    m_thread.wait();
}

void IPChangerRunner::SetPrograms(const QString& nmcli, const QString& systemctl, const QString& ifcfgDirectory)
{
    // Before Start: nothing runs on the changer's thread yet.
    m_changer->SetPrograms(nmcli, systemctl, ifcfgDirectory);
}

void IPChangerRunner::SetCommandTimeout(int ms)
{
    m_changer->SetCommandTimeout(ms);
}

void IPChangerRunner::Start()
{
    emit startRequested();
}

void IPChangerRunner::RequestSetIP(quint64 request, QString intf, QHostAddress addr)
{
    emit setIPRequested(request, intf, addr);
}
