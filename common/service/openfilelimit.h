#pragma once

#include <sys/resource.h>

// The services hold a descriptor per connection, per upload and per media socket: started by
// hand they would have the shell's 1024 where the service unit gives 65536.
namespace OpenFileLimit {

// Raises the soft limit of open files to the hard limit; returns the soft limit in force
// afterwards (0 when it cannot be read).
rlim_t RaiseToHardLimit();

} // namespace OpenFileLimit
