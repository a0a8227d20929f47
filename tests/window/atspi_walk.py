"""What a screen reader finds in a running program, read through AT-SPI as Orca reads it: the
application named by the first argument, its windows, and every control that takes the focus with
its role, name and whether it is one line or many, as one JSON object on standard output. Waits up
to 30 seconds for the program to appear on the accessibility bus."""

import json
import sys
import time

import pyatspi


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def main():
    app = find_application(sys.argv[1], 30)
    if app is None:
        print(json.dumps({"error": "the program did not appear on the accessibility bus"}))
        return
    found = {"application": app.name, "windows": [], "controls": []}

    def walk(node, depth):
        if node is None or depth > 60:
            return
        role = node.getRoleName()
        states = node.getState()
        if depth == 1:
            found["windows"].append({"role": role, "name": node.name})
        if states.contains(pyatspi.STATE_FOCUSABLE) and depth > 1:
            found["controls"].append({"role": role, "name": node.name,
                                      "multiLine": states.contains(pyatspi.STATE_MULTI_LINE)})
        # A grid's cells and a list's entries are the view's to say.
        if role in ("table", "list", "tree table", "tree", "combo box", "page tab"):
            return
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    walk(app, 0)
    print(json.dumps(found, ensure_ascii=False))


main()
