// The preview's re-render after a menu choice: a 440 x 440 picture (the
// middle of the 12-megapixel photo) copied from its source and run through
// the whole effect chain with a workspace kept from one render to the next,
// as the preview keeps its own. One benchmark per effect and one with every
// effect at once (Vivid x2, contrast Auto, Strong blur, Medium frame
// vignette, Outline & Shadow). The result is meant in milliseconds, against
// one frame at 120 Hz (8.3 ms), not as a ratio to the decode.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "options/output_options.h"
#include "pipeline/effect_chain.h"

namespace {

constexpr int kPreviewSide = 440;

// The middle 440 x 440 of the photo, made once.
const BenchPicture& PreviewSample() {
    static BenchPicture sample = [] {
        const BenchPicture& photo = BenchPicture12MP(false);
        BenchPicture s;
        s.SetSize(kPreviewSide, kPreviewSide, 3);
        const int x0 = (photo.width - kPreviewSide) / 2, y0 = (photo.height - kPreviewSide) / 2;
        for (int y = 0; y < kPreviewSide; ++y) {
            memcpy(s.rows[y], photo.rows[y0 + y] + 3 * x0, 3 * kPreviewSide);
        }
        return s;
    }();
    return sample;
}

EffectSettings NoEffects() {
    EffectSettings s{};
    s.output = kLoadOutputOptions;
    s.outlineShadow = kLoadOutlineShadowSettings;
    ResetOutlineShadowSettings(&s.outlineShadow);
    return s;
}

void RenderPreview(benchmark::State& state, EffectSettings settings) {
    const BenchPicture& sample = PreviewSample();
    BenchPicture picture;
    picture.SetSize(sample.width, sample.height, 3);
    EffectWorkspace workspace;
    uint32_t seed = 1;
    for (auto _ : state) {
        picture.CopyPixels(sample);  // the preview copies its source too
        EffectSettings copy = settings;
        ApplyEffectChain(picture.rows.data(), picture.width, picture.height, false, &copy,
                         &workspace, seed++);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}

void Register() {
    struct Case {
        const char* name;
        void (*set)(EffectSettings&);
    };
    static const Case kCases[] = {
        {"Vivid2", [](EffectSettings& s) { s.output.colorMode = kColorVivid2; }},
        {"ContrastAuto", [](EffectSettings& s) { s.output.contrast = kContrastAuto; }},
        {"BlurStrong", [](EffectSettings& s) { s.output.blur = kBlurStrong; }},
        {"VignetteFrame",
         [](EffectSettings& s) {
             s.output.vignetteOn = 1;
             s.output.vignetteColor = 0x202020;
             s.output.vignetteShape = kVignetteFrame;
             s.output.vignetteThickness = kVignetteMedium;
         }},
        {"OutlineShadow",
         [](EffectSettings& s) { s.output.specialEffect = kSpecialOutlineShadow; }},
    };
    EffectSettings all = NoEffects();
    for (const Case& c : kCases) {
        EffectSettings one = NoEffects();
        c.set(one);
        c.set(all);
        benchmark::RegisterBenchmark((std::string("BM_Preview440/") + c.name).c_str(),
                                     [one](benchmark::State& state) { RenderPreview(state, one); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Preview440/AllEffects", [all](benchmark::State& state) {
        RenderPreview(state, all);
    })->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
