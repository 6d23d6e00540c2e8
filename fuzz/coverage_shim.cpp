// g++ instruments edges only with -fsanitize-coverage=trace-pc, whose callback libFuzzer 14 no longer
// counts; it wants 8-bit counters. Each call bumps the counter that its return address hashes to, which
// libFuzzer reads as one feature per counter (distinct edges may share one: coverage is coarser, not wrong).
// Built without coverage itself, and linked before libFuzzer so this definition is the one used.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t kCounterCount = 1U << 16U;
std::uint8_t counters[kCounterCount];

const bool registered = [] {
    __sanitizer_cov_8bit_counters_init(counters, counters + kCounterCount);
    return true;
}();

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 16U)) & (kCounterCount - 1)];
}

// g++ also traces floating-point comparisons, which libFuzzer has no hook for: they carry no hint worth
// using.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
