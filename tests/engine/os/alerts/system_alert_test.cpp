// What reaches the system's message box: the text in lines the screen
// holds (a path on lines of its own), and whether the box could be shown.
// This program's own SDL_ShowSimpleMessageBox stands in for SDL's: it
// records the text and answers as the test says, so nothing waits for a
// click.
#include "core/text.h"
#include "os/platform.h"
#include "os/services/os_services.h"
#include "core/handles.h"
#include "os/services.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BoxCall {
    std::string caption;
    std::string text;
};
std::vector<BoxCall> g_boxes;
int g_box_answer = 0;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

extern "C" int SDL_ShowSimpleMessageBox(Uint32 /*flags*/, const char* title, const char* message,
                                        SDL_Window* /*window*/)
{
    g_boxes.push_back({title != nullptr ? title : "", message != nullptr ? message : ""});
    if (g_box_answer != 0)
        SDL_SetError("No message system available");
    return g_box_answer;
}

namespace velmo {
namespace {

class SystemAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes.clear();
        g_box_answer = 0;
        os_impl::CreateOsServices();
    }
    void TearDown() override { os_impl::DestroyOsServices(); }
};

const std::string kAside = "/home/player/.local/share/Tarv/Marvanta2/profiles.xml.damaged";

// The notice that was 1,394 pixels wide in one line, its button off a
// 1,024-pixel screen.
TEST_F(SystemAlert, ANoticeWiderThanTheScreenComesInLinesThatFit)
{
    const std::string notice = "The file of player profiles was damaged and could not be read. The file as it was "
                               "is kept as\n" +
                               kAside + "\nNone of the profiles could be read: the game starts without players.";
    ASSERT_EQ(os_sys->ShowAlert(IOsSys::alert_info, notice.c_str(), "Marvanta"), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Marvanta");
    const std::size_t columns = os_impl::AlertColumns();
    EXPECT_LE(columns * 7, 1024u / 2 + 7) << "about half a 1,024-pixel screen at some 7 pixels a character";
    const std::vector<std::string> lines = Lines(g_boxes[0].text);
    EXPECT_GE(lines.size(), 4u) << g_boxes[0].text;
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), columns) << "\"" << line << "\" in\n" << g_boxes[0].text;
    EXPECT_NE(std::find(lines.begin(), lines.end(), kAside), lines.end()) << "the path on a line of its own:\n"
                                                                           << g_boxes[0].text;
    // Only spaces became line breaks: no word was cut or lost.
    std::string joined;
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : " ") + line;
    std::string flat = notice;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_EQ(joined, flat);
}

TEST_F(SystemAlert, ABoxTheSystemCannotShowIsSaid)
{
    g_box_answer = -1;
    EXPECT_EQ(os_sys->ShowAlert(IOsSys::alert_critical, "text", "caption"), -1);
    EXPECT_EQ(g_boxes.size(), 1u);
    g_box_answer = 0;
    EXPECT_EQ(os_sys->ShowAlert(IOsSys::alert_critical, "text", "caption"), 0);
}

struct WrapCase {
    const char* what;
    std::string text;
    std::size_t columns;
    std::string lines;
};

TEST(WrapLines, BreaksAtSpacesKeepsLineBreaksAndSetsLongWordsApart)
{
    const std::vector<WrapCase> cases = {
        {"short enough", "one two", 10, "one two"},
        {"at the space that fits", "one two three four", 9, "one two\nthree\nfour"},
        {"a line exactly full", "abcd efgh", 4, "abcd\nefgh"},
        {"the text's own breaks stay", "one\ntwo three\n\nfour", 9, "one\ntwo three\n\nfour"},
        {"spaces at a break go", "one   two", 3, "one\ntwo"},
        {"characters, not bytes", "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 7, "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9"},
        {"a long path after its slashes", "in /aa/bbb/cc/dd.xml now", 8, "in\n/aa/bbb/\ncc/\ndd.xml\nnow"},
        {"a long word without a slash where the line is full", "abcdefghij", 4, "abcd\nefgh\nij"},
        {"no columns: as it is", "one two", 0, "one two"},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(core::wrap_lines(c.text, c.columns), c.lines) << c.what;
}

} // namespace
} // namespace velmo
