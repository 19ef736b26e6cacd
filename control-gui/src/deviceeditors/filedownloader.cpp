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
    if (pReply->error() != QNetworkReply::NoError)
        m_error = QStringLiteral("%1 (%2)").arg(pReply->errorString()).arg(int(pReply->error()));
    else
        m_error.clear();
    m_data = pReply->readAll();
    pReply->deleteLater();
    m_busy = false;
    emit downloaded();
}
