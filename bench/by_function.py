#!/usr/bin/env python3
"""Instruction counts of a callgrind run, by the innermost function, inlined or not.

The checker's scanner is inlined into its callers, so callgrind's own table
puts nearly everything under the graph reader. With --dump-instr=yes the
counts are per instruction; addr2line -i names the innermost (inlined)
function of each instruction, and the counts are summed by that name.

  by_function.py CALLGRIND_OUT BINARY [TOP]
"""
import collections
import os
import re
import subprocess
import sys

NAME = re.compile(r"^\((\d+)\)(?: (.*))?$")
ARGUMENTS = re.compile(r"\((?!anonymous namespace\)).*$")


def named(table, text):
    """Resolves callgrind's name compression: "(id) name" defines, "(id)" refers."""
    m = NAME.match(text.strip())
    if not m:
        return text.strip()
    if m.group(2) is not None:
        table[m.group(1)] = m.group(2)
    return table.get(m.group(1), "?")


def self_costs(path):
    """Ir per (object, function, instruction address), calls' inclusive costs left out."""
    costs = collections.Counter()
    names = {"ob": {}, "fn": {}}
    obj = fn = "?"
    address = 0
    skip_next = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, sep, value = line.partition("=")
            if sep and key in ("ob", "fn", "cob", "cfn", "fl", "fi", "fe", "cfi", "cfl"):
                kind = "ob" if key in ("ob", "cob") else "fn" if key in ("fn", "cfn") else None
                resolved = named(names[kind], value) if kind else value
                if key == "ob":
                    obj = resolved
                elif key == "fn":
                    fn = resolved
                continue
            if sep and key == "calls":
                skip_next = True
                continue
            first = line[0]
            if not (first.isdigit() or first in "+-*"):
                continue  # headers: positions, events, summary, totals
            fields = line.split()
            position = fields[0]
            if position.startswith("0x"):
                address = int(position, 16)
            elif position[0] in "+-":
                address += int(position)
            elif position != "*":
                address = int(position)
            if skip_next:  # the inclusive cost of the call just named
                skip_next = False
                continue
            costs[(obj, fn, address)] += int(fields[-1])
    return costs


def load_bias(binary, costs):
    """Where the binary was loaded: main's entry, as run, less its address in the file."""
    nm = subprocess.run(["nm", binary], capture_output=True, text=True, check=True).stdout
    entry = next(int(line.split()[0], 16) for line in nm.splitlines() if line.endswith(" T main"))
    executed = min(a for (obj, fn, a) in costs if obj == binary and fn == "main")
    return executed - entry


def innermost(binary, addresses):
    """The innermost function, as addr2line -i names it, of each address."""
    if not addresses:
        return {}
    out = subprocess.run(["addr2line", "-f", "-i", "-C", "-e", binary, "-a", *map(hex, addresses)],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    # Each address is followed by a name and a place per frame, innermost first.
    result = {}
    for i, line in enumerate(out):
        if line.startswith("0x"):
            result[int(line, 16)] = ARGUMENTS.sub("", out[i + 1])
    return result


def main():
    path, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    top = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    costs = self_costs(path)
    bias = load_bias(binary, costs)
    own = sorted({a for (obj, fn, a) in costs if obj == binary})
    names = innermost(binary, [a - bias for a in own])
    by_name = collections.Counter()
    for (obj, fn, a), ir in costs.items():
        name = names.get(a - bias, fn) if obj == binary else f"{fn} [{obj.rsplit('/', 1)[-1]}]"
        by_name[name] += ir
    total = sum(by_name.values())
    print(f"{total:>15,} Ir in all")
    for name, ir in by_name.most_common(top):
        print(f"{ir:>15,} {100 * ir / total:6.2f}%  {name}")


if __name__ == "__main__":
    main()
