#pragma once

#include <mutex>
#include <shared_mutex>

namespace platform {

// Many readers or one writer: the in-flight flag and the inverter records.
using MultiReadLock = std::shared_mutex;
using ReadHold = std::shared_lock<MultiReadLock>;
using WriteHold = std::unique_lock<MultiReadLock>;

// The activity log's lock. Recursive, so that a group of lines can be written under
// one hold while each single write still takes the lock itself.
using CriticalSection = std::recursive_mutex;
using CriticalHold = std::unique_lock<CriticalSection>;

} // namespace platform
