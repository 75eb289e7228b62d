#!/usr/bin/env bash
# Runs the command-line front end as a whole: the report and history bytes,
# the output pixels against the library's own command-line tools, exit
# status, saved options, --jobs, and Ctrl+C. Both builds run the same checks
# against the same expectations (the Windows one under Wine), so both give
# the same results.
#
# usage: cli_test.sh SCRATCH DATA CLI [EMULATOR...]
#   SCRATCH  a folder the test may empty and use
#   DATA     tests/data
#   CLI      the vantor-resize executable; EMULATOR runs it (Wine) if given
set -uo pipefail
export LC_ALL=C  # ls and sort in byte order

scratch=$1 data=$2 cli=$3
shift 3
emulator=("$@")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cli() { "${emulator[@]}" "$cli" "$@"; }

# The UTF-16LE file as UTF-8, after checking its byte-order mark.
text_of() {
    if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" != fffe ]; then
        fail "$1 does not start with FF FE"
    fi
    iconv -f UTF-16LE -t UTF-8 "$1" | sed '1s/^\xEF\xBB\xBF//'
}

# The only output folder under an application folder.
output_folder() {
    local found=("$1"/20??_??_??_????_??)
    [ ${#found[@]} -eq 1 ] || fail "expected one output folder in $1, found ${#found[@]}"
    echo "${found[0]}"
}

# "2026_12_06_0905_07" -> "2026/12/06 09:05:07"
stamp_of() {
    local n=${1##*/}
    echo "${n:0:4}/${n:5:2}/${n:8:2} ${n:11:2}:${n:13:2}:${n:16:2}"
}

same_text() {  # name expected actual (files, read once each)
    local expected actual
    expected=$(cat "$2")
    actual=$(cat "$3")
    if [ "$expected" != "$actual" ]; then
        fail "$1 differs:"
        diff <(echo "$expected") <(echo "$actual") >&2
    fi
}

rm -rf "$scratch"
mkdir -p "$scratch/src/folder" "$scratch/app"
src=$scratch/src
cp "$data/coffee.jpg" "$src/coffee.jpg"
cp "$data/coffee.jpg" "$src/folder/inside.jpg"
cp "$data/astronaut_gray.jpg" "$src/gray.jpg"
printf '\x89PNG\r\n\x1a\n' >"$src/picture.png"
echo "not a picture" >"$src/broken.jpg"

settings_default='Scale=1/2, Color=Original, FF0000, Contrast=Original, Blur=None, Rotation=None, Quality=90'

# --- One batch: a JPEG, a folder (for the JPEG inside), a PNG ----------------
app=$scratch/app
cli --app-folder "$app" --quality 90 "$src/coffee.jpg" "$src/folder" "$src/picture.png" \
    >"$scratch/out.txt" 2>"$scratch/err.txt"
status=$?
[ $status -eq 1 ] || fail "a PNG among the items should exit 1, got $status"
out=$(output_folder "$app")
stamp=$(stamp_of "$out")
printf '%s\r\n' \
    "  Date & time:$stamp" \
    "Source Folder:$src/" \
    "        Files:3" \
    "     Settings:$settings_default" \
    "     Vignette:None, -, -" \
    "" \
    "coffee.jpg" $'\t600 x 400 -> 300 x 200' "" \
    "inside.jpg" $'\t600 x 400 -> 300 x 200' "" \
    "picture.png" $'\tUNSUPPORTED FILE' "" >"$scratch/expected-result.txt"
text_of "$out/Result.txt" >"$scratch/result.txt"
same_text Result.txt "$scratch/expected-result.txt" "$scratch/result.txt"

printf '%s\r\n' \
    "$stamp" "$src/" "2/3 images" "$settings_default" "Vignette:None, -, -" "" \
    "Welcome to Vantor_resize!" >"$scratch/expected-history.txt"
text_of "$app/History.txt" | head -n 7 >"$scratch/history.txt"
same_text History.txt "$scratch/expected-history.txt" "$scratch/history.txt"

[ "$(ls "$out" | sort | tr '\n' ' ')" = "Result.txt coffee.jpg inside.jpg " ] ||
    fail "output folder holds: $(ls "$out" | tr '\n' ' ')"
grep -q "^2/3 images written to .*${out##*/}" "$scratch/out.txt" ||
    fail "last line: $(tail -n 1 "$scratch/out.txt")"
grep -q '^1/3 coffee.jpg' "$scratch/err.txt" || fail "no progress line for coffee.jpg"

# The pixels are those of the library's own decode at 1/2 and encode at 90.
if command -v djpeg >/dev/null && command -v cjpeg >/dev/null; then
    djpeg -scale 1/2 "$src/coffee.jpg" | cjpeg -quality 90 -baseline | djpeg -pnm \
        >"$scratch/expected.ppm"
    djpeg -pnm "$out/coffee.jpg" >"$scratch/actual.ppm"
    cmp -s "$scratch/expected.ppm" "$scratch/actual.ppm" ||
        fail "coffee.jpg pixels differ from djpeg -scale 1/2 | cjpeg -quality 90"
else
    echo "djpeg/cjpeg missing: pixel check skipped" >&2
fi

# --- Camera photos: EXIF Orientation applied, metadata only on request --------
# PPM pixels turned as a viewer turns them: cw, transpose or transverse.
turn_ppm() {
    perl -e '
        my ($mode) = @ARGV; binmode STDIN; binmode STDOUT; local $/; my $d = <STDIN>;
        $d =~ /^P6\s+(\d+)\s+(\d+)\s+255\s/ or die "not a P6 picture\n";
        my ($w, $h, $px) = ($1, $2, substr($d, length($&)));
        my $o = "";
        for my $y (0 .. $w - 1) {
            for my $x (0 .. $h - 1) {
                my ($sx, $sy) = $mode eq "cw" ? ($y, $h - 1 - $x)
                              : $mode eq "transpose" ? ($y, $x) : ($w - 1 - $y, $h - 1 - $x);
                $o .= substr($px, 3 * ($sy * $w + $sx), 3);
            }
        }
        print "P6\n$h $w\n255\n$o";' "$1"
}
if command -v exiftool >/dev/null && command -v djpeg >/dev/null && command -v cjpeg >/dev/null; then
    mkdir -p "$src/camera"
    for o in 6 7; do
        cp "$data/coffee.jpg" "$src/camera/o$o.jpg"
        exiftool -q -overwrite_original -n -Orientation=$o -Make=TestCam \
            '-DateTimeOriginal=2026:12:06 09:05:07' "$src/camera/o$o.jpg" ||
            fail "exiftool could not tag o$o.jpg"
    done
    common=(--scale 1/2 --quality 90 --color Original --contrast Original --blur None
            --rotation None --vignette None --effect None)
    for mode in default keep ignore; do
        extra=()
        [ $mode = keep ] && extra=(--keep-metadata)
        [ $mode = ignore ] && extra=(--ignore-orientation)
        app=$scratch/app-camera-$mode
        mkdir -p "$app"
        cli --app-folder "$app" "${common[@]}" "${extra[@]}" "$src/camera/o6.jpg" \
            "$src/camera/o7.jpg" >/dev/null 2>&1 || fail "camera photos ($mode) should exit 0"
        out=$(output_folder "$app")
        # The report keeps the decoded, unturned size.
        text_of "$out/Result.txt" | grep -q $'^\t600 x 400 -> 300 x 200' ||
            fail "camera photos ($mode): report sizes"
        for o in 6 7; do
            case $mode$o in
                ignore*) how=none ;; *6) how=cw ;; *7) how=transverse ;;
            esac
            djpeg -scale 1/2 -pnm "$src/camera/o$o.jpg" >"$scratch/stored.ppm"
            if [ $how = none ]; then cat "$scratch/stored.ppm"; else turn_ppm $how <"$scratch/stored.ppm"; fi |
                cjpeg -quality 90 -baseline | djpeg -pnm >"$scratch/expected.ppm"
            djpeg -pnm "$out/o$o.jpg" >"$scratch/actual.ppm"
            cmp -s "$scratch/expected.ppm" "$scratch/actual.ppm" ||
                fail "o$o.jpg ($mode) pixels differ from the decode turned $how and encoded at 90"
            make=$(exiftool -s3 -Make "$out/o$o.jpg")
            if [ $mode = keep ]; then
                [ "$(exiftool -s3 -n -Orientation "$out/o$o.jpg")" = 1 ] ||
                    fail "o$o.jpg --keep-metadata: Orientation is not 1"
                [ "$make" = TestCam ] || fail "o$o.jpg --keep-metadata: Make is '$make'"
                [ "$(exiftool -s3 -DateTimeOriginal "$out/o$o.jpg")" = '2026:12:06 09:05:07' ] ||
                    fail "o$o.jpg --keep-metadata: date lost"
            else
                [ -z "$make" ] || fail "o$o.jpg ($mode): metadata copied without --keep-metadata"
            fi
        done
    done
