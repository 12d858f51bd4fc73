# The terminal console: an unchanged frame writes nothing, a full change about one frame's
# worth (against the same frame as plain text with SGR colours).
unchanged=$(bench_value BM_PresentUnchanged bytes_per_frame)
report_value "terminal: bytes written for an unchanged screen" "$unchanged" "B" 0
full_ratio=$(bench_value BM_PresentFullChange ratio)
report_value "terminal: full change, bytes against one frame's text" "$full_ratio" "x" 1.5
