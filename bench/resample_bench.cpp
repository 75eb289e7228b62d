// The resample after a DCT-scaled decode, on the 12-megapixel photo: down
// by about 1.6 (as a 24-megapixel photo decoded at 1/2 goes to a 1920 long
// edge) and by 5, color and gray, and the plain loops beside the vectorised
// ones.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "pipeline/resample.h"

namespace {

void RunResample(benchmark::State& state, bool gray, int divisorTimes10, bool plainLoops) {
    const BenchPicture& photo = BenchPicture12MP(gray);
    BenchPicture out;
    out.SetSize(photo.width * 10 / divisorTimes10, photo.height * 10 / divisorTimes10,
                photo.channels);
    ImageRows source;
    source.rows = const_cast<uint8_t**>(photo.rows.data());
    source.width = (uint32_t)photo.width;
    source.height = (uint32_t)photo.height;
    source.bytesPerPixel = photo.channels;
    ImageRows target;
    target.rows = out.rows.data();
    target.width = (uint32_t)out.width;
    target.height = (uint32_t)out.height;
    target.bytesPerPixel = out.channels;
    for (auto _ : state) {
        if (!ResampleRows(source, &target, plainLoops)) state.SkipWithError("no memory");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)photo.width * photo.height);
}

void Register() {
    for (bool gray : {false, true})
        for (int divisor : {16, 50})
            for (bool plain : {false, true}) {
                std::string name = "BM_Resample/" + std::to_string(divisor / 10) + "." +
                                   std::to_string(divisor % 10) + (gray ? "/gray" : "/color") +
                                   (plain ? "/plain" : "");
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    RunResample(state, gray, divisor, plain);
                })->Unit(benchmark::kMillisecond);
            }
}

const int kRegistered = (Register(), 0);

}  // namespace
