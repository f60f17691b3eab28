/*
 * Decodes a .cdg packet stream into a CdgScreen and lets callers seek to any packet. SeekTo either
 * goes on from the current position or first restores the nearest earlier snapshot, then feeds
 * each packet to Apply. Apply sends each graphics instruction to a fill, tile, scroll,
 * transparency or palette handler, and each handler reports whether anything changed, so version_
 * counts only changing packets. KeepSnapshotIfDue stores the screen and version at each interval
 * boundary the first time decoding reaches it, which SeekTo's index arithmetic relies on.
 */
#include "lyrics/cdg_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quib {

namespace {

constexpr int GraphicsCommand = 9;
// Apply reads only packet bytes 4..19 as data and ignores the rest.
constexpr int DataOffset = 4;
constexpr int DataBytes = 16;

enum Instruction {
  MemoryPresetInstruction = 1,
  BorderPresetInstruction = 2,
  TileNormalInstruction = 6,
  ScrollPresetInstruction = 20,
  ScrollCopyInstruction = 24,
  TransparentInstruction = 28,
  ColoursLowInstruction = 30,
  ColoursHighInstruction = 31,
  TileXorInstruction = 38,
};

constexpr int TileWidth = 6, TileHeight = 12;
// 300 / 6 = 50 tile columns and 216 / 12 = 18 tile rows; TileBlock drops tiles outside these.
constexpr int TileColumns = CdgWidth / TileWidth, TileRows = CdgHeight / TileHeight;
// The border is one tile wide on every side.
constexpr int VisibleLeft = TileWidth, VisibleRight = CdgWidth - TileWidth;
constexpr int VisibleTop = TileHeight, VisibleBottom = CdgHeight - TileHeight;

// Bit 5 of a tile row is its leftmost pixel, the lowest byte of a
// little-endian word.
static_assert(std::endian::native == std::endian::little);
// Multiplying a colour 0..15 by this repeats it in each of the six low bytes, e.g. 3 gives
// 0x030303030303.
constexpr uint64_t EveryByte = 0x0101'0101'0101;
// Index is a six-bit tile row; the mask has 0xFF in each byte whose pixel bit is set, e.g.
// 0b100001 gives 0x0000FF00000000FF (pixels 0 and 5).
constexpr std::array<uint64_t, 64> ByteMasks = [] {
  std::array<uint64_t, 64> masks{};
  for (int bits = 0; bits < 64; ++bits)
    for (int x = 0; x < TileWidth; ++x)
      if ((bits >> (TileWidth - 1 - x)) & 1) masks[bits] |= uint64_t{0xFF} << (8 * x);
  return masks;
}();

constexpr int64_t MinInterval = CdgSnapshotSeconds * CdgPacketsPerSecond;

static_assert(CdgMaxSnapshots * sizeof(CdgScreen) < 8'000'000);

// Snapshots 0, k, 2k, ... up to the last packet must number at most
// CdgMaxSnapshots.
int64_t IntervalFor(int64_t packetCount) {
  // A ceiling of (packetCount - 1) / 119: a 180000-packet song gives 1513, so snapshots sit at
  // indices 0..118, which is 119 of them. A short song falls back to MinInterval (900).
  const int64_t spread = (packetCount + CdgMaxSnapshots - 2) / (CdgMaxSnapshots - 1);
  return std::max(MinInterval, spread);
}

int64_t PacketsIn(const std::string& bytes) {
  // The integer division drops a partial trailing packet, e.g. 50 bytes give 2 packets.
  return static_cast<int64_t>(std::min<size_t>(bytes.size(), CdgMaxFileBytes)) / CdgPacketBytes;
}

// Fills a run with one colour and tells whether any pixel differed.
bool FillRun(uint8_t* run, int length, uint8_t colour) {
  // Differences are OR-ed first so an unchanged run is not rewritten and does not count as a
  // change.
  uint8_t differs = 0;
  for (int i = 0; i < length; ++i) differs |= run[i] ^ colour;
  if (!differs) return false;
  std::memset(run, colour, length);
  return true;
}

}  // namespace

CdgDecoder::CdgDecoder(std::string bytes) : CdgDecoder(std::move(bytes), 0) {}

CdgDecoder::CdgDecoder(std::string bytes, int64_t snapshotInterval)
    : bytes_(std::move(bytes)), packetCount_(PacketsIn(bytes_)) {
  // PacketsIn(bytes_) reads the moved-in string because bytes_ is declared before packetCount_.
  interval_ = snapshotInterval > 0 ? snapshotInterval : IntervalFor(packetCount_);
  // The tail past the last whole packet (or past the cap) never plays.
  bytes_.resize(packetCount_ * CdgPacketBytes);
  snapshots_.reserve(static_cast<size_t>(packetCount_ / interval_ + 1));
  // Snapshot 0 is the blank screen, so snapshots_ is never empty, which the size() - 1 in SeekTo
  // needs.
  KeepSnapshotIfDue();
}

