#!/usr/bin/env bash
# Runs a Windows test program under Wine with ZORV_MEDIA_DIR set, then checks
# the media files it kept there with Linux tools, following manifest.txt:
#
#   png NAME WIDTH HEIGHT     pngcheck passes; the pixels decoded by ffmpeg
#                             equal NAME.bgra byte for byte
#   avi NAME FRAMES SAMPLES   ffprobe counts FRAMES MJPG frames of 320x240 at
#                             3579545/59736 and finds PCM 48 kHz stereo; the
#                             file decodes without errors with and without its
#                             index; the PCM equals NAME.pcm byte for byte; the
#                             first frame is within 30 dB PSNR of NAME.rgb
#
#   check_media_files.sh PROGRAM.exe GTEST_FILTER FOLDER
set -uo pipefail

program="$1"
filter="$2"
folder="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_run="$here/../../scripts/wine-run"

for tool in ffprobe ffmpeg pngcheck cmp awk; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check_media_files: $tool is not installed (scripts/setup installs it)" >&2
    exit 1
  fi
done

rm -rf "$folder"
mkdir -p "$folder"
if ! ZORV_MEDIA_DIR="$folder" "$wine_run" "$program" --gtest_color=no --gtest_filter="$filter" \
     >"$folder/program.log" 2>&1 </dev/null; then
  cat "$folder/program.log"
  echo "check_media_files: $program failed" >&2
  exit 1
fi
if [ ! -s "$folder/manifest.txt" ]; then
  echo "check_media_files: $program kept no media files" >&2
  exit 1
fi

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

probe() {  # file stream entries
  ffprobe -v error -count_frames -select_streams "$2" -show_entries "stream=$3" -of default=noprint_wrappers=1 "$1"
}

check_png() {  # name width height
  local file="$folder/$1"
  pngcheck -q "$file" >/dev/null || fail "$1: pngcheck: $(pngcheck "$file" 2>&1 | tail -1)"
  local size
  size="$(probe "$file" v:0 width,height | tr '\n' ' ')"
  [ "$size" = "width=$2 height=$3 " ] || fail "$1: size '$size', expected ${2}x$3"
  ffmpeg -v error -i "$file" -f rawvideo -pix_fmt bgra -y "$file.decoded" </dev/null ||
    fail "$1: ffmpeg could not decode it"
  cmp -s "$file.decoded" "$file.bgra" || fail "$1: the decoded pixels differ from the frame"
}

check_avi() {  # name frames samples
  local file="$folder/$1"
  local video audio
  video="$(probe "$file" v:0 codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames | tr '\n' ' ')"
  [ "$video" = "codec_name=mjpeg codec_tag_string=MJPG width=320 height=240 r_frame_rate=3579545/59736 nb_read_frames=$2 " ] ||
    fail "$1: video stream '$video'"
  audio="$(probe "$file" a:0 codec_name,sample_rate,channels | tr '\n' ' ')"
  [ "$audio" = "codec_name=pcm_s16le sample_rate=48000 channels=2 " ] || fail "$1: audio stream '$audio'"
  local errors
  errors="$(ffmpeg -v error -i "$file" -f null - 2>&1 </dev/null)"
  [ -z "$errors" ] || fail "$1: decoding with the index: $errors"
  errors="$(ffmpeg -v error -fflags +ignidx -i "$file" -f null - 2>&1 </dev/null)"
  [ -z "$errors" ] || fail "$1: decoding without the index: $errors"
  if [ "$3" -gt 0 ]; then
    ffmpeg -v error -i "$file" -map 0:a -c:a copy -f s16le -y "$file.extracted.pcm" </dev/null ||
      fail "$1: the PCM could not be extracted"
    cmp -s "$file.extracted.pcm" "$file.pcm" || fail "$1: the PCM differs from the pushed samples"
  fi
  local psnr
  psnr="$(ffmpeg -v info -i "$file" -f rawvideo -pix_fmt rgb24 -s 320x240 -i "$file.rgb" \
          -lavfi "[0:v][1:v]psnr" -frames:v 1 -f null - 2>&1 </dev/null |
          sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -1)"
  if [ -z "$psnr" ] || ! awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 > 30) }'; then
    fail "$1: first-frame PSNR '$psnr' is not above 30 dB"
  else
    echo "$1: first-frame PSNR $psnr dB"
  fi
}

count=0
while read -r kind name a b; do
  case "$kind" in
    png) check_png "$name" "$a" "$b" ;;
    avi) check_avi "$name" "$a" "$b" ;;
    *) fail "manifest line: $kind $name" ;;
  esac
  count=$((count + 1))
done <"$folder/manifest.txt"

if [ "$failures" -ne 0 ]; then
  echo "check_media_files: $failures of the checks on $count files failed"
  exit 1
fi
echo "check_media_files: $count files passed"
