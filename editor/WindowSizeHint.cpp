// The framework's X11 declarations, which its headers hold back unless asked.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSizeHint.h"

#if JUCE_LINUX || JUCE_BSD

void publishWindowSizeHint (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;

    const auto window = (::Window) peer->getNativeHandle();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XWindowAttributes attributes {};
    if (x11->xGetWindowAttributes (display, window, &attributes) == 0)
        return;

    auto* hints = x11->xAllocSizeHints();
    if (hints == nullptr)
        return;

    // The framework writes the position and size alone; they stay beside the base size.
    hints->flags = USPosition | USSize | PBaseSize;
    hints->x = attributes.x;
    hints->y = attributes.y;
    hints->width = hints->base_width = attributes.width;
    hints->height = hints->base_height = attributes.height;
    x11->xSetWMNormalHints (display, window, hints);
    x11->xFree (hints);
    x11->xFlush (display);
}

#else

void publishWindowSizeHint (juce::Component&) {}

#endif
