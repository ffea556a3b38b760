/* Ray-traces a generated scene into render.png: smooth normals, soft shadows, one mirror bounce, and
 * sky light through spherical harmonics. */
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <zelrt.h>

#include "mesh.h"
#include "support.h"

/* C, unlike C++, does not add the inner const by itself. */
#define INPUT(planes) ((const float* const*)(planes))

enum { kWidth = 768, kHeight = 384, kPasses = 16 };
enum { kSide = 16, kRays = kSide * kSide }; /* A multiple of 4 each way, for the four-wide path. */
enum { kSkyOrder = 2, kSkyTerms = (kSkyOrder + 1) * (kSkyOrder + 1) };

static const ImageSize kBlock = {kSide, kSide};
static const float kEye[3] = {0, -8.5f, 3.2f};
static const float kSun[3] = {-7, -6, 10}, kSunColour[3] = {1.5f, 1.3f, 1.0f};
static const float kFar = 1000, kJustShort = 0.9995f, kGoldenAngle = 2.39996323f;

static const struct {
  float colour[3], mirror;
} kMaterials[] = {[kFloor] = {{0.50f, 0.49f, 0.47f}, 0.06f},
                  [kKnot] = {{0.62f, 0.035f, 0.015f}, 0.05f},
                  [kMirror] = {{0.03f, 0.03f, 0.03f}, 0.85f},
                  [kTeal] = {{0.01f, 0.24f, 0.30f}, 0.06f},
                  [kGold] = {{0.80f, 0.42f, 0.02f}, 0.10f}};

typedef struct Scene {
  Mesh* mesh;
  BoundBox box;
  TriangleAccel* accel;
  KDTreeNode* tree;
  TraceContext context;
  SHState* harmonics;
  float skyLight[3][kSkyTerms]; /* What a white surface sends back of the sky, by its normal. */
} Scene;

/* One block of rays. Every member is a multiple of 16 bytes long, so all are aligned if the first is. */
typedef struct Rays {
  float direction[3][kRays], distance[kRays], uv[2][kRays];
  int32_t triangle[kRays]; /* Negative for a miss, so it serves as the mask too. */
  float hit[3][kRays], normal[3][kRays], facing[kRays];
  float fromSun[3][kRays], sunCosine[kRays], sunDistance[kRays];
  int32_t lit[kRays], occluder[kRays];
  float colour[3][kRays];
} Rays;

#define PLANES(v) ((float* const[]){(v)[0], (v)[1], (v)[2]})
#define UV_PLANES(v) ((float* const[]){(v)[0], (v)[1]})

/* The sky's colour in a direction whose unit vector has this z. */
static float sky(int channel, float z) {
  static const float zenith[3] = {0.16f, 0.34f, 0.85f}, horizon[3] = {0.72f, 0.84f, 1.05f};
  static const float ground[3] = {0.45f, 0.42f, 0.38f};
  const float blend = 1 - expf(-3 * fabsf(z));
  return horizon[channel] + blend * ((z > 0 ? zenith : ground)[channel] - horizon[channel]);
}

static void projectSky(Scene* scene) {
  enum { kSamples = 1024 };
  float x[kSamples], y[kSamples], z[kSamples], rgb[kSamples][3];
  for (int i = 0; i < kSamples; ++i) {
    z[i] = 1 - (2.0f * i + 1) / kSamples;
    x[i] = sqrtf(1 - z[i] * z[i]) * cosf(kGoldenAngle * i);
    y[i] = sqrtf(1 - z[i] * z[i]) * sinf(kGoldenAngle * i);
    for (int c = 0; c < 3; ++c) rgb[i][c] = sky(c, z[i]) * 4 * PI / kSamples;
  }

  int32_t size;
  CHECK(zelrSHGetSize_32f(kSkyOrder, SHRecurr, &size));
  scene->harmonics = allocate(size, 1);
  CHECK(zelrSHInit_32f(scene->harmonics, kSkyOrder, SHRecurr));
  CHECK(
      zelrSHTFwd_32f_C3P3I(x, y, z, rgb[0], kSamples, PLANES(scene->skyLight), kSkyOrder, scene->harmonics));

  /* Averaging over the hemisphere of a matte surface only scales each order. */
  static const float cosineLobe[kSkyOrder + 1] = {1, 2.0f / 3, 1.0f / 4};
  for (int l = 0; l <= kSkyOrder; ++l) {
    for (int m = -l; m <= l; ++m) {
      for (int c = 0; c < 3; ++c) scene->skyLight[c][l * l + l + m] *= cosineLobe[l];
    }
  }
}

