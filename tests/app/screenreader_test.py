#!/usr/bin/python3
"""Reads the running program the way a screen reader does.

Started by screenreader_test.sh inside a virtual X server and a session bus
with the accessibility bus running. Starts PROGRAM with a copy of MODEL, walks
its accessibility tree over AT-SPI (pyatspi, as Orca reads it), checks what
each window's controls are called, presses buttons and menu items through
their "Press" action (Convert, then File > Undo Convert, which gives the
model back every byte; Convert of the model made read-only, whose message
is read as an alert), and ends the program with Exit.

    screenreader_test.py PROGRAM MODEL

Exit status: 0 when everything holds, 1 on a failure (the tree read is
printed), 77 when no accessibility bus can be reached.
"""

import os
import subprocess
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as error:
    print(f"FAIL: pyatspi for /usr/bin/python3 is missing ({error}); scripts/deps installs "
          "python3-pyatspi")
    sys.exit(1)

WAIT = 20  # seconds for anything to appear or go
GLibError = GLib.GError
# libatspi's own limits, in milliseconds, for a call and for a call to a
# program that has just started.
CALL_TIMEOUT, STARTUP_TIMEOUT = 800, 15000


class Failure(Exception):
    pass


def wait_for(what, probe):
    """probe() until it gives something true; fails after WAIT seconds."""
    end = time.monotonic() + WAIT
    while True:
        try:
            found = probe()
        except GLibError:
            found = None
        if found:
            return found
        if time.monotonic() > end:
            raise Failure(f"no {what} after {WAIT} s")
        time.sleep(0.2)



def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


def role(node):
    return node.getRoleName()


def find_all(root, role_name, name=None):
    return [n for n in descendants(root)
            if role(n) == role_name and (name is None or n.name == name)]


def find(root, role_name, name):
    found = find_all(root, role_name, name)
    if not found:
        raise Failure(f'no {role_name} named "{name}"')
    return found[0]


def related(node, relation):
    """The names of the objects node has the given relation to."""
    names = []
    for r in node.getRelationSet():
        if r.getRelationType() == relation:
            names += [r.getTarget(i).name for i in range(r.getNTargets())]
    return names


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node, waits_for_reply=True):
    """The node's "Press" action. A press that opens a modal window, or ends
    the program, gets no reply until that is over: then it is sent without
    waiting for one."""
    names = actions(node)
    if "Press" not in names:
        raise Failure(f'{role(node)} "{node.name}" has no Press action (only {names})')
    if waits_for_reply:
        node.queryAction().doAction(names.index("Press"))
        return
    Atspi.set_timeout(250, 250)
    try:
        node.queryAction().doAction(names.index("Press"))
    except GLibError:
        pass  # no reply yet: the window it opened is still showing
    finally:
        Atspi.set_timeout(CALL_TIMEOUT, STARTUP_TIMEOUT)


def pressed(node):
    return node.getState().contains(pyatspi.STATE_PRESSED)


def describe(node, depth=0):
    """One line per object: what a screen reader has to say about it."""
    line = "  " * depth + f'{role(node)} "{node.name}"'
    if node.description:
        line += f' description "{node.description}"'
    for label in related(node, pyatspi.RELATION_LABELLED_BY):
        line += f' labelled by "{label}"'
    if pressed(node):
        line += " pressed"
    lines = [line]
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            lines += describe(child, depth + 1)
    return lines


