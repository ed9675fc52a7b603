#!/usr/bin/env python3
"""mstjury explain on random small tasks and listings, every fact it gives
checked on its own: an exchange is given exactly when the listing is a
spanning tree costing more than the tree that mstjury answer writes; the
exchange keeps a spanning tree and saves what it says; the cycle is a cycle
of listed edges; the groups are the components of the listed edges; the
verdict is mstcheck's.

  check_explain_facts.py --jury PATH --checker PATH [--rounds N] [--seed S]
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile


def components(nv, edges):
    lead = list(range(nv + 1))

    def of(p):
        while lead[p] != p:
            lead[p] = lead[lead[p]]
            p = lead[p]
        return p

    for a, b in edges:
        lead[max(of(a), of(b))] = min(of(a), of(b))
    groups = {}
    for p in range(1, nv + 1):
        groups.setdefault(of(p), []).append(p)
    return sorted(groups.values())


def is_spanning_tree(nv, edges):
    return len(edges) == nv - 1 and len(components(nv, edges)) == 1


def random_task(rng):
    nv = rng.randint(2, 9)
    pairs = [(a, b) for a in range(1, nv + 1) for b in range(a + 1, nv + 1)]
    chosen = rng.sample(pairs, rng.randint(nv - 1, len(pairs)))
    # A spanning path first, so that most tasks have a tree; sometimes none.
    order = list(range(1, nv + 1))
    rng.shuffle(order)
    if rng.random() < 0.9:
        chosen += [tuple(sorted(p)) for p in zip(order, order[1:])]
    edges = [(a, b, rng.choice((rng.randint(0, 5), rng.randint(0, 50)))) for a, b in chosen]
    if rng.random() < 0.1:
        edges.append((a := rng.randint(1, nv), a, rng.randint(0, 5)))
    rng.shuffle(edges)
    return nv, edges


def random_listing(rng, nv, edges, answer):
    ne = len(edges)
    kind = rng.randrange(5)
    if kind == 0:
        return list(answer)
    if kind == 1:  # a random spanning tree, when there is one
        order = list(range(1, ne + 1))
        rng.shuffle(order)
        tree, lead = [], list(range(nv + 1))

        def of(p):
            while lead[p] != p:
                p = lead[p]
            return p

        for k in order:
            a, b, _ = edges[k - 1]
            if of(a) != of(b):
                lead[of(a)] = of(b)
                tree.append(k)
        return tree
    if kind == 2:  # NV - 1 edges at random, repeats allowed
        return [rng.randint(1, ne) for _ in range(nv - 1)]
    if kind == 3:  # a tree with one edge swapped for another
        listing = list(answer)
        if listing:
            listing[rng.randrange(len(listing))] = rng.randint(1, ne)
        return listing
    return rng.sample(range(1, ne + 1), min(ne, rng.randint(0, nv)))


def check_exchange(nv, edges, listing, x, problems):
    unused, replaced = x["unused"]["edge"], x["replaced"]["edge"]
    if unused in listing or replaced not in listing:
        problems.append("exchange of %d for %d: not unused for listed" % (unused, replaced))
        return
    after = [k for k in listing if k != replaced] + [unused]
    if not is_spanning_tree(nv, [edges[k - 1][:2] for k in after]):
        problems.append("the exchange leaves no spanning tree")
    saving = edges[replaced - 1][2] - edges[unused - 1][2]
    if saving <= 0 or saving != x["saving"]:
        problems.append("the exchange saves %d, it says %d" % (saving, x["saving"]))
    for side in ("unused", "replaced"):
        a, b, w = edges[x[side]["edge"] - 1]
        if (x[side]["a"], x[side]["b"], x[side]["cost"]) != (a, b, w):
            problems.append("the %s edge is shown as %r" % (side, x[side]))


def check_cycle(edges, listing, cycle, problems):
    if any(cycle.count(k) > listing.count(k) for k in set(cycle)):
        problems.append("cycle %r holds edges not listed so often" % cycle)
        return
    degree = {}
    for k in cycle:
        a, b, _ = edges[k - 1]
        degree[a] = degree.get(a, 0) + 1
        degree[b] = degree.get(b, 0) + 1
    points = sorted(degree)
    if any(d != 2 for d in degree.values()) or len(components_of(points, [edges[k - 1][:2] for k in cycle])) != 1:
        problems.append("cycle %r is no cycle" % cycle)


def components_of(points, pairs):
    index = {p: i + 1 for i, p in enumerate(points)}
    return components(len(points), [(index[a], index[b]) for a, b in pairs])


def one_round(options, rng, run_dir):
    nv, edges = random_task(rng)
    with open(os.path.join(run_dir, "input"), "w") as f:
        f.write("%d %d\n" % (nv, len(edges)) + "".join("%d %d %d\n" % e for e in edges))
    made = subprocess.run([options.jury, "answer", "input", "-o", "answer"], cwd=run_dir, capture_output=True)
    if made.returncode != 0:
        return None
    with open(os.path.join(run_dir, "answer")) as f:
        answer = [int(t) for t in f.read().split()]
    minimum = sum(edges[k - 1][2] for k in answer)
    listing = random_listing(rng, nv, edges, answer)
    with open(os.path.join(run_dir, "output"), "w") as f:
        f.write(" ".join(map(str, listing)) + "\n")
    run = subprocess.run([options.jury, "explain", "input", "output", "answer", "--json"], cwd=run_dir,
                         capture_output=True)
    problems = []
    obj = json.loads(run.stdout.decode("utf-8"))
    checked = subprocess.run([options.checker, "1", "input", "output", "answer"], cwd=run_dir, capture_output=True)
    with open(os.path.join(run_dir, "report"), "rb") as f:
        verdict = f.read().decode("cp1251").rstrip("\r\n")
    if checked.returncode != 0 or obj["verdict"] != verdict:
        problems.append("verdict %r, the checker's %r" % (obj["verdict"], verdict))
    if obj["minimum_cost"] != minimum:
        problems.append("minimum cost %r, the answer's tree costs %d" % (obj["minimum_cost"], minimum))
    pairs = [edges[k - 1][:2] for k in listing]
    tree = is_spanning_tree(nv, pairs)
    cost = sum(edges[k - 1][2] for k in listing)
    if ("exchange" in obj) != (tree and cost > minimum):
        problems.append("exchange %r for a listing that is %sa tree, of cost %d against %d" %
                        (obj.get("exchange"), "" if tree else "no ", cost, minimum))
    if "exchange" in obj:
        check_exchange(nv, edges, listing, obj["exchange"], problems)
    has_cycle = any(len(g) - 1 < sum(1 for a, b in pairs if a in g) for g in map(set, components(nv, pairs)))
    if ("cycle" in obj) != has_cycle:
        problems.append("cycle %r, where the listing %s one" % (obj.get("cycle"), "holds" if has_cycle else "holds no"))
    if "cycle" in obj:
        check_cycle(edges, listing, obj["cycle"], problems)
    groups = components(nv, pairs)
    if sorted(obj.get("groups", [list(range(1, nv + 1))])) != groups:
        problems.append("groups %r, the components %r" % (obj.get("groups"), groups))
    for key in ("exchange", "cycle", "groups"):
        if key in obj:
            options.seen[key] += 1
    if problems:
        return "task %r, listing %r:\n  %s" % ((nv, edges), listing, "\n  ".join(problems))
    return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jury", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--rounds", type=int, default=400)
    parser.add_argument("--seed", type=int, default=20270103)
    options = parser.parse_args()
    options.jury = os.path.abspath(options.jury)
    options.checker = os.path.abspath(options.checker)
    rng = random.Random(options.seed)
    options.seen = {"exchange": 0, "cycle": 0, "groups": 0}
    judged, failed, exchanges = 0, 0, 0
    with tempfile.TemporaryDirectory() as run_dir:
        for _ in range(options.rounds):
            outcome = one_round(options, rng, run_dir)
            if outcome is None:
                continue
            judged += 1
            if outcome:
                failed += 1
                print("FAIL " + outcome)
    print("%d listings judged, %d failed; facts given: %s" % (judged, failed, options.seen))
    # Rounds that met no fact of a kind would prove nothing of it.
    too_few = [key for key, n in options.seen.items() if n < options.rounds // 20]
    if too_few:
        print("FAIL too few listings with %s" % ", ".join(too_few))
    return 1 if failed or too_few or judged < options.rounds // 2 else 0


if __name__ == "__main__":
    sys.exit(main())
