// The LV2 editor inside a real host's window: jalv.gtk3 on a display and a
// dummy JACK server of the test's own, driven with the X test extension as a
// user's mouse would drive it.

#include "EditorTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: the X headers define macros (None, Bool, Status...) that would
// clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// Variables replaced or added on top of the test's own environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// A program the test starts, with its output in a log; stopped and reaped
// when the test ends, however it ends.
class Program
{
public:
    Program (std::vector<std::string> arguments, const Environment& changes, const juce::File& log, int passedDescriptor = -1)
    {
        std::vector<std::string> variables;
        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable (*entry);
            const auto name = variable.substr (0, variable.find ('='));
            bool replaced = false;
            for (const auto& change : changes)
                replaced = replaced || change.first == name;
            if (! replaced)
                variables.push_back (variable);
        }
        for (const auto& change : changes)
            variables.push_back (change.first + "=" + change.second);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (passedDescriptor >= 0)
            posix_spawn_file_actions_adddup2 (&actions, passedDescriptor, 3);

        const auto argv = pointersTo (arguments);
        const auto envp = pointersTo (variables);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);

        if (pid > 0)
            running().push_back (pid);
    }

    ~Program() { stop(); }

    Program (const Program&) = delete;
    Program& operator= (const Program&) = delete;

    bool started() const { return pid > 0; }

    // Whether it ended, with its exit status; waits at most the given time.
    std::optional<int> waitForExit (std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid > 0)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                forget (pid);
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128;
            }
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for (20ms);
        }
        return std::nullopt;
    }

    void stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);
        if (! waitForExit (5s))
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            forget (pid);
            pid = -1;
        }
    }

    pid_t pid = -1;

private:
    // The programs still running. A test process that ends by exit() (as
    // Xlib's handler of a fatal X error ends it) runs no destructor: the
    // programs are killed at exit, not left to hold the display, the JACK
    // server and whatever the test's parent passed down.
    static std::vector<pid_t>& running()
    {
        static std::vector<pid_t> pids;
        static const int atExit = std::atexit (killRunning);
        (void) atExit;
        return pids;
    }

    static void killRunning()
    {
        for (const auto p : running())
            kill (p, SIGKILL);
    }

    static void forget (pid_t p)
    {
        auto& pids = running();
        pids.erase (std::remove (pids.begin(), pids.end(), p), pids.end());
    }

    static std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& s : strings)
            pointers.push_back (s.data());
        pointers.push_back (nullptr);
        return pointers;
    }
};

// Polls until the check holds or the time is up.
bool eventually (const std::function<bool()>& check, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! check())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (50ms);
    }
    return true;
}

struct Box
{
    int x = 0, y = 0, width = 0, height = 0; // x and y on the screen

    juce::String toString() const { return juce::String (width) + " x " + juce::String (height) + " at " + juce::String (x) + ", " + juce::String (y); }
};

// What the test sees of the display, through a connection of its own.
class Screen
{
public:
    explicit Screen (const std::string& name) : display (XOpenDisplay (name.c_str()))
    {
        // The host makes and drops windows while the test walks the tree: a
        // window gone between the listing and the question answers BadWindow,
        // which Xlib's default handler makes the end of the test process.
        // Such a window is simply no longer there; other errors still end it.
        static const XErrorHandler previous = XSetErrorHandler ([] (Display* d, XErrorEvent* error) {
            return error->error_code == BadWindow ? 0 : previous (d, error);
        });
    }
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Screen (const Screen&) = delete;
    Screen& operator= (const Screen&) = delete;

    bool isOpen() const { return display != nullptr; }

    // The process's shown windows directly on the screen, bottom to top.
    std::vector<Window> topLevelsOf (pid_t pid)
    {
        std::vector<Window> found;
        for (const auto window : childrenOf (XDefaultRootWindow (display)))
            if (pidOf (window) == pid && boxOf (window))
                found.push_back (window);
        return found;
    }

    // The innermost shown window of the process inside the given one: the
    // plug-in's own window inside the host's wrappers.
    std::optional<Window> innermostOf (pid_t pid, Window outer)
    {
        std::optional<Window> innermost;
        for (const auto window : childrenOf (outer))
        {
            if (! boxOf (window))
                continue;
            if (const auto deeper = innermostOf (pid, window))
                innermost = deeper;
            else if (pidOf (window) == pid)
                innermost = window;
        }
        return innermost;
    }

