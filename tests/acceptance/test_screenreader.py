"""The window as a screen reader hears it: names and roles, the index's letters and items, message boxes."""

import re
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from acceptancecase import AcceptanceCase, setUpModule  # noqa: E402,F401
from desktop import wait_until  # noqa: E402
from quellory import descendants, states  # noqa: E402

# A name a reader would spell out: a control's object name instead of words.
OBJECT_NAME = re.compile(r"^[a-zA-Z]+[0-9]+$|^[a-z]+[A-Z]\w*$")


class ScreenReader(AcceptanceCase):

    def setUp(self):
        super().setUp()
        self.heard = []
        self._listener = Atspi.EventListener.new(self._hear)
        for kind in ("window:activate", "object:state-changed:showing", "object:state-changed:focused"):
            self._listener.register(kind)

    def tearDown(self):
        self._listener.deregister("window:activate")
        self._listener.deregister("object:state-changed:showing")
        self._listener.deregister("object:state-changed:focused")
        super().tearDown()

    def _hear(self, event):
        try:
            self.heard.append((event.type, event.detail1, event.source.get_role_name(), event.source.get_name()))
        except GLib.GError:
            self.heard.append((event.type, event.detail1, None, None))

    def wait_heard(self, wanted, what):
        def heard():
            while GLib.MainContext.default().iteration(False):
                pass
            return wanted in self.heard
        return wait_until(heard, 5, what)

    def test_every_control_has_a_name_and_a_role(self):
        window = self.start()
        for page in ("Home page", "Work page", "Notes page"):
            window.click(window.control(page, "label"))
            window.wait_for(lambda: ("showing" in states(window.control("Notes", "text"))) == (page == "Notes page"),
                            f"the {page}")
            for node in descendants(window.window):
                if "showing" not in states(node) or node.get_parent().get_role_name() == "text":
                    continue  # a text field's own scroll area is read as part of the field
                with self.subTest(page=page, role=node.get_role_name(), name=node.get_name()):
                    self.assertNotIn(node.get_role_name(), ("unknown", "invalid", "redundant object"))
                    self.assertTrue(node.get_name(), "a control without a name")
                    self.assertNotRegex(node.get_name(), OBJECT_NAME)
        self.quit()
        self.assertEnded(0)

    def test_letters_say_whether_they_unfold(self):
        window = self.start()
        self.assertLessEqual({"expandable", "collapsed"}, states(window.index_item("A")))
        self.assertNotIn("expanded", states(window.index_item("A")))
        self.assertNotIn("expandable", states(window.index_item("E")), "a letter nobody is filed under")
        window.unfold("A")
        self.assertLessEqual({"expandable", "expanded"}, states(window.index_item("A")))
        self.assertNotIn("collapsed", states(window.index_item("A")))
        self.assertNotIn("expandable", states(window.index_item("Adams, Al")))
        self.quit()
        self.assertEnded(0)

    def test_the_picked_persons_item_is_selected_and_focused(self):
        window = self.start()
        window.unfold("B")
        window.pick("Brown, Bo")
        self.assertLessEqual({"selected", "focused"}, states(window.index_item("Brown, Bo")))
        self.assertEqual(window.caption(), "Brown, Bo")
        self.wait_heard(("object:state-changed:focused", 1, "table cell", "Brown, Bo"), "the pick heard as a focus")
        window.close()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)

    def test_message_boxes_are_announced_with_their_text(self):
        window = self.start()
        window.press("Exit")
        box = window.message_box()
        self.assertEqual((box.node.get_role_name(), box.title, box.texts),
                         ("alert", "Zandrel V2.0", ["Are you sure you want to quit?"]))
        self.wait_heard(("window:activate", 0, "alert", "Zandrel V2.0"), "the box announced")
        self.assertIn("focused", states(window.control("Yes", "push button", within=box.node)))
        window.answer(box, "No")
        window.press("Exit")
        self.answer(["Are you sure you want to quit?"], "Yes")
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)

    def test_long_notes_reach_a_reader_a_piece_at_a_time(self):
        notes = "\n".join(f"line {number:07d} of the notes" for number in range(1, 160_001))
        with self.database() as db:
            db.execute("UPDATE PhoneList SET Notes = ? WHERE LastName = 'Adams'", (notes,))
        told = []
        listener = Atspi.EventListener.new(lambda event: told.append(max(event.detail2, len(event.any_data or ""))))
        kinds = ("object:text-changed:insert", "object:text-changed:delete")
        for kind in kinds:
            listener.register(kind)

        def characters_reach(field, count):
            while GLib.MainContext.default().iteration(False):
                pass
            field.clear_cache()
            return Atspi.Text.get_character_count(field) == count
        try:
            window = self.start()
            window.click(window.control("Notes page", "label"))
            field = window.control("Notes", "text")
            window.wait_for(lambda: characters_reach(field, len(notes)), "every line of the notes in the field", 60)
            self.assertEqual(Atspi.Text.get_text(field, len(notes) - 12, len(notes)), notes[-12:])
            # The next person has no notes: the long ones go out of the field again.
            window.press("Next record")
            window.wait_for(lambda: characters_reach(field, 0), "the next person's empty notes", 30)
        finally:
            for kind in kinds:
                listener.deregister(kind)
        self.assertTrue(told, "no text change heard")
        self.assertLess(max(told), 200_000, "characters in one message to the reader")
        self.quit()
        self.assertEnded(0)


if __name__ == "__main__":
    unittest.main()
