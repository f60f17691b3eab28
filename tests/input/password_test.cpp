/*
 * Tests PasswordCloseQuery and PasswordKeyDown, which share one PasswordEntry: a guarded close
 * request opens the entry, virtual keys type into it, Enter checks it and Escape clears it.
 * Guarded opens the entry in its constructor and counts presses that return true. Parameterised
 * cases type keys and then press Enter; the remaining tests cover the wrong-try message, the input
 * length limit and a fresh prompt after Escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/password_input.h"
#include "input/virtual_keys.h"

namespace quib {
namespace {

// The guarded saver after a close request opened the entry.
struct Guarded {
  PasswordEntry entry;
  std::string password;
  std::string message;
  int accepted = 0;  // presses that said the right password was entered

  // The refused close request is what turns PasswordMode on, as the first test shows.
  explicit Guarded(std::string pass) : password(std::move(pass)) {
    EXPECT_FALSE(PasswordCloseQuery(entry, true, message));
  }
  void Press(int key) {
    if (PasswordKeyDown(entry, password, key, message)) ++accepted;
  }
  void Type(const std::vector<int>& keys) {
    for (int k : keys) Press(k);
  }
  bool CloseQuery() { return PasswordCloseQuery(entry, true, message); }
  const std::string& Input() const { return entry.PasswordInput; }
};

// Only a guarded saver whose password is not yet given refuses; that alone sets PasswordMode and
// the prompt message, and PasswordOK is never changed by the query.
TEST(Password, CloseRequestOpensTheEntryOnlyWhenGuardedAndNotYetGiven) {
  struct Case {
    bool guarded;
    bool passwordOK;
    bool mayClose;
  };
  for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{true, true, true},
                        Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "guarded " << c.guarded << " ok " << c.passwordOK);
    PasswordEntry entry;
    entry.PasswordOK = c.passwordOK;
    std::string message;
    EXPECT_EQ(PasswordCloseQuery(entry, c.guarded, message), c.mayClose);
    EXPECT_EQ(entry.PasswordMode, !c.mayClose);
    EXPECT_EQ(entry.PasswordOK, c.passwordOK);
    EXPECT_EQ(message, c.mayClose ? "" : "Please, enter password to escape.");
  }
}

struct EntryCase {
  const char* name;
  std::string password;
  std::vector<int> keys;  // typed before Enter
  bool accepted;
};

class PasswordCheck : public testing::TestWithParam<EntryCase> {};

TEST_P(PasswordCheck, EnterChecksTheTrimmedInput) {
  const EntryCase& c = GetParam();
  Guarded g(c.password);
  g.Type(c.keys);
  // Keys before Enter never report acceptance, even when the input already matches.
  EXPECT_EQ(g.accepted, 0);  // only Enter can accept
  g.Press(VkReturn);
  EXPECT_EQ(g.entry.PasswordOK, c.accepted);
  EXPECT_EQ(g.accepted, c.accepted ? 1 : 0);
  if (c.accepted) {
    // Once accepted, the next close request goes through.
    EXPECT_TRUE(g.CloseQuery());
  }
}

// Letters uses VkBack to remove the stray P; VkNumpad0 + 1 types '1' while VkDecimal types
// nothing; with an empty password only empty or all-space input is accepted. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PasswordCheck,
    testing::Values(
        // Letter keys give the same code with Shift or without.
        EntryCase{"Letters", "SING", {VkS, VkI, VkN, VkP, VkBack, 'G'}, true},
        EntryCase{"SpacesAround", "AB", {VkSpace, VkA, 'B', VkSpace, VkSpace}, true},
        EntryCase{"InnerSpaceKept", "A B", {VkA, VkSpace, 'B'}, true},
        EntryCase{"NumpadAndPeriod", "M.12", {'M', VkOemPeriod, VkNumpad0 + 1, '2'}, true},
        EntryCase{"NumpadPeriodTypesNothing", "M.", {'M', VkDecimal, VkOemPeriod}, true},
        EntryCase{"CaseMatters", "sing", {VkS, VkI, VkN, 'G'}, false},
        EntryCase{"Prefix", "SINGER", {VkS, VkI, VkN, 'G'}, false},
        EntryCase{"OtherKeysTypeNothing", "AB", {VkA, VkF1, VkLeft, 0, 'B'}, true},
        EntryCase{"EmptyPassword", "", {}, true},
        EntryCase{"EmptyPasswordAllSpaces", "", {VkSpace, VkSpace}, true},
        EntryCase{"EmptyPasswordNotEmptyInput", "", {VkA}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Password, WrongTriesAreCountedForTheWholeRun) {
  Guarded g("OK");
  g.Type({VkA, VkReturn});
  // The counter in the message goes on rising across Escape and later tries, 1 then 2.
  EXPECT_EQ(g.message, "Password incorrect. (1)");
  EXPECT_EQ(g.Input(), "A");  // left as typed
  EXPECT_TRUE(g.entry.PasswordMode);
  g.Press(VkEscape);
  EXPECT_FALSE(g.CloseQuery());
  g.Type({'B', VkReturn});
  EXPECT_EQ(g.message, "Password incorrect. (2)");
  EXPECT_EQ(g.accepted, 0);
}

// Twenty-five presses leave 21 bytes; one Back makes 20, which matches the password exactly.
TEST(Password, InputHoldsAtMostTwentyOneBytes) {
  Guarded g(std::string(20, 'A'));
  for (int i = 0; i < 25; ++i) g.Press(VkA);
  EXPECT_EQ(g.Input(), std::string(21, 'A'));
  g.Press(VkBack);
  EXPECT_EQ(g.Input(), std::string(20, 'A'));
  g.Press(VkReturn);
  EXPECT_TRUE(g.entry.PasswordOK);
  EXPECT_EQ(g.accepted, 1);
}

// Escape closes the entry and clears the input without accepting.
TEST(Password, EscEmptiesTheInputAndTheSaverGoesOn) {
  Guarded g("OK");
  g.Type({VkA, 'B'});
  g.Press(VkEscape);
  EXPECT_FALSE(g.entry.PasswordMode);
  EXPECT_EQ(g.Input(), "");
  EXPECT_EQ(g.accepted, 0);

  // The next close request (a stop key, say) shows the prompt anew.
  EXPECT_FALSE(g.CloseQuery());
  EXPECT_TRUE(g.entry.PasswordMode);
  EXPECT_EQ(g.Input(), "");
}

}  // namespace
}  // namespace quib
