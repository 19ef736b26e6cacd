#pragma once

#include <QByteArray>
#include <QObject>

class CRTPMediaSlot;

// Base of the receivers: turn a source format into the canonical stream of 16-bit
// little-endian samples at 48000 Hz, emitted in blocks of the block length.
class CCustomPayloadReceiver : public QObject
{
    Q_OBJECT
public:
    explicit CCustomPayloadReceiver(quint16 blockMs, QObject* parent = nullptr)
        : QObject(parent), m_blockMs(blockMs) {}
    virtual void InPayload(const QByteArray& payload) = 0;

signals:
    void outCanonicPayload(QByteArray payload);

protected:
    quint16 m_blockMs;
};

// G.711 A-law at 8000 Hz to canonical, each sample repeated 6 times.
class CALawPayloadReceiver : public CCustomPayloadReceiver
{
    Q_OBJECT
public:
    using CCustomPayloadReceiver::CCustomPayloadReceiver;
    void InPayload(const QByteArray& payload) override;

    // ITU-T G.711 A-law decoding.
    static qint16 Decode(quint8 alaw);

private:
    QByteArray m_canonical;
};

// Base of the senders: turn the canonical stream into a target format.
class CCustomPayloadSender : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void inCanonicPayload(QByteArray payload) = 0;

signals:
    void outPayload(QByteArray payload);
};

// Canonical to 16-bit little-endian PCM at 8000 Hz (every sixth sample), in blocks.
class C8kHzPayloadSender : public CCustomPayloadSender
{
    Q_OBJECT
public:
    explicit C8kHzPayloadSender(quint16 blockMs, QObject* parent = nullptr)
        : CCustomPayloadSender(parent), m_blockMs(blockMs) {}

public slots:
    void inCanonicPayload(QByteArray payload) override;

private:
    quint16 m_blockMs;
    QByteArray m_input;
    QByteArray m_output;
};

// One receiver and one sender wired together.
class CPayloadConverter : public QObject
{
    Q_OBJECT
public:
    enum Format { ALaw = 0, Format1 = 1, Format2 = 2, Format3 = 3 };
    enum Target { TargetPCM8kHz = 2 };

    using QObject::QObject;
    ~CPayloadConverter() override;

    // Source 0 (A-law) with target 2 (8 kHz PCM) builds the chain; other pairs build nothing.
    // A block length of 0 ms is refused (-1): no block would ever be complete.
    int Setup(int sourceFormat, int targetFormat, quint16 blockMs);
    CCustomPayloadReceiver* Receiver() const { return m_receiver; }

signals:
    void readyPayload(QByteArray payload);

public slots:
    void fromSenderPayload(QByteArray payload);

private:
    void Clear();

    CCustomPayloadReceiver* m_receiver = nullptr;
    CCustomPayloadSender* m_sender = nullptr;
};

// The PCM copy of an RTP slot's received voice: every block goes to the channel manager as
// a SlotTolvanDataMSG.
class CPayloadConverterAlaw2PCM8 : public QObject
{
    Q_OBJECT
public:
    CPayloadConverterAlaw2PCM8(CRTPMediaSlot* slot, quint16 blockMs);

    bool IsValid() const { return m_converter.Receiver() != nullptr; }
    void InPayload(const QByteArray& alaw);

public slots:
    void OnReadyPayload(QByteArray pcm);

private:
    CRTPMediaSlot* m_slot;
    CPayloadConverter m_converter;
};
