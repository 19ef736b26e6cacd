#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Rewrites a prepared panel form for a trainer pair: the call widgets point at the partner, the
// form is stamped with the trainer mode and a title. Only the Designer form (up to "</ui>") is
// parsed; the configuration sections after it stay bytes, so whatever they hold cannot make the
// form unreadable. The file is replaced atomically and always written back compressed.
class TrainerConfigRewriter
{
public:
    static bool rewriteAutonomousConfig(const QString& fileName, int channelId, const QString& ownAddress,
                                        const QString& partnerAddress, const QString& title,
                                        const QString& bearingAddress, QString* error = nullptr);
    static bool rewriteComplexConfig(const QString& fileName, int channelId, const QString& ownAddress,
                                     const QString& partnerAddress, const QString& title,
                                     const QStringList& dispatcherAddresses, const QStringList& dispatcherConfNames,
                                     bool instructor, QString* error = nullptr);

    static QString replaceSipHost(const QString& address, const QString& host);
    static QString replaceSipNumber(const QString& address, const QString& number);
    static QByteArray setGeneralKey(const QByteArray& form, const QString& key, const QString& value);
    // Sets the number of every "indirectchannels" section that holds one number (or none).
    static QByteArray setIndirectChannel(const QByteArray& form, int channelId);
};
