#!/usr/bin/env bash
# Generates the small media files the audio tests serve and the artwork files
# the now-playing and notification tests are given:
#   short.mp3      3 s progressive MP3
#   long.mp3       40 s progressive MP3, for restoring and seeking
#   hls/index.m3u8 3 s of AAC in fMP4 segments, like the service's HLS
#   art-t500x500.png, other-t500x500.png  small artwork images
set -euo pipefail
out=$1
mkdir -p "$out/hls"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i sine=frequency=440:duration=3 -c:a libmp3lame -b:a 64k "$out/short.mp3"
ff -f lavfi -i sine=frequency=220:duration=40 -ac 1 -c:a libmp3lame -b:a 32k "$out/long.mp3"
ff -f lavfi -i sine=frequency=330:duration=3 -c:a aac -b:a 64k -f hls -hls_time 1 \
  -hls_segment_type fmp4 -hls_playlist_type vod -hls_fmp4_init_filename init.mp4 \
  -hls_segment_filename "$out/hls/seg%d.m4s" "$out/hls/index.m3u8"
ff -f lavfi -i color=c=red:s=8x8 -frames:v 1 "$out/art-t500x500.png"
ff -f lavfi -i color=c=blue:s=8x8 -frames:v 1 "$out/other-t500x500.png"
touch "$out/stamp"
