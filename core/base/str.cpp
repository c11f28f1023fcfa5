// TStr: shared copy-on-write byte string, UTF-8 helpers and printf-style formatting.
#include "core/base/str.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

namespace {
// c_str hands this out for the null record, so callers always get a readable, NUL-terminated text.
const char kEmptyText[1] = {0};
const uint32_t kMinCapacity = 16;

// Clamps a requested size into [16, 0x7FFFFFFF] so later casts to int stay non-negative. A request
// of 5 gives 16; one of 3,000,000,000 gives 2147483647.
uint32_t AtLeastMin(uint64_t n) {
  if (n < kMinCapacity) return kMinCapacity;
  if (n > 0x7FFFFFFFu) return 0x7FFFFFFFu;
  return (uint32_t)n;
}

// The cast to unsigned char keeps bytes 0x80 and above out of the negative range, where
// std::toupper's behaviour is undefined.
int Upper(char c) { return std::toupper((unsigned char)c); }
}  // namespace

// The buffer and its record are freed together by Release. The reference count starts at 1, for
// the handle that receives the record.
TStrData* TStr::NewRecord(uint32_t capacity) {
  // The buffer lives in the same allocation, right after the record: one heap block a string.
  // Without memory for it, the failure is the standard containers' (callers end in order).
  void* block = std::malloc(sizeof(TStrData) + capacity);
  if (!block) throw std::bad_alloc();
  TStrData* d = new (block) TStrData;
  d->chars = (char*)(d + 1);
  d->chars[0] = 0;
  d->refs.store(1, std::memory_order_relaxed);
  d->capacity = capacity;
  return d;
}

// Only the holder that takes the count from 1 to 0 destroys the record. acq_rel orders other
// holders' earlier reads before the free. Null handles, such as moved-from ones, are accepted.
void TStr::Release(TStrData* data) {
  if (!data) return;
  if (data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    data->~TStrData();
    std::free(data);
  }
}

// A null text gets a 16-byte empty record, not the null record. Other text gets exactly strlen + 1
// bytes, with no minimum: "abc" gets capacity 4.
TStr::TStr(const char* text) {
  if (!text) {
    mData = NewRecord(kMinCapacity);
    return;
  }
  size_t n = std::strlen(text);
  mData = NewRecord((uint32_t)(n + 1));
  std::memcpy(mData->chars, text, n + 1);
}

// All n bytes are copied even when they hold NULs, but Length and c_str stop at the first NUL. For
// example, n = 3 gives capacity 16.
TStr::TStr(const char* bytes, int n) {
  if (n < 0) n = 0;
  mData = NewRecord(AtLeastMin((uint64_t)n + 1));
  if (bytes && n > 0) std::memcpy(mData->chars, bytes, (size_t)n);
  mData->chars[n] = 0;
}

// Copies share the record. A relaxed increment is enough because the source already holds a
// reference.
TStr::TStr(const TStr& other) : mData(other.mData) {
  if (mData) mData->refs.fetch_add(1, std::memory_order_relaxed);
}

TStr::~TStr() { Release(mData); }

TStr& TStr::operator=(const TStr& other) {
  // When both handles already share a record, nothing changes. Otherwise the new reference is
  // taken before the old one is dropped.
  if (this == &other || mData == other.mData) return *this;
  if (other.mData) other.mData->refs.fetch_add(1, std::memory_order_relaxed);
  Release(mData);
  mData = other.mData;
  return *this;
}

// The moved-from handle becomes the null record, which reads as empty.
TStr& TStr::operator=(TStr&& other) noexcept {
  if (this != &other) {
    Release(mData);
    mData = other.mData;
    other.mData = nullptr;
  }
  return *this;
}

TStr& TStr::operator=(const char* text) {
  // The text may point into this string's own buffer, so build before releasing.
  TStr made(text);
  return *this = std::move(made);
}

