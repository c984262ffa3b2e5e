"""One visit of the real program, seen and worked through the accessibility bus.

Started by tests/e2e/run on a private display and session bus, with Debian's
python3 (pyatspi comes from Debian, not from pip):

    visit.py PROGRAM accessible|keyboard|heard HOME SCREEN

SCREEN is Xvfb's screen file on X11, or "wayland" on the headless sway that
WAYLAND_DISPLAY and SWAYSOCK name.

accessible: every step goes through what a screen reader uses: controls found
            by their names, buttons pressed and boxes ticked by their actions,
            text typed through the editable-text interface.
keyboard:   the same visit typed on the keyboard with xdotool (X11) or wtype
            (Wayland); the accessibility bus only watches where the focus is
            and what is shown.
heard:      the keyboard visit with the Orca screen reader following it, its
            speech written to a log instead of a sound device: what a blind
            clerk hears is checked too (each window by what it is, the
            greeting, the discounted total, the print's outcome and where
            the keyboard is after it), and all Orca said is shown at the end.

The visit: English, a name, Roof and Hood, Total (600), the price list moved
(X11), the discount window with "Dralewin" (540, in red, and the price list
back where it was moved to), File > Print into a queue of the print spooler
that CUPS_SERVER names, refused and then printed, the keyboard each time back
on the control that had it, File > Save to "C:" "\\kosztorys", the seven
lines of the file, (keyboard) File > Quit, Yes, Yes and Escape in the save
window, the keyboard back where it was, then File > Quit and Yes; and the
program has ended, after No to saving (accessible), or after Yes and a save
to "C:" "\\oferta" (keyboard). On the keyboard the drive is picked from the
open drop-down list both times: the Return that picks it must neither save
nor end the program.
"""

import json
import os
import re
import struct
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

# No step of a visit takes a person long; a step that takes this long has hung.
STEP_SECONDS = 20

# The desktop: X11 (Xvfb, Openbox, xdotool) or Wayland (sway, wtype, grim).
WAYLAND = bool(os.environ.get("WAYLAND_DISPLAY"))


class Failure(Exception):
    pass


def wait_for(what, probe, seconds=STEP_SECONDS):
    """Polls probe until it returns something true, and returns that. what
    says what was awaited; a function gives it as it was at the end."""
    deadline = time.monotonic() + seconds
    last_error = None
    while True:
        try:
            found = probe()
            if found:
                return found
        except Failure:
            raise
        except Exception as error:  # a window going away mid-look; look again
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"waited {seconds} s for {what() if callable(what) else what}{detail}")
        time.sleep(0.1)


