"""The window as a screen reader reads it over AT-SPI.

Run by accessibility_atspi.sh inside a private D-Bus session on a virtual
display: starts the program on the example proposal, then checks through
pyatspi the names of the fields and that Tab reaches them, the grid as a
table of its visible columns, a group row, a score cell, the footer's
totals, and the keys around the grid (Ctrl+Tab, Shift+F10).

    atspi_check.py <ofertis> <exemplo.Ofertis>
"""

import os
import re
import subprocess
import sys
import time

import pyatspi

FIELDS = ["Entidade", "Nº Licitação", "Exercício", "Modalidade",
          "CNPJ do fornecedor", "Nome do Fornecedor"]
GRID = "Questões da avaliação técnica"
COLUMNS = ["Questão", "Pontuação máxima", "Pontuação fornecedor"]
failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)


def wait_for(probe, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    return None


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and "ofertis" in app.name.lower():
            return app
    return None


def walk(node, into_tables=False):
    """Every descendant, not entering tables unless asked."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if into_tables or child.getRole() != pyatspi.ROLE_TABLE:
            yield from walk(child, into_tables)


def states(node):
    return node.getState()


def focused(app):
    """The innermost focused object (a container with a focus proxy reads as focused too)."""
    found = None
    for node in walk(app):
        if states(node).contains(pyatspi.STATE_FOCUSED):
            found = node
    return found


def pump(seconds):
    """Delivers the events that came in over the bus."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.05)


def key(keys):
    subprocess.run(["xdotool", "key", keys], check=True)
    time.sleep(0.4)


def main():
    ofertis, example = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               ASAN_OPTIONS="detect_leaks=0")
    env.pop("QT_QPA_PLATFORM", None)
    log = open(os.path.join(os.path.dirname(example), "ofertis.log"), "w")
    program = subprocess.Popen([ofertis, example], env=env, stdout=log, stderr=log)
    try:
        run()
    finally:
        program.terminate()
        program.wait(timeout=30)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


