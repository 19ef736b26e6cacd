#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one resource over HTTP; downloaded() follows every finished transfer, failed or not.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    FileDownloader(const QUrl& url, QObject* parent = nullptr);
    ~FileDownloader() override;

    // One plain GET of the URL; the result arrives through downloaded().
    void download();
    QByteArray downloadedData() const { return m_data; }
    // "%1 (%2)": the network stack's description and its error code; empty after a success.
    QString errorString() const { return m_error; }
    QString errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply* pReply);

private:
    QNetworkAccessManager m_manager;
    QUrl m_url;
    QByteArray m_data;
    QString m_error;
    bool m_busy = true;
};
