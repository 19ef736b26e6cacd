#pragma once

#include "devicewebpage.h"

// The page of the Pelo gateway editor's web view. It watches the gateway's navigation: the login
// form's submission (its values are read back from the form), logout and denied pages, and the
// apply forms, which become event-log messages.
class PeloWebPage : public DeviceWebPage
{
    Q_OBJECT
public:
    PeloWebPage(QObject* parent, quint16 elementTypeId);

    quint16 elementTypeId;
    // Set once by the editor after it loaded the element.
    QString elementTypeDesc;
    QString description;
    QString ipAddress;

    // "310".."313" for the apply pages, empty for any other URL.
    static QString applyCode(const QString& url);
    QString applyMessage(const QString& code) const;

signals:
    void loginSubmitted(const QString& fieldname, const QString& value);
    void logoutSubmitted();
    void monitoringConfigChange(const QString& msg);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void readField(const QString& name);
};
