#!/usr/bin/env python3
"""Cuts a public JCAMP-DX test file down to a small valid fixture.

usage: cut.py IN OUT LINES [LABEL ...]

Keeps the standard labels of the header (those without '$'), the user
labels named on the command line (e.g. '$OFFSET'), and the first LINES
lines of the first data table, closed by the next line's X check value
and first ordinate (the Y check of the DIF form). The point count and
the last abscissa of the table are rewritten for the points kept, on the
file's own grid; labels that the cut would make wrong (minimum, maximum,
the second page of an NTUPLES table, multi-line parameter blocks) are left
out. Files are read and written as Latin-1, byte for byte.
"""
import re
import sys

DROPPED = {"MINX", "MAXX", "MINY", "MAXY", "MIN", "MAX", "AUDITTRAIL", "LASTY"}


def norm(name):
    return re.sub(r"[ \t\-/_]", "", name).upper()


def numbers(value):
    return [v.strip() for v in value.split(",")]


def first_ordinate(text):
    """Value of the first (SQZ or AFFN) ordinate after the X check value."""
    m = re.match(r"\s*[+-]?[\d.]+(?:[eE][+-]?\d+)?\s*([@A-Ia-i]\d*|[+-]?\d[\d.]*)", text)
    token = m.group(1)
    if token[0].isalpha() or token[0] == "@":
        digit = "@ABCDEFGHI".find(token[0])
        sign = ""
        if digit < 0:
            digit, sign = "@abcdefghi".find(token[0]), "-"
        return m.group(0), sign + str(digit) + token[1:]
    return m.group(0), token


def count_points(lines):
    """Points in DIF/DUP/SQZ/AFFN lines, each line after a DIF line starting with its Y check."""
    total = 0
    check = False
    for text in lines:
        tokens = re.findall(r"[@A-Ia-i%J-Rj-r][\d.]*|[S-Zs]\d*|[+-]?\d[\d.]*(?:[eE][+-]?\d+)?|[+-]\.\d+", text)
        tokens = tokens[1:]  # the X check value
        points = 0
        last_dif = False
        for t in tokens:
            if t[0] in "STUVWXYZs":
                points += int(str("STUVWXYZs".find(t[0]) + 1) + t[1:]) - 1
            else:
                points += 1
                last_dif = t[0] in "%JKLMNOPQRjklmnopqr"
        total += points - (1 if check else 0)
        check = last_dif
    return total


def main():
    src, dst, keep = sys.argv[1], sys.argv[2], int(sys.argv[3])
    wanted_user = {norm(l) for l in sys.argv[4:]}
    lines = open(src, encoding="latin-1").read().splitlines()
    out, i, in_table, done = [], 0, None, False
    header = []  # (index in out, name) of labels to rewrite
    while i < len(lines):
        line = lines[i]
        if not line.startswith("##"):
            i += 1
            continue
        name, _, value = line[2:].partition("=")
        n = norm(name)
        if n.startswith("$") and n not in wanted_user or n in DROPPED:
            i += 1
            continue
        if done and n not in ("END", "ENDNTUPLES", "ENDTUPLES"):
            i += 1
            continue
        if n in ("XYDATA", "DATATABLE") and not done:
            out.append(line)
            data = []
            i += 1
            while len(data) < keep:
                data.append(lines[i])
                i += 1
            closing, last = first_ordinate(lines[i])
            out.extend(data)
            out.append(closing)
            points = count_points(data + [closing])
            done = True
            labels = {norm(l[2:].partition("=")[0]): l[2:].partition("=")[2] for l in out if l.startswith("##")}
            for at, label in header:
                rewrite(out, at, label, points, last, labels)
            continue
        if n in ("NPOINTS", "VARDIM", "LASTX", "LAST", "FIRSTX", "FIRST"):
            header.append((len(out), n))
        out.append(line)
        i += 1
    open(dst, "w", encoding="latin-1", newline="\n").write("\n".join(out) + "\n")


def rewrite(out, at, label, points, last_y, labels):
    """Rewrites one label for the points kept; `labels` holds the values as the original file gives them."""
    name, _, value = out[at][2:].partition("=")
    lead = re.match(r"\s*", value).group(0)
    if label == "NPOINTS":
        out[at] = "##" + name + "=" + lead + str(points)
    elif label == "VARDIM":
        total = numbers(value)[0]
        out[at] = "##" + name + "=" + lead + ", ".join(str(points) if v == total else v for v in numbers(value))
    elif label in ("LASTX", "LAST"):
        if label == "LASTX":
            first, last, n = float(labels["FIRSTX"]), float(value), int(labels["NPOINTS"])
        else:
            first, last = float(numbers(labels["FIRST"])[0]), float(numbers(value)[0])
            n = int(numbers(labels["VARDIM"])[0]) if "VARDIM" in labels else points
        x = first + (points - 1) * ((last - first) / (n - 1))
        if label == "LASTX":
            out[at] = "##" + name + "=" + lead + repr(x)
        else:
            entries = numbers(value)
            entries[0] = repr(x)
            if len(entries) > 1 and entries[1]:
                entries[1] = last_y
            out[at] = "##" + name + "=" + lead + ", ".join(entries)


main()
