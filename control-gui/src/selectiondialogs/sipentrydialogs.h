#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The terminal editor keeps registrations as "login:password:lifetime@address;publish=yes|no",
// subscriptions as "event:lifetime:address" and routes as "aon:flag", all inside INI values. The
// dialogs split these texts into fields and refuse, in the fields the user types, the characters
// that would split a field when the text is built again (and "," which turns an INI value into a list).

// Adds or modifies one SIP registration of an endpoint.
class createsipreg : public QDialog
{
    Q_OBJECT
public:
    createsipreg(bool adding, const QStringList& usedNames, QWidget* parent = nullptr);

    void setRegistration(const QString& groupTitle, const QString& name, const QString& value);
    void registration(QString& login, QString& password, QString& address, int& interval, QString& name,
                      bool& publish) const;

private slots:
    void checkName(const QString& name);

private:
    QString m_title;
    bool m_adding;
    QStringList m_usedNames;
    QGroupBox* gbEndpName;
    QLabel* lRegDesc;
    QLineEdit* edRegDesc;
    QLineEdit* edRegAddress;
    QLineEdit* edLogin;
    QLineEdit* edPasswd;
    QSpinBox* sbInterval;
    QCheckBox* cbRegPublish;
    QDialogButtonBox* buttonBox;
};

// Adds or modifies one SIP subscription.
class createsipsub : public QDialog
{
    Q_OBJECT
public:
    explicit createsipsub(QWidget* parent = nullptr);

    void setSubscription(const QString& value, const QString& groupTitle, bool selectAddress);
    void subscription(QString& eventName, QString& contact, int& interval) const;

private:
    QString m_title;
    QGroupBox* gbEndpName;
    QLineEdit* edSubAddress;
    QLineEdit* edSubName;
    QSpinBox* sbInterval;
    QDialogButtonBox* buttonBox;
};

// Edits the calling number and the availability of one SIP route.
class cmakerouteavalible : public QDialog
{
    Q_OBJECT
public:
    explicit cmakerouteavalible(QWidget* parent = nullptr);

    void setRoute(const QString& value, const QString& groupTitle);
    // True when the calling number or the flag differs from what setRoute put in.
    bool route(QString& aon, bool& enabled) const;

private:
    QString m_title;
    QGroupBox* gbRouteName;
    QLineEdit* edAON;
    QCheckBox* cbEnabledRoute;
    QDialogButtonBox* buttonBox;
};
