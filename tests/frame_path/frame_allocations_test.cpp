// A steady frame allocates nothing: every allocation in the frame path is a
// chance for the allocator to stall a frame and for memory to creep over a
// night's run. Counted here for every malloc of the process, Qt's included,
// while the session composes frames of a scene with every layer on, between
// the moments that legitimately bring something new (a line, a picture).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/virtual_keys.h"
#include "lyrics/lyrics_format.h"
#include "render/layer_fixtures.h"
#include "support/session_rig.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// To see where a counted allocation comes from: gdb's "break CountedAllocation", then "bt".
__attribute__((noinline)) void CountedAllocation() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  asm volatile("");
}

void Count() {
  if (counting.load(std::memory_order_relaxed)) CountedAllocation();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; it tells of every allocation through its hook
// (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
static void OnMalloc(const volatile void*, size_t) {
  Count();
}
static void OnFree(const volatile void*) {}
static const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#else
// glibc's own allocator under ours, so that Qt's and the C library's
// allocations are counted too.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  Count();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  Count();
  *out = __libc_memalign(alignment, n);
  return *out ? 0 : ENOMEM;
}
void* aligned_alloc(size_t alignment, size_t n) {
  Count();
  return __libc_memalign(alignment, n);
}
}
#endif

namespace quib {
namespace {

// Lines of forty characters sung four at a time over eight seconds each.
std::string KaraokeLyrics() {
  std::string text;
  for (int line = 0; line < 6; ++line) {
    const int start = 1000 + line * 8000;
    text += FormatTimeTag(start);
    for (int k = 0; k < 40; ++k) {
      text += "\xE3\x81\x82";  // あ
      if (k % 4 == 3) text += FormatTimeTag(start + (k + 1) * 190);
    }
    text += "\r\n";
  }
  return text;
}

struct FrameAllocations : ::testing::Test, test::SessionRig {};

TEST_F(FrameAllocations, SteadyFramesOfEveryLayerAllocateNothing) {
  const std::string pics = dir.path() + "/pics";
  std::filesystem::create_directories(pics);
  ASSERT_TRUE(test::WritePictureJpeg(pics + "/a.jpg", 400, 300, 20));
  ASSERT_TRUE(test::WritePictureJpeg(pics + "/b.jpg", 300, 300, 200));
  const std::string lyrics = dir.Write("song_t.txt", KaraokeLyrics());
  const std::string song = dir.Write("song.wav", "RIFF");
  player.length = 60000;
  // Ripple, the cross-fade at half opacity, digital noise, mascots, the
  // karaoke line with the next line, the debug panel and a message.
  SaverSetup setup;
  setup.mode = RunMode::Saver;
  setup.width = 960;
  setup.height = 540;
  clock.date = LocalDate{2026, 6, 15};
  ASSERT_NO_FATAL_FAILURE(Start(setup,
                                "[Option]\nUseBGM=1\nBGM=" + song + "\nUseMessage=1\nMESSAGE=" +
                                    lyrics + "\nUseGaz=1\nImages=" + pics +
                                    "\nGazStyle=5\nbTransA=50\nDebug=1\n[Effect]\niBackT=4\n"
                                    "iNoiseT=2\n",
                                1000000));
  session->FormKeyDown(VkP, false);
  session->ShowMessage("Master Volume : 40|NextMessage : 1|TextBack : 2");
  auto frame = [&] {
    player.position += 15;
    ASSERT_TRUE(Step(15));
  };
  // Into the second line, past the picture change at 3 s and its fade, so
  // that everything the window shows has been seen once.
  while (player.position < 10500) ASSERT_NO_FATAL_FAILURE(frame());
  // Where the picture has faded in and stays for the counted frames.
  for (int i = 0; i < 400 && session->frames().slideshow.ImageTime < 1000; ++i)
    ASSERT_NO_FATAL_FAILURE(frame());
  const int line = session->CurrentLine();
  ASSERT_EQ(line, 1);
  const int imageTime = session->frames().slideshow.ImageTime;
  ASSERT_GE(imageTime, 1000);
  ASSERT_LE(imageTime, 2000);

  allocations = 0;
  counting = true;
  for (int i = 0; i < 60; ++i) ASSERT_NO_FATAL_FAILURE(frame());
  counting = false;

  // Nothing new came in the counted frames: the same line, the same picture.
  ASSERT_EQ(session->CurrentLine(), line);
  ASSERT_EQ(session->frames().slideshow.ImageTime, imageTime + 60 * 15);
  EXPECT_EQ(allocations.load(), 0) << "allocations in 60 steady frames";
}

}  // namespace
}  // namespace quib
