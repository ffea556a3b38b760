/* The worked examples of docs/guide.md, a function for each section. Fails if a number there is wrong. */
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <zelrt.h>

#include "support.h"

/* Ends the program unless the floats at `values` begin with the listed ones. */
#define EXPECT(values, ...) \
  expect(values, (const float[]){__VA_ARGS__}, sizeof((const float[]){__VA_ARGS__}) / sizeof(float), __LINE__)
/* Goes through float, which is exact for the small integers compared here. */
#define EXPECT_INT(value, expected) EXPECT((const float[]){(float)(value)}, expected)

/* Compares as many values as are listed, so an example may leave out the tail. */
static void expect(const float* values, const float* expected, size_t count, int line) {
  for (size_t i = 0; i < count; ++i) {
    /* Phrased as "close enough, go on" so that a NaN, for which the comparison is false, ends in
       the failure below. */
    if (fabsf(values[i] - expected[i]) < 1e-3f) continue;
    fprintf(stderr, "%s:%d: value %zu is %g, not %g\n", __FILE__, line, i, values[i], expected[i]);
    exit(EXIT_FAILURE);
  }
}

/* ---- Volumes. A step of 0 repeats one row along y, so each example is about x alone. ---- */

enum { kRow = 8, kUntouched = -1 };
/* An array in a struct can be returned by value, which lets the helpers below hand back whole
   rows. */
typedef struct Row {
  float at[kRow];
} Row;

static const float kRamp[4] = {0, 10, 20, 30};
/* Marks the voxels that a call leaves alone. The ramp runs from 0 to 30, so no interpolated value
   can be mistaken for -1. */
static const Row kBackground = {{-1, -1, -1, -1, -1, -1, -1, -1}};

static Cuboid columns(int32_t first, int32_t count) { return (Cuboid){first, 0, 0, count, 1, 1}; }

/* The size depends on both regions and the method, so they must be those of the resize that
   follows. The caller frees the buffer. */
static uint8_t* newResizeBuffer(Cuboid srcRegion, Cuboid dstRegion, int32_t interpolation) {
  int32_t size;
  CHECK(zelrResizeGetBufSize(srcRegion, dstRegion, 1, interpolation, &size));
  return allocate(size, 1);
}

static Row resize(const float src[4], Cuboid srcRegion, Cuboid dstRegion, double factor, double shift) {
  Row dst = kBackground;
  uint8_t* buffer = newResizeBuffer(srcRegion, dstRegion, InterLinear);
  CHECK(zelrResize_32f_C1V(src, (VolumeSize){4, 1, 1}, 0, 0, srcRegion, dst.at, 0, 0, dstRegion, factor, 1, 1,
                           shift, 0, 0, InterLinear, buffer));
  free(buffer);
  return dst;
}

