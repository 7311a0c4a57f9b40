// The render-state cache on the real graphics service: undeclared aliases
// answer the default state, declared ones register the default record once.
#include "graphics_caches_fixture.h"

namespace velmo::test {
namespace {

class RenderStateCache : public GraphicsCachesFixture {};

TEST_F(RenderStateCache, DeclaredAliasesShareTheDefaultRecordsIndex)
{
    Write("states.xml", Script("<RenderState alias='add'/><RenderState alias='mul'/><RenderState/>"));
    MakeCaches("states.xml");
    const unsigned long expected = kernel_graphics->AddRenderState(RenderState());
    EXPECT_EQ(render_states_->GetRenderState("add"), expected);
    EXPECT_EQ(render_states_->GetRenderState("mul"), expected);
    for (const char* alias : {"", "none", "ADD", static_cast<const char*>(nullptr)})
        EXPECT_EQ(render_states_->GetRenderState(alias), RS_DEFAULT) << (alias ? alias : "null");

    EXPECT_TRUE(render_states_->UnloadScript("states.xml"));
    EXPECT_EQ(render_states_->GetRenderState("add"), RS_DEFAULT);
    render_states_->LoadScript("states.xml");
    EXPECT_EQ(render_states_->GetRenderState("add"), expected) << "registered again: the same index";
    EXPECT_TRUE(render_states_->Precache(nullptr));
    EXPECT_TRUE(render_states_->PurgeUnused());
    render_states_->Clear();
    EXPECT_EQ(render_states_->GetRenderState("mul"), RS_DEFAULT);
}

} // namespace
} // namespace velmo::test
