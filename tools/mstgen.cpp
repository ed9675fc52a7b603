// mstgen: random minimum-spanning-tree tasks for the checker's tests and
// benchmark, and for a jury's. Its whole usage is USAGE below, which
// `mstgen --help` prints.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "jury/new_file.h"
#include "jury/planted_outputs.h"
#include "jury/random_task.h"
#include "jury/source.h"
#include "platform/platform.h"
#include "platform/tool_names.h"

namespace {

constexpr char USAGE[] = R"(usage: mstgen [-n POINTS] [-m EDGES|all] [-c MAXCOST] [-s SEED] [-r REPEATS] [-l LOOPS]
              [-t VALUES] [-z ZEROS] [-o KIND[,KIND...]] DIR
       mstgen --help

Writes into DIR, which must exist, DIR/input ("NV NE", then one "A B W"
line per edge) for a connected random graph: a random spanning tree plus
distinct random pairs, every pair with "all", costs uniform in 0..MAXCOST;
and DIR/answer, a minimum spanning tree found by Kruskal. Each KIND adds the contestant output DIR/KIND:
  mst           the reference tree, its edges in shuffled order
  mst2          a different minimum spanning tree (needs tied costs: small -c)
  heavier       a spanning tree that costs strictly more
  disconnected  POINTS-1 edges of the reference cost that touch every point
                without joining them; planting it makes at most two tree
                edges cheaper (the tree stays minimal) and gives one edge
                the cost of the tree edge it replaces (appended as edge
                NE+1 when the pair has no edge yet)
What spanning-tree solutions get wrong, on top of the EDGES pairs:
  -r REPEATS    more edges between pairs drawn already, each of its own cost
  -l LOOPS      edges from a point to itself
  -t VALUES     every cost one of VALUES values drawn from 0..MAXCOST: ties
  -z ZEROS      that many distinct edges then cost 0
Each file is written beside its name; once every one is written whole, a
new version of DIR is made beside it (DIR's name, a dot, 8 random
hexadecimal digits and ".new"), holding these files and a hard link of
every other file of DIR, and on Linux it takes DIR's name at once, the old
version then removed: a checker judging meanwhile reads the task input and
the answer both of the old test or both of the new one, each whole. Where
DIR's file system cannot exchange two names, and on Windows, each file is
renamed over its name instead, so that a checker reads an old file or a
new one, each whole, never a part (the run says so on standard error on
Linux). On Windows that is all or nothing: the old files are kept beside
their names until every rename is done, a rename that a reader of the old
file refuses is tried again for a few seconds, and when one still fails,
the files renamed already get their old ones back. Only a file, or
nothing, under a name is replaced: a symbolic link, a directory, a pipe or
a device there is left as it was, and the run fails; so does a run on
Linux on a DIR that holds anything but files.
Defaults: -n 10 -m min(2*POINTS, all pairs) -c 1000000000 -s 1. The same
arguments always give the same files. Exit status 1 when a KIND cannot be
made from the drawn graph (try another seed or cost range) or a file cannot
be written (no file is then changed, or the run names the files it
changed), 2 on bad usage.
On success one line on standard output: the points, the edges and the cost
of the tree.
)";

// std::exit does not unwind the stack, so destructors of main's locals do not run; whoever holds
// half-written files must drop them before calling this.
[[noreturn]] void fail(int status, const std::string& why) {
    std::fprintf(stderr, "mstgen: %s\n", why.c_str());
    std::exit(status);
}

using jury::Edge;
using jury::Graph;
using jury::kruskal;
using jury::Random;
using jury::RootedTree;
using jury::shuffle;

struct Options {
    std::int64_t points = 10;
    std::int64_t edges = -1;  // -1: the default for the number of points
    bool all_pairs = false;
    std::int64_t cost_max = 1000000000;
    std::int64_t repeats = 0, loops = 0, cost_values = 0, zeros = 0;
    std::uint64_t seed = 1;
    std::vector<std::string> kinds;
    std::string dir;
};

jury::Shape shape_of(const Options& o) {
    jury::Shape s;
    s.points = o.points;
    s.pairs = o.edges;
    s.cost_max = o.cost_max;
    s.repeats = o.repeats;
    s.loops = o.loops;
    s.cost_values = o.cost_values;
    s.zeros = o.zeros;
    return s;
}

