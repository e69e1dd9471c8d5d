"""A test that starts the window on a fixture file of its own and checks how the program ended."""

import atexit
import os
import re
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from desktop import Desktop
from quellory import Quellory

DB_TOOL = os.environ.get("QUELLORY_DB_TOOL", "quellory-db")
OUTPUT = os.environ.get("QUELLORY_ACCEPTANCE_OUTPUT", os.path.join(tempfile.gettempdir(), "quellory-acceptance"))

_desktop = None


def setUpModule():
    # One X server and bus for the whole run: the accessibility library stays on the bus it first found.
    global _desktop
    if _desktop is None:
        _desktop = Desktop()
        _desktop.start()
        atexit.register(_desktop.stop)


class AcceptanceCase(unittest.TestCase):
    """Each test names its people, drives the window and says how it expects the program to end."""

    people = [("Adams", "Al", "Boston"), ("Brown", "Bo", "Chicago"), ("Clark", "Cy", "Denver")]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quellory-acceptance-")
        self.path = os.path.join(self.folder, "phone.mdb")
        subprocess.run([DB_TOOL, "create", self.path], check=True, capture_output=True)
        with self.database() as db:
            db.executemany("INSERT INTO PhoneList (LastName, FirstName, WorkCity) VALUES (?, ?, ?)", self.people)
        self.window = None

    def start(self):
        self.window = Quellory(_desktop, self.path, os.path.join(self.folder, "quellory.log"))
        self.window.wait_shown()
        return self.window

    def database(self):
        return sqlite3.connect(self.path)

    def rows(self, sql, *parameters):
        with self.database() as db:
            return db.execute(sql, parameters).fetchall()

    def quit(self):
        """Exit, then Yes on its question."""
        self.window.press("Exit")
        self.answer(["Are you sure you want to quit?"], "Yes")

    def answer(self, texts, button, buttons=("Yes", "No")):
        """The box in front says these texts with these buttons; the given one is clicked."""
        box = self.window.message_box()
        self.assertEqual((box.texts, box.buttons), (list(texts), list(buttons)), box)
        self.window.answer(box, button)

    def people_in_file(self):
        return self.rows("SELECT LastName, FirstName, WorkCity FROM PhoneList ORDER BY ID")

    def assertEnded(self, status=0):
        """The program ends by itself with this status; a negative one is the signal that ended it."""
        self.assertEqual(self.window.exit_status(), status, "the program's exit status")

    def tearDown(self):
        failed = self._failed()
        try:
            if self.window and failed:
                self._keep_evidence()
            if self.window and not failed:
                self.assertIsNotNone(self.window.process.poll(), "the test left the window running")
        finally:
            if self.window:
                self.window.kill()
            if not failed:
                shutil.rmtree(self.folder, ignore_errors=True)

    def _failed(self):
        result = self._outcome.result
        if getattr(self._outcome, "expectedFailure", None):
            return True
        return not self._outcome.success or any(test is self for test, _ in result.errors + result.failures)

    def _keep_evidence(self):
        """The screen at the failing step, the program's output and its file go to the output folder."""
        name = re.sub(r"[^A-Za-z0-9_.-]", "_", self.id())
        os.makedirs(OUTPUT, exist_ok=True)
        _desktop.screenshot(os.path.join(OUTPUT, name + ".png"))
        for source, suffix in ((self.path, ".mdb"), (os.path.join(self.folder, "quellory.log"), ".log")):
            if os.path.exists(source):
                shutil.copyfile(source, os.path.join(OUTPUT, name + suffix))
