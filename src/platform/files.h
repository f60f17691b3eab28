#pragma once
// File-system stand-ins: existence (file or folder alike), folder listings,
// rename, and whole text files by lines. Paths are Linux paths with "/".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quib {

// The most the program reads of a file of each kind. Every file it reads is a
// user's choice (or lies where one is looked for), and one far larger than any
// real file of its kind would only cost memory and time; it counts as
// unreadable, like a missing one.
inline constexpr size_t MaxSettingsFileBytes = size_t{1} << 20;  // the ini and per-song files
inline constexpr size_t MaxLyricsFileBytes = size_t{16} << 20;
inline constexpr size_t MaxPictureFileBytes = size_t{64} << 20;
// Width times height a picture may declare: the decoder holds that much at
// once (a progressive JPEG all of its coefficients), whatever the file's size.
inline constexpr int64_t MaxPicturePixels = 100'000'000;
// Scans of one JPEG: each scan passes over the whole picture again, and a
// file of a few megabytes can hold thousands. A large picture gets fewer: its
// scans together may cover MaxJpegScanPixels, 50 passes over the largest
// picture, several times what encoders write.
inline constexpr int MaxJpegScans = 500;
inline constexpr int64_t MaxJpegScanPixels = 50 * MaxPicturePixels;

// True when the path names an existing file or folder; an empty path never exists.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Names (not paths) of the entries of folder matching a shell pattern such
// as "*.jpg" or "*.*" (matched without regard to ASCII case, like the
// platform the program was made for; "*.*" also matches names without a dot).
// Files and folders alike, without "." and "..", sorted by CompareNoCase.
// Returns false when the folder cannot be read.
bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names);

// The names of the files matching pattern in folder and in every folder
// below it, as paths relative to folder ("a/b/song.mp3"). Hidden folders
// (".name") and links to folders are not entered, so a library that links
// back into itself ends; at most maxDepth levels and maxNames names are
// taken. False when folder itself cannot be listed.
inline constexpr size_t MaxTreeNames = 100000;
bool ListFolderTree(const std::string& folder, const std::string& pattern,
                    std::vector<std::string>& names, int maxDepth = 16,
                    size_t maxNames = MaxTreeNames);

// Fails when to already exists (the rename the program was designed around never replaces).
bool RenamePath(const std::string& from, const std::string& to);
// False when from cannot be read (see ReadFileBytes) or to cannot be written.
bool CopyFileBytes(const std::string& from, const std::string& to,
                   size_t maxBytes = MaxLyricsFileBytes);

// Reads a text file as lines ending in CR LF, LF or CR; bytes unchanged.
// A final line end does not add an empty line. False when it cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   size_t maxBytes = MaxLyricsFileBytes);

// Writes lines, each ending in CR LF, through a temporary file in the same
// folder that is renamed into place: a failed write leaves the old file
// intact and no partial file behind. False on any failure.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// Writes bytes the same safe way, with the given permission bits for a new file
// (an existing file keeps its own). A read-only file (owner write bit clear)
// is refused even for root; a symbolic link is written through to its target.
// Temporary files of an earlier write of the same file whose process has died
// (killed in the middle of its write) are removed on the way.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, int mode = 0644);

// Opens a regular file for reading; -1 for anything else (a FIFO, a device, a
// folder, a socket: opening or reading those can wait forever or never end)
// and for a file larger than maxBytes. The open never blocks. The caller closes it.
int OpenRegularFile(const std::string& path, size_t maxBytes);

// The whole of a regular file of at most maxBytes bytes. False, with bytes
// empty, when OpenRegularFile refuses it, on a read error, and when more than
// maxBytes arrive (a file that grows while it is read).
bool ReadFileBytes(const std::string& path, std::string& bytes,
                   size_t maxBytes = MaxLyricsFileBytes);

// Folder part of a path: everything up to and including its last "/"; empty without one.
std::string FolderPart(const std::string& path);
// File name: everything after the last "/".
std::string FileNamePart(const std::string& path);
// Extension from the last "." of the file name, with the dot, lower-cased ("" when none).
std::string LowerExtension(const std::string& path);
// The path with its extension (from the last "." of the file name) replaced;
// appended when there is none.
std::string ChangeExtension(const std::string& path, const std::string& ext);
// ASCII case-insensitive comparison, as the catalogue orders and finds names.
int CompareNoCase(const std::string& a, const std::string& b);

}  // namespace quib
