#!/usr/bin/env bash
# Composes the pad script that plays the whole career headless (--no-draw) on an empty card folder,
# stores it as data/scripts/Career.txt and checks it: a new career, then every career stunt of the
# list below in order, each started from the career stunts screen and driven by its own driving
# script, won, scored, saved, its gallery of prizes stepped through and left by the end menu's EXIT;
# at the end `kvcheck career` must show every stunt played scored and `kvcheck trailer` must read
# each film's trailer file. The whole-game test CareerRunTest plays the stored script once; run this
# again when a stunt, a driving script or the game's timing changes.
#
# A driving script is the one that wins the stunt under `--mission NAME`. The game polls the pads
# ahead of the tick --log-states prints, and a stunt's play begins later in the career than under
# --mission (the front end, the loads, a new film's fly-by), so each stunt's drive is moved by the
# difference, measured with --log-states: one run of the career so far finds where the stunt's play
# begins, one more (with crosses every 100 frames after the stunt is over) where its score screen,
# its gallery of prizes and the end menu come up and how many prizes the gallery shows. Every run
# of the career so far also checks the stunts before: each won, its gallery left, the main menu
# back. Adding a stunt is one line of STUNTS.
#
# Usage: scripts/career.sh [BUILD_DIR]   (default build/dev; the game, the sample disc and kvcheck
# are taken from it; a release build composes some five times faster). KV_CAREER_OUT=DIR keeps the
# card folder, the pad script and the logs in DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

# The career's stunts in order: the mission, its driving script, and the moves on the career stunts
# screen from the first box (London's first stunt) to the stunt's box, comma-separated ("-" for
# none). The screen has a row per film, London's first, the arena's shows last; down keeps the
# column (the last box of a shorter row), up from London goes to the shows.
STUNTS=(
  "London/stunt1.mps   data/scripts/WheelspinRampStop.txt          -"
  "London/stunt2.mps   data/scripts/stunts/London/stunt2.txt       right"
  "London/stunt3.mps   data/scripts/stunts/London/stunt3.txt       right,right"
  "London/stunt4.mps   data/scripts/stunts/London/stunt4.txt       right,right,right"
  "London/stunt5.mps   data/scripts/stunts/London/stunt5.txt       right,right,right,right"
  "Arena/astunt1.mps   data/scripts/stunts/Arena/astunt1.txt       up"
  "Louis/stunt6.mps    data/scripts/stunts/Louis/stunt6.txt        down"
  "Louis/stunt7.mps    data/scripts/stunts/Louis/stunt7.txt        down,right"
  "Louis/stunt8.mps    data/scripts/stunts/Louis/stunt8.txt        down,right,right"
  "Arena/astunt2.mps   data/scripts/stunts/Arena/astunt2.txt       up,right"
  "Bangkok/stunt9.mps  data/scripts/stunts/Bangkok/stunt9.txt      down,down"
  "Bangkok/stunt10.mps data/scripts/stunts/Bangkok/stunt10.txt     down,down,right"
  "Bangkok/stunt11.mps data/scripts/stunts/Bangkok/stunt11.txt     down,down,right,right"
  "Bangkok/stunt12.mps data/scripts/stunts/Bangkok/stunt12.txt     down,down,right,right,right"
  "Arena/astunt3.mps   data/scripts/stunts/Arena/astunt3.txt       up,right,right"
  "Switz/stunt13.mps   data/scripts/stunts/Switz/stunt13.txt       down,down,down"
  "Switz/stunt14.mps   data/scripts/stunts/Switz/stunt14.txt       down,down,down,right"
  "Switz/stunt16.mps   data/scripts/stunts/Switz/stunt16.txt       down,down,down,right,right"
  "Arena/astunt4.mps   data/scripts/stunts/Arena/astunt4.txt       up,right,right,right"
  "Egypt/stunt17.mps   data/scripts/stunts/Egypt/stunt17.txt       down,down,down,down"
  "Egypt/stunt18.mps   data/scripts/stunts/Egypt/stunt18.txt       down,down,down,down,right"
  "Egypt/stunt19.mps   data/scripts/stunts/Egypt/stunt19.txt       down,down,down,down,right,right"
  "Egypt/stunt20.mps   data/scripts/stunts/Egypt/stunt20.txt       down,down,down,down,right,right,right"
  "Arena/astunt5.mps   data/scripts/stunts/Arena/astunt5.txt       up,right,right,right,right"
  "Monaco/stunt21.mps  data/scripts/stunts/Monaco/stunt21.txt      down,down,down,down,down"
  "Monaco/stunt22.mps  data/scripts/stunts/Monaco/stunt22.txt      down,down,down,down,down,right"
  "Monaco/stunt23.mps  data/scripts/stunts/Monaco/stunt23.txt      down,down,down,down,down,right,right"
  "Monaco/stunt24.mps  data/scripts/stunts/Monaco/stunt24.txt      down,down,down,down,down,right,right,right"
  "Monaco/stunt25.mps  data/scripts/stunts/Monaco/stunt25.txt      down,down,down,down,down,right,right,right,right"
)

