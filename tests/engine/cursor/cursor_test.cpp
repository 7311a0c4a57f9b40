// The cursor system over a host of the test's own: which system cursor shows,
// the show counter, following the pointer, sprite animation modes, emitter
// modes and the drawing order with attached objects.
#include "../objects/object_fakes.h"
#include "../objects/particles/particles_fakes.h"

#include "objects/animation.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "cursor/impl/cursor_system_impl.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velmo::test {
namespace {

using engine_impl::CCursorSystem;

// HostState holds everything FakeHost answers with or records. Tests fill it before Make and
// inspect it afterwards. Assigning HostState() between cases clears it in place, so the host's
// reference stays valid.
struct HostState {
    bool in_client = true;
    core::point2f pos;
    // LastShown reads back(), so it needs at least one ShowSystemCursor call to have happened.
    std::vector<bool> shown; // every ShowSystemCursor call
    std::vector<std::string> errors;
    std::map<std::string, CursorDesc> descs;
    std::map<std::string, std::shared_ptr<EmitterRecord>> emitters;
    // Emitters and JournalObject push into this one list, so its order shows what drew before
    // what.
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    core::dynamic_interface<MemoryTexture> texture{new MemoryTexture(16, 16)};
    int polls = 0;
    int registrations = 0;
    // When set, MakeSprite adds two frames of 0.1 s each and sets loops to 1.
    bool animated_sprites = false;
    std::set<std::string> unloaded_emitters; // names no particle file holds yet

    bool LastShown() const { return shown.back(); }
};

// FakeHost is the ICursorHost the cursor system under test calls into. It only refers to
// HostState, so the fixture's host_ must outlive the CCursorSystem that owns the host.
class FakeHost final : public engine_impl::ICursorHost {
public:
    explicit FakeHost(HostState& state) : s_(state) {}
    void PollInput() override { ++s_.polls; }
    bool InClient() override { return s_.in_client; }
    core::point2f GetMousePos() override { return s_.pos; }
    void ShowSystemCursor(bool show) override { s_.shown.push_back(show); }
    void RegisterRefresh() override { ++s_.registrations; }
    // Unknown aliases get a default CursorDesc. It is static, so the returned reference stays
    // valid after the call.
    const CursorDesc& GetDesc(const std::string& alias) override
    {
        static const CursorDesc fallback;
        auto it = s_.descs.find(alias);
        return it != s_.descs.end() ? it->second : fallback;
    }
    // Every sprite is an 8 by 8 rectangle of the shared 16 by 16 texture, placed at the origin.
    std::shared_ptr<CSprite> MakeSprite(const std::string&) override
    {
        SpriteDesc desc = MakeDesc(s_.texture.get(), core::rect2f(0.0f, 0.0f, 8.0f, 8.0f));
        if (s_.animated_sprites) {
            for (int i = 0; i < 2; ++i)
                desc.frames.push_back({core::rect2f(i * 8.0f, 0.0f, i * 8.0f + 8.0f, 8.0f), {}, 0.1f});
            desc.loops = 1;
        }
        return std::make_shared<CSprite>(desc, 0.0f, 0.0f);
    }
    // Names in unloaded_emitters give nullptr, as when no particle file holds them yet. Otherwise
    // a fresh record is stored under the name, replacing any earlier one. The emitter records into
    // that record and writes its name into the journal.
    std::shared_ptr<AEmitter> MakeEmitter(const std::string& name) override
    {
        if (s_.unloaded_emitters.count(name) != 0)
            return nullptr;
        auto record = std::make_shared<EmitterRecord>();
        s_.emitters[name] = record;
        return std::make_shared<CMagicEmitter>(std::make_unique<RecordingMagicEmitter>(record, s_.journal, name),
                                               name, 0.0f, 0.0f, true);
    }
    void Debug(const char*) override {}
    void Error(const char* text) override { s_.errors.push_back(text); }

private:
    HostState& s_;
};

// An attached object that writes its name into the shared journal.
class JournalObject final : public CountingObject {
public:
    JournalObject(std::shared_ptr<std::vector<std::string>> journal, std::string name)
        : journal_(std::move(journal)), name_(std::move(name))
    {
    }

protected:
    // Drawing only appends the name, so render order can be checked without graphics.
    void DoRender() override { journal_->push_back(name_); }

private:
    std::shared_ptr<std::vector<std::string>> journal_;
    std::string name_;
};

// Desc builds a CursorDesc from its sprite, emitter and system cursor kind; both mode fields
// default to 0.
CursorDesc Desc(const std::string& sprite, const std::string& emitter, int system, int sprite_mode = 0,
                int emitter_mode = 0)
{
    CursorDesc d;
    d.sprite = sprite;
    d.emitter = emitter;
    d.system = system;
    d.sprite_mode = sprite_mode;
    d.emitter_mode = emitter_mode;
    return d;
}

// Make builds a new cursor system for the given default alias and custom setting. Assigning to
// cursor_ destroys the previous system.
class CursorSystem : public ::testing::Test {
protected:
    CCursorSystem& Make(bool use_custom, const std::string& alias = "hand")
    {
        engine_impl::ICursorProvider::Ini ini;
        ini.alias = alias;
        ini.use_custom = use_custom;
        cursor_ = std::make_unique<CCursorSystem>(ini, std::make_unique<FakeHost>(host_));
        return *cursor_;
    }

