// The game-data holder: the life of what it holds, argument forwarding, and
// the report for a read while nothing is held.
#include "report_capture.h"

#include "utils/depot_provider.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo::test {
namespace {

// Counts its lives, so a test sees every construction and destruction.
struct Counted {
    // alive is the number of objects living now, destroyed the running total of destructor runs.
    // DepotProviderTest::SetUp resets both.
    static inline int alive = 0;
    static inline int destroyed = 0;

    explicit Counted(int a = 0, std::string b = "") : first(a), second(std::move(b)) { ++alive; }
    ~Counted()
    {
        --alive;
        ++destroyed;
    }

    int first;
    std::string second;
};

// Refuses to be built, as a depot does on impossible settings.
struct Refused {
    // Makes a crash report with the assert flag set. In these tests it surfaces as
    // core::crush_exception thrown out of Create.
    explicit Refused(int) { core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__, "refused"); }
};

class DepotProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::alive = 0;
        Counted::destroyed = 0;
    }
    // Collects the reports made during a test, so they can be counted and searched.
    ReportCapture reports_;
};

TEST_F(DepotProviderTest, CreateForwardsArgumentsAndDestroyFreesOnce)
{
    // A new holder holds nothing until Create.
    depot_provider<Counted> holder("counted");
    EXPECT_FALSE(holder.exists());

    holder.Create(7, std::string("seven"));
    ASSERT_TRUE(holder.exists());
    EXPECT_EQ(holder->first, 7);
    EXPECT_EQ((*holder).second, "seven");
    EXPECT_EQ(Counted::alive, 1);

    holder.Destroy();
    // A second Destroy on an empty holder changes nothing: destroyed stays 1.
    holder.Destroy();
    EXPECT_FALSE(holder.exists());
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(Counted::destroyed, 1);

    // Create works again after Destroy, and missing arguments take Counted's defaults.
    holder.Create(3);
    EXPECT_EQ(holder->first, 3);
    EXPECT_EQ(holder->second, "");
}

TEST_F(DepotProviderTest, SecondCreateReplacesTheHeldObject)
{
    depot_provider<Counted> holder("counted");
    // Create on a full holder destroys the old object, so only one stays alive.
    holder.Create(1);
    holder.Create(2);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(holder->first, 2);
}

TEST_F(DepotProviderTest, DestructorFreesWhatIsHeld)
{
    {
        depot_provider<Counted> holder("counted");
        holder.Create(1);
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(DepotProviderTest, ReadingAnEmptyHolderIsACrashReportNamingIt)
{
    depot_provider<Counted> holder("common depot");
    try {
        (void)holder->first;
        FAIL() << "Verify reading an empty holder reports, expected a crash report";
    } catch (const core::crush_exception& report) {
        EXPECT_NE(std::string(report.what()).find("common depot"), std::string::npos) << report.what();
    }
    EXPECT_THROW((void)*holder, core::crush_exception);
    ASSERT_EQ(reports_.All().size(), 2u);
    EXPECT_EQ(reports_.All()[0].kind, core::assert_kind::crash);
}

TEST_F(DepotProviderTest, ConstructorThatReportsLeavesTheHolderEmpty)
{
    // The constructor's report escapes Create and nothing is stored, so exists() stays false.
    depot_provider<Refused> holder("refused");
    EXPECT_THROW(holder.Create(1), core::crush_exception);
    EXPECT_FALSE(holder.exists());
    EXPECT_TRUE(reports_.Contains("refused"));
}

} // namespace
} // namespace velmo::test
