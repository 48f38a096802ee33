/*
 * Checks the lower envelope of parabolas, squared distance to a site plus its height, against a
 * search over all sites in 300 random rounds. The envelope is used in a set order: clear with the
 * range, add sites from left to right, rewind, then ask for each x in rising order.
 */
#include "filters/parabola_envelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace pcb {
namespace {

// The envelope's value and site at every whole number of the range against the plain minimum
// over all sites, ties to the earlier site.
TEST(ParabolaEnvelope, EveryValueAndNearestSiteIsThePlainMinimum) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int64_t first = std::uniform_int_distribution<int64_t>(-40, 10)(rng);
    const int64_t last = first + std::uniform_int_distribution<int64_t>(0, 80)(rng);
    std::vector<std::pair<int64_t, int64_t>> sites;  // site, height
    // Sites may lie up to 20 outside the range, since such a parabola can still be the lowest
    // inside it.
    for (int64_t s = first - 20; s <= last + 20; ++s) {
      if (rng() % 4 != 0) continue;
      sites.emplace_back(s, std::uniform_int_distribution<int64_t>(0, 900)(rng));
    }
    ParabolaEnvelope envelope(sites.size());
    envelope.clear(first, last);
    for (std::size_t k = 0; k < sites.size(); ++k) {
      envelope.add(sites[k].first, sites[k].second, static_cast<int64_t>(k));
    }
    ASSERT_EQ(envelope.empty(), sites.empty());
    if (sites.empty()) continue;
    envelope.rewind();
    for (int64_t x = first; x <= last; ++x) {
      int64_t best = std::numeric_limits<int64_t>::max();
      std::size_t at = 0;
      for (std::size_t k = 0; k < sites.size(); ++k) {
        const int64_t d = x - sites[k].first;
        // The strict comparison keeps the earlier site: with equal heights at 0 and 4, both give a
        // squared distance of 4 at x = 2, and site 0 stays.
        if (d * d + sites[k].second < best) {
          best = d * d + sites[k].second;
          at = k;
        }
      }
      // This index belongs to the envelope; tag turns it into the index in sites.
      const std::size_t k = envelope.nearest(x);
      ASSERT_EQ(envelope.at(x), best) << "round " << round << " at " << x;
      ASSERT_EQ(envelope.tag(k), static_cast<int64_t>(at)) << "round " << round << " at " << x;
    }
  }
}

}  // namespace
}  // namespace pcb
