#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

// Small groups of numbers worked on side by side: the engine's loops are
// written once over a lane type and run four floats (or two doubles) at a
// time, and one at a time for what is left over. Every operation is the
// scalar one in each lane, so the results are the same to the bit whichever
// width runs, and whether the lanes are SSE2 registers or plain arrays. The
// arrays serve processors without SSE2, and any build configured with
// CORVALUNE_SCALAR_LANES, which the tests use to prove it.
#if defined(__SSE2__) && ! defined(CORVALUNE_SCALAR_LANES)
 #include <emmintrin.h>
 #define CORVALUNE_SSE2_LANES 1
#else
 #define CORVALUNE_SSE2_LANES 0
#endif

namespace corvalune
{
namespace lanes
{
    // The scalar rules the SSE2 instructions follow, for the array lanes.
    template <typename T>
    constexpr T smaller (T a, T b) noexcept
    {
        return a < b ? a : b;
    } // minps: b when either is NaN

    template <typename T>
    constexpr T larger (T a, T b) noexcept
    {
        return a > b ? a : b;
    } // maxps: b when either is NaN

    // cvttps2dq: toward zero, and the "integer indefinite" value out of range.
    template <typename T>
    int32_t truncated (T x) noexcept
    {
        if (! (x > (T) -2147483649.0 && x < (T) 2147483648.0))
            return std::numeric_limits<int32_t>::min();
        return (int32_t) x;
    }
} // namespace lanes

struct Mask1
{
    bool v;
};

// The first lane of whole numbers, and whether any lane of a mask is set.
inline int32_t firstLane (int32_t i) noexcept { return i; }
inline bool anyLane (Mask1 m) noexcept { return m.v; }

// One number, with the interface of the wider types: what a loop over lanes
// does with the numbers a group leaves over.
template <typename T>
struct One
{
    static constexpr int32_t width = 1;
    using Int = int32_t;
    T v;

    static One load (const T* p) noexcept { return { *p }; }
    static One broadcast (T x) noexcept { return { x }; }
    static One sequence (T start) noexcept { return { start }; } // start, start + 1, ... in the lanes
    [[nodiscard]] T lowest() const noexcept { return v; }        // the smallest lane
    void store (T* p) const noexcept { *p = v; }

    friend One operator+ (One a, One b) noexcept { return { a.v + b.v }; }
    friend One operator- (One a, One b) noexcept { return { a.v - b.v }; }
    friend One operator* (One a, One b) noexcept { return { a.v * b.v }; }
    friend One operator/ (One a, One b) noexcept { return { a.v / b.v }; }
    friend One min (One a, One b) noexcept { return { lanes::smaller (a.v, b.v) }; }
    friend One max (One a, One b) noexcept { return { lanes::larger (a.v, b.v) }; }
    friend Mask1 operator<= (One a, One b) noexcept { return { a.v <= b.v }; }
    friend Mask1 operator<(One a, One b) noexcept { return { a.v < b.v }; }
    friend Mask1 operator>= (One a, One b) noexcept { return { a.v >= b.v }; }
    friend One select (Mask1 m, One ifTrue, One ifFalse) noexcept { return m.v ? ifTrue : ifFalse; }
    friend One ifNaN (One x, One replacement) noexcept { return x.v != x.v ? replacement : x; }
    friend Int truncate (One x) noexcept { return lanes::truncated (x.v); }
    static One fromInt (Int i) noexcept { return { (T) i }; }
    static void storeInt (int32_t* p, Int i) noexcept { *p = i; }
};

using Float1 = One<float>;
using Double1 = One<double>;

inline Double1 widen (Float1 x) noexcept { return { (double) x.v }; }
inline Float1 narrow (Double1 x) noexcept { return { (float) x.v }; }

#if CORVALUNE_SSE2_LANES
// The SSE2 instructions that move numbers in and out, by the type of number.
namespace sse
{
    inline __m128 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    inline __m128d load (const double* p) noexcept { return _mm_loadu_pd (p); }
    inline void store (float* p, __m128 x) noexcept { _mm_storeu_ps (p, x); }
    inline void store (double* p, __m128d x) noexcept { _mm_storeu_pd (p, x); }
    inline __m128 splat (float x) noexcept { return _mm_set1_ps (x); }
    inline __m128d splat (double x) noexcept { return _mm_set1_pd (x); }
    inline __m128 count (float x) noexcept { return _mm_setr_ps (x, x + 1.0f, x + 2.0f, x + 3.0f); }
    inline __m128d count (double x) noexcept { return _mm_setr_pd (x, x + 1.0); }
} // namespace sse

// What the SSE2 lane types share, on the compiler's vector types they wrap:
// moving numbers in and out, and the arithmetic, element by element as the
// instructions do it.
template <typename Lanes, typename Vector, typename T>
struct VectorLanes
{
    static constexpr int32_t width = (int32_t) (sizeof (Vector) / sizeof (T));
    Vector v;

