// The locks between copies of the program, with two holders in one process
// (flock locks open files, so two opens conflict like two processes).
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "support/test_support.h"

namespace quib {
namespace {

class LockTest : public ::testing::Test {
 protected:
  // XDG_RUNTIME_DIR points at a temporary folder so the lock files are created there, where they
  // cannot collide with a running copy. TearDown puts back the saved value.
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1); }
  test::TempDir dir_;
  std::string saved_;
};

// The successor passes the same number (42) as the holder, so it waits, calling the pause
// callback. The callback destroys the holder, which releases the lock, so the second try succeeds
// after exactly one pause and the note reads "42".
TEST_F(LockTest, TheSuccessorOnTheSameWindowWaitsForTheEndingCopy) {
  auto ending = std::make_unique<NamedLock>("music");
  ASSERT_TRUE(TakeMusicLock(*ending, 42, 0));
  NamedLock successor("music");
  int pauses = 0;
  // The ending copy lets go while the successor waits.
  EXPECT_TRUE(TakeMusicLock(successor, 42, 60000, [&] {
    ++pauses;
    ending.reset();
  }));
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(successor.ReadNote(), "42");
}

// A different number (43) gives up at once. The pause callback is never called, and the note still
// holds the first holder's "42".
TEST_F(LockTest, ACopyOnAnotherMonitorStaysSilentWithoutWaiting) {
  NamedLock first("music");
  ASSERT_TRUE(TakeMusicLock(first, 42, 0));
  NamedLock other("music");
  int pauses = 0;
  EXPECT_FALSE(TakeMusicLock(other, 43, 60000, [&] { ++pauses; }));
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(other.ReadNote(), "42");
}

// With the same number but a limit of 0, TakeMusicLock fails rather than wait. The lock stays with
// the first holder, so TryAcquire fails too.
TEST_F(LockTest, AHolderThatNeverLetsGoIsGivenUpOn) {
  NamedLock first("music");
  ASSERT_TRUE(TakeMusicLock(first, 42, 0));
  NamedLock successor("music");
  int pauses = 0;
  EXPECT_FALSE(TakeMusicLock(successor, 42, 0, [&] { ++pauses; }));
  EXPECT_FALSE(successor.TryAcquire());
}

TEST_F(LockTest, ALinkInPlaceOfTheLockIsNotFollowed) {
  // The symlink is placed under the lock's file name, saver-<uid>.lock in the runtime folder.
  // Acquiring the lock and writing its note must leave the link's target holding "keep".
  const std::string target = dir_.Write("target", "keep");
  ASSERT_EQ(symlink(target.c_str(),
                    (dir_.path() + "/saver-" + std::to_string(getuid()) + ".lock").c_str()),
            0);
  NamedLock lock("saver");
  lock.TryAcquire();
  lock.WriteNote("x");
  EXPECT_EQ(test::ReadAll(target), "keep");
}

}  // namespace
}  // namespace quib