std::int64_t number_argument(const char* text, std::int64_t low, std::int64_t high, const char* what) {
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so an old value would look like
    // a failure. The test below also refuses text with no digits (END has not moved) and text with
    // anything behind the number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        fail(2, std::string("bad ") + what + " '" + text + "'");
    return v;
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-n" && has_value) {
            o.points = number_argument(argv[++i], 1, jury::POINTS_MAX, "point count");
        } else if (arg == "-m" && has_value) {
            if (std::strcmp(argv[i + 1], "all") == 0) {
                o.all_pairs = true;
                ++i;
            } else {
                o.edges = number_argument(argv[++i], 0, jury::POINTS_MAX * (jury::POINTS_MAX - 1) / 2, "edge count");
            }
        } else if (arg == "-c" && has_value) {
            o.cost_max = number_argument(argv[++i], 0, jury::COST_MAX, "cost bound");
        } else if (arg == "-s" && has_value) {
            o.seed = static_cast<std::uint64_t>(number_argument(argv[++i], 0, INT64_MAX, "seed"));
        } else if (arg == "-r" && has_value) {
            o.repeats = number_argument(argv[++i], 0, jury::EDGES_MAX, "repeat count");
        } else if (arg == "-l" && has_value) {
            o.loops = number_argument(argv[++i], 0, jury::EDGES_MAX, "loop count");
        } else if (arg == "-t" && has_value) {
            o.cost_values = number_argument(argv[++i], 1, jury::EDGES_MAX, "cost value count");
        } else if (arg == "-z" && has_value) {
            o.zeros = number_argument(argv[++i], 0, jury::EDGES_MAX, "zero count");
        } else if (arg == "-o" && has_value) {
            std::string list = argv[++i];
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string kind = list.substr(start, comma - start);
                if (kind != "mst" && kind != "mst2" && kind != "heavier" && kind != "disconnected")
                    fail(2, "unknown output kind '" + kind + "'");
                o.kinds.push_back(kind);
                start = comma + 1;
            }
        } else if (o.dir.empty() && !arg.empty() && arg[0] != '-') {
            o.dir = arg;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            fail(2,
                 "usage: mstgen [-n POINTS] [-m EDGES|all] [-c MAXCOST] [-s SEED] [-r REPEATS] [-l LOOPS] [-t VALUES] "
                 "[-z ZEROS] [-o KIND,...] DIR (all of it: mstgen --help)");
        }
    }
    if (o.dir.empty()) fail(2, "no output directory");
    const std::int64_t pairs = o.points * (o.points - 1) / 2;
    if (o.all_pairs) o.edges = pairs;
    if (o.edges < 0) o.edges = std::min(pairs, 2 * o.points);
    const std::string fault = jury::shape_fault(shape_of(o));
    if (!fault.empty()) fail(2, fault);
    return o;
}

bool wants(const Options& o, const char* kind) {
    return std::find(o.kinds.begin(), o.kinds.end(), kind) != o.kinds.end();
}

