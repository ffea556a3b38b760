/*
 * Builds one triangle mesh from a floor, a knotted tube and three balls. Each shape appends its
 * vertices row by row through addVertex, then calls addGrid, which finds them by counting back
 * from vertexCount and joins neighbours into triangles. That call must come before another shape
 * adds vertices. The shapes share the two counters in the Mesh, which mark where the next vertex
 * and triangle go.
 */
#include "mesh.h"

#include <math.h>
#include <string.h>

#include "support.h"

/* Adds the vertex that lies `radius` from `centre` along the unit vector `normal`. */
static void addVertex(Mesh* mesh, const float centre[3], const float normal[3], float radius) {
  for (int k = 0; k < 3; ++k) {
    mesh->vertices[mesh->vertexCount][k] = centre[k] + radius * normal[k];
    mesh->normals[mesh->vertexCount][k] = normal[k];
  }
  ++mesh->vertexCount;
}

/* Covers the last (rows + 1) x (columns + 1) vertices with triangles. */
static void addGrid(Mesh* mesh, int rows, int columns, Material material) {
  /* For the floor, vertexCount is 4 and pitch is 2, so first is 0 and the triangles are 0, 1, 2
     and 1, 3, 2. */
  const int pitch = columns + 1, first = mesh->vertexCount - (rows + 1) * pitch;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int32_t v = first + row * pitch + column;
      const int32_t pair[2][4] = {{v, v + 1, v + pitch, material},
                                  {v + 1, v + pitch + 1, v + pitch, material}};
      memcpy(mesh->triangles + mesh->triangleCount, pair, sizeof pair);
      mesh->triangleCount += 2;
    }
  }
}

static void addFloor(Mesh* mesh, float halfSide) {
  const float up[3] = {0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    const float corner[3] = {i % 2 ? halfSide : -halfSide, i / 2 ? halfSide : -halfSide, 0};
    addVertex(mesh, corner, up, 0);
  }
  addGrid(mesh, 1, 1, kFloor);
}

static void addBall(Mesh* mesh, float x, float y, float radius, Material material) {
  enum { kRows = 40, kColumns = 80 };
  /* Centred one radius up, the ball touches the floor at z = 0. */
  const float centre[3] = {x, y, radius};
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      /* The modulo gives column 80 the azimuth of column 0, so the seam closes exactly. */
      const float polar = PI * row / kRows, azimuth = 2 * PI * (column % kColumns) / kColumns;
      const float normal[3] = {sinf(polar) * cosf(azimuth), sinf(polar) * sinf(azimuth), cosf(polar)};
      addVertex(mesh, centre, normal, radius);
    }
  }
  addGrid(mesh, kRows, kColumns, material);
}

/* A trefoil standing on the floor. It winds round a torus; `outward` is that torus's normal. */
static void knotCurve(float t, float point[3], float outward[3]) {
  const float major = 0.95f, minor = 0.42f, height = 1.43f;
  const float ring[3] = {sinf(2 * t), 0, cosf(2 * t)};
  for (int k = 0; k < 3; ++k) {
    outward[k] = k == 1 ? sinf(3 * t) : ring[k] * cosf(3 * t);
    point[k] = major * ring[k] + minor * outward[k] + (k == 2 ? height : 0);
  }
}

static void addKnot(Mesh* mesh, float radius) {
  enum { kRows = 360, kColumns = 32 };
  for (int row = 0; row <= kRows; ++row) {
    const float t = 2 * PI * (row % kRows) / kRows;
    float centre[3], ahead[3], outward[3], side[3];
    knotCurve(t + 1e-3f, ahead, outward);
    /* Must come second: both calls write outward, and the one for t has to remain. */
    knotCurve(t, centre, outward);
    for (int k = 0; k < 3; ++k) {
      const int a = (k + 1) % 3, b = (k + 2) % 3;
      /* Cross product of the short step along the curve with outward, so at right angles to both.
         Its length is tiny, hence the division below. */
      side[k] = (ahead[a] - centre[a]) * outward[b] - (ahead[b] - centre[b]) * outward[a];
    }
    const float length = sqrtf(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    for (int column = 0; column <= kColumns; ++column) {
      const float angle = 2 * PI * (column % kColumns) / kColumns;
      float normal[3];
      for (int k = 0; k < 3; ++k) normal[k] = cosf(angle) * outward[k] + sinf(angle) * side[k] / length;
      addVertex(mesh, centre, normal, radius);
    }
  }
  addGrid(mesh, kRows, kColumns, kKnot);
}

Mesh* generateMesh(void) {
  /* The counters start at 0 because the memory is zeroed. Nothing checks the capacity while
     appending: these shapes take 21880 of 32768 vertices and 42242 of 65536 triangles. */
  Mesh* mesh = allocate(1, sizeof *mesh);
  addFloor(mesh, 40);
  addKnot(mesh, 0.26f);
  addBall(mesh, 2.7f, 0.6f, 1.0f, kMirror);
  addBall(mesh, -2.6f, 0.1f, 0.75f, kTeal);
  addBall(mesh, 1.45f, -1.5f, 0.38f, kGold);
  return mesh;
}
