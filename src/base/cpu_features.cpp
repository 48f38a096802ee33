/*
 * Asks the processor once per feature, on the first call, and keeps the answer in a thread-safely
 * initialised local static.
 */
#include "base/cpu_features.h"

namespace pcb {

#if defined(__x86_64__)

bool CpuHasPopcnt() {
  static const bool has = [] {
    // Fills the data the next line reads, in case a static constructor calls this early.
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
  }();
  return has;
}

bool CpuHasBmi2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") != 0;
  }();
  return has;
}

#else

bool CpuHasPopcnt() { return false; }
bool CpuHasBmi2() { return false; }

#endif

}  // namespace pcb