    std::optional<Box> boxOf (Window window)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return std::nullopt;

        Box box { 0, 0, attributes.width, attributes.height };
        Window child = 0;
        XTranslateCoordinates (display, window, XDefaultRootWindow (display), 0, 0, &box.x, &box.y, &child);
        return box;
    }

    // A click as a hand makes it, the button down for a moment. An open menu
    // polls the mouse, so a click on an item must last long enough for it to
    // see the button down; the click that opens a menu must not, or its
    // release would choose whatever item the menu opened under the mouse.
    void click (int x, int y, std::chrono::milliseconds held)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (150ms);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (held);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

private:
    std::optional<pid_t> pidOf (Window window)
    {
        const auto atom = XInternAtom (display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        std::optional<pid_t> pid;
        if (XGetWindowProperty (display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            pid = (pid_t) * reinterpret_cast<unsigned long*> (data);

        if (data != nullptr)
            XFree (data);
        return pid;
    }

    std::vector<Window> childrenOf (Window parent)
    {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0)
            found.assign (children, children + count);

        if (children != nullptr)
            XFree (children);
        return found;
    }

    Display* display = nullptr;
};

// The size the editor takes on the screen at a scale step: its design size
// scaled, out to whole pixels.
juce::Rectangle<int> editorSizeAt (int percent, juce::Rectangle<int> screen)
{
    const auto factor = scaleFactorFor (percent, maximumScaleFor (screen));
    return juce::Rectangle<float> (0.0f, 0.0f, 1062.0f, 897.0f).transformedBy (juce::AffineTransform::scale (factor)).getSmallestIntegerContainer();
}

class HostWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (scratch.createDirectory());

        // A display large enough for every step of the scale menu.
        int pipeEnds[2] {};
        ASSERT_EQ (pipe (pipeEnds), 0);
        xvfb = std::make_unique<Program> (std::vector<std::string> { "Xvfb", "-displayfd", "3", "-screen", "0", screenText, "-nolisten", "tcp" },
                                          Environment {}, log ("xvfb"), pipeEnds[1]);
        close (pipeEnds[1]);
        ASSERT_TRUE (xvfb->started()) << "Xvfb could not be started";

        std::string number;
        pollfd wait { pipeEnds[0], POLLIN, 0 };
        char c = 0;
        while (poll (&wait, 1, 10000) > 0 && read (pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (pipeEnds[0]);
        ASSERT_FALSE (number.empty()) << "Xvfb gave no display number\n"
                                      << log ("xvfb").loadFileAsString();
        displayName = ":" + number;

        screen = std::make_unique<Screen> (displayName);
        ASSERT_TRUE (screen->isOpen());

        // A JACK server that needs no sound card.
        const auto serverName = "corvalune-window-" + std::to_string (getpid());
        const Environment jackEnvironment { { "JACK_DEFAULT_SERVER", serverName }, { "JACK_NO_AUDIO_RESERVATION", "1" } };
        jack = std::make_unique<Program> (std::vector<std::string> { "jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "512" },
                                          jackEnvironment, log ("jackd"));
        ASSERT_TRUE (jack->started()) << "jackd could not be started";
        ASSERT_TRUE (eventually ([&] { return Program ({ "jack_lsp" }, jackEnvironment, log ("jack_lsp")).waitForExit (5s) == 0; }, 10s))
            << log ("jackd").loadFileAsString();

        // jalv.gtk3 in an empty home, so the editor opens at 100% and writes
        // its settings there.
        const auto home = scratch.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());
        jalv = std::make_unique<Program> (std::vector<std::string> { "jalv.gtk3", CORVALUNE_LV2_URI },
                                          Environment { { "DISPLAY", displayName },
                                                        { "HOME", home.getFullPathName().toStdString() },
                                                        { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toStdString() },
                                                        { "LV2_PATH", CORVALUNE_LV2_FOLDER },
                                                        { "NO_AT_BRIDGE", "1" },
                                                        jackEnvironment[0],
                                                        jackEnvironment[1] },
                                          log ("jalv"));
        ASSERT_TRUE (jalv->started()) << "jalv.gtk3 could not be started";
    }

    void TearDown() override
    {
        jalv.reset();
        jack.reset();
        screen.reset();
        xvfb.reset();
        scratch.deleteRecursively();
    }

    juce::File log (const juce::String& program) const { return scratch.getChildFile (program + ".log"); }

    // jalv's window and the editor's window inside it, once both are shown.
    std::optional<std::pair<Window, Window>> windows()
    {
        for (const auto topLevel : screen->topLevelsOf (jalv->pid))
            if (const auto editor = screen->innermostOf (jalv->pid, topLevel))
                return std::make_pair (topLevel, *editor);
        return std::nullopt;
    }

    // The editor's size, the window's, and whether the window fits the editor
    // exactly: no part of it cut off, no empty band beside it.
    struct Sizes
    {
        Box host, editor;

        bool fits (juce::Rectangle<int> expected) const
        {
            return editor.width == expected.getWidth() && editor.height == expected.getHeight()
                   && host.x + host.width == editor.x + editor.width && host.y + host.height == editor.y + editor.height;
        }

        juce::String toString() const { return "host window " + host.toString() + ", editor " + editor.toString(); }
    };

    std::optional<Sizes> sizes()
    {
        const auto found = windows();
        if (! found)
            return std::nullopt;

        const auto host = screen->boxOf (found->first);
        const auto editor = screen->boxOf (found->second);
        if (! host || ! editor)
            return std::nullopt;

        return Sizes { *host, *editor };
    }

    // Opens the scale menu from the editor's corner and clicks the item.
    void choose (int itemIndex, int numItems)
    {
        const auto before = screen->topLevelsOf (jalv->pid);
        const auto current = sizes();
        ASSERT_TRUE (current.has_value());
        screen->click (current->editor.x + current->editor.width - 6, current->editor.y + current->editor.height - 6, 30ms);

        std::optional<Box> menu;
        ASSERT_TRUE (eventually ([&] {
            for (const auto window : screen->topLevelsOf (jalv->pid))
                if (std::find (before.begin(), before.end(), window) == before.end())
                    menu = screen->boxOf (window);
            return menu.has_value();
        },
                                 10s))
            << "no menu opened";

        // The menu's items share its height evenly, within a border of a few pixels.
        std::this_thread::sleep_for (400ms);
        screen->click (menu->x + menu->width / 2, menu->y + (int) ((itemIndex + 0.5) * menu->height / numItems), 300ms);
    }

    const juce::File scratch = juce::File::createTempFile ("corvalune-host-window");
    const juce::Rectangle<int> screenArea { 0, 0, 2560, 1600 };
    const std::string screenText = "2560x1600x24";
    std::string displayName;
    std::unique_ptr<Program> xvfb, jack, jalv;
    std::unique_ptr<Screen> screen;
};
} // namespace

// Choosing a scale resizes the host's window to the editor's new size.
TEST_F (HostWindow, JalvWindowFollowsTheScaleMenu)
{
    std::optional<Sizes> shown;
    ASSERT_TRUE (eventually ([&] { return (shown = sizes()) && shown->fits (editorSizeAt (100, screenArea)); }, 30s))
        << (shown ? shown->toString() : juce::String ("no editor window")) << "\n"
        << log ("jalv").loadFileAsString();

    struct Step
    {
        int percent;
        int itemIndex; // in the menu's nine steps, 75% first
    };

    for (const auto step : { Step { 120, 5 }, Step { 75, 0 } })
    {
        choose (step.itemIndex, 9);
        const auto expected = editorSizeAt (step.percent, screenArea);
        std::optional<Sizes> now;
        EXPECT_TRUE (eventually ([&] { return (now = sizes()) && now->fits (expected); }, 10s))
            << step.percent << "%: expected the editor and the window at " << expected.getWidth() << " x " << expected.getHeight()
            << ", have " << (now ? now->toString() : juce::String ("no editor window"));
    }

    EXPECT_TRUE (jalv->waitForExit (0ms) == std::nullopt) << "jalv ended\n"
                                                          << log ("jalv").loadFileAsString();
}
