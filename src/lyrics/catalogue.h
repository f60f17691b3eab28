#pragma once
// Order and look-up of the song catalogue (and the picture list), shared by
// the song keys, the play list and folder play so that they agree on which
// entry is the current song.
#include <string>
#include <vector>

namespace quib {

// Sorts without regard to ASCII case. Names equal but for case ("a.wav" and
// "A.wav", two files on Linux) follow in byte order, so their order never
// depends on the order the folder listed them in.
void SortCatalogue(std::vector<std::string>& entries);

// Index of the entry naming path: the byte-equal one when there is one,
// otherwise the first equal but for case; -1 when there is none.
int FindCatalogueEntry(const std::vector<std::string>& entries, const std::string& path);

// Extension (lower-cased) is one of .wma .mp2 .mp3 .wav .mid .kar .ogg, or
// .zip (a song packed with its CD+G pictures).
bool IsMusicFile(const std::string& path);
// MIDI music (.mid, or .kar: MIDI with the words in it), whose position is
// counted rather than read back.
bool IsMidiFile(const std::string& path);

// Fills out with folder + "/" + name for each "*.jpg" of folder, in
// SortCatalogue order. Empty when the folder cannot be read.
void ScanImages(const std::string& folder, std::vector<std::string>& out);

// Music files of a folder (folder ends in "/"), in SortCatalogue order;
// with below, also those of every folder below it (a song library: one
// folder per song, or artist and album folders), sorted by path. False
// when the folder cannot be listed.
bool ListMusicFiles(const std::string& folder, std::vector<std::string>& out, bool below = false);

}  // namespace quib
