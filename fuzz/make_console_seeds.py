#!/usr/bin/env python3
"""Writes the seeds of the console's fuzz targets (decoder, editor, painter, screen) into
fuzz/seeds/. Each seed is a named case in the input format that tests/support/ConsoleFuzzChecks.h
describes; run this again after changing a format or a case. The key decoder's seeds name
terminal keys by their bytes, looked up in the table of tests/support/KeyDecoderFuzzCheck.cpp."""

import ast
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
SEEDS = ROOT / "fuzz" / "seeds"


def write(target, name, data):
    directory = SEEDS / target
    directory.mkdir(parents=True, exist_ok=True)
    (directory / name).write_bytes(bytes(data))


# The key decoder: a setup byte (key strings in bits 0-1, timing seed above), then pieces.

def terminal_keys():
    source = (ROOT / "tests" / "support" / "KeyDecoderFuzzCheck.cpp").read_text()
    table = source[source.index("constexpr TerminalKey TerminalKeys[]"):]
    table = table[: table.index("\n};")]
    keys = []
    for line in table.splitlines():
        match = re.match(r"\s*key\(((?:\"[^\"]*\"\s*)+)sv,", line)
        if match:
            literals = re.findall(r'"[^"]*"', match.group(1))
            keys.append(b"".join(ast.literal_eval("b" + text) for text in literals))
    return keys


KEYS = terminal_keys()
NONE, XTERM, LINUX, RXVT = range(4)


def key(data):
    return [KEYS.index(data)]


def keys(*items):
    return [index for data in items for index in key(data)]


def raw(data):
    pieces = []
    for start in range(0, len(data), 48):
        chunk = data[start : start + 48]
        pieces += [0xBF + len(chunk)] + list(chunk)
    return pieces


SILENCE = [0xF0]


def decoder_seeds():
    for strings, label in ((NONE, "none"), (XTERM, "xterm"), (LINUX, "linux"), (RXVT, "rxvt")):
        write("decoder", f"every-key-{label}", [strings] + list(range(len(KEYS))))
        # The same keys with bytes up to just under the delay apart.
        write("decoder", f"every-key-slowly-{label}", [strings | 0xA8] + list(range(len(KEYS))))
    write("decoder", "lone-esc-then-keys",
          [XTERM] + keys(b"\x1b", b"a", b"\x1b", b"\x1b[A", b"\x1b", b"\x1b"))
    write("decoder", "esc-prefixes-cut-off",
          [NONE] + keys(b"\x1bO", b"\x1b[", b"\x1b[1;5", b"\x1b\x1b", b"\x1b\xc3", b"\xc3",
                        b"\xe2\x96"))
    write("decoder", "alt-keys", [XTERM] + keys(b"\x1ba", b"\x1bz", b"\x1bQ", b"\x1b1", b"\x1b0",
                                                b"\x1b-", b"\x1b=", b"\x1b ", b"\x1b\r",
                                                b"\x1b\x7f", b"\x1b\x1b[A"))
    write("decoder", "control-bytes", [RXVT] + keys(*[bytes([b]) for b in range(0x20)
                                                      if bytes([b]) in KEYS]) + key(b"\x7f"))
    write("decoder", "answers-among-keys",
          [XTERM] + keys(b"a", b"\x1b[12;40R", b"Z", b"\x1b[?1;2c", b"\x1b[200~", b"0"))
    write("decoder", "paste-of-text",
          [LINUX] + keys(*[b"a", b"Z", b" ", b"0", b"\xc3\xa9", b"\xe2\x94\x80"] * 40))
    write("decoder", "utf8-edges", [NONE] + keys(b"\xc3\x87", b"\xe2\x96\xa0", b"\xc2\xa0",
                                                  b"\xc2\xb2", b"\xce\xb1", b"\xe2\x89\xa1",
                                                  b"\xe2\x98\xba", b"\xe2\x99\xaa",
                                                  b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\x80",
                                                  b"\xff", b"\xe2\x8c\x82"))
    write("decoder", "raw-long-sequence", [XTERM] + raw(b"\x1b[" + b"1;" * 60 + b"5~") + SILENCE
          + key(b"\x1b[A"))
    write("decoder", "raw-broken-sequences",
          [NONE] + raw(b"\x1b[1;5\x01\x1bO\x7f\x1b[[\x1b[[\x02\x1b\x1b\x1b") + SILENCE
          + keys(b"\x1b[D", b"a"))
    write("decoder", "raw-bad-utf8",
          [LINUX] + raw(b"\xc0\x80\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xf8\xc3") + SILENCE
          + key(b"\xc3\xa9"))
    write("decoder", "raw-stuck-key", [XTERM] + raw(b"\x1b[C" * 40) + SILENCE + key(b"\x1b"))
    write("decoder", "silences", [XTERM] + [0xFF] + key(b"a") + [0xF5] + key(b"\x1b") + [0xFF]
          + key(b"\x1b[1;5D"))


