#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ from the cases of the settings tests and the demo
folder's files. Run it again after changing the cases; the fuzz runs never write here."""
import hashlib
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
DEMO = HERE.parent / "demo" / "folder"
SEP = b"\n%%\n"


def dos(*lines):
    return b"".join(l.encode() + b"\r\n" for l in lines)


def write(target, data):
    out = HERE / "corpus" / target
    out.mkdir(parents=True, exist_ok=True)
    (out / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def demo(name):
    return (DEMO / name).read_bytes()


# search: mode byte ("0" or "1"), keyword, LF, text.
SEARCH = [
    ("F:20;X:100", "F", 0), ("F:20;X:100", "X", 0), ("F:20 X:100", "X", 0), ("f:20", "F", 0),
    ("F:20", "f", 0), ("NOIDLE;F:20", "NOIDLE", 1), ("NOIDLE;F:20", "NOIDLE", 0),
    ("X;XSEG:8", "XSEG", 1), ("SWAP:C:\\", "SWAPPATH", 0), ("SWAPPATH:C:\\", "SWAP", 0),
    ("DIREVA=ABC", "DIREVA    ", 0), ("F:20", "", 0), ("F = 20", "F", 0), ("F\t20", "F", 0),
    ("F20", "F", 0), ("  // F:  30", "F", 0), ("X:1;F", "F", 1), ("F:1\r\nX:2", "X", 0),
    ("\r\n;F:1", "F", 0), (" " * 513 + "F:1;X:2", "X", 0), (";;F:3", "F", 0),
    ("DEFAULT DEFAULT.CFG ;", "DEFAULT", 0), ("CFGFILE:SALES.CFG;F:20", "CFGFILE", 1),
    ("//" * 300 + "F:1", "F", 0),
]
for text, keyword, env in SEARCH:
    write("search", str(env).encode() + keyword.encode() + b"\n" + text.encode())

# cfgfile: a file's bytes.
for data in [
    dos("F=20", "X=1"), b"a#b c\r\nd", b"\t\x1a", b"F\rX=1", b"F\r", b"F=1\nX=2\n", b"#\r\r\n", b"",
    dos("F = 20", "SWAPK=123456", "SWAPPATH=C:\\#TMP", "NOIDLE=YES", "INFO OFF", "CGACURS OFFICE"),
    dos("F=1", "F=2", "E", "DIREVA=HELLO12345678", "LOGFILE=OTHER.LOG", "USERID=X", "CFGFILE=X.CFG",
        "SERIAL=1", "COLOUR OFF", "SIZE=LARGE;BADCACHE OFF;NOALERT ON"),
    b"F=1\0X=2\r\n", b"\xff\xfe\x80\r\r\r\n\n#", demo("CLERK.CFG"), demo("DEFAULT.CFG"),
    demo("TEST.CFG"),
]:
    write("cfgfile", data)


# userlog and resolve: a control byte, then DIREVA, USER, the arguments and the files.
def scenario(control, direva=b"", user=b"", args=(), files=()):
    parts = [direva, user, b"\n".join(a.encode() for a in args)]
    parts += [name.encode() + b"\n" + data for name, data in files]
    return bytes([control]) + SEP.join(parts)


LOG = dos("# users", "CLERK=CLERK.CFG", "DEFAULT DEFAULT.CFG")
DEMO_FILES = [("USER.LOG", demo("USER.LOG")), ("CLERK.CFG", demo("CLERK.CFG")),
              ("TEST.CFG", demo("TEST.CFG")), ("DEFAULT.CFG", demo("DEFAULT.CFG"))]
USERLOG = [
    scenario(0, user=b"  clerk", files=[("USER.LOG", LOG), ("CLERK.CFG", dos("F=30")),
                                        ("DEFAULT.CFG", dos("F=50"))]),
    scenario(0, user=b"clerk", files=[("USER.LOG", LOG), ("DEFAULT.CFG", dos("F=50"))]),
    scenario(0, user=b"boss", files=[("USER.LOG", dos("CLERK=CLERK.CFG")), ("CLERK.CFG", dos("F=3"))]),
    scenario(0, user=b"clerk", files=[("USER.LOG", dos("CLERK=", "DEFAULT=DEFAULT.CFG")),
                                      ("DEFAULT.CFG", dos("F=50"))]),
    scenario(0x40, files=[("USER.LOG", LOG), ("DEFAULT.CFG", dos("F=50"))]),
    scenario(0, user=b"clerk", files=[("USER.LOG", dos("CLERK A.CFG", "CLERK B.CFG")),
                                      ("A.CFG", dos("F=1")), ("B.CFG", dos("F=2"))]),
    scenario(0, user=b"clerk", files=[("USER.LOG", dos("CLERK=" + "N" * 40))]),
    scenario(0x08, user=b"clerk", files=[("USER.LOG", LOG), ("CLERK.CFG", dos("F=30")),
                                         ("DEFAULT.CFG", dos("F=50"))]),
    scenario(0, user=b"clerk", files=[("USER.LOG", LOG), ("!CLERK.CFG", dos("F=30")),
                                      ("DEFAULT.CFG", dos("F=50"))]),
    scenario(1, user=b"test", files=DEMO_FILES),
    scenario(0, user=b"visitor", files=DEMO_FILES),
    scenario(0, user=b"default", files=[("USER.LOG", LOG)]),
]
for data in USERLOG:
    write("userlog", data)
    write("resolve", data)

RESOLVE = [
    scenario(0, direva=b"F:40;SWAPK:2048;NOIDLE"),
    scenario(0, direva=b"F:40", args=["//F:30"]),
    scenario(0x20, args=["//F:1", "//F:2", "F:9", "//F:7;X:9"]),
    scenario(0, direva=b"NOIDLE:OFF;F:20", args=["//NOIDLE"]),
    scenario(0, direva=b"NOIDLE:on x;F:12345;SWAPK:123456;swappath:c:\\tmp"),
    scenario(0, direva=b"TEMPPATH:c:\\a b;F:1;DIREVA:XYZ;EVAR:OTHER;SERIAL:123;LOGFILE:X.LOG"),
    scenario(0, direva=b"CFGFILE:sales.cfg;F:20"),
    scenario(1, direva=b"COLOUR:OFF;SIZE;INFO:OFF", args=["//COLOUR", "//SIZE:BIG"]),
    scenario(1, direva=b"CFGFILE:SALES.CFG;F:4;STDERR:4", user=b"clerk",
             args=["//CFGFILE:B.CFG", "//F:6"],
             files=[("FIRST.CFG", dos("F=1", "X=1", "LOGFILE=OTHER.LOG")),
                    ("OTHER.LOG", dos("CLERK CLERK.CFG")),
                    ("CLERK.CFG", dos("F=2", "E=2", "LOGFILE=NONE.LOG")),
                    ("SALES.CFG", dos("F=3", "DYNF=3", "XSEG=3")),
                    ("B.CFG", dos("F=5", "XSEG=5", "STDERR=5"))]),
    scenario(3, direva=b"CFGFILE:TEST.CFG", user=b"clerk", files=DEMO_FILES),
    scenario(0x12, direva=b"F:50", user=b"clerk", args=["//F:60", "//SWAPPATH:D:\\SWAP"],
             files=DEMO_FILES),
    scenario(0, args=["//CFGFILE:conf\\sales.cfg"], files=[("CONF\\SALES.CFG", dos("F=11"))]),
    scenario(1, files=[("?FIRST.CFG", dos("F=1"))]),
    scenario(1, files=[("^FIRST.CFG", dos("F=1"))]),
]
for data in RESOLVE:
    write("resolve", data)
