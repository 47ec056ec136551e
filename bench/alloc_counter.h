// Counts heap allocations made by this process (global operator new).
#pragma once

#include <atomic>
#include <cstdint>

namespace bench {
extern std::atomic<std::uint64_t> allocations;
}
