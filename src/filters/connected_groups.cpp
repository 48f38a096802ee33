/*
 * Searches the rows for runs of set dots in parallel, then joins them serially with a union-find
 * over run indices and returns one group per root. Each task fills only the lists of its own rows,
 * so the search needs no lock. Laid end to end, the lists give indices in row order, which both
 * the joining and the order of the groups rely on.
 */
#include "filters/connected_groups.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "base/parallel.h"

namespace pcb {
namespace {

// Rows a task of the run search takes at least.
constexpr uint32_t kRowsPerTask = 32;

}  // namespace

std::vector<DotGroup> ConnectedGroups(const MonoRaster& bits) {
  const uint32_t width = bits.width();
  const uint32_t height = bits.height();
  std::vector<std::vector<DotRun>> rows(height);
  ParallelFor(height, kRowsPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const uint8_t* row = bits.row(static_cast<uint32_t>(y));
      for (uint32_t x = 0; x < width;) {
        // A zero byte is skipped whole; at the row's end x may pass width, which just ends the
        // loop.
        if ((x & 7u) == 0 && row[x >> 3] == 0) {
          x += 8;
          continue;
        }
        if (TestPixel(row, x) == 0) {
          ++x;
          continue;
        }
        const uint32_t x0 = x;
        while (x < width && TestPixel(row, x) != 0) ++x;
        rows[y].push_back({x0, x, static_cast<uint32_t>(y)});
      }
    }
  });
  std::vector<DotRun> runs;
  std::vector<std::size_t> rowStart(std::size_t{height} + 1);
  for (uint32_t y = 0; y < height; ++y) {
    rowStart[y] = runs.size();
    runs.insert(runs.end(), rows[y].begin(), rows[y].end());
  }
  rowStart[height] = runs.size();
  std::vector<std::size_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (uint32_t y = 1; y < height; ++y) {
    std::size_t a = rowStart[y - 1];
    for (std::size_t b = rowStart[y]; b < rowStart[y + 1]; ++b) {
      while (a < rowStart[y] && runs[a].x1 < runs[b].x0) ++a;  // ends left of b's diagonal
      // As x1 is exclusive, equality is a diagonal touch: [2, 5) above joins [5, 8) below through
      // dots 4 and 5. The walk leaves a in place, since one run above may touch several below.
      for (std::size_t k = a; k < rowStart[y] && runs[k].x0 <= runs[b].x1; ++k) {
        parent[find(k)] = find(b);
      }
    }
  }
  std::vector<DotGroup> components;
  std::vector<std::size_t> index(runs.size(), SIZE_MAX);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t root = find(i);
    const DotRun& r = runs[i];
    if (index[root] == SIZE_MAX) {
      index[root] = components.size();
      components.push_back({{}, r.x0, r.y, r.x1 - 1, r.y});
    }
    DotGroup& c = components[index[root]];
    c.runs.push_back(r);
    c.left = std::min(c.left, r.x0);
    c.right = std::max(c.right, r.x1 - 1);
    // Runs come in row order, so the latest is the lowest and top stays as first set.
    c.bottom = r.y;
  }
  return components;
}

}  // namespace pcb
