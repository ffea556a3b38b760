// Packets against single rays, on the same rays and one thread. Items are rays. `checksum` sums up every
// output of the packets, so that runs of two builds tell whether a change of speed kept every bit.
#include <cfloat>

#include "support/compare.h"
#include "support/guarded.h"
#include "support/meshes.h"
#include "support/random.h"

namespace zel::bench {
namespace {

using test::Vertex;

// Traces a million rays through two scenes in four ways, as a 1000 by 1000 image and again as a
// single row of the same rays. A View holds a scene with its eye rays and what they hit, and the
// other ray sets are derived from it. Each benchmark passes comparePaths a lambda that takes just
// the image size, along with the arrays it writes. comparePaths traces once ahead of the clock,
// takes the checksum and then times both shapes.
constexpr int kSide = 1000, kRays = kSide * kSide, kLayers = 4;
// Both sizes cover the same 1,000,000 array elements, so switching between them needs no other
// arrays.
constexpr ImageSize kInPackets = {kSide, kSide}, kOneByOne = {kRays, 1};

template <class T>
using Plane = test::GuardedArray<T>;

struct Vectors {
  Plane<float> x{kRays}, y{kRays}, z{kRays};
  // Points into x, y and z, so it must be declared after them.
  float* const planes[3] = {x.data(), y.data(), z.data()};
};

struct Hits {
  explicit Hits(int layers = 1)
      : distance(kRays * layers), u(kRays * layers), v(kRays * layers), triangle(kRays * layers) {}

  // Resets the search limit of the rays. The tracer reads the distances as upper bounds and writes
  // the hits back over them, so without a refill before each trace the second run would be limited
  // by the results of the first. Just the first kRays entries are filled, even when there are
  // several layers.
  float* unbounded() {
    std::fill_n(distance.data(), kRays, FLT_MAX);
    return distance.data();
  }

  Plane<float> distance, u, v;
  Plane<int32_t> triangle;
  float* const uv[2] = {u.data(), v.data()};
};

/// A scene seen along -z, with the points that the eye rays hit.
struct View {
  View(const test::Mesh& mesh, Vertex from, Vertex lamp, float halfWidth, float halfHeight)
      : scene(mesh), eye(from), light(lamp) {
    // With a half width and height of 0.5, the corner is (-0.5, 0.5, -1) and one column moves x by
    // 0.001, so column 500 looks along x = 0.
    const float corner[] = {-halfWidth, halfHeight, -1};
    const float across[] = {2 * halfWidth / kSide, 0, 0}, down[] = {0, -2 * halfHeight / kSide, 0};
    zelrCastEye_32f(corner, across, down, 0, 0, kSide, kSide, directions.planes, kSide, kSide);
    // Needs the directions cast above, and leaves the distances and triangles from which the hit
    // points are computed next, so the three calls must keep this order.
    zelrIntersectEyeSO_32f(eye.data(), directions.planes, seen.unbounded(), seen.uv, seen.triangle.data(),
                           scene.context(), kInPackets);
    zelrHitPoint3DEpsS0_32f_M(eye.data(), directions.planes, seen.distance.data(), seen.triangle.data(),
                              points.planes, kRays, 0.999f);
  }

