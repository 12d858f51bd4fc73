# The main window over a folder of 100,000 files (half of them long names, so half are shown
# by their aliases): from the start to the first full frame against a sorted ls of the
# folder, and one PgDn with its redraw, which must stay well inside a 60 Hz frame.
forms_dir="$WORK/forms"
mkdir -p "$forms_dir/list"
python3 - "$forms_dir/list" <<'PY'
import os, sys
folder = sys.argv[1]
for i in range(50_000):
    open(os.path.join(folder, "f%05d.txt" % i), "wb").close()
    open(os.path.join(folder, "Long file name %05d.text" % i), "wb").close()
PY

start_ours=$(bench_value "BM_FormsStartToFirstFrame/iterations:3")
start_ls=$(seconds ls "$forms_dir/list")
report "forms: start to first frame in 100,000 files" "$start_ours" "ls" "$start_ls" 1.0

pgdn_s=$(bench_value BM_FormsPageDown)
report_value "forms: PgDn and redraw in 100,000 files" "$(echo "$pgdn_s * 1000" | bc -l)" "ms" 16
rm -rf "$forms_dir"
