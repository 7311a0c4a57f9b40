// The render-state cache on the real graphics service: undeclared aliases
// answer the default state, declared ones register the default record once.
#include "graphics_caches_fixture.h"
#include "recording_graphics.h"

namespace velmo::test {
namespace {

// A graphics service that gives every registration a new index (the real one
// answers an equal state with the index it has, which hides repeats).
class CountingGraphics final : public CRecordingGraphics {
public:
    unsigned long AddRenderState(const RenderState&) override { return ++added; }
    unsigned long added = 0;
};

class RenderStateRegistration : public CachesFixture {
protected:
    RenderStateRegistration() { kernel_graphics = core::static_interface<IGraphics>(&graphics_); }
    ~RenderStateRegistration() override { kernel_graphics = {}; }

    CountingGraphics graphics_;
};

TEST_F(RenderStateRegistration, EachDeclaredStateIsRegisteredOnceAtItsFirstUse)
{
    Write("states.xml", Script("<RenderState alias='add'/><RenderState alias='mul'/>"));
    resources_impl::CRenderStateCache cache(Xml(), "states.xml", false);
    EXPECT_EQ(graphics_.added, 0u) << "nothing is registered before it is asked for";
    struct Step {
        const char* alias;
        unsigned long index;
        unsigned long added; // registrations so far
    };
    const Step steps[] = {
        {"add", 1, 1}, {"add", 1, 1}, {"mul", 2, 2}, {"add", 1, 2}, {"mul", 2, 2}, {"none", RS_DEFAULT, 2},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(cache.GetRenderState(step.alias), step.index) << step.alias;
        EXPECT_EQ(graphics_.added, step.added) << step.alias;
    }
}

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
