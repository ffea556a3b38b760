/**
 * zelRT: ray tracing against triangle meshes, spherical harmonics, and filtering, resizing,
 * remapping and warping of volumes. Plain C (C99 or later, or C++) for x86 processors with SSE4.1.
 *
 * These hold for every function unless its own description says otherwise.
 *
 * Statuses   Arguments are checked before anything is written, in the order in which the statuses
 *            are listed; the first check that fails decides. Nothing is printed or logged.
 * Ownership  The caller owns every array, record and work buffer, and the library keeps no pointer
 *            to them after a call. Arrays must be as large as their sizes say, and outputs must not
 *            overlap inputs.
 * Alignment  An array needs the alignment of its element type, and no more.
 * Steps      A step is the distance in bytes from one row (or plane) to the next, and a multiple of
 *            the element size.
 * Threads    There is no global state and nothing to initialise. Calls may run at the same time as
 *            long as they share no output or work buffer. A function runs on the calling thread
 *            unless it is marked "threaded"; those open an OpenMP team whose size is fixed when the
 *            library is loaded (OMP_NUM_THREADS sets it). Results do not depend on that size.
 * Numbers    The floating-point environment must be the default one, and is left as it is.
 *
 * Names end in the element type (8u, 16u, 16s, 32f) and a layout:
 *   C1, C3   one value, or three interleaved values, per element
 *   P3       an array of three pointers to separate planes
 *   V        a volume in one block: a pointer to voxel (0, 0, 0), a row step and a plane step
 *   PV       a volume as an array of plane pointers, with one row step
 *   I        updates an array in place
 *   M        takes a RayMask
 *   SO, S0   all rays share one origin; MO, M0: each ray has its own
 */
#ifndef ZELRT_H
#define ZELRT_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZELRT_API __attribute__((visibility("default")))
#else
#define ZELRT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Statuses and shared records ========================================================== */

/** 0 is success, a negative value an error after which nothing was written, a positive one a warning. */
typedef int32_t StatusCode;

enum {
  StatusOk = 0,

  StatusInternalMismatch = -2,   /**< A consistency check of the KD-tree build failed. */
  StatusMemoryShort = -4,        /**< The memory limit is too low for the scene, or an allocation failed. */
  StatusUnknownBuildTag = -5,    /**< The KD-tree build parameters carry neither of the two tags. */
  StatusBadSize = -6,            /**< A size, count, extent or region is invalid. */
  StatusBadOrder = -7,           /**< A spherical-harmonics order or method is out of range. */
  StatusNullPointer = -8,        /**< A required pointer is null. */
  StatusBudgetExhausted = -9,    /**< The KD-tree build spent its memory budget. */
  StatusBadBuildParameter = -11, /**< The KD-tree's depth or quality is out of range. */
  StatusBadStep = -14,           /**< A row step is zero or negative where it must be positive. */
  StatusBadInterpolation = -22,  /**< The operation does not support the interpolation code. */
  StatusBadFactor = -23,         /**< A resize factor or shift is invalid. */
  StatusBadChannels = -53,       /**< The channel count is not 1. */
  StatusSingularMatrix = -56,    /**< The affine matrix has no usable inverse. */
  StatusRegionTooSmall = -57,    /**< A one-plane warp's source region is under 2 voxels wide or high. */
  StatusBadQuadrangle = -58,     /**< A quadrangle is degenerate or not convex. */

  StatusEmptyResult = 1,     /**< The destination box of a resize is empty; nothing was written. */
  StatusDivideByZero = 6,    /**< A divisor was zero; every result was still written. */
  StatusQuadNotAffine = 28,  /**< Two quadrangles do not fit one affine map; the warp was still done. */
  StatusNoImageOverlap = 29, /**< The source region starts outside a one-plane source; nothing was written. */
  StatusNoQuadOverlap = 30,  /**< A one-plane warp misses the destination region; nothing was written. */
  StatusNoVolumeOverlap = 40 /**< The source region starts outside the source; nothing was written. */
};

/** Codes for the `interpolation` argument. */
enum {
  InterNearest = 1,    /**< The nearest voxel. */
  InterLinear = 2,     /**< Linear along each axis. */
  InterCubic = 4,      /**< The cubic through four voxels (Lagrange weights). */
  InterBSpline = 5,    /**< The B,C cubic with B = 1, C = 0. It smooths, even at whole coordinates. */
  InterCatmullRom = 6, /**< The B,C cubic with B = 0, C = 1/2. */
  InterCubicBC = 7     /**< The B,C cubic with B = 1/2, C = 3/10. It smooths a little. */
};

/** The extent of an image, of one plane of a volume, or of a block of rays. */
typedef struct ImageSize {
  int32_t width, height;
} ImageSize;

/** The extent of a volume or of a filter kernel, in voxels along x, y and z. Each is 1 or more. */
typedef struct VolumeSize {
  int32_t width, height, depth;
} VolumeSize;

/** The position of a voxel. */
typedef struct VolumePoint {
  int32_t x, y, z;
} VolumePoint;

/** A box of voxels: its first voxel (each coordinate 0 or more) and its extent (each 1 or more). */
typedef struct Cuboid {
  int32_t x, y, z;
  int32_t width, height, depth;
} Cuboid;

/* ==== Version ============================================================================== */

typedef struct VersionRecord {
  int32_t versionMajor;
  int32_t versionMinor;
  int32_t versionUpdate;
  int32_t revision;
  char cpuTag[4];              /**< The processor variant, "m6". */
  const char* libraryName;     /**< Ends in "+" on a processor with SSE4.2. */
  const char* versionString;   /**< Such as "1.0.0 (r1)". */
  const char* buildDateString; /**< Such as "Jan 5 2027". */
} VersionRecord;

/** The library's version. Never null; the record and its texts are constant while the library is loaded. */
ZELRT_API const VersionRecord* zelrGetLibVersion(void);

/* ==== Ray tracing: scenes and trees ======================================================== */

/* ==== Ray tracing: intersection ============================================================ */

/* ==== Ray tracing: ray generation and shading ============================================== */

/* ==== Spherical harmonics ================================================================== */

/* ==== Volume filter ======================================================================== */

/* ==== Volume resize ======================================================================== */

/* ==== Volume remap and affine warp ========================================================= */

#ifdef __cplusplus
}
#endif

#endif /* ZELRT_H */
