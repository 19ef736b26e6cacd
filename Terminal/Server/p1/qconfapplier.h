#pragma once

#include <QString>
#include <functional>

namespace P1ProtocolNamespace {

class QUIReceiveTask;

// Holds the committed setups that wait for installation, at most one per setup type, and
// mirrors them in the marker file ("<settings file>.apply") so that a restarted server still
// knows them. The P1 server drives the installation itself.
class QConfApplier
{
public:
    static constexpr int SetupTypeCount = 3;

    explicit QConfApplier(const QString& markerPath);
    virtual ~QConfApplier();

    QString MarkerPath() const { return m_markerPath; }

    // The held setup of a type, or nullptr (also for an unknown type).
    QUIReceiveTask* Held(quint8 setupType) const;
    bool AnyHeld() const;
    // Takes the setup out without deleting it.
    QUIReceiveTask* Take(quint8 setupType);
    // Holds task in place of the current one, which is discarded (its files removed) and deleted.
    void Hold(QUIReceiveTask* task);
    // Discards, deletes and forgets the held setup of the type.
    void Drop(quint8 setupType);

    void WriteMarker(quint8 setupType);
    void ClearMarker(quint8 setupType);
    // Rebuilds the held setups from the marker file. A staged name is taken only when
    // acceptTarget agrees that its target belongs to that setup type.
    void RestorePending(const std::function<bool(quint8, const QString&)>& acceptTarget);

    static QString GroupName(quint8 setupType);

private:
    QUIReceiveTask* m_held[SetupTypeCount] = {nullptr, nullptr, nullptr};
    QString m_markerPath;
};

} // namespace P1ProtocolNamespace
