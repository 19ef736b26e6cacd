#include "pelowebpage.h"

#include "actionrecord.h"
#include "appstate.h"

#include <QPointer>

PeloWebPage::PeloWebPage(QObject* parent, quint16 typeId)
    : DeviceWebPage(parent)
    , elementTypeId(typeId)
{
}

QString PeloWebPage::applyCode(const QString& url)
{
    static const std::pair<const char*, const char*> Codes[] = {
        {"doapplydrivers.cgi", "310"},
        {"doapplycontroller.cgi", "311"},
        {"doapplymodem.cgi", "312"},
        {"doapplyrouter.cgi", "313"},
    };
    for (const auto& c : Codes)
        if (url.contains(QLatin1String(c.first), Qt::CaseInsensitive))
            return QLatin1String(c.second);
    return QString();
}

QString PeloWebPage::applyMessage(const QString& code) const
{
    return ActionRecord::make(code, {elementTypeDesc, description.simplified(), ipAddress, currentUserName,
                                     QString::number(static_cast<quint32>(currentUserId))});
}

void PeloWebPage::readField(const QString& name)
{
    QPointer<PeloWebPage> self(this);
    runJavaScript(QStringLiteral("(function(){var e=document.querySelector('input[name=\"%1\"]');"
                                 "return e ? e.value : '';})();")
                      .arg(name),
                  [self, name](const QVariant& v) {
                      if (self)
                          emit self->loginSubmitted(name, v.toString());
                  });
}

bool PeloWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QString s = url.toString();
    if (type == NavigationTypeOther) {
        if (s.contains(QLatin1String("logout.cgi"), Qt::CaseInsensitive))
            emit logoutSubmitted();
    } else if (type == NavigationTypeFormSubmitted) {
        if (s.contains(QLatin1String("login.cgi"), Qt::CaseInsensitive)) {
            // A login form of another host keeps its password.
            if (isDeviceUrl(url)) {
                readField(QStringLiteral("login"));
                readField(QStringLiteral("passwd"));
            }
        } else if (s.contains(QLatin1String("denied."), Qt::CaseInsensitive)) {
            emit logoutSubmitted();
        } else {
            const QString code = applyCode(s);
            if (!code.isEmpty())
                emit monitoringConfigChange(applyMessage(code));
        }
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
