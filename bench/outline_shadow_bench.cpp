// The outline-and-shadow effect on the 12-megapixel photo: both stages with
// no blur between them, default settings, fixed colors. Argument 0 gives
// every run a fresh scratch, as each file of a batch gets (its planes are
// allocated and touched for the first time); argument 1 keeps one scratch
// for all runs, as the preview does.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "effects/outline_shadow.h"

namespace {

void BM_OutlineShadow12MP(benchmark::State& state) {
    const BenchPicture& photo = BenchPicture12MP(false);
    BenchPicture picture;
    picture.SetSize(photo.width, photo.height, photo.channels);
    OutlineShadowSettings settings{};
    ResetOutlineShadowSettings(&settings);
    const bool keepScratch = state.range(0) != 0;
    OutlineShadowScratch kept;
    for (auto _ : state) {
        state.PauseTiming();
        picture.CopyPixels(photo);
        state.ResumeTiming();
        OutlineShadowScratch fresh;
        OutlineShadowScratch* scratch = keepScratch ? &kept : &fresh;
        OutlineShadowBeforeBlur(picture.rows.data(), picture.width, picture.height, false, false,
                                settings, scratch);
        OutlineShadowAfterBlur(picture.rows.data(), picture.width, picture.height, false, false,
                               settings, scratch);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}
BENCHMARK(BM_OutlineShadow12MP)
    ->ArgName("keptScratch")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
