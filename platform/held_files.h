// The files one run holds open for reading, each known by its identity on
// the system (device and inode; volume and file index), so that one file
// given twice, by any name, path or link, is held once. A run holds a few
// files: the table has a fixed capacity.
#pragma once

namespace platform {

template <class Handle, class Identity>
class HeldFiles {
public:
    static constexpr int CAPACITY = 16;

    bool full() const { return count_ == CAPACITY; }

    bool holds(const Identity& identity) const {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].identity == identity) return true;
        return false;
    }

    void add(Handle handle, const Identity& identity) { entries_[count_++] = {handle, identity}; }

    void forget(Handle handle) {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].handle == handle) {
                entries_[i] = entries_[--count_];
                return;
            }
    }

private:
    struct Entry {
        Handle handle;
        Identity identity;
    };
    Entry entries_[CAPACITY];
    int count_ = 0;
};

}  // namespace platform
