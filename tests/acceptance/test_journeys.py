"""Journeys through the window as a person makes them, each ending with the file and the exit status checked."""

import unittest

from acceptancecase import AcceptanceCase, setUpModule  # noqa: F401


class Journeys(AcceptanceCase):

    def test_open_read_the_index_and_exit(self):
        window = self.start()
        self.assertEqual(window.index_items(), [chr(letter) for letter in range(ord("A"), ord("Z") + 1)])
        self.assertEqual((window.caption(), window.field("Last Name"), window.field("Home city")),
                         ("Adams, Al", "Adams", "Boston"))
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)

    def test_unfold_a_letter_and_pick_a_person(self):
        window = self.start()
        window.unfold("B")
        self.assertEqual(window.index_items()[:4], ["A", "B", "Brown, Bo", "C"])
        window.pick("Brown, Bo")
        self.assertEqual((window.caption(), window.field("First Name"), window.field("Home city")),
                         ("Brown, Bo", "Bo", "Chicago"))
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)

    def test_edit_and_update(self):
        window = self.start()
        window.type_into("Home city", " Heights")
        window.press("Update")
        window.wait_for(lambda: not window.enabled("Update"), "Update to be off after the save")
        self.assertTrue(window.no_message_box())
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file()[0], ("Adams", "Al", "Boston Heights"))

    def test_pick_while_editing_asks_to_commit(self):
        window = self.start()
        window.unfold("B")
        window.unfold("C")
        window.type_into("Home city", " North")
        window.pick_asked("Clark, Cy")
        self.answer(["Commit Changes?"], "No")
        window.wait_for(lambda: window.field("Home city") == "Denver", "Clark to be shown")
        window.type_into("Home city", " South")
        window.pick_asked("Brown, Bo")
        self.answer(["Commit Changes?"], "Yes")
        window.wait_for(lambda: window.field("Home city") == "Chicago", "Brown to be shown")
        window.close()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), [("Adams", "Al", "Boston"), ("Brown", "Bo", "Chicago"),
                                                 ("Clark", "Cy", "Denver South")])

    def test_add(self):
        window = self.start()
        window.press("Add")
        window.type_into("Last Name", "Doyle")
        window.type_into("First Name", "Di")
        window.type_into("Home city", "Eton")
        window.press("Update")
        self.answer(["Commit Changes?"], "Yes")
        window.wait_for(lambda: window.caption() == "Doyle, Di", "the new person in the bar")
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people + [("Doyle", "Di", "Eton")])

    def test_delete_answered_no_then_yes(self):
        window = self.start()
        window.unfold("B")
        window.pick("Brown, Bo")
        window.press("Delete")
        self.answer(["Are you sure you want to delete this person?"], "No")
        self.assertEqual(self.people_in_file(), self.people)
        window.press("Delete")
        self.answer(["Are you sure you want to delete this person?"], "Yes")
        window.wait_for(lambda: "Brown, Bo" not in window.index_items(), "Brown to leave the index")
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), [self.people[0], self.people[2]])

    def test_another_program_writes_the_shown_person(self):
        window = self.start()
        with self.database() as other:
            other.execute("UPDATE PhoneList SET WorkCity = 'Salem' WHERE LastName = 'Adams'")
        window.type_into("Home city", " Common")
        window.press("Update")
        self.answer(["The changes could not be saved: This person was changed by another program. Your changes are still here; copy what you "
                     "need, then pick the person again."], "OK", ["OK"])
        self.assertEqual(window.field("Home city"), "Boston Common")
        window.close()
        self.answer(["Commit Changes before Closing?"], "No")
        self.assertEnded(0)
        self.assertEqual(self.people_in_file()[0], ("Adams", "Al", "Salem"))

    def test_close_with_changes_saves_on_yes(self):
        window = self.start()
        window.type_into("Home city", " Harbor")
        window.close()
        self.answer(["Commit Changes before Closing?"], "Yes")
        self.assertEnded(0)
        self.assertEqual(self.people_in_file()[0], ("Adams", "Al", "Boston Harbor"))

    def test_exit_with_changes_asks_and_no_drops_them(self):
        window = self.start()
        window.type_into("Home city", " Bay")
        window.press("Exit")
        self.answer(["Commit Changes before Closing?"], "No")
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)

    def test_close_without_changes(self):
        window = self.start()
        window.unfold("C")
        window.pick("Clark, Cy")
        window.close()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)


class Namesakes(AcceptanceCase):

    people = [("Smith", "Ann", "Paris"), ("Smith", "Ann", "Rome"), ("Taylor", "Tom", "Oslo")]

    def test_each_namesake_is_reached_from_the_index(self):
        window = self.start()
        window.unfold("S")
        self.assertEqual(window.index_items()[18:21], ["S", "Smith, Ann", "Smith, Ann"])
        window.pick("Smith, Ann", 1)
        window.wait_for(lambda: window.field("Home city") == "Rome", "the second Ann Smith")
        window.pick("Smith, Ann", 0)
        window.wait_for(lambda: window.field("Home city") == "Paris", "the first Ann Smith")
        window.desktop.key("Down")
        window.wait_for(lambda: window.field("Home city") == "Rome", "Down to the second Ann Smith")
        window.desktop.key("Down")
        window.wait_for(lambda: "selected" in window.item_states("T"), "Down past both to T")
        self.quit()
        self.assertEnded(0)
        self.assertEqual(self.people_in_file(), self.people)


if __name__ == "__main__":
    unittest.main()
