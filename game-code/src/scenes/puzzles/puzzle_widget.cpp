/*
 * Behaviour shared by every puzzle kind, plus description parsing. Init places the widget by the
 * description's offset and calls the kind's DoBuild. Solve and the kind's own completion lead
 * through OnSolved and Finish, whose timer shows the colour picture after its delay. Update
 * declares the puzzle done once the kind stops finishing and the picture's effects and all
 * emitters have ended. LoadDescription reads a catalogue element and refuses it through
 * FindPuzzleFault, and the free helpers build sprites from the sprite cache.
 */
#include "scenes/puzzles/puzzle_widget.h"

#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "utils/parsers.h"

#include <cmath>

namespace {

const velmo::core::vector2f no_offset(0.0f, 0.0f);

// Hands a sound alias to the media system's RegisterSample; an empty alias or a missing media
// system is skipped.
void PlayQueued(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(alias);
}

// Every `Item` (or other tag) under `parent`, in document order.
template <class Read>
void ForEachChild(const velmo::CXmlNode& parent, const char* tag, Read read)
{
    if (!parent.IsValid())
        return;
    const velmo::CXmlNodeList list = parent.SelectNodes(tag);
    for (unsigned i = 0; i < list.GetCount(); ++i)
        read(list.GetNode(i));
}

} // namespace

// Reads what every kind shares: info page, four sound aliases, the colour picture's appear delay
// and duration, and the default over-picture emitter. Children are looked up only when their
// parent exists; otherwise reads go to the absent node.
APuzzleWidget::APuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : AWidget(node, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES, CLOSED), listener_(listener)
{
    info_page_ = node.GetString("info_page", "");
    const velmo::CXmlNode sounds = node.SelectNode("Sounds");
    if (sounds.IsValid()) {
        item_select_ = sounds.GetString("item_select", "");
        item_move_ = sounds.GetString("item_move", "");
        item_solved_ = sounds.GetString("item_solved", "");
        puzzle_solved_ = sounds.GetString("puzzle_solved", "");
    }
    const velmo::CXmlNode solved = node.SelectNode("SolvedEffect");
    const velmo::CXmlNode picture = solved.IsValid() ? solved.SelectNode("ColorPicture") : solved;
    appear_delay_ = picture.GetFloat("appear_delay", 0.0f);
    appear_duration_ = picture.GetFloat("appear_duration", 0.0f);
    const velmo::CXmlNode emitter = solved.IsValid() ? solved.SelectNode("Emitter") : solved;
    over_picture_ = emitter.GetString("over_picture", "");
    over_picture_offset_ = emitter.GetVector2f("over_picture_offset", no_offset);
}

APuzzleWidget::~APuzzleWidget() = default;

void APuzzleWidget::Init(const PuzzleDesc& desc)
{
    state_ = PUZZLE_PLAYING;
    color_picture_alias_ = desc.solved_sprite;
    // Shifts by the change of offset against the previous description, so repeated Init calls do
    // not add up: left 110 with old offset 10 and new offset 25 becomes 125. desc_ must still hold
    // the old description here.
    Move(GetLeft() - desc_.offset.x + desc.offset.x, GetTop() - desc_.offset.y + desc.offset.y);
    desc_ = desc;
    appear_timer_.stop();
    color_picture_.reset();
    emitters_.clear();
    auto_solved_ = false;
    DoBuild(desc_);
}

void APuzzleWidget::Solve()
{
    if (state_ != PUZZLE_PLAYING)
        return;
    // A busy kind (the move puzzle while pieces travel) defers the solve, and Update runs it once
    // the kind is idle.
    if (IsBusy()) {
        state_ = PUZZLE_SOLVE_REQUESTED;
        return;
    }
    DoSolve();
    state_ = PUZZLE_SOLUTION_SHOWN;
    auto_solved_ = true;
}

void APuzzleWidget::OnSolved()
{
    if (listener_ != nullptr)
        listener_->OnPuzzleSolved();
    state_ = PUZZLE_SOLVED;
}

