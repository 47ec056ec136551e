#!/usr/bin/env python3
# The game in a real X window: a fresh Xvfb per case, with no window
# manager or with a real one from Debian (openbox, fluxbox, xfwm4: those
# installed), the real executable (and the Java launcher, given its jar),
# real X input from xdotool. Checks that every window shape shows the 5:3
# picture with black bars, that clicks land where the picture shows them
# after a resize and F11, that a hidden window sleeps, that unseeded runs
# differ but replay, that a display with no server behind it fails at once,
# that the stop signals end the game cleanly, and that --quiet prints
# nothing; under window managers, the minimum size hint, the icon, F11 and
# Alt+Enter in step with the manager's own fullscreen, the window's size
# kept between runs, and a second launch raising the first. Every wait is
# on something the game or the X server says, never a fixed sleep.
# Usage: window_test.py QUILLMOOR [GAME.jar]   (exit 77, a skip, without Xvfb/xdotool)
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

EXE = os.path.abspath(sys.argv[1])
JAR = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
SCREEN = (1280, 800)
SHAPE = (1280, 768)        # the picture's shape in every window
PLAY = (508, 195)          # the main screen's Play button, design points
BACKDROP = (200, 600)      # bare sea: the layer logs the touch, squeezed 0.8 about x 512
failures = []
printing = threading.Lock()


def check(ok, what):
    if not ok:
        with printing:
            failures.append(what)
            print("FAIL:", what, flush=True)


def desktop_env(**values):
    # A window loads the desktop's libraries (D-Bus, the GL driver), whose
    # allocations kept until exit are theirs, even when no display answers;
    # the headless tests hunt our own leaks.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return dict(os.environ, ASAN_OPTIONS=asan, **values)


# The window managers the cases run under, as each is started on a display.
WINDOW_MANAGERS = {
    "openbox": ["openbox"],
    "fluxbox": ["fluxbox"],
    # Its settings come over D-Bus: a session bus of its own.
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off"],
}


def window_managers():
    """Those installed, with the tools their cases ask the X server with."""
    if not (shutil.which("xprop") and shutil.which("wmctrl")):
        return []
    return [name for name, cmd in WINDOW_MANAGERS.items() if shutil.which(cmd[0]) and shutil.which(name)]


def wait_for(what, test, seconds=20, step=0.05):
    """test()'s first true answer, polled; a failure (None) after seconds."""
    end = time.monotonic() + seconds
    while True:
        got = test()
        if got or time.monotonic() > end:
            return got
        time.sleep(step)


