#pragma once

#include <QString>

// Where the editors keep device web passwords: never in a settings file, a log or on screen.
// Entries are named by the caller ("WebAuth/Password1", "PeloGwEditor/LP167772161").
// Every call blocks until the store has answered (GUI thread only).
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // True when the store answered; a missing entry gives true and an empty value.
    virtual bool read(const QString& name, QString* value, QString* error = nullptr) = 0;
    virtual bool write(const QString& name, const QString& value, QString* error = nullptr) = 0;
    // Removing a missing entry succeeds.
    virtual bool remove(const QString& name, QString* error = nullptr) = 0;

    // The process-wide store: the desktop keyring unless a test has put another one in place.
    static SecretStore* instance();
    // Takes no ownership; null returns to the keyring.
    static void setInstance(SecretStore* store);

    // The value of an entry, empty when it is missing or the store cannot be reached (logged).
    static QString readValue(const QString& name);
};

// The desktop keyring through the platform's secret service (QtKeychain, libsecret backend).
// Without a reachable secret service every call fails; nothing falls back to a file.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString& service = QStringLiteral("zedi-control-gui"));

    bool read(const QString& name, QString* value, QString* error = nullptr) override;
    bool write(const QString& name, const QString& value, QString* error = nullptr) override;
    bool remove(const QString& name, QString* error = nullptr) override;

private:
    QString m_service;
};
