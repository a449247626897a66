#include "SineBatch.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

// The portable multiply-add's error-free steps need every operation rounded
// to double (no wider intermediates) and no contraction into fused
// multiply-adds (the build turns contraction off for the engine).
#if ! defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
 #error "The engine's sine needs double arithmetic without excess precision (SSE2 on x86)"
#endif

namespace corvalune
{
namespace
{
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
    constexpr double halfPiHigh = 0x1.921fb54442d00p+0;   // its first 46 bits
    constexpr double halfPiLow = 0x1.8p-48;               // and the rest
    static_assert (halfPiHigh + halfPiLow == halfPi);
    constexpr double twoPi = 0x1.921fb54442d18p+2;

    // Exponent bits of the arguments the polynomial takes directly: from
    // 2^-12 (below it the sine is the argument itself) up to 120, exclusive.
    constexpr uint32_t tinyTop = 0x397;
    constexpr uint32_t largeTop = 0x42e;

    uint32_t topBitsOf (float y) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        return (bits >> 20) & 0x7ffu;
    }

    // Multiply-add rounded once by the processor's FMA instruction. Only
    // used inside functions compiled for FMA, where the compiler emits the
    // instruction; never the C library's fma(), which is not correctly
    // rounded everywhere (MinGW-w64's rounds the product to 64 bits first).
    struct FusedByInstruction
    {
        static double multiplyAdd (double a, double b, double c) noexcept { return __builtin_fma (a, b, c); }
    };

    // Two doubles in whatever vector unit the processor has (SSE2 on x86-64).
    using Pair = double __attribute__ ((vector_size (16)));
    using PairBits = int64_t __attribute__ ((vector_size (16)));
    using PairUnsigned = uint64_t __attribute__ ((vector_size (16)));

    // a = high + low exactly, each half with 26 significant bits.
    __attribute__ ((always_inline)) inline Pair highHalfOf (Pair a) noexcept
    {
        const Pair scaled = 0x1.0000002p+27 * a;   // 2^27 + 1
        return scaled - (scaled - a);
    }

    // a * b + c rounded once, without FMA instructions or the C library's
    // fma(), which is not correctly rounded everywhere (MinGW-w64's rounds
    // the product first). Boldo and Melquiond's emulation: the product as
    // the sum of two doubles (Dekker), its high part added to c without
    // error (Knuth), the two low parts added with rounding to odd, and the
    // final sum rounded to nearest, which rounds the exact value once. Needs
    // operations rounded to double, without contraction (see the top).
    __attribute__ ((always_inline)) inline Pair multiplyAddRoundedOnce (Pair a, Pair b, Pair c) noexcept
    {
        const Pair aHigh = highHalfOf (a);
        const Pair bHigh = highHalfOf (b);
        const Pair aLow = a - aHigh;
        const Pair bLow = b - bHigh;
        const Pair product = a * b;
        const Pair productError = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;

        const Pair sum = c + product;
        const Pair productPart = sum - c;
        const Pair sumError = (c - (sum - productPart)) + (product - productPart);

        // sumError + productError rounded to odd: when not exact, the
        // neighbour toward zero of the exact sum with its last bit set.
        const Pair low = sumError + productError;
        const Pair lowPart = low - sumError;
        const Pair lowError = (sumError - (low - lowPart)) + (productError - lowPart);
        const auto inexact = (PairBits) (lowError != 0.0);
        const auto lowBits = (PairUnsigned) low;
        const auto roundedAway = (lowBits ^ (PairUnsigned) lowError) >> 63;   // 1 where |low| is too large
        const auto toOdd = (lowBits - roundedAway) | 1u;
        return sum + (Pair) (((PairBits) toOdd & inexact) | ((PairBits) lowBits & ~inexact));
    }

    struct FusedInSoftware
    {
        static double multiplyAdd (double a, double b, double c) noexcept
        {
            return multiplyAddRoundedOnce (Pair { a, a }, Pair { b, b }, Pair { c, c })[0];
        }
    };