class Xvfb:
    def __init__(self, wm=None):
        self.wm = wm

    def __enter__(self):
        # Under a heavy load a display another server has just left can lose
        # its socket to that server's exit after ours took the number: a
        # window manager that can't open the display gets a fresh server.
        for attempt in range(3):
            self._start_server()
            try:
                self._start_wm()
                return self
            except RuntimeError as e:
                self.__exit__()
                if not re.search(r"open (the )?display", str(e)) or attempt == 2:
                    raise
        return self

    def _start_server(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        self.wm_proc = None
        self.wm_home = None

    def _start_wm(self):
        if not self.wm:
            return
        # A session of its own, so its helpers (a bus) end with it, and a
        # home of its own: two starting at once write their first
        # settings files there.
        self.wm_home = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        said = os.path.join(self.wm_home.name, "said.txt")
        with open(said, "w") as out:
            self.wm_proc = subprocess.Popen(WINDOW_MANAGERS[self.wm], env=dict(self.env(), HOME=self.wm_home.name),
                                            stdout=out, stderr=out, start_new_session=True)
        # Up once it names its check window on the root, as the standard says.
        if not wait_for("wm", lambda: "window id" in self.prop("-root", "_NET_SUPPORTING_WM_CHECK"), 60):
            why = "exit %s, said %r" % (self.wm_proc.poll(), open(said).read()[-300:])
            raise RuntimeError("%s did not start on %s: %s" % (self.wm, self.display, why))

    def __exit__(self, *exc):
        try:
            if self.wm_proc:
                try:
                    os.killpg(self.wm_proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                self.wm_proc.wait()
                self.wm_home.cleanup()
        finally:
            self.proc.terminate()
            self.proc.wait()

    def prop(self, *args):
        return subprocess.run(["xprop", *args], env=self.env(), capture_output=True, text=True,
                              timeout=20).stdout

    def env(self):
        return desktop_env(DISPLAY=self.display, SDL_AUDIODRIVER="dummy")

    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True,
                              capture_output=True, text=True, timeout=20).stdout


def command(launcher):
    if launcher == "java":
        return ["java", "-Djava.library.path=" + os.path.dirname(EXE), "-jar", JAR]
    return [EXE]


class Game:
    def __init__(self, x, tmp, args, launcher="native", env=None, data=None):
        self.x = x
        self.log = open(os.path.join(tmp, "stderr.txt"), "w+")
        self.proc = subprocess.Popen([*command(launcher), "--data-dir", data or os.path.join(tmp, "data"), *args],
                                     env=env or x.env(), cwd=tmp, stdout=subprocess.PIPE, stderr=self.log,
                                     text=True)
        # By its class, which every launcher gives it (under Java too), so
        # a desktop matches the window to its menu entry, and its process
        # (two games may share a display). A window that
        # vanishes mid-search (SDL's short-lived probe window) fails the
        # search: look again.
        end = time.monotonic() + 20
        while True:
            try:
                self.wid = x.xdo("search", "--sync", "--onlyvisible", "--all", "--pid", self.proc.pid,
                                "--class", "^quillmoor$").split()[0]
                break
            except subprocess.CalledProcessError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.1)
        self.started = time.monotonic()

    def geometry(self):
        g = dict(l.split("=") for l in self.x.xdo("getwindowgeometry", "--shell", self.wid).split())
        return tuple(int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def settle(self, want):
        """The geometry once it is want, or after 5 s (a loaded machine is slow)."""
        end = time.monotonic() + 5
        while self.geometry() != want and time.monotonic() < end:
            time.sleep(0.1)
        return self.geometry()

    def click(self, design):
        """Clicks a design point, mapped the way a player sees it: the
        picture's shape fitted into the window, centred with bars."""
        x, y, w, h = self.geometry()
        bx, by, vw, vh = fitted(w, h)
        px = x + bx + design[0] * vw / 1024
        py = y + by + (768 - design[1]) * vh / 768
        self.x.xdo("mousemove", "--sync", round(px), round(py), "click", "1")

    def key(self, name):
        self.x.xdo("windowfocus", "--sync", self.wid)
        self.x.xdo("key", name)

    def stderr_so_far(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def finish(self):
        out, _ = self.proc.communicate(timeout=90)
        self.log.seek(0)
        return self.proc.returncode, out, self.log.read()


def fitted(w, h):
    """The largest box of the picture's shape in a w x h window, centred."""
    if w * SHAPE[1] > h * SHAPE[0]:
        vw, vh = round(h * SHAPE[0] / SHAPE[1]), h
    else:
        vw, vh = w, round(w * SHAPE[1] / SHAPE[0])
    return (w - vw) // 2, (h - vh) // 2, vw, vh


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    at, idat = 8, b""
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", data[at + 8:at + 18])
        elif kind == b"IDAT":
            idat += data[at + 8:at + 8 + n]
        at += 12 + n
    assert depth == 8 and colour in (2, 6), "unexpected PNG format"
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return w, h, rows


def shape_case(window, resize=None):
    """The main screen at a start-up size (and after a resize): the picture
    fills the fitted 5:3 box exactly, and everything around it is black,
    though the waves and the fish swim wider."""
    name = window + (" resized to %dx%d" % resize if resize else "")
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "main.png")
        g = Game(x, tmp, ["--seed", "1", "--window", window, "--until", "4", "--shot", "3.5=" + shot])
        if resize:
            x.xdo("windowsize", "--sync", g.wid, *resize)
        rc, _, _ = g.finish()
        check(rc == 0, "%s: exit code %d" % (name, rc))
        w, h, rows = read_png(shot)
        want_size = resize or tuple(map(int, window.split("x")))
        check((w, h) == want_size, "%s: the shot is %dx%d, the window %dx%d" % (name, w, h, *want_size))
        bx, by, vw, vh = fitted(w, h)
        lit = [(px, py) for py, row in enumerate(rows) for px, c in enumerate(row) if c != (0, 0, 0)]
        if not lit:
            check(False, "%s: the shot is all black" % name)
            return
        xs, ys = [p[0] for p in lit], [p[1] for p in lit]
        got = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        check(all(abs(a - b) <= 1 for a, b in zip(got, (bx, by, vw, vh))),
              "%s: the picture covers %s, want the 5:3 box %s, black around it" % (name, got, (bx, by, vw, vh)))


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def click_case(name, window, before):
    """Clicks bare sea (the logged layer point shows the exact mapping) and
    then Play, which must open the mode choice."""
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        dump, up = os.path.join(tmp, "end.json"), os.path.join(tmp, "main.json")
        # --verbose: the log on stderr says when the first click has landed.
        g = Game(x, tmp, ["--verbose", "--window", window, "--until", "12", "--dump", "3=" + up,
                          "--dump", "12=" + dump])
        before(g)
        # The splash gives way to the main screen at 2 s of game time, which
        # falls behind the clock on a loaded machine: the dump at 3 s says
        # when the main screen is up.
        wait_for("main screen", lambda: os.path.exists(up), 60)
        g.click(BACKDROP)
        wait_for("the touch", lambda: re.search(r"\bX=", g.stderr_so_far()), 30)
        g.click(PLAY)
        rc, _, _ = g.finish()
        check(rc == 0, "%s: exit code %d" % (name, rc))
        d = json.load(open(dump))
        want = (512 + (BACKDROP[0] - 512) / 0.8, BACKDROP[1])
        touches = [l["text"] for l in d["log"] if l["text"].startswith("X=")]
        near = [t for t in touches
                if all(abs(int(v) - w) <= 2 for v, w in zip(re.findall(r"-?\d+", t), want))]
        check(near, "%s: bare-sea click logged %s, want about X=%.0f y=%.0f" % (name, touches, *want))
        check(d["scene"] == "LevelSelection", "%s: Play click left the game on %s" % (name, d["scene"]))


def resize_to(w, h):
    # The X server hands the game the new size before any later click.
    def go(g):
        g.x.xdo("windowsize", "--sync", g.wid, w, h)
    return go


def fullscreen(g):
    g.key("F11")
    got = g.settle((0, 0) + SCREEN)
    check(got == (0, 0) + SCREEN, "F11: window at %s, want the whole screen" % (got,))


def hidden_and_back():
    """F11 twice gives the window back as it was; a hidden window uses
    almost no CPU and comes back."""
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "end.json")
        up = os.path.join(tmp, "up.json")
        g = Game(x, tmp, ["--seed", "3", "--window", "1024x768", "--until", "6", "--dump", "2.5=" + up,
                          "--dump", "6=" + dump])
        # Past start-up (the main screen is up) before it is measured.
        wait_for("main screen", lambda: os.path.exists(up), 60)
        start = g.geometry()
        g.key("F11")
        full = g.settle((0, 0) + SCREEN)
        g.key("F11")
        back = g.settle(start)
        check(full == (0, 0) + SCREEN and back == start,
              "F11 twice: window %s then %s, was %s" % (full, back, start))
        # Unmapped once the X server says so; the game sees it within a frame.
        x.xdo("windowunmap", "--sync", g.wid)
        c0, t0 = cpu_seconds(g.proc.pid), time.monotonic()
        time.sleep(3.0)  # the span the CPU is measured over, not a wait
        share = (cpu_seconds(g.proc.pid) - c0) / (time.monotonic() - t0)
        check(share < 0.02, "hidden window used %.1f %% of a core" % (100 * share))
        x.xdo("windowmap", "--sync", g.wid)
        rc, _, err = g.finish()
        check(rc == 0, "hidden: exit code %d" % rc)
        check(os.path.exists(dump), "hidden: no dump after the window came back")
        quiet = [l for l in err.splitlines() if l.startswith("[") and "No sound device" not in l]
        check(not quiet, "window stderr carries log lines: %s" % quiet[:3])