else
    echo "exiftool, djpeg or cjpeg missing: camera photo checks skipped" >&2
fi

# --- A damaged file: written, its first warning on stderr and in its line -------
app=$scratch/app-damaged
mkdir -p "$app"
head -c 20000 "$data/coffee.jpg" >"$src/cut.jpg"
(cd "$src" && cli --app-folder "$app" --scale 1/2 --quality 90 --color Original --contrast Original \
    --blur None --rotation None --vignette None --effect None cut.jpg coffee.jpg \
    >/dev/null 2>"$scratch/err.txt")
[ $? -eq 0 ] || fail "a damaged but written file should exit 0"
grep -qx 'cut.jpg: Premature end of JPEG file; 1 more warning' "$scratch/err.txt" ||
    fail "no warning line for cut.jpg: $(cat "$scratch/err.txt")"
grep -q '^coffee.jpg:' "$scratch/err.txt" && fail "a warning line for the clean coffee.jpg"
out=$(output_folder "$app")
text_of "$out/Result.txt" | tail -n +7 >"$scratch/result.txt"
printf '%s\r\n' \
    "cut.jpg" $'\t600 x 400 -> 300 x 200 (damaged: Premature end of JPEG file; 1 more warning)' "" \
    "coffee.jpg" $'\t600 x 400 -> 300 x 200' "" >"$scratch/expected-result.txt"
same_text "damaged Result.txt lines" "$scratch/expected-result.txt" "$scratch/result.txt"
# --quiet keeps the warning, and only it.
app=$scratch/app-damaged-quiet
mkdir -p "$app"
(cd "$src" && cli --app-folder "$app" --quiet cut.jpg coffee.jpg >/dev/null 2>"$scratch/err.txt")
[ "$(cat "$scratch/err.txt")" = 'cut.jpg: Premature end of JPEG file; 1 more warning' ] ||
    fail "--quiet: stderr should hold the warning alone: $(cat "$scratch/err.txt")"