    VectorLanes() noexcept = default;
    VectorLanes (Vector x) noexcept : v (x) {}

    static Lanes load (const T* p) noexcept { return sse::load (p); }
    void store (T* p) const noexcept { sse::store (p, v); }
    static Lanes broadcast (T x) noexcept { return sse::splat (x); }
    static Lanes sequence (T start) noexcept { return sse::count (start); } // start, start + 1, ... in the lanes

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return a.v + b.v; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return a.v - b.v; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return a.v * b.v; }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return a.v / b.v; }
};

struct Int4
{
    __m128i v;
};

struct Int2
{
    __m128i v; // the low two lanes
};

struct Mask4
{
    __m128 v;
};

inline int32_t firstLane (Int4 i) noexcept { return _mm_cvtsi128_si32 (i.v); }
inline bool anyLane (Mask4 m) noexcept { return _mm_movemask_ps (m.v) != 0; }

using DoubleVector = double __attribute__ ((vector_size (16))); // __m128d without its aliasing attribute
using FloatVector = float __attribute__ ((vector_size (16)));   // __m128 likewise

struct Double2 : VectorLanes<Double2, DoubleVector, double>
{
    using VectorLanes::VectorLanes;
    using Int = Int2;

    [[nodiscard]] double lowest() const noexcept { return _mm_cvtsd_f64 (_mm_min_pd (v, _mm_unpackhi_pd (v, v))); }

    friend Double2 min (Double2 a, Double2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
    friend Double2 max (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }

    friend Double2 ifNaN (Double2 x, Double2 replacement) noexcept
    {
        const __m128d isNaN = _mm_cmpunord_pd (x.v, x.v);
        return { _mm_or_pd (_mm_and_pd (isNaN, replacement.v), _mm_andnot_pd (isNaN, x.v)) };
    }

    friend Int truncate (Double2 x) noexcept { return { _mm_cvttpd_epi32 (x.v) }; }
    static Double2 fromInt (Int i) noexcept { return { _mm_cvtepi32_pd (i.v) }; }
    static void storeInt (int32_t* p, Int i) noexcept { _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), i.v); }
};

struct Float4 : VectorLanes<Float4, FloatVector, float>
{
    using VectorLanes::VectorLanes;
    using Int = Int4;

    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }

    [[nodiscard]] float lowest() const noexcept
    {
        const __m128 pairs = _mm_min_ps (v, _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_cvtss_f32 (_mm_min_ps (pairs, _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 0, 3, 2))));
    }
    [[nodiscard]] float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    [[nodiscard]] float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    // Lanes 0 and 1 from two places, 2 and 3 zero.
    static Float4 pair (const float* a, const float* b) noexcept { return { _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)) }; }
    void storePair (float* a, float* b) const noexcept
    {
        _mm_store_ss (a, v);
        _mm_store_ss (b, _mm_shuffle_ps (v, v, 1));
    }

    friend Float4 min (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    friend Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

    friend Mask4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
    friend Mask4 operator<(Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
    friend Mask4 operator>= (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
    friend Float4 select (Mask4 m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (m.v, ifTrue.v), _mm_andnot_ps (m.v, ifFalse.v)) };
    }

    friend Float4 ifNaN (Float4 x, Float4 replacement) noexcept { return select ({ _mm_cmpunord_ps (x.v, x.v) }, replacement, x); }
    friend Int truncate (Float4 x) noexcept { return { _mm_cvttps_epi32 (x.v) }; }
    static Float4 fromInt (Int i) noexcept { return { _mm_cvtepi32_ps (i.v) }; }
    static void storeInt (int32_t* p, Int i) noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), i.v); }

    // Lanes (a0, a2, b0, b2): every other float of eight.
    friend Float4 evens (Float4 a, Float4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }

    // Lanes (a[i0], a[i1], a[i2], a[i3]).
    template <int i0, int i1, int i2, int i3>
    [[nodiscard]] Float4 shuffled() const noexcept
    {
        return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (i3, i2, i1, i0)) };
    }
};