/* Warps kRamp, repeated in `depth` planes, by x' = factor * x + shift. */
static Row warp(int32_t depth, double factor, double shift, int32_t interpolation) {
  /* Leaves y and z alone, so the result depends on x only. */
  const AffineCoeffs3D toDst = {{{factor, 0, 0, shift}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  Row dst = kBackground;
  /* Two plane pointers are listed, so `depth` may be 1 or 2. The steps of 0 put both destination
     rows into the same array, where they hold equal values. */
  CHECK(zelrWarpAffine_32f_C1PV((const float* const[]){kRamp, kRamp}, (VolumeSize){4, 2, depth}, 0,
                                (Cuboid){0, 0, 0, 4, 2, depth}, (float* const[]){dst.at}, 0,
                                (Cuboid){0, 0, 0, kRow, 2, 1}, &toDst, interpolation));
  return dst;
}

static void voxelCentres(void) {
  /* Resizing works from voxel centres: voxel 1 reads (1 + 0.5) / 2 - 0.5 = 0.25, hence 2.5. Voxel
     0 reads -0.25, which is still inside the region's edge and takes the border value 0. */
  const Row resized = resize(kRamp, columns(0, 4), columns(0, kRow), 2, 0);
  /* The warp maps the indices themselves: voxel 1 reads 0.5, hence 5, and voxel 7 reads 3.5, past
     the last voxel, so it is left alone. A shift of 0.5 gives the positions of the resize, but
     voxels 0 and 7, at -0.25 and 3.25, stay untouched. */
  const Row warped = warp(2, 2, 0, InterLinear), centred = warp(2, 2, 0.5, InterLinear);
  EXPECT(resized.at, 0, 2.5f, 7.5f, 12.5f, 17.5f, 22.5f, 27.5f, 30);
  EXPECT(warped.at, 0, 5, 10, 15, 20, 25, 30, kUntouched);
  EXPECT(centred.at, kUntouched, 2.5f, 7.5f, 12.5f, 17.5f, 22.5f, 27.5f, kUntouched);
}

static void directionOfTheMatrix(void) {
  /* The matrix leads from source to destination: source voxel 0 arrives at voxel 1. */
  const Row warped = warp(2, 1, 1, InterLinear);
  EXPECT(warped.at, kUntouched, 0, 10, 20, 30);

  /* A map works the other way and holds the source position for each destination voxel. The first
     reads voxel 1 and gets 10; the last two ask for 4 and 5, past the end of the ramp. */
  const float xPlusOne[5] = {1, 2, 3, 4, 5}, zeros[5] = {0};
  /* The call takes a list of planes for each map; with a single plane, the address of one pointer
     is such a list. */
  const float *xMap = xPlusOne, *zeroMap = zeros;
  Row dst = kBackground;
  CHECK(zelrRemap_32f_C1PV((const float* const[]){kRamp, kRamp}, (VolumeSize){4, 2, 2}, 0,
                           (Cuboid){0, 0, 0, 4, 2, 2}, &xMap, &zeroMap, &zeroMap, 0, (float* const[]){dst.at},
                           0, (VolumeSize){5, 1, 1}, InterLinear));
  EXPECT(dst.at, 10, 20, 30, kUntouched, kUntouched);
}

static void bordersAndRegions(void) {
  /* The source region decides which voxels are written, not which are read: voxel 2 reads 0.75 and
     gets 7.5, a blend with voxel 0 outside the region. */
  const Row fromPart = resize(kRamp, columns(1, 2), columns(0, kRow), 2, 0);
  /* The destination pointer stays at voxel 0 of the row, so the results land at indices 4 to 7
     with the values of a full resize. */
  const Row intoPart = resize(kRamp, columns(0, 4), columns(4, 4), 2, 0);
  const Row moved = resize(kRamp, columns(1, 2), columns(0, kRow), 2, -2);
  EXPECT(fromPart.at, kUntouched, kUntouched, 7.5f, 12.5f, 17.5f, 22.5f, kUntouched, kUntouched);
  EXPECT(intoPart.at, kUntouched, kUntouched, kUntouched, kUntouched, 17.5f, 22.5f, 27.5f, 30);
  EXPECT(moved.at, 7.5f, 12.5f, 17.5f, 22.5f, kUntouched, kUntouched, kUntouched, kUntouched);

  /* Voxel 0 reads 0.5 / 0.25 - 0.5 = 1.5, between the two zeros. Linear shrinking doesn't average,
     so the 90s have no effect. Voxel 1 would read 5.5 and is left alone. */
  const Row shrunk = resize((const float[]){90, 0, 0, 90}, columns(0, 4), columns(0, kRow), 0.25, 0);
  EXPECT(shrunk.at, 0, kUntouched);
}

static void rounding(void) {
  const uint16_t src[2] = {100, 101};
  const Cuboid srcRegion = {0, 0, 0, 2, 2, 2}, dstRegion = {0, 0, 0, 4, 4, 1};
  uint16_t dst[4][4];
  uint8_t* buffer = newResizeBuffer(srcRegion, dstRegion, InterLinear);
  CHECK(zelrResize_16u_C1V(src, (VolumeSize){2, 2, 2}, 0, 0, srcRegion, dst[0], sizeof dst[0], 0, dstRegion,
                           2, 2, 1, 0, 0, 0, InterLinear, buffer));
  free(buffer);
  /* Column 2 reads x = 0.75, exactly 100.75 in all four rows. The outer rows, which take a border
     row, give 101, while the inner ones, which blend two source rows, give 100. */
  const float column[4] = {dst[0][2], dst[1][2], dst[2][2], dst[3][2]};
  EXPECT(column, 101, 100, 100, 101);

  /* Ties depend on the depth. In two planes they go to the even voxel, so 0.5 reads voxel 0 and
     2.5 reads voxel 2; in a single plane they go up, to voxels 1 and 3. */
  const Row volume = warp(2, 2, 0, InterNearest), image = warp(1, 2, 0, InterNearest);
  EXPECT(volume.at, 0, 0, 10, 20, 20, 20, 30);
  EXPECT(image.at, 0, 10, 10, 20, 20, 30, 30);
}

/* Filters a spike by the taps 1, 2, 3. Two voxels of margin on each side serve any anchor among them. */
static Row filterSpike(int32_t anchor, int32_t divisor) {
  /* `src` points past the left margin, so the spike is voxel 2 of the five. Anchor 0 reads back to
     src[-2], and anchor 2 reads ahead to src[6]. */
  const int16_t padded[2 + 5 + 2] = {0, 0, 0, 0, 5, 0, 0, 0, 0}, *src = padded + 2;
  const int32_t taps[3] = {1, 2, 3};
  const VolumeSize dstSize = {5, 1, 1}, kernelSize = {3, 1, 1};
  int16_t dst[5];
  int32_t size;
  CHECK(zelrFilterGetBufSize(dstSize, kernelSize, 1, &size));
  uint8_t* buffer = allocate(size, 1);
  CHECK(zelrFilter_16s_C1PV(&src, 0, (int16_t* const[]){dst}, 0, dstSize, taps, kernelSize,
                            (VolumePoint){anchor, 0, 0}, divisor, buffer));
  free(buffer);
  /* The three elements not listed become 0, not kUntouched. */
  return (Row){{dst[0], dst[1], dst[2], dst[3], dst[4]}};
}

/* 2^31 - 1 is taken as 2^31 in single precision, so 2^30 over it is the tie 0.5, which goes to 0. */
static void divisorInSinglePrecision(void) {
  const int16_t voxel = INT16_MIN, *src = &voxel;
  /* The product with the voxel is 2^30, which single precision holds exactly. Over the exact
     divisor it would lie just above 0.5 and round to 1. */
  const int32_t tap = INT16_MIN;
  const VolumeSize one = {1, 1, 1};
  int16_t dst = kUntouched;
  int32_t size;
  CHECK(zelrFilterGetBufSize(one, one, 1, &size));
  uint8_t* buffer = allocate(size, 1);
  CHECK(zelrFilter_16s_C1PV(&src, 0, (int16_t* const[]){&dst}, 0, one, &tap, one, (VolumePoint){0, 0, 0},
                            INT32_MAX, buffer));
  free(buffer);
  EXPECT_INT(dst, 0);
}

static void anchorAndMargins(void) {
  /* Voxel x sums taps[k] * src[x + anchor - k], so anchor 1 spreads the spike over voxels 1 to 3
     and anchor 0 over 2 to 4. Halving gives 2.5 and 7.5, which go to the even 2 and 8. */
  const Row centred = filterSpike(1, 1), causal = filterSpike(0, 1), halved = filterSpike(1, 2);
  EXPECT(centred.at, 0, 5, 10, 15, 0);
  EXPECT(causal.at, 0, 0, 5, 10, 15);
  EXPECT(halved.at, 0, 2, 5, 8, 0);
}

/* ---- Rays ---- */

/* Traces one ray straight down from above the triangle, and returns what it hits. */
static int32_t traceDown(const TraceContext* scene, float speed, float* distance) {
  /* `speed` is the length of the direction, and distances are counted in such lengths: from z = 4
     to the triangle at z = 0 takes 2 at speed 2, but 4 at speed 1. */
  const float eye[3] = {0.25f, 0.25f, 4}, zero = 0, z = -speed;
  float u, v;
  int32_t hit;
  CHECK(zelrIntersectEyeSO_32f(eye, (const float* const[]){&zero, &zero, &z}, distance,
                               (float* const[]){&u, &v}, &hit, scene, (ImageSize){1, 1}));
  return hit;
}

static void orderOfCalls(void) {
  const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int32_t triangle[] = {0, 1, 2, 0};
  KDTreeBuildParamsPSAH params = {KDTreeTagPSAH, .maxDepth = 30, .quality = 1, .memoryLimitMB = 32};
  BoundBox box;
  TriangleAccel accel;
  KDTreeNode* tree = NULL;
  int32_t size = -1;
  CHECK(zelrSetBoundBox_32f(vertices, 3, &box));
  CHECK(zelrTriangleAccelInit(&accel, vertices, triangle, 1));
  /* Even one triangle needs a sufficient memory limit: 32 and 64 are refused with different
     statuses, and 256 passes. */
  EXPECT_INT(zelrKDTreeBuildAlloc(&tree, vertices, triangle, 3, 1, &size, &params), StatusMemoryShort);
  params.memoryLimitMB = 64;
  EXPECT_INT(zelrKDTreeBuildAlloc(&tree, vertices, triangle, 3, 1, &size, &params), StatusBudgetExhausted);
  EXPECT_INT(tree == NULL && size == -1, 1); /* a failed build leaves both alone */
  params.memoryLimitMB = 256;
  CHECK(zelrKDTreeBuildAlloc(&tree, vertices, triangle, 3, 1, &size, &params));
  /* Holds pointers to the box, the triangle data and the tree, so these must outlive the traces. */
  const TraceContext scene = {&box, &accel, tree};

  float distance = FLT_MAX;
  EXPECT_INT(traceDown(&scene, 2, &distance), 0);
  EXPECT(&distance, 2);
  /* `distance` still holds 2 from the first trace and limits this one, whose hit would be at 4, so
     it reports a miss with -1. Resetting it to FLT_MAX brings the hit back. */
  EXPECT_INT(traceDown(&scene, 1, &distance), -1);
  distance = FLT_MAX;
  EXPECT_INT(traceDown(&scene, 1, &distance), 0);
  EXPECT(&distance, 4);
  zelrKDTreeFree(tree);
}

/* ---- Spherical harmonics ---- */

static void harmonics(void) {
  int32_t size;
  CHECK(zelrSHGetSize_32f(1, SHRecurr, &size));
  SHState* state = allocate(size, 1);
  CHECK(zelrSHInit_32f(state, 1, SHRecurr));

  const float x[6] = {1, 0, 0, -1, 0, 0}, y[6] = {0, 1, 0, 0, -1, 0}, z[6] = {0, 0, 1, 0, 0, -1}, two = 2;
  float basis[3][4];
  /* Writes 3 directions of 4 values in a row, which fill the three rows of `basis`. The values of
     order 1 follow -y, z and -x. */
  CHECK(zelrSH_32f(x, y, z, 3, basis[0], 1, state));
  EXPECT(basis[0], 0.2821f, 0, 0, -0.4886f);
  EXPECT(basis[1], 0.2821f, -0.4886f, 0, 0);
  EXPECT(basis[2], 0.2821f, 0, 0.4886f, 0);
  /* Order 1 is linear in the direction, so doubling x doubles -0.4886 to -0.9772. */
  CHECK(zelrSH_32f(&two, y, z, 1, basis[0], 1, state));
  EXPECT(basis[0], 0.2821f, 0, 0, -0.9772f);

  /* Beyond order 1 a longer direction is not the unit one scaled: x^2 + y^2 + z^2 is taken as 1. */
  float band[5];
  CHECK(zelrSHBand_32f(y, y, &z[2], 1, band, 2));
  EXPECT(&band[2], 0.6308f);
  /* The middle value follows 3z^2 - 1. It is 2 at z = 1 and 11 at z = 2, so 0.6308 grows 5.5 times
     to 3.4693, not 4 times as scaling would have it. */
  CHECK(zelrSHBand_32f(y, y, &two, 1, band, 2));
  EXPECT(&band[2], 3.4693f);

  float samples[6], coefficients[4] = {0}, restored[6];
  /* Samples the function 1 + x, weighted by 4 * PI / 6, the share of the sphere that belongs to
     each of the six directions. */
  for (int i = 0; i < 6; ++i) samples[i] = (1 + x[i]) * 4 * PI / 6;
  /* The weighted samples add up to 4 * PI, and times 0.2821 that is 3.545. For x only the sample 2
     at x = 1 counts, which gives -0.4886 * 2 * 4 * PI / 6 = -2.047. */
  CHECK(zelrSHTFwd_32f_C1I(x, y, z, samples, 6, coefficients, 1, state));
  EXPECT(coefficients, 3.545f, 0, 0, -2.047f);
  CHECK(zelrSHTInv_32f_C1(coefficients, 1, x, y, z, restored, 6, state));
  /* Order 1 can represent 1 + x completely, so the inverse gives back the function without the
     weights. */
  EXPECT(restored, 2, 1, 1, 0, 1, 1);
  free(state);
}

int main(void) {
  voxelCentres();
  directionOfTheMatrix();
  bordersAndRegions();
  rounding();
  divisorInSinglePrecision();
  anchorAndMargins();
  orderOfCalls();
  harmonics();
  /* Reached only if no comparison failed, since `expect` ends the program at the first wrong
     number. */
  puts("The numbers in the guide are right.");
  return 0;
}
