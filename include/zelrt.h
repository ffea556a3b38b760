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

/*
 * Along each axis, destination = source * factor + shift, where voxel i covers [i, i + 1) and has its
 * centre at i + 0.5. The destination box is the set of voxels whose centres fall inside the mapped
 * source region, its edges included.
 */

/**
 * The destination box of `srcRegion`, cut off below 0. It does not depend on `interpolation`.
 *
 * StatusNullPointer; StatusBadSize for an invalid region; StatusBadFactor for a factor of 0 or less;
 * StatusBadInterpolation; StatusEmptyResult when the box has no voxel, or a factor or shift is NaN;
 * StatusBadSize when the box ends beyond INT32_MAX. `*pDstRegion` is written only on StatusOk.
 */
ZELRT_API StatusCode zelrGetResizeCuboid(Cuboid srcRegion, Cuboid* pDstRegion, double xFactor, double yFactor,
                                         double zFactor, double xShift, double yShift, double zShift,
                                         int32_t interpolation);

/**
 * The bytes of work buffer that a resize into `dstRegion` needs, for all threads and any voxel type.
 * It depends only on the extents of `dstRegion`, the method and the thread count.
 *
 * StatusNullPointer; StatusBadSize for an invalid region; StatusBadChannels unless `nChannels` is 1;
 * StatusBadInterpolation; StatusBadSize when the size exceeds INT32_MAX (resize in several smaller
 * destination regions then). `*pSize` is written only on StatusOk.
 */
ZELRT_API StatusCode zelrResizeGetBufSize(Cuboid srcRegion, Cuboid dstRegion, int32_t nChannels,
                                          int32_t interpolation, int32_t* pSize);

/**
 * Resizes a volume: fills the part of the destination box that lies inside `dstRegion`, and writes
 * nothing else. Only zelrResize_32f_C1V is threaded, when that part is at least 16 voxels each way.
 *
 * pSrc, pDst     Voxel (0, 0, 0) or the plane array of the whole volume, not of the region. Steps may
 *                be negative. Neither they nor the entries of a plane array are checked.
 * srcRegion      Clipped to `srcSize`. It only bounds the box: interpolation reads voxels around it
 *                too, and repeats the edge of the volume, so a source of any size will do.
 * dstRegion      Must lie inside the destination. It only selects: to move the result, use the shifts.
 * shifts         In destination voxels.
 * interpolation  Any of the six codes. Nearest takes the lower voxel on a tie. Shrinking does not widen
 *                the kernels, so smooth the source first if it would alias.
 * pBuffer        Of the size that zelrResizeGetBufSize reports for `dstRegion` and `interpolation`, at
 *                any alignment. Nearest needs one too.
 *
 * Integer results saturate. Linear 8u is computed in fixed point and rounded. Linear 16u and cubic 8u
 * and 16u are computed in floats, and are TRUNCATED in the interior of a plane but rounded in its frame
 * (the rows and columns with a tap beyond the source's edge along x or y): 100.7 gives 100 inside and 101
 * in the frame, and a constant volume may come out lower by one. Resize floats where that matters.
 *
 * StatusNullPointer; StatusBadSize for an invalid size or region; StatusBadFactor for a factor of 0 or
 * less, or a factor or shift that is NaN; StatusBadInterpolation; StatusNoVolumeOverlap;
 * StatusEmptyResult; StatusBadSize when the box ends beyond INT32_MAX, or a threaded call needs a larger
 * buffer than zelrResizeGetBufSize can report.
 */
ZELRT_API StatusCode zelrResize_8u_C1V(const uint8_t* pSrc, VolumeSize srcSize, int32_t srcStep,
                                       int32_t srcPlaneStep, Cuboid srcRegion, uint8_t* pDst, int32_t dstStep,
                                       int32_t dstPlaneStep, Cuboid dstRegion, double xFactor, double yFactor,
                                       double zFactor, double xShift, double yShift, double zShift,
                                       int32_t interpolation, uint8_t* pBuffer);
ZELRT_API StatusCode zelrResize_16u_C1V(const uint16_t* pSrc, VolumeSize srcSize, int32_t srcStep,
                                        int32_t srcPlaneStep, Cuboid srcRegion, uint16_t* pDst,
                                        int32_t dstStep, int32_t dstPlaneStep, Cuboid dstRegion,
                                        double xFactor, double yFactor, double zFactor, double xShift,
                                        double yShift, double zShift, int32_t interpolation,
                                        uint8_t* pBuffer);
ZELRT_API StatusCode zelrResize_32f_C1V(const float* pSrc, VolumeSize srcSize, int32_t srcStep,
                                        int32_t srcPlaneStep, Cuboid srcRegion, float* pDst, int32_t dstStep,
                                        int32_t dstPlaneStep, Cuboid dstRegion, double xFactor,
                                        double yFactor, double zFactor, double xShift, double yShift,
                                        double zShift, int32_t interpolation, uint8_t* pBuffer);
ZELRT_API StatusCode zelrResize_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                        Cuboid srcRegion, uint8_t* const* pDst, int32_t dstStep,
                                        Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                        double xShift, double yShift, double zShift, int32_t interpolation,
                                        uint8_t* pBuffer);
ZELRT_API StatusCode zelrResize_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                         Cuboid srcRegion, uint16_t* const* pDst, int32_t dstStep,
                                         Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                         double xShift, double yShift, double zShift, int32_t interpolation,
                                         uint8_t* pBuffer);
ZELRT_API StatusCode zelrResize_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                         Cuboid srcRegion, float* const* pDst, int32_t dstStep,
                                         Cuboid dstRegion, double xFactor, double yFactor, double zFactor,
                                         double xShift, double yShift, double zShift, int32_t interpolation,
                                         uint8_t* pBuffer);

/* ==== Volume remap and affine warp ========================================================= */

#ifdef __cplusplus
}
#endif

#endif /* ZELRT_H */
