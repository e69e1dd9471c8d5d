"""The real quellory, started on a file and read back through the accessibility bus."""

import os
import subprocess

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop import wait_until  # noqa: E402

PROGRAM = os.environ.get("QUELLORY_PROGRAM", "quellory")


def states(node):
    node.clear_cache()
    return {state.value_nick for state in node.get_state_set().get_states()}


def text_of(node):
    node.clear_cache()
    if "Text" not in node.get_interfaces():
        return node.get_name()
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


class MessageBox:
    """A box in front of the window as the bus gives it: its title, texts and buttons."""

    def __init__(self, node, title, texts, buttons):
        self.node = node
        self.title = title
        self.texts = texts
        self.buttons = buttons

    def __repr__(self):
        return f"MessageBox({self.title!r}, {self.texts!r}, {self.buttons!r})"


class Quellory:
    """One run of the window on a file; every test ends it and checks how it ended."""

    def __init__(self, desktop, path, log_path):
        self.desktop = desktop
        self.path = path
        self._log = open(log_path, "ab")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="")
        self.process = subprocess.Popen([PROGRAM, "--file", path], env=environment, stdout=self._log,
                                        stderr=self._log)

    def wait_shown(self):
        desktop = self.desktop
        self.application = wait_until(self._find_application, 10, "quellory on the accessibility bus")
        self.window = wait_until(lambda: self._top_level("Quellory V2.0"), 10, "the window")
        self.x_window = wait_until(lambda: desktop.top_window(self.process.pid), 10, "the window mapped")
        # There is no window manager to give the new window the focus, so the test does what one would.
        desktop.focus(self.x_window)
        wait_until(lambda: "active" in states(self.window), 5, "the window to be active")

    def _find_application(self):
        root = Atspi.get_desktop(0)
        root.clear_cache()
        for i in range(root.get_child_count()):
            application = root.get_child_at_index(i)
            if application and application.get_process_id() == self.process.pid and application.get_child_count():
                application.set_cache_mask(Atspi.Cache.NONE)
                return application
        return None

    def _top_level(self, name):
        self.application.clear_cache()
        for i in range(self.application.get_child_count()):
            node = self.application.get_child_at_index(i)
            if node and node.get_name() == name:
                return node
        return None

    # Finding controls.

    def control(self, name, role=None, within=None):
        """The one control of this name (and role name) in the window, waiting for it to appear."""
        def find():
            found = [node for node in descendants(within or self.window)
                     if node.get_name() == name and (role is None or node.get_role_name() == role)]
            return found[0] if len(found) == 1 else None
        return wait_until(find, 5, f"one control named {name!r}")

    def index_items(self):
        """The names of the index's visible rows, top to bottom."""
        tree = self.control("Name index", "tree")
        tree.clear_cache()
        return [tree.get_child_at_index(i).get_name() for i in range(tree.get_child_count())]

    def index_item(self, name, occurrence=0):
        """The index's visible row of this name (the second of two namesakes is occurrence 1)."""
        tree = self.control("Name index", "tree")

        def find():
            tree.clear_cache()
            rows = [tree.get_child_at_index(i) for i in range(tree.get_child_count())]
            rows = [row for row in rows if row and row.get_name() == name]
            return rows[occurrence] if len(rows) > occurrence else None
        return wait_until(find, 5, f"the index item {name!r}")

    def item_states(self, name, occurrence=0):
        return states(self.index_item(name, occurrence))

    def field(self, name):
        return text_of(self.control(name, "text"))

    def caption(self):
        bar = self.control("Record navigator")
        bar.clear_cache()
        return bar.get_child_at_index(0).get_name()

    def enabled(self, name):
        return "enabled" in states(self.control(name))

    def wait_for(self, condition, what, timeout=5):
        return wait_until(condition, timeout, what)

    # Acting as a user: real clicks and keys at the places the bus reports.

    def click(self, node, double=False):
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        self.desktop.click(extents.x + extents.width // 2, extents.y + extents.height // 2, double)

    def press(self, button_name):
        self.click(self.control(button_name, "push button"))

    def type_into(self, field_name, text):
        field = self.control(field_name, "text")
        self.click(field)
        wait_until(lambda: "focused" in states(field), 5, f"the focus in {field_name!r}")
        self.desktop.key("End")
        self.desktop.type(text)

    def scroll_to(self, name, occurrence=0):
        """Turns the wheel over the index until the item is in sight, and returns it."""
        tree = self.control("Name index", "tree")
        extents = tree.get_extents(Atspi.CoordType.SCREEN)
        centre = (extents.x + extents.width // 2, extents.y + extents.height // 2)

        def in_sight():
            item = self.index_item(name, occurrence)
            place = item.get_extents(Atspi.CoordType.SCREEN)
            if extents.y <= place.y and place.y + place.height <= extents.y + extents.height:
                return item
            self.desktop.wheel(*centre, down=place.y > extents.y)
            return None
        return wait_until(in_sight, 5, f"{name!r} in sight")

    def pick(self, name, occurrence=0):
        """Clicks an index item and waits until it is the selected one."""
        self.click(self.scroll_to(name, occurrence))
        wait_until(lambda: "selected" in states(self.index_item(name, occurrence)), 5, f"{name!r} selected")

    def pick_asked(self, name):
        """Clicks an index item while a change is pending; the question it raises is for the caller."""
        self.click(self.scroll_to(name))

    def unfold(self, letter):
        self.pick(letter)
        self.desktop.key("Right")
        wait_until(lambda: "expanded" in states(self.index_item(letter)), 5, f"{letter!r} unfolded")

    # Message boxes.

    def message_box(self, timeout=5):
        """Waits for a box in front of the window and returns (box, its text, its buttons' names)."""
        def find():
            self.application.clear_cache()
            for i in range(self.application.get_child_count()):
                node = self.application.get_child_at_index(i)
                if node and node.get_role_name() in ("alert", "dialog") and "showing" in states(node):
                    return node
            return None
        box = wait_until(find, timeout, "a message box")
        labels = [text_of(node) for node in descendants(box) if node.get_role_name() == "label"]
        buttons = [node.get_name() for node in descendants(box) if node.get_role_name() == "push button"]
        return MessageBox(box, box.get_name(), [label for label in labels if label], buttons)

    def answer(self, box, button_name):
        self.click(self.control(button_name, "push button", within=box.node))
        wait_until(lambda: self._gone(box.node), 5, "the message box to close")

    def no_message_box(self):
        self.application.clear_cache()
        return not any(self.application.get_child_at_index(i).get_role_name() in ("alert", "dialog")
                       for i in range(self.application.get_child_count()))

    @staticmethod
    def _gone(node):
        try:
            return "showing" not in states(node)
        except GLib.GError:
            return True

    # The end.

    def close(self):
        """Asks the window to close, as its close button does."""
        self.desktop.close_window(self.x_window)

    def exit_status(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._log.close()