// Always builds a new record, even when shrinking, so any sharing ends. Bytes past the kept ones
// are zeroed.
void TStr::Reserve(int n) {
  uint32_t capacity = AtLeastMin(n < 0 ? 0 : (uint64_t)n);
  TStrData* fresh = NewRecord(capacity);
  uint32_t keep = 0;
  if (mData) {
    // Bounded by the old buffer so binary contents written with WriteAt survive too.
    keep = mData->capacity < capacity ? mData->capacity : capacity;
    std::memcpy(fresh->chars, mData->chars, keep);
  }
  std::memset(fresh->chars + keep, 0, capacity - keep);
  // Keeps a shrunk copy terminated. For example, a 26-letter text (capacity 27) reserved to 20
  // keeps 20 bytes, byte 19 becomes NUL, and 19 letters remain.
  fresh->chars[capacity - 1] = 0;
  Release(mData);
  mData = fresh;
}

// The rebuild goes through TStr(const char*), so the new capacity is the length + 1 and bytes
// after the first NUL are not carried over.
void TStr::MakePrivate() {
  if (!mData || mData->refs.load(std::memory_order_acquire) <= 1) return;
  TStr copy(mData->chars);
  *this = std::move(copy);
}

const char* TStr::c_str() const { return mData ? mData->chars : kEmptyText; }

// strlen on every call: linear in the text, and it ends at the first embedded NUL.
int TStr::Length() const { return mData ? (int)std::strlen(mData->chars) : 0; }

char TStr::operator[](unsigned index) const {
  // Only the bytes up to index are scanned, so walking a string by index stays linear-ish.
  if (!mData || index >= mData->capacity) return 0;
  // A NUL before index means index lies past the text. For "ab" with capacity 16, index 5 finds
  // the NUL at 2 and yields 0.
  if (std::memchr(mData->chars, 0, index)) return 0;
  return mData->chars[index];
}

