#!/usr/bin/env python3
"""Reads an export back with readers of its own and prints what they make of it, as JSON.

  read-export.py KIND FILE      KIND: csv, txt, html, plist or json

Prints {"rows": [[cell, ...], ...], "keys": [[key, ...], ...]}. Text files give their rows; XHTML
(checked by xmllint first) the cells of each table row. A property list and JSON give each record's
values as a row, in document order, and its keys beside it; a value that is not text is shown as
JSON shows it (dates as Python writes them).
"""
import csv
import json
import plistlib
import subprocess
import sys
import xml.etree.ElementTree as ET


def cell(value):
    return value if isinstance(value, str) else json.dumps(value, default=str)


kind, path = sys.argv[1], sys.argv[2]
rows, keys = [], []
if kind in ("csv", "txt"):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter="," if kind == "csv" else "\t"))
elif kind == "html":
    subprocess.run(["xmllint", "--noout", path], check=True)
    ns = "{http://www.w3.org/1999/xhtml}"
    rows = [["".join(c.itertext()) for c in tr if c.tag in (ns + "td", ns + "th")]
            for tr in ET.parse(path).getroot().iter(ns + "tr")]
elif kind in ("plist", "json"):
    with open(path, "rb") as f:
        records = plistlib.load(f) if kind == "plist" else json.load(f)
    for record in records:
        keys.append(list(record.keys()))
        rows.append([cell(value) for value in record.values()])
else:
    sys.exit("read-export.py: unknown kind " + kind)
print(json.dumps({"rows": rows, "keys": keys}))
