// The words of the jury tool's findings that come from a table of their own:
// which number of the reference, and a token shown as the checker saw it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jury/findings.h"

namespace {

TEST(FindingText, NumbersOfTheReferenceByPlace) {
    const struct {
        std::size_t index;
        const char* words;
    } rows[] = {{0, "the first number"}, {1, "the 2nd number"},     {2, "the 3rd number"},
                {3, "the 4th number"},   {10, "the 11th number"},   {11, "the 12th number"},
                {12, "the 13th number"}, {20, "the 21st number"},   {21, "the 22nd number"},
                {22, "the 23rd number"}, {110, "the 111th number"}, {4094, "the 4095th number"}};
    for (const auto& row : rows) EXPECT_EQ(jury::nth_number(row.index), row.words) << row.index;
}

jury::TokenSeen token(const std::string& bytes) {
    jury::TokenSeen seen;
    seen.size = static_cast<std::int32_t>(bytes.size());
    std::memcpy(seen.bytes, bytes.data(), bytes.size());
    return seen;
}

TEST(FindingText, TokensShownWithBytesOutsidePrintableAsciiEscaped) {
    const struct {
        std::string bytes;
        const char* shown;
    } rows[] = {
        {"12abc", "\"12abc\""},
        {"\xEF\xBB\xBF"
         "3",
         "\"\\xEF\\xBB\\xBF3\""},
        {"1\xC2\xA0"
         "2",
         "\"1\\xC2\\xA02\""},
        {"a\\b\"c", "\"a\\x5Cb\\x22c\""},
        {"\x7F~!", "\"\\x7F~!\""},
        {std::string(41, '9'), "\"9999999999999999999999999999999999999999...\""},
    };
    for (const auto& row : rows) EXPECT_EQ(jury::shown_token(token(row.bytes)), row.shown) << row.bytes;
}

}  // namespace
