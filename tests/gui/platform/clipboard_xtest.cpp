// The clipboard against another X client on a display of its own.
#include "clipboard.h"
#include "systemclipboard.h"

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
/// The peer program as a child whose standard output the test reads.
class Peer
{
public:
    explicit Peer(std::vector<std::string> args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(CLIPBOARD_PEER)};
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(CLIPBOARD_PEER, argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~Peer()
    {
        if (m_pid > 0 && !m_done)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    /// Reads the child's output until it ends (or the line "ready"), calling
    /// pump meanwhile; the exit code, or -1 for a child still running.
    template <class Pump> int run(Pump pump, bool untilReady = false)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            pump();
            pollfd fd{m_out, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n > 0)
            {
                output.append(buffer, static_cast<size_t>(n));
                if (untilReady && output == "ready\n")
                    return -1;
                continue;
            }
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_done = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        return -2;
    }

    std::string output;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_done = false;
};

TEST(XClipboard, CopiedTextReachesAnotherClientAndItsTextIsPasted)
{
    VLUtil::Clipboard clipboard;
    // A loaded machine can take longer than a player's 100 ms to hand over the text.
    clipboard.setPasteWait(3000);
    ASSERT_TRUE(clipboard.hasDisplay()) << "the clipboard could not open X display";
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e [colour=FFFF0000] \xE2\x82\xAC\nline two";
    ASSERT_TRUE(clipboard._copyToClipboard(text));
    Peer reader({"-o"});
    EXPECT_EQ(0, reader.run([&] { clipboard.processEvents(); }));
    EXPECT_EQ(text, reader.output);

    const std::string theirs = "from the other side \xC3\xA4";
    Peer owner({"-i", theirs});
    ASSERT_EQ(-1, owner.run([] {}, true));
    EXPECT_EQ(theirs, clipboard._readFromClipboard());

    // Taking the selection back ends the other owner.
    ASSERT_TRUE(clipboard._copyToClipboard("ours again"));
    EXPECT_EQ(0, owner.run([&] { clipboard.processEvents(); }));
    EXPECT_EQ("ours again", clipboard._readFromClipboard());
}

TEST(XClipboard, LongTextsAndSilentOwnersPasteNothingHarmful)
{
    VLUtil::Clipboard clipboard;
    // A loaded machine can take longer than a player's 100 ms to hand over the text.
    clipboard.setPasteWait(3000);
    ASSERT_TRUE(clipboard.hasDisplay()) << "the clipboard could not open X display";
    struct Case
    {
        std::vector<std::string> args;
        std::string pasted;
    };
    std::string umlauts500;
    for (int i = 0; i < 500; ++i)
        umlauts500 += "\xC3\xA4";
    const Case cases[] = {
        {{"-i", std::string(501, 'x')}, "too much data!"},
        {{"-i", umlauts500}, umlauts500},
        {{"-i", std::string(100000, 'x')}, "too much data!"},
        {{"-q"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size() > 1 ? c.args[1].size() : 0));
        Peer owner(c.args);
        ASSERT_EQ(-1, owner.run([] {}, true));
        EXPECT_EQ(c.pasted, clipboard._readFromClipboard());
    }
}

namespace
{
int s_otherErrors = 0;

int countError(Display*, XErrorEvent*)
{
    ++s_otherErrors;
    return 0;
}
} // namespace

TEST(XClipboard, ARequesterThatLeftBeforeTheAnswerHarmsNothing)
{
    // The program's own handler, for errors on connections other than the clipboard's.
    XErrorHandler original = XSetErrorHandler(countError);
    s_otherErrors = 0;
    {
        VLUtil::Clipboard clipboard;
        clipboard.setPasteWait(3000);
        ASSERT_TRUE(clipboard.hasDisplay()) << "the clipboard could not open X display";
        ASSERT_TRUE(clipboard._copyToClipboard("still here"));
        // Xlib's default handler would end this program when the answer finds no window.
        for (int i = 0; i < 3; ++i)
        {
            Peer gone({"-g"});
            EXPECT_EQ(0, gone.run([] {}));
            clipboard.processEvents();
        }
        Peer reader({"-o"});
        EXPECT_EQ(0, reader.run([&] { clipboard.processEvents(); }));
        EXPECT_EQ("still here", reader.output);
        EXPECT_EQ(0, s_otherErrors);

        // An error on another connection reaches the program's handler.
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XDeleteProperty(other, 0x7FFFFFF, XA_PRIMARY);
        XSync(other, False);
        XCloseDisplay(other);
        EXPECT_EQ(1, s_otherErrors);
    }
    // With the last clipboard gone its handler goes too.
    EXPECT_EQ(countError, XSetErrorHandler(original));
}

TEST(XClipboard, WithoutADisplayTheTextStaysInTheProcess)
{
    SystemClipboard clipboard(true, ":4711");
    EXPECT_FALSE(clipboard.hasDisplay());
    std::string text;
    EXPECT_EQ(SystemClipboard::ReadResult::NoText, clipboard.read(text));
    ASSERT_TRUE(clipboard.write("kept"));
    EXPECT_EQ(SystemClipboard::ReadResult::Text, clipboard.read(text));
    EXPECT_EQ("kept", text);
}
} // namespace
