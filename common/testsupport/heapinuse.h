#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The heap a program under test has allocated and not freed, asked of the probe preloaded into
// it (heapprobe.cpp, the library zedi-heapprobe). After a burst its resident size stays near the
// burst's high-water mark whatever it freed (a sanitizer's quarantine and caches, the allocator's
// free pages): this is what the program itself still holds. Set Preload() and Name() in the
// program's environment before it starts.
class HeapInUseProbe
{
public:
    explicit HeapInUseProbe(const QString& library)
        : m_library(library),
          m_name(QStringLiteral("zedi-heap-%1-%2").arg(QCoreApplication::applicationPid()).arg(NextNumber()))
    {
    }

    // LD_PRELOAD: the sanitizer's runtime first where this program has one (it must come first in
    // the program's libraries), then the probe.
    QString Preload() const
    {
        QString preload = m_library;
        Dl_info info{};
        void* runtime = dlsym(RTLD_DEFAULT, "__asan_init");
        if (runtime != nullptr && dladdr(runtime, &info) != 0 && info.dli_fname != nullptr)
            preload = QString::fromLocal8Bit(info.dli_fname) + QLatin1Char(' ') + preload;
        return preload;
    }
    // ZEDI_HEAP_PROBE: the abstract socket's name.
    QString Name() const { return m_name; }

    // Bytes in use, -1 when the program does not answer within ms.
    qint64 Bytes(int ms = 5000) const
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        qint64 bytes = -1;
        // An address of its own (autobind), for the answer.
        sockaddr_un own{};
        own.sun_family = AF_UNIX;
        sockaddr_un probe{};
        probe.sun_family = AF_UNIX;
        const QByteArray name = m_name.toLatin1();
        std::memcpy(probe.sun_path + 1, name.constData(), size_t(name.size()));
        const auto probeLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof(sa_family_t)) == 0
            && ::sendto(fd, "?", 1, 0, reinterpret_cast<sockaddr*>(&probe), probeLength) == 1) {
            pollfd wait{fd, POLLIN, 0};
            char answer[32];
            QElapsedTimer clock;
            clock.start();
            while (bytes < 0 && clock.elapsed() < ms) {
                if (::poll(&wait, 1, int(std::max<qint64>(0, ms - clock.elapsed()))) <= 0)
                    continue;
                const ssize_t length = ::recv(fd, answer, sizeof answer - 1, 0);
                if (length > 0)
                    bytes = QByteArray(answer, int(length)).toLongLong();
            }
        }
        ::close(fd);
        return bytes;
    }

private:
    static int NextNumber()
    {
        static std::atomic<int> number{0};
        return ++number;
    }

    QString m_library;
    QString m_name;
};
