#include "devicewebarea.h"

#include "log/onepassargs.h"
#include "ui_devicewebarea.h"

#include "appstate.h"
#include "controlsettings.h"
#include "devicewebpage.h"
#include "secretstore.h"

#include <QAuthenticator>
#include <QDesktopServices>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkProxyFactory>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>

namespace {

const char* ClicksProperty = "clicks";

bool sameFactor(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::min(std::fabs(a), std::fabs(b));
}

} // namespace

DeviceWebArea::DeviceWebArea(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DeviceWebArea)
{
    ui->setupUi(this);
    ui->verticalLayoutWeb->setStretchFactor(ui->webView, 1);
    // Icons that the program's resources hold; a button without one shows its text.
    const std::pair<QAbstractButton*, const char*> icons[] = {
        {ui->btWebReload, "refresh"},         {ui->btWebZoomPlus, "zoom-in"},
        {ui->btWebZoomMinus, "zoom-out"},     {ui->btWebZoomReset, "zoom-reset"},
        {ui->btWebReloadHard, "refresh-red"}, {ui->btWebExternalBrowser, "externallink_off"},
        {ui->btWebExternalBrowseRoot, "externallink_red"}, {ui->btAuth, "arrow"},
    };
    for (const auto& i : icons) {
        const QString path = QStringLiteral(":/images/%1.png").arg(QLatin1String(i.second));
        if (QFile::exists(path))
            i.first->setIcon(QIcon(path));
    }
    if (QFile::exists(QStringLiteral(":/images/warning.png")))
        ui->label_6->setPixmap(QPixmap(QStringLiteral(":/images/warning.png")));
}

DeviceWebArea::~DeviceWebArea()
{
    delete ui;
}

QWebEngineView* DeviceWebArea::view() const
{
    return ui->webView;
}

void DeviceWebArea::setUp(DeviceWebPage* webPage, QLineEdit* address, QPlainTextEdit* description,
                          const QString& group, bool queuedLoadFinished, std::function<QString()> start)
{
    page = webPage;
    edIPAddress = address;
    edDescription = description;
    zoomGroup = group;
    startUrl = std::move(start);

    ui->lWebError->clear();
    ui->lAuthRealm->clear();
    ui->lWebTitle->clear();
    ui->lWebUrl->clear();
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    page->setAddressSource([this] { return edIPAddress->text(); });
    ui->webView->setPage(page);

    // Device pages get no clipboard and no local-content access to files or remote URLs.
    QWebEngineSettings* s = ui->webView->settings();
    for (int a = QWebEngineSettings::AutoLoadImages; a <= QWebEngineSettings::TouchIconsEnabled; ++a)
        s->setAttribute(static_cast<QWebEngineSettings::WebAttribute>(a), true);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    ui->btWebExternalBrowser->hide();
    connect(ui->webView, &QWebEngineView::titleChanged, this, &DeviceWebArea::web_titleChanged);
    connect(ui->webView, &QWebEngineView::loadStarted, this, &DeviceWebArea::web_loadStarted);
    connect(ui->webView, &QWebEngineView::loadProgress, this, &DeviceWebArea::web_loadProgress);
    connect(ui->webView, &QWebEngineView::loadFinished, this, &DeviceWebArea::web_loadFinished,
            queuedLoadFinished ? Qt::QueuedConnection : Qt::DirectConnection);
    connect(page, &QWebEnginePage::authenticationRequired, this, &DeviceWebArea::web_authenticationRequired);
    ui->pbWeb->hide();
    ui->widgetAuth->hide();
    ui->btWebBack->setDefaultAction(ui->webView->pageAction(QWebEnginePage::Back));
    ui->btWebForward->setDefaultAction(ui->webView->pageAction(QWebEnginePage::Forward));
    ui->btInspect->setDefaultAction(ui->webView->pageAction(QWebEnginePage::InspectElement));
    ui->btInspect->hide();
    for (QToolButton* b : {ui->btWebZoomPlus, ui->btWebZoomMinus, ui->btWebZoomReset})
        connect(b, &QToolButton::clicked, this, &DeviceWebArea::webZoom_clicked);
}

int DeviceWebArea::clicks() const
{
    return ui->btWebReload->property(ClicksProperty).toInt();
}

void DeviceWebArea::resetClicks()
{
    ui->btWebReload->setProperty(ClicksProperty, 0);
}

void DeviceWebArea::animateReload()
{
    ui->btWebReload->animateClick(100);
}

void DeviceWebArea::stop()
{
    ui->webView->stop();
}

quint32 DeviceWebArea::addressKey(const QString& text)
{
    const QHostAddress a(text.trimmed());
    return a.protocol() == QAbstractSocket::IPv4Protocol ? a.toIPv4Address() : 0;
}

void DeviceWebArea::web_titleChanged(const QString& title)
{
    ui->lWebTitle->setText(title.startsWith(QLatin1String("about:blank")) ? QString() : title);
}

void DeviceWebArea::web_loadStarted()
{
    ui->pbWeb->show();
    ui->widgetWebStatus->show();
}

void DeviceWebArea::web_loadProgress(int progress)
{
    ui->pbWeb->setValue(progress);
}

void DeviceWebArea::web_loadFinished(bool ok)
{
    ui->pbWeb->hide();
    if (ui->lWebError->text().isEmpty())
        ui->widgetWebStatus->hide();
    if (!ok)
        return;
    QWebEngineHistory* history = ui->webView->history();
    if (history->count() > 0 && history->itemAt(0).url().toString().startsWith(QLatin1String("about:blank")))
        history->clear();
    emit loadSucceeded();
}