  test::Scene scene;
  Vertex eye, light;
  Vectors directions, points;
  Hits seen;
};

const View& room() {
  // Built at the first call and shared by the benchmarks of this scene. They call it ahead of the
  // timed loop, so the build isn't measured.
  static const View view(test::bunnyInRoom(), {0, 0.3f, 3.5f}, {2, 2.5f, 3}, 0.5f, 0.5f);
  return view;
}

const View& fifteenBunnies() {
  static const View view(test::fifteenBunnies(), {0, 0, 10}, {4, 8, 8}, 0.58f, 0.35f);
  return view;
}

using ViewSource = const View& (*)();

/// FNV-1a over the bytes of the planes; 32 bits, so that a counter holds it exactly.
template <class... Planes>
double checksumOf(const Planes&... planes) {
  uint32_t sum = 2166136261u;
  const auto add = [&](const auto& plane) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(plane.data());
    // The product wraps modulo 2^32. The sum depends on the order of the planes and on exact bits,
    // so 0.0 and -0.0 give different results.
    for (size_t i = 0; i < plane.size() * sizeof(*plane.data()); ++i) sum = (sum ^ bytes[i]) * 16777619u;
  };
  (add(planes), ...);
  return sum;
}

template <class Trace, class... Outputs>
void comparePaths(benchmark::State& state, const Trace& trace, const Outputs&... outputs) {
  trace(kInPackets);  // Maps the pages of the outputs.
  // Taken here because the arrays hold the packets' output now; after compare they hold what the
  // single rays wrote last.
  state.counters["checksum"] = checksumOf(outputs...);
  compare(
      state, kRays, [&] { trace(kInPackets); }, [&] { trace(kOneByOne); });
  // Relies on the counters that compare has just set. At 20 million items/s for the packets and a
  // speedup of 4, the single rays come to 5 million.
  state.counters["single/s"] = state.counters["items/s"] / state.counters["speedup"];
}

void EyeRays(benchmark::State& state, ViewSource source) {
  const View& view = source();
  Hits hits;
  comparePaths(
      state,
      [&](ImageSize size) {
        zelrIntersectEyeSO_32f(view.eye.data(), view.directions.planes, hits.unbounded(), hits.uv,
                               hits.triangle.data(), view.scene.context(), size);
      },
      hits.distance, hits.u, hits.v, hits.triangle);
}

void ShadowRays(benchmark::State& state, ViewSource source) {
  const View& view = source();
  Vectors segments;
  for (int axis = 0; axis < 3; ++axis) {
    // Runs from the lamp to the point seen and isn't normalised, so its length is the distance
    // between them.
    for (int i = 0; i < kRays; ++i) segments.planes[axis][i] = view.points.planes[axis][i] - view.light[axis];
  }
  Plane<int32_t> occluder(kRays), mask(kRays);
  comparePaths(
      state,
      [&](ImageSize size) {
        // The trace overwrites the mask, so it is refilled from the eye rays' triangles before
        // each run. The copy is timed on both sides.
        std::copy(view.seen.triangle.begin(), view.seen.triangle.end(), mask.begin());
        zelrIntersectAnySO_32f(view.light.data(), segments.planes, occluder.data(), mask.data(), size,
                               view.scene.context());
      },
      occluder, mask);
}

void Layers(benchmark::State& state, ViewSource source) {
  const View& view = source();
  Hits hits(kLayers);
  comparePaths(
      state,
      [&](ImageSize size) {
        zelrIntersectMultipleSO_32f(view.eye.data(), view.directions.planes, hits.unbounded(), hits.uv,
                                    hits.triangle.data(), size, kLayers, view.scene.context());
      },
      hits.distance, hits.u, hits.v, hits.triangle);
}

/// From the points seen, in random directions.
void ScatteredRays(benchmark::State& state, ViewSource source) {
  const View& view = source();
  Vectors directions;
  test::Random random;
  // Fills one axis after another. Neighbouring rays get unrelated directions, unlike the eye rays,
  // which differ by a small fixed step.
  for (float* const plane : directions.planes)
    std::generate_n(plane, kRays, [&] { return random.value<float>(); });
  Hits hits;
  comparePaths(
      state,
      [&](ImageSize size) {
        zelrIntersectMO_32f(view.points.planes, directions.planes, hits.unbounded(), hits.uv,
                            hits.triangle.data(), view.scene.context(), size);
      },
      hits.distance, hits.u, hits.v, hits.triangle);
}

// The last argument is the function, not its result, so registering a benchmark builds no scene.
BENCHMARK_CAPTURE(EyeRays, room, room);
BENCHMARK_CAPTURE(ShadowRays, room, room);
BENCHMARK_CAPTURE(Layers, room, room);
BENCHMARK_CAPTURE(ScatteredRays, room, room);
BENCHMARK_CAPTURE(EyeRays, fifteenBunnies, fifteenBunnies);
BENCHMARK_CAPTURE(ShadowRays, fifteenBunnies, fifteenBunnies);
BENCHMARK_CAPTURE(Layers, fifteenBunnies, fifteenBunnies);
BENCHMARK_CAPTURE(ScatteredRays, fifteenBunnies, fifteenBunnies);

}  // namespace
}  // namespace zel::bench
