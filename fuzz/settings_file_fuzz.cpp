// Any bytes as a settings file or a per-song file: reading must never crash,
// every value must come back within what the reader can produce, and the
// reader's parsed copy must answer as the rules of profile.h read line by line.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_file.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool Header(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  name = Trim(line.substr(
      1, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 1));
  return true;
}

// The first section of the name, its first key of the name, one pair of quotes dropped, cut.
std::string SlowRead(const std::vector<std::string_view>& lines, std::string_view section,
                     std::string_view key, const std::string& def) {
  bool in = false;
  for (std::string_view line : lines) {
    std::string_view name;
    if (Header(line, name)) {
      if (in) break;
      in = Lower(name) == Lower(Trim(section));
      continue;
    }
    size_t eq = line.find('=');
    if (!in || eq == std::string_view::npos || Lower(Trim(line.substr(0, eq))) != Lower(Trim(key)))
      continue;
    std::string_view v = Trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, 2047));
  }
  return def;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quib-fuzz-settings-" + std::to_string(getpid()) + ".ini";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  quib::Settings s = quib::ReadSaverSettings(path);
  quib::Settings d = quib::ReadDialogSettings(path);
  if (s.BGM.size() > 2047 || d.Password.size() > 2047) __builtin_trap();
  quib::Profile p(path);
  (void)p.ReadString("Option", "BGM", "");
  // Every section and key the file names, and each in upper case.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = Lines(text);
  std::vector<std::string> sections, keys;
  for (std::string_view line : lines) {
    std::string_view name;
    if (Header(line, name)) {
      sections.emplace_back(name);
    } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
      keys.emplace_back(line.substr(0, eq));
    }
  }
  sections.resize(std::min<size_t>(sections.size(), 8));
  keys.resize(std::min<size_t>(keys.size(), 8));
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      std::string upper = key;
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
      for (const std::string& k : {key, upper})
        if (p.ReadString(section, k, "\x01") != SlowRead(lines, section, k, "\x01"))
          __builtin_trap();
    }
  }
  // A write must keep the file readable and hold the value written.
  if (size < 512 && p.WriteString("Option", "MESSAGE", "x.txt")) {
    quib::Profile again(path);
    if (again.ReadString("Option", "MESSAGE", "") != "x.txt") __builtin_trap();
  }
  return 0;
}
