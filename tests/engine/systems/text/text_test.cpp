// The text service is a placeholder: every Print logs and returns 0.
#include "capture_log.h"
#include "systems/text.h"
#include "systems/text/text_provider.h"

#include <gtest/gtest.h>

namespace {

// Each of the three Print overloads logs one debug line and returns 0.
TEST(TextSystem, PrintOnlyLogsThatItIsNotImplemented)
{
    velmo::test::CaptureLog log;
    auto provider = velmo::engine_impl::CreateTextSystem();
    const auto text = provider->GetTextSystem();
    ASSERT_TRUE(text.is_available());
    // Checked before any Print, so the three entries below can only come from Print.
    EXPECT_TRUE(log.Entries().empty()) << "creating the text service logs nothing: " << log.Dump();

    EXPECT_EQ(text->Print("hello"), 0);
    EXPECT_EQ(text->Print(1.0f, 2.0f, "hello"), 0);
    EXPECT_EQ(text->Print(1.0f, 2.0f, "style", "hello"), 0);

    ASSERT_EQ(log.Entries().size(), 3u) << log.Dump();
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text, "IText::Print() not implemented yet.");
        EXPECT_EQ(entry.kind, velmo::ILog::kind_debug);
    }

    provider->Destroy();
    // After Destroy, the handle taken earlier reports itself unavailable, and the log still holds
    // just the three Print lines.
    EXPECT_FALSE(text.is_available());
    EXPECT_EQ(log.Entries().size(), 3u) << "destroying the text service logs nothing: " << log.Dump();
}

} // namespace
