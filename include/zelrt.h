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
 *
 * C, unlike C++, needs a cast to pass an array of `T*` as `const T* const*`.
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

/** One per ray. A negative value marks the ray inactive; any other is active. */
typedef int32_t RayMask;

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

/*
 * A scene is an array of vertices, three floats (x, y, z) each, and an array of triangles, four
 * integers each: the indexes of its vertices V0, V1, V2, and a word that is never read. To trace it,
 * fill a BoundBox and one TriangleAccel per triangle, build a KD-tree, and put the three in a
 * TraceContext. The intersection functions need neither array.
 */

typedef struct BoundBox {
  float xMin, yMin, zMin;
  float xMax, yMax, zMax;
} BoundBox;

/**
 * A triangle prepared for intersection. k is the dominant axis of its normal n, and u, v are the other
 * two in ascending order (0 is x). A record of zeros is a triangle without area, which no ray hits.
 */
typedef struct TriangleAccel {
  int32_t axes;           /**< 16 k + 4 u + v, with bit 31 set when n lies along k. */
  float normalU;          /**< n[u] / n[k] */
  float vertexK;          /**< V2[k] */
  float normalV;          /**< n[v] / n[k] */
  float vertexU, vertexV; /**< V2[u], V2[v] */
  float edgeBU, edgeBV;   /**< V1 - V2 along u and v, over n[k]; negated when k is y. */
  float edgeAU, edgeAV;   /**< V0 - V2, likewise. */
} TriangleAccel;

/** A node of a KD-tree. A tree is one block without addresses, root first: it may be copied or saved. */
typedef struct KDTreeNode {
  int32_t link;
  int32_t payload;
} KDTreeNode;

/** A scene as the intersection functions see it. They only read it, so many may share one at once. */
typedef struct TraceContext {
  const BoundBox* boundBox;
  const TriangleAccel* triangleAccel;
  const KDTreeNode* kdTree;
} TraceContext;

/** The first word of a record of build parameters. */
enum { KDTreeTagSimple = 0x499d3dc2, KDTreeTagPSAH = 0x2d07705b };

/** Asks for one leaf that lists every triangle: instant to build, and fit for a few triangles only. */
typedef struct KDTreeBuildParamsSimple {
  uint32_t tag;      /**< KDTreeTagSimple */
  uint32_t maxDepth; /**< 0 to 50; has no effect. */
} KDTreeBuildParamsSimple;

/** Asks for a tree split by the surface-area heuristic. */
typedef struct KDTreeBuildParamsPSAH {
  uint32_t tag;             /**< KDTreeTagPSAH */
  uint32_t maxDepth;        /**< 0 to 50. Nodes at this depth are leaves; the root is at depth 0. */
  float quality;            /**< 0 to 1. Higher also makes splits that save less: a larger tree. NaN
                                 passes the check and splits nothing: the tree is one leaf, StatusOk. */
  uint32_t memoryLimitMB;   /**< The most working memory that the build may take, in MiB. */
  const BoundBox* sceneBox; /**< Null, or a box to which the triangles are clipped first. */
} KDTreeBuildParamsPSAH;

/**
 * The box of the vertices, widened on every side by 1e-4 of its largest absolute coordinate. NaN
 * coordinates are passed over. Without vertices the box is inverted. StatusNullPointer.
 */
ZELRT_API StatusCode zelrSetBoundBox_32f(const float* vertices, int32_t vertCount, BoundBox* pBox);

/** The size of one TriangleAccel in bytes. StatusNullPointer. */
ZELRT_API StatusCode zelrTriangleAccelGetSize(int32_t* pSize);

/** Fills one record per triangle. Checks nothing, neither the pointers nor the vertex indexes. */
ZELRT_API StatusCode zelrTriangleAccelInit(TriangleAccel* pTriAccel, const float* vertices,
                                           const int32_t* triangles, int32_t triCount);

/**
 * Three floats per triangle: the unit vector along (V0 - V2) x (V1 - V2), or zeros where that product
 * is shorter than 2^-26 (1.5e-8). Vertex indexes are not checked. Threaded. StatusNullPointer.
 */
ZELRT_API StatusCode zelrTriangleNormal_32f(const float* vertices, const int32_t* triangles, float* pNormals,
                                            int32_t triCount);