#else
template <int32_t N>
struct LaneInts
{
    int32_t v[N];
};

template <int32_t N>
struct LaneMask
{
    bool v[N];
};

template <int32_t N>
int32_t firstLane (LaneInts<N> i) noexcept
{
    return i.v[0];
}

template <int32_t N>
bool anyLane (LaneMask<N> m) noexcept
{
    return std::find (m.v, m.v + N, true) != m.v + N;
}

using Int4 = LaneInts<4>;
using Int2 = LaneInts<2>;
using Mask4 = LaneMask<4>;

// What the array lane types share: N numbers in an array, each operation the
// scalar one lane by lane, with the SSE2 instructions' rules (lanes::).
template <typename Lanes, typename T, int32_t N>
struct ArrayLanes
{
    static constexpr int32_t width = N;
    using Int = LaneInts<N>;
    T v[N];

    template <typename Op>
    static Lanes each (Lanes a, Lanes b, Op op) noexcept
    {
        Lanes r;
        for (int32_t i = 0; i < N; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    template <typename Op>
    static LaneMask<N> compare (Lanes a, Lanes b, Op op) noexcept
    {
        LaneMask<N> r;
        for (int32_t i = 0; i < N; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    template <typename... X>
    static Lanes of (X... x) noexcept
    {
        static_assert (sizeof...(X) == N);
        const T values[N] { (T) x... };
        return load (values);
    }

    static Lanes load (const T* p) noexcept
    {
        Lanes r;
        std::memcpy (r.v, p, sizeof (r.v));
        return r;
    }
    void store (T* p) const noexcept { std::memcpy (p, v, sizeof (v)); }
    static Lanes broadcast (T x) noexcept
    {
        Lanes r;
        for (int32_t i = 0; i < N; ++i)
            r.v[i] = x;
        return r;
    }
    static Lanes sequence (T start) noexcept // start, start + 1, ... in the lanes
    {
        Lanes r;
        for (int32_t i = 0; i < N; ++i)
            r.v[i] = start + (T) i;
        return r;
    }
    // Pairwise, as the SSE2 types reduce: (v0 min v1) min (v2 min v3).
    [[nodiscard]] T lowest() const noexcept
    {
        T m[N];
        std::memcpy (m, v, sizeof (m));
        for (int32_t count = N; count > 1; count /= 2)
            for (int32_t i = 0; i < count / 2; ++i)
                m[i] = lanes::smaller (m[2 * i], m[2 * i + 1]);
        return m[0];
    }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return each (a, b, std::plus<T> {}); }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return each (a, b, std::minus<T> {}); }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return each (a, b, std::multiplies<T> {}); }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return each (a, b, std::divides<T> {}); }
    friend Lanes min (Lanes a, Lanes b) noexcept { return each (a, b, lanes::smaller<T>); }
    friend Lanes max (Lanes a, Lanes b) noexcept { return each (a, b, lanes::larger<T>); }
    friend Lanes ifNaN (Lanes x, Lanes r) noexcept
    {
        return each (x, r, [] (T a, T b) { return a != a ? b : a; });
    }

    friend Int truncate (Lanes x) noexcept
    {
        Int r;
        for (int32_t i = 0; i < N; ++i)
            r.v[i] = lanes::truncated (x.v[i]);
        return r;
    }
    static Lanes fromInt (Int i) noexcept
    {
        Lanes r;
        for (int32_t k = 0; k < N; ++k)
            r.v[k] = (T) i.v[k];
        return r;
    }
    static void storeInt (int32_t* p, Int i) noexcept { std::memcpy (p, i.v, sizeof (i.v)); }
};

struct Double2 : ArrayLanes<Double2, double, 2>
{
};

struct Float4 : ArrayLanes<Float4, float, 4>
{
    [[nodiscard]] float lane0() const noexcept { return v[0]; }
    [[nodiscard]] float lane1() const noexcept { return v[1]; }

    static Float4 pair (const float* a, const float* b) noexcept { return of (*a, *b, 0.0f, 0.0f); }
    void storePair (float* a, float* b) const noexcept { *a = v[0], *b = v[1]; }

