#include "platform/text_encoding.h"

#include <uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <utility>

#include "platform/code_page.h"
#include "platform/text_convert.h"

namespace quib {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// The detector settles within a few kilobytes; a huge file only costs time.
constexpr size_t MaxDetectBytes = size_t{1} << 20;

// Windows-1252 by table rather than iconv: iconv refuses the five bytes the
// code page leaves undefined, and the last resort must take every byte. Those
// five keep their value as C1 code points, so nothing of the file is lost.
std::string Windows1252ToUtf8(std::string_view bytes) {
  static constexpr char16_t High[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? High[c - 0x80] : c);
  }
  return out;
}

// Appends bytes decoded from charset to out. Every sequence iconv refuses
// becomes one U+FFFD and costs unit bytes (the code unit of UTF-16, one byte
// elsewhere), so the loop always moves on. False when iconv lacks the
// charset; *replaced counts the U+FFFD written.
bool ConvertToUtf8(std::string_view bytes, std::string_view charset, size_t unit, std::string& out,
                   size_t* replaced = nullptr) {
  const iconv_t cd = ThreadIconv("UTF-8", charset);
  if (cd == NoIconv) return false;
  size_t bad = 0;
  char buf[1024];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    int err = errno;
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG && o != buf) continue;
    out.append(Replacement);
    ++bad;
    size_t skip = std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
  }
  // A stateful charset may still owe its return to the initial shift state.
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, static_cast<size_t>(o - buf));
  if (replaced) *replaced = bad;
  return true;
}

std::string Utf16ToUtf8(std::string_view bytes, std::string_view charset) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  if (!ConvertToUtf8(bytes, charset, 2, out)) {
    out.clear();
    for (size_t i = 0; i < bytes.size(); i += 2) out.append(Replacement);
  }
  return out;
}

class Detector {
 public:
  Detector() : ud_(uchardet_new()) {}
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
  ~Detector() {
    if (ud_) uchardet_delete(ud_);
  }

  // The detector's name for the charset, upper case, or "" when it has none.
  std::string Charset(std::string_view bytes) {
    if (!ud_) return {};
    uchardet_reset(ud_);
    bytes = bytes.substr(0, MaxDetectBytes);
    if (uchardet_handle_data(ud_, bytes.data(), bytes.size()) != 0) return {};
    uchardet_data_end(ud_);
    const char* name = uchardet_get_charset(ud_);
    std::string charset = name ? name : "";
    for (char& c : charset)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return charset;
  }

 private:
  uchardet_t ud_;
};

std::string DetectCharset(std::string_view bytes) {
  thread_local Detector detector;
  return detector.Charset(bytes);
}

// Whether the bytes read as Japanese in Shift-JIS: well formed, with
// full-width kana or Japanese punctuation making up a fair share of the
// double-byte characters. Lyrics in Japanese almost always carry kana, while
// Chinese and Korean text, or Western text read this way, hardly ever lands
// on those two rows. The detector misses short Japanese lines (it calls them
// Windows-1252, or nothing), and those are common in lyrics files.
bool ReadsAsJapaneseShiftJis(std::string_view bytes) {
  size_t pairs = 0;
  size_t japanese = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
      continue;
    }
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (!lead || i + 1 >= bytes.size()) return false;
    unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    ++pairs;
    bool hiragana = c == 0x82 && t >= 0x9F && t <= 0xF1;
    bool katakana = c == 0x83 && t >= 0x40 && t <= 0x96;
    bool punctuation = c == 0x81 && t <= 0x7E;  // 、。・ー「」 and their kin
    if (hiragana || katakana || punctuation) ++japanese;
    i += 2;
  }
  return japanese > 0 && japanese * 4 >= pairs;
}

// The detector's names mapped to what iconv should use: the Windows code
// pages are supersets of the standards they are named after, and they are
// what the files were written with. "CP932" in particular keeps 0x5C a
// backslash where "SHIFT_JIS" makes it a yen sign.
std::string_view IconvNameFor(std::string_view detected) {
  static constexpr std::pair<std::string_view, std::string_view> Aliases[] = {
      {"SHIFT_JIS", "CP932"}, {"EUC-KR", "CP949"},   {"UHC", "CP949"},
      {"BIG5", "CP950"},      {"GB2312", "GB18030"}, {"GBK", "GB18030"},
  };
  for (const auto& [from, to] : Aliases)
    if (from == detected) return to;
  return detected;
}

// Detector answers read with the Windows-1252 table. ISO-8859-1 differs from
// it only in 0x80..0x9F, controls there, which no text uses. On a few words
// of Western text the detector reaches for any Latin code page, and two of its
// favourites, the DOS and classic Mac Central European ones, put letters
// where Windows puts its quotes and dashes ("don’t" would become "doními");
// hardly a lyrics file of their era survives. ASCII or no answer means it saw
// nothing it knows.
bool ReadAsWindows1252(std::string_view charset) {
  static constexpr std::string_view Names[] = {
      "", "ASCII", "WINDOWS-1252", "ISO-8859-1", "IBM852", "MAC-CENTRALEUROPE",
  };
  return std::find(std::begin(Names), std::end(Names), charset) != std::end(Names);
}

std::string LegacyToUtf8(std::string_view bytes) {
  std::string charset = DetectCharset(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  if (charset != "SHIFT_JIS" && ReadsAsJapaneseShiftJis(bytes)) {
    size_t replaced = 0;
    if (ConvertToUtf8(bytes, "CP932", 1, out, &replaced) && replaced == 0) return out;
    out.clear();
  }
  // The bytes are not valid UTF-8, whatever the detector says: decoding them
  // as UTF-8 keeps what is valid and marks the rest.
  if (charset == "UTF-8") return DecodeToUtf8(bytes, Encoding::Utf8);
  if (ReadAsWindows1252(charset)) return Windows1252ToUtf8(bytes);
  size_t unit = charset.starts_with("UTF-16") ? 2 : charset.starts_with("UTF-32") ? 4 : 1;
  if (!ConvertToUtf8(bytes, IconvNameFor(charset), unit, out)) return Windows1252ToUtf8(bytes);
  return out;
}

}  // namespace

std::string TextToUtf8(std::string_view bytes) {
  std::string out;
  if (bytes.starts_with(Utf8Bom))
    out = DecodeToUtf8(bytes.substr(Utf8Bom.size()), Encoding::Utf8);
  else if (bytes.starts_with(Utf16LeBom))
    out = Utf16ToUtf8(bytes.substr(Utf16LeBom.size()), "UTF-16LE");
  else if (bytes.starts_with(Utf16BeBom))
    out = Utf16ToUtf8(bytes.substr(Utf16BeBom.size()), "UTF-16BE");
  else if (IsValidUtf8(bytes))
    return std::string(bytes);
  else
    out = LegacyToUtf8(bytes);
  // iconv's output is UTF-8 by contract; a converter that bends it must not
  // reach the importers.
  if (!IsValidUtf8(out)) out = DecodeToUtf8(out, Encoding::Utf8);
  return out;
}

}  // namespace quib
