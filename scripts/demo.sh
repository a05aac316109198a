#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts vela-localcloud on a free loopback port with
# the sample world, and runs the toolbox against it: the menu as the app shows it, the validation flow
# from the menu to the AR scene driven headless by --ui-script (sign-in, service, annotation set, the
# on-site question) and the AR step (localization resumed; the status line after the first Found
# answer, with the placed-annotation count), then the account's services, annotation sets and maps as a
# map builder lists them. Last, a map builder's replay: a short synthetic recording of the room with
# AprilTags whose tag map the sample world ships (the stand-in service localizes its frames from the
# tags they show), and `vela-toolbox localize` replays it against the service, one answer per line and
# a summary; then `vela-toolbox regress` replays the reference set and prints its table (report.json
# and report.html), and once more into the same history (VELA_DEMO_HISTORY), whose last two runs it
# prints.
# The sample account's password is a setting of the sample world (VELA_DEMO_PASSWORD; see
# localcloud/README.md); it is handed to the toolbox on standard input, never as an argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" default vela-toolbox vela-localcloud >&2
bin="$root/build/default"
toolbox="$bin/src/app/vela-toolbox"
user=${VELA_DEMO_USER:-demo}
password=${VELA_DEMO_PASSWORD:-vela-demo}

work=$(mktemp -d)
cloud_pid=
cleanup() {
  [ -n "$cloud_pid" ] && kill -TERM "$cloud_pid" 2>/dev/null && wait "$cloud_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts vela-localcloud on the world folder $1 and writes the network settings that lead to it.
start_cloud() {
  rm -f "$work/ready"
  mkfifo "$work/ready"
  "$bin/localcloud/vela-localcloud" --world "$1" --port 0 --state-dir "$work/cloud" \
    >"$work/ready" 2>>"$work/cloud.log" &
  cloud_pid=$!
  read -r ready <"$work/ready"
  port=$(printf '%s' "$ready" | sed -E 's/.*"port": *([0-9]+).*/\1/')
  ca=$(printf '%s' "$ready" | sed -E 's/.*"ca": *"([^"]+)".*/\1/')
  printf '{"caFile": "%s", "connectTo": ["::127.0.0.1:%s"]}\n' "$ca" "$port" >"$work/network.json"
  echo "vela-localcloud is serving $1 on 127.0.0.1:$port" >&2
}
stop_cloud() {
  [ -n "$cloud_pid" ] && kill -TERM "$cloud_pid" 2>/dev/null && wait "$cloud_pid" 2>/dev/null
  cloud_pid=
}

start_cloud "$root/data/world"

section() { printf '\n== %s ==\n' "$1"; }

section "menu (vela-toolbox --headless --frames 3 --dump-ui)"
"$toolbox" --headless --frames 3 --dump-ui --data-dir "$work/data" --network "$work/network.json" "$@"

# The validation flow as a map builder goes through it, headless: from the menu, sign in, pick the
# service and an annotation set, answer the on-site question, into the AR scene; there the AR step
# (data/ui-scripts/validation-ar.jsonl): the set is placed while localization is paused, localization
# resumes, and the live synthetic walk (no camera on this machine: `auto` takes it) is localized by the
# sample world's own tag maps, with no preparation. Each step is printed as it starts; the account
# reaches the script through the environment, never through its file.
section "validation flow and AR step (vela-toolbox --headless --ui-script validation-flow.jsonl + validation-ar.jsonl)"
cat "$root/data/ui-scripts/validation-flow.jsonl" "$root/data/ui-scripts/validation-ar.jsonl" >"$work/flow.jsonl"
VELA_DEMO_USER="$user" VELA_DEMO_PASSWORD="$password" "$toolbox" --headless --data-dir "$work/flow-data" \
  --network "$work/network.json" --ui-script "$work/flow.jsonl" --dump-ui \
  2> >(tee "$work/flow.log" | grep --line-buffered '^ui-script:') >"$work/flow.json" ||
  { sleep 0.2; cat "$work/flow.log" >&2; exit 1; }
sleep 0.2  # the step lines come through their filter
# The text of the control at a path in the UI dump, with its line breaks.
dumped_text() {
  grep -o "\"path\":\"$1\",[^]]*\"text\":\"[^\"]*\"" "$work/flow.json" | sed -E 's/.*"text":"([^"]*)"$/\1/; s/\\n/\n/g'
}
echo "after the first Found answer, the status line:"
dumped_text "Canvas/TopPanel/StatusBackground/Text" | sed 's/^/  /'
guide=$(dumped_text "Canvas/TopPanel/StatusBackground/Guide")
echo "  $guide"
echo "placed annotations: $(printf '%s' "$guide" | grep -oE '[0-9]+ 个标注' | grep -oE '[0-9]+'), routes: $(printf '%s' "$guide" | grep -oE '[0-9]+ 条路线' | grep -oE '[0-9]+')"
echo "the session: $(sed -E 's/.*"session":(\{.*\})\}$/\1/' "$work/flow.json")"

section "services of account $user (vela-toolbox cloud services)"
services=$(printf '%s\n' "$password" | "$toolbox" cloud services --user "$user" --network "$work/network.json")
printf '%s\n' "$services"

app_id=$(printf '%s' "$services" | grep -oE '"(appId|AppID|uuid)": *"[0-9a-f-]{36}"' | head -n 1 | grep -oE '[0-9a-f-]{36}' || true)
if [ -n "$app_id" ]; then
  section "annotation sets of $app_id (vela-toolbox cloud annotations)"
  printf '%s\n' "$password" | "$toolbox" cloud annotations --user "$user" --app-id "$app_id" --network "$work/network.json"
  section "maps of $app_id (vela-toolbox cloud blocks)"
  printf '%s\n' "$password" | "$toolbox" cloud blocks --user "$user" --app-id "$app_id" --network "$work/network.json"
fi

# The localization service the replay goes to: "Lobby" of the sample world, which has maps
# (VELA_DEMO_LOCALIZE_APP_ID names another).
localize_id=${VELA_DEMO_LOCALIZE_APP_ID:-3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60}
section "replay of a synthetic recording against $localize_id (vela-toolbox tfs synth, localize)"
# The walls carry the default tags, which the sample world's tag map of the service's first block
# (Atrium) holds: the stand-in service localizes the frames from the tags they show, as shipped.
"$toolbox" tfs synth --out "$work/walk.tfs" --seconds 2 --fps 10 --size 640x480 >"$work/synth.json"
echo "recording $work/walk.tfs written" >&2
printf '%s\n' "$password" | "$toolbox" localize "$work/walk.tfs" --user "$user" --app-id "$localize_id" \
  --network "$work/network.json" --results "$work/results" 2>"$work/localize.log" ||
  { cat "$work/localize.log" >&2; exit 1; }
echo "result records: $(ls "$work/results" | grep -c '\.png\.json$') in $work/results (removed at exit)" >&2

# A release check: the reference set (well lit, dim, fast turn, few tags, a block without tags) replayed
# four at a time and gated; the report stays in VELA_DEMO_REPORT when that names a folder.
section "regression on the reference set (scripts/make-reference-set.sh, vela-toolbox regress)"
VELA_TOOLBOX="$toolbox" "$root/scripts/make-reference-set.sh" "$work/reference"
stop_cloud
start_cloud "$work/reference/world"
report=${VELA_DEMO_REPORT:-$work/report}
history=${VELA_DEMO_HISTORY:-$work/history.sqlite}
printf '%s\n' "$password" | "$toolbox" regress "$work/reference/recordings" --user "$user" --app-id "$localize_id" \
  --network "$work/network.json" --jobs 4 --report "$report" --history "$history"

# The same set once more into the same history: report.html now shows the trend of both runs, and the
# history lists them, one JSON line a run.
section "regression history (vela-toolbox regress --history, regress history)"
printf '%s\n' "$password" | "$toolbox" regress "$work/reference/recordings" --user "$user" --app-id "$localize_id" \
  --network "$work/network.json" --jobs 4 --report "$report" --history "$history" >/dev/null
"$toolbox" regress history "$history" --app-id "$localize_id" --last 2
