/*
 * Hosts a processor inside QServiceBase. createApplication() must come before start(), which gives
 * the application to the processor as its parent. stop() ends and deletes the processor under a
 * deadline, and the destructor deletes what is left.
 */
#include "service/servicerunner.h"

#include "service/mainthreadprocessorbase.h"
#include "service/stopdeadline.h"
#include "version/buildversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextCodec>

CServiceRunner::CServiceRunner(int argc, char** argv, const ServiceIdentity& identity,
                               const ProcessorFactory& factory)
    : QServiceBase(argc, argv, identity.name)
    , m_identity(identity)
    , m_factory(factory)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    setServiceDescription(identity.description);
    setServiceFlags(QServiceBase::NeedsStopOnShutdown);
}

CServiceRunner::~CServiceRunner()
{
    // The processor goes before its parent, so that its destructor still has a live application.
    // After stop() the pointer is null and the delete does nothing.
    delete m_processor;
    delete m_application;
}

void CServiceRunner::createApplication(int& argc, char** argv)
{
    m_application = new QCoreApplication(argc, argv);
    if (m_identity.workingDirIsProgramDir)
        QDir::setCurrent(QCoreApplication::applicationDirPath());
}

int CServiceRunner::executeApplication()
{
    return QCoreApplication::exec();
}

void CServiceRunner::start()
{
    // The factory runs before the names below are set, so a processor can rely on them from
    // Start() on, not in its constructor.
    m_processor = m_factory(m_application);
    QCoreApplication::setApplicationVersion(GetSystemVersion());
    QCoreApplication::setApplicationName(QStringLiteral("%1 (service mode)").arg(m_identity.name));
    QCoreApplication::setOrganizationName(ServiceOrganizationName());
    QCoreApplication::setOrganizationDomain(ServiceOrganizationDomain());
    m_processor->Start();
}

void CServiceRunner::stop()
{
    // Covers a stop without a start and a repeated stop.
    if (!m_processor)
        return;
    StopDeadline deadline(m_identity.stopTimeoutMs);
    deadline.Arm(0);
    m_processor->Stop(0);
    delete m_processor;
    m_processor = nullptr;
    deadline.CoverExit();
}

void CServiceRunner::pause()
{
}

void CServiceRunner::resume()
{
}

void CServiceRunner::processCommand(int)
{
}