static void prepareForTracing(Scene* scene) {
  const Mesh* mesh = scene->mesh;
  const float* vertices = (const float*)mesh->vertices;
  const int32_t* triangles = (const int32_t*)mesh->triangles;
  const KDTreeBuildParamsPSAH params = {KDTreeTagPSAH, .maxDepth = 30, .quality = 1, .memoryLimitMB = 256};
  int32_t treeSize;

  scene->accel = allocate(mesh->triangleCount, sizeof(TriangleAccel));
  CHECK(zelrSetBoundBox_32f(vertices, mesh->vertexCount, &scene->box));
  CHECK(zelrTriangleAccelInit(scene->accel, vertices, triangles, mesh->triangleCount));
  CHECK(zelrKDTreeBuildAlloc(&scene->tree, vertices, triangles, mesh->vertexCount, mesh->triangleCount,
                             &treeSize, &params));
  scene->context = (TraceContext){&scene->box, scene->accel, scene->tree};
}

/* Fills `colour` with the light that falls on each hit point. */
static void illuminate(const Scene* scene, const float sun[3], Rays* r) {
  float* const* normal = PLANES(r->normal);
  CHECK(zelrSurfSmoothNormal_32f((const float*)scene->mesh->normals, (const int32_t*)scene->mesh->triangles,
                                 r->triangle, INPUT(UV_PLANES(r->uv)), normal, kRays, 4));
  CHECK(zelrDotChangeNorm_32f_IM(INPUT(PLANES(r->direction)), r->triangle, normal, r->facing, kRays));
  CHECK(zelrSHTInv_32f_P3((const float* const[]){scene->skyLight[0], scene->skyLight[1], scene->skyLight[2]},
                          kSkyOrder, normal[0], normal[1], normal[2], PLANES(r->colour), kRays,
                          scene->harmonics));

  /* Both calls switch off the rays that the sun does not reach, so they get a mask of their own. */
  memcpy(r->lit, r->triangle, sizeof r->lit);
  CHECK(zelrCastShadowSO_32f(sun, r->facing, INPUT(normal), INPUT(PLANES(r->hit)), r->lit, r->sunCosine,
                             PLANES(r->fromSun), kRays));
  CHECK(zelrIntersectAnySO_32f(sun, INPUT(PLANES(r->fromSun)), r->occluder, r->lit, kBlock, &scene->context));

  CHECK(zelrDistAttenuationSO_32f_M(sun, INPUT(PLANES(r->hit)), r->lit, r->sunDistance, kRays));
  CHECK(zelrDiv_32f_C1IM(r->sunDistance, r->lit, r->sunCosine, kRays));
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < kRays; ++i)
      r->colour[c][i] = 0.5f * r->colour[c][i] + kSunColour[c] * r->sunCosine[i];
  }
}

static Material materialOf(const Scene* scene, int32_t triangle) {
  return (Material)scene->mesh->triangles[triangle][3];
}

/* How much of the sky lies over what a ray sees: all for a miss, and more and more on the distant floor. */
static float haze(const Rays* r, int i) {
  if (r->triangle[i] < 0) return 1;
  const float squared = r->hit[0][i] * r->hit[0][i] + r->hit[1][i] * r->hit[1][i];
  return 1 - expf(-squared / 300);
}

/* The glare round the sun, for a ray that hits nothing. In reflections it makes the highlights. */
static float glare(const Rays* r, int i) {
  if (r->triangle[i] >= 0) return 0;
  const float x = r->direction[0][i], y = r->direction[1][i], z = r->direction[2][i];
  const float lengths = hypotf(hypotf(x, y), z) * hypotf(hypotf(kSun[0], kSun[1]), kSun[2]);
  return lengths > 0 ? 25 * expf(70 * ((x * kSun[0] + y * kSun[1] + z * kSun[2]) / lengths - 1)) : 0;
}

/* Fills `colour` with what each ray sees, apart from reflections. */
static void shade(const Scene* scene, const float sun[3], Rays* r) {
  illuminate(scene, sun, r);
  for (int i = 0; i < kRays; ++i) {
    const Material material = r->triangle[i] < 0 ? kFloor : materialOf(scene, r->triangle[i]);
    const int darkTile = material == kFloor && (lrintf(r->hit[0][i]) + lrintf(r->hit[1][i])) % 2;
    const float x = r->direction[0][i], y = r->direction[1][i], z = r->direction[2][i];
    const float up = z > 0 ? z / sqrtf(x * x + y * y + z * z) : 0, skyShare = haze(r, i),
                sunGlare = glare(r, i);
    for (int c = 0; c < 3; ++c) {
      const float surface = r->colour[c][i] * kMaterials[material].colour[c] * (darkTile ? 0.45f : 1);
      r->colour[c][i] = surface + skyShare * (sky(c, up) - surface) + kSunColour[c] * sunGlare;
    }
  }
}