    HostState host_;
    std::unique_ptr<CCursorSystem> cursor_;
};

// Construction polls input once, registers its refresh once and applies the default alias's
// description straight away.
TEST_F(CursorSystem, StartsWithTheDefaultCursorApplied)
{
    host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW);
    CCursorSystem& c = Make(true);
    EXPECT_EQ(host_.polls, 1);
    EXPECT_EQ(host_.registrations, 1);
    EXPECT_EQ(c.GetDesc().sprite, "hand_sprite");
    EXPECT_EQ(c.GetDefaultDesc().sprite, "hand_sprite");
    ASSERT_TRUE(c.GetSprite());
    EXPECT_FALSE(host_.LastShown()) << "the custom sprite replaces the system cursor inside the window";
}

// The system cursor is hidden only with the custom cursor on and the pointer inside the window.
// After UseCustom flips the setting, the expectation becomes !(in_client && !custom) with the
// original custom flag.
TEST_F(CursorSystem, SystemCursorIsBlankExactlyWhileTheCustomOneIsUsedInside)
{
    host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW);
    struct Case {
        bool custom;
        bool in_client;
        bool want_shown;
    };
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
    for (const Case& k : cases) {
        host_ = HostState();
        host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW);
        host_.in_client = k.in_client;
        CCursorSystem& c = Make(k.custom);
        c.Update(0.016f);
        EXPECT_EQ(host_.LastShown(), k.want_shown) << "custom " << k.custom << " inside " << k.in_client;
        c.UseCustom(!k.custom);
        c.Update(0.016f);
        EXPECT_EQ(host_.LastShown(), !(k.in_client && !k.custom)) << "after switching, inside " << k.in_client;
    }
}

// Hide lowers the counter and Show raises it. The cursor counts as shown while the counter is 0 or
// more: 2 hides and 1 show give -1 (hidden), 1 hide and 2 shows give +1 (shown).
TEST_F(CursorSystem, TheShowCounterBalances)
{
    struct Case {
        int hides, shows;
        bool shown;
    };
    const Case cases[] = {{2, 1, false}, {1, 2, true}, {1, 1, true}, {3, 3, true}, {0, 0, true}, {1, 0, false}};
    for (const Case& k : cases) {
        CCursorSystem& c = Make(false);
        for (int i = 0; i < k.hides; ++i)
            c.Hide();
        for (int i = 0; i < k.shows; ++i)
            c.Show();
        EXPECT_EQ(c.IsShown(), k.shown) << k.hides << " hides, " << k.shows << " shows";
        EXPECT_EQ(c.GetShowCounter(), k.shows - k.hides);
    }
}

// A missing emitter at set time logs no error. Update does not ask again. Only the Show that
// brings the counter back to shown asks the host again, and once an emitter exists later shows
// keep the same one.
TEST_F(CursorSystem, AnEmitterLoadedLaterJoinsWhenTheCursorShowsAgain)
{
    host_.descs["hand"] = Desc("hand_sprite", "trail", CursorDesc::ARROW);
    host_.unloaded_emitters.insert("trail");
    CCursorSystem& c = Make(true);
    EXPECT_EQ(c.GetEmitter(), nullptr);
    EXPECT_TRUE(host_.errors.empty());

    c.Hide();
    host_.unloaded_emitters.clear(); // the particle files arrive
    c.Update(0.01f);
    EXPECT_EQ(c.GetEmitter(), nullptr) << "only showing asks again";
    c.Hide();
    c.Show();
    EXPECT_EQ(c.GetEmitter(), nullptr) << "still hidden once";
    c.Show();
    ASSERT_NE(c.GetEmitter(), nullptr);
    const auto emitter = c.GetEmitter();
    c.Hide();
    c.Show();
    EXPECT_EQ(c.GetEmitter(), emitter) << "an emitter in place is kept";
}

