// A peer of the checker, written the way a jury member usually writes one:
// fscanf into a std::vector, then the same rules: the graph, the reference
// cost, the contestant's edge numbers checked for range, then count, cost,
// and every point touched and joined to point 1. It writes the same verdict
// line to "report", so the benchmark can compare the two.
//
//   peer POINTS INPUT OUTPUT ANSWER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Edge {
    int a, b, w;
};

// The verdict texts are kept here in UTF-8; the report is Windows-1251.
std::string to_cp1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // ASCII bytes are the same in both encodings.
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Joins a two-byte sequence and steps past its second byte: D0 9F gives 0x10 << 6 | 0x1F =
        // 0x41F, which becomes 0xCF. Longer sequences are not decoded, so the texts must keep to
        // one- and two-byte letters.
        const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        if (code >= 0x410 && code <= 0x44F)
            out += static_cast<char>(0xC0 + (code - 0x410));
        else if (code == 0x406)
            out += '\xB2';
        else if (code == 0x456)
            out += '\xB3';
        else if (code == 0x457)
            out += '\xBF';
        else if (code == 0x404)
            out += '\xAA';
        else if (code == 0x454)
            out += '\xBA';
        else
            out += '?';
    }
    return out;
}

// Ends the process, so the code after a failed check in main may rely on that check having passed.
// Binary mode keeps the CR LF as written.
[[noreturn]] void verdict(const std::string& line) {
    FILE* report = std::fopen("report", "wb");
    if (report == nullptr) std::exit(1);
    std::fprintf(report, "%s\r\n", to_cp1251(line).c_str());
    std::fclose(report);
    std::exit(0);
}

// Halves the path as it climbs: with 1 -> 2 -> 3 -> 4, find(1) points 1 at 3 and returns 4.
int find(std::vector<int>& parent, int p) {
    while (parent[p] != p) p = parent[p] = parent[parent[p]];
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::printf("usage: peer POINTS INPUT OUTPUT ANSWER\n");
        return 1;
    }
    const int points = std::atoi(argv[1]);
    FILE* in = std::fopen(argv[2], "r");
    FILE* out = std::fopen(argv[3], "r");
    FILE* ans = std::fopen(argv[4], "r");
    if (in == nullptr) verdict("0 - Неможливо відкрити вхідний файл");
    if (out == nullptr) verdict("0 - Неможливо відкрити вихідний файл");
    if (ans == nullptr) verdict("0 - Неможливо відкрити файл відповіді");

    int nv = 0, ne = 0;
    // 8386560 is 4096 * 4095 / 2, the edges of a complete graph on 4096 points.
    if (std::fscanf(in, "%d %d", &nv, &ne) != 2 || nv < 1 || nv > 4096 || ne < 0 || ne > 8386560) {
        std::printf("bad task input\n");
        return 1;
    }
    // Entry 0 stays a zero edge, so edge numbers index the table directly.
    std::vector<Edge> edges(static_cast<std::size_t>(ne) + 1, Edge{0, 0, 0});
    for (int k = 1; k <= ne; ++k) {
        Edge& e = edges[k];
        if (std::fscanf(in, "%d %d %d", &e.a, &e.b, &e.w) != 3) {
            std::printf("bad edge line %d\n", k);
            return 1;
        }
    }
    std::fclose(in);

    std::uint64_t w0 = 0;
    for (int i = 0; i < nv - 1; ++i) {
        int k = 0;
        // Number 0 is accepted here and adds cost 0; a negative cost must be refused before the
        // unsigned cast below.
        if (std::fscanf(ans, "%d", &k) != 1 || k < 0 || k > ne || edges[k].w < 0) {
            std::printf("bad reference answer\n");
            return 1;
        }
        w0 += static_cast<std::uint64_t>(edges[k].w);
    }
    std::fclose(ans);

    // Sized by the limit rather than nv, because end points up to 4096 pass the check below even
    // when nv is smaller.
    std::vector<bool> touched(4097, false);
    std::vector<int> parent(4097);
    std::iota(parent.begin(), parent.end(), 0);
    std::uint64_t w = 0;
    int nt = 0;
    int k = 0;
    int got = 0;
    // fscanf gives 0 on text that is no number and EOF at the end, which the test after the loop
    // tells apart.
    while ((got = std::fscanf(out, "%d", &k)) == 1) {
        if (k <= 0 || k > ne) verdict("0 - неприпустимий номер ребра " + std::to_string(k));
        const Edge& e = edges[k];
        if (e.a < 1 || e.a > 4096 || e.b < 1 || e.b > 4096 || e.w < 0) {
            std::printf("bad edge %d in the task input\n", k);
            return 1;
        }
        ++nt;
        w += static_cast<std::uint64_t>(e.w);
        touched[e.a] = touched[e.b] = true;
        // A repeated edge joins a root to itself, yet still counts in nt and w.
        parent[find(parent, e.a)] = find(parent, e.b);
    }
    if (got != EOF) verdict("0 - помилка зчитування вихідного файлу");
    std::fclose(out);

    // Once the count is nv - 1, joining all nv points proves a tree, so cycles need no test of
    // their own.
    if (nt != nv - 1) verdict("0 - Кількість ребер " + std::to_string(nt) + " відмінна від " + std::to_string(nv - 1));
    if (w != w0) verdict("0 - Сума витрат " + std::to_string(w) + " відмінна від очікуваної " + std::to_string(w0));
    // With nv = 1 no edge is listed, so point 1 would wrongly fail the touched test.
    if (nv >= 2) {
        for (int p = 1; p <= nv; ++p) {
            if (!touched[p]) verdict("0 - Пункт " + std::to_string(p) + " недосяжний ");
        }
        // Catches separate pieces: edges 1-2, 3-4 and a repeated 3-4 touch all four points, but
        // point 3 fails here.
        for (int p = 2; p <= nv; ++p) {
            if (find(parent, p) != find(parent, 1)) verdict("0 - Пункт " + std::to_string(p) + " недосяжний ");
        }
    }
    verdict(std::to_string(points) + " - Все гаразд");
}