static void traceFromEye(const Scene* scene, Rays* r) {
  for (int i = 0; i < kRays; ++i) r->distance[i] = kFar; /* On the way in, it limits the search. */
  CHECK(zelrIntersectEyeSO_32f(kEye, INPUT(PLANES(r->direction)), r->distance, UV_PLANES(r->uv), r->triangle,
                               &scene->context, kBlock));
  CHECK(zelrHitPoint3DEpsS0_32f_M(kEye, INPUT(PLANES(r->direction)), r->distance, r->triangle, PLANES(r->hit),
                                  kRays, kJustShort));
}

static void traceReflections(const Scene* scene, Rays* from, Rays* r) {
  const float* const* origin = INPUT(PLANES(from->hit));
  CHECK(zelrCastReflectionRay_32f(INPUT(PLANES(from->direction)), from->triangle, INPUT(PLANES(from->normal)),
                                  PLANES(r->direction), kRays));
  for (int i = 0; i < kRays; ++i) r->distance[i] = from->triangle[i] < 0 ? 0 : kFar;
  CHECK(zelrIntersectMO_32f(origin, INPUT(PLANES(r->direction)), r->distance, UV_PLANES(r->uv), r->triangle,
                            &scene->context, kBlock));
  CHECK(zelrHitPoint3DEpsM0_32f_M(origin, INPUT(PLANES(r->direction)), r->distance, r->triangle,
                                  PLANES(r->hit), kRays, kJustShort));
}

/* Each pass takes another point in the pixel and another point on the sun's disc. */
static void renderBlock(const Scene* scene, int pass, int blockX, int blockY, Rays rays[2], float* image) {
  const float pixel = 1.0f / kWidth, tilt = 0.22f;
  const float forward[3] = {0, cosf(tilt), -sinf(tilt)};
  const float right[3] = {pixel, 0, 0}, down[3] = {0, -pixel * sinf(tilt), -pixel * cosf(tilt)};
  const float column = (pass + 0.5f) / kPasses - kWidth / 2, row = fmodf(0.618f * pass, 1) - kHeight / 2;
  const float spread = 0.6f * sqrtf((pass + 0.5f) / kPasses), turn = kGoldenAngle * pass;
  const float sun[3] = {kSun[0] + spread * cosf(turn), kSun[1] + spread * sinf(turn), kSun[2]};
  float corner[3];
  for (int k = 0; k < 3; ++k) corner[k] = forward[k] + column * right[k] + row * down[k];

  Rays *seen = &rays[0], *mirrored = &rays[1];
  CHECK(zelrCastEye_32f(corner, right, down, blockX, blockY, kSide, kSide, PLANES(seen->direction), kSide,
                        kSide));
  traceFromEye(scene, seen);
  shade(scene, sun, seen);
  traceReflections(scene, seen, mirrored);
  shade(scene, sun, mirrored);

  for (int i = 0; i < kRays; ++i) {
    float* rgb = image + 3 * ((blockY * kSide + i / kSide) * kWidth + blockX * kSide + i % kSide);
    const int32_t triangle = seen->triangle[i];
    const float mirror =
        triangle < 0 ? 0 : kMaterials[materialOf(scene, triangle)].mirror * (1 - haze(seen, i));
    for (int c = 0; c < 3; ++c) {
      rgb[c] += (seen->colour[c][i] + (mirror > 0 ? mirror * mirrored->colour[c][i] : 0)) / kPasses;
    }
  }
}

int main(void) {
  Scene scene = {.mesh = generateMesh()};
  prepareForTracing(&scene);
  projectSky(&scene);

  Rays* rays = allocate(2, sizeof *rays);
  float* image = allocate(3 * kWidth * kHeight, sizeof *image);
  for (int blockY = 0; blockY < kHeight / kSide; ++blockY) {
    for (int blockX = 0; blockX < kWidth / kSide; ++blockX) {
      for (int pass = 0; pass < kPasses; ++pass) renderBlock(&scene, pass, blockX, blockY, rays, image);
    }
  }
  /* Compress the highlights, and apply the display's gamma. */
  for (int i = 0; i < 3 * kWidth * kHeight; ++i) image[i] = powf(tanhf(image[i]), 1 / 2.2f);
  writePng("render.png", image, kWidth, kHeight);

  free(image);
  free(rays);
  free(scene.harmonics);
  zelrKDTreeFree(scene.tree);
  free(scene.accel);
  free(scene.mesh);
  return 0;
}