void APuzzleWidget::Finish()
{
    // Finish may be reached more than once; only the first call notifies the listener and starts
    // the end sequence, calling OnSolved only if the solve was not yet reported.
    if (state_ == PUZZLE_FINISHING || state_ == PUZZLE_DONE)
        return;
    if (state_ != PUZZLE_SOLVED)
        OnSolved();
    state_ = PUZZLE_FINISHING;
    if (listener_ != nullptr)
        listener_->OnPuzzleFinishing();
    if (!puzzle_solved_.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(puzzle_solved_);
    appear_timer_.restart();
    // The delay in milliseconds for the timer, zero or negative meaning at once: 0.75 s gives 750.
    appear_delay_ms_ = static_cast<std::uint64_t>(appear_delay_ > 0.0f ? appear_delay_ * 1000.0f : 0.0f);
    const velmo::core::vector2f p = GetPictureOffset();
    // A description's own over-picture effect wins over the widget's default and brings its own
    // offset.
    const bool own = !desc_.over_picture.empty();
    const velmo::core::vector2f o = own ? desc_.over_picture_offset : over_picture_offset_;
    AddEmitter(own ? desc_.over_picture : over_picture_, GetLeft() + o.x + p.x, GetTop() + o.y + p.y, 0.0f);
}

void APuzzleWidget::AddEmitter(const std::string& alias, float x, float y, float scale)
{
    if (alias.empty() || !velmo::engine_particles.is_available())
        return;
    std::shared_ptr<velmo::AEmitter> emitter = velmo::engine_particles->CreateEmitter(alias, x, y, true);
    if (!emitter)
        return;
    // Scale 0 leaves the emitter at its own scale.
    if (scale != 0.0f)
        emitter->SetScale(scale, scale, false);
    emitters_.push_back(std::move(emitter));
}

void APuzzleWidget::PlaySelectSound() { PlayQueued(item_select_); }
void APuzzleWidget::PlayMoveSound() { PlayQueued(item_move_); }
void APuzzleWidget::PlayItemSolvedSound() { PlayQueued(item_solved_); }

bool APuzzleWidget::AnyEmitterAlive() const
{
    for (const auto& emitter : emitters_)
        if (emitter->IsAlive())
            return true;
    return false;
}

void APuzzleWidget::ShowColorPicture()
{
    // Stopping the timer keeps Update from calling this again.
    appear_timer_.stop();
    DoColorPictureAppear();
    const velmo::core::vector2f p = GetPictureOffset();
    color_picture_ = MakePuzzleSprite(color_picture_alias_, GetLeft() + p.x, GetTop() + p.y, false);
    color_picture_->AttachEffect(CTransparencyEffect::OneShot(appear_duration_, 1.0f, 0.0f));
    // Runs the new effect once with no elapsed time before the next Render.
    color_picture_->Update(0.0f);
}

bool APuzzleWidget::Update(float dt)
{
    AWidget::Update(dt);
    if (state_ == PUZZLE_SOLVE_REQUESTED && !IsBusy()) {
        state_ = PUZZLE_SOLUTION_SHOWN;
        auto_solved_ = true;
        DoSolve();
    }
    if (color_picture_)
        color_picture_->Update(dt);
    for (const auto& emitter : emitters_)
        emitter->Update(dt);
    // The picture appears once the delay has passed; ShowColorPicture stops the timer, so this
    // fires once per Finish.
    if (!appear_timer_.is_stopped() && appear_timer_.time() >= static_cast<std::int64_t>(appear_delay_ms_))
        ShowColorPicture();
    // Done needs the kind to have stopped finishing, the picture to exist with its effects over,
    // and every emitter dead. The picture exists only after ShowColorPicture, so done never comes
    // before it.
    if (state_ == PUZZLE_FINISHING && !IsFinishing() && appear_timer_.is_stopped() && color_picture_ &&
        color_picture_->GetEffectCount() == 0 && !AnyEmitterAlive()) {
        state_ = PUZZLE_DONE;
        if (listener_ != nullptr)
            listener_->OnPuzzleDone();
    }
    return true;
}

void APuzzleWidget::RenderColorPicture()
{
    if (color_picture_)
        color_picture_->Render();
}

void APuzzleWidget::Render()
{
    // Emitters are drawn after the base widget, over all it renders.
    AWidget::Render();
    for (const auto& emitter : emitters_)
        emitter->Render();
}

// Parses into a local description and copies it to out only when FindPuzzleFault finds nothing. On
// refusal it resets out to defaults, logs the fault with the node's file and path, and returns
// false. default_parts is the "parts" fallback, and only the section for desc.type is read.
bool APuzzleWidget::LoadDescription(PuzzleDesc& out, const velmo::CXmlNode& node, const std::string& default_parts)
{
    PuzzleDesc desc;
    desc.type = node.GetString("type", "");
    desc.score = node.GetInt("score", 0);
    desc.sprite = node.GetString("sprite", "");
    desc.solved_sprite = node.GetString("solved_sprite", "");
    desc.offset = node.GetVector2f("offset", no_offset);
    desc.active_area_offset = node.GetVector2f("active_area_offset", no_offset);
    velmo::core::size2i parts_default(0, 0);
    velmo::ParseSize2i(parts_default, default_parts, velmo::core::size2i(0, 0));
    desc.parts = node.GetSize2i("parts", parts_default);
    const velmo::CXmlNode solved = node.SelectNode("SolvedEffect");
    const velmo::CXmlNode emitter = solved.IsValid() ? solved.SelectNode("Emitter") : solved;
    desc.over_picture = emitter.GetString("over_picture", "");
    desc.over_picture_offset = emitter.GetVector2f("over_picture_offset", no_offset);

    if (desc.type == "cards") {
        const velmo::CXmlNode cards = node.SelectNode("Cards");
        desc.cards.grid_sprite = cards.GetString("grid_sprite", "");
        desc.cards.grid_offset = cards.GetVector2f("grid_offset", no_offset);
        desc.cards.card_size_mod = cards.GetVector2f("card_size_mod", no_offset);
        desc.cards.card_step_mod = cards.GetVector2f("card_step_mod", no_offset);
        desc.cards.card_offset = cards.GetVector2f("card_offset", no_offset);
        const velmo::CXmlNode match = cards.IsValid() ? cards.SelectNode("CardsMatchEmitter") : cards;
        desc.cards.match_emitter = match.GetString("alias", "");
        desc.cards.match_emitter_offset = match.GetVector2f("offset", no_offset);
        desc.cards.match_emitter_scale = match.GetFloat("scale", 0.0f);
        ForEachChild(cards, "Card",
                     [&](const velmo::CXmlNode& card) { desc.cards.cards.push_back({card.GetString("sprite", "")}); });
    } else if (desc.type == "jigsaw") {
        const velmo::CXmlNode items = node.SelectNode("Items");
        desc.rotation = items.GetBool("rotation", false);
        ForEachChild(items, "Item", [&](const velmo::CXmlNode& item) {
            PuzzleJigsawItemDesc piece;
            piece.sprite = item.GetString("sprite", "");
            piece.initial_pos = item.GetPoint2f("initial_pos", piece.initial_pos);
            piece.dest_pos = item.GetPoint2f("dest_pos", piece.dest_pos);
            piece.emitter = item.GetString("emitter", "");
            piece.emitter_offset = item.GetVector2f("emitter_offset", no_offset);
            desc.jigsaw_items.push_back(piece);
        });
    } else if (desc.type == "circles") {
        const velmo::CXmlNode circles = node.SelectNode("Circles");
        desc.min_angle = circles.GetFloat("min_angle", 30.0f);
        ForEachChild(circles, "Item", [&](const velmo::CXmlNode& item) {
            desc.circles.push_back({item.GetString("sprite", ""), item.GetBool("fixed", false)});
        });
    } else if (desc.type == "search") {
        desc.stages = node.GetInt("stages", 0);
        const velmo::CXmlNode items = node.SelectNode("Items");
        ForEachChild(items, "Item", [&](const velmo::CXmlNode& item) {
            desc.search_items.push_back({item.GetString("sprite", ""), item.GetVector2f("offset", no_offset)});
        });
        const velmo::CXmlNode disappears = items.IsValid() ? items.SelectNode("Disappears") : items;
        ForEachChild(disappears, "Disappear", [&](const velmo::CXmlNode& item) {
            desc.disappears.push_back({item.GetString("emitter", ""), item.GetVector2f("offset", no_offset)});
        });
    }

    const std::string fault = FindPuzzleFault(desc);
    if (!fault.empty()) {
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Error("Puzzle: %s%s%s is refused: %s.", node.GetFileName().c_str(),
                                     node.GetFileName().empty() ? "" : " ", node.GetPath().c_str(), fault.c_str());
        out = PuzzleDesc();
        return false;
    }
    out = desc;
    return true;
}

// Counts whole steps, allowing a small float error: 30 gives 12 and 180 gives 2. 50 gives
// round(7.2) = 7, whose 350 degrees miss 360, so 0. The negated range test also refuses NaN.
int CircleStepCount(float min_angle)
{
    if (!(min_angle > 0.0f && min_angle <= 180.0f))
        return 0;
    const float steps = std::round(360.0f / min_angle);
    return std::fabs(steps * min_angle - 360.0f) <= 1e-3f ? static_cast<int>(steps) : 0;
}

// Checks the sign and size of parts first, then the rule of the type. The cell count is taken in
// long long, and a zero-cell cards grid passes without faces. The stages are compared unsigned
// only after the negative check.
std::string FindPuzzleFault(const PuzzleDesc& desc)
{
    const long long cells = static_cast<long long>(desc.parts.width) * desc.parts.height;
    if (desc.parts.width < 0 || desc.parts.height < 0)
        return "the parts are negative";
    if (desc.parts.width > max_puzzle_parts || desc.parts.height > max_puzzle_parts)
        return "the parts are more than " + std::to_string(max_puzzle_parts) + " a side";
    if (desc.type.empty() || desc.type == "move")
        return cells < 2 ? "a move board needs at least two cells" : "";
    if (desc.type == "cards") {
        if (cells % 2 != 0)
            return "a cards grid needs an even number of cells";
        if (cells > 0 && desc.cards.cards.empty())
            return "a cards grid needs at least one face";
        return "";
    }
    if (desc.type == "circles")
        return CircleStepCount(desc.min_angle) == 0 ? "min_angle must lie in (0, 180] and divide 360" : "";
    if (desc.type == "search") {
        if (desc.stages < 0)
            return "the stages are negative";
        if (static_cast<std::uint64_t>(desc.stages) > desc.search_items.size())
            return "a search needs at least as many items as stages";
        if (desc.stages > 0 && desc.disappears.empty())
            return "a search needs at least one Disappear effect";
        return "";
    }
    if (desc.type == "jigsaw")
        return "";
    return "the type is unknown";
}

// With no sprite cache, a default-constructed static description is returned.
const velmo::SpriteDesc& PuzzleSpriteKind(const std::string& alias)
{
    static const velmo::SpriteDesc none;
    return velmo::rm_sprite_cache.is_available() ? velmo::rm_sprite_cache->GetDesc(alias.c_str()) : none;
}

// With centred, the hot spot is set to half the sprite's size.
std::shared_ptr<velmo::CSprite> MakePuzzleSprite(const std::string& alias, float x, float y, bool centred)
{
    auto sprite = std::make_shared<velmo::CSprite>(PuzzleSpriteKind(alias), x, y);
    if (centred) {
        const velmo::core::size2f size = sprite->GetSize();
        sprite->SetHotSpot(velmo::core::point2f(size.width / 2.0f, size.height / 2.0f));
    }
    return sprite;
}

// The width and height of the alias's rectangle in the sprite cache, found without building a
// sprite.
velmo::core::size2f PuzzleKindSize(const std::string& alias)
{
    const velmo::core::rect2f& rect = PuzzleSpriteKind(alias).rect;
    return {rect.right - rect.left, rect.bottom - rect.top};
}
