/*
 * Plays the intro script over the layout's pictures, controls and optional fader. The constructor
 * builds the pictures from "Picture" nodes and creates the timeline, plus a world-sized render
 * target when video memory allows. DoUpdate closes the intro at the script's end or on Escape.
 * Otherwise it steps the script through RunTimeline, and Perform acts on each due event. Generic
 * transform events spawn typed child events per kind of target; those start tweens and spawn
 * effect events carrying them. Effect events apply their tweens to pictures each frame, or
 * register them in effects_by_id_ so that RenderChildren draws the matching controls through them.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/intro_dialog.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "gui/gui_label.h"
#include "gui/picture.h"
#include "kernel/graphics.h"
#include "kernel/graphics_resources.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/sound_cache.h"
#include "scenes/common/intro_effects.h"
#include "scenes/common/intro_timeline.h"

namespace {

using velmo::CPicture;
using velmo::EffectValues;
using Type = TimelineEventType;
using State = TimelineEventState;

// Move, transparency and scale: what the intro's tweens animate.
constexpr int intro_channels = 1 | 4 | 8;
constexpr int absolute_mode = 1;
// Fast-forwarding advances the script in fixed steps of this many seconds.
constexpr float skip_step = 0.1f;
// Below this much video memory (MB) pictures draw without render targets.
constexpr unsigned min_target_memory = 127;

// Logging is silently dropped when no log service is available.
void LogDebug(const char* text, const std::string& argument = std::string())
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Debug(text, argument.c_str());
}

// Null when the graphics service is unavailable; every caller checks for it.
velmo::IGraphics* Graphics()
{
    return velmo::kernel_graphics.is_available() ? velmo::kernel_graphics.get() : nullptr;
}

// The renderer's scale for an effect's scale factor (0 is natural size).
float ScaleFactor(float s)
{
    // Positive factors grow and negative ones shrink symmetrically: 1 gives 2, -1 gives 0.5, and 0
    // gives 1.
    return s >= 0.0f ? s + 1.0f : 1.0f / (1.0f - s);
}

std::shared_ptr<CIntroTransformEffect> Tween(float duration)
{
    auto effect = std::make_shared<CIntroTransformEffect>();
    effect->SetDuration(duration);
    return effect;
}

void SetPath(CIntroTransformEffect& effect, const velmo::core::point2f& from, const velmo::core::point2f& to)
{
    // The path runs from `from` to `to`, walked over the whole effect from 0 to 1 on both axes.
    effect.SetPath(absolute_mode, {from, to}, true);
    effect.SetWalk({0.0f, 1.0f}, {0.0f, 1.0f}, true);
}

void SetScale(CIntroTransformEffect& effect, const velmo::core::vector2f& from, const velmo::core::vector2f& to)
{
    // Scale is keyed at the effect's start (0) and end (1), per axis.
    effect.SetScale(absolute_mode, {0.0f, 1.0f}, {from.x, to.x}, {from.y, to.y}, true);
}

void SetFade(CIntroTransformEffect& effect, float from, float to)
{
    effect.SetTransparency(absolute_mode, {0.0f, 1.0f}, {from, to}, true);
}

} // namespace

CIntroDialog::CIntroDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : velmo::CGuiDialogEx(node, receiver, CLOSED)
{
    velmo::IGraphics* graphics = Graphics();
    // The test is strict, so exactly 127 MB still draws without render targets; without graphics
    // nothing uses targets.
    const bool targets_allowed = graphics != nullptr && graphics->GetVideoMemory() > min_target_memory;

    const velmo::CXmlNodeList pictures = node.SelectNodes("Picture");
    for (unsigned i = 0; i < pictures.GetCount(); ++i) {
        const velmo::CXmlNode element = pictures.GetNode(i);
        auto picture = std::make_shared<CPicture>(element, nullptr);
        // Layer-group transparency is used only when targets are allowed and the picture does not
        // opt out with "target_disabled".
        picture->SetLayersGroupTransparency(targets_allowed && !element.GetBool("target_disabled", false));
        const velmo::core::point2f pos = element.GetPoint2f("pos", {0.0f, 0.0f});
        picture->Move(pos.x, pos.y);
        const velmo::core::point2f hot_spot = element.GetPoint2f("hot_spot", {0.0f, 0.0f});
        picture->SetLayersPosition(hot_spot.x, hot_spot.y);
        const velmo::core::vector2f scale = element.GetScale2f("scale", {0.0f, 0.0f});
        picture->ForEachLayer(&velmo::AGfxObject::SetScale, scale.x, scale.y);
        picture->ForEachLayer(&velmo::AGfxObject::SetTransparency, element.GetFloat("transparency", 0.0f));
        picture->AttachToContainer(this);
    }

    const velmo::CXmlNode fader = node.SelectNode("Fader");
    if (fader.IsValid()) {
        // The fader is optional; the timeline receives fader_ even when it is null, and
        // StartFaderFade checks for that.
        fader_ = std::make_shared<CScreenFader>(fader);
        fader_->AttachToContainer(this);
    }
    timeline_ = std::make_shared<CTimeline>(node.SelectNode("Timeline"), fader_);
    // Without this target, skip points can take no snapshot, and a skip then jumps without a
    // fading overlay.
    if (targets_allowed)
        target_ = graphics->CreateTarget(graphics->GetWorldWidth(), graphics->GetWorldHeight(), false, false);
}

CIntroDialog::~CIntroDialog() = default;

std::shared_ptr<CIntroDialog> CIntroDialog::Load()
{
    velmo::CXmlFile layout(layout_file, false);
    auto intro = std::make_shared<CIntroDialog>(layout.SelectNode("Dialogs/IntroDialog"), nullptr);
    // Precaching happens only when the sound cache service exists; otherwise the intro loads its
    // sounds on first use.
    if (velmo::rm_sound_cache.is_available())
        velmo::rm_sound_cache->PrecacheById(sounds_group);
    return intro;
}

void CIntroDialog::DoOpen()
{
    velmo::CGuiDialogEx::DoOpen();
    // Resetting the script, registered control effects and skip flags makes a reopened intro start
    // over with no leftover tweens.
    timeline_->Reset();
    effects_by_id_.clear();
    skipping_ = false;
    skip_requested_ = false;
}

void CIntroDialog::Finish()
{
    timeline_->FadeOutSounds();
    Close();
}

bool CIntroDialog::DoUpdate(float dt)
{
    // Escape closes the intro the same way as the script's end, fading its sounds out.
    const bool escape =
        velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsPressed(velmo::KEY_ESCAPE);
    if (timeline_->IsFinished() || escape) {
        Finish();
        return false;
    }
    // A request with no skip point ahead stays pending: skip_requested_ is not cleared, and normal
    // playback continues until one appears.
    if (skip_requested_ && timeline_->HasSkipPointAhead()) {
        skip_requested_ = false;
        // skipping_ is cleared before the capture, so Render does not draw an earlier snapshot
        // into the new one.
        skipping_ = false;
        UpdateWidgets(dt);
        if (target_) {
            velmo::IGraphics* graphics = Graphics();
            graphics->BeginScene(target_);
            graphics->Clear(0, velmo::CLEAR_COLOR | velmo::CLEAR_DEPTH);
            Render();
            graphics->EndScene();
        }
        // From here Render overlays the snapshot. The script runs muted in skip_step steps until a
        // skip point ends the loop; TakeSnapshot returns false whether or not it made a sprite.
        skipping_ = true;
        timeline_->MuteSounds();
        while (RunTimeline(true, skip_step))
            UpdateWidgets(skip_step);
        timeline_->UnmuteSounds();
        return true;
    }
    // While the snapshot's effect plays after a skip, the script stays frozen. A snapshot still
    // playing when not skipping does not hold the script. Once it stops, skipping_ clears and
    // Render stops drawing it.
    if (snapshot_ && snapshot_->IsAnyPlaying()) {
        snapshot_->Update(dt);
        if (skipping_)
            return true;
    } else {
        skipping_ = false;
    }
    RunTimeline(false, dt);
    return true;
}

bool CIntroDialog::RunTimeline(bool skipping, float dt)
{
    // The count is read once after the update, so the loop visits at most that many events even
    // though Perform adds child events through Generate.
    timeline_->Update(skipping, dt);
    bool result = true;
    const std::size_t count = timeline_->GetEventCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<CTimelineEvent> event = timeline_->GetEvent(i);
        if (event->state == State::Starting || event->state == State::Running || event->state == State::Ending) {
            const bool step = Perform(event, skipping, dt);
            // Only skip-point events decide the result; every other case of Perform returns true.
            if (event->type == Type::SetSkipPoint)
                result = step;
        }
    }
    return result;
}

// Each id goes to the first kind its widget casts to, tried in the order picture, control, fader;
// missing or other widgets are logged and dropped.
CIntroDialog::Targets CIntroDialog::SortTargets(const std::vector<std::string>& ids) const
{
    Targets targets;
    for (const std::string& id : ids) {
        const velmo::WidgetPtr widget = FindWidget(id);
        if (std::dynamic_pointer_cast<CPicture>(widget))
            targets.pictures.push_back(id);
        else if (std::dynamic_pointer_cast<velmo::CGuiControl>(widget))
            targets.controls.push_back(id);
        else if (std::dynamic_pointer_cast<CScreenFader>(widget))
            targets.faders.push_back(id);
        else
            LogDebug("Intro error: widget %s has unsupported type.", id);
    }
    return targets;
}

void CIntroDialog::Generate(const std::shared_ptr<CTimelineEvent>& parent, int type,
                            const std::vector<std::string>& ids, const std::shared_ptr<velmo::AEffect>& effect)
{
    // The child inherits the parent's time and covers only the given ids.
    auto event =
        std::make_shared<CTimelineEvent>(static_cast<Type>(type), ids, parent, false, parent->time);
    // Only PictureEffect children store the effect as picture_effect; every other type stores it
    // as control_effect. Callers pass only tweens, hence the static cast.
    if (effect) {
        auto tween = std::static_pointer_cast<CIntroTransformEffect>(effect);
        if (event->type == Type::PictureEffect)
            event->picture_effect = tween;
        else
            event->control_effect = tween;
    }
    timeline_->AddEvent(std::move(event));
}

bool CIntroDialog::Perform(const std::shared_ptr<CTimelineEvent>& event, bool skipping, float dt)
{
    const State state = event->state;
    switch (event->type) {
    case Type::Show:
    case Type::Hide:
        if (state == State::Starting) {
            for (const std::string& id : event->ids) {
                if (const velmo::WidgetPtr widget = FindWidget(id))
                    event->type == Type::Show ? widget->Open() : widget->Close();
            }
        }
        break;
    case Type::Transform:
    case Type::Move:
    case Type::Scale:
    case Type::Fade:
        if (state == State::Starting) {
            const Targets targets = SortTargets(event->ids);
            // Relies on the Picture and Control event types following the same order as Transform,
            // Move, Scale and Fade: Move is Transform + 1, so it maps to PictureEffect + 1 and
            // ControlEffect + 1.
            const int offset = static_cast<int>(event->type) - static_cast<int>(Type::Transform);
            // The transform event's copies carry its effects; the others make theirs later.
            if (!targets.pictures.empty())
                Generate(event, static_cast<int>(Type::PictureEffect) + offset, targets.pictures, nullptr);
            if (!targets.controls.empty())
                Generate(event, static_cast<int>(Type::ControlEffect) + offset, targets.controls, nullptr);
            // Faders take part only in Fade; fader ids in Transform, Move or Scale events are
            // dropped.
            if (event->type == Type::Fade && !targets.faders.empty())
                Generate(event, static_cast<int>(Type::FaderFade), targets.faders, nullptr);
        }
        break;
    case Type::TypeLabel:
        // Labels whose ids are missing or not labels are skipped; each found label starts with
        // nothing visible and plays the event's effect.
        if (state == State::Starting && event->effect) {
            for (const std::string& id : event->ids) {
                auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(id));
                if (!label)
                    continue;
                velmo::CLabel& text = label->GetLabel();
                text.SetVisiblePart(0.0f, true);
                text.AttachEffect(event->effect);
                text.ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
            }
        }
        break;
    case Type::PlayMusic:
    case Type::PlaySound:
        if (!event->sound)
            break;
        // Sounds never start during a fast-forward, but an ending sound fades out either way.
        if (state == State::Starting && !skipping)
            event->type == Type::PlayMusic ? event->sound->PlayMusic() : event->sound->PlaySample();
        else if (state == State::Ending)
            event->sound->FadeOut();
        break;
    case Type::SetSkipPoint:
        // In normal play a skip point is passed over; during a fast-forward it takes the snapshot
        // and returns false to stop the loop.
        if (!skipping)
            return true;
        return TakeSnapshot(*event);
    case Type::PictureEffect:
        // The tween advances only while the event runs, not on its starting frame.
        if (state == State::Running)
            StepPictureEffect(*event, dt);
        break;
    case Type::PictureMove:
    case Type::PictureScale:
    case Type::PictureFade:
        if (state == State::Starting)
            StartPictureTween(event);
        break;
    case Type::ControlEffect:
        if (state == State::Starting) {
            // A later effect on the same id replaces an earlier one. While running, the tween
            // advances into a scratch result, because RenderChildren reads it with a zero step.
            for (const std::string& id : event->ids)
                effects_by_id_[id] = event->control_effect;
        } else if (state == State::Running && event->control_effect) {
            EffectValues scratch;
            event->control_effect->DoUpdate(intro_channels, &scratch, dt);
        } else if (state == State::Ending) {
            for (const std::string& id : event->ids)
                effects_by_id_.erase(id);
        }
        break;
    case Type::ControlMove:
    case Type::ControlScale:
    case Type::ControlFade:
        if (state == State::Starting)
            StartControlTween(event);
        break;
    case Type::FaderFade:
        if (state == State::Starting)
            StartFaderFade(*event);
        break;
    default:
        // Unknown types are logged once, when they start, not on every frame.
        if (state == State::Starting)
            LogDebug("CIntroDialog: unknown time line event type.");
        break;
    }
    return true;
}

// Each picture gets its own tween and child event. A missing end keeps the current value: no
// `from`, `to` (200, 50) and layers at (10, 10) give a path from (10, 10) to (200, 50).
void CIntroDialog::StartPictureTween(const std::shared_ptr<CTimelineEvent>& event)
{
    for (const std::string& id : event->ids) {
        auto picture = std::dynamic_pointer_cast<CPicture>(FindWidget(id));
        if (!picture)
            continue;
        auto tween = Tween(event->duration);
        if (event->type == Type::PictureMove) {
            const velmo::core::point2f now = picture->GetLayersPosition();
            SetPath(*tween, event->has_from ? event->from_point : now, event->has_to ? event->to_point : now);
        } else if (event->type == Type::PictureScale) {
            const velmo::core::size2f size = picture->GetLayersScale();
            const velmo::core::vector2f now(size.width, size.height);
            SetScale(*tween, event->has_from ? event->from_scale : now, event->has_to ? event->to_scale : now);
        } else {
            const float now = picture->GetLayersTransparency();
            SetFade(*tween, event->has_from ? event->from_transparency : now,
                    event->has_to ? event->to_transparency : now);
        }
        Generate(event, static_cast<int>(Type::PictureEffect), {id}, tween);
    }
}

// One tween is shared by all the ids. Missing ends default to no offset, natural scale (0) and
// transparency 1, which RenderChildren draws with alpha factor 0.
void CIntroDialog::StartControlTween(const std::shared_ptr<CTimelineEvent>& event)
{
    auto tween = Tween(event->duration);
    if (event->type == Type::ControlMove) {
        const velmo::core::point2f origin(0.0f, 0.0f);
        SetPath(*tween, event->has_from ? event->from_point : origin, event->has_to ? event->to_point : origin);
    } else if (event->type == Type::ControlScale) {
        const velmo::core::vector2f natural(0.0f, 0.0f);
        SetScale(*tween, event->has_from ? event->from_scale : natural, event->has_to ? event->to_scale : natural);
    } else {
        SetFade(*tween, event->has_from ? event->from_transparency : 1.0f,
                event->has_to ? event->to_transparency : 1.0f);
    }
    Generate(event, static_cast<int>(Type::ControlEffect), event->ids, tween);
}

void CIntroDialog::StartFaderFade(const CTimelineEvent& event)
{
    const std::shared_ptr<CScreenFader>& fader = timeline_->GetFader();
    if (!fader)
        return;
    // Transparency becomes fader alpha as (1 - t) * 255, truncated: 0.25 gives 191. A missing end
    // takes the fader's current alpha.
    const int start = event.has_from ? static_cast<int>((1.0f - event.from_transparency) * 255.0f) : fader->GetAlpha();
    const int end = event.has_to ? static_cast<int>((1.0f - event.to_transparency) * 255.0f) : fader->GetAlpha();
    if (start == end || event.duration <= 0.0f) {
        // A fade without a length lands on its end at once.
        fader->SetState(CScreenFader::IDLE);
        fader->SetAlpha(end);
        return;
    }
    // The speed covers the whole alpha change in the event's duration: 0 to 191 over 2 gives 95.5.
    // A rising alpha uses FadeOut and a falling one FadeIn.
    fader->SetSpeed(std::abs(static_cast<float>(end - start) / event.duration));
    if (start < end)
        fader->FadeOut(start, end);
    else
        fader->FadeIn(start, end);
}

void CIntroDialog::StepPictureEffect(const CTimelineEvent& event, float dt)
{
    if (!event.picture_effect)
        return;
    EffectValues values;
    event.picture_effect->DoUpdate(intro_channels, &values, dt);
    for (const std::string& id : event.ids) {
        auto picture = std::dynamic_pointer_cast<CPicture>(FindWidget(id));
        if (!picture)
            continue;
        // The mask bits 1, 8 and 4 match intro_channels: position, scale and transparency, each
        // applied as base plus add.
        if (values.mask & 1)
            picture->SetLayersPosition(values.base_x + values.add_x, values.base_y + values.add_y);
        if (values.mask & 8)
            picture->ForEachLayer(&velmo::AGfxObject::SetScale, values.base_scale_x + values.add_scale_x,
                                  values.base_scale_y + values.add_scale_y);
        if (values.mask & 4)
            picture->ForEachLayer(&velmo::AGfxObject::SetTransparency,
                                  values.base_transparency + values.add_transparency);
    }
}

bool CIntroDialog::TakeSnapshot(const CTimelineEvent& event)
{
    velmo::IGraphics* graphics = Graphics();
    if (!target_ || graphics == nullptr)
        return false;
    const float width = static_cast<float>(graphics->GetWorldWidth());
    const float height = static_cast<float>(graphics->GetWorldHeight());
    // The sprite shows the whole captured target at world size from the origin.
    snapshot_ = std::make_shared<velmo::CSprite>(target_->GetTexture(), velmo::core::rect2f(0.0f, 0.0f, width, height),
                                                 0.0f, 0.0f, width, height, 0.0f);
    if (event.effect) {
        snapshot_->AttachEffect(event.effect);
        snapshot_->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
    }
    // Always false, so a fast-forward stops at this skip point.
    return false;
}

void CIntroDialog::Render()
{
    velmo::CGuiDialogEx::Render();
    // The snapshot is drawn over the dialog only during a skip and while the dialog is not closed.
    if (skipping_ && snapshot_ && GetOpenState() != CLOSED)
        snapshot_->Render();
}

void CIntroDialog::RenderChildren()
{
    velmo::IGraphics* graphics = Graphics();
    // Children without a registered effect draw plainly. Otherwise the tween is read with a zero
    // step, so this draw does not advance it. Its base values set the world transform and alpha
    // for this child only, and are reset afterwards for the next child.
    RenderWidgets([this, graphics](const velmo::WidgetPtr& child) {
        const auto found = effects_by_id_.find(child->GetId());
        if (found == effects_by_id_.end() || graphics == nullptr) {
            child->Render();
            return;
        }
        EffectValues values;
        std::static_pointer_cast<CIntroTransformEffect>(found->second)->DoUpdate(intro_channels, &values, 0.0f);
        graphics->SetWorldTransform(0.0f, 0.0f, values.base_x, values.base_y, values.base_rotation,
                                    ScaleFactor(values.base_scale_x), ScaleFactor(values.base_scale_y));
        graphics->SetAlphaFactor(1.0f - values.base_transparency);
        child->Render();
        graphics->SetWorldTransform(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        graphics->SetAlphaFactor(1.0f);
    });
}

void CIntroDialog::OnControlClick(velmo::CGuiControl*)
{
    // Clicks are ignored while a snapshot effect plays; otherwise DoUpdate acts on the request
    // once a skip point lies ahead.
    if (snapshot_ && snapshot_->IsAnyPlaying())
        return;
    skip_requested_ = true;
}
