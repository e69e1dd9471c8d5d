"""The window as a screen reader hears it: names and roles, the index's letters and items, message boxes."""

import unittest

from acceptancecase import AcceptanceCase, setUpModule, tearDownModule  # noqa: F401
from quellory import descendants, states


class ScreenReader(AcceptanceCase):

    def test_placeholder(self):
        window = self.start()
        self.quit()
        self.assertEnded(0)


if __name__ == "__main__":
    unittest.main()
