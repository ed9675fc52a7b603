// Runs of blanks, passed over in place: the first byte from a place on
// that is no blank, and the first that the end-of-data test does not pass
// over, 64 bytes at a time by AVX2, sixteen by SSE2, and byte by byte, each
// implementation beside its plain twin (past_run_by_bytes). Below both sets
// of reading rules: the general rules skip blanks by these runs, and the
// in-place reads (fast_paths.h) build on the same byte classes and on the
// choice of implementation made here.
#pragma once

#include <bit>
#include <cstdint>

#include "textio/runtime.h"

#ifndef MSTCHECK_FAST_PATHS
#define MSTCHECK_FAST_PATHS 1
#endif

#if defined(__x86_64__) || defined(__i386__)
#define MSTCHECK_SSE2_LINES 1
#include <emmintrin.h>
// The mark of code that uses SSE2: built for it where it is not the
// baseline (the 32-bit build), and then called only once CPUID has said
// yes. A function can inline such code only if it carries the mark too.
#if defined(__SSE2__)
#define MSTCHECK_SSE2_TARGET
#else
#include <cpuid.h>
#define MSTCHECK_SSE2_TARGET gnu::target("sse2")
#endif
#else
#define MSTCHECK_SSE2_LINES 0
#endif

// On x86-64 the usual lines are also checked by AVX2 with BMI2, when CPUID
// says that the processor has them; the 32-bit build has SSE2 at most.
#if defined(__x86_64__)
#define MSTCHECK_AVX2_BLOCKS 1
#include <cpuid.h>
#include <immintrin.h>
#define MSTCHECK_AVX2_TARGET gnu::target("avx2,bmi,bmi2,popcnt")
#else
#define MSTCHECK_AVX2_BLOCKS 0
#endif

namespace textio {

// Byte 26 ends a file's data for good, and stands behind the data in the
// buffer as the sentinel that stops every scan.
inline constexpr unsigned char END_MARK = 26;

namespace fast {

inline constexpr bool ENABLED = MSTCHECK_FAST_PATHS != 0;

// A blank that can end a token here: 0..32 but not 26, which is the end mark
// or the sentinel.
inline bool ends_token(unsigned char c) { return c <= 32 && c != END_MARK; }

// A byte that the end-of-data test passes over: tab, LF, CR, space.
inline bool passed_over_at_end(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// From P past the bytes of which IN_RUN holds, one at a time: the plain
// twin of sse2::past_run, and the run where there is no SSE2 step.
template <bool (*IN_RUN)(unsigned char)>
inline const unsigned char* past_run_by_bytes(const unsigned char* p) {
    while (IN_RUN(*p)) ++p;
    return p;
}

// std::countr_zero, where the library has it; judges compile the single
// sources as C++17 too. BITS is not 0.
template <class Bits>
[[gnu::always_inline]] inline int trailing_zeros(Bits bits) {
#if defined(__cpp_lib_bitops)
    return std::countr_zero(bits);
#else
    static_assert(sizeof(Bits) == 4 || sizeof(Bits) == 8);
    if constexpr (sizeof(Bits) == 8)
        return __builtin_ctzll(bits);
    else
        return __builtin_ctz(bits);
#endif
}

template <class Bits>
[[gnu::always_inline]] inline int leading_zeros(Bits bits) {
#if defined(__cpp_lib_bitops)
    return std::countl_zero(bits);
#else
    static_assert(sizeof(Bits) == 4 || sizeof(Bits) == 8);
    if constexpr (sizeof(Bits) == 8)
        return __builtin_clzll(bits);
    else
        return __builtin_clz(bits);
#endif
}

#if MSTCHECK_SSE2_LINES
namespace sse2 {

// True when the SSE2 steps are to be taken: the processor runs SSE2 (always
// on x86-64, by CPUID on x86) and no lower step is forced.
inline bool usable() {
    if (step_limit < Step::sse2) return false;
#if defined(__SSE2__)
    return true;
#else
    // Asked once a run: the blanks' runs ask at every read, and a CPUID
    // under a hypervisor is a trap.
    static const bool has_sse2 = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
    }();
    return has_sse2;
#endif
}

// Bit I set when byte P[I] of the sixteen at P is one that the end-of-data
// test passes over.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline std::uint32_t passed_over_bits(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
}

// Bit I set when byte P[I] of the sixteen at P is a blank that ends a token:
// 0 .. 32 but 26. Moved by 0x80, the bytes compare as unsigned.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline std::uint32_t blank_bits(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i below_33 = _mm_cmplt_epi8(_mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))),
                                            _mm_set1_epi8(static_cast<char>(33 ^ 0x80)));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(END_MARK)), below_33)));
}