def run():
    app = wait_for(find_app)
    check(app is not None, "the program is on the AT-SPI bus")
    if app is None:
        return
    frame = wait_for(lambda: next((n for n in walk(app) if n.getRole() == pyatspi.ROLE_FRAME
                                   and n.name.startswith("Ofertis - ")), None))
    check(frame is not None, "the window shows the example proposal")
    if frame is None:
        return
    # No window manager: the window gets the keyboard focus from xdotool.
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Ofertis - ",
                    "windowfocus", "--sync"], check=True)
    time.sleep(1)

    # Every text field named after its label, enabled and focusable.
    texts = {n.name: n for n in walk(app) if n.getRole() == pyatspi.ROLE_TEXT}
    for name in FIELDS:
        node = texts.get(name)
        check(node is not None, "a text field named %r" % name)
        if node is not None:
            s = states(node)
            check(s.contains(pyatspi.STATE_FOCUSABLE) and s.contains(pyatspi.STATE_ENABLED),
                  "%r is enabled and focusable" % name)
    check("" not in texts, "no text field without a name")
    labelled = [n for n in texts.values()
                if any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                       for r in n.getRelationSet())]
    check(len(labelled) >= 5, "the labelled fields have the labelled-by relation (%d)"
          % len(labelled))

    # Tab reaches every field; Ctrl+Tab leaves the grid, where Tab moves from
    # score to score.
    reached = set()
    for _ in range(16):
        node = focused(app)
        print("     focus: %s" % (node.getRoleName() + " " + repr(node.name) if node else None))
        if node is not None:
            reached.add((node.getRole(), node.name))
        key("ctrl+Tab" if node is not None and node.getRole() == pyatspi.ROLE_TABLE else "Tab")
    check((pyatspi.ROLE_TABLE, GRID) in reached, "Tab reaches the grid")
    for name in FIELDS:
        check((pyatspi.ROLE_TEXT, name) in reached, "Tab reaches %r" % name)

    # The grid: a table of the visible columns.
    grid = next((n for n in walk(app, True) if n.getRole() == pyatspi.ROLE_TABLE), None)
    check(grid is not None and grid.name == GRID, "the grid is a table named %r" % GRID)
    if grid is None:
        return
    table = grid.queryTable()
    check(table.nColumns == len(COLUMNS), "the table has %d columns (%d)"
          % (len(COLUMNS), table.nColumns))
    headers = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    check(headers == COLUMNS, "column headers %r" % headers)

    group = table.getAccessibleAt(0, 0)
    print("     group row: %r" % group.name)
    check(re.fullmatch(r"Fator 1\) .+, máxima \d+, fornecedor \d+", group.name) is not None,
          "the first group row reads as 'Fator 1) …, máxima N, fornecedor N'")
    check(states(group).contains(pyatspi.STATE_EXPANDED), "the first group is expanded")
    question = table.getAccessibleAt(1, 0)
    score = table.getAccessibleAt(1, 2)
    print("     question: %r, score: %r, description: %r"
          % (question.name, score.name, score.description))
    check(question.name != "" and not question.name.startswith("Fator"),
          "the row under the group is a question")
    check(states(score).contains(pyatspi.STATE_EDITABLE), "the score cell is editable")
    check(score.description.startswith("Questão: " + question.name + ", Pontuação máxima: "),
          "the score cell's description names its question and its maximum")

    # The footer's totals agree with the groups' maxima.
    maxima = 0
    for row in range(table.nRows):
        cell = table.getAccessibleAt(row, 0)
        if cell is not None and states(cell).contains(pyatspi.STATE_EXPANDABLE):
            found = re.search(r", máxima (\d+)", cell.name)
            maxima += int(found.group(1)) if found else 0
    footer = next((n for n in walk(app) if n.name.startswith("Pontuação fornecedor: ")), None)
    check(footer is not None, "the footer reads as text")
    if footer is not None:
        print("     footer: %r" % footer.name)
        check(re.fullmatch(r"Pontuação fornecedor: \d+, Pontuação máxima total: %d" % maxima,
                           footer.name) is not None,
              "the footer's maximum total is the sum of the groups' maxima (%d)" % maxima)

    # Into the grid by Tab: a score typed there is announced, with its
    # group's and the footer's new sums; Ctrl+Tab then leaves the grid.
    events = []
    listener = lambda event: events.append((event.type, event.source.name if event.source
                                            else None))
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name",
                                           "object:state-changed:focused")
    for _ in range(20):
        node = focused(app)
        if node is not None and node.getRole() == pyatspi.ROLE_TABLE:
            break
        key("Tab")
    check(focused(app) is not None and focused(app).getRole() == pyatspi.ROLE_TABLE,
          "Tab reaches the grid")
    key("Down")
    key("7")
    key("Return")
    pump(3)
    names = [name for kind, name in events if kind.startswith("object:property-change")]
    focus = [name for kind, name in events if kind.startswith("object:state-changed:focused")]
    print("     name changes: %r" % names)
    print("     focus changes: %r" % focus[-4:])
    check("7" in names, "the new score is announced")
    check(any(n and re.fullmatch(r"Fator 1\) .+, fornecedor 7", n) for n in names),
          "the group's new sum is announced")
    check(any(n and n.startswith("Pontuação fornecedor: 7,") for n in names),
          "the footer's new total is announced")
    check(any(n and re.fullmatch(r"\d+", n) for n in focus),
          "moving in the grid focuses a score cell")

    # Home goes to the first group's row, Left collapses it, Right expands
    # it; each change announces the row again, in its new state.
    rows = table.nRows
    key("Home")
    pump(1)
    events.clear()
    key("Left")
    pump(1)
    collapsed = table.nRows
    folded = not states(table.getAccessibleAt(0, 0)).contains(pyatspi.STATE_EXPANDED)
    key("Right")
    pump(1)
    again = [name for kind, name in events
             if kind.startswith("object:property-change") and name.startswith("Fator 1) ")]
    print("     rows %d, collapsed %d, expanded %d; the group announced %d times"
          % (rows, collapsed, table.nRows, len(again)))
    check(collapsed < rows and folded and table.nRows == rows,
          "Left and Right collapse and expand the group")
    check(len(again) >= 2, "collapsing and expanding the group are announced")
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-name",
                                             "object:state-changed:focused")
    key("ctrl+Tab")
    after = focused(app)
    check(after is not None and after.getRole() != pyatspi.ROLE_TABLE,
          "Ctrl+Tab leaves the grid (focus on %r)" % (after.name if after else None))

    # Shift+F10 on the grid opens its pop-up menu. Qt leaves pop-ups out of
    # the application's children: the menu is found as a screen reader finds
    # it, by the event that it is showing.
    key("shift+Tab")
    node = focused(app)
    check(node is not None and node.getRole() == pyatspi.ROLE_TABLE,
          "Shift+Tab goes back to the grid")
    shown = []
    popup_listener = lambda event: shown.append(event.source) if (
        event.detail1 == 1 and event.source is not None
        and event.source.getRole() == pyatspi.ROLE_POPUP_MENU) else None
    pyatspi.Registry.registerEventListener(popup_listener, "object:state-changed:showing")
    key("shift+F10")
    pump(2)
    pyatspi.Registry.deregisterEventListener(popup_listener, "object:state-changed:showing")
    items = [c.name for menu in shown for c in walk(menu)
             if c.getRole() == pyatspi.ROLE_MENU_ITEM]
    print("     pop-up menu items: %r" % items)
    check("Zerar todas respostas do fornecedor" in items,
          "Shift+F10 opens the grid's pop-up menu")
    key("Escape")

if __name__ == "__main__":
    sys.exit(main())