int64_t CdgPacketAt(int64_t ms) {
  if (ms <= 0) return 0;
  // ms * 3 / 10 without overflowing for absurd times.
  return ms / 10 * 3 + ms % 10 * 3 / 10;
}

const CdgScreen& CdgDecoder::SeekTo(int64_t packet) {
  const int64_t target = std::clamp<int64_t>(packet, 0, packetCount_);
  // Capped by the snapshots taken so far: when decoding has not yet reached the target, the last
  // existing snapshot is used.
  const size_t nearest = std::min(static_cast<size_t>(target / interval_), snapshots_.size() - 1);
  const int64_t snapshotAt = static_cast<int64_t>(nearest) * interval_;
  // Going on from here is cheaper than a snapshot unless one lies in between.
  if (position_ > target || position_ < snapshotAt) Restore(*snapshots_[nearest], snapshotAt);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
  while (position_ < target) {
    if (Apply(data + position_ * CdgPacketBytes)) ++version_;
    ++position_;
    // Checked after every step so each boundary is stored as position_ passes it.
    KeepSnapshotIfDue();
  }
  return screen_;
}

void CdgDecoder::Restore(const Snapshot& snapshot, int64_t position) {
  screen_ = snapshot.screen;
  version_ = snapshot.version;
  position_ = position;
}

void CdgDecoder::KeepSnapshotIfDue() {
  // The size check appends only the next missing snapshot, keeping snapshots_[k] at packet k *
  // interval_; passing a boundary again after a restore adds nothing.
  if (position_ % interval_ != 0 ||
      position_ / interval_ != static_cast<int64_t>(snapshots_.size()))
    return;
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->screen = screen_;
  snapshot->version = version_;
  snapshots_.push_back(std::move(snapshot));
}

bool CdgDecoder::Apply(const uint8_t* packet) {
  // Only the low six bits of each byte are subcode; the top two belong to
  // the other channels.
  if ((packet[0] & 0x3F) != GraphicsCommand) return false;
  uint8_t data[DataBytes];
  for (int i = 0; i < DataBytes; ++i) data[i] = packet[DataOffset + i] & 0x3F;
  switch (packet[1] & 0x3F) {
    case MemoryPresetInstruction:
      // Discs send each preset several times for safety; only the first counts.
      return (data[1] & 0x0F) == 0 && MemoryPreset(data[0] & 0x0F);
    case BorderPresetInstruction:
      return BorderPreset(data[0] & 0x0F);
    case TileNormalInstruction:
      return TileBlock(data, false);
    case TileXorInstruction:
      return TileBlock(data, true);
    case ScrollPresetInstruction:
      return Scroll(data, false);
    case ScrollCopyInstruction:
      return Scroll(data, true);
    case TransparentInstruction: {
      const int colour = data[0] & 0x0F;
      // transparentIndex starts at -1, so the first transparency packet always counts as a change.
      if (screen_.transparentIndex == colour) return false;
      screen_.transparentIndex = colour;
      return true;
    }
    case ColoursLowInstruction:
      return LoadColours(data, 0);
    case ColoursHighInstruction:
      return LoadColours(data, 8);
    default:
      return false;
  }
}

bool CdgDecoder::MemoryPreset(int colour) {
  // pixels is one contiguous array, so the whole screen is filled as a single run of 64800 bytes.
  return FillRun(&screen_.pixels[0][0], CdgWidth * CdgHeight, static_cast<uint8_t>(colour));
}

bool CdgDecoder::BorderPreset(int colour) {
  const auto c = static_cast<uint8_t>(colour);
  // A new border colour counts as a change even when the pixels already hold it.
  bool changed = screen_.borderIndex != colour;
  screen_.borderIndex = colour;
  // Top 12 rows and bottom 12 rows, then the six left and six right columns of the rows between.
  changed |= FillRun(&screen_.pixels[0][0], CdgWidth * VisibleTop, c);
  changed |= FillRun(&screen_.pixels[VisibleBottom][0], CdgWidth * (CdgHeight - VisibleBottom), c);
  for (int y = VisibleTop; y < VisibleBottom; ++y) {
    changed |= FillRun(&screen_.pixels[y][0], VisibleLeft, c);
    changed |= FillRun(&screen_.pixels[y][VisibleRight], CdgWidth - VisibleRight, c);
  }
  return changed;
}

