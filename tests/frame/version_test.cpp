/*
 * Tests the version record of the library: its texts against its numbers, and its name against the
 * processor features.
 */
#include <gmock/gmock.h>

#include <string>

#include "support/test_core.h"
#include "zelrt.h"

namespace zel::test {
namespace {

TEST(Version, TextsAgreeWithTheNumbers) {
  using std::to_string;
  const VersionRecord& v = *zelrGetLibVersion();
  EXPECT_EQ(v.versionString, to_string(v.versionMajor) + '.' + to_string(v.versionMinor) + '.' +
                                 to_string(v.versionUpdate) + " (r" + to_string(v.revision) + ')');
  // The day has no padding, unlike in __DATE__, which puts a space before a single digit.
  EXPECT_THAT(v.buildDateString, testing::MatchesRegex("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}"));
  EXPECT_THAT(v.cpuTag, testing::ElementsAre('m', '6', 0, 0));
}

TEST(Version, NameFollowsTheFeatureQueryOnEveryCall) {
  // Asked once before the feature is set, so a name kept from the first call would lack the plus
  // sign below.
  EXPECT_STREQ(zelrGetLibVersion()->libraryName, "zelRT SSE4.1/4.2 (m6)");
  const ScopedFeature feature(0x80);
  EXPECT_STREQ(zelrGetLibVersion()->libraryName, "zelRT SSE4.1/4.2 (m6)+");
}

}  // namespace
}  // namespace zel::test
