// The engine's Ogg reader at the sizes the mixer reads: a 3-second stereo tone decoded in reads
// of 20 ms (3,528 bytes) and 50 ms (8,820 bytes) through cOggReader, beside libvorbisfile reading
// the same bytes in the same sizes in the same run. What the reader adds per read is the
// difference: the source's callbacks, position keeping, the link check and the way it enters the
// decoder ("per_read_ns" is that difference over the reads of one pass). The reads' fixed cost
// alone, too small to tell from decoding's: a read at the stream's end, through the reader
// (BM_OggReaderReadAtTheEnd) and straight from libvorbisfile (BM_VorbisfileReadAtTheEnd).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio_engine/ogg_reader.h"
#include "bench/vorbis_reference.h"

namespace {

using VorbisReference::ToneFile;

// The file's bytes as the engine's readers give them.
class BytesReader : public Tarn::cIReader, public Tarn::cISeek {
 public:
  int Open() override {
    mAt = 0;
    return 0;
  }
  int Close() override { return 0; }
  int Read(void* out, uint32_t n, uint32_t* got) override {
    *got = (uint32_t)std::min<size_t>(n, ToneFile().size() - mAt);
    std::memcpy(out, ToneFile().data() + mAt, *got);
    mAt += *got;
    return 0;
  }
  int Seek(uint32_t to, uint32_t* landed) override {
    mAt = std::min<size_t>(to, ToneFile().size());
    if (landed) *landed = (uint32_t)mAt;
    return 0;
  }
  int GetSize(uint32_t* size) override {
    *size = (uint32_t)ToneFile().size();
    return 0;
  }

 private:
  size_t mAt = 0;
};

void BM_OggReaderBeside(benchmark::State& state) {
  const uint32_t block = (uint32_t)state.range(0);
  std::vector<char> buffer(block);
  VorbisReference::TimeBeside(state, buffer, "reader", [&] {
    int64_t reads = 0;
    BytesReader bytes;
    Tarn::cOggReader ogg(&bytes, false);
    ogg.Open();
    for (;;) {
      uint32_t got = 0;
      ogg.Read(buffer.data(), block, &got);
      benchmark::DoNotOptimize(buffer.data());
      reads++;
      if (got < block) return reads;
    }
  });
}
BENCHMARK(BM_OggReaderBeside)->Arg(3528)->Arg(8820)->Unit(benchmark::kMillisecond);

BENCHMARK(VorbisReference::ReadAtTheEnd)->Name("BM_VorbisfileReadAtTheEnd");

void BM_OggReaderReadAtTheEnd(benchmark::State& state) {
  std::vector<char> buffer(3528);
  BytesReader bytes;
  Tarn::cOggReader ogg(&bytes, false);
  ogg.Open();
  uint32_t got = 1;
  while (got > 0) ogg.Read(buffer.data(), (uint32_t)buffer.size(), &got);
  for (auto _ : state) {
    ogg.Read(buffer.data(), (uint32_t)buffer.size(), &got);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_OggReaderReadAtTheEnd);

}  // namespace

BENCHMARK_MAIN();