    friend Mask4 operator<= (Float4 a, Float4 b) noexcept { return compare (a, b, std::less_equal<float> {}); }
    friend Mask4 operator<(Float4 a, Float4 b) noexcept { return compare (a, b, std::less<float> {}); }
    friend Mask4 operator>= (Float4 a, Float4 b) noexcept { return compare (a, b, std::greater_equal<float> {}); }
    friend Float4 select (Mask4 m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = m.v[i] ? ifTrue.v[i] : ifFalse.v[i];
        return r;
    }

    friend Float4 evens (Float4 a, Float4 b) noexcept { return of (a.v[0], a.v[2], b.v[0], b.v[2]); }

    template <int i0, int i1, int i2, int i3>
    [[nodiscard]] Float4 shuffled() const noexcept
    {
        return of (v[i0], v[i1], v[i2], v[i3]);
    }
};
#endif

// Four floats as two pairs of doubles: how the delay lines read in double.
struct Double4
{
    Double2 low, high;

    static Double4 broadcast (double x) noexcept { return { Double2::broadcast (x), Double2::broadcast (x) }; }
    static Double4 sequence (double start) noexcept { return { Double2::sequence (start), Double2::sequence (start + 2.0) }; }
    static Double4 load (const double* p) noexcept { return { Double2::load (p), Double2::load (p + 2) }; }
    [[nodiscard]] double lowest() const noexcept { return lanes::smaller (low.lowest(), high.lowest()); }
    friend Double4 operator+ (Double4 a, Double4 b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend Double4 operator- (Double4 a, Double4 b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend Double4 operator* (Double4 a, Double4 b) noexcept { return { a.low * b.low, a.high * b.high }; }
};

#if CORVALUNE_SSE2_LANES
// Comparisons of four doubles, as a mask over four floats.
inline Mask4 packed (__m128d low, __m128d high) noexcept
{
    return { _mm_shuffle_ps (_mm_castpd_ps (low), _mm_castpd_ps (high), _MM_SHUFFLE (2, 0, 2, 0)) };
}

inline Mask4 operator<(Double4 a, Double4 b) noexcept { return packed (_mm_cmplt_pd (a.low.v, b.low.v), _mm_cmplt_pd (a.high.v, b.high.v)); }
inline Mask4 operator>= (Double4 a, Double4 b) noexcept { return packed (_mm_cmpge_pd (a.low.v, b.low.v), _mm_cmpge_pd (a.high.v, b.high.v)); }

inline Double4 widen (Float4 x) noexcept
{
    return { { _mm_cvtps_pd (x.v) }, { _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) } };
}

inline Float4 narrow (Double4 x) noexcept
{
    return { _mm_movelh_ps (_mm_cvtpd_ps (x.low.v), _mm_cvtpd_ps (x.high.v)) };
}
#else
inline Mask4 operator<(Double4 a, Double4 b) noexcept
{
    return { { a.low.v[0] < b.low.v[0], a.low.v[1] < b.low.v[1], a.high.v[0] < b.high.v[0], a.high.v[1] < b.high.v[1] } };
}

inline Mask4 operator>= (Double4 a, Double4 b) noexcept
{
    return { { a.low.v[0] >= b.low.v[0], a.low.v[1] >= b.low.v[1], a.high.v[0] >= b.high.v[0], a.high.v[1] >= b.high.v[1] } };
}

inline Double4 widen (Float4 x) noexcept
{
    return { Double2::of (x.v[0], x.v[1]), Double2::of (x.v[2], x.v[3]) };
}

inline Float4 narrow (Double4 x) noexcept
{
    return Float4::of (x.low.v[0], x.low.v[1], x.high.v[0], x.high.v[1]);
}
#endif

// The lane types for numbers of type T: the wide one, and the one for the
// numbers a loop leaves over.
template <typename T>
struct LanesOf;

template <>
struct LanesOf<float>
{
    using Wide = Float4;
    using One = Float1;
};

template <>
struct LanesOf<double>
{
    using Wide = Double2;
    using One = Double1;
};

// Calls body (lanes, k) for k = 0 .. n - 1 in steps of the wide type's width,
// then with the one-wide type for the rest: one loop body for both.
template <typename T, typename Body>
[[gnu::always_inline]] inline void forEachLaneGroup (int32_t n, Body&& body) noexcept
{
    using Wide = typename LanesOf<T>::Wide;
    using One = typename LanesOf<T>::One;
    int32_t k = 0;

    for (; k + Wide::width <= n; k += Wide::width)
        body (Wide {}, k);
    for (; k < n; ++k)
        body (One {}, k);
}
} // namespace corvalune
