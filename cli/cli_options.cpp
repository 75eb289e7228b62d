// Parsing of the command line. Names are matched ignoring case against the
// same tables the report prints, so every name the report writes is accepted.
#include "cli/cli_options.h"

#include <cwchar>

#include "options/name_lookup.h"

namespace {

// Quotes every name in the table and joins them with ", ", so {A, B} gives "A", "B" (each in
// double quotes); both the error messages and the help text are built from it, so they list
// exactly the names the tables hold.
template <size_t N>
std::wstring ListNames(const wchar_t* const (&names)[N]) {
    std::wstring list;
    for (size_t i = 0; i < N; ++i) list += (i ? L", \"" : L"\"") + std::wstring(names[i]) + L"\"";
    return list;
}

// Puts the prefix before each number and separates the entries with ", " from the second one on,
// so the prefix "1/" and {1, 2, 4} give 1/1, 1/2, 1/4.
template <size_t N>
std::wstring ListNumbers(const wchar_t* prefix, const int (&numbers)[N]) {
    std::wstring list;
    for (size_t i = 0; i < N; ++i)
        list += (i ? L", " : L"") + (prefix + std::to_wstring(numbers[i]));
    return list;
}

// "#RRGGBB" or "RRGGBB", web order, as a PackedColor.
bool ParseWebColor(const std::wstring& text, PackedColor* color) {
    uint32_t value;
    // A single leading '#' is stripped, so both spellings reach ParseHexColor; shifting by 16 and
    // by 8 and then truncating to a byte splits 0x336699 into 0x33, 0x66 and 0x99, passed in that
    // order.
    if (!ParseHexColor(!text.empty() && text[0] == L'#' ? text.substr(1) : text, &value))
        return false;
    *color = MakePackedColor((uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value);
    return true;
}

// Decimal digits only, at most maxDigits of them.
bool ParseDigits(const std::wstring& text, size_t maxDigits, uint64_t* value) {
    // The length cap runs before the loop, so with at most seven digits the result stays below
    // 10^7 and cannot overflow; empty text fails instead of giving 0, and leading zeros are
    // allowed ("007" is 7).
    if (text.empty() || text.size() > maxDigits) return false;
    *value = 0;
    for (wchar_t c : text) {
        // A sign, a space or any other non-digit fails here; *value may already hold a partial
        // number then, which the callers ignore on false.
        if (c < L'0' || c > L'9') return false;
        *value = *value * 10 + (uint64_t)(c - L'0');
    }
    return true;
}

bool ParseJobs(const std::wstring& text, int* jobs) {
    uint64_t value;
    // Three digits allow up to 999, so the range check is what limits jobs to 1 to 256; "0" and
    // "257" both fail.
    if (!ParseDigits(text, 3, &value) || value < 1 || value > 256) return false;
    *jobs = (int)value;
    return true;
}

// --max-memory: whole megabytes, 1 to kMaxMemoryMegabytes, as bytes.
constexpr uint64_t kMaxMemoryMegabytes = 1u << 22;  // 4 TiB
bool ParseMegabytes(const std::wstring& text, uint64_t* bytes) {
    uint64_t value;
    // Seven digits are enough for the 4194304 upper limit; shifting left by 20 turns megabytes
    // into bytes, so 1024 becomes 1073741824 and the largest value is 2^42.
    if (!ParseDigits(text, 7, &value) || value < 1 || value > kMaxMemoryMegabytes) return false;
    *bytes = value << 20;
    return true;
}

// A side in pixels: decimal digits only, 1 to kMaxTargetSide.
bool ParsePixels(const std::wstring& text, uint32_t* pixels) {
    uint64_t value;
    // Six digits cap the length before the range check; the upper bound is kMaxTargetSide.
    if (!ParseDigits(text, 6, &value) || value < 1 || value > kMaxTargetSide) return false;
    *pixels = (uint32_t)value;
    return true;
}

// "WxH" (or "WXH").
bool ParseBox(const std::wstring& text, uint32_t* width, uint32_t* height) {
    // The text is split at the first 'x' or 'X', so "1920x1080" gives 1920 and 1080; a missing
    // separator, an empty side, or a second 'x' on the height side fails, because ParsePixels
    // rejects anything but digits.
    size_t x = text.find_first_of(L"xX");
    return x != std::wstring::npos && ParsePixels(text.substr(0, x), width) &&
           ParsePixels(text.substr(x + 1), height);
}

std::wstring Invalid(const std::wstring& option, const std::wstring& value,
                     const std::wstring& accepted) {
    // Gives, for example, --jobs: "0" is not accepted; use one of: a whole number from 1 to 256.
    return option + L": \"" + value + L"\" is not accepted; use one of: " + accepted;
}

}  // namespace

// Walks the arguments once, so paths and options may come in any order. A repeated valued option
// simply overwrites the earlier value, except the size options, which are refused a second time.
// Checks that depend on several options run after the loop. The first error stops parsing, with
// *error set.
bool ParseCliArguments(const std::vector<std::wstring>& args, CliRequest* r, std::wstring* error) {
    bool optionsEnded = false;
    std::wstring sizeOption;  // the size option given, if any
    for (size_t i = 0; i < args.size(); ++i) {
        std::wstring arg = args[i];
        // A lone "-" and anything not starting with '-' are taken as paths; after "--" every
        // argument is a path, so a file named like an option can still be given.
        if (optionsEnded || arg.size() < 2 || arg[0] != L'-') {
            r->paths.push_back(arg);
            continue;
        }
        if (arg == L"--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is taken like "--name value".
        std::wstring option = arg, value;
        bool inlineValue = false;
        size_t equals = arg.find(L'=');
        // Only long options split at '=', and only at the first one, so a value may itself contain
        // '='; "-q=x" stays whole and is reported as an unknown option, and "--color=" gives an
        // empty value.
        if (arg.compare(0, 2, L"--") == 0 && equals != std::wstring::npos) {
            option = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }

        // Flags compare only the part before '=', so "--quiet=no" still turns quiet on and its
        // value is ignored.
        if (option == L"--help" || option == L"-h") {
            r->help = true;
            continue;
        }
        if (option == L"--version") {
            r->version = true;
            continue;
        }
        if (option == L"--save-options") {
            r->saveOptions = true;
            continue;
        }
        if (option == L"--quiet" || option == L"-q") {
            r->quiet = true;
            continue;
        }
        if (option == L"--defaults") {
            r->defaults = true;
            continue;
        }
        if (option == L"--recursive" || option == L"-r") {
            r->recursive = true;
            continue;
        }
        if (option == L"--ignore-orientation") {
            r->run.applyOrientation = false;
            continue;
        }
        if (option == L"--keep-metadata") {
            r->run.keepMetadata = true;
            continue;
        }
        if (option == L"--enlarge") {
            r->size.enlarge = true;
            continue;
        }

        // Every option that takes a value must be named here and also handled in the chain below;
        // anything else that reaches this point, including any short option other than -h, -q and
        // -r, is unknown.
        static const wchar_t* const kValued[] = {L"--app-folder",
                                                 L"--scale",
                                                 L"--quality",
                                                 L"--color",
                                                 L"--mono-color",
                                                 L"--contrast",
                                                 L"--blur",
                                                 L"--rotation",
                                                 L"--vignette",
                                                 L"--vignette-shape",
                                                 L"--vignette-thickness",
                                                 L"--effect",
                                                 L"--jobs",
                                                 L"--fit",
                                                 L"--long-edge",
                                                 L"--width",
                                                 L"--height",
                                                 L"--max-memory",
                                                 L"--report-json"};
        bool known = false;
        for (const wchar_t* name : kValued) known = known || option == name;
        if (!known) {
            *error = L"unknown option " + option + L" (see --help)";
            return false;
        }
        // The next argument is always taken as the value, even if it starts with '-', so
        // "--app-folder -x" sets the folder to "-x"; i moves past it, so it is not also taken as a
        // path.
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                *error = option + L" needs a value (see --help)";
                return false;
            }
            value = args[++i];
        }

        // Sets *field to found, or reports the accepted values.
        auto pick = [&](int found, const std::wstring& accepted, std::optional<int32_t>* field) {
            if (found < 0) {
                *error = Invalid(option, value, accepted);
                return false;
            }
            *field = found;
            return true;
        };
        bool ok = true;
        if (option == L"--app-folder") {
            r->appFolder = value;
        } else if (option == L"--report-json") {
            r->reportJson = value;
        } else if (option == L"--scale") {
            // The value is matched as "1/" followed by one of ScaleDivisors, for example 1/2, and
            // its index is stored.
            ok = pick(FindNumber(ScaleDivisors, L"1/", value), ListNumbers(L"1/", ScaleDivisors),
                      &r->scaleIndex);
        } else if (option == L"--quality") {
            ok = pick(FindNumber(QualityValues, L"", value), ListNumbers(L"", QualityValues),
                      &r->qualityIndex);
        } else if (option == L"--color") {
            ok = pick(FindName(ColorModeNames, value), ListNames(ColorModeNames), &r->colorMode);
        } else if (option == L"--contrast") {
            ok = pick(FindName(ContrastNames, value), ListNames(ContrastNames), &r->contrast);
        } else if (option == L"--blur") {
            ok = pick(FindName(BlurNames, value), ListNames(BlurNames), &r->blur);
        } else if (option == L"--rotation") {
            ok = pick(FindName(RotationNames, value), ListNames(RotationNames), &r->rotation);
        } else if (option == L"--vignette-shape") {
            ok = pick(FindName(VignetteShapeNames, value), ListNames(VignetteShapeNames),
                      &r->vignetteShape);
        } else if (option == L"--vignette-thickness") {
            ok = pick(FindName(VignetteThicknessNames, value), ListNames(VignetteThicknessNames),
                      &r->vignetteThickness);
        } else if (option == L"--effect") {
            ok = pick(FindName(SpecialEffectNames, value), ListNames(SpecialEffectNames),
                      &r->specialEffect);
        } else if (option == L"--mono-color") {
            PackedColor color;
            ok = ParseWebColor(value, &color);
            if (ok)
                r->monoColor = color;
            else
                *error = Invalid(option, value, L"a color written #RRGGBB");
        } else if (option == L"--vignette") {
            PackedColor color;
            // Named colors come first; an entry found at kVignetteCustom is not taken as a name,
            // because it carries no color, so such text falls through to the #RRGGBB parse.
            int found = FindName(VignetteColorNames, value);
            if (found >= 0 && found != kVignetteCustom) {
                r->vignette = (VignetteColor)found;
            } else if (ParseWebColor(value, &color)) {
                r->vignette = kVignetteCustom;
                r->vignetteCustom = color;
            } else {
                ok = false;
                *error = Invalid(option, value, L"\"None\", \"White\", \"Black\", #RRGGBB");
            }
        } else if (option == L"--fit" || option == L"--long-edge" || option == L"--width" ||
                   option == L"--height") {
            // At most one size option per run; sizeOption keeps the first one's name for this
            // message, so even "--width 10 --width 20" fails.
            if (!sizeOption.empty()) {
                *error = option + L" cannot be given with " + sizeOption +
                         L": give one of --fit, --long-edge, --width, --height";
                return false;
            }
            sizeOption = option;
            uint32_t pixels = 0;
            if (option == L"--fit") {
                ok = ParseBox(value, &r->size.width, &r->size.height);
                r->size.kind = kSizeFit;
            } else {
                ok = ParsePixels(value, &pixels);
                // --long-edge and --width store their number in size.width, --height stores it in
                // size.height; the other field keeps its default.
                r->size.kind = option == L"--long-edge" ? kSizeLongEdge
                               : option == L"--width"   ? kSizeWidth
                                                        : kSizeHeight;
                (r->size.kind == kSizeHeight ? r->size.height : r->size.width) = pixels;
            }
            if (!ok)
                *error = Invalid(
                    option, value,
                    option == L"--fit"
                        ? L"WxH, two whole numbers of pixels from 1 to 65500 (e.g. 1920x1080)"
                        : L"a whole number of pixels from 1 to 65500");
        } else if (option == L"--jobs") {
            ok = ParseJobs(value, &r->jobs);
            if (!ok) *error = Invalid(option, value, L"a whole number from 1 to 256");
        } else if (option == L"--max-memory") {
            // memoryLimit is stored in bytes, not megabytes.
            ok = ParseMegabytes(value, &r->run.memoryLimit);
            if (!ok)
                *error = Invalid(option, value, L"a whole number of megabytes from 1 to 4194304");
        }
        // Each failing branch has already set *error, so the loop can stop at the first bad
        // option.
        if (!ok) return false;
    }
    // This check runs after the loop so that the order does not matter: "--fit 800x600 --scale
    // 1/2" fails the same way the reverse order does; any scale given counts, whatever its index.
    if (!sizeOption.empty() && r->scaleIndex) {
        *error = L"--scale cannot be given with " + sizeOption + L": give a scale or a size";
        return false;
    }
    // --enlarge is accepted only when a size option is also given, before or after it.
    if (r->size.enlarge && sizeOption.empty()) {
        *error = L"--enlarge needs a size: --fit, --long-edge, --width or --height";
        return false;
    }
    return true;
}

