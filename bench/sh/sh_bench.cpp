// Each operation against a plain fill of as many floats as it evaluates. Items are directions.
#include <algorithm>
#include <vector>

#include "sh/orders.h"
#include "support/compare.h"
#include "support/random.h"
#include "zelrt.h"

namespace zel::bench {
namespace {

/// The arguments of one run: the order, the method, and directions whose basis values fill 16 MiB.
class Workload {
 public:
  Workload(benchmark::State& state, int valuesPerDirection)
      : order(state.range(0)), count(kFloats / valuesPerDirection), benchmark_(state) {
    int32_t size = 0;
    const auto method = static_cast<int32_t>(state.range(1));
    // The size must be known before the block is allocated, and the block must be initialised for
    // the same order and method before an operation uses it.
    zelrSHGetSize_32f(order, method, &size);
    stateBlock_.resize(size);
    zelrSHInit_32f(shState(), order, method);
  }

  SHState* shState() { return reinterpret_cast<SHState*>(stateBlock_.data()); }

  template <class Job>
  void measure(const Job& job) {
    // The baseline overwrites `values` with ones after each run of the job. The forward transforms
    // take their samples from there, so they see random numbers in the first iteration and ones in
    // the later ones.
    compare(benchmark_, count, job, [&] { std::fill(values.begin(), values.end(), 1.0f); });
  }

  static constexpr int32_t kFloats = 1 << 22;

  const uint32_t order;
  const int32_t count;
  // Declared after `count` and before the vectors, whose initialisers draw from it and take their
  // length from `count`.
  test::Random random;
  std::vector<float> x = random.values<float>(count), y = random.values<float>(count),
                     z = random.values<float>(count);
  std::vector<float> values = random.values<float>(kFloats);
  std::vector<float> coefficients = random.values<float>(3 * kMaxBasisSize);
  // Points into `coefficients`, one block of kMaxBasisSize for each channel. A copied Workload
  // would still point into the vector of the first, so it should stay where it was made.
  float* const channels[3] = {&coefficients[0], &coefficients[kMaxBasisSize],
                              &coefficients[2 * kMaxBasisSize]};

 private:
  benchmark::State& benchmark_;
  std::vector<std::byte> stateBlock_;
};

void ordersAndMethods(benchmark::internal::Benchmark* benchmark) {
  // Gives eight runs. The order comes first and the method second, as Workload reads them from
  // range(0) and range(1).
  benchmark->ArgNames({"order", "method"})->ArgsProduct({{2, 4, 8, 15}, {SHDirect, SHRecurr}});
}

void Basis(benchmark::State& state) {
  Workload w(state, basisSize(state.range(0)));
  w.measure([&] {
    zelrSH_32f(w.x.data(), w.y.data(), w.z.data(), w.count, w.values.data(), w.order, w.shState());
  });
}
BENCHMARK(Basis)->Apply(ordersAndMethods);

void Band(benchmark::State& state) {
  // A band of order n has 2n + 1 values: 9 for order 4, which makes 466,033 directions.
  Workload w(state, 2 * state.range(0) + 1);
  w.measure([&] { zelrSHBand_32f(w.x.data(), w.y.data(), w.z.data(), w.count, w.values.data(), w.order); });
}
// The band call takes neither state nor method, so one method is enough; it is still listed
// because Workload reads range(1).
BENCHMARK(Band)->ArgNames({"order", "method"})->ArgsProduct({{2, 4, 8, 15}, {SHDirect}});

void Forward(benchmark::State& state) {
  Workload w(state, basisSize(state.range(0)));
  w.measure([&] {
    zelrSHTFwd_32f_C1I(w.x.data(), w.y.data(), w.z.data(), w.values.data(), w.count, w.channels[0], w.order,
                       w.shState());
  });
}
BENCHMARK(Forward)->Apply(ordersAndMethods);

void ForwardColour(benchmark::State& state) {
  // Three colour samples a direction fit into `values`, because the lowest order here, 2, already
  // allots nine floats to each.
  Workload w(state, basisSize(state.range(0)));
  w.measure([&] {
    zelrSHTFwd_32f_C3P3I(w.x.data(), w.y.data(), w.z.data(), w.values.data(), w.count, w.channels, w.order,
                         w.shState());
  });
}
BENCHMARK(ForwardColour)->Apply(ordersAndMethods);

void Inverse(benchmark::State& state) {
  // The result is one float a direction, but the workload is sized by the basis values evaluated
  // on the way, which keeps the fill comparable.
  Workload w(state, basisSize(state.range(0)));
  w.measure([&] {
    zelrSHTInv_32f_C1(w.channels[0], w.order, w.x.data(), w.y.data(), w.z.data(), w.values.data(), w.count,
                      w.shState());
  });
}
BENCHMARK(Inverse)->Apply(ordersAndMethods);

void InverseColour(benchmark::State& state) {
  Workload w(state, basisSize(state.range(0)));
  w.measure([&] {
    zelrSHTInv_32f_P3C3(w.channels, w.order, w.x.data(), w.y.data(), w.z.data(), w.values.data(), w.count,
                        w.shState());
  });
}
BENCHMARK(InverseColour)->Apply(ordersAndMethods);

}  // namespace
}  // namespace zel::bench
