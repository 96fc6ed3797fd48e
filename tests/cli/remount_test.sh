#!/usr/bin/env bash
# A drive that goes away and comes back: a model on a loop-mounted ext2 image,
# converted; while the drive is away, a Convert elsewhere prunes nothing of it;
# mounted again under another device number, its journal is found and undo
# gives back every byte. Runs in a mount namespace of its own, as root.
#
#   remount_test.sh BRENNICK_CLI SAMPLE_MODEL
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
    echo "skipped: loop mounts in a mount namespace of its own need root"
    exit 77
fi
cli=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

fail() { echo "FAILED: $*" >&2; exit 1; }

truncate -s 8M "$work/drive.img"
mkfs.ext2 -q -F "$work/drive.img"
truncate -s 1M "$work/other.img"
mkdir "$work/mnt" "$work/elsewhere"
cp "$sample" "$work/elsewhere/other.mdl"

unshare -m bash -s "$cli" "$sample" "$work" <<'INNER' || fail "in the mount namespace"
set -euo pipefail
cli=$1 sample=$2 work=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
mount -o loop "$work/drive.img" "$work/mnt"
mkdir "$work/mnt/models"
cp "$sample" "$work/mnt/models/m.mdl"
"$cli" convert "$work/mnt/models/m.mdl" >/dev/null
first=$(stat -c %d "$work/mnt/models/m.mdl")
umount "$work/mnt"

# Away: a Convert of another file prunes (its day has come), and keeps the
# journal of the model it cannot reach.
rm -f "$work/state/brennick/pruned"
"$cli" convert "$work/elsewhere/other.mdl" >/dev/null
[ -e "$work/state/brennick/pruned" ] || fail "the Convert elsewhere did not prune"
ls "$work/state/brennick/"*.undo | grep -q . || fail "the journal of the unplugged drive's model was pruned"

# Back, under another device number: another loop device holds the first one.
holder=$(losetup -f --show "$work/other.img")
mount -o loop "$work/drive.img" "$work/mnt"
second=$(stat -c %d "$work/mnt/models/m.mdl")
[ "$first" != "$second" ] || fail "the drive came back under the same device number ($first)"
"$cli" undo "$work/mnt/models/m.mdl" || fail "undo after the drive came back"
cmp -s "$sample" "$work/mnt/models/m.mdl" || fail "undo did not give back every byte"
umount "$work/mnt"
losetup -d "$holder"
INNER
echo "remount: the journal outlived the unplugged drive and served after it came back"
