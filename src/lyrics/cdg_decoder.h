#pragma once
// Karaoke discs carry their words as pictures in the subcode: a stream of
// 24-byte packets, 300 per second of music, each drawing tiles, filling,
// scrolling or loading colours on a 300 x 216 screen of colour indices. This
// decoder turns such a file into the screen as it stands at any packet, so a
// layer can draw it in place of the lyric lines. It keeps snapshots as it
// first passes through the stream, so seeking back costs a bounded number of
// packets however long the song; it knows nothing of Qt or of drawing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quib {

inline constexpr int CdgWidth = 300, CdgHeight = 216;
inline constexpr int CdgPacketsPerSecond = 300;
inline constexpr int CdgPacketBytes = 24;
// The song loader reads at most this much (over two and a half hours of
// pictures); a longer file counts as unreadable.
inline constexpr int64_t CdgMaxFileBytes = int64_t{64} << 20;
// Each snapshot holds a whole screen (~65 KB): this many stay under 8 MB.
inline constexpr int64_t CdgMaxSnapshots = 120;
// Songs up to six minutes get a snapshot every three seconds; longer ones
// space them out to stay within CdgMaxSnapshots.
inline constexpr int64_t CdgSnapshotSeconds = 3;

struct CdgScreen {
  uint8_t pixels[CdgHeight][CdgWidth] = {};  // colour indices 0..15
  uint32_t palette[16] = {};                 // 0x00RRGGBB
  int borderIndex = 0;                       // last border preset colour
  int transparentIndex = -1;                 // the colour shown as transparent, -1 when none
  int hOffset = 0, vOffset = 0;              // fine scroll, 0..5 and 0..11
};

class CdgDecoder {
 public:
  explicit CdgDecoder(std::string bytes);  // the whole .cdg file
  // Snapshots every snapshotInterval packets instead of the interval chosen
  // from the length (which a value below 1 keeps): tests use it to make seeks
  // cross many snapshots; the memory then grows with the stream.
  CdgDecoder(std::string bytes, int64_t snapshotInterval);

  int64_t PacketCount() const { return packetCount_; }
  int64_t SnapshotInterval() const { return interval_; }
  // The screen as it stands after every packet before `packet` (packets
  // 0 .. packet-1) has been applied; clamps to 0..PacketCount(). Forward
  // moves apply only the new packets; a move back starts from the nearest
  // snapshot at or before it, so any seek costs at most one snapshot
  // interval of packets.
  const CdgScreen& SeekTo(int64_t packet);
  const CdgScreen& Screen() const { return screen_; }
  int64_t Position() const { return position_; }
  // The number of packets before Position() that changed the screen,
  // palette, border, offsets or transparency. It depends only on the
  // position, so the layer redraws exactly when it differs from the last one
  // it drew, after seeks back as well as forward.
  uint64_t Version() const { return version_; }

 private:
  struct Snapshot {
    CdgScreen screen;
    uint64_t version = 0;
  };

  void Restore(const Snapshot& snapshot, int64_t position);
  void KeepSnapshotIfDue();
  // True when the packet changed anything.
  bool Apply(const uint8_t* packet);
  bool MemoryPreset(int colour);
  bool BorderPreset(int colour);
  bool TileBlock(const uint8_t* data, bool exclusiveOr);
  bool Scroll(const uint8_t* data, bool wrap);
  bool LoadColours(const uint8_t* data, int first);

  std::string bytes_;
  int64_t packetCount_ = 0;
  int64_t interval_ = 1;
  int64_t position_ = 0;
  uint64_t version_ = 0;
  CdgScreen screen_;
  // Snapshot k holds the state at packet k * interval_; they are kept in
  // order the first time the decoding passes their packet.
  std::vector<std::unique_ptr<Snapshot>> snapshots_;
  // The moved screen of a scroll, kept to see whether the move changed anything.
  std::vector<uint8_t> scratch_;
};

// The packet that plays at ms of the music (ms * 300 / 1000, at least 0).
int64_t CdgPacketAt(int64_t ms);

}  // namespace quib