class Orca:
    """The Orca screen reader, running through the visit with its speech
    written to its debug log instead of a sound device."""

    def __init__(self, folder):
        prefs = os.path.join(folder, "prefs")
        os.makedirs(prefs)
        # No speech server: Orca logs what it would say, and starts no
        # speech daemon that would outlive the visit.
        quiet = {"speechServerFactory": "none", "speechFactoryModules": [], "enableBraille": False,
                 "enableSound": False, "enableTutorialMessages": False}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as file:
            json.dump({"general": quiet, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                                                "keybindings": {}, **quiet}}}, file)
        self.log = os.path.join(folder, "said.log")
        self.heard = 0  # what was said before this has been checked
        # Orca's own launcher refuses to start while any other Orca of the
        # same user runs on the machine, and logs every event with its
        # speech: its main is started directly, logging what it says.
        launcher = (
            "import sys\n"
            "from orca import debug\n"
            "debug.debugLevel = debug.LEVEL_INFO\n"
            "debug.debugFile = open(sys.argv[2], 'w', buffering=1)\n"
            "from orca import orca\n"
            "orca.getSettingsManager().activate(sys.argv[1], {})\n"
            "sys.exit(orca.main())\n")
        with open(os.path.join(folder, "orca.out"), "w") as out:
            self.process = subprocess.Popen(["/usr/bin/python3", "-c", launcher, prefs, self.log],
                                            stdout=out, stderr=subprocess.STDOUT)
        wait_for("Orca to start", self._started)

    def _started(self):
        if self.process.poll() is not None:
            raise Failure(f"Orca ended at its start with code {self.process.returncode}")
        return os.path.exists(self.log) and "ORCA: Starting ATSPI registry." in self._read()

    def settle(self):
        """Waits for Orca to have caught up: it asks the program about each
        event as it comes to it, on a busy machine well after the event, and
        what it has not reached when the program ends is never said. Caught
        up: nothing more logged for a while."""
        def quiet():
            size = os.path.getsize(self.log)
            time.sleep(0.3)
            return os.path.getsize(self.log) == size
        wait_for("Orca to catch up with the program", quiet)

    def _read(self):
        with open(self.log, encoding="utf-8", errors="replace") as file:
            return file.read()

    def said(self):
        """Everything Orca has said, in order."""
        # Each entry starts with its time; what is said is in quotes, may run
        # over several lines, and is followed by the voice it is said in.
        said = []
        for entry in re.split(r"^\d\d:\d\d:\d\d\.\d+ - ", self._read(), flags=re.MULTILINE):
            match = re.fullmatch(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?(?:\{[^{}]*\}|None)?\s*", entry, re.DOTALL)
            if match:
                said.append(match.group(1))
        return said

    def expect(self, *texts):
        """Checks that Orca has said each text, in this order, since what was
        last checked: each within one thing it said."""
        self.settle()
        said = self.said()
        for text in texts:
            found = next((at for at in range(self.heard, len(said)) if text in said[at]), None)
            if found is None:
                raise Failure(f'Orca did not say "{text}"; it said {said[self.heard:]}')
            self.heard = found + 1

    def expect_once(self, text):
        """Checks that Orca has said the text, and once only, since what was
        last checked."""
        self.settle()
        said = self.said()
        found = [at for at in range(self.heard, len(said)) if text in said[at]]
        if len(found) != 1:
            raise Failure(f'Orca said "{text}" {len(found)} times, not once; it said {said[self.heard:]}')
        self.heard = found[0] + 1

    def from_now(self):
        """What Orca has said so far is not looked at again."""
        self.settle()
        self.heard = len(self.said())

    def expect_field(self, name, text):
        """Checks that Orca, as the keyboard reached the field, read its name
        and role and then all the field holds, no more and no less: the
        amount the clerk hears is the amount on the screen."""
        self.settle()
        said = self.said()
        for at in range(self.heard, len(said) - 1):
            if said[at].startswith(f"{name} ") and said[at].endswith(" text."):
                read = re.fullmatch(r"(.*?)(?: selected)?\.?", said[at + 1]).group(1)
                if read != text:
                    raise Failure(f'Orca read the field "{name}" as "{read}", not "{text}" as it shows: '
                                  f'"{said[at]}" "{said[at + 1]}"')
                self.heard = at + 2
                return
        raise Failure(f'Orca did not read the field "{name}"; it said {said[self.heard:]}')

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Program:
    """The running cennik as the accessibility bus shows it."""

    def __init__(self, path, home):
        environment = dict(os.environ)
        environment.update(
            HOME=home,
            LC_ALL="C.UTF-8",
            QT_QPA_PLATFORM="wayland" if WAYLAND else "xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        )
        self.process = subprocess.Popen([path], env=environment)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def application(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended early with code {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(index)
            if candidate is not None and candidate.get_process_id() == self.process.pid:
                return candidate
        return None

    def windows(self):
        """The shown top-level windows and message boxes."""
        application = self.application()
        if application is None:
            return []
        shown = []
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                shown.append(window)
        return shown

    def window(self, title):
        return wait_for(f'the window "{title}"',
                        lambda: next((w for w in self.windows() if w.name == title), None))

    def gone(self, title):
        wait_for(f'the window "{title}" to close',
                 lambda: all(w.name != title for w in self.windows()))

    def box(self, text, starting=False):
        """The message box showing the text (starting: text and more), once
        it is there."""
        def shows(label):
            return label.startswith(text) if starting else label == text

        def probe():
            for window in self.windows():
                if window.getRoleName() == "alert" and any(
                        c.getRoleName() == "label" and shows(c.name) for c in descendants(window)):
                    return window
            return None
        def shown():
            said = [[c.name for c in descendants(w) if c.getRoleName() == "label" and c.name]
                    for w in self.windows() if w.getRoleName() == "alert"]
            return f'a message box saying "{text}" (shown: {said})'
        return wait_for(shown, probe)

    def focus(self):
        """The controls that have the keyboard focus, as (role, name): an
        editable list and its field have it together."""
        return {(control.getRoleName(), control.name)
                for window in self.windows() for control in descendants(window)
                if control.getState().contains(pyatspi.STATE_FOCUSED)}

    def ended(self):
        try:
            return self.process.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {STEP_SECONDS} s after the last answer")


def descendants(root):
    for index in range(root.childCount):
        child = root.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def control(window, role, name):
    """The shown control of the window with that role ("push button") and name."""
    def probe():
        for candidate in descendants(window):
            if (candidate.getRoleName() == role and candidate.name == name
                    and candidate.getState().contains(pyatspi.STATE_SHOWING)):
                return candidate
        return None
    return wait_for(f'a {role} named "{name}" in "{window.name}"', probe)


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def wait_text(accessible, expected):
    wait_for(lambda: f'"{accessible.name}" to show "{expected}" (it shows "{text_of(accessible)}")',
             lambda: text_of(accessible) == expected)


def act(accessible, action, asks=False):
    """Does the control's action. asks: the action opens a question. Qt
    answers a menu command's action only when the command has run, here once
    the question is answered, so the call times out (see main) and the next
    step looks for the question itself."""
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise Failure(f'"{accessible.name}" offers {names}, not {action}')
    try:
        actions.doAction(names.index(action))
    except GLib.GError as error:
        if not (asks and "Did not receive a reply" in str(error)):
            raise


# Keyboard --------------------------------------------------------------------

# While a screen reader follows the visit, each key waits for it to have
# caught up: what it hears late can be lost.
screen_reader = None


def settle():
    if screen_reader:
        screen_reader.settle()


def keys(*names):
    """Presses keys named as xdotool names them: "Return", "alt+Down"."""
    if not WAYLAND and screen_reader:
        # One key at a time, the reader caught up after each: a held
        # modifier's next key is lost while the reader is slow to answer.
        for name in names:
            *modifiers, key = name.split("+")
            for modifier in modifiers:
                subprocess.run(["xdotool", "keydown", modifier], check=True)
                settle()
            subprocess.run(["xdotool", "key", key], check=True)
            settle()
            for modifier in reversed(modifiers):
                subprocess.run(["xdotool", "keyup", modifier], check=True)
    elif not WAYLAND:
        subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)
    else:
        for name in names:
            *modifiers, key = name.split("+")
            command = ["wtype"]
            for modifier in modifiers:
                command += ["-M", modifier]
            command += ["-k", key]
            for modifier in reversed(modifiers):
                command += ["-m", modifier]
            subprocess.run(command, check=True)
    settle()


def type_text(text, field):
    """Types text into the field that has the keyboard, a key at a time, each
    seen in the field before the next: a busy display has been seen to drop
    the second of two equal keys typed in quick succession."""
    for typed in range(1, len(text) + 1):
        key = text[typed - 1]
        if WAYLAND:
            subprocess.run(["wtype", "--", key], check=True)
        else:
            subprocess.run(["xdotool", "type", key], check=True)
        wait_text(field, text[:typed])
    settle()


def answer(box, key):
    """Presses the key in the message box, once it has the keyboard."""
    wait_for(f'the message box "{box.name}" to take the keyboard',
             lambda: box.getState().contains(pyatspi.STATE_ACTIVE))
    keys(key)


def saved_files(home):
    """The files in the home folder, hidden ones too, with their times."""
    return {entry.name: entry.stat().st_mtime_ns for entry in os.scandir(home) if entry.is_file()}


def pick_from_list(program, window, home, drive, entry):
    """Opens the drop-down list of the focused drive field, walks to the
    entry with the arrow keys and picks it with Return; the Return must only
    pick it: nothing is saved, the window stays and the program runs on."""
    before = saved_files(home)
    keys("alt+Down")
    wait_for("the drive list to open", lambda: any(role == "list item" for role, _ in program.focus()))
    for _ in range(20):
        if ("list item", entry) in program.focus():
            break
        current = program.focus()
        keys("Down")
        wait_for(f"the highlight to move on from {sorted(current)}", lambda: program.focus() != current)
    else:
        raise Failure(f'the arrow keys did not reach "{entry}" in the drive list')
    keys("Return")
    wait_text(drive, entry)
    time.sleep(1)  # what a wrongly pressed Save would do, it has done by now
    if program.process.poll() is not None:
        raise Failure(f"picking {entry} from the list ended the program (code {program.process.returncode})")
    if not window.getState().contains(pyatspi.STATE_SHOWING):
        raise Failure(f"picking {entry} from the list closed the save window")
    if saved_files(home) != before:
        raise Failure(f"picking {entry} from the list saved: {sorted(set(saved_files(home).items()) - set(before.items()))}")
    focus_is(program, "text", "Drive")


def focus_is(program, role, name):
    wait_for(f'the focus on the {role} "{name}"', lambda: (role, name) in program.focus())


def tab_to(program, role, name, most=40):
    """Tab, as the clerk does, until the control has the focus."""
    for _ in range(most):
        before = program.focus()
        if (role, name) in before:
            return
        keys("Tab")
        wait_for(f"the focus to move on from {sorted(before)}", lambda: program.focus() != before)
    raise Failure(f'{most} presses of Tab did not reach the {role} "{name}"')


# Printing ----------------------------------------------------------------------

class Printer:
    """The visit's own queue in the private print spooler (CUPS_SERVER), the
    clerk's chosen printer."""

    def __init__(self, home):
        spooler = os.path.dirname(os.environ["CUPS_SERVER"])
        self.queue = f"visit-{os.getpid()}"
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "output", "spooler")
        # Quiet: lpadmin warns that queues with a driver are old-fashioned.
        subprocess.run([script, "queue", spooler, self.queue], check=True, stderr=subprocess.DEVNULL)
        self.output = os.path.join(spooler, f"{self.queue}.pdf")
        # The clerk's default printer is the visit's queue.
        options = os.path.join(home, ".cups", "lpoptions")
        os.makedirs(os.path.dirname(options), exist_ok=True)
        with open(options, "w") as file:
            file.write(f"Default {self.queue}\n")

    def accepting(self, accepts):
        """Lets the queue take jobs, or has it refuse them."""
        subprocess.run(["cupsaccept" if accepts else "cupsreject", self.queue], check=True)


def hear_field(program, window, orca, name):
    """Tab to the text field, as the clerk does to hear what it holds, and
    check that Orca reads it whole."""
    orca.from_now()
    tab_to(program, "text", name)
    orca.expect_field(name, text_of(control(window, "text", name)))


def put_focus(program, window, by_keyboard, role, name):
    """Puts the keyboard on the control: by Tab, or as a reader moves it."""
    if by_keyboard:
        tab_to(program, role, name)
    else:
        control(window, role, name).queryComponent().grabFocus()
        focus_is(program, role, name)


def yes_to(program, question, by_keyboard):
    """Yes to the program's question: Return on its default button, or a press."""
    sure = program.box(question)
    if by_keyboard:
        answer(sure, "Return")  # Yes
    else:
        act(control(sure, "push button", "Yes"), "Press")


def print_estimate(program, window, by_keyboard):
    """File > Print, and Yes to the question."""
    open_menu(program, window, by_keyboard, "File", "alt+f", "Print", "p", asks=True)
    yes_to(program, "Do you really want to print it out?", by_keyboard)


def no_boxes(program):
    return not any(window.getRoleName() == "alert" for window in program.windows())


# Where windows are -------------------------------------------------------------

def window_place(title):
    """Where the window is on the screen, frame and all, as the X server has it."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True).stdout.split()
    if len(found) != 1:
        return None
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                           capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in shell.split())
    return int(values["X"]), int(values["Y"])


def move_window(title, x, y):
    """Moves the window as the clerk drags it, and says where it then is. On
    Wayland only the compositor places windows, and a program never knows
    where: there it is left alone (None)."""
    if WAYLAND:
        return None
    before = wait_for(f'the window "{title}" on the screen', lambda: window_place(title))
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["xdotool", "windowmove", found[0], str(x), str(y)], check=True)
    return wait_for(f'the window "{title}" moved from {before}',
                    lambda: (lambda now: now if now and now != before else None)(window_place(title)))


# The screen --------------------------------------------------------------------

class Screen:
    """The display's picture: on X11 the file Xvfb keeps it in (-fbdir), on
    Wayland what grim takes from the compositor."""

    def __init__(self, path, program):
        self.path = path
        self.program = program

    def red_pixels(self, accessible, caption):
        """How many pixels inside the control are clearly red; the caption is
        its window's."""
        if WAYLAND:
            x, y, width, height = self.wayland_extents(accessible, caption)
            pixel, data = self.grim()
        else:
            x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pixel, data = self.xvfb()
        red = 0
        # Inside the frame only: the window around the field is red too.
        for row in range(y + 4, y + height - 4):
            for column in range(x + 4, x + width - 4):
                r, g, b = pixel(data, column, row)
                if r > 200 and g < 90 and b < 90:
                    red += 1
        return red

    def xvfb(self):
        with open(self.path, "rb") as file:
            data = file.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, bits_per_pixel, bytes_per_line, colours = fields[0], fields[11], fields[12], fields[19]
        if bits_per_pixel != 32:
            raise Failure(f"the screen file has {bits_per_pixel} bits per pixel, not 32")
        start = header_size + colours * 12

        def pixel(data, column, row):
            at = start + row * bytes_per_line + column * 4
            b, g, r = data[at: at + 3]
            return r, g, b
        return pixel, data

    def grim(self):
        data = subprocess.run(["grim", "-t", "ppm", "-"], check=True, capture_output=True).stdout
        # "P6", width, height, the largest value, one blank, then RGB rows.
        fields = data.split(maxsplit=4)
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"grim gave no 8-bit PPM picture: {data[:20]!r}")
        width = int(fields[1])
        start = len(data) - width * int(fields[2]) * 3

        def pixel(data, column, row):
            at = start + (row * width + column) * 3
            return tuple(data[at: at + 3])
        return pixel, data

    def wayland_extents(self, accessible, caption):
        """A Wayland program does not know where its window is: the control's
        place in its window, moved by where the compositor shows that window."""
        x, y, width, height = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        # A reader knows the window by what it is, sway by its caption.
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "--raw"], check=True,
                                         capture_output=True, text=True).stdout)
        views = []

        def walk(node):
            if node.get("pid") == self.program.process.pid and node.get("name") == caption:
                views.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        if len(views) != 1:
            # Not final: while a dialog opens over it, the compositor's tree
            # can be a moment behind; a wait_for looks again.
            raise LookupError(f'sway shows {len(views)} windows "{caption}" of the program')
        place, inside = views[0]["rect"], views[0]["window_rect"]
        return place["x"] + inside["x"] + x, place["y"] + inside["y"] + y, width, height


