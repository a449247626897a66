#include "SineBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif
#include <initializer_list>

namespace corvalune
{
namespace
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #define CORVALUNE_INLINE_SINE 1

    // The polynomial's coefficients. The second set serves the quadrants in
    // which the result changes sign.
    struct Coefficients
    {
        double c0, c1, c2, c3, c4;   // cosine on the reduced argument
        double s1, s2, s3;           // sine on the reduced argument
    };

    constexpr Coefficients quadrants[2] = {
        { 0x1.0p+0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16,
          -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 },
        { -0x1.0p+0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16,
          -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 },
    };

    constexpr double quadrantSigns[4] = { 1.0, -1.0, -1.0, 1.0 };
    constexpr double twoOverPiScaled = 0x1.45f306dc9c883p+23;   // 2/pi * 2^24
    constexpr double halfPi = 0x1.921fb54442d18p+0;

    // Exponent bits of the arguments handled inline: from about 2^-12 (below
    // it the sine is the argument itself) up to 120.
    constexpr uint32_t tinyTop = 0x397;
    constexpr uint32_t largeTop = 0x42e;

    __attribute__ ((target ("fma"))) float inlineSine (float y) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        const uint32_t top = (bits >> 20) & 0x7ffu;

        if (top <= tinyTop)
            return y;
        if (top > largeTop)
            return std::sin (y);

        const auto x = (double) y;
        const int32_t n = ((int32_t) (x * twoOverPiScaled) + 0x800000) >> 24;
        const double reduced = std::fma (-(double) n, halfPi, x);
        const double x2 = reduced * reduced;
        const Coefficients& p = quadrants[(n & 2) != 0 ? 1 : 0];

        if ((n & 1) == 0)
        {
            const double x1 = reduced * quadrantSigns[n & 3];
            const double tail = std::fma (x2, p.s3, p.s2);
            const double x3 = x2 * x1;
            const double x7 = x2 * x3;
            const double head = std::fma (x3, p.s1, x1);
            return (float) std::fma (tail, x7, head);
        }

        const double x4 = x2 * x2;
        const double low = std::fma (x2, p.c1, p.c0);
        const double high = std::fma (x2, p.c4, p.c3);
        const double x6 = x2 * x4;
        const double head = std::fma (x4, p.c2, low);
        return (float) std::fma (high, x6, head);
    }

    // Four sines at a time. The quadrant's set of coefficients only flips the
    // sign of every term (rounding is symmetric), so every lane is worked out
    // with the first set and the sign is applied at the end.
    __attribute__ ((target ("avx2,fma"))) void inlineSineQuad (const float* arguments, float* sines) noexcept
    {
        const auto& p = quadrants[0];
        const __m256d x = _mm256_cvtps_pd (_mm_loadu_ps (arguments));
        const __m128i scaled = _mm256_cvttpd_epi32 (_mm256_mul_pd (x, _mm256_set1_pd (twoOverPiScaled)));
        const __m128i n = _mm_srai_epi32 (_mm_add_epi32 (scaled, _mm_set1_epi32 (0x800000)), 24);
        const __m256d reduced = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), _mm256_set1_pd (halfPi), x);
        const __m256d x2 = _mm256_mul_pd (reduced, reduced);

        const __m256d tail = _mm256_fmadd_pd (x2, _mm256_set1_pd (p.s3), _mm256_set1_pd (p.s2));
        const __m256d x3 = _mm256_mul_pd (x2, reduced);
        const __m256d x7 = _mm256_mul_pd (x2, x3);
        const __m256d sineHead = _mm256_fmadd_pd (x3, _mm256_set1_pd (p.s1), reduced);
        const __m256d sine = _mm256_fmadd_pd (tail, x7, sineHead);

        const __m256d x4 = _mm256_mul_pd (x2, x2);
        const __m256d low = _mm256_fmadd_pd (x2, _mm256_set1_pd (p.c1), _mm256_set1_pd (p.c0));
        const __m256d high = _mm256_fmadd_pd (x2, _mm256_set1_pd (p.c4), _mm256_set1_pd (p.c3));
        const __m256d x6 = _mm256_mul_pd (x2, x4);
        const __m256d cosineHead = _mm256_fmadd_pd (x4, _mm256_set1_pd (p.c2), low);
        const __m256d cosine = _mm256_fmadd_pd (high, x6, cosineHead);

        const __m256i quadrant = _mm256_cvtepi32_epi64 (n);
        const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quadrant, _mm256_set1_epi64x (1)), _mm256_set1_epi64x (1)));
        const __m256d signBits = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (quadrant, _mm256_set1_epi64x (2)), 62));
        const __m256d result = _mm256_xor_pd (_mm256_blendv_pd (sine, cosine, odd), signBits);

        _mm_storeu_ps (sines, _mm256_cvtpd_ps (result));
    }

    bool insidePolynomialRange (float y) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        const uint32_t top = (bits >> 20) & 0x7ffu;
        return top > tinyTop && top <= largeTop;
    }

    __attribute__ ((target ("avx2,fma"))) void inlineSines (const float* arguments, float* sines, int32_t count) noexcept
    {
        int32_t i = 0;

        for (; i + 4 <= count; i += 4)
        {
            if (insidePolynomialRange (arguments[i]) && insidePolynomialRange (arguments[i + 1])
                && insidePolynomialRange (arguments[i + 2]) && insidePolynomialRange (arguments[i + 3]))
                inlineSineQuad (arguments + i, sines + i);
            else
                for (int32_t k = i; k < i + 4; ++k)
                    sines[k] = inlineSine (arguments[k]);
        }

        for (; i < count; ++i)
            sines[i] = inlineSine (arguments[i]);
    }

    // The library takes its fused multiply-add sine where the processor has
    // both FMA and AVX2; check that one against the library on a spread of
    // arguments, every quadrant and both ends of the range included.
    bool inlineSineMatchesLibrary() noexcept
    {
        if (! __builtin_cpu_supports ("fma") || ! __builtin_cpu_supports ("avx2"))
            return false;

        constexpr int32_t steps = 20000;
        constexpr int32_t batch = 256;
        float arguments[batch];
        float sines[batch];

        for (const float range : { 7.0f, 121.0f })
        {
            for (int32_t first = -steps; first <= steps; first += batch)
            {
                const int32_t count = std::min (batch, steps + 1 - first);
                for (int32_t i = 0; i < count; ++i)
                    arguments[i] = (float) (first + i) * (range / (float) steps);

                inlineSines (arguments, sines, count);

                for (int32_t i = 0; i < count; ++i)
                {
                    const float expected = std::sin (arguments[i]);
                    if (std::memcmp (&expected, &sines[i], sizeof (float)) != 0)
                        return false;
                }
            }
        }
        return true;
    }

    const bool useInlineSine = inlineSineMatchesLibrary();
#else
    constexpr bool useInlineSine = false;
#endif
} // namespace

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept
{
#if defined(CORVALUNE_INLINE_SINE)
    if (useInlineSine)
    {
        inlineSines (arguments, sines, count);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i)
        sines[i] = std::sin (arguments[i]);
}

bool sinesAreInline() noexcept
{
    return useInlineSine;
}
} // namespace corvalune