/**
 * Builds a KD-tree, and stores its root in `*ppTree` and its size in bytes in `*pSize`. `params` points
 * to a KDTreeBuildParamsSimple or a KDTreeBuildParamsPSAH. Release the tree with zelrKDTreeFree. After
 * a failure nothing stays allocated, and `*ppTree` and `*pSize` keep what they held: if you free the
 * tree on every path, set the pointer to NULL before the call. The surface-area build is threaded, on
 * three threads at most. Triangles with a NaN or infinite coordinate are left out.
 *
 * The surface-area build charges its working memory to `memoryLimitMB`, but not the tree itself. It takes
 * memory in blocks of 16 MiB: one triangle needs a limit of 81, a million about 350. On 32-bit x86 the
 * charges are 204 bytes; 48 bytes a triangle; the pieces' arena and the new vertices' arena, each the
 * least multiple of 16 MiB above 36 bytes a triangle and 48 bytes a vertex respectively; and 16 MiB + 20
 * bytes for each block of nodes, leaf lists or vertex lists, of which a build with triangles takes at
 * least one each. x86-64 charges what its wider records take, under a kilobyte more.
 *
 * StatusNullPointer, except for `params`; StatusBadSize for a negative count; StatusNullPointer for
 * `params`; StatusUnknownBuildTag; StatusBadBuildParameter. Then, for the surface-area build:
 * StatusMemoryShort unless the limit covers a little over 32 MiB, 12 bytes a vertex and 84 a triangle,
 * or for more than 2^26 triangles; StatusBadSize for a vertex index out of range; StatusBudgetExhausted
 * when it comes to need more than the limit; StatusInternalMismatch. Either build gives
 * StatusMemoryShort when an allocation fails.
 */
ZELRT_API StatusCode zelrKDTreeBuildAlloc(KDTreeNode** ppTree, const float* vertices,
                                          const int32_t* triangles, int32_t vertCount, int32_t triCount,
                                          int32_t* pSize, const void* params);

/** Releases a tree from zelrKDTreeBuildAlloc. Null has no effect. */
ZELRT_API void zelrKDTreeFree(KDTreeNode* pTree);

/* ==== Ray tracing: intersection ============================================================ */

/*
 * These trace a block of rays in planar form: a vector is three pointers to planes of x, y and z, and
 * every plane holds width x height values, row after row. Directions need not be normalised: a distance
 * is the t of origin + t * direction. A direction component within 2^-23 of zero counts as parallel to
 * its axis's planes. Triangles are hit from either side, edges and vertices included.
 *
 * They check nothing and return StatusOk. A width, height or `nLayers` below 1 writes nothing. The
 * scene's box must enclose its triangles, and its tree must come from zelrKDTreeBuildAlloc.
 *
 * When width and height are multiples of 4 and every plane is on a 16-byte boundary, tiles of 4 x 4 rays
 * are traced in packets: several times faster where neighbouring rays run alike. Results may then differ
 * in the last bits, and with them the fate of a ray that grazes an edge or a bound.
 */

/**
 * The nearest hit with 0 < t < pDist, for rays with an origin each (MO) or one in common (EyeSO).
 *
 * `pDist` is input and output: fill it with the bound, such as FLT_MAX, before every call. A hit stores
 * t there, the triangle in `pIndex`, and the weights of its V0 and V1 in pUV[0] and pUV[1]. A miss stores
 * -1 in `pIndex` and keeps `pDist`; its weights are kept or, in packets, may become 0.
 *
 * Outside packets, MO passes over a triangle that it sees edge-on, and over a hit that is not more than
 * 1e-5 nearer than the bound or than a hit already found.
 */
ZELRT_API StatusCode zelrIntersectMO_32f(const float* const pOrigin[3], const float* const pDirection[3],
                                         float* pDist, float* const pUV[2], int32_t* pIndex,
                                         const TraceContext* pContext, ImageSize blockSize);
ZELRT_API StatusCode zelrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                            float* pDist, float* const pUV[2], int32_t* pIndex,
                                            const TraceContext* pContext, ImageSize blockSize);

/**
 * Occlusion of the segments from `pOrigin` to `pOrigin` + direction, both ends excluded.
 *
 * An active ray that is blocked gets -1 in `pMask`, and in `pOccluder` a triangle that blocks it, not
 * necessarily the nearest. Every other ray keeps its mask and gets -1 in `pOccluder`. The scene's box is
 * not read.
 */
