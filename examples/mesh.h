/* The scene that render.c draws: a knot and three balls on a floor. Up is +z. */
#ifndef EXAMPLES_MESH_H
#define EXAMPLES_MESH_H

#include <stdint.h>

typedef enum Material { kFloor, kKnot, kMirror, kTeal, kGold } Material;

enum { kMaxVertices = 1 << 15, kMaxTriangles = 2 * kMaxVertices };

typedef struct Mesh {
  int32_t vertexCount, triangleCount;
  float vertices[kMaxVertices][3];
  float normals[kMaxVertices][3];
  int32_t triangles[kMaxTriangles][4]; /* The library never reads the fourth word: it holds the Material. */
} Mesh;

/* Release the result with free. */
Mesh* generateMesh(void);

#endif