    // The polynomial for |x| below 120 (a little more is fine); Fused rounds
    // each multiply-add once. Inlined into each path so that the FMA paths
    // get the instruction.
    template <typename Fused>
    __attribute__ ((always_inline)) inline double polynomialSine (double x) noexcept
    {
        const int32_t n = ((int32_t) (x * twoOverPiScaled) + 0x800000) >> 24;
        const double reduced = Fused::multiplyAdd (-(double) n, halfPi, x);
        const double x2 = reduced * reduced;
        const Coefficients& p = quadrants[(n & 2) != 0 ? 1 : 0];

        if ((n & 1) == 0)
        {
            const double x1 = reduced * quadrantSigns[n & 3];
            const double tail = Fused::multiplyAdd (x2, p.s3, p.s2);
            const double x3 = x2 * x1;
            const double x7 = x2 * x3;
            const double head = Fused::multiplyAdd (x3, p.s1, x1);
            return Fused::multiplyAdd (tail, x7, head);
        }

        const double x4 = x2 * x2;
        const double low = Fused::multiplyAdd (x2, p.c1, p.c0);
        const double high = Fused::multiplyAdd (x2, p.c4, p.c3);
        const double x6 = x2 * x4;
        const double head = Fused::multiplyAdd (x4, p.c2, low);
        return Fused::multiplyAdd (high, x6, head);
    }

    template <typename Fused>
    __attribute__ ((always_inline)) inline float engineSine (float y) noexcept
    {
        const uint32_t top = topBitsOf (y);

        if (top <= tinyTop)
            return y;
        if (top <= largeTop)
            return (float) polynomialSine<Fused> ((double) y);
        if (! std::isfinite (y))
            return std::numeric_limits<float>::quiet_NaN();
        // fmod's result is exact by definition (it is representable), so
        // this is the same on every system.
        return (float) polynomialSine<Fused> (std::fmod ((double) y, twoPi));
    }

    bool insidePolynomialRange (float y) noexcept
    {
        const uint32_t top = topBitsOf (y);
        return top > tinyTop && top <= largeTop;
    }

    __attribute__ ((always_inline)) inline Pair both (double value) noexcept
    {
        return Pair { value, value };
    }

    // Two sines at a time with the software multiply-add. As in sineQuad
    // below, both lanes use the first set of coefficients and take the
    // quadrant's sign at the end.
    void portableSinePair (const float* arguments, float* sines) noexcept
    {
        const auto& p = quadrants[0];
        const Pair x = { (double) arguments[0], (double) arguments[1] };
        const PairBits n = (__builtin_convertvector (x * twoOverPiScaled, PairBits) + 0x800000) >> 24;
        // x - n pi/2 rounded once without a multiply-add: n has at most 7
        // bits, so both parts of n pi/2 are exact, and x - n halfPiHigh is
        // exact too (the two are within a factor of two, or n is 0).
        const Pair nPair = __builtin_convertvector (n, Pair);
        const Pair reduced = (x - nPair * halfPiHigh) - nPair * halfPiLow;
        const Pair x2 = reduced * reduced;

        const Pair tail = multiplyAddRoundedOnce (x2, both (p.s3), both (p.s2));
        const Pair x3 = x2 * reduced;
        const Pair x7 = x2 * x3;
        const Pair sineHead = multiplyAddRoundedOnce (x3, both (p.s1), reduced);
        const Pair sine = multiplyAddRoundedOnce (tail, x7, sineHead);

        const Pair x4 = x2 * x2;
        const Pair low = multiplyAddRoundedOnce (x2, both (p.c1), both (p.c0));
        const Pair high = multiplyAddRoundedOnce (x2, both (p.c4), both (p.c3));
        const Pair x6 = x2 * x4;
        const Pair cosineHead = multiplyAddRoundedOnce (x4, both (p.c2), low);
        const Pair cosine = multiplyAddRoundedOnce (high, x6, cosineHead);

        const PairBits odd = -(n & 1);
        const auto chosen = ((PairBits) sine & ~odd) | ((PairBits) cosine & odd);
        const auto signBits = (PairBits) ((PairUnsigned) (n & 2) << 62);
        const auto result = (Pair) (chosen ^ signBits);
        sines[0] = (float) result[0];
        sines[1] = (float) result[1];
    }

