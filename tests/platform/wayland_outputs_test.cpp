// Which output shows the words, as outputs come, become ready and go.
#include <gtest/gtest.h>

#ifdef QUIB_HAVE_WAYLAND
#include <string>
#include <vector>

#include "platform/wayland_outputs.h"

namespace quib {
namespace {

// Steps like "+5" (announced), "r5" (ready), "-5" (removed); after each the
// main output expected.
struct Step {
  // One of '+', 'r' or '-'; the loop calls Add, MarkReady or Remove on it, and any other character
  // does nothing.
  char op;
  uint32_t id;
  // The id Main() must report after the step, 0 for none.
  uint32_t main;
};

// Main is the earliest-announced output among those both present and ready; the order in which
// outputs become ready does not matter. An output added again after removal goes to the back, a
// repeated Add keeps the output's place, and MarkReady or Remove of an id never added is ignored.
// Ready() lists the ready ids in announcement order.
TEST(OutputRoster, TheFirstReadyOutputShowsTheWordsAndTheNextTakesOver) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<uint32_t> ready;
  } cases[] = {
      {"none ready, none main", {{'+', 5, 0}, {'+', 7, 0}}, {}},
      {"ready in another order than announced: announcement decides",
       {{'+', 5, 0}, {'+', 7, 0}, {'r', 7, 7}, {'r', 5, 5}},
       {5, 7}},
      {"the main one goes, the next takes over",
       {{'+', 5, 0}, {'+', 7, 0}, {'+', 9, 0}, {'r', 5, 5}, {'r', 7, 5}, {'r', 9, 5}, {'-', 5, 7}},
       {7, 9}},
      {"another one goes, the main stays",
       {{'+', 5, 0}, {'+', 7, 0}, {'r', 5, 5}, {'r', 7, 5}, {'-', 7, 5}},
       {5}},
      {"a returning output comes last",
       {{'+', 5, 0}, {'+', 7, 0}, {'r', 5, 5}, {'r', 7, 5}, {'-', 5, 7}, {'+', 5, 7}, {'r', 5, 7}},
       {7, 5}},
      {"a second announcement changes nothing",
       {{'+', 5, 0}, {'r', 5, 5}, {'+', 7, 5}, {'+', 5, 5}, {'r', 7, 5}},
       {5, 7}},
      {"unknown ids are ignored", {{'r', 3, 0}, {'-', 3, 0}, {'+', 4, 0}, {'r', 4, 4}}, {4}},
      {"the last one goes", {{'+', 5, 0}, {'r', 5, 5}, {'-', 5, 0}}, {}},
  };
  for (const auto& c : cases) {
    OutputRoster roster;
    int n = 0;
    for (const Step& s : c.steps) {
      if (s.op == '+') roster.Add(s.id);
      if (s.op == 'r') roster.MarkReady(s.id);
      if (s.op == '-') roster.Remove(s.id);
      EXPECT_EQ(roster.Main(), s.main) << c.what << ", step " << n;
      ++n;
    }
    EXPECT_EQ(roster.Ready(), c.ready) << c.what;
  }
}

// MarkReady returns true only on the first call for a present id. A second Add keeps the stored
// scale and name. Remove returns true once, after which Find gives nullptr.
TEST(OutputRoster, ReadyOnlyOnceAndPropertiesKept) {
  OutputRoster roster;
  roster.Add(3);
  roster.Find(3)->scale = 2;
  roster.Find(3)->name = "DP-1";
  EXPECT_TRUE(roster.MarkReady(3));
  EXPECT_FALSE(roster.MarkReady(3)) << "a later done is no new output";
  EXPECT_FALSE(roster.MarkReady(4));
  roster.Add(3);
  ASSERT_NE(roster.Find(3), nullptr);
  EXPECT_EQ(roster.Find(3)->scale, 2);
  EXPECT_EQ(roster.Find(3)->name, "DP-1");
  EXPECT_TRUE(roster.Remove(3));
  EXPECT_FALSE(roster.Remove(3));
  EXPECT_EQ(roster.Find(3), nullptr);
}

}  // namespace
}  // namespace quib

#else
// The test stays registered, so a build without Wayland reports it as skipped.
TEST(OutputRoster, BuiltWithoutWayland) {
  GTEST_SKIP() << "built without libwayland-client and xkbcommon";
}
#endif
