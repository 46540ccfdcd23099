#!/usr/bin/env bash
# qzfx farm slurm on a real, private Slurm cluster of this one machine: munged,
# slurmctld and slurmd started with a configuration of their own in a scratch
# folder. A 24-frame shot through a chain of two effects as 4 array tasks must
# give the bytes of a local render; a second run loses one task half-way
# (scancel), and the same command again must render only the missing frames.
# The daemons are stopped by their process ids whatever happens; where they
# cannot be started at all the test is skipped (exit 77) with the reason.
#
#   slurm_test.sh QZFX
set -uo pipefail

qzfx=$1
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in munged mungekey slurmctld slurmd sbatch scancel squeue sinfo python3; do
  command -v "$program" >/dev/null || skip "$program is not installed (Debian: slurm-wlm, munge)"
done
[ "$(id -u)" -eq 0 ] || skip "the Slurm daemons run as root, and this is not root"

work=$(mktemp -d /tmp/qzfx-slurm.XXXXXX) || fail "no scratch folder"
# munged refuses a socket in a folder others cannot search.
chmod 0711 "$work"
export SLURM_CONF=$work/slurm.conf

stop_pid() {  # pid file: TERM, then KILL whatever is still there after 15 s
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 0
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
}
finish() {
  local status=$?
  if [ -f "$work/slurmctld.pid" ]; then
    scancel --partition=qzfx 2>/dev/null
    # Job steps end with their jobs; give them the moment they take.
    for _ in $(seq 50); do [ -z "$(squeue -h -p qzfx 2>/dev/null)" ] && break; sleep 0.2; done
  fi
  stop_pid "$work/slurmd.pid"
  stop_pid "$work/slurmctld.pid"
  stop_pid "$work/munged.pid"
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/slurmctld.log "$work"/slurmd.log "$work"/shot*/slurm-*.out "$work"/shot*/farm*.{out,err}; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 15 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

# --- the cluster
mungekey -c -k "$work/munge.key" -b 1024 2>/dev/null || skip "mungekey cannot make a key"
munged --socket="$work/munge.sock" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
       --log-file="$work/munged.log" --seed-file="$work/munged.seed" 2>"$work/munged.err" ||
  skip "munged does not start: $(head -n 1 "$work/munged.err")"

node=$(slurmd -C | sed -n 's/^NodeName=\([^ ]*\) .*/\1/p')
hardware=$(slurmd -C | head -n 1 | sed 's/^NodeName=[^ ]* //')
[ -n "$node" ] || skip "slurmd -C does not describe this machine"
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
mkdir -p "$work/state" "$work/spool"
cat > "$SLURM_CONF" <<CONF
ClusterName=qzfxtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.sock
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
# sbatch --wait polls at intervals that grow up to half of this; short keeps the test quick.
MinJobAge=4
NodeName=$node $hardware NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=qzfx Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -i 2>"$work/slurmctld.err" || skip "slurmctld does not start: $(head -n 1 "$work/slurmctld.err")"
slurmd 2>"$work/slurmd.err" || skip "slurmd does not start: $(head -n 1 "$work/slurmd.err")"
for _ in $(seq 100); do
  [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -o %t 2>/dev/null)" = idle ] ||
  skip "the node does not come up: $(tail -n 1 "$work/slurmd.log" 2>/dev/null)"

echo "[$SECONDS s] the cluster is up"
# --- the shot: 24 frames
# A space and Japanese in the folder and a setting's name: they travel through sbatch too.
shot="$work/shot 日本"
mkdir -p "$shot/in" "$shot/ref" "$shot/one" "$shot/two"
cd "$shot" || fail "no shot folder"
# Small frames, but task 1's (7-12) large enough to take a moment each, so it
# can be caught and cancelled half-way.
python3 - "$shot/in" <<'PY' || fail "cannot write the input frames"
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
for f in range(1, 25):
    w, h = (1280, 960) if 7 <= f <= 12 else (64, 48)
    pattern = bytes((x * 7 + f * 13 + (x // 36) * 50) & 255 if x % 4 != 3 else 255 - (x // 4 + f) % 64
                    for x in range(w * 4 + 512))
    rows = b"".join(b"\0" + pattern[y * 12 % 512:y * 12 % 512 + w * 4] for y in range(h))
    with open(f"{sys.argv[1]}/f.{f:04d}.png", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
chain=(--effect NoiseCut --set 半径=3 --effect Blur --set 1=2.5)
"$qzfx" render "${chain[@]}" --jobs 1 --quiet in/f.####.png ref/f.####.png || fail "the local render failed"

same_as_reference() {  # folder: every frame there is the local render's, byte for byte
  local f
  for f in $(seq -f %04g 1 24); do
    [ -f "$1/f.$f.png" ] || { echo "$1/f.$f.png is missing"; return 1; }
    cmp -s "$1/f.$f.png" "ref/f.$f.png" || { echo "$1/f.$f.png differs from the local render"; return 1; }
  done
}
farm() {  # output folder, then farm's own options
  local out=$1
  shift
  "$qzfx" farm slurm "${chain[@]}" in/f.####.png "$out/f.####.png" --chunk 6 --partition qzfx --time 10:00 "$@"
}
job_of() { sed -n 's/^qzfx: submitted job \([0-9]*\):.*/\1/p' "$1"; }

# --- run one: four tasks of six frames, waited for
farm one --wait >farm1.out 2>farm1.err || fail "farm --wait ended with $?: $(cat farm1.err)"
grep -q "^qzfx farm: job [0-9]*: all 24 frames of one/f.####.png written$" farm1.out ||
  fail "no report of all frames written: $(cat farm1.out)"
problem=$(same_as_reference one) || fail "run one: $problem"
echo "[$SECONDS s] run one: 24 frames as 4 tasks, the same as the local render"

# --- run two: task 1 (frames 7-12) cancelled half-way
(farm two --wait >farm2.out 2>farm2.err; echo $? >farm2.status) &
farm_pid=$!
job=""
cancelled=""
for _ in $(seq 1200); do
  [ -n "$job" ] || job=$(job_of farm2.out)
  written=$(ls two 2>/dev/null | grep -c '^f\.00\(0[7-9]\|1[0-2]\)\.png$')
  if [ -n "$job" ] && [ "$written" -ge 1 ] && [ "$written" -lt 6 ]; then
    scancel "${job}_1" && cancelled=$written
    break
  fi
  [ "$written" -ge 6 ] && break
  sleep 0.05
done
wait "$farm_pid"
[ -n "$cancelled" ] || fail "task 1 was not caught half-way (frames 7-12 written: $written)"
[ "$(cat farm2.status)" -ne 0 ] || fail "farm --wait ended with 0 though task 1 was cancelled"
grep -q "^qzfx farm: job $job: [0-9]* of 24 frames of two/f.####.png missing: task 1 (frames .*, see slurm-${job}_1.out)" farm2.err ||
  fail "the report does not name task 1: $(cat farm2.err)"
leftovers=$(ls two | grep -v '^f\.[0-9]\{4\}\.png$')
[ -z "$leftovers" ] || fail "a cancelled task left files behind: $leftovers"
present=$(ls two | wc -l)
for frame in two/f.*.png; do cmp -s "$frame" "ref/${frame#two/}" || fail "$frame is not whole"; done
find two -name 'f.*.png' -printf '%f %T@\n' | sort >times.before
echo "[$SECONDS s] run two: task 1 cancelled after $cancelled of its frames; $present of 24 frames there, each whole"

# --- the same command again: only the missing frames are rendered
farm two --wait >farm3.out 2>farm3.err || fail "the rerun ended with $?: $(cat farm3.err)"
rerun=$(job_of farm3.out)
problem=$(same_as_reference two) || fail "rerun: $problem"
find two -name 'f.*.png' -printf '%f %T@\n' | sort | join - times.before | awk '$2 != $3 { print $1 }' >touched
[ ! -s touched ] || fail "the rerun wrote frames that were there: $(tr '\n' ' ' <touched)"
skipped=$(cat slurm-"${rerun}"_*.out | sed -n 's/.* frames written in .*, \([0-9]*\) skipped.*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
written=$(cat slurm-"${rerun}"_*.out | sed -n 's/^qzfx: \([0-9]*\) of [0-9]* frames written in .*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
[ "$skipped" -eq "$present" ] || fail "the rerun's tasks skipped $skipped frames, not the $present there"
[ "$written" -eq $((24 - present)) ] || fail "the rerun's tasks wrote $written frames, not the $((24 - present)) missing"
echo "[$SECONDS s] rerun: $written frames written, $skipped left alone; all 24 the same as the local render"
