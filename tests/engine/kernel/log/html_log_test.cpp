// The HTML log: page layout, colours, levels, counters, escaping and cutting.
#include "kernel/log/impl/empty_log.h"
#include "kernel/log/impl/html_log.h"

#include "core/handles.h"
#include "kernel/store.h"
#include "os/services/os_services.h"
#include "fixed_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace {

using velmo::ILog;
using velmo::kernel_impl::CHtmlLog;

using velmo::test::FixedStore;

// Every row is these three pieces: the time goes between row_head and row_middle, and the colour
// and text go between row_middle and row_tail.
const char* const row_head = "<Table cellspacing=0 cellpadding=0 border=0><tr><td><Font Size = 1 Color = GREEN>";
const char* const row_middle = "&nbsp;&nbsp;-&nbsp;&nbsp;</Font></td><td align=left width='1280'><Font Size = 1 Color = ";
const char* const row_tail = "</Font></td></tr></Table>\n";

// The row a record should produce, with "TIME" where the time stands.
std::string row(const std::string& color, const std::string& inner)
{
    return std::string(row_head) + "TIME" + row_middle + color + " Face = Verdana>" + inner + row_tail;
}

class HtmlLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OS services are created first and the store is installed second. The store points at the
        // temp folder, so every log file is written there.
        velmo::os_impl::CreateOsServices();
        velmo::kernel_store = velmo::core::static_interface<velmo::IStore>(&store_);
    }
    void TearDown() override
    {
        // The log singleton is released before the store is cleared and the OS services are
        // destroyed. Tests that already closed the log go through the same Reset again here.
        CHtmlLog::Reset(nullptr);
        velmo::kernel_store = {};
        velmo::os_impl::DestroyOsServices();
    }

    ILog& Open(const char* name = "log.html")
    {
        // CreateHtmlLog fills the CHtmlLog singleton, so the ILog returned comes from Instance.
        velmo::kernel_impl::CreateHtmlLog(name);
        return *CHtmlLog::Instance();
    }
    // Closing writes the "Log off." row and the page footer, as the expected pages show.
    void Close() { CHtmlLog::Reset(nullptr); }

    std::string Page(const char* name = "log.html") const { return velmo::test::ReadWholeFile(temp_ / name); }
    // The page with every row time replaced by "TIME".
    std::string PageWithoutTimes(const char* name = "log.html") const
    {
        // The times look like hh:mm:ss.mmm right after "GREEN>". Only those spots are replaced, so
        // the rest of the page is compared as written.
        static const std::regex time(R"(GREEN>\d\d:\d\d:\d\d\.\d\d\d&nbsp;)");
        return std::regex_replace(Page(name), time, "GREEN>TIME&nbsp;");
    }
    // The page after the "Log on." row, times replaced.
    std::string Rows() const
    {
        const std::string page = PageWithoutTimes();
        const std::string first = row("DARKCYAN", "Log on.");
        const std::size_t at = page.find(first);
        // If there is no "Log on." row, the marker plus the whole page is returned, so a failed
        // comparison prints what was actually written.
        return at == std::string::npos ? "(no Log on. row)\n" + page : page.substr(at + first.size());
    }

    velmo::test::TempFolder temp_;
    // temp_ is declared before store_, so it already exists when this initialiser calls
    // temp_.Path().
    FixedStore store_ {temp_.Path() + "/"};
};

TEST_F(HtmlLog, PageHasHeaderRowsAndFooter)
{
    ILog& log = Open();
    log.Info("hello %s", "world");
    Close();

    const std::time_t now = std::time(nullptr);
    std::tm today {};
    ::localtime_r(&now, &today);
    char date[48];
    // The header date is day and month as two digits each and a four-digit year, taken from the
    // local clock the same way the page is expected to write it.
    std::snprintf(date, sizeof date, "%02i.%02i.%i", today.tm_mday, today.tm_mon + 1, today.tm_year + 1900);
    const std::string expected = std::string("<Title>Log File</Title>\n<Html> <Body BgColor = Cornsilk>\n") +
                                 "<B><Font Size = 3 Color = DarkBlue Face = Verdana>Tarv Game Log File - " + date +
                                 "</B><BR><BR>\n" + row("DARKCYAN", "Log on.") + row("BLACK", "hello world") +
                                 row("DARKCYAN", "Log off.") + "</Body>\n</Html>\n";
    EXPECT_EQ(PageWithoutTimes(), expected);
    // Since PageWithoutTimes hid the times, this checks the raw page for at least one real time in
    // that format.
    EXPECT_TRUE(std::regex_search(Page(), std::regex(R"(GREEN>\d\d:\d\d:\d\d\.\d\d\d&nbsp;)")));
}