ZELRT_API StatusCode zelrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                            int32_t* pOccluder, RayMask* pMask, ImageSize blockSize,
                                            const TraceContext* pContext);

/**
 * Up to `nLayers` successive hits of each ray. `pDist`, pUV[0], pUV[1] and `pIndex` hold `nLayers` planes
 * each, one after another, filled as by zelrIntersectEyeSO_32f; all distances are from `pOrigin`.
 *
 * Layer 0 of `pDist` bounds the first hit only. From a ray's first layer without a hit on, `pIndex` is -1;
 * that layer's `pDist` becomes FLT_MAX unless it is layer 0, and nothing else is written. A ray through
 * an edge may report both triangles that share it.
 */
ZELRT_API StatusCode zelrIntersectMultipleSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                                 float* pDist, float* const pUV[2], int32_t* pIndex,
                                                 ImageSize blockSize, int32_t nLayers,
                                                 const TraceContext* pContext);

/* ==== Ray tracing: ray generation and shading ============================================== */

/*
 * These work on `len` rays in planar form: a vector is three pointers to planes of x, y and z, and
 * element i of every plane belongs to ray i. A point is three consecutive floats. A `len` below 1
 * does nothing. Any length and alignment work, but the last bits of a result may depend on whether `len`
 * (or `width`) is a multiple of 4, and on whether the arrays are on 16-byte boundaries.
 *
 * All return StatusOk, or StatusNullPointer for a null array. Points, `pConst` and the pointers inside
 * an array of planes are not tested.
 */

/**
 * Directions of the eye rays of one block of `width` x `height` pixels, row after row, not
 * normalised: pCorner + column * pDeltaW + row * pDeltaH. The block's first pixel is column
 * blockX * blockW and row blockY * blockH of the image.
 */
ZELRT_API StatusCode zelrCastEye_32f(const float pCorner[3], const float pDeltaW[3], const float pDeltaH[3],
                                     int32_t blockX, int32_t blockY, int32_t blockW, int32_t blockH,
                                     float* const pDirection[3], int32_t width, int32_t height);

/** Mirror directions d - 2 (d . n) n, for normals of unit length. Inactive rays get 0. */
ZELRT_API StatusCode zelrCastReflectionRay_32f(const float* const pIncident[3], const RayMask* pMask,
                                               const float* const pNormal[3], float* const pReflect[3],
                                               int32_t len);

/**
 * Shadow rays from the point `pLight` to the hit points, for zelrIntersectAnySO_32f.
 *
 * With v = hit - light and h = v . normal, a ray is lit when h has the sign of `pDotRay` (the eye
 * ray's direction . normal) and |h| is at least 0.0017453292. A lit ray gets v in `pShadowDir` and
 * |h| in `pCosOut`; divide that by |v| for the cosine. Every other ray gets zeros and a negative mask.
 */
ZELRT_API StatusCode zelrCastShadowSO_32f(const float pLight[3], const float* pDotRay,
                                          const float* const pNormal[3], const float* const pHit[3],
                                          RayMask* pMask, float* pCosOut, float* const pShadowDir[3],
                                          int32_t len);

/**
 * Hit points origin + direction * distance * eps; inactive rays get 0. `eps` is a factor: one just
 * below 1, such as 0.999, keeps the point in front of its surface so that it does not shadow itself.
 * The index plane of an intersection serves as the mask.
 */
ZELRT_API StatusCode zelrHitPoint3DEpsS0_32f_M(const float pOrigin[3], const float* const pDirection[3],
                                               const float* pDist, const RayMask* pMask,
                                               float* const pHitPoint[3], int32_t len, float eps);
ZELRT_API StatusCode zelrHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                               const float* const pDirection[3], const float* pDist,
                                               const RayMask* pMask, float* const pHitPoint[3], int32_t len,
                                               float eps);

/**
 * The normal of each ray's triangle, from three floats per triangle (zelrTriangleNormal_32f).
 * A negative index gives 0; every other index must name a triangle.
 */
ZELRT_API StatusCode zelrSurfFlatNormal_32f(const float* triangleNormals, const int32_t* pIndex,
                                            float* const pNormal[3], int32_t len);

