#include "Capitals.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <vector>
#else
 #include <locale.h>
 #include <wctype.h>
#endif

#if JUCE_WINDOWS

// The invariant locale's table: the same capitals whatever the user's language.
juce::String toCapitals (const juce::String& text)
{
    const auto* wide = text.toWideCharPointer();
    const auto length = (int) wcslen (wide);
    if (length == 0)
        return {};

    std::vector<wchar_t> capitals ((size_t) length);
    const auto written = LCMapStringW (LOCALE_INVARIANT, LCMAP_UPPERCASE, wide, length, capitals.data(), length);
    if (written <= 0)
        return text.toUpperCase();

    return juce::String (capitals.data(), (size_t) written);
}

#else

namespace
{
// The C library's UTF-8 locale, made once; its case table covers all of
// Unicode. Nothing when the system has none.
class Utf8Locale
{
public:
    Utf8Locale() : handle (newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0)) {}

    ~Utf8Locale()
    {
        if (handle != (locale_t) 0)
            freelocale (handle);
    }

    Utf8Locale (const Utf8Locale&) = delete;
    Utf8Locale& operator= (const Utf8Locale&) = delete;

    const locale_t handle;
};
} // namespace

juce::String toCapitals (const juce::String& text)
{
    static const Utf8Locale utf8;
    if (utf8.handle == (locale_t) 0)
        return text.toUpperCase();

    juce::String capitals;
    capitals.preallocateBytes (text.getNumBytesAsUTF8() + 4);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        capitals += (juce::juce_wchar) towupper_l ((wint_t) p.getAndAdvance(), utf8.handle);

    return capitals;
}

#endif
