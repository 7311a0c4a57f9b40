// The trophy submission record, its request document (escaping, rows with
// only their non-empty parameters, the cut of long texts), the date in UTC
// and the password digest.
#include "net/hash_password.h"
#include "net/trophy_data.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace velmo::test {
namespace {

// Login and digest go into USER. The game version passed to Set never reaches the document.
const std::string head = "<DATA><GAME id=\"mv\"/><USER login=\"ann\" pass=\"d1\" />";

TEST(TrophyDataTest, DocumentCarriesTheHeadAndOnlyNonEmptyParameters)
{
    net::TrophyData data;
    data.Set("ann", "d1", "mv", "1.0");
    EXPECT_EQ(head + "</DATA>", net::BuildRequestDocument(data));

    // The text overload fills the date slot, param3, and leaves the other five empty.
    data.AddTrophy("T", std::string("03/01/12 09:05:07"));
    // Slots keep their position numbers, so empty ones drop out without renumbering the rest:
    // param1 and param3 are absent here.
    data.AddTrophy("a", "", "c", "", "12", "f");
    EXPECT_EQ(head + "<TROPHY param0=\"T\" param3=\"03/01/12 09:05:07\"/>" +
                  "<TROPHY param0=\"a\" param2=\"c\" param4=\"12\" param5=\"f\"/></DATA>",
              net::BuildRequestDocument(data));
}

TEST(TrophyDataTest, OnlyLoginAndDigestAreEscaped)
{
    net::TrophyData data;
    // The game id, the empty version and every trophy parameter pass raw. Only login and digest
    // get the five entities.
    data.Set("a\"b&c'd<e>f", "<&>", "g&\"", "");
    data.AddTrophy("id<&>\"'", std::string("x"));
    EXPECT_EQ("<DATA><GAME id=\"g&\"\"/><USER login=\"a&quot;b&amp;c&apos;d&lt;e&gt;f\" pass=\"&lt;&amp;&gt;\" />"
              "<TROPHY param0=\"id<&>\"'\" param3=\"x\"/></DATA>",
              net::BuildRequestDocument(data));
}

TEST(TrophyDataTest, HeadAndEachAttributeAreCutTo8191Characters)
{
    net::TrophyData data;
    // The 9000-character login alone pushes the head past 8191 characters.
    data.Set(std::string(9000, 'L'), "d", "g", "");
    data.AddTrophy(std::string(9000, 'i'), std::string("x"));
    const std::string document = net::BuildRequestDocument(data);
    const std::string head_start = "<DATA><GAME id=\"g\"/><USER login=\"";
    const std::string attribute_start = "<TROPHY param0=\"";
    // The cut keeps the head's start but loses the rest of the login, the pass attribute and the
    // head's close.
    ASSERT_EQ(head_start, document.substr(0, head_start.size()));
    const std::size_t trophy = document.find(attribute_start);
    ASSERT_NE(std::string::npos, trophy);
    EXPECT_EQ(8191u, trophy) << "the head ends where its cut ends";
    // The attribute is formatted from " param0=\"", so its cut leaves 8191 - 9 of the id.
    const std::size_t ids = document.find_first_not_of('i', trophy + attribute_start.size());
    EXPECT_EQ(8191u - 9u, ids - (trophy + attribute_start.size()));
    // The cut attribute runs straight into the next one, which is short and stays whole.
    EXPECT_EQ(" param3=\"x\"/></DATA>", document.substr(ids));
}

// The time zone `zone` while it lives; the zone before it afterwards, even
// when the test ends early.
class ScopedTimeZone {
public:
    // tzset makes the C library reread TZ now rather than at some later time call.
    explicit ScopedTimeZone(const char* zone) : env_(std::make_unique<ScopedEnv>("TZ", zone)) { tzset(); }
    ~ScopedTimeZone()
    {
        // The variable is restored first so that the following tzset reloads the earlier zone
        // instead of keeping Kiritimati.
        env_.reset();
        tzset();
    }

private:
    std::unique_ptr<ScopedEnv> env_;
};

TEST(TrophyDataTest, DateIsWrittenInUtc)
{
    const ScopedTimeZone zone("Pacific/Kiritimati"); // fourteen hours ahead: a local date would differ
    struct Case {
        std::int64_t time;
        const char* text;
    };
    // The text reads month/day/two-digit year, hours:minutes:seconds. 4102444800 is the first
    // second of 2100, so its year wraps to 00, and it lies beyond a 32-bit time.
    const Case cases[] = {
        {1330592707, "03/01/12 09:05:07"},
        {0, "01/01/70 00:00:00"},
        {946684799, "12/31/99 23:59:59"},
        {4102444800, "01/01/00 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, net::TrophyDateText(c.time)) << "time " << c.time;
        net::TrophyData data;
        // The int64 overload writes TrophyDateText of the time into slot 3.
        data.AddTrophy("t", c.time);
        ASSERT_EQ(1u, data.Trophies().size());
        EXPECT_EQ((std::vector<std::string>{"t", "", "", c.text, "", ""}), data.Trophies()[0]);
    }
}

TEST(TrophyDataTest, CostMustStartWithAnInteger)
{
    net::TrophyData data;
    EXPECT_NO_THROW(data.AddTrophy("a", "", "", "", "", ""));
    // The cost is the fifth parameter. It may be empty, or it may begin with blanks and a signed
    // integer, and any tail after that is ignored.
    EXPECT_NO_THROW(data.AddTrophy("b", "", "", "", " -12abc", ""));
    try {
        data.AddTrophy("c", "", "", "", "many", "");
        FAIL() << "a cost without digits was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("The \"cost\" parameter must have a numeric format.", error.what());
    }
    // The throw comes before the row is stored.
    EXPECT_EQ(2u, data.Trophies().size()) << "the refused row was added";
}

TEST(TrophyDataTest, ClearAndCopyKeepTheRecordWhole)
{
    net::TrophyData data;
    data.Set("l", "p", "g", "v");
    data.AddTrophy("t", std::string("d"));
    net::TrophyData copy;
    // Assigning first and then clearing the source shows that the copy shares nothing with it.
    copy = data;
    data.Clear();
    EXPECT_TRUE(data.Login().empty() && data.PasswordDigest().empty() && data.GameId().empty() &&
                data.GameVersion().empty() && data.Trophies().empty());
    EXPECT_EQ("l", copy.Login());
    EXPECT_EQ("p", copy.PasswordDigest());
    EXPECT_EQ("g", copy.GameId());
    EXPECT_EQ("v", copy.GameVersion());
    EXPECT_EQ(1u, copy.Trophies().size());
}

TEST(HashPasswordTest, Goldens)
{
    struct Case {
        std::string password;
        const char* digest;
    };
    // Only the first 64 bytes count, so 64 and 70 'x' give one digest. A byte above 127 is taken
    // as given.
    const Case cases[] = {
        {"", "d92f7ba19a421253658432b18d6"},
        {"secret", "cdfcf991501347247b4a45029591"},
        {"p\xe4ss", "580fc82aa1b93522205aba9b1da9"},
        {std::string(64, 'x'), "f47f746b065310406a0b0e61a08"},
        {std::string(70, 'x'), "f47f746b065310406a0b0e61a08"},
    };
    for (const Case& c : cases) {
        std::string digest;
        // The password is passed as a C string, and the digest is written into the string
        // argument.
        net::HashPassword(c.password.c_str(), digest);
        EXPECT_EQ(c.digest, digest) << "password of " << c.password.size() << " bytes";
    }
}

} // namespace
} // namespace velmo::test