// A file of the run, written beside its name (jury/new_file.h) through a
// buffer. A failed write is kept, not fatal at once, so that every new file
// can be removed before the run ends.
class Writer {
public:
    explicit Writer(const std::string& path) : ok_(file_.begin(path)) { buffer_.resize(1 << 20); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& number(std::uint64_t v) {
        if (used_ + 24 > buffer_.size()) flush();
        char digits[20];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0) buffer_[used_++] = digits[--n];
        return *this;
    }
    Writer& put(char c) {
        if (used_ + 1 > buffer_.size()) flush();
        buffer_[used_++] = c;
        return *this;
    }
    // The bytes flushed; false, with why(), when a write failed.
    bool finish() {
        flush();
        return ok_;
    }
    bool commit() { return ok_ && (ok_ = file_.commit()); }
    bool commit_as(const std::string& into) { return ok_ && (ok_ = file_.commit_as(into)); }
    const char* beside() const { return file_.beside(); }
    void abandon() { file_.abandon(); }
    const std::string& why() const { return file_.why(); }
    const std::string& reason() const { return file_.reason(); }

private:
    // After a failure the bytes are dropped but the buffer is still emptied, so the callers can go
    // on writing without overrunning it.
    void flush() {
        if (ok_) ok_ = file_.write(std::string_view(buffer_.data(), used_));
        used_ = 0;
    }
    // Must stay declared before ok_: members are initialised in this order, and the initialiser of
    // ok_ already calls begin on the file.
    jury::NewFile file_;
    bool ok_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

namespace fs = std::filesystem;

// Every file of the run, put in place only when all are written whole: a
// run that fails leaves the old files as they were. Where folders can be
// exchanged, the test is replaced as one: a new version of DIR is made
// beside it, holding the run's files and a hard link of every other file of
// DIR, and takes DIR's name at once, so that a checker judging meanwhile
// opens the task input and the reference answer of one version. Elsewhere,
// and on a file system that cannot exchange two names, the files take their
// names one by one, the input first, then the answer, so that a checker
// judging meanwhile with the same seed meets the same test throughout.
class Files {
public:
    explicit Files(const std::string& dir) : dir_(dir) {}
    Writer& add(const std::string& name) {
        names_.push_back(name);
        return writers_.emplace_back(dir_ + "/" + name);
    }
    void put_in_place() {
        for (Writer& w : writers_)
            if (!w.finish()) given_up(w.why());
        if (platform::can_exchange_folders())
            put_in_place_whole();
        else
            commit_one_by_one();
    }

private:
    // Each file renamed over its name, the input first, all or nothing: the
    // old file of each name is kept under a second name beside it first, so
    // that when a rename still fails after its tries (a reader may hold the
    // old file; on Windows the rename waits a few seconds for it to let go)
    // the names renamed already get their old files back. The second names
    // are removed at the end.
    void commit_one_by_one() {
        std::vector<std::string> kept;
        for (const std::string& n : names_) {
            std::string why;
            kept.push_back(keep_old(path_of(n), why));
            if (!why.empty()) {
                remove_kept(kept);
                given_up(dir_ + ": cannot be replaced: the old " + n + " cannot be kept beside it while the files " +
                         "take their names: " + why + "; nothing was changed");
            }
        }
        std::size_t done = 0;
        for (Writer& w : writers_) {
            if (!w.commit()) roll_back(done, kept, w);
            ++done;
        }
        remove_kept(kept);
    }

    std::string path_of(const std::string& name) const { return dir_ + "/" + name; }

    // A second name of the old file under PATH (platform::keep_beside), so
    // that a killed run leaves only what validate lists as a leftover; empty
    // when nothing stands under PATH, or with WHY when it cannot be made.
    std::string keep_old(const std::string& path, std::string& why) {
        std::error_code e;
        if (fs::symlink_status(platform::file_path(path.c_str()), e).type() == fs::file_type::not_found) return "";
        char kept[platform::REPLACEMENT_NAME_BYTES];
        std::uint16_t code = 0;
        if (platform::keep_beside(path.c_str(), kept, code)) return kept;
        why = jury::meaning_of(code);
        return "";
    }

