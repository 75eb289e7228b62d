// The pixel effects on the 12-megapixel photo, color and gray. Each
// iteration starts from a fresh copy of the decoded photo (the copy is not
// timed), so every effect sees a real picture rather than its own output.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "effects/blur.h"
#include "effects/color_mode.h"
#include "effects/contrast.h"
#include "effects/vignette.h"
#include "options/output_options.h"

namespace {

// Only the effect is timed: the copy back from the decoded photo is paused out, and ClobberMemory
// keeps the effect's writes from being dropped. Items are pixels, so every benchmark reports a
// pixel rate.
template <class Effect>
void RunOnPhoto(benchmark::State& state, bool gray, Effect effect) {
    const BenchPicture& photo = BenchPicture12MP(gray);
    BenchPicture work;
    work.SetSize(photo.width, photo.height, photo.channels);
    for (auto _ : state) {
        state.PauseTiming();
        work.CopyPixels(photo);
        state.ResumeTiming();
        effect(work);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)photo.width * photo.height);
}

// The names are indexed by the color mode value. The loop below starts at kColorVivid1, so the
// Original entry is never registered.
const char* const kModeNames[] = {
    "Original", "Vivid1",       "Vivid2",    "Vivid3", "Vivid4", "Fade1",  "Fade2",     "Fade3",
    "Fade4",    "NaturalSepia", "BlueSepia", "Sepia1", "Sepia2", "Sepia3", "MonoColor", "Negative",
};
// The blur names are indexed by blur kind, as kShapeNames is by vignette shape. The None entry
// goes unused because the loop starts at kBlurSoftFocus.
const char* const kBlurNames[] = {"None",  "SoftFocus", "SuperSoftFocus",
                                  "Light", "Medium",    "Strong"};
const char* const kShapeNames[] = {"Frame", "OuterEllipse", "InnerEllipse"};

void Register() {
    // Color modes run on the color picture only, with 0x3070C0 passed as the color argument for
    // every mode.
    for (int mode = kColorVivid1; mode <= kColorNegative; ++mode) {
        benchmark::RegisterBenchmark((std::string("BM_ColorMode/") + kModeNames[mode]).c_str(),
                                     [mode](benchmark::State& state) {
                                         RunOnPhoto(state, false, [mode](BenchPicture& p) {
                                             ApplyColorMode(p.rows.data(), p.width, p.height, mode,
                                                            0x3070C0);
                                         });
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    // Contrast, blur and vignette each register a color and a gray variant, named with a suffix,
    // for example BM_Blur/Strong/gray.
    for (bool gray : {false, true}) {
        const std::string suffix = gray ? "/gray" : "/color";
        // Only two contrast levels are measured: Auto and Level6.
        for (int level : {(int)kContrastAuto, (int)kContrastLevel6}) {
            benchmark::RegisterBenchmark(
                ("BM_Contrast/" + std::string(level == kContrastAuto ? "Auto" : "Level6") + suffix)
                    .c_str(),
                [level, gray](benchmark::State& state) {
                    RunOnPhoto(state, gray, [level, gray](BenchPicture& p) {
                        ApplyContrast(p.rows.data(), p.width, p.height, gray, level);
                    });
                })
                ->Unit(benchmark::kMillisecond);
        }
        for (int kind = kBlurSoftFocus; kind <= kBlurStrong; ++kind) {
            benchmark::RegisterBenchmark(
                ("BM_Blur/" + std::string(kBlurNames[kind]) + suffix).c_str(),
                [kind, gray](benchmark::State& state) {
                    RunOnPhoto(state, gray, [kind, gray](BenchPicture& p) {
                        ApplyBlur(p.rows.data(), p.width, p.height, gray, kind);
                    });
                })
                ->Unit(benchmark::kMillisecond);
        }
        for (int shape = kVignetteFrame; shape <= kVignetteInnerEllipse; ++shape) {
            // The mask is built before timing starts and reused: the cached case.
            benchmark::RegisterBenchmark(
                ("BM_Vignette/" + std::string(kShapeNames[shape]) + suffix).c_str(),
                [shape, gray](benchmark::State& state) {
                    VignetteMask mask;
                    const BenchPicture& photo = BenchPicture12MP(gray);
                    BuildVignetteMask(&mask, photo.width, photo.height, shape, kVignetteMedium);
                    // The lambda captures mask by reference. The mask lives in the enclosing
                    // lambda for the whole RunOnPhoto call, so every iteration applies the same
                    // prebuilt mask.
                    RunOnPhoto(state, gray, [&](BenchPicture& p) {
                        ApplyVignette(&mask, p.rows.data(), p.width, p.height, gray, 0x202020,
                                      shape, kVignetteMedium);
                    });
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Building the mask takes only the size, shape and thickness, so it is measured once per shape
    // on the color photo's size, with no gray variant.
    for (int shape = kVignetteFrame; shape <= kVignetteInnerEllipse; ++shape) {
        benchmark::RegisterBenchmark(
            ("BM_VignetteMaskBuild/" + std::string(kShapeNames[shape])).c_str(),
            [shape](benchmark::State& state) {
                const BenchPicture& photo = BenchPicture12MP(false);
                VignetteMask mask;
                for (auto _ : state) {
                    BuildVignetteMask(&mask, photo.width, photo.height, shape, kVignetteMedium);
                }
            })
            ->Unit(benchmark::kMillisecond);
    }
}

// Register runs during static initialisation, so every benchmark is registered before main starts.
const int kRegistered = (Register(), 0);

}  // namespace