# --- Failed items on stderr: "path: message", as in Result.txt; --quiet -------
for quiet in "" -q --quiet; do
    app=$scratch/app-errors$quiet
    mkdir -p "$app"
    # shellcheck disable=SC2086  # an empty $quiet is no argument
    (cd "$src" && cli --app-folder "$app" $quiet picture.png broken.jpg coffee.jpg \
        >"$scratch/out.txt" 2>"$scratch/err.txt")
    [ $? -eq 1 ] || fail "errors$quiet: a PNG and a broken file should exit 1"
    # Each failed item's message is the text of its Result.txt line.
    text_of "$(output_folder "$app")/Result.txt" | tr -d '\r' |
        awk '/^(picture.png|broken.jpg)$/ { name = $0; next }
             name != "" { sub(/^\t/, ""); print name ": " $0; name = "" }' >"$scratch/expected-err.txt"
    [ "$(wc -l <"$scratch/expected-err.txt")" -eq 2 ] || fail "errors$quiet: Result.txt lines missing"
    grep -F -x -f "$scratch/expected-err.txt" "$scratch/err.txt" >"$scratch/found-err.txt"
    same_text "errors$quiet: stderr lines" "$scratch/expected-err.txt" "$scratch/found-err.txt"
    grep -q '^broken.jpg: Failed to read source file "broken.jpg"' "$scratch/err.txt" ||
        fail "errors$quiet: no line for broken.jpg: $(cat "$scratch/err.txt")"
    if [ -n "$quiet" ]; then
        same_text "$quiet: stderr holds only the error lines" "$scratch/expected-err.txt" "$scratch/err.txt"
    else
        grep -q '^3/3 coffee.jpg' "$scratch/err.txt" || fail "errors: no progress line without -q"
    fi
    grep -q '^1/3 images written to ' "$scratch/out.txt" || fail "errors$quiet: last line: $(cat "$scratch/out.txt")"
done

# --- --defaults: the run starts from the defaults, not the last run's options --
app=$scratch/app-defaults
mkdir -p "$app"
cli --app-folder "$app" --save-options --scale 1/4 --color 'Sepia x1' --vignette Black --quality 50 \
    >/dev/null 2>&1
cli --app-folder "$app" --defaults --rotation CW "$src/coffee.jpg" >/dev/null 2>&1 ||
    fail "--defaults should exit 0"
text_of "$(output_folder "$app")/Result.txt" | sed -n '4,5p' | tr -d '\r' >"$scratch/settings.txt"
printf '%s\n' \
    "     Settings:Scale=1/2, Color=Original, FF0000, Contrast=Original, Blur=None, Rotation=CW, Quality=100" \
    "     Vignette:None, -, -" >"$scratch/expected-settings.txt"
same_text "--defaults settings" "$scratch/expected-settings.txt" "$scratch/settings.txt"

# --- Folders: their JPEG files in natural order, other files skipped --------
album=$src/album
mkdir -p "$album/sub/deeper" "$album/2026_01_01_0000_00" "$src/empty"
for f in IMG_10.jpg img_2.JPG IMG_1.jpeg .hidden.jpg sub/deep.jpg sub/deeper/x.jpg sub/IMG_1.jpeg \
         2026_01_01_0000_00/old.jpg; do
    cp "$data/coffee.jpg" "$album/$f"
done
ln -s .. "$album/sub/loop"  # a folder loop
echo notes >"$album/notes.txt"
echo raw >"$album/IMG_1.CR2"
: >"$album/2026_01_01_0000_00/Result.txt"
app=$scratch/app-folders
mkdir -p "$app"
cli --app-folder "$app" "$album/" >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    fail "a folder of JPEG files and others should exit 0: $(cat "$scratch/err.txt")"
out=$(output_folder "$app")
text_of "$out/Result.txt" | tr -d '\r' | sed -n '2,3p;7,$p' | grep -v -e '^$' -e '^	' |
    tr '\n' ' ' >"$scratch/names.txt"
echo "Source Folder:$album/         Files:3 IMG_1.jpeg img_2.JPG IMG_10.jpg " >"$scratch/expected-names.txt"
same_text "folder items" "$scratch/expected-names.txt" "$scratch/names.txt"
grep -q "^3/3 images written to .*${out##*/} (2 files that are not JPEG skipped)$" "$scratch/out.txt" ||
    fail "folder: last line: $(cat "$scratch/out.txt")"
[ "$(ls "$out" | tr '\n' ' ')" = "IMG_1.jpeg IMG_10.jpg Result.txt img_2.JPG " ] ||
    fail "folder: output folder holds: $(ls "$out" | tr '\n' ' ')"

# -r: subfolders too, mirrored in the output folder and named by their path
# under the folder given; the loop is entered once, and an earlier run's
# output folder (a time stamp holding Result.txt) never.
app=$scratch/app-recursive
mkdir -p "$app"
cli --app-folder "$app" -r "$album" >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    fail "-r should exit 0: $(cat "$scratch/err.txt")"
out=$(output_folder "$app")
text_of "$out/Result.txt" | tr -d '\r' | sed -n '7,$p' | grep -v -e '^$' -e '^	' | tr '\\\n' '/ ' \
    >"$scratch/names.txt"
echo "IMG_1.jpeg img_2.JPG IMG_10.jpg sub/deep.jpg sub/deeper/x.jpg sub/IMG_1.jpeg " \
    >"$scratch/expected-names.txt"
same_text "-r items" "$scratch/expected-names.txt" "$scratch/names.txt"
(cd "$out" && find . -type f | sort | tr '\n' ' ') >"$scratch/files.txt"
echo "./IMG_1.jpeg ./IMG_10.jpg ./Result.txt ./img_2.JPG ./sub/IMG_1.jpeg ./sub/deep.jpg ./sub/deeper/x.jpg " \
    >"$scratch/expected-files.txt"
same_text "-r output folder" "$scratch/expected-files.txt" "$scratch/files.txt"

# A folder with no JPEG file is a failed item of its own.
app=$scratch/app-empty
mkdir -p "$app"
(cd "$src" && cli --app-folder "$app" empty coffee.jpg >/dev/null 2>"$scratch/err.txt")
[ $? -eq 1 ] || fail "an empty folder should exit 1"
grep -qx 'empty: No JPEG file in this folder.' "$scratch/err.txt" ||
    fail "empty folder: stderr: $(cat "$scratch/err.txt")"
