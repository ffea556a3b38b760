/// Runs the four queries on a list of rays, on either path, with every plane against a faulting page.
#pragma once

#include <cfloat>
#include <ostream>

#include "support/guarded.h"
#include "support/meshes.h"

namespace zel::test {

enum class Path { SingleRays, Packets };
inline constexpr Path kBothPaths[] = {Path::SingleRays, Path::Packets};

inline std::ostream& operator<<(std::ostream& out, Path path) {
  return out << (path == Path::Packets ? "packets" : "single rays");
}

/// What the outputs hold before a query.
inline constexpr int kUntouched = 77;

struct TestRay {
  Vertex origin, direction;
  // Goes into the first layer of the distance plane before a query; occlusion() reads `mask`
  // instead.
  float bound = FLT_MAX;
  RayMask mask = 0;
};

/// Layer after layer.
struct Hits {
  // With 16 rays, ray 3 of layer 2 is at index 35 in each of the four planes.
  std::vector<float> distance, u, v;
  std::vector<int32_t> triangle;
};

struct Occlusion {
  std::vector<int32_t> occluder;
  std::vector<RayMask> mask;
};

/// The queries with a shared origin take the first ray's.
class Tracer {
 public:
  /// The rays fill whole tiles in rows of `width`.
  Tracer(const TraceContext* scene, const std::vector<TestRay>& rays, Path path, int32_t width = 4)
      : scene_(scene), rays_(rays) {
    const auto count = static_cast<int32_t>(rays.size());
    // The shape of the image tells the paths apart: 32 rays with a width of 8 go in as 8 by 4 for
    // packets and as 32 by 1 for single rays. A count that `width` does not divide would lose its
    // last rays in the division.
    size = path == Path::Packets ? ImageSize{width, count / width} : ImageSize{count, 1};
    for (int axis = 0; axis < 3; ++axis) {
      // These pointers are kept while `planes_` goes on growing, so moving a GuardedArray must
      // leave its memory where it is.
      float* const origins = planes_.emplace_back(count).data();
      float* const directions = planes_.emplace_back(count).data();
      for (int i = 0; i < count; ++i)
        origins[i] = rays[i].origin[axis], directions[i] = rays[i].direction[axis];
      origins_[axis] = origins, directions_[axis] = directions;
    }
  }

  Hits ownOrigins() const {
    return hits(1, [&](float* distance, float** uv, int32_t* triangle) {
      zelrIntersectMO_32f(origins_, directions_, distance, uv, triangle, scene_, size);
    });
  }

  Hits eye() const {
    return hits(1, [&](float* distance, float** uv, int32_t* triangle) {
      zelrIntersectEyeSO_32f(rays_[0].origin.data(), directions_, distance, uv, triangle, scene_, size);
    });
  }

  Hits layers(int32_t count) const {
    // A count of zero still gets outputs of one layer, while the query is passed the zero itself.
    return hits(std::max(count, 1), [&](float* distance, float** uv, int32_t* triangle) {
      zelrIntersectMultipleSO_32f(rays_[0].origin.data(), directions_, distance, uv, triangle, size, count,
                                  scene_);
    });
  }

  Occlusion occlusion() const {
    GuardedArray<int32_t> occluder(std::vector<int32_t>(rays_.size(), kUntouched)), mask(rays_.size());
    for (size_t i = 0; i < rays_.size(); ++i) mask[i] = rays_[i].mask;
    TraceContext withoutBox = *scene_;
    // The query runs on a copy of the context without a box, so its result cannot depend on one.
    withoutBox.boundBox = nullptr;
    zelrIntersectAnySO_32f(rays_[0].origin.data(), directions_, occluder.data(), mask.data(), size,
                           &withoutBox);
    return {occluder.values(), mask.values()};
  }

  ImageSize size;

 private:
  template <class Query>
  Hits hits(size_t layerCount, const Query& query) const {
    const std::vector<float> untouched(rays_.size() * layerCount, kUntouched);
    GuardedArray<float> distance(untouched), u(untouched), v(untouched);
    GuardedArray<int32_t> triangle(std::vector<int32_t>(untouched.size(), kUntouched));
    // Only the first layer gets the bounds; later layers keep kUntouched until the query writes to
    // them.
    for (size_t i = 0; i < rays_.size(); ++i) distance[i] = rays_[i].bound;
    float* uv[] = {u.data(), v.data()};
    query(distance.data(), uv, triangle.data());
    return {distance.values(), u.values(), v.values(), triangle.values()};
  }

  const TraceContext* scene_;
  std::vector<TestRay> rays_;
  std::vector<GuardedArray<float>> planes_;
  // Point into `planes_`, one plane for each axis.
  const float* origins_[3];
  const float* directions_[3];
};

}  // namespace zel::test
