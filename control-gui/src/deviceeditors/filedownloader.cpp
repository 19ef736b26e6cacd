#include "filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

FileDownloader::FileDownloader(const QUrl& url, QObject* parent)
    : QObject(parent)
    , m_url(url)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
}

FileDownloader::~FileDownloader()
{
    // A reply still pending is dropped without reaching members already gone.
    m_manager.disconnect(this);
}

void FileDownloader::download()
{
    m_manager.get(QNetworkRequest(m_url));
}

void FileDownloader::fileDownloaded(QNetworkReply* pReply)
{
    // One arg call: the description carries the server's reason phrase and the URL, and a "%1" in
    // them must not take the code.
    if (pReply->error() != QNetworkReply::NoError)
        m_error = QStringLiteral("%1 (%2)").arg(pReply->errorString(), QString::number(int(pReply->error())));
    else
        m_error.clear();
    m_data = pReply->readAll();
    pReply->deleteLater();
    m_busy = false;
    emit downloaded();
}
