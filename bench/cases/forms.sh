# The main window over a folder of 100,000 files (half of them long names, so half are shown
# by their aliases): from the start to the first full frame against a sorted ls of the
# folder, and one PgDn with its redraw, which must stay well inside a 60 Hz frame. Then the
# CPU of the real kctwrx09 while its event loop waits, in a pseudo-terminal, for five seconds.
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
mkdir -p "$forms_dir/c"
printf 'a line\r\n' >"$forms_dir/c/NOTES.TXT"
forms_idle=$(python3 - "$BIN_DIR/kctwrx09" "$forms_dir" <<'PY'
import fcntl, os, pty, select, signal, struct, sys, termios, time
program, folder = sys.argv[1], sys.argv[2]
env = dict(os.environ, TERM="xterm-256color", LUMAVEX_DRIVE_C=folder + "/c", LUMAVEX_SOUND="0")
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder + "/c")
    os.execve(program, [program], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
def cpu():
    return sum(int(open(f"/proc/{pid}/task/{t}/schedstat").read().split()[0])
               for t in os.listdir(f"/proc/{pid}/task")) * 1e-9
def drain(seconds):
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                return
drain(1.0)
before, start = cpu(), time.monotonic()
drain(5.0)
print("%.3f" % (100.0 * (cpu() - before) / (time.monotonic() - start)))
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
PY
)
report_value "forms: CPU of kctwrx09 waiting in the main window" "$forms_idle" "%" 1
rm -rf "$forms_dir"