TEST_F(HtmlLog, EachOperationHasItsColourBoldnessAndCounter)
{
    struct Case {
        const char* name;
        void (*write)(ILog&);
        std::string expected_row;
        int kind;
    };
    // Kinds 1 to 5 are Critical, Error, Warning, Info and Debug. InfoBold and every Write count as
    // 4 whatever colour they pick. Write picks its colour by number: 4 is BLUE, 7 is DARKGRAY, 8
    // is empty, and 9 and -1 fall to GREEN. Bold text is wrapped in <B>. A source location is
    // appended in gray, unless the file is null.
    const Case cases[] = {
        {"Critical", [](ILog& l) { l.Critical("c%d", 1); }, row("RED", "<B>c1</B>"), 1},
        {"Error", [](ILog& l) { l.Error("e"); }, row("RED", "e"), 2},
        {"Warning", [](ILog& l) { l.Warning("w"); }, row("#FF00FF", "w"), 3},
        {"Info", [](ILog& l) { l.Info("i"); }, row("BLACK", "i"), 4},
        {"InfoBold", [](ILog& l) { l.InfoBold("b"); }, row("BLACK", "<B>b</B>"), 4},
        {"Write 4", [](ILog& l) { l.Write(4, false, "blue"); }, row("BLUE", "blue"), 4},
        {"Write 7 bold", [](ILog& l) { l.Write(7, true, "gray"); }, row("DARKGRAY", "<B>gray</B>"), 4},
        {"Write 8", [](ILog& l) { l.Write(8, false, "none"); }, row("", "none"), 4},
        {"Write 9", [](ILog& l) { l.Write(9, false, "nine"); }, row("GREEN", "nine"), 4},
        {"Write -1", [](ILog& l) { l.Write(-1, false, "minus"); }, row("GREEN", "minus"), 4},
        {"Debug", [](ILog& l) { l.Debug("d"); }, row("DARKCYAN", "d"), 5},
        {"Critical at", [](ILog& l) { l.Critical(42, "src/x.cpp", "boom %s", "now"); },
         row("RED", "<B>boom now</B><Font Color = GRAY>  [src/x.cpp, line 42]</Font>"), 1},
        {"Error at", [](ILog& l) { l.Error(7u, "a.cpp", "bad"); },
         row("RED", "bad<Font Color = GRAY>  [a.cpp, line 7]</Font>"), 2},
        {"Warning at, no file", [](ILog& l) { l.Warning(7u, nullptr, "w"); }, row("#FF00FF", "w"), 3},
    };
    for (const Case& c : cases) {
        // Each case opens the log anew, which replaces the previous page, so Rows sees only this
        // case's record.
        ILog& log = Open();
        c.write(log);
        // Only the case's own kind counts 1. The other counters up to 6 stay at 0.
        for (int kind = 1; kind <= 6; ++kind)
            EXPECT_EQ(log.GetCount(kind), kind == c.kind ? 1u : 0u) << c.name << ", counter of kind " << kind;
        Close();
        EXPECT_EQ(Rows(), c.expected_row + row("DARKCYAN", "Log off.") + "</Body>\n</Html>\n") << c.name;
    }
    // With 8 the colour text is empty: the equals sign and blank run straight into " Face".
    EXPECT_NE(row("", "x").find("Color =  Face = Verdana>"), std::string::npos);
}