    void portableSines (const float* arguments, float* sines, int32_t count) noexcept
    {
        int32_t i = 0;

        for (; i + 2 <= count; i += 2)
        {
            if (insidePolynomialRange (arguments[i]) && insidePolynomialRange (arguments[i + 1]))
                portableSinePair (arguments + i, sines + i);
            else
                for (int32_t k = i; k < i + 2; ++k)
                    sines[k] = engineSine<FusedInSoftware> (arguments[k]);
        }

        if (i < count)
            sines[i] = engineSine<FusedInSoftware> (arguments[i]);
    }

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #define CORVALUNE_X86_SINE_PATHS 1

    __attribute__ ((target ("fma"))) void scalarFmaSines (const float* arguments, float* sines, int32_t count) noexcept
    {
        for (int32_t i = 0; i < count; ++i)
            sines[i] = engineSine<FusedByInstruction> (arguments[i]);
    }

    // Four sines at a time. The quadrant's set of coefficients only flips the
    // sign of every term (rounding is symmetric), so every lane is worked out
    // with the first set and the sign is applied at the end.
    __attribute__ ((target ("avx2,fma"))) void sineQuad (const float* arguments, float* sines) noexcept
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

    __attribute__ ((target ("avx2,fma"))) void batchSines (const float* arguments, float* sines, int32_t count) noexcept
    {
        int32_t i = 0;

        for (; i + 4 <= count; i += 4)
        {
            if (insidePolynomialRange (arguments[i]) && insidePolynomialRange (arguments[i + 1])
                && insidePolynomialRange (arguments[i + 2]) && insidePolynomialRange (arguments[i + 3]))
                sineQuad (arguments + i, sines + i);
            else
                for (int32_t k = i; k < i + 4; ++k)
                    sines[k] = engineSine<FusedByInstruction> (arguments[k]);
        }

        for (; i < count; ++i)
            sines[i] = engineSine<FusedByInstruction> (arguments[i]);
    }
#endif

    SinePath fastestPath() noexcept
    {
#if defined(CORVALUNE_X86_SINE_PATHS)
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("fma"))
            return __builtin_cpu_supports ("avx2") ? SinePath::batchAvx2Fma : SinePath::scalarFma;
#endif
        return SinePath::portable;
    }

    // Zero, the portable path, until this is initialised: the same values.
    std::atomic<SinePath> activePath { fastestPath() };

} // namespace

double exactMultiplyAdd (double a, double b, double c) noexcept
{
    return multiplyAddRoundedOnce (Pair { a, a }, Pair { b, b }, Pair { c, c })[0];
}

void sinesOf (SinePath path, const float* arguments, float* sines, int32_t count) noexcept
{
    switch (path)
    {
#if defined(CORVALUNE_X86_SINE_PATHS)
        case SinePath::batchAvx2Fma: batchSines (arguments, sines, count); return;
        case SinePath::scalarFma: scalarFmaSines (arguments, sines, count); return;
#else
        case SinePath::batchAvx2Fma:
        case SinePath::scalarFma:
#endif
        case SinePath::portable: break;
    }
    portableSines (arguments, sines, count);
}

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept
{
    sinesOf (activePath.load (std::memory_order_relaxed), arguments, sines, count);
}

float sineOf (float argument) noexcept
{
    float sine;
    sinesOf (&argument, &sine, 1);
    return sine;
}

SinePath sinePath() noexcept
{
    return activePath.load (std::memory_order_relaxed);
}

const char* nameOf (SinePath path) noexcept
{
    switch (path)
    {
        case SinePath::batchAvx2Fma: return "AVX2 and FMA, four at a time";
        case SinePath::scalarFma: return "FMA, one at a time";
        case SinePath::portable: break;
    }
    return "portable";
}

bool isAvailable (SinePath path) noexcept
{
    return path <= fastestPath();
}

void useSinePath (SinePath path) noexcept
{
    activePath.store (path, std::memory_order_relaxed);
}
} // namespace corvalune