// A description with no sprite, no emitter and system NONE logs one error and falls back to the
// ARROW system cursor. Setting an undeclared alias afterwards adds no second error and leaves
// ARROW in place.
TEST_F(CursorSystem, ADescriptionWithNothingToShowIsRefused)
{
    CCursorSystem& c = Make(true, "");
    c.Set(Desc("", "", CursorDesc::NONE));
    ASSERT_EQ(host_.errors.size(), 1u);
    EXPECT_EQ(host_.errors[0], "Cursor set failed: no cursor data in desc, base default cursor is used instead.");
    EXPECT_EQ(c.GetSystemCursor(), CursorDesc::ARROW);
    c.Set("undeclared");
    EXPECT_EQ(c.GetSystemCursor(), CursorDesc::ARROW);
    EXPECT_EQ(host_.errors.size(), 1u);
}

// The sprite sits on the pointer. The emitter sits at pointer plus emitter_offset, (100 + 5, 50 -
// 5) = (105, 45), and is updated with the frame's delta.
TEST_F(CursorSystem, SpriteAndEmitterFollowThePointer)
{
    host_.descs["hand"] = Desc("hand_sprite", "trail", CursorDesc::ARROW);
    host_.descs["hand"].emitter_offset = core::vector2f(5.0f, -5.0f);
    CCursorSystem& c = Make(true);
    host_.pos = core::point2f(100.0f, 50.0f);
    c.Update(0.02f);
    EXPECT_FLOAT_EQ(c.GetSprite()->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(c.GetSprite()->GetPosition().y, 50.0f);
    const auto& record = *host_.emitters["trail"];
    EXPECT_FLOAT_EQ(record.position.x, 105.0f);
    EXPECT_FLOAT_EQ(record.position.y, 45.0f);
    EXPECT_DOUBLE_EQ(record.updated, 0.02f);
}

// The sprite follows the pointer only when the engine draws the cursor: custom on, or system kind
// NONE.
TEST_F(CursorSystem, OnlyTheEngineDrawnCursorFollows)
{
    // Custom off and an arrow: the sprite stays; kind NONE: the engine draws.
    const struct {
        bool custom;
        int system;
        bool follows;
    } cases[] = {{false, CursorDesc::ARROW, false}, {false, CursorDesc::NONE, true}, {true, CursorDesc::ARROW, true}};
    for (const auto& k : cases) {
        host_ = HostState();
        host_.descs["hand"] = Desc("hand_sprite", "", k.system);
        CCursorSystem& c = Make(k.custom);
        host_.pos = core::point2f(30.0f, 40.0f);
        c.Update(0.02f);
        EXPECT_EQ(c.GetSprite()->GetPosition().x == 30.0f, k.follows) << k.custom << " " << k.system;
        if (k.system == CursorDesc::NONE && !k.custom) {
            EXPECT_TRUE(host_.LastShown()) << "the arrow shows inside while the custom cursor is off";
        }
    }
}

// position_modes.back() is the mode in the emitter's last position call. It is 1 whenever
// MOVEASWHOLE is set, alone or with ONTOP, and 0 without it.
TEST_F(CursorSystem, EmitterModeDecidesWhetherLiveParticlesMoveAlong)
{
    const struct {
        int mode;
        int want;
    } cases[] = {{0, 0}, {CursorDesc::MOVEASWHOLE, 1}, {CursorDesc::ONTOP | CursorDesc::MOVEASWHOLE, 1}};
    for (const auto& k : cases) {
        host_ = HostState();
        host_.descs["hand"] = Desc("", "trail", CursorDesc::ARROW, 0, k.mode);
        CCursorSystem& c = Make(true);
        host_.pos = core::point2f(10.0f, 10.0f);
        c.Update(0.01f);
        EXPECT_EQ(host_.emitters["trail"]->position_modes.back(), k.want) << k.mode;
    }
}

// With no flags the attached object draws before the emitter. attach_over puts it after, and ONTOP
// keeps that order. attach_replaces draws the object alone, with or without attach_over.
TEST_F(CursorSystem, DrawingOrderOfEmitterSpriteAndAttachedObjects)
{
    // The sprite draws nothing here (no graphics); the journal shows the
    // emitter and the attached object against each other.
    const struct {
        int emitter_mode;
        int attach_flags;
        std::vector<std::string> want;
    } cases[] = {
        {0, 0, {"object", "trail"}},
        {0, ICursor::attach_over, {"trail", "object"}},
        {CursorDesc::ONTOP, ICursor::attach_over, {"trail", "object"}},
        {0, ICursor::attach_replaces, {"object"}},
        {0, ICursor::attach_replaces | ICursor::attach_over, {"object"}},
    };
    for (const auto& k : cases) {
        host_ = HostState();
        host_.descs["hand"] = Desc("hand_sprite", "trail", CursorDesc::ARROW, 0, k.emitter_mode);
        CCursorSystem& c = Make(true);
        c.AttachObject(std::make_shared<JournalObject>(host_.journal, "object"), k.attach_flags, 0.0f, 0.0f);
        c.Render();
        EXPECT_EQ(*host_.journal, k.want) << k.emitter_mode << " " << k.attach_flags;
    }
}

// Hidden, or with the pointer outside the window, Render draws nothing. A replacing object sits at
// pointer plus offset, (10 + 4, 10 + 6). Attaching nullptr detaches it, so the next Render draws
// the emitter again.
TEST_F(CursorSystem, NothingIsDrawnWhileHiddenOrOutsideAndDetachingRestores)
{
    host_.descs["hand"] = Desc("", "trail", CursorDesc::ARROW);
    CCursorSystem& c = Make(true);
    c.Hide();
    c.Render();
    c.Show();
    host_.in_client = false;
    c.Render();
    EXPECT_TRUE(host_.journal->empty());
    host_.in_client = true;
    c.AttachObject(std::make_shared<JournalObject>(host_.journal, "object"), ICursor::attach_replaces, 4.0f, 6.0f);
    host_.pos = core::point2f(10.0f, 10.0f);
    c.Update(0.01f);
    EXPECT_FLOAT_EQ(c.GetAttachedObject()->GetPosition().x, 14.0f);
    EXPECT_FLOAT_EQ(c.GetAttachedObject()->GetPosition().y, 16.0f);
    c.Render();
    c.AttachObject(nullptr, 0, 0.0f, 0.0f);
    c.Render();
    EXPECT_EQ(*host_.journal, (std::vector<std::string>{"object", "trail"}));
}

// With ani_pause 0.5, resting for 0.3 + 0.15 s is not yet enough; the next 0.06 s passes the pause
// and the idle animation starts again.
TEST_F(CursorSystem, AnimatedSpritesStartAtOnceAndIdleAnimationStopsOnMoves)
{
    host_.animated_sprites = true;
    host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW, CursorDesc::ANIMATEIDLE);
    host_.descs["hand"].ani_pause = 0.5f;
    CCursorSystem& c = Make(true);
    AAnimation<CSprite>* animation = c.GetSprite()->GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->IsPlaying()) << "set with an animated mode starts the animation";
    host_.pos = core::point2f(5.0f, 5.0f);
    c.Update(0.01f);
    EXPECT_FALSE(animation->IsPlaying()) << "moving stops an idle animation";
    // Resting: the pause counts and the animation starts again once it is over.
    c.Update(0.3f);
    c.Update(0.15f);
    EXPECT_FALSE(animation->IsPlaying());
    c.Update(0.06f);
    EXPECT_TRUE(animation->IsPlaying());
}