TEST_F(HtmlLog, LevelDecidesWhatIsWrittenAndCounted)
{
    ILog& log = Open();
    // A record is written only when its kind is at or below the level, and the default level is 5.
    // Kind 7 is the total of written records.
    EXPECT_EQ(log.GetLevel(), 5);
    EXPECT_EQ(log.GetCount(7), 0u) << "\"Log on.\" is not counted";

    // At level 2, the warning (kind 3) is dropped and the error (kind 2) is written. Dropped
    // records are not counted either.
    log.SetLevel(2);
    log.Warning("hidden warning");
    log.Error("shown error");
    EXPECT_EQ(log.GetCount(3), 0u);
    EXPECT_EQ(log.GetCount(2), 1u);
    log.SetLevel(3);
    log.Warning("shown warning");
    log.Info("hidden info");
    // At level 3, Line counts as kind 4 and is dropped. The one at level 4 below is written, so
    // the page shows a single rule.
    log.Line();
    // Level 0 hides even Critical.
    log.SetLevel(0);
    log.Critical("hidden critical");
    log.SetLevel(4);
    log.Debug("hidden debug");
    log.Line();
    log.Warning("second warning");
    EXPECT_EQ(log.GetCount(3), 2u);
    EXPECT_EQ(log.GetCount(4), 1u) << "Line counts as kind 4";
    EXPECT_EQ(log.GetCount(7), 4u) << "one error, two warnings, one line";
    EXPECT_EQ(log.GetCount(6), 0u);
    EXPECT_EQ(log.GetCount(0), 0u);
    EXPECT_EQ(log.GetCount(-3), 0u);
    // At level 4, a null format would be shown as Info, yet it writes and counts nothing.
    log.Info(nullptr);
    EXPECT_EQ(log.GetCount(4), 1u) << "a null format writes and counts nothing";
    // The level is back at 5 before closing, as in the other tests.
    log.SetLevel(5);
    Close();

    EXPECT_EQ(Rows(), row("RED", "shown error") + row("#FF00FF", "shown warning") +
                          "<hr width=100% noshade size='1px'>" + row("#FF00FF", "second warning") +
                          row("DARKCYAN", "Log off.") + "</Body>\n</Html>\n");
}

TEST_F(HtmlLog, MarkupInMessagesAndFileNamesShowsAsText)
{
    ILog& log = Open();
    // Message text is escaped when written, so &, < and > appear as entities on the page.
    log.Info("Player <script>alert('x')</script> & co");
    // The file name goes through the same escaping inside the gray location.
    log.Error(3, "<img src=x onerror=y>.cpp", "%s", "<b>reply</b>");
    Close();
    const std::string page = Page();
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
    EXPECT_EQ(Rows(), row("BLACK", "Player &lt;script&gt;alert('x')&lt;/script&gt; &amp; co") +
                          row("RED", "&lt;b&gt;reply&lt;/b&gt;<Font Color = GRAY>  [&lt;img src=x onerror=y&gt;.cpp, line 3]</Font>") +
                          row("DARKCYAN", "Log off.") + "</Body>\n</Html>\n");
    // EscapeHtml escapes &, < and > but leaves both quote characters as they are.
    EXPECT_EQ(velmo::kernel_impl::EscapeHtml("a&b<c>d\"e'"), "a&amp;b&lt;c&gt;d\"e'");
}

