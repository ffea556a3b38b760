/*
 * Holds the forward and inverse transforms to references that the tests compute from the basis
 * values of a batch of directions. Forward results must equal a plain float sum taken direction
 * after direction, inverse results a dot product per direction, both compared by bits. One state
 * per method, built for the highest order, serves the lower orders too. The last tests check that
 * the two transforms undo each other on a quadrature grid, and in which order bad arguments are
 * refused.
 */
#include <gmock/gmock.h>

#include <array>

#include "fixtures.h"
#include "frame/vector.h"

namespace zel::test {
namespace {

using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

using Channels = std::array<std::vector<float>, 3>;

// The length is the seed, so two calls with the same size return the same channels. The braces
// draw from one engine from left to right, which makes the three channels differ and keeps them
// the same on every run.
Channels randomChannels(size_t size) {
  Random random(size);
  return {random.values<float>(size), random.values<float>(size), random.values<float>(size)};
}

std::vector<float> interleaved(const Channels& channels) {
  std::vector<float> values;
  for (size_t i = 0; i < channels[0].size(); ++i) {
    for (const auto& channel : channels) values.push_back(channel[i]);
  }
  return values;
}

/// Copies of three channels against faulting pages.
struct GuardedChannels {
  explicit GuardedChannels(const Channels& from, std::array<Guard, 3> guards = {})
      : arrays{GuardedArray(from[0], guards[0]), GuardedArray(from[1], guards[1]),
               GuardedArray(from[2], guards[2])},
        pointers{arrays[0].data(), arrays[1].data(), arrays[2].data()} {}

  GuardedArray<float> arrays[3];
  float* pointers[3];
};

/// Calls `check(batch, order, state)` for batches with and without whole and partial groups.
template <class Check>
void forEachCase(const Check& check) {
  for (const int32_t method : kMethods) {
    const State state(kHighestOrder, method);
    for (int order = 0; order <= kHighestOrder; ++order) {
      for (const int count : {1, 4, 8, 39}) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", order " << order << ", count " << count);
        Batch batch(count);
        check(batch, order, state);
      }
    }
  }
}

/// Projects `samples` onto `start` by all three forms, each bit for bit the sum direction after direction.
void expectForward(const Batch& batch, int order, const State& state, const Channels& samples,
                   const Channels& start) {
  const int size = valuesUpTo(order);
  const auto basis = batch.basis(order, state);

  // The forward transforms add to their destination, so each form needs its own copy of `start`.
  const GuardedChannels src(samples), single(start), fromPlanes(start), fromInterleaved(start);
  const GuardedArray packed(interleaved(samples));
  const float *x = batch.x.data(), *y = batch.y.data(), *z = batch.z.data();
  EXPECT_EQ(zelrSHTFwd_32f_P3I(x, y, z, src.pointers, batch.count, fromPlanes.pointers, order, state.get()),
            StatusOk);
  EXPECT_EQ(
      zelrSHTFwd_32f_C3P3I(x, y, z, packed.data(), batch.count, fromInterleaved.pointers, order, state.get()),
      StatusOk);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(
        zelrSHTFwd_32f_C1I(x, y, z, src.pointers[k], batch.count, single.pointers[k], order, state.get()),
        StatusOk);
    std::vector<float> expected = start[k];
    for (int i = 0; i < batch.count; ++i) {
      // Summed in float and in the order of the directions, since another order could round
      // differently. A sample of 0 or -0 adds +0 instead of its product, which would be -0 under a
      // negative basis value and NaN under an infinite one.
      for (int j = 0; j < size; ++j)
        expected[j] += samples[k][i] == 0 ? 0 : samples[k][i] * basis[i * size + j];
    }
    for (const auto* result : {&single, &fromPlanes, &fromInterleaved}) {
      EXPECT_EQ(bitPatterns(result->arrays[k]), bitPatterns(expected)) << "channel " << k;
    }
  }
}

