"""Kruskal's algorithm, the tree on one line in the order its edges are taken."""
import sys


def tree(data):
    nv, ne = data[0], data[1]
    edges = sorted(range(ne), key=lambda k: (data[2 + 3 * k + 2], k))
    parent = list(range(nv + 1))

    def root(p):
        while parent[p] != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    taken = []
    for k in edges:
        ra, rb = root(data[2 + 3 * k]), root(data[2 + 3 * k + 1])
        if ra != rb:
            parent[ra] = rb
            taken.append(k + 1)
    return taken


print(" ".join(map(str, tree(list(map(int, sys.stdin.buffer.read().split()))))))