/**
 * Unit normals interpolated from three floats per vertex by the weights `pUV` of an intersection.
 * Triangle t's three vertex indexes start at triangles[t * triStride]; `triStride` counts integers,
 * not bytes. A negative index, or normals that cancel, give 0; every other index must name a triangle.
 */
ZELRT_API StatusCode zelrSurfSmoothNormal_32f(const float* vertexNormals, const int32_t* triangles,
                                              const int32_t* pIndex, const float* const pUV[2],
                                              float* const pNormal[3], int32_t len, int32_t triStride);

/** pDst = pSrc1 . pSrc2. Inactive rays get 0. */
ZELRT_API StatusCode zelrDot_32f_P3C1M(const float* const pSrc1[3], const float* const pSrc2[3],
                                       const RayMask* pMask, float* pDst, int32_t len);

/**
 * Turns each normal to face against its ray and stores direction . normal, which is then never
 * positive. Inactive rays get 0 and keep their normal.
 */
ZELRT_API StatusCode zelrDotChangeNorm_32f_IM(const float* const pDirection[3], const RayMask* pMask,
                                              float* const pNormal[3], float* pDst, int32_t len);

/** The distance from the point `pLight` to each hit point, but at least 1. Inactive rays get 1. */
ZELRT_API StatusCode zelrDistAttenuationSO_32f_M(const float pLight[3], const float* const pHit[3],
                                                 const RayMask* pMask, float* pDst, int32_t len);

/**
 * pSrcDst *= pSrc, for one plane or three. Inactive rays get a zero of either sign (or possibly NaN,
 * where their product is not finite). The one-plane form tests no pointer.
 */
ZELRT_API StatusCode zelrMul_32f_C1IM(const float* pSrc, const RayMask* pMask, float* pSrcDst, int32_t len);
ZELRT_API StatusCode zelrMul_32f_C1P3IM(const float* pSrc, const RayMask* pMask, float* const pSrcDst[3],
                                        int32_t len);

/**
 * pSrcDst /= pSrc. Inactive rays get 0. An active ray with a divisor of either zero gets an infinity
 * of the dividend's sign (NaN for 0 / 0), and the status is StatusDivideByZero. `pMask` is not tested.
 */
ZELRT_API StatusCode zelrDiv_32f_C1IM(const float* pSrc, const RayMask* pMask, float* pSrcDst, int32_t len);

/** pSrcDst[k] += pConst[k] * pSrc2[k] * pSrc for each of three planes. Inactive rays keep their values. */
ZELRT_API StatusCode zelrAddMulMul_32f_AC1P3IM(const float pConst[3], const float* pSrc,
                                               const float* const pSrc2[3], const RayMask* pMask,
                                               float* const pSrcDst[3], int32_t len);

/* ==== Spherical harmonics ================================================================== */

/*
 * The basis is real and orthonormal on the unit sphere, with the Condon-Shortley sign: order 1 is
 * 0.4886 * (-y, z, -x). Orders 0 to L have (L + 1)^2 functions, and Y(l, m), -l <= m <= l, is element
 * l * l + l + m. L is at most 15.
 *
 * Direction i is (pX[i], pY[i], pZ[i]). It is not normalised. Each function is a polynomial in x, y and
 * z in which x^2 + y^2 + z^2 is taken as 1, and a vector of another length gives that polynomial's value.
 * From order 2 on, that is not the unit vector's value times the length to the power l: Y(2, 0) is
 * 0.3154 * (3 z^2 - 1), so (0, 0, 2) gives 3.4693, not 2.5231. Normalise directions unless those are the
 * values you want; both methods and zelrSHBand_32f give the same. The values of a direction do not
 * depend on its place in the batch. A `count` of 0 is an error; a negative one writes nothing and is not.
 */

/** Codes for the `method` argument. */
enum {
  SHDirect = 0, /**< Explicit polynomials, summed in double precision. Needs no tables. */
  SHRecurr = 1  /**< A recurrence in single precision; the faster method. */
};

/**
 * The start of a block of zelrSHGetSize_32f bytes, which zelrSHInit_32f fills. The block points into
 * itself: do not move, copy or change it. Any number of calls may read it at once, and it needs no
 * release beyond freeing the block.
 */