TEST(Forward, AddsDirectionAfterDirection) {
  forEachCase([](Batch& batch, int order, const State& state) {
    const int size = valuesUpTo(order);
    Channels samples = randomChannels(batch.count);
    samples[1][0] = 1;
    // A value of 0 adds +0, which shows over coefficients of -0 where the basis is negative, also in a
    // group whose other channels hold no 0.
    for (int i = 0; i < std::min(batch.count, 4); ++i) samples[0][i] = 0;
    if (batch.count > 4) {
      // Such a direction could spread NaN through the sums if its basis values were multiplied,
      // even by 0. Its samples are 0 or -0 in all channels, so it must add only +0. Of 39
      // directions, 5 lies in a whole group of four and 38 in the partial one.
      for (const int i : {5, batch.count - 1}) {
        batch.set(i, kNaN, kInfinity, 1e30);
        samples[0][i] = samples[1][i] = 0, samples[2][i] = -0.0f;
      }
    }
    Channels start = randomChannels(size);
    start[0].assign(size, -0.0f);
    expectForward(batch, order, state, samples, start);

    // A direction with y = 0 has zeros among its values, -0 where the polynomial is negative. A 0 in one
    // channel of a group must leave the -0 shares of the others as they are.
    if (batch.count == 8) {
      for (int i = 0; i < batch.count; ++i) batch.set(i, 0.6, 0, 0.8);
      const Channels signs = {std::vector(8, 1.5f), {2, 2, 0, 2, 2, 2, 0, 2}, std::vector(8, -3.0f)};
      // -0 + -0 stays -0, while a single +0 turns the sum into +0, so starting from -0 shows
      // whether any share was +0.
      const std::vector<float> zeros(size, -0.0f);
      expectForward(batch, order, state, signs, {zeros, zeros, zeros});
    }
  });
}

TEST(Inverse, HasTheBitsOfTheDotProductAtEitherAlignment) {
  forEachCase([](Batch& batch, int order, const State& state) {
    const int size = valuesUpTo(order);
    // One element more than the order needs, so that a channel can start at the second one.
    Channels coefficients = randomChannels(size + 1);
    coefficients[order % 3].assign(size + 1, -0.0f);
    const GuardedChannels storage(coefficients, {Guard::Before, Guard::Before, Guard::After});
    // Channel 0 starts on a page boundary and channel 1 four bytes after one, so they are an
    // aligned and an unaligned source. Channel 2 ends right at the faulting page.
    const float* const src[] = {storage.pointers[0], storage.pointers[1] + 1, storage.pointers[2] + 1};

    const auto basis = batch.basis(order, state);
    Channels expected;
    for (int i = 0; i < batch.count; ++i) {
      alignas(16) float aligned[valuesUpTo(kHighestOrder)];
      std::copy_n(&basis[i * size], size, aligned);
      for (int k = 0; k < 3; ++k) m6_zelsDotProd_32f(aligned, src[k], size, &expected[k].emplace_back());
    }

    // The planes start with random values, so a transform that added to its destination instead of
    // setting it would fail.
    const GuardedChannels single(randomChannels(batch.count)), planes(randomChannels(batch.count));
    const GuardedArray<float> packed(3 * batch.count);
    const float *x = batch.x.data(), *y = batch.y.data(), *z = batch.z.data();
    EXPECT_EQ(zelrSHTInv_32f_P3(src, order, x, y, z, planes.pointers, batch.count, state.get()), StatusOk);
    EXPECT_EQ(zelrSHTInv_32f_P3C3(src, order, x, y, z, packed.data(), batch.count, state.get()), StatusOk);
    EXPECT_EQ(bitPatterns(packed), bitPatterns(interleaved(expected)));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(zelrSHTInv_32f_C1(src[k], order, x, y, z, single.pointers[k], batch.count, state.get()),
                StatusOk);
      EXPECT_EQ(bitPatterns(single.arrays[k]), bitPatterns(expected[k]));
      EXPECT_EQ(bitPatterns(planes.arrays[k]), bitPatterns(expected[k]));
    }
  });
}

/// Rings of latitude with Fejer's weights: exact for the product of any two basis functions.
struct Quadrature {
  static constexpr int kSteps = 32;

  Quadrature() {
    for (int i = 0; i < nodes.count; ++i) {
      // The division i / kSteps is in integers and picks the ring, i % kSteps the place on it.
      // Node 33 is on ring 1, at polar angle 1.5 pi / 32 and azimuth 2 pi / 32.
      const double polar = M_PI * (i / kSteps + 0.5) / kSteps;
      nodes.setPolar(i, std::cos(polar), 2 * M_PI * (i % kSteps) / kSteps);
      double weight = 1;
      for (int k = 1; k <= kSteps / 2; ++k) weight -= 2 * std::cos(2 * k * polar) / (4 * k * k - 1);
      // The ring weights average 1, so all 1024 node weights add up to 4 pi, the area of the unit
      // sphere.
      weights.push_back(weight * 4 * M_PI / nodes.count);
    }
  }

  Batch nodes{kSteps * kSteps};
  std::vector<float> weights;
};

