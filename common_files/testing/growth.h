// Tests only: how a piece of work grows with its size, measured within one
// test so that the machine's speed and load cancel out. Linear work scaled by
// a factor k takes about k times as long; quadratic work k * k times.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace CommonFiles {
namespace testing {

// The shortest of a few runs of run(n) divided by the shortest of a few runs
// of run(n * factor), inverted: the time ratio of the larger size to the
// smaller one.
inline double GrowthRatio(const std::function<void(int)>& run, int n, int factor) {
  const auto shortest = [&run](int size) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      run(size);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    return best;
  };
  const double small = shortest(n);
  return shortest(n * factor) / std::max(small, 1e-9);
}

}  // namespace testing
}  // namespace CommonFiles