# The line editor: setup, start row, start column, then keys.

EDIT = {code: index for index, code in enumerate(
    [0x1D, 0x1C, 0x0B, 0x0E, 0x02, 0x06, 0x08, 0x7F, 0x09, 0x12, 0x14, 0x15, 0x05, 0x0A, 0x07,
     0x0C, 0x1A, 0x1E, 0x1F, 0x10, 0xFF, 0x0D, 0x03])}
LEFT, RIGHT, HOME, END, WORD_LEFT, WORD_RIGHT, BACKSPACE, DEL, TAB, INS, CTRL_T, ESC, CTRL_E, \
    LINE_FEED, CTRL_G, CTRL_HOME, CTRL_PGDN, UP, DOWN, CHAR_FE, CHAR_FF, ENTER, BREAK = (
        [0x80 + EDIT[code]] for code in EDIT)
REFUSED = [0xB0]
PAUSE = [0xC0]


def editor_setup(columns=80, labels=False, input_redirected=False, output_redirected=False,
                 rows=25, row=5, column=58):
    setup = (columns == 40) | labels << 1 | input_redirected << 2 | output_redirected << 3
    setup |= {25: 0, 43: 2, 50: 3}[rows] << 4
    return [setup, row - 1, column - 1]


def typed(text):
    out = []
    for c in text.encode("latin-1"):
        out += [c - 0x20] if 0x20 <= c < 0x80 else [0x60, c]
    return out


