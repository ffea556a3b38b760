/*
 * Hands a kernel call to the one reference implementation that the key's method names; a value
 * outside the five methods writes nothing.
 */
#include "image/kernels/reference/reference.h"

namespace zel::test::reference {

void run(KernelKey key, const AnyCall& call) {
  switch (key.method) {
    case Method::Nearest:
      return nearest(key, call);
    case Method::Linear:
      return linear(key, call);
    case Method::Cubic:
      return cubic(key, call);
    case Method::CatmullRom:
      return catmullRom(key, call);
    case Method::Lanczos:
      return lanczos(key, call);
  }
}

}  // namespace zel::test::reference
