#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace testsupport
{
// Outside a standalone app the framework leaves X errors to Xlib, which ends
// the process on the first one; on a bare X server (Xvfb without a window
// manager) opening a window names atoms that do not exist yet. Standalone
// apps ignore such errors, and so do the tests.
inline void ignoreXErrors()
{
    static const bool installed = [] {
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return false;

        using Handler = int (*) (void*, void*);
        auto setErrorHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (library, "XSetErrorHandler"));
        if (setErrorHandler == nullptr)
            return false;

        setErrorHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    EXPECT_TRUE (installed) << "no libX11";
}
} // namespace testsupport
