# The pop-up menu: CPU while it waits for a key or the mouse, with the mouse driver and with
# the keys alone (LUMAVEX_MOUSE=0). A busy poll that never idles would show as ~100%.
menu_mouse=$(bench_value BM_MenuIdleMouse cpu_percent)
report_value "menu: CPU while waiting for a key or the mouse" "$menu_mouse" "%" 1
menu_keys=$(bench_value BM_MenuIdleKeys cpu_percent)
report_value "menu: CPU while waiting for a key, no mouse driver" "$menu_keys" "%" 1
