# The DOS layer: the line scan of a 100 MB CR LF file against wc -l, listing and aliasing a
# folder of 100,000 files (half of them long names) against a sorted ls, and the peak memory
# while scanning a 1 GiB file that is one line.
dos_dir="$WORK/dos"
mkdir -p "$dos_dir/scan" "$dos_dir/list" "$dos_dir/oneline"
python3 - "$dos_dir" <<'PY'
import os, random, sys
base = sys.argv[1]
rng = random.Random(1)
words = [b"lorem", b"ipsum", b"dolor", b"sit", b"amet", b"consectetur", b"adipiscing", b"elit"]
with open(os.path.join(base, "scan", "LINES.TXT"), "wb") as out:
    written, chunk = 0, []
    while written < 100_000_000:
        line = b" ".join(rng.choice(words) for _ in range(rng.randint(0, 24))) + b"\r\n"
        chunk.append(line)
        written += len(line)
        if len(chunk) == 10000:
            out.write(b"".join(chunk)); chunk = []
    out.write(b"".join(chunk))
folder = os.path.join(base, "list")
for i in range(50_000):
    open(os.path.join(folder, "f%05d.txt" % i), "wb").close()
    open(os.path.join(folder, "Long file name %05d.text" % i), "wb").close()
PY
head -c 1073741824 /dev/zero | tr '\0' 'a' >"$dos_dir/oneline/ONELINE.TXT"
sync  # the fixtures' writing-back is not to fall into the measurements

scan_ours=$(bench_value BM_DosLineScan)
scan_wc=$(seconds wc -l "$dos_dir/scan/LINES.TXT")
report "dos: line starts of a 100 MB CR LF file" "$scan_ours" "wc -l" "$scan_wc" 1.5

list_ours=$(bench_value BM_DosListFolder)
list_ls=$(seconds ls "$dos_dir/list")
report "dos: list and alias a folder of 100,000 files" "$list_ours" "ls" "$list_ls" 1.0

peak=$(bench_value BM_DosOneLinePeakMemory peak_rss_mib)
report_value "dos: peak memory scanning a 1 GiB line" "$peak" "MiB" 16
rm -rf "$dos_dir"