TEST_F(HtmlLog, LongTextsAreCutAndRowsKeepTheirClosingTags)
{
    ILog& log = Open();
    // The plain message is cut to 254 characters.
    const std::string long_text(300, 'x');
    log.Info("%s", long_text.c_str());
    const std::string angles(254, '<');
    // Each '<' grows to the four characters "&lt;", so this row has to be cut to fit.
    log.Critical(1, std::string(300, '&').c_str(), "%s", angles.c_str());
    Close();

    const std::string rows = Rows();
    EXPECT_EQ(rows.substr(0, row("BLACK", std::string(254, 'x')).size()), row("BLACK", std::string(254, 'x')))
        << "a message keeps 254 characters";
    // Searching from 1 skips the first row, which starts at 0.
    const std::size_t second = rows.find(row_head, 1);
    ASSERT_NE(second, std::string::npos);
    const std::string cut = rows.substr(second, rows.find('\n', second) + 1 - second);
    // The real time is 12 characters against the 4 of "TIME", so the cut row with its real time is
    // at most 999 characters.
    EXPECT_LE(cut.size() - std::string("TIME").size() + std::string("00:00:00.000").size(), 999u);
    EXPECT_EQ(cut.substr(cut.size() - std::string(row_tail).size()), row_tail) << "closing tags kept: " << cut;
    // The text took all the room, so the location is written empty as "[]".
    EXPECT_NE(cut.find("</B><Font Color = GRAY>  []</Font>"), std::string::npos) << "no room left for the location";
    // Nothing but whole references: every '&' starts "&lt;".
    const std::size_t text_at = cut.find("<B>") + 3;
    const std::string text = cut.substr(text_at, cut.find("</B>") - text_at);
    // The cut falls only between whole "&lt;" references, so the text length is a multiple of 4
    // and it contains no other character.
    EXPECT_EQ(text.size() % 4, 0u) << text;
    EXPECT_EQ(text.find_first_not_of("&lt;"), std::string::npos) << text;
}

TEST_F(HtmlLog, NameDefaultsAndOldContentIsReplaced)
{
    {
        // The page starts with old content, which opening the log must replace rather than append
        // to.
        std::FILE* old = std::fopen((temp_ / "log.html").c_str(), "w");
        std::fputs("old content", old);
        std::fclose(old);
    }
    // An empty name falls back to log.html in the store's folder.
    ILog& log = Open("");
    EXPECT_EQ(CHtmlLog::Instance()->GetPath(), temp_ / "log.html");
    log.Info("new");
    Close();
    EXPECT_EQ(Page().find("old content"), std::string::npos);

    // A different name gets its own complete page with the header.
    Open("other.html").Info("x");
    Close();
    EXPECT_NE(Page("other.html").find("Tarv Game Log File"), std::string::npos);
}

TEST_F(HtmlLog, AnUnwritableFolderLeavesNoFileAndRaisesNothing)
{
    // The store points at a folder that does not exist. Creating the log must not throw, writes go
    // nowhere, and the folder is not made.
    FixedStore missing(temp_.Path() + "/missing/");
    velmo::kernel_store = velmo::core::static_interface<velmo::IStore>(&missing);
    ILog* log = nullptr;
    ASSERT_NO_THROW(log = &Open());
    log->Error("lost");
    log->Line();
    // Nothing was written, so the total of written records stays 0. The level still reads back as
    // it was set.
    EXPECT_EQ(log->GetCount(7), 0u);
    log->SetLevel(2);
    EXPECT_EQ(log->GetLevel(), 2);
    ASSERT_NO_THROW(Close());
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
}

TEST_F(HtmlLog, ARecordWhoseFileVanishedIsLostButCounted)
{
    ILog& log = Open();
    // The folder disappears after the page was opened.
    std::filesystem::remove_all(temp_.Path());
    log.Error("lost");
    // The error is still counted under its kind, even though its row cannot be written.
    EXPECT_EQ(log.GetCount(2), 1u);
    Close();
    EXPECT_FALSE(std::filesystem::exists(temp_ / "log.html")) << "appending never recreates a folder";
}

TEST(EmptyLog, KeepsTheLevelAndWritesNothing)
{
    // The empty log starts at level 5 like the HTML log, but it writes nothing and every counter
    // stays 0.
    velmo::kernel_impl::CreateEmptyLog();
    ILog& log = *velmo::kernel_impl::CEmptyLog::Instance();
    EXPECT_EQ(log.GetLevel(), 5);
    log.Error("x");
    log.Line();
    EXPECT_EQ(log.GetCount(2), 0u);
    EXPECT_EQ(log.GetCount(7), 0u);
    log.SetLevel(1);
    EXPECT_EQ(log.GetLevel(), 1);
    // Releases the singleton so no later test finds this log.
    velmo::kernel_impl::CEmptyLog::Reset(nullptr);
}

} // namespace