// Random coefficients come back only if the basis is orthonormal.
TEST(Transforms, RecoverABandLimitedFunction) {
  const Quadrature quadrature;
  const auto& [count, x, y, z] = quadrature.nodes;
  const auto coefficients = Random().values<float>(valuesUpTo(kHighestOrder));
  for (const int32_t method : kMethods) {
    const State state(kHighestOrder, method);
    const auto reconstruct = [&, &nodes = quadrature.nodes](const std::vector<float>& from) {
      std::vector<float> values(nodes.count);
      zelrSHTInv_32f_C1(from.data(), kHighestOrder, nodes.x.data(), nodes.y.data(), nodes.z.data(),
                        values.data(), nodes.count, state.get());
      return values;
    };
    const std::vector<float> function = reconstruct(coefficients);
    std::vector<float> weighted = function, projected(coefficients.size());
    // The forward transform only sums sample times basis; the weights turn that sum into the
    // integral over the sphere. `projected` starts at 0 because the sum is added to it.
    for (int i = 0; i < count; ++i) weighted[i] *= quadrature.weights[i];
    zelrSHTFwd_32f_C1I(x.data(), y.data(), z.data(), weighted.data(), count, projected.data(), kHighestOrder,
                       state.get());

    EXPECT_THAT(projected, Pointwise(FloatNear(1e-5f), coefficients)) << method;
    EXPECT_THAT(reconstruct(projected), Pointwise(FloatNear(1e-4f), function)) << method;
  }
}

/// Arguments for all six transforms, over arrays of one element.
struct Call {
  /// `pointers` are x, y, z, the three source arrays and the three destination arrays.
  std::vector<StatusCode> statuses() const {
    const auto [x, y, z] = std::array{pointers[0], pointers[1], pointers[2]};
    float* const* const src = &pointers[3];
    float* const* const dst = &pointers[6];
    // The forms with one array get the null one, if there is any.
    float* const oneSrc = src[0] && src[1] ? src[2] : nullptr;
    // With only pointers[7] null, dst[1] is null: the forms with three destinations get it in the
    // middle and the others get a null `oneDst`.
    float* const oneDst = dst[0] && dst[1] ? dst[2] : nullptr;
    return {zelrSHTFwd_32f_C1I(x, y, z, oneSrc, count, oneDst, order, state),
            zelrSHTFwd_32f_C3P3I(x, y, z, oneSrc, count, dst, order, state),
            zelrSHTFwd_32f_P3I(x, y, z, src, count, dst, order, state),
            zelrSHTInv_32f_C1(oneSrc, order, x, y, z, oneDst, count, state),
            zelrSHTInv_32f_P3(src, order, x, y, z, dst, count, state),
            zelrSHTInv_32f_P3C3(src, order, x, y, z, oneDst, count, state)};
  }

  int32_t count;
  uint32_t order;
  const SHState* state;
  std::array<float*, 9> pointers;
};

TEST(Transforms, CheckTheirArgumentsInOrderAndThenWriteNothing) {
  const State state(20, SHRecurr);
  const SHState unknown{3, 2, nullptr, nullptr};
  float value = 7;
  std::array<float*, 9> pointers;
  pointers.fill(&value);

  // Count 0 and order 21 are refused as well, so the null pointer must be found before either of
  // them.
  for (size_t i = 0; i < pointers.size(); ++i) {
    Call call{0, 21, state.get(), pointers};
    call.pointers[i] = nullptr;
    EXPECT_THAT(call.statuses(), Each(StatusNullPointer)) << i;
  }
  // Count 0 is a bad size, but a negative count is not: with order 16 it succeeds, and with a
  // count of 1 the same order is refused.
  const std::pair<Call, StatusCode> cases[] = {
      {{0, 21, nullptr, pointers}, StatusNullPointer},   {{0, 21, state.get(), pointers}, StatusBadSize},
      {{-1, 21, state.get(), pointers}, StatusBadOrder}, {{-1, 16, state.get(), pointers}, StatusOk},
      {{1, 16, state.get(), pointers}, StatusBadOrder},  {{-1, 0, &unknown, pointers}, StatusOk},
      {{1, 0, &unknown, pointers}, StatusBadOrder}};
  for (const auto& [call, status] : cases) {
    EXPECT_THAT(call.statuses(), Each(status)) << call.count << ' ' << call.order;
  }
  // All nine pointers lead to `value`, and the calls that succeed have a count of -1, so none may
  // write.
  EXPECT_EQ(value, 7);
}

TEST(Transforms, AcceptEveryOrderUpToTheStatesOwn) {
  std::vector<std::vector<float>> arrays(9, std::vector<float>(3 * valuesUpTo(kHighestOrder), 0.5f));
  std::array<float*, 9> pointers;
  for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = arrays[i].data();
  for (const int32_t method : kMethods) {
    for (const uint32_t maxOrder : {0u, 2u, 7u}) {
      const State state(maxOrder, method);
      EXPECT_THAT((Call{1, maxOrder, state.get(), pointers}.statuses()), Each(StatusOk)) << maxOrder;
      EXPECT_THAT((Call{1, maxOrder + 1, state.get(), pointers}.statuses()), Each(StatusBadOrder))
          << maxOrder;
    }
  }
}

}  // namespace
}  // namespace zel::test
