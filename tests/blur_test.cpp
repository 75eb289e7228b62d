#include "effects/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "options/output_options.h"
#include "test_support.h"

namespace {

class BlurTest : public KernelBuildTest {};

struct KernelShape {
    int kind;
    std::vector<int> weights;  // one dimension; the 2-D weight is a product
    int before;                // positions left of and above the pixel
    bool mix;                  // soft focus: half blurred, half original
};

const KernelShape kKernels[] = {
    {kBlurSoftFocus, {1, 6, 15, 20, 15, 6, 1}, 3, true},
    {kBlurSuperSoftFocus, std::vector<int>(16, 1), 7, true},
    {kBlurLight, {1, 2, 1}, 1, false},
    {kBlurMedium, {1, 4, 6, 4, 1}, 2, false},
    {kBlurStrong, {1, 6, 15, 20, 15, 6, 1}, 3, false},
};

// The blur straight from its definition: for every byte, the weighted sum of
// the window positions inside the picture divided by the sum of their
// weights, integer division; pictures smaller than the window are left as
// they are.
TestPicture ReferenceBlur(const TestPicture& in, const KernelShape& k) {
    TestPicture out(in);
    const int size = (int)k.weights.size();
    if (in.width < size || in.height < size) return out;
    TestPicture src(in);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < in.channels; ++c) {
                long sum = 0, weight = 0;
                for (int j = 0; j < size; ++j) {
                    for (int i = 0; i < size; ++i) {
                        const int sx = x - k.before + i, sy = y - k.before + j;
                        if (sx < 0 || sx >= in.width || sy < 0 || sy >= in.height) continue;
                        const long w = (long)k.weights[i] * k.weights[j];
                        sum += w * src.At(sx, sy)[c];
                        weight += w;
                    }
                }
                const int blurred = (int)(sum / weight);
                uint8_t* p = out.At(x, y) + c;
                *p = (uint8_t)(k.mix ? (blurred + *p) >> 1 : blurred);
            }
        }
    }
    return out;
}

TestPicture Blurred(const TestPicture& in, int kind) {
    TestPicture out(in);
    ApplyBlur(out.Rows(), out.width, out.height, out.channels == 1, kind);
    return out;
}

// Every size from 1 x 1 to 40 x 40 and a few larger ones, gray and color,
// every kind, byte for byte against the definition: this is where border
// bands, window ends and the small-picture rule show their faults.
TEST_P(BlurTest, MatchesTheDefinitionAtEverySize) {
    std::vector<std::pair<int, int>> sizes;
    for (int h = 1; h <= 40; ++h) {
        for (int w = 1; w <= 40; ++w) sizes.push_back({w, h});
    }
    sizes.insert(sizes.end(), {{97, 61}, {301, 17}, {16, 257}, {130, 129}});
    for (const KernelShape& k : kKernels) {
        for (int channels : {1, 3}) {
            for (auto [w, h] : sizes) {
                TestPicture in(w, h, channels);
                in.FillRandom((uint32_t)(w * 1000 + h * 7 + channels + k.kind * 131));
                const TestPicture expected = ReferenceBlur(in, k);
                const TestPicture actual = Blurred(in, k.kind);
                ASSERT_TRUE(actual == expected)
                    << "kind " << k.kind << ", " << w << " x " << h << ", channels " << channels;
            }
        }
    }
}

// Uniform pictures stay as they are, borders included; 255 everywhere is
// also the largest total each kernel has to hold.
TEST_P(BlurTest, UniformPictureIsUnchanged) {
    for (const KernelShape& k : kKernels) {
        for (int value : {0, 1, 128, 254, 255}) {
            for (int channels : {1, 3}) {
                TestPicture in(37, 23, channels);
                std::fill(in.pixels.begin(), in.pixels.end(), (uint8_t)value);
                EXPECT_TRUE(Blurred(in, k.kind) == in) << "kind " << k.kind << " value " << value;
            }
        }
    }
}

TEST_P(BlurTest, SmallPicturesAndOtherKindsAreUnchanged) {
    struct Case {
        int width, height, kind;
        bool changed;
    };
    const Case cases[] = {
        {15, 15, kBlurSuperSoftFocus, false},
        {15, 15, kBlurSoftFocus, true},
        {15, 15, kBlurLight, true},
        {15, 15, kBlurMedium, true},
        {15, 15, kBlurStrong, true},
        {16, 16, kBlurSuperSoftFocus, true},
        {2, 100, kBlurLight, false},
        {100, 2, kBlurLight, false},
        {2, 100, kBlurSuperSoftFocus, false},
        {6, 50, kBlurStrong, false},
        {50, 4, kBlurMedium, false},
        {40, 40, kBlurNone, false},
        {40, 40, 6, false},
        {40, 40, -1, false},
    };
    for (const Case& c : cases) {
        TestPicture in(c.width, c.height, 3);
        in.FillRandom(5);
        EXPECT_EQ(!(Blurred(in, c.kind) == in), c.changed)
            << c.width << " x " << c.height << " kind " << c.kind;
    }
}

