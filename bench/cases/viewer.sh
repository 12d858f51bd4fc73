# The viewer: opening a large file, redraws anywhere in it, long lines, a huge line.
# The benchmarks make their fixtures in $WORK/viewer; the anchor reads the same file.
open_s=$(bench_value BM_ViewerOpen)
wc_s=$(seconds wc -l "$WORK/viewer/OPEN.TXT")
report "viewer: open a 16,384-line 100 MB file to its first page" "$open_s" "wc -l" "$wc_s" 1.5

top_s=$(bench_value BM_ViewerRedraw/1)
deep_s=$(bench_value BM_ViewerRedraw/16000)
report "viewer: redraw the page at line 16,000" "$deep_s" "line 1" "$top_s" 1.2

short_s=$(bench_value BM_ViewerPageShortLines)
long_s=$(bench_value BM_ViewerPageLongLines)
report "viewer: a page of 1 MB lines" "$long_s" "short" "$short_s" 2

peak=$(bench_value BM_ViewerHugeLine/real_time peak_MiB)
report_value "viewer: peak memory viewing a 1 GiB one-line file" "$peak" "MiB" 64

