#!/usr/bin/env bash
# Plays the career headless (--no-draw) on an empty card folder: a new career, then every career
# stunt of the list below in order, each started from the career stunts screen and driven by its
# own driving script, won, scored, saved and left by the end menu's EXIT; at the end `kvcheck
# career` reads the career the card folder holds (each stunt played must be scored) and `kvcheck
# trailer` each film's trailer file.
#
# A driving script is the one that wins the stunt under `--mission NAME`. This script composes them
# into one pad script for the whole career, measuring as it goes (with --log-states) where each
# stunt's play begins in the career and where the score screen, the gallery of prizes and the end
# menu come up, and moving each stunt's drive by the difference between where its play begins
# under --mission and in the career. Adding a stunt is one line of STUNTS.
#
# Usage: scripts/career.sh [BUILD_DIR]   (default build/dev; the game, the sample disc and kvcheck
# are taken from it). KV_CAREER_OUT=DIR keeps the card folder, the pad script and the logs in DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

# The career's stunts in order: the mission, its driving script, and the moves on the career stunts
# screen from the first box (London's first stunt) to the stunt's box, comma-separated ("-" for
# none; the screen has a row per film, the arena's shows last: "right" is London's second stunt,
# "down" Louisiana's first, "down,right" its second, "up" the first show).
STUNTS=(
  "London/stunt1.mps  data/scripts/WheelspinRampStop.txt          -"
  "London/stunt2.mps  data/scripts/stunts/London/stunt2.txt      right"
  "London/stunt3.mps  data/scripts/stunts/London/stunt3.txt      right,right"
  "London/stunt4.mps  data/scripts/stunts/London/stunt4.txt      right,right,right"
  "London/stunt5.mps  data/scripts/stunts/London/stunt5.txt      right,right,right,right"
  "Arena/astunt1.mps  data/scripts/stunts/Arena/astunt1.txt      up"
)

BUILD=${1:-build/dev}
GAME=$BUILD/app/kestrava
DISC=$BUILD/disc
KVCHECK=$BUILD/tools/kvcheck/kvcheck
for f in "$GAME" "$KVCHECK" "$DISC/KESTRAVA.IMG"; do
  [ -e "$f" ] || { echo "career: $f is missing (build the dev preset first)" >&2; exit 1; }
done
OUT=${KV_CAREER_OUT:-$(mktemp -d)}
mkdir -p "$OUT"
[ -n "${KV_CAREER_OUT:-}" ] || trap 'rm -rf "$OUT"' EXIT
PADS=$OUT/pads.txt
LOG=$OUT/log.txt

# The game polls the pads once a tick, 58 frames ahead of the tick count --log-states prints.
PAD_AHEAD=58

# Plays the pad script so far from an empty card folder for FRAMES ticks; the log goes to $LOG.
play() {
  rm -rf "$OUT/card"
  mkdir -p "$OUT/card"
  "$GAME" --disc "$DISC" --out "$OUT/out" --card "$OUT/card" --no-draw --log-states --watch-play \
    --input "$PADS" --frames "$1" >"$LOG" 2>"$OUT/stderr.txt" || {
    echo "career: the game failed; see $OUT/stderr.txt" >&2
    exit 1
  }
}

# The first tick after AFTER at which the stack of game states ends in STATE (in $LOG, or FILE).
tick_of() {
  awk -v after="$2" -v state="$1" '
    /^states [0-9]+: / { t = $2 + 0; if (t > after && $NF == state) { print t; exit } }' "${3:-$LOG}"
}

# The last pad frame the script names.
last_pad() { awk '!/^#/ && NF { if ($1 ~ /^\+/) t += substr($1, 2); else t = $1 } END { print t + 0 }' "$PADS"; }

