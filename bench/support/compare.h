/// Speed is reported as a ratio taken within one run, which holds up on a noisy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zel::bench {

template <class Job>
double secondsOf(Job&& job) {
  const auto start = std::chrono::steady_clock::now();
  job();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs `subject` and `baseline` in turn and reports, from the best time of each, `speedup` (baseline
/// over subject) and the subject's `items/s`. The time columns cover both.
template <class Subject, class Baseline>
void compare(benchmark::State& state, double items, Subject&& subject, Baseline&& baseline) {
  double bestSubject = HUGE_VAL, bestBaseline = HUGE_VAL;
  for ([[maybe_unused]] auto iteration : state) {
    bestSubject = std::min(bestSubject, secondsOf(subject));
    bestBaseline = std::min(bestBaseline, secondsOf(baseline));
  }
  state.counters["speedup"] = bestBaseline / bestSubject;
  state.counters["items/s"] = items / bestSubject;
}

}  // namespace zel::bench