typedef struct SHState {
  uint32_t maxOrder;
  int32_t method;
  const float* recurrenceA; /**< The tables of SHRecurr; null for SHDirect. */
  const float* recurrenceB;
} SHState;

/**
 * The size in bytes of a state for orders up to `maxOrder`.
 *
 * StatusNullPointer; StatusBadOrder for an unknown method; StatusBadSize for a `maxOrder` above 15
 * with SHDirect, or above 23168 with SHRecurr (whose orders above 15 only make the tables longer).
 */
ZELRT_API StatusCode zelrSHGetSize_32f(uint32_t maxOrder, int32_t method, int32_t* pSize);

/**
 * Fills a block of the size that zelrSHGetSize_32f reports for the same arguments. The block should
 * start on a 16-byte boundary.
 *
 * Statuses as for zelrSHGetSize_32f; then StatusBadSize for a block that is not even aligned for a pointer.
 */
ZELRT_API StatusCode zelrSHInit_32f(SHState* pState, uint32_t maxOrder, int32_t method);

/**
 * Writes the (order + 1)^2 basis values of each direction to `pDst`, one direction after another.
 * Directions are taken as they are, not normalised: see above.
 *
 * StatusNullPointer; StatusBadSize for a `count` of 0; StatusBadOrder for an order above the state's
 * `maxOrder` or above 15, or a state with an unknown method.
 */
ZELRT_API StatusCode zelrSH_32f(const float* pX, const float* pY, const float* pZ, int32_t count, float* pDst,
                                uint32_t order, const SHState* pState);

/**
 * Writes only the 2 * order + 1 values of one order for each direction, m = -order first. They are
 * those of SHDirect, for directions of any length as above.
 *
 * StatusNullPointer; StatusBadOrder for an order above 15; StatusBadSize for a `count` of 0.
 */
ZELRT_API StatusCode zelrSHBand_32f(const float* pX, const float* pY, const float* pZ, int32_t count,
                                    float* pDst, uint32_t order);

/**
 * Forward transforms: add sample times basis, direction after direction and in single precision, to
 * the (order + 1)^2 coefficients of each channel in `pSrcDst`. `pSrc` has one sample for each direction
 * and channel. Nothing is cleared or weighted: zero the coefficients first, and apply the quadrature
 * weight (4 pi / count for evenly spread directions) yourself. A sample of 0 adds 0 at any direction.
 *
 * StatusNullPointer, also for one of three arrays; StatusBadSize for a `count` of 0; StatusBadOrder for
 * an order above the state's `maxOrder` and, if `count` is positive, for one above 15 or a state with
 * an unknown method.
 */
ZELRT_API StatusCode zelrSHTFwd_32f_C1I(const float* pX, const float* pY, const float* pZ, const float* pSrc,
                                        int32_t count, float* pSrcDst, uint32_t order, const SHState* pState);
ZELRT_API StatusCode zelrSHTFwd_32f_C3P3I(const float* pX, const float* pY, const float* pZ,
                                          const float* pSrc, int32_t count, float* const* pSrcDst,
                                          uint32_t order, const SHState* pState);
ZELRT_API StatusCode zelrSHTFwd_32f_P3I(const float* pX, const float* pY, const float* pZ,
                                        const float* const* pSrc, int32_t count, float* const* pSrcDst,
                                        uint32_t order, const SHState* pState);

/**
 * Inverse transforms: write, for each direction and channel, the dot product of the basis with that
 * channel's (order + 1)^2 coefficients in `pSrc`. From order 3 on, the last bits depend on whether the
 * coefficients start on a 16-byte boundary.
 *
 * Statuses as for the forward transforms.
 */
ZELRT_API StatusCode zelrSHTInv_32f_C1(const float* pSrc, uint32_t order, const float* pX, const float* pY,
                                       const float* pZ, float* pDst, int32_t count, const SHState* pState);
ZELRT_API StatusCode zelrSHTInv_32f_P3(const float* const* pSrc, uint32_t order, const float* pX,
                                       const float* pY, const float* pZ, float* const* pDst, int32_t count,
                                       const SHState* pState);
ZELRT_API StatusCode zelrSHTInv_32f_P3C3(const float* const* pSrc, uint32_t order, const float* pX,
                                         const float* pY, const float* pZ, float* pDst, int32_t count,
                                         const SHState* pState);