def sensitive(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def counts(frame):
    """The three counts, as a screen reader reads them beside their captions."""
    read = []
    for caption in ("Rocket References", "Bomb References", "Droptank References"):
        labelled = [n.name.strip() for n in find_all(frame, "label")
                    if related(n, pyatspi.RELATION_LABELLED_BY) == [caption]]
        if len(labelled) != 1 or not labelled[0].isdigit():
            raise Failure(f'no count labelled by "{caption}" (found {labelled})')
        read.append(int(labelled[0]))
    return read


def check_undo_convert(frame, model, original):
    """Undo Convert: a menu item of File with its shortcut, dimmed until the
    model has a Convert to undo; pressed, it gives back every byte."""
    undo = find(frame, "menu item", "Undo Convert")
    items = [n.name for n in find_all(frame, "menu item")]
    at = items.index("Convert MDL")
    if items[at + 1] != "Undo Convert":
        raise Failure(f"Undo Convert does not follow Convert MDL: {items}")
    binding = undo.queryAction().getKeyBinding(actions(undo).index("Press"))
    if "z" not in binding.lower():
        raise Failure(f'Undo Convert has the key binding "{binding}", not Ctrl+Z')
    if sensitive(undo):
        raise Failure("Undo Convert can be used before a Convert")
    before = counts(frame)
    if sum(before) == 0:
        raise Failure("the model has nothing to convert")
    press(find(frame, "push button", "Convert"))
    wait_for("the counts to drop to 0 after Convert", lambda: counts(frame) == [0, 0, 0])
    wait_for("Undo Convert to be usable after Convert", lambda: sensitive(undo))
    with open(model, "rb") as f:
        if f.read() == original:
            raise Failure("Convert changed nothing")
    press(undo)
    wait_for("Undo Convert to give the counts back", lambda: counts(frame) == before)
    with open(model, "rb") as f:
        if f.read() != original:
            raise Failure("after Undo Convert the model differs from what it was")
    if sensitive(undo):
        raise Failure("Undo Convert can still be used after the undo")


def check_message(app, frame, model):
    """Convert of a model that cannot be written: an alert says why, read
    as a screen reader reads it, and OK closes it; the model stays as it was."""
    with open(model, "rb") as f:
        before = f.read()
    # Root ignores permission bits: as root the immutable flag stops writing.
    as_root = os.geteuid() == 0
    if as_root:
        subprocess.run(["chattr", "+i", model], check=True)
    else:
        os.chmod(model, 0o444)
    try:
        press(find(frame, "push button", "Convert"), waits_for_reply=False)
        alert = wait_for("an alert after Convert of a read-only model", lambda: next(
            (n for n in find_all(app, "alert", "Brennick")
             if n.getState().contains(pyatspi.STATE_SHOWING)), None))
        text = (f"Brennick could not convert {os.path.basename(model)}: it is read-only. "
                "Nothing was changed.")
        if text not in [n.name for n in find_all(alert, "label")]:
            raise Failure(f'the alert does not read "{text}"')
        press(find(alert, "push button", "OK"))
        wait_for("the alert to close after OK", lambda: not any(
            n.getState().contains(pyatspi.STATE_SHOWING) for n in find_all(app, "alert")))
    finally:
        if as_root:
            subprocess.run(["chattr", "-i", model], check=True)
        else:
            os.chmod(model, 0o644)
    with open(model, "rb") as f:
        if f.read() != before:
            raise Failure("Convert of a read-only model changed it")


def check_main_window(frame):
    # The "?" button says what it does, in the menu item's own words.
    button = find(frame, "push button", "Select MDL File")
    if find_all(frame, "push button", "?"):
        raise Failure('a push button is still called "?"')
    if "Press" not in actions(button):
        raise Failure('"Select MDL File" cannot be pressed')
    # Each count is labelled by the caption beside it.
    counts(frame)
    # The progress bar is named and reports its position.
    bar = find(frame, "progress bar", "Convert Progress")
    value = bar.queryValue()
    if (value.currentValue, value.minimumValue, value.maximumValue) != (0, 0, 100):
        raise Failure(f"the progress bar reports {value.currentValue} of "
                      f"{value.minimumValue} to {value.maximumValue}")


def check_about_window(dialog, title):
    for name in (title, "Halvane Graphics", "Visit the Halvane Graphics Website", "Contact",
                 "Close"):
        if "Press" not in actions(find(dialog, "push button", name)):
            raise Failure(f'"{name}" cannot be pressed')
    if len(find_all(dialog, "push button", "Visit the Halvane Graphics Website")) != 2:
        raise Failure("not two web-site buttons")
    for library in ("halvanegfx.dll", "halvanegfx24.dll", "halvanepng.dll", "halvanetiff.dll"):
        box = find(dialog, "text", f"{library} version")
        if related(box, pyatspi.RELATION_LABELLED_BY) != [library]:
            raise Failure(f'"{library} version" is not labelled by "{library}"')
    find(dialog, "text", "About Halvane Graphics")
    find(dialog, "text", "Copyright Notice")
    tabs = [n.name for n in find_all(dialog, "page tab")]
    if tabs != ["Program", "Halvane Graphics", "DLLs", "Copyrights"]:
        raise Failure(f"page tabs {tabs}")

    # The program button is stored pressed; pressing it once leaves it raised.
    program = find(dialog, "push button", title)
    if not pressed(program):
        raise Failure(f'"{title}" is not pressed before its first press')
    press(program)
    wait_for(f'"{title}" raised', lambda: not pressed(program))


def main():
    program = os.path.abspath(sys.argv[1])
    model = os.path.abspath(sys.argv[2])
    with open(model, "rb") as f:
        original = f.read()
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
    except Exception as error:  # pylint: disable=broad-except
        print(f"SKIP: no accessibility bus ({error})")
        return 77

    # The About window's program button shows the program's title: its file
    # name with the first letter in upper case.
    title = os.path.basename(program).split(".")[0].capitalize()
    running = subprocess.Popen([program, model])
    app = None
    try:
        app = wait_for("program on the accessibility bus", lambda: next(
            (a for a in pyatspi.Registry.getDesktop(0)
             if a is not None and a.name == os.path.basename(program)), None))
        frame = wait_for("main window", lambda: next(
            (n for n in find_all(app, "frame", "Brennick")), None))
        check_main_window(frame)
        print("main window: ok")
        check_undo_convert(frame, model, original)
        print("Convert, then Undo Convert: ok")
        check_message(app, frame, model)
        print("the message of a Convert that changed nothing: ok")

        press(find(frame, "menu item", "About"), waits_for_reply=False)
        dialog = wait_for("About window", lambda: next(
            (n for n in find_all(app, "dialog", "About ")
             if n.getState().contains(pyatspi.STATE_SHOWING)), None))
        check_about_window(dialog, title)
        press(find(dialog, "push button", "Close"))
        wait_for("About window closed", lambda: not any(
            n.getState().contains(pyatspi.STATE_SHOWING)
            for n in find_all(app, "dialog", "About ")))
        print("About window: ok")

        press(find(frame, "push button", "Exit"), waits_for_reply=False)
        code = running.wait(timeout=WAIT)
        if code != 0:
            raise Failure(f"the program ended with {code}")
        print("Exit: ok")
        return 0
    except (Failure, GLibError, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}")
        if app is not None:
            try:
                print("\n".join(describe(app)))
            except GLibError:
                pass
        return 1
    finally:
        if running.poll() is None:
            running.kill()
            running.wait()


if __name__ == "__main__":
    sys.exit(main())