    void remove_kept(const std::vector<std::string>& kept) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            std::error_code e;
            if (kept[i].empty() || fs::remove(platform::file_path(kept[i].c_str()), e) || !e) continue;
            std::fprintf(stderr,
                         "mstgen: %s: the old %s, kept beside it while the files took their names, cannot be "
                         "removed: %s; nothing reads it: remove it\n",
                         kept[i].c_str(), names_[i].c_str(), e.message().c_str());
        }
    }

    // The names renamed already, the first DONE, get their old files back,
    // and a name that had none loses its new one; then the run ends, saying
    // what it left: nothing changed, or which files are new and which old,
    // and how to have either test whole.
    [[noreturn]] void roll_back(std::size_t done, std::vector<std::string>& kept, const Writer& failed) {
        std::vector<bool> still_new(names_.size());
        std::string put_back, left_new, recovery;
        std::size_t put_back_count = 0;
        const auto listed = [](std::string& list, const std::string& item) {
            list += (list.empty() ? "" : ", ") + item;
        };
        for (std::size_t i = 0; i < done; ++i) {
            const std::string path = path_of(names_[i]);
            std::uint16_t code = 0;
            std::error_code e;
            const bool back = kept[i].empty() ? fs::remove(platform::file_path(path.c_str()), e) || !e
                                              : platform::rename_over(kept[i].c_str(), path.c_str(), code);
            if (back) {
                listed(put_back, path);
                ++put_back_count;
            } else {
                still_new[i] = true;
                listed(left_new, path + " (" + (kept[i].empty() ? e.message() : jury::meaning_of(code)) + ")");
                listed(recovery, kept[i].empty() ? "remove " + path : "rename " + kept[i] + " over " + path);
            }
            // Renamed back, or the old file's only name now: not to be removed.
            kept[i].clear();
        }
        remove_kept(kept);
        for (Writer& w : writers_) w.abandon();
        if (left_new.empty()) {
            const char* const as = put_back_count == 1 ? ", replaced before it, put back as it was)"
                                                       : ", replaced before it, put back as they were)";
            fail(1, failed.why() + (put_back.empty() ? "" : " (" + put_back + as));
        }
        std::string left_old;
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (!still_new[i]) listed(left_old, path_of(names_[i]));
        fail(1, dir_ + ": cannot be replaced: " + path_of(names_[done]) + ": " + failed.reason() +
                    "; the files replaced before it cannot all be put back, and the test is left half replaced: new " +
                    left_new + "; old " + left_old + ". To have the old test whole: " + recovery +
                    "; or run mstgen again for the new one");
    }

    void put_in_place_whole() {
        fs::path folder = fs::absolute(platform::file_path(dir_.c_str())).lexically_normal();
        if (folder.filename().empty()) folder = folder.parent_path();
        if (folder == folder.root_path()) given_up(dir_ + ": cannot be replaced: it is the root; nothing was changed");
        const std::vector<fs::path> others = other_files(folder);
        const fs::path version = new_version_beside(folder);
        for (const fs::path& other : others) {
            std::error_code e;
            fs::create_hard_link(folder / other, version / other, e);
            if (e) version_given_up(version, "a file cannot be linked into the new version: " + e.message());
        }
        auto name = names_.begin();
        for (Writer& w : writers_) {
            if (!w.commit_as(platform::name_bytes(version / platform::file_path(name->c_str())))) {
                std::error_code ignored;
                fs::remove_all(version, ignored);
                given_up(w.why());
            }
            ++name;
        }
        std::uint16_t code = 0;
        const platform::Exchange exchange = platform::exchange_folders(platform::name_bytes(version).c_str(),
                                                                       platform::name_bytes(folder).c_str(), code);
        if (exchange == platform::Exchange::failed)
            version_given_up(version, "the new version cannot take its name: " + jury::meaning_of(code));
        if (exchange == platform::Exchange::unsupported) {
            std::fprintf(stderr,
                         "mstgen: %s: the file system cannot exchange two folders: the files take their names one by "
                         "one, and a checker judging meanwhile may pair an old file with a new one\n",
                         dir_.c_str());
            std::string replaced;
            for (const std::string& n : names_) {
                std::error_code e;
                fs::rename(version / platform::file_path(n.c_str()), folder / platform::file_path(n.c_str()), e);
                if (e && replaced.empty()) version_given_up(version, n + " cannot be put in its place: " + e.message());
                if (e) {
                    std::error_code ignored;
                    fs::remove_all(version, ignored);
                    fail(1, dir_ + ": " + n + " cannot be put in its place: " + e.message() + "; " + replaced +
                                " replaced already, the rest not: run mstgen again");
                }
                replaced += (replaced.empty() ? "" : ", ") + n;
            }
        }
        // The old version, now under the new one's name.
        std::error_code e;
        fs::remove_all(version, e);
        if (e)
            std::fprintf(stderr, "mstgen: %s: the old version is left beside it: %s\n",
                         platform::name_bytes(version).c_str(), e.message().c_str());
    }

    // An empty folder beside FOLDER, made by this run alone: FOLDER's name, a
    // dot, a random hexadecimal number and ".new".
    fs::path new_version_beside(const fs::path& folder) {
        std::random_device random;
        for (int draw = 0; draw < 8; ++draw) {
            char part[16];
            std::snprintf(part, sizeof part, ".%08x.new", static_cast<unsigned>(random()));
            fs::path name = folder.filename();
            name += part;
            const fs::path version = folder.parent_path() / name;
            std::error_code e;
            if (fs::create_directory(version, e)) {
                // The test's readers keep the rights they had on it.
                fs::permissions(version, fs::status(folder, e).permissions(), e);
                if (e) version_given_up(version, "its rights cannot be given to the new version: " + e.message());
                return version;
            }
            if (e)
                given_up(dir_ + ": cannot be replaced: its new version cannot be made beside it: " + e.message() +
                         "; nothing was changed");
        }
        given_up(dir_ + ": cannot be replaced: every name drawn for its new version is taken; nothing was changed");
    }

    // The names of FOLDER that the run does not write. Only files are kept
    // in the new version: a folder, a link, a pipe or a device in a test
    // refuses the run, whose new version would lose it.
    std::vector<fs::path> other_files(const fs::path& folder) {
        std::vector<fs::path> others;
        std::error_code e;
        for (fs::directory_iterator it(folder, e), end; !e && it != end; it.increment(e)) {
            const fs::path name = it->path().filename();
            if (ours(name)) continue;
            if (!fs::is_regular_file(it->symlink_status(e)))
                given_up(dir_ + ": cannot be replaced: it holds " + platform::name_bytes(name) +
                         ", which is no file, and a test is replaced whole; nothing was changed");
            others.push_back(name);
        }
        if (e) given_up(dir_ + ": cannot be replaced: it cannot be listed: " + e.message() + "; nothing was changed");
        return others;
    }

    bool ours(const fs::path& name) const {
        auto w = writers_.begin();
        for (const std::string& n : names_) {
            if (name == platform::file_path(n.c_str()) || name == fs::path(platform::file_path(w->beside())).filename())
                return true;
            ++w;
        }
        return false;
    }

    [[noreturn]] void version_given_up(const fs::path& version, const std::string& why) {
        std::error_code ignored;
        fs::remove_all(version, ignored);
        given_up(dir_ + ": cannot be replaced: " + why + "; nothing was changed");
    }

    [[noreturn]] void given_up(const std::string& why) {
        for (Writer& w : writers_) w.abandon();
        fail(1, why);
    }
    std::string dir_;
    std::vector<std::string> names_;
    std::list<Writer> writers_;
};