bool CdgDecoder::TileBlock(const uint8_t* data, bool exclusiveOr) {
  const uint8_t colour0 = data[0] & 0x0F, colour1 = data[1] & 0x0F;
  const int row = data[2] & 0x1F, column = data[3] & 0x3F;
  // The masks allow rows up to 31 and columns up to 63; those past 18 and 50 are ignored rather
  // than written off the screen.
  if (row >= TileRows || column >= TileColumns) return false;
  // A pixel row at once: six bytes in a word, picked between the two colours
  // by the row's bits spread out to byte masks.
  const uint64_t base = colour0 * EveryByte, flip = (colour0 ^ colour1) * EveryByte;
  bool changed = false;
  for (int y = 0; y < TileHeight; ++y) {
    uint8_t* out = &screen_.pixels[row * TileHeight + y][column * TileWidth];
    uint64_t old = 0;
    // Only six bytes are copied, so the top two bytes of old and value stay zero and do not affect
    // the comparison.
    std::memcpy(&old, out, TileWidth);
    uint64_t value = base ^ (flip & ByteMasks[data[4 + y]]);
    if (exclusiveOr) value ^= old;
    changed |= value != old;
    std::memcpy(out, &value, TileWidth);
  }
  return changed;
}

bool CdgDecoder::Scroll(const uint8_t* data, bool wrap) {
  const auto colour = static_cast<uint8_t>(data[0] & 0x0F);
  const int h = data[1] & 0x3F, v = data[2] & 0x3F;
  const int hCommand = (h & 0x30) >> 4, vCommand = (v & 0x30) >> 4;
  // Clamped to 0..5 and 0..11, the ranges CdgScreen gives.
  const int hOffset = std::min(h & 0x07, TileWidth - 1);
  const int vOffset = std::min(v & 0x0F, TileHeight - 1);
  bool changed = screen_.hOffset != hOffset || screen_.vOffset != vOffset;
  screen_.hOffset = hOffset;
  screen_.vOffset = vOffset;

  // Command 1 moves a tile right or down, 2 moves it left or up, and any other value does not move
  // it.
  const int dx = hCommand == 1 ? TileWidth : hCommand == 2 ? -TileWidth : 0;
  const int dy = vCommand == 1 ? TileHeight : vCommand == 2 ? -TileHeight : 0;
  // A scroll that only sets offsets changes no pixels.
  if (dx == 0 && dy == 0) return changed;
  scratch_.resize(CdgWidth * CdgHeight);
  // Uncovered columns: [0, dx) on a move right, [width + dx, width) on a move left.
  const int keep = CdgWidth - std::abs(dx);
  // E.g. dx = 6: columns 0..293 go to 6..299, and with wrap columns 294..299 go to 0..5. With dx =
  // -6 the uncovered columns are 294..299, taken from 0..5.
  const int from = dx < 0 ? -dx : 0, to = dx > 0 ? dx : 0;
  const int uncovered = dx > 0 ? 0 : keep;
  const int wrappedFrom = dx > 0 ? keep : 0;
  for (int y = 0; y < CdgHeight; ++y) {
    uint8_t* out = &scratch_[static_cast<size_t>(y) * CdgWidth];
    // With dy = 12, rows 0..11 have sources -12..-1, which wrap to 204..215 or are filled with the
    // colour.
    int sourceRow = y - dy;
    if (sourceRow < 0 || sourceRow >= CdgHeight) {
      if (!wrap) {
        std::memset(out, colour, CdgWidth);
        continue;
      }
      sourceRow = (sourceRow + CdgHeight) % CdgHeight;
    }
    const uint8_t* in = screen_.pixels[sourceRow];
    std::memcpy(out + to, in + from, keep);
    if (dx == 0) continue;
    if (wrap)
      std::memcpy(out + uncovered, in + wrappedFrom, std::abs(dx));
    else
      std::memset(out + uncovered, colour, std::abs(dx));
  }
  // Comparing the whole screen means a scroll that leaves the pixels equal counts only an offset
  // change.
  if (std::memcmp(scratch_.data(), screen_.pixels, scratch_.size()) == 0) return changed;
  std::memcpy(screen_.pixels, scratch_.data(), scratch_.size());
  return true;
}

bool CdgDecoder::LoadColours(const uint8_t* data, int first) {
  bool changed = false;
  for (int i = 0; i < 8; ++i) {
    const int high = data[2 * i], low = data[2 * i + 1];
    // Each colour is two six-bit bytes: red in bits 2..5 of high, green split over high's low two
    // bits and bits 4..5 of low, and blue in low's bottom four bits.
    const uint32_t r = (high >> 2) & 0x0F;
    const uint32_t g = ((high & 0x03) << 2) | ((low >> 4) & 0x03);
    const uint32_t b = low & 0x0F;
    // Multiplying by 17 spreads 0..15 over 0..255, e.g. 15 gives 255 and 8 gives 136.
    const uint32_t rgb = (r * 17) << 16 | (g * 17) << 8 | b * 17;
    changed |= screen_.palette[first + i] != rgb;
    screen_.palette[first + i] = rgb;
  }
  return changed;
}

}  // namespace quib