def run_of(byte, count):
    out = []
    while count >= 4:
        n = min(count // 4, 16)
        out += [0x70 | (n - 1), byte]
        count -= n * 4
    return out + typed(chr(byte) * count)


def function(code):
    return [0xA0, code]


def lefts(count):
    return [0xE0 | (count - 1)]


def rights(count):
    return [0xF0 | (count - 1)]


def editor_seeds():
    write("editor", "type-edit-enter",
          editor_setup() + typed("abc def") + PAUSE + HOME + WORD_RIGHT + INS + typed("XY") + PAUSE
          + END + BACKSPACE + WORD_LEFT + DEL + TAB + CTRL_E + ENTER + typed("next") + ENTER)
    write("editor", "limit-255-typed-ahead",
          editor_setup() + run_of(ord("x"), 300) + PAUSE + typed("y") + PAUSE + ENTER)
    write("editor", "limit-250-then-group-of-8",
          editor_setup(columns=40, row=3, column=10) + run_of(ord("a"), 250) + PAUSE + END
          + typed("bcdefghi") + PAUSE + RIGHT + PAUSE + TAB + ENTER)
    write("editor", "limit-redirected-input",
          editor_setup(input_redirected=True) + run_of(ord("r"), 270) + END + run_of(ord("s"), 8)
          + ENTER)
    write("editor", "limit-insert-and-tab",
          editor_setup(row=24, column=1) + run_of(ord("i"), 250) + PAUSE + HOME + INS + TAB
          + typed("abcdef") + PAUSE + DEL + INS + TAB + ENTER)
    write("editor", "right-edge-pending-start",
          editor_setup(row=10, column=81) + typed("wrap") + PAUSE + HOME + LEFT + END + ENTER)
    write("editor", "right-edge-40-columns",
          editor_setup(columns=40, row=7, column=38) + typed("abcdef") + PAUSE + lefts(5)
          + rights(8) + PAUSE + BACKSPACE + BACKSPACE + ESC + typed("q") + ENTER)
    write("editor", "bottom-row-scrolls",
          editor_setup(row=24, column=70) + run_of(ord("b"), 40) + PAUSE + HOME + END
          + run_of(ord("c"), 100) + PAUSE + ENTER + typed("again") + ENTER)
    write("editor", "bottom-row-pending-start",
          editor_setup(row=24, column=81) + typed("z") + PAUSE + ESC + ENTER)
    write("editor", "bottom-row-50-rows",
          editor_setup(rows=50, row=49, column=75) + run_of(ord("e"), 20) + PAUSE + lefts(16)
          + CTRL_E + ENTER)
    write("editor", "label-line-switching",
          editor_setup(labels=True, row=24, column=60) + typed("ab") + CTRL_T + typed("cd")
          + PAUSE + CTRL_T + CTRL_T + run_of(ord("f"), 30) + PAUSE + ENTER + CTRL_T)
    write("editor", "label-line-40-columns",
          editor_setup(columns=40, labels=True, row=24, column=35) + typed("x") + CTRL_T + ENTER)
    write("editor", "output-redirected",
          editor_setup(output_redirected=True) + typed("out") + PAUSE + REFUSED + HOME + ENTER
          + typed("second") + UP + ENTER)
    # A text that fills the bottom row with the cursor inside it, then Enter or a Break: the move
    # to its end goes to redirected standard output, so the window does not scroll.
    for name, last in (("enter", ENTER), ("break", BREAK)):
        write("editor", f"{name}-output-redirected-bottom-row-full",
              editor_setup(output_redirected=True, row=24, column=1) + run_of(ord("x"), 79)
              + PAUSE + LEFT + INS + typed("y") + PAUSE + last)
    write("editor", "both-redirected",
          editor_setup(input_redirected=True, output_redirected=True) + typed("hidden") + LEFT
          + BACKSPACE + CTRL_T + ENTER + typed("rest"))
    write("editor", "refused-and-function-keys",
          editor_setup() + typed("k") + REFUSED + function(0) + function(11) + function(12)
          + function(20) + function(44) + CTRL_G + CTRL_HOME + CTRL_PGDN + UP + DOWN + LINE_FEED
          + CHAR_FE + CHAR_FF + ENTER)
    write("editor", "break-in-the-middle",
          editor_setup(row=12, column=75) + typed("stop here") + PAUSE + lefts(6) + BREAK)
    write("editor", "break-output-redirected",
          editor_setup(columns=40, labels=True, output_redirected=True, rows=50, row=2, column=1)
          + typed("! !  ") + LEFT + DOWN + BREAK)
    write("editor", "end-of-redirected-input",
          editor_setup(input_redirected=True, row=20, column=79) + typed("no enter") + LEFT)
    write("editor", "control-characters",
          editor_setup() + [0x60, 0x01, 0x60, 0x04, 0x60, 0x1A, 0x60, 0x7F, 0x60, 0xFD] + PAUSE
          + WORD_LEFT + WORD_RIGHT + ENTER)


# The painter: setup, terminal size, then the two frames.

KINDS = {"xterm": 0, "no-el": 1, "no-clear": 2, "no-xenl": 3, "ascii": 4, "linux": 5,
         "no-shape": 6, "vt100": 7}
HIDDEN, UNDERLINE, BLOCK = range(3)


def fill(row, column, length, byte):
    return [length - 1, row - 1, column - 1, byte]


def text(row, column, data):
    return [0x80 | (len(data) - 1), row - 1, column - 1, 0] + list(data)


def frame(runs, cursor_row, cursor_column, shape):
    out = [len(runs) - 1]
    for run in runs:
        out += run
    return out + [cursor_row - 1, cursor_column - 1, shape]


def painter_setup(kind="xterm", columns=80, rows_less=0, columns_less=0, rows_more=0,
                  columns_more=0, rows=25):
    size = 0x80 | rows_less | columns_less << 4 if rows_less or columns_less else 0
    if rows_more or columns_more:
        size = 0x40 | rows_more | (columns_more // 10) << 4
    return [(columns == 40) | KINDS[kind] << 1 | {25: 0, 43: 2, 50: 3}[rows] << 4, size]


def painter_seeds():
    every_byte = bytes(range(256))
    first = frame([text(1, 1, every_byte[:128]), text(3, 1, every_byte[128:])], 5, 1, HIDDEN)
    second = frame([fill(1, 1, 128, 0x20), text(10, 20, b"changed")], 10, 27, UNDERLINE)
    for kind in KINDS:
        write("painter", f"every-byte-{kind}", painter_setup(kind) + first + second)
    write("painter", "text-to-column-80-then-one-more",
          painter_setup() + frame([text(5, 1, b"A" * 79 + b"Z")], 5, 81, HIDDEN)
          + frame([text(6, 1, b"B")], 6, 2, BLOCK))
    write("painter", "bottom-right-cell",
          painter_setup("no-xenl") + frame([fill(25, 70, 11, ord("r"))], 25, 81, UNDERLINE)
          + frame([fill(25, 80, 1, ord("s"))], 24, 80, HIDDEN))
    write("painter", "view-follows-cursor-row-25",
          painter_setup(rows_less=1) + frame([text(25, 1, b"row 25")], 24, 10, HIDDEN)
          + frame([fill(1, 1, 1, ord("q"))], 25, 7, UNDERLINE))
    write("painter", "view-follows-cursor-right",
          painter_setup(rows_less=5, columns_less=3)
          + frame([text(25, 60, b"far corner")], 25, 81, BLOCK)
          + frame([fill(20, 1, 80, ord("-"))], 3, 2, UNDERLINE))
    write("painter", "forty-columns",
          painter_setup(columns=40) + frame([fill(1, 1, 128, ord("#")), fill(13, 1, 128, ord("#"))], 25, 41, BLOCK)
          + frame([fill(12, 5, 30, 0x20), text(25, 35, b"edge!!")], 25, 40, HIDDEN))
    write("painter", "forty-columns-small-terminal",
          painter_setup(columns=40, rows_less=15, columns_less=7)
          + frame([text(25, 36, b"tail")], 25, 40, UNDERLINE)
          + frame([text(1, 1, b"top")], 1, 1, BLOCK))
    for kind in ("xterm", "no-clear", "no-el"):
        write("painter", f"larger-terminal-{kind}",
              painter_setup(kind, rows_more=15, columns_more=30)
              + frame([fill(1, 1, 128, ord("L")), text(25, 70, b"bottom right")], 25, 81, BLOCK)
              + frame([fill(25, 1, 80, 0x20), fill(1, 60, 21, 0x20)], 1, 80, UNDERLINE))
    write("painter", "larger-terminal-forty-columns",
          painter_setup(columns=40, rows_more=5, columns_more=30)
          + frame([fill(3, 1, 40, ord("w"))], 3, 41, HIDDEN) + frame([fill(3, 30, 11, 0x20)], 4, 1,
                                                                     UNDERLINE))
    write("painter", "fifty-rows-on-a-smaller-terminal",
          painter_setup(rows=50, rows_less=15) + frame([text(50, 1, b"row 50")], 50, 7, BLOCK)
          + frame([text(1, 1, b"row 1")], 2, 1, UNDERLINE))
    write("painter", "forty-three-rows",
          painter_setup(rows=43, columns=40) + frame([fill(43, 1, 40, ord("="))], 43, 41, HIDDEN)
          + frame([fill(20, 1, 128, ord("+"))], 22, 9, BLOCK))
    write("painter", "blank-tail-and-gaps",
          painter_setup("no-clear") + frame([fill(8, 1, 80, ord("x"))], 8, 1, HIDDEN)
          + frame([fill(8, 3, 2, 0x20), fill(8, 10, 1, 0x20), fill(8, 40, 41, 0x20)], 8, 40,
                  UNDERLINE))


# The screen: setup, then operations.

def screen_setup(columns=80, rows=25):
    return [(columns == 40) | {25: 0, 43: 2, 50: 3}[rows] << 1]


def put(data):
    out = []
    for byte in data:
        out += [byte] if byte < 0xA0 else [0xA0, byte]
    return out


def put_string(data):
    out = []
    while data:
        k = min((len(data) - 1) // 8, 15)
        length = k * 8 + 1
        out += [0xB0 | k] + list(data[:length])
        data = data[length:]
    return out


def locate(row=None, column=None, big=False):
    mode = 0 if row is not None and column is not None else (1 if row is not None else 2)
    out = [0xC0 | mode]
    for value in (row, column):
        if value is None:
            continue
        out += [0xF0, value >> 8, value & 0xFF] if big or value >= 0xF0 else [value]
    return out


def teletype(data):
    out = []
    for start in range(0, len(data), 16):
        chunk = data[start : start + 16]
        out += [0xF0 | (len(chunk) - 1)] + list(chunk)
    return out


NEW_LINE = [0xD0]
CLEAR = [0xE0]
LABELS = [0xE8]


def screen_seeds():
    write("screen", "text-ending-in-column-80",
          screen_setup() + locate(3, 1) + put_string(b"x" * 80) + NEW_LINE + put(b"y"))
    write("screen", "byte-after-pending-wrap",
          screen_setup(columns=40) + locate(5, 31) + put(b"0123456789") + put(b"!"))
    write("screen", "new-line-on-row-24-scrolls",
          screen_setup() + locate(1, 1) + put(b"top") + locate(24, 1) + put(b"bottom")
          + NEW_LINE + put(b"\r\r"))
    write("screen", "key-line-locate-and-print",
          screen_setup() + locate(25, 1) + put(b"row 25") + NEW_LINE + put(b"after"))
    write("screen", "key-line-refused-with-labels",
          screen_setup() + LABELS + locate(25, 1) + locate(24, 80) + put(b"ab") + LABELS
          + locate(25, 5) + put_string(bytes(range(0x20, 0x7F))))
    write("screen", "locate-refusals",
          screen_setup() + locate(0, 1) + locate(26, 1) + locate(1, 0) + locate(1, 81)
          + locate(256, 1, big=True) + locate(1, 0xFFFF, big=True) + locate(row=12)
          + locate(column=80) + put(b"e"))
    write("screen", "locate-refusals-40-columns",
          screen_setup(columns=40) + locate(1, 41) + locate(column=40) + put(b"f") + locate(25, 40)
          + put(b"g"))
    write("screen", "clear-with-labels",
          screen_setup() + put_string(b"junk " * 30) + LABELS + CLEAR + put(b"1") + LABELS + CLEAR)
    write("screen", "long-string-wraps",
          screen_setup() + locate(20, 70) + put_string(bytes(range(0x20, 0x100)) * 2))
    write("screen", "control-bytes-as-cells",
          screen_setup() + put(bytes(range(0x00, 0x20))) + put(b"\x7f\xff\x00"))
    write("screen", "fifty-rows",
          screen_setup(rows=50) + locate(49, 75) + put_string(b"wrapping at the bottom")
          + locate(50, 1) + put(b"last") + NEW_LINE + LABELS + locate(50, 1))
    write("screen", "teletype-on-the-last-rows-scrolls-all",
          screen_setup() + LABELS + locate(24, 1) + put(b"prompt? abc") + teletype(b"*Break*\r\n")
          + teletype(b"Hit any key to return to system") + teletype(b"\r\n\r\n") + put(b"x")
          + NEW_LINE)
    write("screen", "teletype-wrap-backspace-bell",
          screen_setup(columns=40) + locate(10, 35) + teletype(b"0123456789\x08\x08\x07\n!")
          + locate(12, 40) + put(b"p") + teletype(b"\n\x08q\rr") + locate(25, 1)
          + teletype(b"a" * 45))
    write("screen", "forty-three-rows-labels",
          screen_setup(columns=40, rows=43) + LABELS + locate(42, 38) + put(b"abc\rdef") + CLEAR)


decoder_seeds()
editor_seeds()
painter_seeds()
screen_seeds()
