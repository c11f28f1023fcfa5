// The framework sound: decoding a 3-second stereo tone through TOggDataSource beside vorbisfile
// over the same bytes (what the source adds: the lock, position keeping, link checks), in reads
// of a second and in the stream thread's refill sizes (20 ms and 50 ms, "per_read_ns" being what
// the source adds to each read), a read at the stream's end (the fixed cost of a read, which
// decoding's own cost hides) through the source and straight from vorbisfile, and one service pass of the stream thread with 32 streams on the
// manual device, half a refill each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/vorbis_reference.h"
#include "core/base/memory_file.h"
#include "core/graphics/sound/ogg_data_source.h"
#include "core/graphics/sound/sound.h"
#include "core/graphics/sound/sound_data.h"
#include "core/graphics/sound/sound_instance.h"
#include "core/graphics/sound/sound_manager.h"
#include "platform/dsound/dsound_test_control.h"

namespace {

using VorbisReference::ToneFile;

void BM_VorbisfileDirect(benchmark::State& state) {
  std::vector<char> buffer(176400);
  for (auto _ : state) benchmark::DoNotOptimize(VorbisReference::DecodeInRequests(buffer));
  state.SetBytesProcessed(state.iterations() * 3 * 176400);
}
BENCHMARK(BM_VorbisfileDirect)->Unit(benchmark::kMillisecond);

void BM_OggDataSource(benchmark::State& state) {
  RegisterMemoryFile(TStr("bench.ogg"), ToneFile().data(), (uint32_t)ToneFile().size());
  std::vector<uint8_t> buffer(176400);
  for (auto _ : state) {
    TOggDataSource source;
    source.Open(TStr("bench.ogg"), false);
    uint64_t at = 0;
    for (int got; (got = source.Read(buffer.data(), at, (int)buffer.size())) > 0;) at += (uint64_t)got;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(state.iterations() * 3 * 176400);
}
BENCHMARK(BM_OggDataSource)->Unit(benchmark::kMillisecond);

// Both in reads of the argument's size, one after the other in each iteration.
void BM_OggDataSourceBeside(benchmark::State& state) {
  RegisterMemoryFile(TStr("bench.ogg"), ToneFile().data(), (uint32_t)ToneFile().size());
  const int block = (int)state.range(0);
  std::vector<char> buffer((size_t)block);
  VorbisReference::TimeBeside(state, buffer, "source", [&] {
    int64_t reads = 0;
    TOggDataSource ogg;
    ogg.Open(TStr("bench.ogg"), false);
    uint64_t at = 0;
    for (int got; (got = ogg.Read(buffer.data(), at, block)) > 0; reads++) at += (uint64_t)got;
    benchmark::DoNotOptimize(at);
    return reads;
  });
}
BENCHMARK(BM_OggDataSourceBeside)->Arg(3528)->Arg(8820)->Unit(benchmark::kMillisecond);

BENCHMARK(VorbisReference::ReadAtTheEnd)->Name("BM_VorbisfileReadAtTheEnd");

void BM_OggDataSourceReadAtTheEnd(benchmark::State& state) {
  RegisterMemoryFile(TStr("bench.ogg"), ToneFile().data(), (uint32_t)ToneFile().size());
  std::vector<char> buffer(3528);
  TOggDataSource ogg;
  ogg.Open(TStr("bench.ogg"), false);
  uint64_t at = 0;
  for (int got; (got = ogg.Read(buffer.data(), at, (int)buffer.size())) > 0;) at += (uint64_t)got;
  for (auto _ : state) benchmark::DoNotOptimize(ogg.Read(buffer.data(), at, (int)buffer.size()));
}
BENCHMARK(BM_OggDataSourceReadAtTheEnd);

// 32 looping streams from one memory-decoded sound; each iteration plays 0.5 s on the device
// and runs one pass, so that every pass has a half of each stream to refill.
void BM_ServicePass32Streams(benchmark::State& state) {
  DSoundTest::UseManualDevice(true);
  RegisterMemoryFile(TStr("bench.ogg"), ToneFile().data(), (uint32_t)ToneFile().size());
  TSoundManager manager(false);
  manager.Initialize();
  auto sound = TSound::Get("bench.ogg");
  std::vector<std::shared_ptr<TSoundInstance>> playing;
  for (int i = 0; i < 32; i++) playing.push_back(sound->Play(true));
  for (auto _ : state) {
    state.PauseTiming();
    DSoundTest::AdvanceFrames(22050);
    state.ResumeTiming();
    manager.ServiceStreams();
  }
}
BENCHMARK(BM_ServicePass32Streams)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
