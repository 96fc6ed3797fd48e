#!/usr/bin/env bash
# Two drives used in turn under one device number: two ext2 images on one
# loop device, each with its model as the first file (the same inode on
# both), converted one after the other, with a prune due between them (a day
# on, then a year). Journals are found by what a model holds, so neither
# takes the other's: each drive's model, mounted again, is undone to its own
# bytes. Runs in a mount namespace of its own, as root.
#
#   two_drives_test.sh BRENNICK_CLI SAMPLE_MODEL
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

for drive in a b; do
    truncate -s 8M "$work/$drive.img"
    mkfs.ext2 -q -F "$work/$drive.img"
done
mkdir "$work/mnt"
cp "$sample" "$work/a.mdl"
cp "$sample" "$work/b.mdl"
# The second drive's model differs from the first's in a byte outside its
# records: another model of the same size.
printf '\x7f' | dd of="$work/b.mdl" bs=1 seek=1 conv=notrunc status=none

unshare -m bash -s "$cli" "$work" <<'INNER' || fail "in the mount namespace"
set -euo pipefail
cli=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
loop=$(losetup -f)
# Mounts DRIVE's image on the one loop device and says the model's device and inode.
mount_drive() {
    losetup "$loop" "$work/$1.img"
    mount "$loop" "$work/mnt"
}
unmount_drive() {
    umount "$work/mnt"
    losetup -d "$loop"
}
prune_due() {
    # The last prune a day ago, the journals a year old.
    [ -d "$work/state/brennick" ] || return 0
    touch -d '2 days ago' "$work/state/brennick/pruned" 2>/dev/null || true
    find "$work/state/brennick" -name '*.undo' -exec touch -d '1 year ago' {} +
}

ids=()
for drive in a b; do
    mount_drive "$drive"
    cp "$work/$drive.mdl" "$work/mnt/m.mdl"
    ids+=("$(stat -c '%d:%i' "$work/mnt/m.mdl")")
    prune_due
    "$cli" convert "$work/mnt/m.mdl" >/dev/null || fail "convert on drive $drive"
    unmount_drive
done
[ "${ids[0]}" = "${ids[1]}" ] || fail "the two models did not share a device and inode (${ids[*]})"
prune_due
[ "$(ls "$work/state/brennick/"*.undo | wc -l)" = 2 ] || fail "a journal was lost: $(ls "$work/state/brennick")"

for drive in a b; do
    mount_drive "$drive"
    "$cli" undo "$work/mnt/m.mdl" >/dev/null || fail "undo on drive $drive"
    cmp -s "$work/$drive.mdl" "$work/mnt/m.mdl" || fail "drive $drive did not get its own bytes back"
    unmount_drive
done
INNER
echo "two drives: one device and inode, two journals, each model undone to its own bytes"
