#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class DeviceWebArea;
}
class DeviceWebPage;
class QAuthenticator;
class QLineEdit;
class QPlainTextEdit;
class QWebEngineView;

// The device web area of the editors with a web view: tool strip, credentials panel, view and
// status strip. It loads the device's start page behind a connection banner, answers the
// device's HTTP challenges (default pairs, then the panel), zooms and keeps the zoom per address.
// Credentials and certificate overrides go to the device's own host only.
class DeviceWebArea : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceWebArea(QWidget* parent = nullptr);
    ~DeviceWebArea() override;

    Ui::DeviceWebArea* form() const { return ui; }
    QWebEngineView* view() const;

    // The editor's set-up: page (owned by the editor), its address and description fields, the
    // settings group of the zoom, whether loadFinished arrives queued, and the start URL.
    void setUp(DeviceWebPage* page, QLineEdit* address, QPlainTextEdit* description, const QString& zoomGroup,
               bool queuedLoadFinished, std::function<QString()> startUrl);

    int clicks() const;
    void resetClicks();
    // Shows the reload button pressed and clicks it 100 ms later.
    void animateReload();
    int authStep() const { return httpAuthStep; }
    double chosenZoom() const { return webZoomFactor; }

    void restoreZoom();
    void saveZoom();
    void stop();

    // The IPv4 address of the text as an unsigned number, 0 when it is none; per-device keys use it.
    static quint32 addressKey(const QString& text);

signals:
    // A load ended successfully and the common steps are done.
    void loadSucceeded();

private slots:
    void web_titleChanged(const QString& title);
    void web_loadStarted();
    void web_loadProgress(int progress);
    void web_loadFinished(bool ok);
    void web_authenticationRequired(const QUrl& requestUrl, QAuthenticator* authenticator);
    void on_btWebReload_clicked();
    void on_btWebReloadHard_clicked();
    void on_btAuth_clicked();
    void on_btWebExternalBrowser_toggled(bool checked);
    void on_btWebExternalBrowseRoot_clicked();
    void webZoom_clicked(bool checked);

private:
    struct Credentials {
        QString user;
        QString password;
        bool operator==(const Credentials& o) const { return user == o.user && password == o.password; }
    };
    static Credentials defaultPair(int n);
    void showAuthPanel(const QString& realm);
    void showZoom();

    Ui::DeviceWebArea* ui;
    DeviceWebPage* page = nullptr;
    QLineEdit* edIPAddress = nullptr;
    QPlainTextEdit* edDescription = nullptr;
    QString zoomGroup;
    std::function<QString()> startUrl;
    int httpAuthStep = -1;
    double webZoomFactor = 1.0;
    bool hasSent = false;
    Credentials lastSent;
};
