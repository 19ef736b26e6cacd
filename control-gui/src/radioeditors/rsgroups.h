#pragma once

#include "radioproperties.h"

// The Rohde & Schwarz Series 4200 radio parameter frame (SNMPv2c, branch .1.3.6.1.4.1.2566.127.2.2.1:
// unit 1 common, 2 receiver, 3 transmitter).
class CRSProperty : public RadioProperty
{
    Q_OBJECT
public:
    using RadioProperty::RadioProperty;
};

class CRSProperties : public RadioProperties
{
    Q_OBJECT
public:
    CRSProperties(const QString& address, QObject* parent);
    CRSProperty* property(int index) const { return static_cast<CRSProperty*>(RadioProperties::property(index)); }

protected:
    RadioProperty* makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                const QString& help, bool readOnly) override;
};

// The groups of a station, each filled from its parameter table in table order.
class CRSs4200CoMainStby : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoMainStby(const QString& address, QObject* parent);
};

class CRSs4200CoEvLstCmds : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoEvLstCmds(const QString& address, QObject* parent);
};

class CRSs4200CoGenRad : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoGenRad(const QString& address, QObject* parent);
};

class CRSs4200CoSessCtrl : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoSessCtrl(const QString& address, QObject* parent);
};

class CRSscReqSess : public CRSProperties
{
    Q_OBJECT
public:
    CRSscReqSess(const QString& address, QObject* parent);
};

class CRSs4200CoRadCtrl : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoRadCtrl(const QString& address, QObject* parent);
};

class CRSs4200CoFxdFreq : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoFxdFreq(const QString& address, QObject* parent);
};

class CRSs4200CoErrHand : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoErrHand(const QString& address, QObject* parent);
};

class CRSs4200CoOpt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoOpt(const QString& address, QObject* parent);
};

class CRSs4200CoVoIP : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoVoIP(const QString& address, QObject* parent);
};

class CRSs4200CoAudInt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoAudInt(const QString& address, QObject* parent);
};

class CRSs4200CoVoiceRec : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200CoVoiceRec(const QString& address, QObject* parent);
};

class CRSs4200RxGenRad : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxGenRad(const QString& address, QObject* parent);
};

class CRSs4200RxRadCtrl : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxRadCtrl(const QString& address, QObject* parent);
};

class CRSs4200RxFxdFreq : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxFxdFreq(const QString& address, QObject* parent);
};

class CRSs4200RxAudInt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxAudInt(const QString& address, QObject* parent);
};

class CRSs4200RxRearInt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxRearInt(const QString& address, QObject* parent);
};

class CRSs4200RxSimTra : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200RxSimTra(const QString& address, QObject* parent);
};

class CRSs4200TxGenRad : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxGenRad(const QString& address, QObject* parent);
};

class CRSs4200TxRadCtrl : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxRadCtrl(const QString& address, QObject* parent);
};

class CRSs4200TxFxdFreq : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxFxdFreq(const QString& address, QObject* parent);
};

class CRSs4200TxVoIP : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxVoIP(const QString& address, QObject* parent);
};

class CRSs4200TxAudInt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxAudInt(const QString& address, QObject* parent);
};

class CRSs4200TxRearInt : public CRSProperties
{
    Q_OBJECT
public:
    CRSs4200TxRearInt(const QString& address, QObject* parent);
};

// The 23 groups of one station (positions 0-10 common, 11-16 receiver, 17-22 transmitter) and the
// session request through which the control GUI obtains the right to change parameters. The
// groups' Qt parent is the setuper's parent; the setuper owns and destroys them.
class CRSStationSetuper : public QObject
{
    Q_OBJECT
public:
    static constexpr int GroupCount = 23;

    CRSStationSetuper(const QString& address, QObject* parent);
    ~CRSStationSetuper() override;

    CRSProperties* group(int position) const
    {
        return position >= 0 && position < GroupCount ? m_groups[position] : nullptr;
    }
    // The untranslated editor label of a group position.
    static const char* groupLabel(int position);

public slots:
    // scReqSess = mode, then (when not 0) scPingTimeout = timeout in seconds: two writes in this
    // order, results ignored. Returns the session request group, which is never created.
    CRSscReqSess* RSSetSession(int monitoring_mode, int session_timeout = 0);

private:
    CRSscReqSess* m_sessionRequest = nullptr;
    CRSProperties* m_groups[GroupCount] = {};
};