# The visit ------------------------------------------------------------------------

EXPECTED_FILE = ("Electronic Proces of Auto Service Dralewin\r\n"
                 "Author: Edmir Dralewin\r\n"
                 "\r\n\r\n\r\n"
                 "Total within benefit is 540 zlotys.\r\n"
                 "The price for Dralewin.\r\n").encode("utf-8")


def visit(program, by_keyboard, home, screen, step, orca):
    heard = orca.expect if orca else lambda *texts: None
    step("the language box")
    box = program.box("Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache")
    if by_keyboard:
        answer(box, "Return")
    else:
        act(control(box, "push button", "OK"), "Press")
    # Each window is read by what it is, not by its caption.
    start = program.window("Start – Auto Serwis Dralewin")
    heard("Start – Auto Serwis Dralewin dialog")

    step("English and a name")
    if by_keyboard:
        # The name field has the focus, and its prompt is its name.
        focus_is(program, "text", "Podaj swoje imię:")
        # Return before a flag is chosen, with no OK to press, says what to do.
        keys("Return")
        control(start, "notification", "Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache")
        if orca:
            orca.expect_once("Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache")
        focus_is(program, "text", "Podaj swoje imię:")
        type_text("Ann", control(start, "text", "Podaj swoje imię:"))
        keys("Tab")
        focus_is(program, "radio button", "English")
        keys("space")
        name = control(start, "text", "Just put down Your name:")
        wait_text(name, "Ann")
        keys("Return")
    else:
        act(control(start, "radio button", "English"), "Toggle")
        name = control(start, "text", "Just put down Your name:")
        name.queryEditableText().setTextContents("Ann")
        act(control(start, "push button", "OK"), "Press")
    main = program.window("Price list")
    program.gone("Start – Auto Serwis Dralewin")
    labels = [c.name for c in descendants(main) if c.getRoleName() == "label"]
    if not any(label.startswith("Welcome Ann. You were logged on ") for label in labels):
        raise Failure(f"no English greeting for Ann among the labels {labels}")
    # A screen reader reads the greeting with the window as it opens.
    if not main.description.startswith("Welcome Ann. You were logged on "):
        raise Failure(f"the price list is described as {main.description!r}, not by the greeting")
    heard("Price list frame", "Welcome Ann. You were logged on ")

    step("Roof and Hood, and the total")
    for item in ("Roof", "Hood"):
        box = control(main, "check box", item)
        if by_keyboard:
            tab_to(program, "check box", item)
            keys("space")
        else:
            act(box, "Toggle")
        wait_for(f'"{item}" ticked', lambda: box.getState().contains(pyatspi.STATE_CHECKED))
        wait_text(control(main, "text", item), "300")
        if orca:  # the price, told by the box as it is ticked
            orca.expect_once("Price: 300")
    if orca:
        hear_field(program, main, orca, "Roof")
    total = control(main, "text", "Total")
    if by_keyboard:
        # The price list has no default button: Enter presses the focused one.
        tab_to(program, "push button", "Total")
        keys("Return")
    else:
        act(control(main, "push button", "Total"), "Press")
    wait_text(total, "600")
    if orca:  # told by the button as it is pressed, and read whole in the field
        orca.expect_once("Total: 600")
        hear_field(program, main, orca, "Total")
    if screen.red_pixels(total, "Form2"):
        raise Failure("the total is red before any discount")

    step("the discount for Dralewin")
    told = len(orca.said()) if orca else 0
    # The clerk has moved the price list; it must come back there.
    place = move_window("Form2", 700, 250)
    if by_keyboard:
        tab_to(program, "push button", "Benefit")
        keys("Return")
    else:
        act(control(main, "push button", "Benefit"), "Press")
    discount = program.window("Discount")
    heard("Discount dialog")
    surname = control(discount, "text", "Put dowm Your surname:")
    if by_keyboard:
        focus_is(program, "text", "Put dowm Your surname:")
        type_text("Dralewin", surname)
        keys("Return")
    else:
        surname.queryEditableText().setTextContents("Dralewin")
        act(control(discount, "push button", "OK"), "Press")
    found = program.box("Price with the benefit for Dralewin is given in the field total...")
    if by_keyboard:
        answer(found, "Return")
    else:
        act(control(found, "push button", "OK"), "Press")
    program.gone("Discount")
    if by_keyboard:  # the keyboard is back where it was on the price list
        focus_is(program, "push button", "Benefit")
    if place:
        wait_for(lambda: f"the price list back where the clerk put it, {place} (it is at {window_place('Form2')})",
                 lambda: window_place("Form2") == place)
    wait_text(total, "540")
    wait_for("the discounted total in red", lambda: screen.red_pixels(total, "Form2") > 10)
    if total.description != "Total with the discount":
        raise Failure(f"the discounted total is described as {total.description!r}")
    # Read with the price list as it comes back: a reader does not read a
    # change in a field the keyboard is not on. Given once the box's answer
    # has been taken, which the reply to pressing OK can come before.
    wait_for(lambda: f'the price list described as "Total with the discount: 540" (it is {main.description!r})',
             lambda: main.description == "Total with the discount: 540")
    heard("Price with the benefit for Dralewin is given in the field total...",
          "Price list frame", "Total with the discount: 540")
    if orca:
        # What was told as Total was pressed is not told again as the price
        # list comes back: it is no longer the total.
        again = [said for said in orca.said()[told:] if "Total: 600" in said]
        if again:
            raise Failure(f"Orca said the total before the discount again: {again}")
        hear_field(program, main, orca, "Total")

    step("File > Print, refused, then printed")
    # Wherever the keyboard was before File > Print, it is there again after
    # the print, whatever became of it: never on the first job's box, never
    # on nothing.
    printer = Printer(home)
    printer.accepting(False)
    put_focus(program, main, by_keyboard, "push button", "Benefit")
    print_estimate(program, main, by_keyboard)
    refused = program.box("The estimate was not printed: the printer reported an error.", starting=True)
    heard("The estimate was not printed: the printer reported an error.")
    if by_keyboard:
        answer(refused, "Return")
    else:
        act(control(refused, "push button", "OK"), "Press")
    wait_for("the message box to close", lambda: no_boxes(program))
    focus_is(program, "push button", "Benefit")
    heard("Benefit push button")
    printer.accepting(True)
    put_focus(program, main, by_keyboard, "check box", "Hood")
    print_estimate(program, main, by_keyboard)
    wait_for(f"the estimate printed into {printer.output}", lambda: os.path.exists(printer.output), 60)
    focus_is(program, "check box", "Hood")
    if not no_boxes(program):
        raise Failure("a message box came with the estimate that printed")
    heard("Hood check box")

    step("File > Save to C: \\kosztorys")
    open_menu(program, main, by_keyboard, "File", "alt+f", "Save", "s")
    save = program.window("Saving the estimate")
    heard("Saving the estimate dialog")
    drive = control(save, "text", "Drive")
    path = control(save, "text", "File path")
    if by_keyboard:
        focus_is(program, "text", "Drive")
        pick_from_list(program, save, home, drive, "C:")
        # Named for what it is for, whatever it holds.
        control(save, "combo box", "Drive")
        heard("Drive editable combo box")
        keys("Tab")
        focus_is(program, "text", "File path")
        type_text("\\kosztorys", path)  # Tab selected the "\" already there
        if orca:  # back to the drive, and again to the path, to hear it
            keys("shift+Tab")
            focus_is(program, "text", "Drive")
            hear_field(program, save, orca, "File path")
        keys("Return")  # Save is the window's default button
    else:
        drive.queryEditableText().setTextContents("C:")
        path.queryEditableText().setTextContents("\\kosztorys")
        act(control(save, "push button", "Save"), "Press")
    program.gone("Saving the estimate")
    saved = os.path.join(home, "kosztorys.txt")
    wait_for(f"the file {saved}", lambda: os.path.exists(saved))
    with open(saved, "rb") as file:
        written = file.read()
    if written != EXPECTED_FILE:
        raise Failure(f"the file holds {written!r}, not {EXPECTED_FILE!r}")

    if by_keyboard:
        step("File > Quit, Yes, Yes, and Escape in the save window")
        # The price list comes back with the keyboard where it was, never on
        # the first job, where the next Space would tick it.
        tab_to(program, "push button", "Total")
        open_menu(program, main, by_keyboard, "File", "alt+f", "Quit", "q", asks=True)
        yes_to(program, "Are you sure?", by_keyboard)
        yes_to(program, "Do you want to save it?", by_keyboard)
        save = program.window("Saving the estimate")
        wait_for('the save window to take the keyboard', lambda: save.getState().contains(pyatspi.STATE_ACTIVE))
        keys("Escape")
        program.gone("Saving the estimate")
        program.window("Price list")
        focus_is(program, "push button", "Total")
        heard("Total push button")

    step("File > Quit, Yes, then No to saving")
    open_menu(program, main, by_keyboard, "File", "alt+f", "Quit", "q", asks=True)
    yes_to(program, "Are you sure?", by_keyboard)
    again = program.box("Do you want to save it?")
    if by_keyboard:
        answer(again, "Return")  # Yes
        step("saving for quitting, to C: \\oferta")
        save = program.window("Saving the estimate")
        drive = control(save, "text", "Drive")
        path = control(save, "text", "File path")
        wait_for('the save window to take the keyboard', lambda: save.getState().contains(pyatspi.STATE_ACTIVE))
        tab_to(program, "text", "Drive")
        pick_from_list(program, save, home, drive, "C:")
        keys("Tab")
        focus_is(program, "text", "File path")
        type_text("\\oferta", path)
        keys("Return")
        quoted = os.path.join(home, "oferta.txt")
        wait_for(f"the file {quoted}", lambda: os.path.exists(quoted))
    else:
        act(control(again, "push button", "No"), "Press")
    code = program.ended()
    if code != 0:
        raise Failure(f"the program ended with code {code}")


