// The trophy room's rules: the login limit, the digest sent for a
// remembered password, the submission built from the player's trophies, the
// saved record after a success, and the profile address.
#include "net/hash_password.h"
#include "scenes/common/trophy_room_rules.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// With limit 0 one distinct login is admitted and with limit 1 two are, so the limit counts the
// logins allowed after the first.
TEST(TrophyRoomRules, LoginLimitAdmitsOneLoginMoreThanTheLimit)
{
    // One row is the logins already sent, the limit, the login now tried and whether it must be
    // refused.
    struct Case {
        std::vector<std::string> sent;
        std::uint64_t limit;
        const char* login;
        bool refused;
    };
    // A login already in sent passes even at the limit. A new one passes while sent holds no more
    // than limit logins, so "bob" joins {"ann"} at limit 1, but "cid" is refused once both are
    // sent.
    const Case cases[] = {
        {{}, 0, "ann", false},
        {{"ann"}, 0, "ann", false},
        {{"ann"}, 0, "bob", true},
        {{"ann"}, 1, "bob", false},
        {{"ann", "bob"}, 1, "bob", false},
        {{"ann", "bob"}, 1, "cid", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refused, trophy_room::IsLoginRefused(c.sent, c.limit, c.login))
            << c.sent.size() << " sent, limit " << c.limit << ", login " << c.login;
    // The refusal is checked by its exact code text.
    EXPECT_STREQ("TOOMANYLOGINS", trophy_room::too_many_logins);
}

TEST(TrophyRoomRules, RememberedDigestIsSentAsItIsAndATypedPasswordIsHashed)
{
    // The expected digest comes straight from net::HashPassword, so these rows check only which
    // input gets hashed.
    std::string secret;
    net::HashPassword("secret", secret);
    EXPECT_EQ(secret, trophy_room::PasswordDigest("secret", ""));
    // A typed value equal to the remembered digest is sent unchanged, not hashed a second time.
    EXPECT_EQ(secret, trophy_room::PasswordDigest(secret, secret)) << "the remembered digest is not hashed again";
    // A typed password that differs from the remembered digest is hashed, and the remembered
    // digest is ignored.
    EXPECT_EQ(secret, trophy_room::PasswordDigest("secret", "d00d")) << "a newly typed password";
    std::string empty;
    net::HashPassword("", empty);
    // An empty password is still hashed rather than sent as an empty string.
    EXPECT_EQ(empty, trophy_room::PasswordDigest("", ""));
}

TEST(TrophyRoomRules, SuccessRecordsTheLoginOnceAndKeepsOnlyTheDigest)
{
    std::vector<std::string> sent;
    std::string saved_login = "old";
    std::string saved_digest = "0ld";
    trophy_room::RecordSuccess("ann", "d1", true, sent, saved_login, saved_digest);
    // The repeated success adds no duplicate to sent.
    trophy_room::RecordSuccess("ann", "d1", true, sent, saved_login, saved_digest);
    EXPECT_EQ(std::vector<std::string>{"ann"}, sent);
    EXPECT_EQ("ann", saved_login);
    EXPECT_EQ("d1", saved_digest);

    // With remember off, the login is still added to sent, while the saved pair is cleared.
    trophy_room::RecordSuccess("bob", "d2", false, sent, saved_login, saved_digest);
    EXPECT_EQ((std::vector<std::string>{"ann", "bob"}), sent);
    EXPECT_EQ("", saved_login) << "remember off clears the saved login";
    EXPECT_EQ("", saved_digest);
}

TEST(TrophyRoomRules, SubmissionHoldsEveryOwnedTrophyInIdOrder)
{
    CUser::Trophies trophies;
    // b_cup is inserted first, yet it is expected second: rows follow id order.
    trophies["b_cup"] = TrophyData{10, 1330592707};
    trophies["a_cup"] = TrophyData{5, 0};
    const net::TrophyData data = trophy_room::BuildSubmission(trophies, "ann", "d1", "mv", "1.2");
    EXPECT_EQ("ann", data.Login());
    EXPECT_EQ("d1", data.PasswordDigest());
    EXPECT_EQ("mv", data.GameId());
    EXPECT_EQ("1.2", data.GameVersion());
    ASSERT_EQ(2u, data.Trophies().size());
    // Each row holds six strings, with the id first and the time at index 3 in
    // month/day/two-digit-year form. Time 0 gives the epoch's start, and the leading number in
    // TrophyData appears nowhere in the row.
    EXPECT_EQ((std::vector<std::string>{"a_cup", "", "", "01/01/70 00:00:00", "", ""}), data.Trophies()[0]);
    EXPECT_EQ((std::vector<std::string>{"b_cup", "", "", "03/01/12 09:05:07", "", ""}), data.Trophies()[1]);
}

TEST(TrophyRoomRules, ProfileAddressSubstitutesOneEncodedLogin)
{
    struct Case {
        const char* format;
        const char* login;
        const char* address;
    };
    // Only the first %s takes the login. %d, a later %s and %n stay literal, and a format without
    // %s is returned unchanged. In the login, a space becomes +, unreserved -._~ stay as they are,
    // and every other byte becomes lowercase %xx, including '/' and '%' themselves.
    const Case cases[] = {
        {"http://127.0.0.1/profile?name=%s", "ann smith@x", "http://127.0.0.1/profile?name=ann+smith%40x"},
        {"http://h/%s", "a-b.c_d~e", "http://h/a-b.c_d~e"},
        {"http://h/%s", "j\xc3\xbc/%", "http://h/j%c3%bc%2f%25"},
        {"http://h/%d/%s/%s%n", "ann", "http://h/%d/ann/%s%n"},
        {"http://h/profile", "ann", "http://h/profile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address, trophy_room::ProfileAddress(c.format, c.login)) << "format " << c.format;
}

} // namespace
} // namespace velmo::test