def seeds():
    """Two unseeded runs differ; a run replayed with the logged seed matches."""
    def run(args):
        with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "end.json")
            rc, _, err = Game(x, tmp, [*args, "--until", "5", "--dump", "5=" + dump]).finish()
            check(rc == 0, "seed run %s: exit code %d" % (args, rc))
            m = re.search(r"Seed (\d+) \(replay with --seed \1\)", err)
            return json.load(open(dump))["tree"], m.group(1) if m else None
    results = [None] * 2
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, run([]))) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    (tree1, seed1), (tree2, seed2) = results[0], results[1]
    check(seed1 and seed2 and seed1 != seed2, "unseeded runs logged seeds %s and %s" % (seed1, seed2))
    check(tree1 != tree2, "two unseeded runs drew the same game")
    if seed1:
        tree3, logged = run(["--seed", seed1])
        check(logged is None, "a seeded run logged a seed")
        check(tree3 == tree1, "--seed %s did not replay the run" % seed1)


def free_display():
    """A display name with no X server behind it."""
    for n in range(75, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no free display number")


def crash_logs(folder):
    return [f for f in os.listdir(folder) if f.startswith("hs_err_pid")]


def stale_display(launcher):
    """A DISPLAY with no server: one line that says so, exit 1, at once."""
    with tempfile.TemporaryDirectory() as tmp:
        env = desktop_env(DISPLAY=free_display())
        env.pop("WAYLAND_DISPLAY", None)
        t0 = time.monotonic()
        r = subprocess.run([*command(launcher), "--data-dir", os.path.join(tmp, "data")], env=env, cwd=tmp,
                           capture_output=True, text=True, timeout=60)
        took = time.monotonic() - t0
        lines = (r.stdout + r.stderr).splitlines()
        name = "%s, no X server" % launcher
        check(r.returncode == 1, "%s: exit code %d, want 1" % (name, r.returncode))
        check(took < 5, "%s: took %.1f s to give up" % (name, took))
        check(len(lines) == 1 and "display" in lines[0].lower(), "%s: printed %s, want one line" % (name, lines))
        check(not crash_logs(tmp), "%s: the JVM left a crash log" % name)


def stop_signals(launcher, sig, rounds):
    """SIGTERM, SIGINT or SIGHUP ends the game cleanly: exit 128+signal,
    nothing printed (--quiet), no JVM crash log, and the unlock just won
    still in the save. The first round wins Easy level 1 (frames back to
    back), the others are stopped at a random moment of a level."""
    name = "%s, SIG%s" % (launcher, signal.Signals(sig).name[3:])
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        save = os.path.join(data, "settings.txt")
        env = dict(x.env(), SDL_RENDER_VSYNC="0")
        # A moment of the level chosen by the case, the same on every run.
        moments = random.Random("%s %d" % (launcher, sig))
        for i in range(rounds):
            level = ["--start-level", "1", "--mode", "easy", "--uncapped"] if i == 0 else ["--start-level", "2"]
            # The game says when that moment of game time has come: a dump line on stdout.
            at = ["--dump", "%.3f=-" % moments.uniform(0.3, 2.5)] if i else []
            g = Game(x, tmp, ["--quiet", "--seed", "1", "--window", "320x192", "--autoplay", *level, *at],
                     launcher, env=env, data=data)
            if i == 0:
                wait_for("the win", lambda: "b Easy2 1" in (open(save).read() if os.path.exists(save) else ""),
                         120, 0.1)
                said = ""
            else:
                said = g.proc.stdout.readline()
                check(said.startswith("qm-dump "), "%s, round %d: no dump line, got %r" % (name, i + 1, said[:80]))
            g.proc.send_signal(sig)
            rc, out, err = g.finish()
            check(rc == 128 + sig, "%s, round %d: exit code %d, want %d" % (name, i + 1, rc, 128 + sig))
            check(out + err == "", "%s, round %d: printed %r" % (name, i + 1, (out + err)[:300]))
            check(not crash_logs(tmp), "%s, round %d: the JVM left a crash log" % (name, i + 1))
            check(os.path.exists(save) and "b Easy2 1" in open(save).read(),
                  "%s, round %d: the save lost the unlock of level 2" % (name, i + 1))


def quiet(launcher):
    """--quiet prints nothing, not even the sound library's complaints;
    without it a window shows the seed line and warnings only."""
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        # The machine's own sound device: where there is none, ALSA speaks up.
        env = x.env()
        env.pop("SDL_AUDIODRIVER", None)
        rc, out, err = Game(x, tmp, ["--quiet", "--until", "3"], launcher, env=env).finish()
        check(rc == 0 and out + err == "", "%s --quiet: exit code %d, printed %r" % (launcher, rc, (out + err)[:300]))
        rc, out, err = Game(x, tmp, ["--until", "3"], launcher, env=env).finish()
        lines = (out + err).splitlines()
        seed = [l for l in lines if re.search(r"Seed \d+ \(replay with --seed \d+\)", l)]
        rest = [l for l in lines if l not in seed and "No sound device" not in l]
        check(rc == 0 and len(seed) == 1 and not rest,
              "%s: a window printed %s, want the seed line and warnings" % (launcher, lines[:12]))


def managed_window(wm):
    """Under a window manager: the minimum size is in the window's own
    hints and holds against a resize below it; the icon is our picture;
    F11 and Alt+Enter read the manager's own fullscreen (as its key or
    wmctrl sets it) and leaving gives the size back."""
    with Xvfb(wm) as x, tempfile.TemporaryDirectory() as tmp:
        g = Game(x, tmp, ["--seed", "1", "--window", "900x540"])
        name = "%s" % wm
        hints = x.prop("-id", g.wid, "WM_NORMAL_HINTS")
        check("minimum size: 320 by 192" in hints, "%s: no minimum in WM_NORMAL_HINTS: %r" % (name, hints))
        icon = x.prop("-id", g.wid, "_NET_WM_ICON")
        check("Icon (128 x 128)" in icon, "%s: _NET_WM_ICON is %r" % (name, icon[:80]))
        # A manager that checks a client's resize against the hints holds
        # it there (fluxbox holds only the user's own resizing to them).
        if wm in ("openbox", "xfwm4"):
            x.xdo("windowsize", "--sync", g.wid, 100, 60)
            small = wait_for("the minimum", lambda: (lambda gm: gm if gm[2] >= 320 and gm[3] >= 192 else None)(
                g.geometry()), 5)
            check(small, "%s: resized to 100x60 the window is %s" % (name, g.geometry()))
            x.xdo("windowsize", "--sync", g.wid, 900, 540)
        start = g.settle(g.geometry()[:2] + (900, 540))
        full = (0, 0) + SCREEN
        subprocess.run(["wmctrl", "-i", "-r", g.wid, "-b", "add,fullscreen"], env=x.env(), check=True, timeout=20)
        check(g.settle(full) == full, "%s: the manager's fullscreen gave %s" % (name, g.geometry()))
        for key, want in (("F11", start), ("F11", full), ("alt+Return", start)):
            g.key(key)
            got = g.settle(want)
            check(got == want, "%s: %s gave %s, want %s" % (name, key, got, want))
        # Out of step no more: the manager's own state agrees with the picture.
        state = x.prop("-id", g.wid, "_NET_WM_STATE")
        check("FULLSCREEN" not in state, "%s: left fullscreen but the manager says %r" % (name, state))
        g.proc.send_signal(signal.SIGTERM)
        rc, _, _ = g.finish()
        check(rc == 128 + signal.SIGTERM, "%s: exit code %d" % (name, rc))


def kept_size(wm):
    """The window's size and place are kept beside the saves: the next
    game on the folder opens as the last one closed, unless told a size; a
    bad file, or a place no display holds, is ignored."""
    with Xvfb(wm) as x, tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        place = os.path.join(data, "window.txt")

        def run(args, then=None):
            g = Game(x, tmp, ["--seed", "1", *args], data=data)
            got = g.geometry()
            if then:
                then(g)
            g.proc.send_signal(signal.SIGTERM)
            rc, _, _ = g.finish()
            check(rc == 128 + signal.SIGTERM, "%s, kept size: exit code %d" % (wm, rc))
            return got

        def resize(g):
            x.xdo("windowsize", "--sync", g.wid, 1000, 600)
            g.settle(g.geometry()[:2] + (1000, 600))
            g.moved = g.geometry()

        run(["--window", "900x540"], resize)
        check(os.path.exists(place), "%s: no window.txt after a window closed" % wm)
        got = run([])
        check(got[2:] == (1000, 600), "%s: reopened at %s, want the 1000x600 it closed at" % (wm, got))
        for bad in ("1000 600\n", "nonsense", "5000 5000 1000 600 0\n"):
            with open(place, "w") as f:
                f.write(bad)
            got = run([])
            check(got[2:] == (1280, 768), "%s: with window.txt %r it opened at %s, want 1280x768" % (wm, bad, got))


def second_launch(wm):
    """A second launch on a folder in use brings the running game's window
    to the front and exits 0; headless (no display) it still says the
    folder is taken and exits 4."""
    with Xvfb(wm) as x, tempfile.TemporaryDirectory() as tmp:
        first = Game(x, tmp, ["--seed", "1"], data=os.path.join(tmp, "a"))
        other = Game(x, tmp, ["--seed", "1"], data=os.path.join(tmp, "b"))
        # wids as xdotool prints them: decimal.
        def active():
            try:
                return x.xdo("getactivewindow").strip()
            except subprocess.CalledProcessError:  # none is active for a moment
                return ""
        x.xdo("windowactivate", "--sync", other.wid)
        check(wait_for("focus", lambda: active() == other.wid, 10), "%s: the second window never had the focus" % wm)
        r = subprocess.run([*command("native"), "--data-dir", os.path.join(tmp, "a")], env=x.env(), cwd=tmp,
                           capture_output=True, text=True, timeout=30)
        check(r.returncode == 0 and "brought its window to the front" in r.stderr,
              "%s: second launch exit %d, said %r" % (wm, r.returncode, r.stderr[:200]))
        check(wait_for("raised", lambda: active() == first.wid, 10),
              "%s: the running game's window is not in front (active %s, want %s)" % (wm, active(), first.wid))
        no_display = {k: v for k, v in x.env().items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for how, args, env in (("headless", ["--headless"], x.env()), ("without a display", [], no_display)):
            r = subprocess.run([*command("native"), *args, "--data-dir", os.path.join(tmp, "a")], env=env,
                               cwd=tmp, capture_output=True, text=True, timeout=30)
            check(r.returncode == 4 and "in use" in r.stderr,
                  "%s: a second launch %s: exit %d, said %r; want 4" % (wm, how, r.returncode, r.stderr[:200]))
        for g in (first, other):
            g.proc.send_signal(signal.SIGTERM)
            g.finish()


def guarded(fn, args):
    """Runs a case; an exception in it (a window that never came) is a failure."""
    try:
        fn(*args)
    except Exception as e:  # noqa: BLE001 - any of them fails the case
        check(False, "%s%s: %s: %s" % (fn.__name__, args, type(e).__name__, e))


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("window tests skipped: %s is not installed (scripts/deps.sh installs it)" % tool)
            return 77
    launchers = ["native"] + (["java"] if JAR else [])
    if not JAR:
        print("window tests: no game jar given, the Java launcher's cases are left out")
    clicks = [
        (click_case, ("1280x768", "1280x768", lambda g: None)),
        (click_case, ("1024x768", "1024x768", lambda g: None)),
        (click_case, ("1600x600", "1280x768", resize_to(1600, 600))),
        (click_case, ("after F11", "1024x768", fullscreen)),
        (hidden_and_back, ()),
        (seeds, ()),
    ]
    shapes = [(shape_case, (w,)) for w in ("1280x768", "1500x500", "1600x600", "800x800", "600x900")]
    shapes += [(shape_case, ("1280x768", (1000, 900)))]
    shapes += [(fn, (launcher,)) for launcher in launchers for fn in (stale_display, quiet)]
    wms = window_managers()
    if len(wms) < 2:
        print("window tests: %s of the window managers installed (scripts/deps.sh installs them); "
              "their cases run under those there are" % (wms or "none"))
    managed = [(managed_window, (wm,)) for wm in wms]
    managed += [(kept_size, (wm,)) for wm in wms[:1]] + [(second_launch, (wm,)) for wm in wms[:2]]
    stops = [(stop_signals, (launcher, sig, 3))
             for launcher in launchers for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)]
    # One group at a time: the stop rounds run frames back to back, and
    # clicks timed on the real clock must not starve beside them.
    for group in (clicks, shapes, managed, stops):
        threads = [threading.Thread(target=guarded, args=(fn, args)) for fn, args in group]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    print("window tests:", "%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
