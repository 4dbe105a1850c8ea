#!/usr/bin/env python3
"""Turns a manual page written in a small plain-text markup into man(7) roff.

  manpage.py SOURCE OUTPUT VERSION

The source starts with a line "NAME(SECTION) - summary". Then:
  # TITLE         a section
  : TERM          a tagged paragraph; the lines after it, up to a blank line, describe TERM
  | TEXT          a line of its own in a paragraph
  < FILE          the lines of FILE, beside the source, in place of this one
  $ COMMAND       an example line, shown as typed
  (blank line)    a new paragraph
In running text *word* is bold and _word_ italic; in a TERM, options are bold and arguments in
capitals italic.
"""
import os
import re
import sys


def escaped(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def inline(text):
    text = escaped(text)
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*?)\*(?![\w*])", r"\\fB\1\\fR", text)
    return re.sub(r"(?<![\w])_([^_\s][^_]*?)_(?![\w])", r"\\fI\1\\fR", text)


def term(text):
    words = []
    for word in text.split(" "):
        if word.startswith("-"):
            head, comma = (word[:-1], ",") if word.endswith(",") else (word, "")
            words.append("\\fB" + escaped(head) + "\\fR" + comma)
        elif re.fullmatch(r"[A-Z][A-Z.…]*", word):
            words.append("\\fI" + escaped(word) + "\\fR")
        else:
            words.append(inline(word))
    return " ".join(words)


def included(lines, folder):
    out = []
    for line in lines:
        if line.startswith("< "):
            with open(os.path.join(folder, line[2:].strip()), encoding="utf-8") as f:
                out += f.read().splitlines()
        else:
            out.append(line)
    return out


def convert(source, version, folder="."):
    lines = included(source.splitlines(), folder)
    heading = re.fullmatch(r"([\w.-]+)\((\d)\) - (.*)", lines[0])
    if heading is None:
        raise SystemExit("manpage.py: the first line must read NAME(SECTION) - summary")
    name, section, summary = heading.groups()
    out = [f'.TH "{name.upper()}" "{section}" "" "Gleanery {version}" "User Commands"',
           ".SH NAME", f"{escaped(name)} \\- {inline(summary)}"]
    in_example = False
    for line in lines[1:]:
        if in_example and not line.startswith("$ "):
            out += [".fi", ".RE"]
            in_example = False
        if line.startswith("# "):
            out.append(".SH " + escaped(line[2:].upper()))
        elif line.startswith(": "):
            out += [".TP", term(line[2:])]
        elif line.startswith("$ "):
            if not in_example:
                out += [".RS 4", ".nf"]
                in_example = True
            out.append(escaped(line[2:]))
        elif line.startswith("| "):
            # The first line after a tag starts the paragraph anyway.
            if not out[-2].startswith(".TP"):
                out.append(".br")
            out.append(inline(line[2:]))
        elif not line.strip():
            out.append(".PP")
        else:
            out.append(inline(line))
    if in_example:
        out += [".fi", ".RE"]
    # A paragraph break right after a heading or before another one says nothing.
    cleaned = []
    for line in out:
        if line == ".PP" and cleaned and cleaned[-1].startswith((".SH", ".PP", ".TP")):
            continue
        if line.startswith((".SH", ".TP")) and cleaned and cleaned[-1] == ".PP":
            cleaned.pop()
        cleaned.append(line)
    while cleaned and cleaned[-1] == ".PP":
        cleaned.pop()
    return "\n".join(cleaned) + "\n"


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    source, output, version = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        page = convert(f.read(), version, os.path.dirname(os.path.abspath(source)))
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