BUILD=${1:-build/dev}
GAME=$BUILD/app/kestrava
DISC=$BUILD/disc
KVCHECK=$BUILD/tools/kvcheck/kvcheck
STORED=data/scripts/Career.txt
for f in "$GAME" "$KVCHECK" "$DISC/KESTRAVA.IMG"; do
  [ -e "$f" ] || { echo "career: $f is missing (build first)" >&2; exit 1; }
done
OUT=${KV_CAREER_OUT:-$(mktemp -d)}
mkdir -p "$OUT"
[ -n "${KV_CAREER_OUT:-}" ] || trap 'rm -rf "$OUT"' EXIT
PADS=$OUT/pads.txt
PROBE=$OUT/probe.txt
LOG=$OUT/log.txt

# The game polls the pads once a tick, 58 frames ahead of the tick count --log-states prints.
PAD_AHEAD=58
# States (--log-states names the top of the stack): the play, the scoring state, the gallery of
# prizes, the end menu, the main menu.
PLAY=700001 SCORING=17102001 GALLERY=8732b END_MENU=1612 MAIN_MENU=90

fail() {
  echo "career: $*" >&2
  exit 1
}

# Plays the pad script FILE (default the one composed so far) from an empty card folder for FRAMES
# ticks; the log goes to $LOG.
play() {
  rm -rf "$OUT/card"
  mkdir -p "$OUT/card"
  "$GAME" --disc "$DISC" --out "$OUT/out" --card "$OUT/card" --no-draw --log-states --log-debug --watch-play \
    --input "${2:-$PADS}" --frames "$1" >"$LOG" 2>"$OUT/stderr.txt" || fail "the game failed; see $OUT/stderr.txt"
}

# The first tick after AFTER at which the stack of game states ends in STATE (in $LOG, or FILE).
tick_of() {
  awk -v after="$1" -v state="$2" '
    /^states [0-9]+: / { t = $2 + 0; if (t > after && $NF == state) { print t; exit } }' "${3:-$LOG}"
}

# How many lines of $LOG hold TEXT.
count() { grep -c -- "$1" "$LOG" || true; }

# The last pad frame the script FILE (default the one composed so far) names.
last_pad() { awk '!/^#/ && NF { if ($1 ~ /^\+/) t += substr($1, 2); else t = $1 } END { print t + 0 }' "${1:-$PADS}"; }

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

