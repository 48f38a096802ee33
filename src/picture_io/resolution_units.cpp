#include "picture_io/resolution_units.h"

#include <cmath>

namespace pcb {

uint32_t PixelsPerMetre(uint32_t dotsPerInch) {
  // Through 64 bits so that a resolution whose product leaves the 32-bit range keeps its low
  // 32 bits instead of an undefined conversion.
  const double perMetre = static_cast<double>(dotsPerInch) * 39.37007874015748;
  return static_cast<uint32_t>(static_cast<uint64_t>(perMetre));
}

uint32_t NearestPixelsPerMetre(double dotsPerInch) {
  const double v = std::round(dotsPerInch / kMetresPerInch);
  return v >= 1 && v <= 4294967295.0 ? static_cast<uint32_t>(v) : uint32_t{0};
}

double DotsPerInchFromPixelsPerMetre(double pixelsPerMetre) {
  const double dpi = pixelsPerMetre * kMetresPerInch;
  const double whole = std::round(dpi);
  return std::fabs(dpi - whole) <= 0.01 ? whole : dpi;
}

uint32_t NearestDotsPerInch(uint32_t pixelsPerMetre) {
  return static_cast<uint32_t>(std::lround(pixelsPerMetre * kMetresPerInch));
}

}  // namespace pcb
