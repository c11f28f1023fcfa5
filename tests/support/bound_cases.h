// Files of a kind just under, at and past the bound of their kind (core/base/file_bounds.h), and far
// past it: the cases every reader's table of bounds runs, the file written for each, and the line
// the game says of one it does not read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_control.h"

struct BoundCase {
  const char* name;
  uint64_t size;
  bool read;  // whether a reader takes it
};

// The far one is sparse, quick to make whatever its size, and larger than an int holds.
inline std::vector<BoundCase> BoundCases(uint64_t bound) {
  return {{"just under the bound", bound - 1, true},
          {"at the bound", bound, true},
          {"one byte past the bound", bound + 1, false},
          {"5 GB past it", bound + (5ull << 30), false}};
}

// Writes body and pads it to size bytes with `pad' (blanks: after a document, or in a script, they
// change nothing); a file past 64 MB is padded sparsely, with NULs no reader that keeps to its
// bound ever reads.
inline void WriteSized(const std::string& path, const std::string& body, uint64_t size, char pad = ' ') {
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary);
  out << body;
  const uint64_t kSparseFrom = 64u << 20;
  if (size > kSparseFrom || size < body.size()) {
    out.close();
    std::filesystem::resize_file(path, size);
    return;
  }
  std::string padding(1u << 16, pad);
  for (uint64_t left = size - body.size(); left > 0;) {
    uint64_t piece = left < padding.size() ? left : padding.size();
    out.write(padding.data(), (std::streamsize)piece);
    left -= piece;
  }
}

// What the game says of a file of that size it does not read.
inline std::string TooLargeLine(const std::string& what, const std::string& path, uint64_t size, uint64_t bound) {
  return what + " \"" + path + "\" (" + std::to_string(size) + " bytes) is larger than " + std::to_string(bound) +
         " bytes; it is not read";
}

// Bytes this thread (or the thread `tid` of this process) has read from files so far (its task's
// rchar): what other threads read meanwhile, guards that look at it included, is not counted.
inline uint64_t BytesRead(int tid = 0) {
  std::ifstream io(tid ? "/proc/self/task/" + std::to_string(tid) + "/io" : std::string("/proc/thread-self/io"));
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

// What a reader reads besides the file it is tested on (the other files it looks at, the C
// library's buffer past the last byte), at most.
inline constexpr uint64_t kReadsBeside = 1u << 20;

// Runs `read`, a reader at work on the file at `path`, on this thread, and answers the bytes this
// thread read meanwhile; more than `most` fails the test. A reader that does not keep to its bound
// finds the file cut to nothing under it as soon as it has read past `most`, so that it meets the
// file's end at once instead of reading through gigabytes of a sparse file for minutes.
uint64_t ReadWithin(const std::string& path, uint64_t most, const std::function<void()>& read);

// How many times a line (or any piece of text) was said.
inline size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

// What a test does to a file once, the next time a bounded reader has taken its size and not yet
// read it (the "boundedlook" start point): a file that grows as it is read. Set it, then install
// the hook (WatchBoundedLook(true)); the change is dropped once run.
inline std::function<void()>& ChangeAtLook() {
  static std::function<void()> change;
  return change;
}
inline void WatchBoundedLook(bool on) {
  TestControl::SetStartPointHook(on ? +[](const char* point) {
    if (std::string(point) != "boundedlook" || !ChangeAtLook()) return;
    auto change = std::move(ChangeAtLook());
    ChangeAtLook() = nullptr;
    change();
  } : nullptr);
}
