// Ctrl+C, as Windows delivers it to the program's console, ends the program
// as the window's close does: the next look at the events sets the quit flag.
#include "platform/quit_signals.h"
#include "platform/sdl_app.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(WindowsQuitSignals, CtrlCIsAnsweredAsTheWindowsClose) {
    test_support::clear_log();
    catch_quit_signals();
    catch_quit_signals();  // once is enough; a second call changes nothing
    sdl_app app;
    app.poll_events();
    EXPECT_FALSE(app.get_quit());
    ASSERT_FALSE(quit_signal_caught());
    // To every process of this console, this one among them. Started
    // without one, it gets a console of its own first; Wine gives none
    // without a terminal (scripts/windows-smoke.sh runs this test again in
    // a pseudo-terminal).
    AllocConsole();
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        GTEST_SKIP() << "no console to send Ctrl+C through (Windows error " << GetLastError() << ")";
    EXPECT_TRUE(test_support::wait_until(test_support::k_patience, [] { return quit_signal_caught(); }));
    app.poll_events();
    EXPECT_TRUE(app.get_quit());
    EXPECT_NE(std::string::npos, test_support::read_log().find("<-> quit requested by Ctrl+C\n"))
        << test_support::read_log();
}