void write_task(const Graph& g, Writer& out) {
    // The edge count is taken from the vector, so it includes an edge that planting appended.
    out.number(static_cast<std::uint64_t>(g.points)).put(' ').number(g.edges.size()).put('\n');
    for (const Edge& e : g.edges) out.number(e.a).put(' ').number(e.b).put(' ').number(e.w).put('\n');
}

void write_edge_list(const std::vector<std::uint32_t>& edges, Writer& out) {
    for (const std::uint32_t k : edges) out.number(k).put('\n');
}

std::uint64_t total_cost(const Graph& g, const std::vector<std::uint32_t>& edges) {
    // 64 bits, as 4095 edges at the largest cost add up to about 8.8 * 10^12.
    std::uint64_t sum = 0;
    for (const std::uint32_t k : edges) sum += g.edges[k - 1].w;
    return sum;
}

std::string write_output(const Graph& g, std::vector<std::uint32_t> edges, Files& files, const char* kind,
                         Random& rng) {
    shuffle(edges, rng);
    write_edge_list(edges, files.add(kind));
    return std::string(kind) + " cost " + std::to_string(total_cost(g, edges)) + "\n";
}

}  // namespace

int main(int system_argc, char** system_argv) {
    std::vector<std::string> arguments = platform::program_arguments(system_argc, system_argv);
    std::vector<char*> words;
    for (std::string& a : arguments) words.push_back(a.data());
    const int argc = static_cast<int>(words.size());
    char** const argv = words.data();
#if defined(SIGXFSZ)
    // Under a file-size limit a write fails instead of ending the run, so
    // that the new files are removed and the old ones kept.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const Options o = parse_options(argc, argv);
    Random rng(o.seed);
    Graph g = jury::random_graph(shape_of(o), rng);
    const std::vector<std::uint32_t> tree = kruskal(g);
    const RootedTree rooted(g, tree);

    std::vector<std::uint32_t> disconnected, heavier, second;
    if (wants(o, "disconnected") && !plant_disconnected(g, tree, rooted, rng, disconnected))
        fail(1, "no disconnected set: every tree edge leaves a lone point");
    if (wants(o, "heavier") && !heavier_tree(g, tree, rooted, rng, heavier))
        fail(1, "no heavier spanning tree: no edge costs more than the tree path it closes");
    if (wants(o, "mst2") && !second_minimum_tree(g, tree, rooted, rng, second))
        fail(1, "no second minimum spanning tree: no tied costs on a cycle");

    Files files(o.dir);
    write_task(g, files.add("input"));
    write_edge_list(tree, files.add("answer"));
    std::string lines = "points " + std::to_string(g.points) + " edges " + std::to_string(g.edges.size()) + " cost " +
                        std::to_string(total_cost(g, tree)) + "\n";
    if (wants(o, "mst")) lines += write_output(g, tree, files, "mst", rng);
    if (wants(o, "mst2")) lines += write_output(g, second, files, "mst2", rng);
    if (wants(o, "heavier")) lines += write_output(g, heavier, files, "heavier", rng);
    if (wants(o, "disconnected")) lines += write_output(g, disconnected, files, "disconnected", rng);
    files.put_in_place();
    std::fputs(lines.c_str(), stdout);
    return 0;
}