def open_menu(program, window, by_keyboard, menu, menu_keys, command, command_key, asks=False):
    if by_keyboard:
        wait_for(f'"{window.name}" to take the keyboard again',
                 lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
        keys(menu_keys)
    else:
        act(control(window, "menu item", menu), "ShowMenu")
    item = wait_for(f'"{command}" shown in the "{menu}" menu', lambda: shown_menu_item(program, command))
    if by_keyboard:
        keys(command_key)
    else:
        act(item, "Press", asks)


def shown_menu_item(program, name):
    for window in program.windows():
        for candidate in descendants(window):
            if (candidate.getRoleName() == "menu item" and candidate.name == name
                    and candidate.getState().contains(pyatspi.STATE_SHOWING)
                    and candidate.parent.getRoleName() == "popup menu"):
                return candidate
    return None


class Step:
    """Says which step is under way, so a failure names it."""

    def __init__(self):
        self.name = "starting"
        self.began = time.monotonic()

    def __call__(self, name):
        self.name = name
        print(f"  {time.monotonic() - self.began:5.1f} s  {name}", flush=True)


def main():
    path, how, home, screen_file = sys.argv[1:5]
    if how not in ("accessible", "keyboard", "heard"):
        sys.exit(f"unknown way of working: {how}")
    # Every call to the program gets 2 s, from its start on: the library
    # would otherwise wait up to 15 s for a young program, and a menu command
    # that asks a question keeps its call open until it is answered.
    Atspi.set_timeout(2000, 0)
    global screen_reader
    step = Step()
    orca = program = None
    try:
        if how == "heard":
            step("Orca starting")
            # Beside the home folder, where the saves are looked for.
            orca = screen_reader = Orca(os.path.join(os.path.dirname(home), "orca"))
        program = Program(path, home)
        visit(program, how != "accessible", home, Screen(screen_file, program), step, orca)
    except Failure as failure:
        print(f"FAILED ({how}) at {step.name}: {failure}", file=sys.stderr, flush=True)
        return 1
    except Exception:
        print(f"FAILED ({how}) at {step.name}, unexpectedly:", file=sys.stderr, flush=True)
        raise
    finally:
        if program:
            program.stop()
        if orca:
            orca.stop()
            print("Orca said:\n" + "\n".join(f"  {line}" for line in orca.said()), flush=True)
    step("done")
    print(f"the visit ({how}) went through")
    return 0


if __name__ == "__main__":
    sys.exit(main())
