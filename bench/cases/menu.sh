# The pop-up menu: CPU while it waits for a key or the mouse. In-process over a quiet
# terminal, with the mouse driver and with the keys alone; then the real kctwrx09 in a
# pseudo-terminal, F1 pressed over a viewer page, measured from /proc for five seconds,
# beside what waking every 10 ms costs on this machine by itself. A busy poll that never
# idles would show as ~100%.
menu_mouse=$(bench_value BM_MenuIdleMouse cpu_percent)
report_value "menu: CPU while waiting for a key or the mouse" "$menu_mouse" "%" 1
menu_keys=$(bench_value BM_MenuIdleKeys cpu_percent)
report_value "menu: CPU while waiting for a key, no mouse driver" "$menu_keys" "%" 1

menu_dir="$WORK/menu"
mkdir -p "$menu_dir/c"
printf 'first line\r\nsecond line\r\n' >"$menu_dir/c/NOTES.TXT"
# CPU share of a process over five seconds, from the scheduler's own nanosecond count.
menu_cpu_py='
def share(pid, seconds, drain):
    def cpu():
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        return total * 1e-9
    before, start = cpu(), time.monotonic()
    drain(seconds)
    return 100.0 * (cpu() - before) / (time.monotonic() - start)
'
menu_real=$(python3 - "$BIN_DIR/kctwrx09" "$menu_dir" <<PY
import fcntl, os, pty, select, signal, struct, sys, termios, time
$menu_cpu_py
program, folder = sys.argv[1], sys.argv[2]
env = dict(os.environ, TERM="xterm-256color", LUMAVEX_DRIVE_C=folder + "/c",
           LUMAVEX_LPT1=folder + "/lpt1.prn", LUMAVEX_SOUND="0", XDG_DATA_HOME=folder)
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder + "/c")
    os.execve(program, [program], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
def drain(seconds):
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                return
drain(1.0); os.write(fd, b"\r")          # open NOTES.TXT in the viewer
drain(1.0); os.write(fd, b"\x1bOP")      # F1: the menu
drain(1.0)
print("%.3f" % share(pid, 5.0, drain))
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
PY
)
# The anchor: a process that does nothing but wait 10 ms at a time, as the menu's reads do.
menu_anchor=$(python3 - <<PY
import os, subprocess, time
$menu_cpu_py
loop = subprocess.Popen(["perl", "-e", "select(undef, undef, undef, 0.01) while 1"])
time.sleep(0.5)
print("%.3f" % share(loop.pid, 5.0, time.sleep))
loop.kill()
PY
)
report_value "menu: CPU of kctwrx09 waiting in the menu, real terminal" "$menu_real" "%" 1
printf '%-58s %11.3f%-2s %23s\n' "menu: a bare 10 ms wait loop (perl), for reference" "$menu_anchor" "%" "-"
rm -rf "$menu_dir"
