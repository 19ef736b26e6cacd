#include "secretstore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>

namespace {

SecretStore* g_store = nullptr;

// Runs a keychain job to its end; the store answers asynchronously over D-Bus.
bool runJob(QKeychain::Job& job, QString* error)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) {
        if (error)
            error->clear();
        return true;
    }
    if (error)
        *error = job.errorString();
    return false;
}

} // namespace

SecretStore* SecretStore::instance()
{
    static KeychainSecretStore keyring;
    return g_store ? g_store : &keyring;
}

void SecretStore::setInstance(SecretStore* store)
{
    g_store = store;
}

QString SecretStore::readValue(const QString& name)
{
    QString value;
    QString error;
    if (!instance()->read(name, &value, &error))
        qWarning("Secret store: cannot read %s: %s", qPrintable(name), qPrintable(error));
    return value;
}

KeychainSecretStore::KeychainSecretStore(const QString& service)
    : m_service(service)
{
}

bool KeychainSecretStore::read(const QString& name, QString* value, QString* error)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(name);
    const bool ok = runJob(job, error);
    if (value)
        *value = ok && job.error() == QKeychain::NoError ? job.textData() : QString();
    return ok;
}

bool KeychainSecretStore::write(const QString& name, const QString& value, QString* error)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(name);
    job.setTextData(value);
    return runJob(job, error);
}

bool KeychainSecretStore::remove(const QString& name, QString* error)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(name);
    return runJob(job, error);
}