// An ANIMATE sprite keeps playing while moving. Three steps of 0.04 s make 0.12 s against 0.1 s
// frames, so frame index 1 shows.
TEST_F(CursorSystem, AnAnimatedCursorKeepsAnimatingWhileThePointerMoves)
{
    host_.animated_sprites = true;
    host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW, CursorDesc::ANIMATE);
    host_.descs["hand"].ani_pause = 0.5f;
    CCursorSystem& c = Make(true);
    AAnimation<CSprite>* animation = c.GetSprite()->GetAnimation();
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(animation->IsPlaying());
    for (int step = 1; step <= 3; ++step) {
        host_.pos = core::point2f(5.0f * static_cast<float>(step), 5.0f);
        c.Update(0.04f);
        EXPECT_TRUE(animation->IsPlaying()) << "moving, step " << step;
    }
    EXPECT_EQ(animation->GetFrame(), 1u) << "0.12 s in: the second frame";
}

// The animation is broken by hand and no Update runs, so the restart must come from
// UseCustom(true) itself. Turning the custom cursor off shows the system cursor again.
TEST_F(CursorSystem, SwitchingTheCustomCursorOnStartsAStillAnimation)
{
    host_.animated_sprites = true;
    host_.descs["hand"] = Desc("hand_sprite", "", CursorDesc::ARROW, CursorDesc::ANIMATE);
    host_.descs["hand"].ani_pause = 100.0f;
    CCursorSystem& c = Make(false);
    AAnimation<CSprite>* animation = c.GetSprite()->GetAnimation();
    ASSERT_NE(animation, nullptr);
    animation->Break();
    c.UseCustom(true);
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_FALSE(host_.LastShown());
    c.UseCustom(false);
    EXPECT_TRUE(host_.LastShown());
}

} // namespace
} // namespace velmo::test
