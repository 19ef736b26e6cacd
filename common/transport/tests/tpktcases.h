#pragma once

// Byte streams shared by the server and client transport tests: both cut the stream the same way.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QTcpSocket>
#include <QtTest>

namespace TPKTCases {

// A frame built by hand, so the tests do not lean on the code under test.
inline QByteArray Frame(const QByteArray& payload)
{
    const int length = payload.size() + 4;
    QByteArray frame;
    frame.append(char(0x03)).append(char(0x00)).append(char(length >> 8)).append(char(length & 0xFF));
    return frame + payload;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

inline QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 1) & 0xFF);
    return bytes;
}

// The socket pointer a signal carried, without touching the object (it may be deleted by now).
inline QTcpSocket* SocketArg(const QVariant& argument)
{
    return *static_cast<QTcpSocket* const*>(argument.constData());
}

// chunks: writes of the peer, each flushed and read before the next;
// deliveredAfterChunk: packets delivered once that chunk has been read; payloads: all packets in order.
inline void AddReceiveRows()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<int>>("deliveredAfterChunk");
    QTest::addColumn<QByteArrayList>("payloads");

    QTest::newRow("two frames in one write") << QByteArrayList{Frame("abc") + Frame("de")} << QList<int>{2}
                                             << QByteArrayList{"abc", "de"};
    const QByteArray hello = Frame("hello");
    QTest::newRow("frame split over three writes") << QByteArrayList{hello.left(3), hello.mid(3, 3), hello.mid(6)}
                                                   << QList<int>{0, 0, 1} << QByteArrayList{"hello"};
    QTest::newRow("head split after its second byte") << QByteArrayList{hello.left(2), hello.mid(2)} << QList<int>{0, 1}
                                                      << QByteArrayList{"hello"};
    QTest::newRow("whole frame then half a frame") << QByteArrayList{Frame("a") + hello.left(5), hello.mid(5)}
                                                   << QList<int>{1, 2} << QByteArrayList{"a", "hello"};
    QTest::newRow("empty payload") << QByteArrayList{Bytes({0x03, 0x00, 0x00, 0x04})} << QList<int>{1}
                                   << QByteArrayList{QByteArray()};
    QTest::newRow("head bytes other than 03 00") << QByteArrayList{Bytes({0xFF, 0x7F, 0x00, 0x05}) + "x"}
                                                 << QList<int>{1} << QByteArrayList{"x"};
    const QByteArray largest = Pattern(65531);
    QTest::newRow("largest frame") << QByteArrayList{Frame(largest)} << QList<int>{1} << QByteArrayList{largest};
}

// A head whose length field is below 4, after a good frame or alone: the connection ends.
inline void AddBadLengthRows()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("payloads");

    QTest::newRow("length 0 after a good frame") << Frame("ok") + Bytes({0x03, 0x00, 0x00, 0x00}) + "garbage"
                                                 << QByteArrayList{"ok"};
    QTest::newRow("length 3 alone") << Bytes({0x03, 0x00, 0x00, 0x03, 0x41}) << QByteArrayList{};
}

// payload: what Send gets; sent: whether it is accepted; head: bytes 2 and 3 of its frame.
inline void AddSendRows()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("lengthBytes");

    QTest::newRow("empty payload") << QByteArray() << true << Bytes({0x00, 0x04});
    QTest::newRow("small payload") << QByteArray("abc") << true << Bytes({0x00, 0x07});
    QTest::newRow("largest payload") << Pattern(65531) << true << Bytes({0xFF, 0xFF});
    QTest::newRow("one byte too long") << Pattern(65532) << false << QByteArray();
}

// What the peer must read after Send(payload) and Send("m"): the frame (when sent) and then
// the marker frame, so a refused payload provably wrote nothing.
inline QByteArray ExpectedWire(const QByteArray& payload, bool sent, const QByteArray& lengthBytes)
{
    QByteArray wire;
    if (sent)
        wire = Bytes({0x03, 0x00}) + lengthBytes + payload;
    return wire + Bytes({0x03, 0x00, 0x00, 0x05}) + "m";
}

} // namespace TPKTCases