// Only the fields the command line set replace what o already holds, whether those are the saved
// options or the defaults; the vignette goes through SetVignetteColor with vignetteCustom, which
// stays 0 unless a #RRGGBB color was given.
void ApplyCliOptions(const CliRequest& r, OutputOptions* o) {
    if (r.scaleIndex) o->scaleIndex = *r.scaleIndex;
    if (r.qualityIndex) o->qualityIndex = *r.qualityIndex;
    if (r.colorMode) o->colorMode = *r.colorMode;
    if (r.monoColor) o->monoColor = *r.monoColor;
    if (r.contrast) o->contrast = *r.contrast;
    if (r.blur) o->blur = *r.blur;
    if (r.rotation) o->rotation = *r.rotation;
    if (r.vignette) SetVignetteColor(o, *r.vignette, r.vignetteCustom);
    if (r.vignetteShape) o->vignetteShape = *r.vignetteShape;
    if (r.vignetteThickness) o->vignetteThickness = *r.vignetteThickness;
    if (r.specialEffect) o->specialEffect = *r.specialEffect;
}

void ApplyCliOptions(const CliRequest& r, EffectSettings* settings) {
    ApplyCliOptions(r, &settings->output);
    // The size is copied whether or not one was given, so a run without a size option gets the
    // default SizeTarget rather than any earlier value.
    settings->size = r.size;
}