void DeviceWebArea::on_btWebReload_clicked()
{
    const int n = clicks();
    if (n == 0) {
        ui->webView->history()->clear();
        const QString banner = tr("Подключение к %1 (%2) ....")
                                   .arg(edIPAddress->text(), edDescription->toPlainText().simplified());
        const QString html = QStringLiteral("<html><body><h3>%1</h3></body></html>").arg(banner.toHtmlEscaped());
        ui->webView->page()->runJavaScript(
            QStringLiteral("document.open();document.write(%1);document.close();").arg(DeviceWebPage::jsString(html)));
    }
    ui->btWebReload->setProperty(ClicksProperty, n + 1);
    ui->webView->stop();
    const QUrl current = ui->webView->url();
    if (current.isValid() && !current.isEmpty() && !current.toString().startsWith(QLatin1String("about:blank"))) {
        ui->webView->reload();
        return;
    }
    ui->webView->load(QUrl(startUrl()));
}

void DeviceWebArea::on_btWebReloadHard_clicked()
{
    QWebEngineProfile* profile = ui->webView->page()->profile();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    animateReload();
}

void DeviceWebArea::on_btAuth_clicked()
{
    ui->webView->setFocus();
    ui->widgetAuth->hide();
    animateReload();
}

void DeviceWebArea::on_btWebExternalBrowser_toggled(bool checked)
{
    const QString path = QStringLiteral(":/images/externallink%1.png").arg(checked ? QString() : QStringLiteral("_off"));
    if (QFile::exists(path))
        ui->btWebExternalBrowser->setIcon(QIcon(path));
}

void DeviceWebArea::on_btWebExternalBrowseRoot_clicked()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + edIPAddress->text()));
}

DeviceWebArea::Credentials DeviceWebArea::defaultPair(int n)
{
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    return {settings.value(QStringLiteral("WebAuth/User%1").arg(n)).toString(),
            SecretStore::readValue(QStringLiteral("WebAuth/Password%1").arg(n))};
}

void DeviceWebArea::showAuthPanel(const QString& realm)
{
    ui->lAuthRealm->setText(realm.simplified() + QLatin1Char(':'));
    ui->widgetAuth->show();
    ui->edAuthUser->setFocus();
    ui->webView->stop();
}

void DeviceWebArea::web_authenticationRequired(const QUrl& requestUrl, QAuthenticator* authenticator)
{
    // Nothing is offered to another host, a redirect's target included.
    if (!page->isDeviceUrl(requestUrl)) {
        qWarning("Web view: authentication asked by %s, not the device: declined", qPrintable(requestUrl.host()));
        *authenticator = QAuthenticator();
        return;
    }
    Credentials next;
    bool panel = false;
    switch (httpAuthStep) {
    case -1:
        next = defaultPair(1);
        httpAuthStep = 0;
        break;
    case 0:
        next = defaultPair(2);
        httpAuthStep = 1;
        break;
    case 1:
        panel = true;
        httpAuthStep = 2;
        break;
    case 2:
        next = {ui->edAuthUser->text(), ui->edAuthPass->text()};
        panel = authenticator->user() == next.user && authenticator->password() == next.password;
        break;
    default:
        *authenticator = QAuthenticator();
        return;
    }
    // The engine's challenge carries no values: values the device refused would be sent again
    // and again. The panel asks for others instead.
    if (!panel && hasSent && next == lastSent)
        panel = true;
    if (panel) {
        // Once the panel is up, the next challenge takes what the user enters there, also when
        // the panel came early because the second default pair repeats the first.
        httpAuthStep = 2;
        const QString realm = authenticator->realm();
        *authenticator = QAuthenticator();
        showAuthPanel(realm);
        return;
    }
    authenticator->setUser(next.user);
    authenticator->setPassword(next.password);
    lastSent = next;
    hasSent = true;
}

void DeviceWebArea::webZoom_clicked(bool)
{
    const double z = ui->webView->zoomFactor();
    double f = 1.0;
    if (sender() == ui->btWebZoomPlus) {
        f = std::min(10.0, z + 0.1);
        webZoomFactor = f;
    } else if (sender() == ui->btWebZoomMinus) {
        f = std::max(0.1, z - 0.1);
        webZoomFactor = f;
    } else if (sender() == ui->btWebZoomReset) {
        f = sameFactor(z, webZoomFactor) ? 1.0 : webZoomFactor;
    }
    ui->webView->setZoomFactor(f);
    showZoom();
}

void DeviceWebArea::showZoom()
{
    ui->lWebZoom->setText(QStringLiteral("%1%").arg(static_cast<int>(ui->webView->zoomFactor() * 100)));
}

void DeviceWebArea::restoreZoom()
{
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    openIniSettings(geo);
    bool ok = false;
    const double w
        = geo.value(OnePass(QStringLiteral("%1/Z%2"), zoomGroup, addressKey(edIPAddress->text()))).toDouble(&ok);
    if (ok && !sameFactor(w, 1.0))
        webZoomFactor = w;
    if (!sameFactor(webZoomFactor, 1.0)) {
        ui->webView->setZoomFactor(webZoomFactor);
        showZoom();
    }
}

void DeviceWebArea::saveZoom()
{
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    openIniSettings(geo);
    geo.setValue(OnePass(QStringLiteral("%1/Z%2"), zoomGroup, addressKey(edIPAddress->text())),
                 ui->webView->zoomFactor());
    geo.sync();
}