text_of "$(output_folder "$app")/Result.txt" | tr -d '\r' | sed -n '7,8p' >"$scratch/result.txt"
printf '%s\n' empty $'\tNo JPEG file in this folder.' >"$scratch/expected-result.txt"
same_text "empty folder line" "$scratch/expected-result.txt" "$scratch/result.txt"

# --- Names that are not UTF-8 (Latin-1 from an old disk) keep their bytes -----
# Wine turns such a name into another one on its own, so the native build
# checks this.
if [ ${#emulator[@]} -eq 0 ]; then
    latin=$src/latin1
    mkdir -p "$latin"
    cp "$data/coffee.jpg" "$latin/caf"$'\xe9'".jpg"
    cp "$data/coffee.jpg" "$src/na"$'\xef'"ve.jpg"
    app=$scratch/app-latin1
    mkdir -p "$app"
    cli --app-folder "$app" -q "$latin" "$src/na"$'\xef'"ve.jpg" >/dev/null 2>"$scratch/err.txt" ||
        fail "Latin-1 names should exit 0: $(cat "$scratch/err.txt")"
    out=$(output_folder "$app")
    for name in "caf"$'\xe9'".jpg" "na"$'\xef'"ve.jpg"; do
        [ -f "$out/$name" ] || fail "no output with the bytes of $(printf %q "$name"): $(ls "$out" | od -c)"
    done
    text_of "$out/Result.txt" | tr -d '\r' | grep -v -e '^$' -e '^	' | tail -n 2 | tr '\n' ' ' \
        >"$scratch/names.txt"
    echo "caf"$'\xef\xbf\xbd'".jpg na"$'\xef\xbf\xbd'"ve.jpg " >"$scratch/expected-names.txt"
    same_text "Latin-1 names in Result.txt" "$scratch/expected-names.txt" "$scratch/names.txt"
fi

# --- --report-json: JSON Lines, parsed and checked field by field --------------
# check_report FILE FOLDER: the report of a run over FOLDER, which holds
# coffee.jpg, broken.jpg, notes.txt and, natively, the odd names, and of
# picture.png given after it.
check_report() {
    python3 - "$1" "$2" "$native" <<'PY' || fail "JSON report $1 (see above)"
import json, os, sys
report, folder, native = sys.argv[1], os.fsencode(sys.argv[2]), sys.argv[3] == "1"
lines = open(report, "rb").read().decode("utf-8").splitlines()
objects = [json.loads(line) for line in lines]
items, summary = objects[:-1], objects[-1]
def name_of(text):
    return text.replace("\\", "/").rsplit("/", 1)[-1] if not native else text.rsplit("/", 1)[-1]
expected = {  # shown name: (status, exact bytes of the name)
    "broken.jpg": ("failed", b"broken.jpg"),
    "coffee.jpg": ("written", b"coffee.jpg"),
    "picture.png": ("unsupported", b"picture.png"),
}
if native:
    expected['q"uote\\back\x01.jpg'] = ("written", b'q"uote\\back\x01.jpg')
    expected["caf\ufffd.jpg"] = ("written", b"caf\xe9.jpg")
errors = []
def check(ok, what):
    if not ok:
        errors.append(what)
check([o["type"] for o in objects] == ["item"] * len(expected) + ["summary"], "types")
check([i["position"] for i in items] == list(range(1, len(items) + 1)), "positions")
for item in items:
    name = name_of(item["source"])
    if name not in expected:
        errors.append("unexpected item " + repr(name))
        continue
    status, raw = expected.pop(name)
    check(item["status"] == status, name + ": status " + item["status"])
    if native:
        source = os.path.join(folder if raw != b"picture.png" else os.path.dirname(folder), raw)
        if raw != name.encode():
            check(bytes.fromhex(item["source_bytes"]) == source, name + ": source_bytes")
        else:
            check("source_bytes" not in item and item["source"].encode() == source, name + ": source")
        if status != "folder":
            check(item["source_size"] == os.path.getsize(source), name + ": source_size")
    if status == "written":
        check(item["message"] == "600 x 400 -> 300 x 200", name + ": message")
        check((item["source_width"], item["source_height"], item["output_width"],
               item["output_height"]) == (600, 400, 300, 200), name + ": sizes")
        check(name_of(item["output"]) == name, name + ": output name")
        if native:
            output = bytes.fromhex(item["output_bytes"]) if "output_bytes" in item else item["output"].encode()
            check(output == os.path.join(os.fsencode(summary["output_folder"]), raw), name + ": output path")
            check(item["output_size"] == os.path.getsize(output), name + ": output_size")
    else:
        check("output" not in item, name + ": an output for a file not written")
check(expected == {}, "items missing: " + repr(list(expected)))
check(items and [i["message"] for i in items if i["status"] == "unsupported"] == ["UNSUPPORTED FILE"],
      "unsupported message")
counts = {k: summary[k] for k in ("items", "written", "failed", "unsupported", "folders", "canceled", "skipped")}
written = 3 if native else 1
check(counts == {"items": written + 2, "written": written, "failed": 1, "unsupported": 1,
                 "folders": 0, "canceled": 0, "skipped": 1}, "summary counts " + repr(counts))
check(summary["options"]["quality"] == 80 and summary["options"]["color"] == "Sepia x1"
      and summary["options"]["scale"] == "1/2" and summary["options"]["jobs"] == 2, "summary options")
check(isinstance(summary["wall_seconds"], (int, float)) and summary["wall_seconds"] >= 0, "wall time")
for e in errors:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
PY
}
native=0
[ ${#emulator[@]} -eq 0 ] && native=1
jsrc=$src/json
mkdir -p "$jsrc"
cp "$data/coffee.jpg" "$src/broken.jpg" "$jsrc/"
echo notes >"$jsrc/notes.txt"
if [ $native = 1 ]; then
    cp "$data/coffee.jpg" "$jsrc/q\"uote\\back"$'\x01'".jpg"
    cp "$data/coffee.jpg" "$jsrc/caf"$'\xe9'".jpg"
fi
json_options=(--scale 1/2 --quality 80 --color 'Sepia x1' --jobs 2)
app=$scratch/app-json-file
mkdir -p "$app"
cli --app-folder "$app" "${json_options[@]}" --report-json "$scratch/report.jsonl" "$jsrc" \
    "$src/picture.png" \
    >"$scratch/out.txt" 2>/dev/null
[ $? -eq 1 ] || fail "--report-json FILE: a broken file should exit 1"
check_report "$scratch/report.jsonl" "$jsrc"
grep -q "images written to" "$scratch/out.txt" || fail "--report-json FILE: the last line should stay on stdout"
# "-": standard output carries the JSON alone; the last line moves to stderr.
app=$scratch/app-json-stdout
mkdir -p "$app"
cli --app-folder "$app" "${json_options[@]}" --report-json - "$jsrc" "$src/picture.png" \
    >"$scratch/report-stdout.jsonl" \
    2>"$scratch/err.txt"
check_report "$scratch/report-stdout.jsonl" "$jsrc"
grep -q "images written to" "$scratch/err.txt" || fail "--report-json -: the last line should go to stderr"
cli --report-json "$scratch/no/such/folder/r.jsonl" "$src/coffee.jpg" >/dev/null 2>"$scratch/err.txt"
[ $? -eq 2 ] || fail "--report-json into a missing folder should exit 2"
grep -q -- '--report-json' "$scratch/err.txt" || fail "--report-json error: $(cat "$scratch/err.txt")"

# --- The progress bar in a terminal of 40 columns: one line, redrawn in place --
if [ ${#emulator[@]} -eq 0 ]; then
    cjk=$src/cjk
    mkdir -p "$cjk"
    for i in 1 2 3; do
        cp "$data/coffee.jpg" "$cjk/日本語の写真ファイル名がとても長い場合の表示テスト_$i.jpg"
    done
    app=$scratch/app-terminal
    mkdir -p "$app"
    python3 - "$cli" "$app" "$cjk" <<'PY' || fail "progress bar in a 40-column terminal (see above)"
import fcntl, os, pty, struct, subprocess, sys, termios, unicodedata
cli, app, folder = sys.argv[1:]
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))
run = subprocess.Popen([cli, "--app-folder", app, "--jobs", "1", folder], stdin=slave,
                       stdout=subprocess.PIPE, stderr=slave)
os.close(slave)
shown = b""
while True:
    try:
        data = os.read(master, 65536)
    except OSError:  # the program has ended
        break
    if not data:
        break
    shown += data
run.stdout.read()
errors = []
if run.wait() != 0:
    errors.append("exit status %d" % run.returncode)
text = shown.decode("utf-8")
# The settings line, then the bar drawn three times after "\r", then the end.
summary, _, bar = text.partition("\r\n")
redraws = bar.split("\r")
if redraws[0] != "" or redraws[-1] != "\n" or "\n" in "".join(redraws[1:-1]):
    errors.append("the bar is not one line redrawn in place: %r" % bar)
def columns(line):
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in line)
for i, line in enumerate(redraws[1:-1], 1):
    if columns(line) > 39:
        errors.append("%d columns: %r" % (columns(line), line))
    if "%d/3" % i not in line or not line.rstrip().endswith("_%d.jpg" % i):
        errors.append("redraw %d: %r" % (i, line))
if len(redraws) != 5:
    errors.append("%d redraws: %r" % (len(redraws) - 2, bar))
for e in errors:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
PY
fi

# --- Relative paths are taken from the current folder, ".." included ---------
app=$scratch/app-relative
mkdir -p "$app"
(cd "$src/folder" && cli --app-folder "$app" ../coffee.jpg ./inside.jpg >/dev/null 2>&1) ||
    fail "relative paths should exit 0"
out=$(output_folder "$app")
[ "$(ls "$out" | sort | tr '\n' ' ')" = "Result.txt coffee.jpg inside.jpg " ] ||
    fail "relative paths: output folder holds: $(ls "$out" | tr '\n' ' ')"

# --- Saved options come back, names ignore case -----------------------------
app=$scratch/app-saved
mkdir -p "$app"
cli --app-folder "$app" --save-options --scale 1/4 --color 'natural SEPIA' --vignette '#0080ff' \
    --vignette-shape 'outer ellipse' >/dev/null 2>&1 ||
    fail "--save-options alone should exit 0"
[ -z "$(ls -d "$app"/20* 2>/dev/null)" ] || fail "--save-options alone made an output folder"
text_of "$app/History.txt" | head -n 5 | tail -n 4 >"$scratch/saved.txt"
printf '%s\r\n' "Just options saved." "0/0 images" \
    "Scale=1/4, Color=Natural Sepia, FF0000, Contrast=Original, Blur=None, Rotation=None, Quality=100" \
    "Vignette:FF8000, Outer Ellipse, Medium" >"$scratch/expected-saved.txt"
same_text "saved options" "$scratch/expected-saved.txt" "$scratch/saved.txt"

cli --app-folder "$app" --color grayscale "$src/gray.jpg" >/dev/null 2>&1 ||
    fail "a gray JPEG should exit 0"
out=$(output_folder "$app")
grep -q "Settings:Scale=1/4, Color=Grayscale, FF0000, Contrast=Original, Blur=None, Rotation=None, Quality=100" \
    <(text_of "$out/Result.txt") || fail "saved options not restored: $(text_of "$out/Result.txt")"

# --- History.txt: "Options saved" only when they were ---------------------------
# A file past 64 MB is still read for its options and renamed aside; a held
# file and a write cut short say why and exit 1.
app=$scratch/app-history
mkdir -p "$app"
cli --app-folder "$app" --save-options --scale 1/8 --quality 70 >/dev/null 2>&1 ||
    fail "--save-options should exit 0"
truncate -s 67108866 "$app/History.txt"
cli --app-folder "$app" --save-options --blur Light >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    fail "--save-options on a 64 MB History.txt should exit 0: $(cat "$scratch/err.txt")"
grep -q '^Options saved in ' "$scratch/out.txt" || fail "64 MB History.txt: $(cat "$scratch/out.txt")"
rotated=("$app"/History-????????-??????.txt)
[ -f "${rotated[0]}" ] && [ "$(stat -c %s "${rotated[0]}")" = 67108866 ] ||
    fail "the 64 MB History.txt was not kept aside: $(ls "$app" | tr '\n' ' ')"
text_of "$app/History.txt" | tail -n 2 | head -n 1 | grep -q '^Welcome to Vantor_resize!' ||
    fail "the new History.txt does not end with the welcome header"
cli --app-folder "$app" "$src/gray.jpg" >/dev/null 2>&1 || fail "a run after the rotation should exit 0"
grep -q "Settings:Scale=1/8, Color=Original, FF0000, Contrast=Original, Blur=Light, Rotation=None, Quality=70" \
    <(text_of "$(output_folder "$app")/Result.txt") || fail "options lost in the rotation"
if [ ${#emulator[@]} -eq 0 ]; then
    if command -v flock >/dev/null; then
        flock "$app/History.txt" sleep 8 &
        holder=$!
        sleep 0.5
        cli --app-folder "$app" --save-options >"$scratch/out.txt" 2>"$scratch/err.txt"
        [ $? -eq 1 ] || fail "--save-options on a held History.txt should exit 1"
        grep -q "^vantor-resize: options not saved in $app/History.txt: it is held by another program" \
            "$scratch/err.txt" || fail "held History.txt: $(cat "$scratch/err.txt")"
        [ -s "$scratch/out.txt" ] && fail "held History.txt: $(cat "$scratch/out.txt")"
        wait $holder
    fi
    before=$(md5sum <"$app/History.txt")
    (trap '' XFSZ; ulimit -f 1; cli --app-folder "$app" --save-options >"$scratch/out.txt" 2>"$scratch/err.txt")
    [ $? -eq 1 ] || fail "--save-options cut short should exit 1"
    grep -q "^vantor-resize: options not saved in $app/History.txt: File too large" "$scratch/err.txt" ||
        fail "write cut short: $(cat "$scratch/err.txt")"
    [ "$(md5sum <"$app/History.txt")" = "$before" ] || fail "a write cut short changed History.txt"
fi

# --- Usage errors and help ----------------------------------------------------
cli --scale 1/3 "$src/coffee.jpg" >/dev/null 2>"$scratch/err.txt"
[ $? -eq 2 ] || fail "--scale 1/3 should exit 2"
grep -q -- '--scale.*1/1, 1/2, 1/4, 1/8' "$scratch/err.txt" || fail "--scale error: $(cat "$scratch/err.txt")"
cli --jobs 0 "$src/coffee.jpg" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--jobs 0 should exit 2"
for value in 0 -5 1.5 99999999; do
    cli --max-memory "$value" "$src/coffee.jpg" >/dev/null 2>&1
    [ $? -eq 2 ] || fail "--max-memory $value should exit 2"
done
cli >/dev/null 2>&1
[ $? -eq 2 ] || fail "no path should exit 2"
cli --help >"$scratch/help.txt" 2>&1 || fail "--help should exit 0"
grep -q -- '--app-folder' "$scratch/help.txt" || fail "--help does not list the options"
head -n 5 "$scratch/help.txt" | tr '\n' ' ' |
    grep -q "options are recorded in History.txt and start the next run" ||
    fail "--help should say first that each run's options start the next run"

# --- Pixel sizes: per run, shown in the report, never saved ---------------------
size_of() { djpeg -pnm "$1" | head -c 20 | sed -n 2p; }  # "W H" of a JPEG
app=$scratch/app-size
mkdir -p "$app"
cli --app-folder "$app" --save-options --scale 1/4 >/dev/null 2>&1
cli --app-folder "$app" --fit 250x250 --rotation CW "$src/coffee.jpg" "$src/gray.jpg" \
    >/dev/null 2>"$scratch/err.txt" || fail "--fit should exit 0"
out=$(output_folder "$app")
text_of "$out/Result.txt" >"$scratch/result.txt"
grep -q "Settings:Scale=fit 250x250, Color=Original, FF0000, Contrast=Original, Blur=None, Rotation=CW, Quality=100" \
    "$scratch/result.txt" || fail "--fit settings line: $(cat "$scratch/result.txt")"
grep -q $'\t600 x 400 -> 250 x 167' "$scratch/result.txt" || fail "--fit coffee line: $(cat "$scratch/result.txt")"
grep -q '^Scale = fit 250x250, ' "$scratch/err.txt" || fail "--fit summary: $(head -n 1 "$scratch/err.txt")"
text_of "$app/History.txt" | sed -n 4p | grep -q '^Scale=1/4, ' ||
    fail "the History.txt entry should keep the saved scale: $(text_of "$app/History.txt" | head -n 5)"
if command -v djpeg >/dev/null; then
    [ "$(size_of "$out/coffee.jpg")" = "167 250" ] || fail "--fit 250x250 CW: $(size_of "$out/coffee.jpg")"
    [ "$(size_of "$out/gray.jpg")" = "250 250" ] || fail "--fit 250x250 gray: $(size_of "$out/gray.jpg")"
    for enlarge in "" --enlarge; do
        app=$scratch/app-long$enlarge
        mkdir -p "$app"
        cli --app-folder "$app" --long-edge 1000 $enlarge "$src/coffee.jpg" >/dev/null 2>&1 ||
            fail "--long-edge 1000 $enlarge should exit 0"
        expected="600 400"
        [ -z "$enlarge" ] || expected="1000 667"
        [ "$(size_of "$(output_folder "$app")/coffee.jpg")" = "$expected" ] ||
            fail "--long-edge 1000 $enlarge: $(size_of "$(output_folder "$app")/coffee.jpg")"
    done
fi
for bad in "--fit 0x10" "--fit 800" "--width -5" "--long-edge abc" "--height 65501" \
           "--width 800 --height 600" "--scale 1/2 --fit 800x800" "--long-edge 9 --scale 1/1" \
           "--enlarge"; do
    # shellcheck disable=SC2086  # the words of $bad are separate arguments
    cli $bad "$src/coffee.jpg" >/dev/null 2>"$scratch/err.txt"
    [ $? -eq 2 ] || fail "$bad should exit 2"
    grep -q -- "${bad%% *}" "$scratch/err.txt" || fail "$bad: the error does not name the option"
done

# --- --jobs gives the same bytes ----------------------------------------------
items=()
for i in 1 2 3 4 5; do
    cp "$data/cat_1001x667.jpg" "$src/cat$i.jpg"
    items+=("$src/cat$i.jpg")
done
items+=("$src/broken.jpg" "$src/gray.jpg" "$src/folder")
effects=(--color 'Vivid x2' --contrast Auto --blur Strong --vignette Black --rotation CW --quality 80)
for jobs in 1 3; do
    mkdir -p "$scratch/jobs$jobs"
    cli --app-folder "$scratch/jobs$jobs" --jobs $jobs "${effects[@]}" "${items[@]}" \
        >/dev/null 2>&1
    [ $? -eq 1 ] || fail "--jobs $jobs: a broken file should exit 1"
done
one=$(output_folder "$scratch/jobs1")
three=$(output_folder "$scratch/jobs3")
same_text "Result.txt with --jobs 3" <(text_of "$one/Result.txt" | tail -n +2) \
    <(text_of "$three/Result.txt" | tail -n +2)
same_text "History.txt entry with --jobs 3" \
    <(text_of "$scratch/jobs1/History.txt" | head -n 6 | tail -n +2) \
    <(text_of "$scratch/jobs3/History.txt" | head -n 6 | tail -n +2)
for f in "$one"/*.jpg; do
    cmp -s "$f" "$three/${f##*/}" || fail "--jobs 3 wrote ${f##*/} differently"
done
[ "$(ls "$one" | wc -l)" -eq 8 ] || fail "expected Result.txt and 7 pictures, got: $(ls "$one" | tr '\n' ' ')"

# --- Runs in one second: each gets its own folder ------------------------------
app=$scratch/app-quick
mkdir -p "$app"
for run in 1 2 3; do
    cli --app-folder "$app" "$src/gray.jpg" >/dev/null 2>&1 || fail "quick run $run should exit 0"
done
found=("$app"/20??_??_??_????_??*)
[ ${#found[@]} -eq 3 ] || fail "three quick runs made ${#found[@]} folders: ${found[*]##*/}"
for folder in "${found[@]}"; do
    [ -e "$folder/gray.jpg" ] || fail "quick runs: ${folder##*/} has no gray.jpg"
done
cli --app-folder "$scratch/no-such-folder" "$src/gray.jpg" >/dev/null 2>"$scratch/err.txt"
[ $? -eq 2 ] || fail "a missing application folder should exit 2"
grep -q "^Error: Fail to create a new folder \".*no-such-folder.*\"\. (.\+)" "$scratch/err.txt" ||
    fail "a missing application folder: $(cat "$scratch/err.txt")"

# --- Items of one name: numbered in item order, whatever --jobs says ----------
# Two photos named alike in two folders, one file given twice, and names that
# differ only in case (one name to Windows, two to Linux).
decodes_cleanly() { djpeg "$1" 2>&1 >/dev/null | grep -q . && return 1; djpeg "$1" >/dev/null 2>&1; }
mkdir -p "$src/a" "$src/b"
cp "$data/coffee.jpg" "$src/a/p.jpg"
cp "$data/cat_1001x667.jpg" "$src/b/p.jpg"
cp "$data/coffee.jpg" "$src/a/IMG_0001.JPG"
cp "$data/cat_1001x667.jpg" "$src/b/img_0001.jpg"
if [ ${#emulator[@]} -eq 0 ]; then case_name=img_0001.jpg; else case_name='img_0001 (2).jpg'; fi
for case in "two-folders|$src/a/p.jpg|$src/b/p.jpg|p.jpg|p (2).jpg" \
            "same-file|$src/a/p.jpg|$src/a/p.jpg|p.jpg|p (2).jpg" \
            "case|$src/a/IMG_0001.JPG|$src/b/img_0001.jpg|IMG_0001.JPG|$case_name"; do
    IFS='|' read -r what first second name1 name2 <<<"$case"
    for jobs in 1 2 4; do
        app=$scratch/app-names-$what-$jobs
        mkdir -p "$app"
        cli --app-folder "$app" --jobs $jobs --scale 1/2 --quality 90 "$first" "$second" \
            >/dev/null 2>&1 || fail "$what --jobs $jobs should exit 0"
        out=$(output_folder "$app")
        [ "$(ls "$out" | LC_ALL=C sort | tr '\n' '|')" = "$(printf '%s\n' Result.txt "$name1" "$name2" |
            LC_ALL=C sort | tr '\n' '|')" ] || fail "$what --jobs $jobs: output folder holds: $(ls "$out" | tr '\n' '|')"
        for name in "$name1" "$name2"; do
            if command -v djpeg >/dev/null; then
                decodes_cleanly "$out/$name" || fail "$what --jobs $jobs: $name does not decode cleanly"
            fi
            if [ $jobs -gt 1 ]; then
                cmp -s "$out/$name" "$(output_folder "$scratch/app-names-$what-1")/$name" ||
                    fail "$what --jobs $jobs: $name differs from --jobs 1"
            fi
        done
        if [ "$name2" != "${second##*/}" ]; then
            text_of "$out/Result.txt" | grep -q $'^\t.* -> .*'" (saved as $name2)"$'\r$' ||
                fail "$what --jobs $jobs: no '(saved as $name2)' line: $(text_of "$out/Result.txt")"
        else
            text_of "$out/Result.txt" | grep -q 'saved as' && fail "$what --jobs $jobs: a line says 'saved as'"
        fi
    done
done

# --- Ctrl+C: the file in progress finishes, no new one starts -------------------
# Wine passes no terminal signal on to a console program, so the native build
# checks this one.
if [ ${#emulator[@]} -eq 0 ]; then
    many=()
    for i in $(seq 1 100); do many+=("$src/cat1.jpg"); done
    app=$scratch/app-cancel
    mkdir -p "$app"
    # Started directly, so that $! is the program itself.
    "$cli" --app-folder "$app" --jobs 1 --scale 1/1 --blur Strong --effect 'Outline & Shadow' \
        --report-json "$scratch/cancel.jsonl" "${many[@]}" >/dev/null 2>"$scratch/err.txt" &
    pid=$!
    for _ in $(seq 1 200); do
        grep -q '^2/100' "$scratch/err.txt" 2>/dev/null && [ -s "$scratch/cancel.jsonl" ] && break
        sleep 0.05
    done
    # The report follows the run: the first item's line is there already.
    grep -q '"position":1,' "$scratch/cancel.jsonl" || fail "the JSON report is not written as the run goes"
    kill -INT $pid
    wait $pid
    status=$?
    [ $status -eq 1 ] || fail "Ctrl+C should exit 1, got $status"
    out=$(output_folder "$app")
    text_of "$out/Result.txt" >"$scratch/result.txt"
    tail -n 1 "$scratch/result.txt" | grep -q -- '---------- Process canceled by user -----------' ||
        fail "no canceled line in Result.txt"
    text_of "$app/History.txt" | grep -q -- '---------- Process canceled by user' ||
        fail "no canceled line in History.txt"
    written=$(grep -c '^cat1.jpg' "$scratch/result.txt")
    [ "$written" -ge 2 ] && [ "$written" -lt 100 ] || fail "Ctrl+C: $written items reported"
    # The JSON report: the items reported, then the rest as canceled.
    python3 - "$scratch/cancel.jsonl" "$written" <<'PY' || fail "Ctrl+C: JSON report (see above)"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
written, summary = int(sys.argv[2]), objects[-1]
statuses = [o["status"] for o in objects[:-1]]
expected = ["written"] * written + ["canceled"] * (100 - written)
ok = statuses == expected and summary["canceled"] == 100 - written and summary["written"] == written
if not ok:
    print("  statuses %r, summary %r" % (statuses, summary), file=sys.stderr)
sys.exit(0 if ok else 1)
PY
fi

# --- Killed in the middle: no cut picture under a picture's name ---------------
# Large outputs, so that the kill lands while files are being written; what
# is left may include "~N.part" files, never a damaged *.jpg.
if [ ${#emulator[@]} -eq 0 ] && command -v djpeg >/dev/null; then
    many=()
    for i in $(seq 1 40); do many+=("$src/cat$((i % 5 + 1)).jpg"); done
    app=$scratch/app-killed
    mkdir -p "$app"
    "$cli" --app-folder "$app" --jobs 2 --long-edge 4000 --enlarge --quality 100 "${many[@]}" \
        >/dev/null 2>"$scratch/err.txt" &
    pid=$!
    for _ in $(seq 1 400); do
        grep -q '^4/40' "$scratch/err.txt" 2>/dev/null && break
        sleep 0.05
    done
    sleep 0.3
    kill -KILL $pid
    wait $pid 2>/dev/null
    out=$(output_folder "$app")
    checked=0
    for f in "$out"/*.jpg; do
        [ -e "$f" ] || continue
        checked=$((checked + 1))
        decodes_cleanly "$f" || fail "killed run: ${f##*/} does not decode cleanly"
    done
    [ $checked -gt 0 ] || fail "killed run: no picture was finished before the kill"
fi

# --- A write cut short (a file-size limit): no file but the report -------------
if [ ${#emulator[@]} -eq 0 ]; then
    app=$scratch/app-limit
    mkdir -p "$app"
    (trap '' XFSZ; ulimit -f 64; "$cli" --app-folder "$app" --scale 1/1 --quality 100 \
        "$src/cat1.jpg" >/dev/null 2>"$scratch/err.txt")
    [ $? -eq 1 ] || fail "a write cut short should exit 1"
    out=$(output_folder "$app")
    [ "$(ls "$out")" = Result.txt ] || fail "a write cut short left: $(ls "$out" | tr '\n' ' ')"
    text_of "$out/Result.txt" | grep -q $'^\tFailed to write a new file "cat1.jpg"' ||
        fail "a write cut short: $(text_of "$out/Result.txt")"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all command-line checks passed"
