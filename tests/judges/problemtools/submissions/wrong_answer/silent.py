"""Reads the task and writes nothing: no edge at all."""
import sys

sys.stdin.buffer.read()
