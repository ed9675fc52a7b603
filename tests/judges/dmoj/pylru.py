"""Stands in for pylru, which Debian does not package: DMOJ uses only
lrucache(size, callback), its compiled-checker cache, through in, [] and []=."""
import collections


class lrucache(collections.OrderedDict):
    def __init__(self, size, callback=None):
        super().__init__()
        self.size = size
        self.callback = callback

    def __getitem__(self, key):
        self.move_to_end(key)
        return super().__getitem__(key)

    def __setitem__(self, key, value):
        super().__setitem__(key, value)
        self.move_to_end(key)
        while len(self) > self.size:
            old, gone = self.popitem(last=False)
            if self.callback:
                self.callback(old, gone)
