// An allocation and its free as every library in the program makes them (malloc and free, which
// the platform layer answers) beside the C library's own entry points (__libc_malloc and
// __libc_free) in the same run: what the layer adds to each. Sizes: a small block, one of the
// Vorbis decoder's larger ones, and one the C library maps on its own.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/win32/win32.h"

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
}

namespace {

void BM_MallocFree(benchmark::State& state) {
  GetTickCount();  // the layer is loaded
  const size_t size = (size_t)state.range(0);
  for (auto _ : state) {
    void* block = std::malloc(size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(16 << 10)->Arg(1 << 20);

void BM_LibcMallocFree(benchmark::State& state) {
  const size_t size = (size_t)state.range(0);
  for (auto _ : state) {
    void* block = __libc_malloc(size);
    benchmark::DoNotOptimize(block);
    __libc_free(block);
  }
}
BENCHMARK(BM_LibcMallocFree)->Arg(64)->Arg(16 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