std::wstring CliUsage() {
    // The NAME lists are built from the same tables the parser matches against, so a name added to
    // a table shows up in the help text as well.
    return L"Usage: vantor-resize [OPTIONS] PATH...\n"
           L"Resizes JPEG photos into a new time-stamped folder, with a report (Result.txt)\n"
           L"and an entry in History.txt. Each run's options are recorded in History.txt\n"
           L"and start the next run: options not given keep the values of the last run\n"
           L"(--defaults starts from the defaults instead). Names are matched ignoring case.\n"
           L"A PATH is a photo or a folder: the JPEG files directly inside it, in name\n"
           L"order (IMG_2 before IMG_10); its other files are skipped and counted.\n"
           L"\n"
           L"  --app-folder DIR           where History.txt lives and output folders are made\n"
           L"                             (default: the current folder)\n"
           L"  --scale 1/1|1/2|1/4|1/8\n"
           L"  --fit WxH                  the largest size that fits in W x H pixels\n"
           L"  --long-edge N              the longer side N pixels\n"
           L"  --width N, --height N      N pixels wide or high, the other side in proportion\n"
           L"  --enlarge                  scale photos smaller than the size up to it (by\n"
           L"                             default they keep their own size)\n"
           L"                             A size applies to the photo as shown (turned as\n"
           L"                             --rotation says); it replaces --scale for this run\n"
           L"                             and is not saved.\n"
           L"  --quality 100|90|80|70|60|50|40|30|20|10\n"
           L"  --color NAME               " +
           ListNames(ColorModeNames) +
           L"\n"
           L"  --mono-color '#RRGGBB'     the Mono Color tint\n"
           L"  --contrast NAME            " +
           ListNames(ContrastNames) +
           L"\n"
           L"  --blur NAME                " +
           ListNames(BlurNames) +
           L"\n"
           L"  --rotation NAME            " +
           ListNames(RotationNames) +
           L"\n"
           L"                             (of the photo as shown, upright)\n"
           L"  --vignette None|White|Black|'#RRGGBB'\n"
           L"  --vignette-shape NAME      " +
           ListNames(VignetteShapeNames) +
           L"\n"
           L"  --vignette-thickness NAME  " +
           ListNames(VignetteThicknessNames) +
           L"\n"
           L"  --effect None|\"Outline & Shadow\"\n"
           L"  --save-options             save the resulting options in History.txt\n"
           L"  --defaults                 start from the default options, not the saved ones\n"
           L"  -r, --recursive            a folder's subfolders too, mirrored in the output\n"
           L"                             folder\n"
           L"  -q, --quiet                print only errors, warnings and the last line\n"
           L"  --ignore-orientation       write the pixels as stored, not turned upright as\n"
           L"                             the photo's EXIF Orientation says\n"
           L"  --keep-metadata            also copy the EXIF (Orientation set to 1), XMP and\n"
           L"                             IPTC blocks; by default only the color profile\n"
           L"  --jobs N                   files processed at once (default: the number of\n"
           L"                             processors); the results are the same\n"
           L"  --max-memory MB            the memory the files in progress may use together\n"
           L"                             (default: 1024 or a quarter of the machine's,\n"
           L"                             whichever is less); a file that needs more fails,\n"
           L"                             one that does not fit beside others waits\n"
           L"  --report-json FILE         also write the outcome as JSON Lines: one object\n"
           L"                             per item, then a summary; FILE - is standard\n"
           L"                             output, which then carries only the JSON\n"
           L"  --help, --version\n"
           L"\n"
           L"Progress goes to standard error, with a line \"path: message\" for each file\n"
           L"that fails or is not a JPEG; the last line, on standard output, says how many\n"
           L"images were written and where. Ctrl+C stops after the files in progress.\n"
           L"Exit status: 0 every file was written, 1 a file failed, was not a JPEG or the\n"
           L"run was stopped, 2 a usage error or a run that could not start.\n";
}
