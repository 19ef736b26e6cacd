#pragma once

#include <QHostAddress>

// The listening sockets a service manager passed to this program (systemd's socket units:
// LISTEN_PID names this process, LISTEN_FDS counts the descriptors from 3 on). The manager
// holds them across the program's restarts, so no other account can bind the port while the
// program is down. Each is taken once, by the listener of its address and port; the others
// are closed on exec like every descriptor of the program.
namespace InheritedSockets {

// The passed listening TCP socket bound to this address and port (an any-address matches only
// the same any-address), handed over to the caller; -1 when there is none.
int TakeListener(const QHostAddress& address, quint16 port);

} // namespace InheritedSockets