// Keeps a copy of each row it is given, then inverts the row in the picture.
class InvertingSink : public BlurRowSink {
public:
    explicit InvertingSink(TestPicture* picture) : picture_(picture), seen_(*picture) {}
    void RowsDone(int first, int end) override {
        EXPECT_EQ(first, next_);
        EXPECT_LT(first, end);
        const size_t bytes = (size_t)picture_->width * picture_->channels;
        for (int y = first; y < end; ++y) {
            std::copy(picture_->rows[y], picture_->rows[y] + bytes, seen_.rows[y]);
            for (size_t i = 0; i < bytes; ++i)
                picture_->rows[y][i] = (uint8_t)~picture_->rows[y][i];
        }
        next_ = end;
    }
    int next_ = 0;  // the first row not yet given
    TestPicture* picture_;
    TestPicture seen_;  // the rows as the sink got them
};

// The sink gets every row once, in order, already final; and what it writes
// into its rows does not reach the rows blurred after them.
TEST_P(BlurTest, SinkGetsEachRowFinalAndMayChangeIt) {
    const std::pair<int, int> sizes[] = {{23, 41}, {40, 9}, {5, 5}, {1, 30}};
    for (int kind = kBlurNone; kind <= kBlurStrong; ++kind) {
        for (auto [w, h] : sizes) {
            TestPicture in(w, h, 3);
            in.FillRandom((uint32_t)(w + h + kind));
            const TestPicture expected = Blurred(in, kind);
            TestPicture out(in);
            InvertingSink sink(&out);
            ApplyBlur(out.Rows(), w, h, false, kind, &sink);
            EXPECT_EQ(sink.next_, h) << "kind " << kind << ", " << w << " x " << h;
            EXPECT_TRUE(sink.seen_ == expected) << "kind " << kind << ", " << w << " x " << h;
            for (uint8_t& byte : out.pixels) byte = (uint8_t)~byte;
            EXPECT_TRUE(out == expected) << "kind " << kind << ", " << w << " x " << h;
        }
    }
}

TEST_P(BlurTest, KnownValues) {
    // Light on one pixel of 160, away from the borders.
    {
        TestPicture in(9, 9, 1);
        *in.At(4, 4) = 160;
        TestPicture out = Blurred(in, kBlurLight);
        const struct {
            int dx, dy, value;
        } spots[] = {
            {0, 0, 40}, {1, 0, 20},  {-1, 0, 20}, {0, 1, 20},   {0, -1, 20},
            {1, 1, 10}, {-1, 1, 10}, {1, -1, 10}, {-1, -1, 10}, {2, 0, 0},
        };
        for (auto s : spots) EXPECT_EQ(*out.At(4 + s.dx, 4 + s.dy), s.value) << s.dx << "," << s.dy;
    }
    // At a corner Light weighs only the 2 x 2 pixels inside: 90 * 4 / 9.
    {
        TestPicture in(5, 5, 1);
        *in.At(0, 0) = 90;
        EXPECT_EQ(*Blurred(in, kBlurLight).At(0, 0), 40);
    }
    // Super Soft Focus at (0, 0): the mean of columns 0..8 and rows 0..8,
    // mixed half and half with the old value.
    {
        TestPicture in(20, 20, 1);
        in.FillRandom(11);
        int sum = 0;
        for (int y = 0; y <= 8; ++y) {
            for (int x = 0; x <= 8; ++x) sum += *in.At(x, y);
        }
        EXPECT_EQ(*Blurred(in, kBlurSuperSoftFocus).At(0, 0), (sum / 81 + *in.At(0, 0)) >> 1);
    }
    // Soft Focus on a spike keeps half of it plus half of the 7 x 7 blur:
    // (200 * 400 / 4096 + 200) / 2.
    {
        TestPicture in(15, 15, 1);
        *in.At(7, 7) = 200;
        EXPECT_EQ(*Blurred(in, kBlurSoftFocus).At(7, 7), (200 * 400 / 4096 + 200) >> 1);
    }
}

TEST_P(BlurTest, ChannelsDoNotInteract) {
    for (const KernelShape& k : kKernels) {
        TestPicture in(30, 20, 3);
        in.FillRandom(3);
        for (int y = 0; y < in.height; ++y) {
            for (int x = 0; x < in.width; ++x) in.At(x, y)[1] = 77;
        }
        TestPicture out = Blurred(in, k.kind);
        bool greenKept = true, redChanged = false, blueChanged = false;
        for (int y = 0; y < in.height; ++y) {
            for (int x = 0; x < in.width; ++x) {
                greenKept = greenKept && out.At(x, y)[1] == 77;
                redChanged = redChanged || out.At(x, y)[0] != in.At(x, y)[0];
                blueChanged = blueChanged || out.At(x, y)[2] != in.At(x, y)[2];
            }
        }
        EXPECT_TRUE(greenKept && redChanged && blueChanged) << "kind " << k.kind;
    }
}

VR_TEST_EACH_KERNEL_BUILD(BlurTest);

}  // namespace