played=0 galleries=0 menu_pad=0
for entry in "${STUNTS[@]}"; do
  read -r mission script moves <<<"$entry"
  # Where the stunt's play begins and ends under --mission, and that its script wins it there.
  "$GAME" --disc "$DISC" --out "$OUT/out" --no-draw --log-states --log-debug --mission "$mission" --input "$script" \
    --frames 4000 >"$OUT/mission.txt" 2>&1
  alone=$(tick_of 0 $PLAY "$OUT/mission.txt")
  [ -n "$alone" ] || fail "$mission does not begin under --mission"
  alone_over=$(tick_of "$alone" $SCORING "$OUT/mission.txt")
  grep -q "stunt complete" "$OUT/mission.txt" && [ -n "$alone_over" ] || fail "$script does not win $mission under --mission"
  if [ "$played" -gt 0 ]; then
    # Back on the main menu after the stunt before: EXTRAS, CAREER STUNTS.
    taps 160 up 20 cross 40 down 20 down 20 cross
  fi
  # The stunt's box, and cross on it.
  echo "# $mission" >>"$PADS"
  if [ "$moves" != "-" ]; then
    for m in ${moves//,/ }; do taps 20 "$m"; done
  fi
  taps 40 cross
  from=$(last_pad)
  # (Most stunts begin within 1000 frames of the cross, a film's first after its fly-by.)
  play $((from + 1000))
  [ -n "$(tick_of $((from - PAD_AHEAD)) $PLAY)" ] || play $((from + 3000))
  # The stunts before: each won, the last one's gallery left for the end menu and the main menu back
  # before the taps that left it.
  [ "$(count "stunt complete")" -eq "$played" ] || fail "a stunt before $mission was not won in the career"
  [ "$(count "won-toy gallery: the end menu")" -eq "$galleries" ] ||
    fail "the gallery after the stunt before $mission was not left for the end menu"
  if [ "$played" -gt 0 ]; then
    front=$(tick_of "$menu_tick" $MAIN_MENU)
    [ -n "$front" ] && [ $((front + PAD_AHEAD)) -lt $((menu_pad + 160)) ] ||
      fail "no main menu in time after the stunt before $mission"
  fi
  begins=$(tick_of $((from - PAD_AHEAD)) $PLAY)
  [ -n "$begins" ] || fail "$mission does not begin in the career (cross on its box at pad frame $from)"
  moved "$script" $((begins - alone)) $((begins + PAD_AHEAD)) >>"$PADS"
  # The stunt is over as it is under --mission. A driving script may end with a button held (the
  # brake of a stop): all are let go before the score screen, or the next stunt would start braking.
  # Cross takes the score screen.
  over=$((begins + alone_over - alone))
  echo "$((over + PAD_AHEAD + 200)) 1 release all" >>"$PADS"
  echo "$((over + PAD_AHEAD + 260)) 1 tap cross" >>"$PADS"
  # A run with a cross every 100 frames from there: where the gallery comes up, how many prizes it
  # shows (one cross each, the last one bringing the end menu), or the end menu without a gallery.
  cp "$PADS" "$PROBE"
  for _ in $(seq 1 12); do echo "+100 1 tap cross" >>"$PROBE"; done
  play $(($(last_pad "$PROBE") + 100)) "$PROBE"
  [ "$(tick_of "$begins" $SCORING)" = "$over" ] || fail "$mission is not over in the career as under --mission"
  [ "$(count "stunt complete")" -gt "$played" ] || fail "$script does not win $mission in the career"
  end_menu=$(tick_of "$over" $END_MENU)
  [ -n "$end_menu" ] || fail "no end menu after $mission"
  gallery=$(tick_of "$over" $GALLERY)
  if [ -n "$gallery" ] && [ "$gallery" -lt "$end_menu" ]; then
    # The gallery's own lines: one per prize but the last, which brings the end menu.
    prizes=$(awk -v from="$galleries" '
      /won-toy gallery: item/ { if (ends == from) n++ }
      /won-toy gallery: the end menu/ { ends++ }
      END { print n + 1 }' "$LOG")
    echo "$((gallery + PAD_AHEAD + 60)) 1 tap cross" >>"$PADS"
    for ((i = 1; i < prizes; ++i)); do taps 100 cross; done
    galleries=$((galleries + 1))
    menu_tick=$gallery
  else
    prizes=0
    echo "$((end_menu + PAD_AHEAD + 20)) 1 release all" >>"$PADS"
    menu_tick=$end_menu
  fi
  # EXIT on the end menu, back to the main menu.
  taps 40 down 20 down 20 down 40 cross
  menu_pad=$(last_pad)
  played=$((played + 1))
  echo "career: $mission won (play from tick $begins, $prizes prizes)"
done

# The whole career, its card folder kept, and what the card holds.
frames=$(($(last_pad) + 300))
play "$frames"
[ "$(count "stunt complete")" -eq "$played" ] || fail "the whole career does not win every stunt"
front=$(tick_of "$menu_tick" $MAIN_MENU)
[ -n "$front" ] || fail "no main menu at the end of the career"
career=$(ls -d "$OUT"/card/*C[A-Z]* 2>/dev/null | grep -v KVCONFIG | head -1)
[ -n "$career" ] || fail "the card holds no career"
"$KVCHECK" career "$career/Career" >"$OUT/career.txt" || { cat "$OUT/career.txt"; exit 1; }
for ((i = 0; i < played; ++i)); do
  grep -Eq "^stunt $i: [1-9][0-9]*%" "$OUT/career.txt" || {
    cat "$OUT/career.txt" >&2
    fail "the career record does not show stunt $i scored"
  }
done
for trailer in "$career"/s*; do
  "$KVCHECK" trailer "$trailer" >/dev/null || fail "kvcheck trailer $trailer failed"
done

{
  echo "# The whole career from an empty card folder, composed by scripts/career.sh (run it again when"
  echo "# a stunt, a driving script or the game's timing changes): a new career named ULO, then each"
  echo "# stunt from the career stunts screen, driven by its driving script, won, scored, saved, its"
  echo "# gallery stepped through and left by the end menu's EXIT. Play with --no-draw --card DIR on an"
  echo "# empty folder and --frames below; each \"# stunt\" line names the stunt the next lines play."
  echo "# frames: $frames"
  sed 's/^# \([A-Za-z]*\/[a-z0-9]*\.mps\)$/# stunt: \1/' "$PADS"
} >"$STORED"
head -1 "$OUT/career.txt"
echo "career: $played stunts played, won and saved in $frames ticks; the career and its trailer files check; $STORED written"
