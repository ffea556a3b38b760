/*
 * Two version records are built at compile time, and the query returns the address of one of them,
 * chosen by a run-time test for SSE4.2.
 */
#include "frame/version.h"

#include "common/abi.h"
#include "core/services.h"

namespace zel {
namespace {

static_assert(!kIs32Bit || sizeof(VersionRecord) == 32);

// The ZELRT_ values come from the build.
constexpr char kVersionText[] = ZELRT_VERSION_TEXT;
constexpr char kBuildDate[] = ZELRT_BUILD_DATE;

constexpr VersionRecord versionNamed(const char* libraryName) {
  return {ZELRT_MAJOR, ZELRT_MINOR, ZELRT_UPDATE, ZELRT_REVISION,
          "m6",        libraryName, kVersionText, kBuildDate};
}

constexpr VersionRecord s_libVer = versionNamed("zelRT SSE4.1/4.2 (m6)");
constexpr VersionRecord s_libVer_t = versionNamed("zelRT SSE4.1/4.2 (m6)+");

}  // namespace

const VersionRecord* m6_zelrGetLibVersion() {
  // Both records have static storage, so the pointer stays valid and the caller must not free it.
  return ownGetFeature(kFeatureSse42, 0) != 0 ? &s_libVer_t : &s_libVer;
}

}  // namespace zel
