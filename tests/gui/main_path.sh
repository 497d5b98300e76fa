#!/usr/bin/env bash
# The main path of a bookkeeper's day, walked by keyboard under a real X server (Xvfb with
# openbox): a new installation with the demo company, login, a journal document of two lines
# with an open item, dates typed as 14.04.2026 and amounts as 1.234,56, save, the document's
# report previewed and written to PDF, the program ended and started again, the document
# found again. Checks the stored rows; screenshots of each step are kept in the given folder
# for the person changing a form to look at.
#
#   main_path.sh PROGRAM SHOTS_FOLDER
set -euo pipefail

program="$1"
shots="$2"
rm -rf "$shots"
mkdir -p "$shots"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    shot "failure"
    exit 1
}

# ---------------------------------------------------------------- the X server

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# Windows mapped before the window manager has taken the screen are never shown.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
export QT_QPA_PLATFORM=xcb

step=0
shot() {
    step=$((step + 1))
    import -window root "$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")" 2>/dev/null || true
}

# Waits for a visible window whose title matches, up to 30 seconds.
await() {
    for _ in $(seq 300); do
        if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then
            sleep 0.3 # let it take the focus
            return 0
        fi
        sleep 0.1
    done
    fail "no window \"$1\""
}

# A form inside the main window is no window of its own to the X server: given time to open.
inside() { sleep 1.5; }

keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
typed() { xdotool type --delay 40 "$1"; sleep 0.1; }

start() {
    # As on a Slovenian system: its dates and amounts are what the bookkeeper types.
    (cd "$work/books" && LANG=sl_SI.UTF-8 LC_ALL=sl_SI.UTF-8 exec "$program" >>"$work/program.log" 2>&1) &
    pids+=($!)
}

sql() { sqlite3 "$work/books/$(date +%Y)/GK.db" "$1"; }

expect() {
    local got
    got="$(sql "$1")"
    [[ "$got" == "$2" ]] || fail "$1: got \"$got\", expected \"$2\""
}

# ---------------------------------------------------------------- a new installation

mkdir -p "$work/books"
start
await "Glavna knjiga"
shot "namestitev"
keys alt+n
typed "ADM"; keys Tab
typed "ANA NOVAK"; keys Tab
typed "geslo1"; keys Tab
typed "geslo1"; keys Tab
keys space # the demo company
shot "nova-namestitev"
keys alt+u

login() {
    await "uporabnika"
    typed "geslo1"
    keys Return Return
    await "DEMO PODJETJE"
}
login
shot "prijavljen"

# ---------------------------------------------------------------- a journal document

keys alt+n # "Knjiženje"
inside "Knjiženje"
keys F3
typed "7"; keys Tab
typed "14.04.2026"; keys Tab
typed "03"; sleep 0.5
shot "glava-naloga"

keys alt+d
await "Vnos prometa"
typed "2200"; keys Tab
typed "1000"; keys Tab
typed "RACUN 815"; keys Tab
typed "1.234,56"; keys Tab Tab Tab
typed "1"; keys Tab
typed "815"; keys Tab
typed "14.04.2026"; keys Tab
typed "10.04.2026"; keys Tab
shot "vnos-prometa"
keys alt+z

keys alt+p
await "Vnos prometa"
shot "protiknjizba"
keys alt+z
sleep 0.5
keys F9
sleep 1
shot "shranjen-nalog"

expect "SELECT count(*) FROM PROMGK WHERE trim(sif_nal) = '7' AND _del = 0" "2"
expect "SELECT sum(debet), sum(kredit) FROM PROMGK WHERE trim(sif_nal) = '7'" "123456|123456"
expect "SELECT trim(sif_kon), debet, kredit, datum_nal FROM PROMGK WHERE trim(sif_nal) = '7' ORDER BY zap_st" \
    "2200|123456|0|2026-04-14
1000|0|123456|2026-04-14"
expect "SELECT trim(sif_pp), veznidok, datum_val, datum_dur, debet FROM PROMSA WHERE trim(sif_nal) = '7'" \
    "1|815|2026-04-14|2026-04-10|123456"
expect "SELECT salddebet - (SELECT sum(debet) FROM PROMGK WHERE _del = 0), saldkredit - (SELECT sum(kredit) FROM PROMGK WHERE _del = 0) FROM PROM" \
    "0|0"

# ---------------------------------------------------------------- the report, on screen and in a PDF

# "Pregled" has no access key of its own: the toolbar's button.
main="$(xdotool search --onlyvisible --name "Glavna knjiga DEMO" | head -n 1)"
xdotool windowactivate --sync "$main" mousemove 371 57 click 1 # the main window is maximised: screen and window agree
sleep 2
shot "predogled"
keys ctrl+shift+s # "Shrani v PDF"
await "Shrani v PDF"
shot "pdf-ime"
pdf="$work/nalog-7.pdf"
keys ctrl+a
typed "$pdf"
keys Return
sleep 1
shot "pdf-shranjen"
keys Return # "Poročilo je shranjeno v datoteko ..."
[[ -s "$pdf" && "$(head -c 4 "$pdf")" == "%PDF" ]] || fail "no PDF written to $pdf"
# ---------------------------------------------------------------- ended and started again

place() {
    sqlite3 "$work/books/gkres.db" "SELECT data FROM gkres WHERE trim(id) = 'PROM' AND _del = 0" |
        grep -o '"x":[0-9-]*,"y":[0-9-]*' || true
}
quit() {
    keys alt+k # "Konec"
    sleep 0.5
    shot "konec"
    keys alt+d # "Da"
    for _ in $(seq 100); do
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "${pids[-1]}" 2>/dev/null && fail "the program did not end"
    return 0
}

keys Escape # the preview's "Zapri okno"
sleep 0.5
quit
[[ -n "$(place)" ]] || fail "the journal's place was not kept"
# As if the bookkeeper had left the journal elsewhere: it must open there again.
sqlite3 "$work/books/gkres.db" \
    "UPDATE gkres SET data = json_set(data, '$.x', 120, '$.y', 40, '$.w', 900, '$.h', 600, '$.max', json('false')) WHERE trim(id) = 'PROM'"
start
login
keys alt+n
inside "Knjiženje"
shot "znova"
quit
[[ "$(place)" == '"x":120,"y":40' ]] || fail "the journal opened at $(place), not where it was left (120, 40)"
echo "main path walked: screenshots in $shots"
