"""A private X server and accessibility bus for the tests, and real input and pictures through that server."""

import os
import struct
import subprocess
import time
import zlib

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

SCREEN_SIZE = (1280, 1024)


def wait_until(condition, timeout=5.0, what="the window"):
    """Polls condition until it returns something true, at most timeout seconds; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.02)


class Desktop:
    """Xvfb on a display it picks itself, and the AT-SPI bus on the D-Bus session this process runs in."""

    def __init__(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise RuntimeError("run the acceptance tests inside dbus-run-session")
        self._xvfb = None
        self._bus = None
        self.x = None

    def start(self):
        read_end, write_end = os.pipe()
        width, height = SCREEN_SIZE
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it named its display")
                number += chunk
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        self.x = display.Display()
        self._bus = subprocess.Popen([self._bus_launcher(), "--launch-immediately"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._bus_is_up, 10, "the accessibility bus")

    def stop(self):
        if self.x:
            self.x.close()
        for process in (self._bus, self._xvfb):
            if process and process.poll() is None:
                process.terminate()
                process.wait(5)

    @staticmethod
    def _bus_launcher():
        for folder in ("/usr/libexec", "/usr/lib/at-spi2-core"):
            path = os.path.join(folder, "at-spi-bus-launcher")
            if os.access(path, os.X_OK):
                return path
        raise RuntimeError("at-spi-bus-launcher not found: install at-spi2-core")

    @staticmethod
    def _bus_is_up():
        answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress"], capture_output=True)
        return answer.returncode == 0

    # Input through the XTEST extension, as a keyboard and a mouse give it.

    def click(self, x, y, double=False):
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        for _ in range(2 if double else 1):
            xtest.fake_input(self.x, X.ButtonPress, 1)
            xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.sync()

    def wheel(self, x, y, down=True):
        """One notch of the mouse wheel over x, y."""
        button = 5 if down else 4
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.x, X.ButtonPress, button)
        xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()

    def key(self, *names):
        """Presses the keys named (keysym names: "Return", "Alt_L", "e") together, in order, and lets them go."""
        codes = [self._keycode(XK.string_to_keysym(name)) for name in names]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()

    def type(self, text):
        shift = self._keycode(XK.XK_Shift_L)
        for character in text:
            keysym = XK.string_to_keysym(character) or XK.string_to_keysym(_KEYSYM_NAMES[character])
            code = self._keycode(keysym)
            shifted = self.x.keycode_to_keysym(code, 0) != keysym
            if shifted:
                xtest.fake_input(self.x, X.KeyPress, shift)
            xtest.fake_input(self.x, X.KeyPress, code)
            xtest.fake_input(self.x, X.KeyRelease, code)
            if shifted:
                xtest.fake_input(self.x, X.KeyRelease, shift)
        self.x.sync()

    def _keycode(self, keysym):
        code = self.x.keysym_to_keycode(keysym)
        if not code:
            raise ValueError(f"no key gives keysym {keysym:#x} on this server")
        return code

    def close_window(self, window_id):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
        window = self.x.create_resource_object("window", window_id)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.sync()

    def focus(self, window_id):
        self.x.create_resource_object("window", window_id).set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()

    def top_window(self, pid):
        """The mapped top-level X window of the process pid, or None."""
        pid_atom = self.x.intern_atom("_NET_WM_PID")
        for window in self.x.screen().root.query_tree().children:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            owner = window.get_full_property(pid_atom, X.AnyPropertyType)
            if owner and owner.value[0] == pid:
                return window.id
        return None

    def screenshot(self, path):
        """Writes the whole screen to path as a PNG."""
        width, height = SCREEN_SIZE
        image = self.x.screen().root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        pixels = image.data
        rows = b"".join(b"\x00" + bytes(_bgrx_to_rgb(pixels[y * width * 4:(y + 1) * width * 4]))
                        for y in range(height))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(_png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            out.write(_png_chunk(b"IDAT", zlib.compress(rows, 6)))
            out.write(_png_chunk(b"IEND", b""))


_KEYSYM_NAMES = {" ": "space", ",": "comma", ".": "period", "-": "minus", "'": "apostrophe", ":": "colon",
                 "\n": "Return", "@": "at", "/": "slash"}


def _bgrx_to_rgb(row):
    rgb = bytearray(len(row) // 4 * 3)
    rgb[0::3] = row[2::4]
    rgb[1::3] = row[1::4]
    rgb[2::3] = row[0::4]
    return rgb


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