# Taps after the last line, each a given number of frames after the one before.
taps() {
  while [ $# -gt 0 ]; do
    echo "+$1 1 tap $2" >>"$PADS"
    shift 2
  done
}

# The stunt's driving script moved by SHIFT frames, no line before pad frame FIRST (the script's
# lines before its play begins under --mission hold at the play's start).
moved() {
  awk -v shift="$2" -v first="$3" '
    /^[ \t]*#/ || NF == 0 || $3 == "plug" { next }
    { if ($1 !~ /^\+/) { t = $1 + shift; if (t < first) t = first; $1 = t } print }' "$1"
}

echo "0 1 plug dualshock2" >"$PADS"
# The main menu: EXTRAS, NEW CAREER, DONE on the name entry (the career "ULO"), then the main menu
# again, EXTRAS, CAREER STUNTS.
cat >>"$PADS" <<'EOF'
300 1 tap up
320 1 tap cross
360 1 tap cross
400 1 tap down
420 1 tap down
440 1 tap cross
500 1 tap up
520 1 tap cross
560 1 tap down
580 1 tap down
600 1 tap cross
EOF

played=0
for entry in "${STUNTS[@]}"; do
  read -r mission script moves <<<"$entry"
  # Where the stunt's play begins under --mission.
  "$GAME" --disc "$DISC" --out "$OUT/out" --no-draw --log-states --mission "$mission" --frames 1200 \
    >"$OUT/mission.txt" 2>&1
  alone=$(tick_of 700001 0 "$OUT/mission.txt")
  [ -n "$alone" ] || { echo "career: $mission does not begin under --mission" >&2; exit 1; }
  # The stunt's box, and cross on it.
  if [ "$moves" != "-" ]; then
    for m in ${moves//,/ }; do taps 20 "$m"; done
  fi
  taps 40 cross
  from=$(last_pad)
  play $((from + 1500))
  begins=$(tick_of 700001 $((from - PAD_AHEAD)))
  [ -n "$begins" ] || { echo "career: $mission does not begin in the career" >&2; exit 1; }
  moved "$script" $((begins - alone)) $((begins + PAD_AHEAD)) >>"$PADS"
  # The stunt played to its end: won, the score screen taken with cross.
  play $(($(last_pad) + 3000))
  over=$(tick_of 17102001 "$begins")
  [ -n "$over" ] || { echo "career: $mission is not over in the career" >&2; exit 1; }
  complete=$(grep -c "stunt complete" "$LOG" || true)
  [ "$complete" -gt "$played" ] || { echo "career: $script does not win $mission in the career" >&2; exit 1; }
  echo "$((over + PAD_AHEAD + 260)) 1 tap cross" >>"$PADS"
  # The gallery of the prizes the stunt won, one cross each, up to the end menu.
  for _ in 1 2 3 4 5 6 7; do
    play $(($(last_pad) + 150))
    menu=$(tick_of 1612 "$over")
    [ -z "$menu" ] || break
    taps 100 cross
  done
  [ -n "$menu" ] || { echo "career: no end menu after $mission" >&2; exit 1; }
  # EXIT, back to the main menu; then EXTRAS, CAREER STUNTS for the next stunt.
  taps 40 down 20 down 20 down 40 cross
  play $(($(last_pad) + 300))
  front=$(tick_of 90 "$menu")
  [ -n "$front" ] || { echo "career: no main menu after $mission" >&2; exit 1; }
  echo "$((front + PAD_AHEAD + 100)) 1 tap up" >>"$PADS"
  taps 20 cross 40 down 20 down 20 cross
  played=$((played + 1))
  echo "career: $mission won (play from tick $begins)"
done

# The whole career once more, its card folder kept, and what the card holds.
play $(($(last_pad) + 200))
career=$(ls -d "$OUT"/card/*C[A-Z]* 2>/dev/null | grep -v KVCONFIG | head -1)
[ -n "$career" ] || { echo "career: the card holds no career" >&2; exit 1; }
"$KVCHECK" career "$career/Career" >"$OUT/career.txt" || { cat "$OUT/career.txt"; exit 1; }
for ((i = 0; i < played; ++i)); do
  grep -Eq "^stunt $i: [1-9][0-9]*%" "$OUT/career.txt" || {
    echo "career: the career record does not show stunt $i scored" >&2
    cat "$OUT/career.txt" >&2
    exit 1
  }
done
for trailer in "$career"/s*; do
  "$KVCHECK" trailer "$trailer" >/dev/null || { echo "career: kvcheck trailer $trailer failed" >&2; exit 1; }
done
head -1 "$OUT/career.txt"
echo "career: $played stunts played, won and saved; the career and its trailer files check"