/* ==== Volume filter ======================================================================== */

/**
 * The bytes of work buffer that zelrFilter_16s_C1PV needs, for all threads.
 *
 * StatusNullPointer; StatusBadSize for an extent below 1; StatusBadChannels unless `nChannels` is 1;
 * StatusBadSize when the size exceeds INT32_MAX. `*pSize` is written only on StatusOk.
 */
ZELRT_API StatusCode zelrFilterGetBufSize(VolumeSize dstSize, VolumeSize kernelSize, int32_t nChannels,
                                          int32_t* pSize);

/**
 * Convolves a volume; threaded when `dstSize` is at least 16 voxels each way. Voxel (x, y, z) is
 *
 *   the sum of K(i, j, k) * src(x + anchor.x - i, y + anchor.y - j, z + anchor.z - k), over `divisor`,
 *
 * rounded to nearest with ties to even, and saturated. As in any convolution the kernel is mirrored.
 *
 * pSrc     THERE IS NO BORDER HANDLING. Element 0 of pSrc[0] is the voxel under destination (0, 0, 0), and
 *          along each axis the source must reach (kernel extent - 1 - anchor) voxels before it and
 *          `anchor` voxels past the destination's extent. That holds for the plane array too: pass a
 *          pointer into the middle of it.
 * steps    May be negative. Neither they nor the entries of the plane arrays are checked.
 * pKernel  K(i, j, k) is element (k * height + j) * width + i. Taps may have any value: no sum wraps.
 * anchor   The tap over the destination voxel; extent / 2 centres an odd kernel. It may lie outside.
 * pBuffer  Of the size that zelrFilterGetBufSize reports, at any alignment.
 *
 * The rounding is exact for a kernel under 3 along some axis, while the divisor is a power of two or
 * within +-2^24. The divisor is taken in single precision, so a larger one is rounded first: 2^31 - 1
 * divides as 2^31, and a sum of 2^30 gives 0, the tie of 2^30 / 2^31, not the 1 of the exact quotient.
 * Kernels of at least 3 along every axis may also be divided in single precision, so a quotient very
 * close to a half can round the other way; 3x3x3 and 5x5x5 kernels with large taps, or on a destination
 * under 16 wide, are also summed in it. The filter is fastest when the divisor is a power of two, every
 * tap lies in -32767..32766 and their magnitudes add up to less than 65536.
 *
 * StatusNullPointer; StatusBadSize for an extent below 1, a divisor of 0, or a buffer size that
 * zelrFilterGetBufSize cannot report.
 */
ZELRT_API StatusCode zelrFilter_16s_C1PV(const int16_t* const* pSrc, int32_t srcStep, int16_t* const* pDst,
                                         int32_t dstStep, VolumeSize dstSize, const int32_t* pKernel,
                                         VolumeSize kernelSize, VolumePoint anchor, int32_t divisor,
                                         uint8_t* pBuffer);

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

/*
 * Both operations give each destination voxel a source point, in coordinates of the whole source, where
 * voxel i lies AT i (not at i + 0.5, as it does for the resize). `srcRegion` is clipped to `srcSize`. A
 * voxel is written only if its point lies between the region's first and last voxel along every axis,
 * both included and with no tolerance. All others, those with a NaN coordinate too, keep their values:
 * fill the destination with your background first.
 *
 * InterNearest copies bits and takes the even index on a tie. InterLinear reads only the region. The
 * cubic methods repeat the region's last voxel, but read one voxel before its first where the source has
 * one, and voxels 0 to 2 for a point below 1. Integer results are rounded to nearest and saturate; a tie
 * goes to the even value, but up for a cubic point below 1 or within one voxel of the region's last.
 * Fractions have the precision of the coordinate as a float. If `srcSize` is under 4 along some axis the
 * cubic methods become linear, and if it is under 2 every method becomes nearest.
 *
 * pSrc and pDst are the plane arrays of the whole volumes. Neither their entries nor the steps, which may
 * be negative, are checked. Threaded, when the destination (region) is at least 16 voxels each way.
 *
 * A source ONE PLANE DEEP is treated as an image, by rules of its own. Everything about z is ignored, and
 * only pDst[0] is written, on the calling thread. InterBSpline and InterCubicBC are refused. Nearest takes
 * the higher index on a tie, and the other methods round and treat the edges slightly differently.
 */