// From P past the bytes of CLASS, sixteen at a time: the first byte that is
// not of it. A run stops at the sentinel, which no class holds, so the
// loads stay within the buffer's slack.
template <std::uint32_t (*CLASS)(const unsigned char*)>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* past_run(const unsigned char* p) {
    constexpr std::uint32_t ALL = 0xFFFF;
    for (;; p += 16)
        if (const std::uint32_t in = CLASS(p); in != ALL) return p + trailing_zeros(~in & ALL);
}

// The runs below by SSE2: a call of their own, built for it, in the 32-bit
// build.
[[MSTCHECK_SSE2_TARGET]] inline const unsigned char* past_blanks_run(const unsigned char* p) {
    return past_run<blank_bits>(p);
}
[[MSTCHECK_SSE2_TARGET]] inline const unsigned char* past_passed_over_run(const unsigned char* p) {
    return past_run<passed_over_bits>(p);
}

}  // namespace sse2
#endif

#if MSTCHECK_AVX2_BLOCKS
namespace avx2 {

// The processor runs AVX2, BMI1, BMI2 and POPCNT, and the system keeps the
// 256-bit registers (XCR0 holds the SSE and AVX states).
inline bool processor_has() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0 || (ecx & bit_POPCNT) == 0) return false;
    unsigned xcr0 = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    constexpr unsigned SSE_AND_AVX_STATE = 6;
    if ((xcr0 & SSE_AND_AVX_STATE) != SSE_AND_AVX_STATE) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & bit_AVX2) != 0 && (ebx & bit_BMI) != 0 && (ebx & bit_BMI2) != 0;
}

// True when the AVX2 steps are to be taken. The processor is asked once a
// run: the blanks' runs ask at every end-of-data test.
inline bool usable() {
    static const bool has = processor_has();
    return step_limit >= Step::avx2 && has;
}

// Bit I set for byte I of HITS that is set, moved to the I-th bit of a block.
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline std::uint64_t bits_of(__m256i hits, int at) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))} << at;
}

// The 32 BYTES that the end-of-data test passes over, as sse2::passed_over_bits.
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline __m256i passed_over_hits(__m256i bytes) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                           _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\t'))));
}

// The blanks that end a token, 0 .. 32 but 26, as sse2::blank_bits: a byte
// at most 32 is its own minimum with 32.
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline __m256i blank_hits(__m256i bytes) {
    const __m256i below_33 = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(32)), bytes);
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(26)), below_33);
}

// As sse2::past_run, 64 bytes at a time: the sentinel stops the run within
// the 64 bytes that hold it, so the loads stay within the buffer's slack.
template <__m256i (*CLASS)(__m256i)>
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline const unsigned char* past_run(const unsigned char* p) {
    for (;; p += 64) {
        const __m256i low = CLASS(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        const __m256i high = CLASS(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
        if (_mm256_movemask_epi8(_mm256_and_si256(low, high)) == -1) continue;
        const std::uint64_t in = bits_of(low, 0) | bits_of(high, 32);
        return p + trailing_zeros(~in);
    }
}

[[MSTCHECK_AVX2_TARGET]] inline const unsigned char* past_blanks_run(const unsigned char* p) {
    return past_run<blank_hits>(p);
}
[[MSTCHECK_AVX2_TARGET]] inline const unsigned char* past_passed_over_run(const unsigned char* p) {
    return past_run<passed_over_hits>(p);
}

}  // namespace avx2
#endif

}  // namespace fast

// The first byte from P on that is no blank, and the first that the
// end-of-data test does not pass over: 64 at a time by AVX2 and sixteen by
// SSE2 where the steps take them, so that megabytes of blanks before a contestant's numbers
// or a reference's cost little; byte by byte elsewhere, and built without
// the in-place reads. The sentinel ends every run.
inline const unsigned char* past_blanks_run(const unsigned char* p) {
#if MSTCHECK_AVX2_BLOCKS
    if (fast::ENABLED && fast::avx2::usable()) return fast::avx2::past_blanks_run(p);
#endif
#if MSTCHECK_SSE2_LINES
    if (fast::ENABLED && fast::sse2::usable()) return fast::sse2::past_blanks_run(p);
#endif
    return fast::past_run_by_bytes<fast::ends_token>(p);
}
inline const unsigned char* past_passed_over_run(const unsigned char* p) {
#if MSTCHECK_AVX2_BLOCKS
    if (fast::ENABLED && fast::avx2::usable()) return fast::avx2::past_passed_over_run(p);
#endif
#if MSTCHECK_SSE2_LINES
    if (fast::ENABLED && fast::sse2::usable()) return fast::sse2::past_passed_over_run(p);
#endif
    return fast::past_run_by_bytes<fast::passed_over_at_end>(p);
}

}  // namespace textio
