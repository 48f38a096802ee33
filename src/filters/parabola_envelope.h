#pragma once
// The lower envelope of the parabolas (x − site)² + height over the whole numbers of a range
// (Meijster, Roerdink and Hesselink): the heart of every separable distance transform here.
// Sites come in rising order; each takes over from the first whole number where it lies
// strictly below the site before, so a tie goes to the earlier site. The envelope is exact:
// a site's start is the floor of a quotient whose numerator stays below 2^53, which double
// precision floors exactly (and much cheaper than an integer division).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcb {

class ParabolaEnvelope {
 public:
  // Room for `sites` sites.
  explicit ParabolaEnvelope(std::size_t sites)
      : site_(sites), height_(sites), tag_(sites), start_(sites) {}

  // Begins an envelope read over [first, last].
  void clear(int64_t first, int64_t last) {
    first_ = first;
    last_ = last;
    count_ = 0;
  }
  bool empty() const { return count_ == 0; }

  // A site to the right of every site added since clear; `tag` goes with it.
  void add(int64_t site, int64_t height, int64_t tag = 0) {
    std::size_t n = count_;
    site_[n] = site;
    height_[n] = height;
    tag_[n] = tag;
    // Drop the sites the new one beats where they begin to be nearest.
    while (n > 0 && value(start_[n - 1], n - 1) > value(start_[n - 1], n)) {
      site_[n - 1] = site_[n];
      height_[n - 1] = height_[n];
      tag_[n - 1] = tag_[n];
      --n;
    }
    if (n == 0) {
      start_[0] = first_;
      count_ = 1;
      return;
    }
    const int64_t from = 1 + Separation(n - 1, n);
    count_ = n;
    if (from <= last_) {
      start_[n] = from;
      count_ = n + 1;
    }
  }

  // Reading, at whole numbers in rising order after each rewind.
  void rewind() { k_ = 0; }
  // The site nearest x, as its index.
  std::size_t nearest(int64_t x) {
    while (k_ + 1 < count_ && start_[k_ + 1] <= x) ++k_;
    return k_;
  }
  int64_t at(int64_t x) { return value(x, nearest(x)); }
  int64_t site(std::size_t k) const { return site_[k]; }
  int64_t tag(std::size_t k) const { return tag_[k]; }

 private:
  int64_t value(int64_t x, std::size_t k) const {
    const int64_t dx = x - site_[k];
    return dx * dx + height_[k];
  }
  // The last whole number where site a is at most site b (a left of b).
  int64_t Separation(std::size_t a, std::size_t b) const {
    const int64_t ca = site_[a];
    const int64_t cb = site_[b];
    const auto numerator = static_cast<double>(cb * cb - ca * ca + height_[b] - height_[a]);
    return static_cast<int64_t>(std::floor(numerator / static_cast<double>(2 * (cb - ca))));
  }

  std::vector<int64_t> site_;
  std::vector<int64_t> height_;
  std::vector<int64_t> tag_;
  std::vector<int64_t> start_;
  int64_t first_ = 0;
  int64_t last_ = 0;
  std::size_t count_ = 0;
  std::size_t k_ = 0;
};

}  // namespace pcb