/**
 * Destination voxel (X, Y, Z) takes the source at the point that the three maps hold for (X, Y, Z). Each
 * map is a volume of `dstSize` floats with rows `mapStep` bytes apart.
 *
 * StatusNullPointer; StatusBadSize for an invalid size or region; StatusBadInterpolation;
 * StatusNoVolumeOverlap. For a one-plane source, in place of the last: StatusNullPointer for plane 0 of
 * pSrc, pDst, xMap or yMap; StatusBadInterpolation; StatusBadStep; StatusNoImageOverlap.
 */
ZELRT_API StatusCode zelrRemap_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                       Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                       const float* const* zMap, int32_t mapStep, uint8_t* const* pDst,
                                       int32_t dstStep, VolumeSize dstSize, int32_t interpolation);
ZELRT_API StatusCode zelrRemap_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                        Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                        const float* const* zMap, int32_t mapStep, uint16_t* const* pDst,
                                        int32_t dstStep, VolumeSize dstSize, int32_t interpolation);
ZELRT_API StatusCode zelrRemap_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                        Cuboid srcRegion, const float* const* xMap, const float* const* yMap,
                                        const float* const* zMap, int32_t mapStep, float* const* pDst,
                                        int32_t dstStep, VolumeSize dstSize, int32_t interpolation);

/** An affine map: coordinate r of the image of (x, y, z) is c[r][0] x + c[r][1] y + c[r][2] z + c[r][3]. */
typedef struct AffineCoeffs3D {
  double c[3][4];
} AffineCoeffs3D;

/**
 * Writes 0 to `*pSize`: the affine warp needs no work buffer.
 *
 * StatusNullPointer; StatusBadSize for an invalid region; StatusBadChannels unless `nChannels` is 1;
 * StatusBadInterpolation.
 */
ZELRT_API StatusCode zelrWarpAffineGetBufSize(Cuboid srcRegion, Cuboid dstRegion, int32_t nChannels,
                                              int32_t interpolation, int32_t* pSize);

/**
 * Warps a volume by `coeffs`, which maps SOURCE points to DESTINATION points. Each voxel of `dstRegion`,
 * which must lie inside the destination, is mapped back by the inverse, in double precision. Rounding
 * can put a point that belongs on a face of the region just outside it; for quarter turns, write exact
 * zeros and ones rather than sines and cosines.
 *
 * StatusNullPointer; StatusBadSize for an invalid size or region; StatusSingularMatrix when rows 1 and 2
 * of the 3 x 3 part are proportional; StatusBadInterpolation; StatusNoVolumeOverlap; StatusSingularMatrix
 * for a determinant strictly between -1e-10 and 1e-10. That band is absolute: it refuses a uniform scale
 * of 0.0001.
 *
 * A one-plane source is warped by rows 0 and 1 without their z column. In place of the last two statuses:
 * StatusNullPointer for pSrc[0] or pDst[0]; StatusBadInterpolation; StatusSingularMatrix;
 * StatusNoImageOverlap; StatusRegionTooSmall; StatusSingularMatrix when the warped region is degenerate;
 * StatusNoQuadOverlap, also when the little memory that this case allocates is not to be had.
 */
ZELRT_API StatusCode zelrWarpAffine_8u_C1PV(const uint8_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                            Cuboid srcRegion, uint8_t* const* pDst, int32_t dstStep,
                                            Cuboid dstRegion, const AffineCoeffs3D* coeffs,
                                            int32_t interpolation);
ZELRT_API StatusCode zelrWarpAffine_16u_C1PV(const uint16_t* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                             Cuboid srcRegion, uint16_t* const* pDst, int32_t dstStep,
                                             Cuboid dstRegion, const AffineCoeffs3D* coeffs,
                                             int32_t interpolation);
ZELRT_API StatusCode zelrWarpAffine_32f_C1PV(const float* const* pSrc, VolumeSize srcSize, int32_t srcStep,
                                             Cuboid srcRegion, float* const* pDst, int32_t dstStep,
                                             Cuboid dstRegion, const AffineCoeffs3D* coeffs,
                                             int32_t interpolation);

#ifdef __cplusplus
}
#endif

#endif /* ZELRT_H */