int TStr::ToInt() const {
  // atoi's rules, but strtol's saturation instead of undefined overflow.
  errno = 0;
  // strtol skips leading white space and stops at the first non-digit, so "12ab" gives 12 and "ab"
  // gives 0.
  long v = std::strtol(c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

float TStr::ToFloat() const { return (float)std::atof(c_str()); }

int TStr::Compare(const TStr& other) const {
  // Same record, both null included, means equal without a scan.
  if (mData == other.mData) return 0;
  // strcmp compares bytes as unsigned char.
  int r = std::strcmp(c_str(), other.c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int TStr::Find(char c, int flags, int start) const {
  int len = Length();
  if (start < 0) start = 0;
  if (len == 0 || start >= len) return -1;
  const char* s = mData->chars;
  bool fold = (flags & kIgnoreCase) != 0;
  int want = fold ? Upper(c) : (unsigned char)c;
  auto hit = [&](int i) { return (fold ? Upper(s[i]) : (unsigned char)s[i]) == want; };
  // Backward, the scan starts at len-1-start: in "abcabc", Find('a', kBackward, 1) starts at index
  // 4 and returns 3.
  if (flags & kBackward) {
    for (int i = len - 1 - start; i >= 0; --i)
      if (hit(i)) return i;
  } else {
    for (int i = start; i < len; ++i)
      if (hit(i)) return i;
  }
  return -1;
}

// An empty needle matches at once: forward at start, backward at len-start. A needle longer than
// the text makes both loops empty, giving -1.
int TStr::Find(TStr needle, int flags, int start) const {
  int len = Length();
  if (start < 0) start = 0;
  if (len == 0 || start >= len) return -1;
  int nlen = needle.Length();
  const char* s = mData->chars;
  const char* n = needle.c_str();
  bool fold = (flags & kIgnoreCase) != 0;
  auto matchAt = [&](int pos) {
    for (int k = 0; k < nlen; ++k) {
      if (fold ? Upper(s[pos + k]) != Upper(n[k]) : s[pos + k] != n[k]) return false;
    }
    return true;
  };
  if (flags & kBackward) {
    // Backward, the first candidate is len-nlen-start: "bc" in "abcabc" with start 0 is tried at 4
    // first and found there.
    for (int i = len - nlen - start; i >= 0; --i)
      if (matchAt(i)) return i;
  } else {
    for (int i = start; i <= len - nlen; ++i)
      if (matchAt(i)) return i;
  }
  return -1;
}

// Always builds a new record, even when one side is empty, sized to both lengths plus the NUL.
TStr operator+(const TStr& a, const TStr& b) {
  int la = a.Length(), lb = b.Length();
  TStr r;
  r.mData = TStr::NewRecord(AtLeastMin((uint64_t)la + lb + 1));
  std::memcpy(r.mData->chars, a.c_str(), (size_t)la);
  std::memcpy(r.mData->chars + la, b.c_str(), (size_t)lb + 1);
  return r;
}

TStr TStr::operator+(char c) const {
  int len = Length();
  TStr r;
  r.mData = NewRecord(AtLeastMin((uint64_t)len + 2));
  std::memcpy(r.mData->chars, c_str(), (size_t)len);
  r.mData->chars[len] = c;
  r.mData->chars[len + 1] = 0;
  return r;
}

// count 0, or a start at or past the end, yields a 16-byte empty record rather than the null one.
// For example, "hello".SubStr(1, 10) gets capacity 11 and text "ello".
TStr TStr::SubStr(int start, int count) const {
  int len = Length();
  if (start < 0) start = 0;
  if (start >= len || count == 0) return TStr(nullptr, 0);
  int avail = len - start;
  if (count < 0 || count > avail) {
    // The record is still sized by the requested count; the copy stops at the source's NUL.
    TStr r;
    r.mData = NewRecord(AtLeastMin(count < 0 ? (uint64_t)avail + 1 : (uint64_t)count + 1));
    std::memcpy(r.mData->chars, mData->chars + start, (size_t)avail);
    r.mData->chars[avail] = 0;
    return r;
  }
  TStr r;
  r.mData = NewRecord(AtLeastMin((uint64_t)count + 1));
  std::memcpy(r.mData->chars, mData->chars + start, (size_t)count);
  r.mData->chars[count] = 0;
  return r;
}

// Refused code points give the null record. Code point 0 encodes to a single NUL, so the result
// has length 0.
TStr TStr::FromCodePoint(uint32_t cp) {
  char buf[5] = {0};
  int n = Utf8EncodeChar(cp, buf);
  if (n == 0) return TStr();
  return TStr(buf, n);
}

// The copy is taken before the first vsnprintf consumes args, so a long result can be formatted a
// second time. The stack buffer covers results under 4096 bytes.
TStr TStr::VFormat(const char* format, va_list args) {
  char buf[4096];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n >= 0 && n < (int)sizeof buf) {
    va_end(again);
    return TStr(buf, n);
  }
  if (n < 0) {
    // An encoding error: there is nothing to measure a second time.
    va_end(again);
    return TStr("");
  }
  TStr r;
  // Reserve gives a zeroed record of n+1 bytes, exactly what the second pass writes.
  r.Reserve(n + 1);
  std::vsnprintf(r.mData->chars, (size_t)n + 1, format, again);
  va_end(again);
  return r;
}

TStr TStr::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TStr r = VFormat(format, args);
  va_end(args);
  return r;
}

void TStr::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TStr r = VFormat(format, args);
  va_end(args);
  *this = std::move(r);
}

// Growth is to the exact need, not doubled. For example, "abc" (capacity 4) += "de" needs 6 bytes
// and reserves 16.
TStr& TStr::operator+=(const TStr& other) {
  TStr keep(other);  // other may be this very string
  MakePrivate();
  int la = Length(), lb = keep.Length();
  uint64_t need = (uint64_t)la + lb + 1;
  if (!mData || mData->capacity < need) Reserve((int)AtLeastMin(need));
  std::memcpy(mData->chars + la, keep.c_str(), (size_t)lb + 1);
  return *this;
}

TStr& TStr::operator+=(char c) {
  // The same sizing as appending a one-byte string, without building one.
  MakePrivate();
  int len = Length();
  uint64_t need = (uint64_t)len + 2;
  if (!mData || mData->capacity < need) Reserve((int)AtLeastMin(need));
  mData->chars[len] = c;
  mData->chars[len + 1] = 0;
  return *this;
}

// Goes through a TStr, so any bytes after an embedded NUL are not appended.
void TStr::Append(const char* bytes, int n) { *this += TStr(bytes, n); }

// pos -1 means the current length. Capacity doubles until it fits: capacity 16 with pos 10 and n
// 20 needs 31, so it grows to 32.
int TStr::WriteAt(int pos, const void* bytes, int n, bool terminate) {
  MakePrivate();
  if (n < 0) n = 0;
  if (pos < 0) pos = Length();
  uint64_t need = (uint64_t)pos + n + 1;
  if (!mData) {
    Reserve((int)AtLeastMin(need));
  } else if (need > mData->capacity) {
    uint64_t cap = mData->capacity ? mData->capacity : 1;
    while (cap < need) cap *= 2;
    Reserve((int)AtLeastMin(cap));
  }
  if (n > 0) std::memmove(mData->chars + pos, bytes, (size_t)n);
  // Without the terminator, the bytes after pos+n stay, so writing inside a text keeps its tail.
  if (terminate) mData->chars[pos + n] = 0;
  return pos + n;
}

void TStr::ToLower() {
  MakePrivate();
  if (!mData) return;
  // Byte by byte with the current C locale. Each byte of a multibyte UTF-8 character is passed on
  // its own.
  for (char* p = mData->chars; *p; ++p) *p = (char)std::tolower((unsigned char)*p);
}

// For example, "hello".Erase(1, 2) moves "lo" and its NUL down, giving "hlo". A count that runs
// past the end cuts the text at start.
void TStr::Erase(int start, int count) {
  MakePrivate();
  int len = Length();
  if (start < 0 || start >= len) return;
  if (count < 0 || count >= len - start) {
    mData->chars[start] = 0;
    return;
  }
  std::memmove(mData->chars + start, mData->chars + start + count, (size_t)(len - start - count) + 1);
}

// The buffer grows only when the replacement is longer. Forward, "aaa" with "a" replaced by "bb"
// and kReplaceAll matches at 0, 2 and 4, giving "bbbbbb". The next start of 6 then ends the
// search.
void TStr::Replace(TStr find, TStr replacement, int flags, int start) {
  MakePrivate();
  if (Length() == 0) return;
  int lf = find.Length(), lr = replacement.Length();
  int delta = lr - lf;
  for (;;) {
    int m = Find(find, flags, start);
    if (m < 0) return;
    int len = Length();
    if (delta > 0 && (uint64_t)len + delta + 1 > mData->capacity) Reserve(len + delta + 1);
    if (delta != 0)
      std::memmove(mData->chars + m + lr, mData->chars + m + lf, (size_t)(len - m - lf) + 1);
    std::memcpy(mData->chars + m, replacement.c_str(), (size_t)lr);
    // An empty find string matches everywhere, including inside what was just inserted.
    if (!(flags & kReplaceAll) || lf == 0) return;
    if (flags & kBackward) {
      // Go on below the match; counting the next start from the match would revisit the
      // inserted text and, when it contains the find string, never end.
      if (m - lf < 0) return;
      // For example, "xax" with "x" replaced by "y", kBackward and kReplaceAll first changes index
      // 2. It then searches again with start 1, changes index 0 to give "yay", and stops since
      // m-lf < 0.
      start = Length() - m;
    } else {
      start = m + lr;
    }
  }
}

// Looks at the lead byte only: continuation bytes 0x80–0xBF count as 1 and any byte from 0xF0 up
// counts as 4.
int Utf8CharLength(unsigned char lead) {
  if (lead == 0) return 0;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

int Utf8EncodeChar(uint32_t cp, char* out) {
  // Refused: U+FFFE, U+FFFF, U+FEFF and anything past U+10FFFF. Surrogates are still encoded.
  if (cp == 0xFFFE || cp == 0xFEFF || cp == 0xFFFF || cp >= 0x110000) return 0;
  unsigned char* o = (unsigned char*)out;
  if (cp < 0x80) {
    o[0] = (unsigned char)cp;
    return 1;
  }
  if (cp < 0x800) {
    o[0] = (unsigned char)(0xC0 | (cp >> 6));
    o[1] = (unsigned char)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = (unsigned char)(0xE0 | (cp >> 12));
    o[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    o[2] = (unsigned char)(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = (unsigned char)(0xF0 | (cp >> 18));
  o[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
  o[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
  o[3] = (unsigned char)(0x80 | (cp & 0x3F));
  return 4;
}

uint32_t Utf8DecodeChar(const char* p) {
  // The offsets remove the lead and continuation marker bits that the shifts pile up. For C3 A9,
  // (0xC3<<6)+0xA9 = 0x3169, and minus 0x3080 that is 0xE9.
  static const uint32_t kOffsets[5] = {0, 0, 0x3080u, 0xE2080u, 0x3C82080u};
  const unsigned char* s = (const unsigned char*)p;
  int n = Utf8CharLength(s[0]);
  if (n == 0) return 0;
  // A lone continuation byte (0x80–0xBF) is malformed and gives 0.
  if (n == 1) return s[0] < 0x80 ? s[0] : 0;
  uint32_t v = s[0];
  for (int i = 1; i < n; ++i) {
    // Checked byte by byte so a NUL stops the walk before it reads past the text.
    if (!(s[i] & 0x80)) return 0;
    v = (v << 6) + s[i];
  }
  return v - kOffsets[n];
}

int Utf8WellFormedLength(const char* text, size_t n) {
  const unsigned char* p = (const unsigned char*)text;
  if (n == 0) return 0;
  if (p[0] < 0x80) return 1;
  // Leads 0x80–0xC1 give 0, so two-byte overlong forms and stray continuation bytes are refused
  // here.
  int length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
  if (length == 0 || p[0] > 0xF4 || (size_t)length > n) return 0;
  for (int k = 1; k < length; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  if (p[0] == 0xE0 && p[1] < 0xA0) return 0;   // overlong
  if (p[0] == 0xED && p[1] >= 0xA0) return 0;  // surrogates
  if (p[0] == 0xF0 && p[1] < 0x90) return 0;   // overlong
  if (p[0] == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
  return length;
}

// Returns the same shared record when every sequence is well formed. Otherwise every byte is
// re-encoded as code point 0–255. For example, "caf\xE9" has a lead that claims three bytes with
// one left, so the result is "caf" followed by C3 A9.
TStr Utf8OrLatin1(const TStr& text) {
  const char* p = text.c_str();
  size_t n = (size_t)text.Length(), i = 0;
  while (i < n) {
    int length = Utf8WellFormedLength(p + i, n - i);
    if (length == 0) break;
    i += (size_t)length;
  }
  if (i == n) return text;
  TStr out;
  for (size_t k = 0; k < n; ++k) {
    char bytes[4];
    int length = Utf8EncodeChar((unsigned char)p[k], bytes);
    for (int b = 0; b < length; ++b) out += bytes[b];
  }
  return out;
}

namespace {

// Code points that draw nothing, as closed ranges in ascending order: Unicode's white space and
// its default-ignorable characters, the controls, and the fillers that fonts draw as blanks.
constexpr struct {
  uint32_t first, last;
} kBlankRanges[] = {
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
    {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

}  // namespace

// Stops at the first range that starts above cp, which relies on the ascending order. 0x41 passes
// the first range and stops at the range starting at 0x7F, giving false.
bool IsBlankChar(uint32_t cp) {
  for (const auto& range : kBlankRanges) {
    if (cp < range.first) return false;
    if (cp <= range.last) return true;
  }
  return false;
}

// start stays n until a visible character is seen, and end marks the byte after the last one. For
// example, " \xC2\xA0ab " skips the space and U+00A0 and returns "ab".
TStr TrimBlanks(const TStr& text) {
  const char* p = text.c_str();
  size_t n = (size_t)text.Length(), start = n, end = 0;
  for (size_t i = 0; i < n;) {
    // A byte that starts no well-formed sequence is one visible character of its own.
    int wellFormed = Utf8WellFormedLength(p + i, n - i);
    size_t length = wellFormed > 0 ? (size_t)wellFormed : 1;
    if (wellFormed == 0 || !IsBlankChar(Utf8DecodeChar(p + i))) {
      if (start == n) start = i;
      end = i + length;
    }
    i += length;
  }
  // All blank or empty input gives the null record; when nothing is trimmed, the same record is
  // returned.
  if (start == n) return TStr();
  if (start == 0 && end == n) return text;
  return text.SubStr((int)start, (int)(end - start));
}

void PrintTo(const TStr& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }

size_t std::hash<TStr>::operator()(const TStr& s) const noexcept {
  // FNV-1a over the bytes.
  uint64_t h = 1469598103934665603ull;
  // Stops at the first NUL, as Compare's strcmp does, so strings that compare equal hash equal.
  for (const unsigned char* p = (const unsigned char*)s.c_str(); *p; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  return (size_t)h;
}
