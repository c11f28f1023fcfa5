// What the Ogg benchmarks measure beside: a 3-second stereo tone decoded by libvorbisfile
// straight from memory, so that a reader's figure less this one is what the reader adds.
#pragma once

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tonegen/tone.h"

namespace VorbisReference {

inline const std::vector<uint8_t>& ToneFile() {
  static std::vector<uint8_t> bytes = [] {
    ToneGen::ToneSpec spec;
    spec.frames = 3 * 44100;
    return ToneGen::MakeOggTone(spec);
  }();
  return bytes;
}

// The tone opened in libvorbisfile from memory.
class Decoder {
 public:
  Decoder() { ov_open_callbacks(this, &mFile, nullptr, 0, ov_callbacks{&ReadMemory, nullptr, nullptr, nullptr}); }
  ~Decoder() { ov_clear(&mFile); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  long Read(char* out, size_t bytes) { return ov_read(&mFile, out, (int)bytes, 0, 2, 1, &mLink); }

  // Fills `out` whole as the game's readers fill a request; the bytes it could fill.
  size_t Fill(char* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
      long n = Read(out + done, bytes - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    return done;
  }

  // Reads the rest, so that the next read is one at the stream's end.
  void ToTheEnd(std::vector<char>& buffer) {
    while (Read(buffer.data(), buffer.size()) > 0) {
    }
  }

 private:
  static size_t ReadMemory(void* out, size_t size, size_t count, void* self) {
    size_t& at = static_cast<Decoder*>(self)->mAt;
    size_t n = std::min(size * count, ToneFile().size() - at) / size;
    std::memcpy(out, ToneFile().data() + at, n * size);
    at += n * size;
    return n;
  }

  OggVorbis_File mFile;
  size_t mAt = 0;
  int mLink = 0;
};

// The whole tone decoded in requests of `buffer`'s size; the bytes decoded.
inline size_t DecodeInRequests(std::vector<char>& buffer) {
  Decoder decoder;
  size_t total = 0;
  for (;;) {
    size_t done = decoder.Fill(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    total += done;
    if (done < buffer.size()) return total;
  }
}

// Times the reference and `decodeWhole` (the reader measured, decoding the whole tone in requests
// of `buffer`'s size and answering how many reads it made) one after the other in each iteration.
// The counters: "vorbisfile_ms", "<reader>_ms", their "ratio", and "per_read_ns", what the reader
// adds to each of its reads.
template <class DecodeWhole>
void TimeBeside(benchmark::State& state, std::vector<char>& buffer, const std::string& reader, DecodeWhole decodeWhole) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double direct = 0.0, measured = 0.0;
  int64_t reads = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DecodeInRequests(buffer);
    auto t1 = Clock::now();
    reads += decodeWhole();
    auto t2 = Clock::now();
    direct += seconds(t1 - t0);
    measured += seconds(t2 - t1);
  }
  state.counters["vorbisfile_ms"] = direct * 1000.0 / (double)state.iterations();
  state.counters[reader + "_ms"] = measured * 1000.0 / (double)state.iterations();
  state.counters["ratio"] = measured / direct;
  state.counters["per_read_ns"] = (measured - direct) * 1e9 / (double)reads;
}

// A read at the stream's end straight from libvorbisfile: a read's fixed cost, which decoding's
// own hides.
inline void ReadAtTheEnd(benchmark::State& state) {
  std::vector<char> buffer(3528);
  Decoder decoder;
  decoder.ToTheEnd(buffer);
  for (auto _ : state) benchmark::DoNotOptimize(decoder.Read(buffer.data(), buffer.size()));
}

}  // namespace VorbisReference
