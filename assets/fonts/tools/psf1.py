"""What the font tools share: Debian's PSF1 console fonts read by their Unicode labels, and the
character of each code page 437 byte."""
import gzip
import struct

FONTS = "/usr/share/consolefonts/"


def load_psf1(path, height):
    """The glyphs (`height` bytes each) of a PSF1 font with a Unicode table, by character."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        raise SystemExit(path + ": not a PSF1 font")
    mode = data[2]
    if data[3] != height or not mode & 2:
        raise SystemExit(f"{path}: not a font of {height}-line glyphs with a Unicode table")
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height : 4 + (i + 1) * height] for i in range(count)]
    table, pos = {}, 4 + count * height
    for index in range(count):
        in_sequence = False
        while True:
            (u,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if u == 0xFFFF:
                break
            if u == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                table.setdefault(chr(u), glyphs[index])
    return table


def cp437_char(code):
    controls = "\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    if code < 32:
        return controls[code]
    if code == 0x7F:
        return "⌂"
    return bytes([code]).decode("cp437")
