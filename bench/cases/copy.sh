# Copying a 1 GiB file in 4,096-byte pieces, against dd with the same block size, and cp
# beside it for reference. Every run first removes the last copy, so each writes a new file,
# and each measure starts with nothing left to write back from the one before.
copy_dir="$WORK/copy"
mkdir -p "$copy_dir/OUT" "$copy_dir/anchor"
head -c 1073741824 /dev/urandom >"$copy_dir/BIG.DAT"
sync

copy_dd=$(seconds sh -c 'rm -f "$1"; dd if="$0" of="$1" bs=4096' "$copy_dir/BIG.DAT" "$copy_dir/anchor/copy.dat")
rm -f "$copy_dir/anchor/copy.dat"
sync
copy_ours=$(bench_value "BM_CopyFileData1GiB/iterations:1" best_s)
sync
copy_cp=$(seconds sh -c 'rm -f "$1"; cp "$0" "$1"' "$copy_dir/BIG.DAT" "$copy_dir/anchor/copy.dat")

report "copy 1 GiB in 4,096-byte pieces (against dd bs=4096)" "$copy_ours" "dd" "$copy_dd" 1.15
printf '%-58s %13s %13s %-9s %8.2f %s\n' "copy 1 GiB in 4,096-byte pieces (beside cp)" \
  "$(human_time "$copy_ours")" "$(human_time "$copy_cp")" "(cp)" "$(echo "$copy_ours / $copy_cp" | bc -l)" "for reference"
rm -rf "$copy_dir"
