/*
 * Runs the end-of-game dialog. The first OK starts a cross sequence in three stages (greetings,
 * delay, fade), driven by CrossStep once from the click and then every frame while crossing_ is
 * set. During the sequence both page controls are detached, updated and drawn by hand with
 * complementary alpha factors, then reattached. Once the crossing ends, CreditsScroller moves the
 * credits page and fades each label and image by where its centre sits against the two bands,
 * starting over each time it has covered the scroll height. A later OK sets RESULT_OK, and DoOpen
 * puts stage, pages, credits position and emitter back for a new opening.
 */
#include "scenes/shop/game_complete_dialog.h"

#include "core/handles.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "kernel/graphics.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/particles.h"

#include <algorithm>
#include <cmath>

namespace {

// Settings give seconds and the timers count milliseconds, truncated, e.g. 1.5 gives 1500 and
// 0.0015 gives 1. Zero, negative and NaN all give 0, because the comparison is false for NaN.
std::uint64_t Milliseconds(float seconds)
{
    return seconds > 0.0f ? static_cast<std::uint64_t>(seconds * 1000.0f) : 0;
}

// Draws a detached page control's current page with an alpha factor.
void RenderFaded(const std::shared_ptr<velmo::CGuiPageControl>& pages, float factor)
{
    // Nothing is drawn without a page control, without an active page, or while that page is
    // closed, so a page not yet opened stays invisible.
    if (!pages || !pages->GetActivePage() || pages->GetActivePage()->GetOpenState() == velmo::AWidget::CLOSED)
        return;
    velmo::kernel_graphics->SetAlphaFactor(factor);
    pages->GetActivePage()->Render();
    // The global factor is put back to 1 so nothing drawn afterwards inherits the fade.
    velmo::kernel_graphics->SetAlphaFactor(1.0f);
}

} // namespace

// The previous item list is dropped, so a second Start does not keep the first container's
// children. A null container leaves the list empty and makes Update do nothing, though running_ is
// still set.
void CreditsScroller::Start(velmo::AWidget* container, const velmo::core::rect2f& top_zone,
                            const velmo::core::rect2f& bottom_zone, float speed, float height)
{
    container_ = container;
    top_zone_ = top_zone;
    bottom_zone_ = bottom_zone;
    speed_ = speed;
    height_ = height;
    items_.clear();
    if (container_ != nullptr) {
        start_top_ = container_->GetTop();
        if (auto* parent = dynamic_cast<velmo::AWidgetContainer*>(container_)) {
            for (const velmo::WidgetPtr& child : parent->GetWidgets()) {
                if (const auto image = std::dynamic_pointer_cast<velmo::CGuiImage>(child)) {
                    // The built alpha is the top byte of the first vertex colour. An image without
                    // a sprite counts as fully opaque, 255.
                    const int alpha = image->GetSprite() ? static_cast<int>(image->GetSprite()->GetQuad().v[0].color >> 24) : 255;
                    items_.push_back({child, ITEM_IMAGE, alpha, 0});
                } else if (const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(child)) {
                    const velmo::LabelStyle& style = label->GetLabel().GetDesc().style;
                    items_.push_back({child, ITEM_LABEL, static_cast<int>(style.color >> 24),
                                      static_cast<int>(style.shadow_color >> 24)});
                }
            }
        }
    }
    running_ = true;
    distance_ = 0.0f;
}

// Example with a top band from 120 to 200 and an item built at 255: a centre at 160 gives
// 255*40/80 = 127, and a centre at exactly 120 gives 0, so Update closes the item. The top band is
// tested first, so where the bands overlap the top band's fade wins. Between the bands the result
// is 255 whatever alpha the item was built with.
int CreditsScroller::AlphaAt(float c, int alpha) const
{
    if (c < top_zone_.top || c > bottom_zone_.bottom)
        return 0;
    // A band of no height is only an edge: nothing to fade across it.
    const float top_band = top_zone_.bottom - top_zone_.top;
    const float bottom_band = bottom_zone_.bottom - bottom_zone_.top;
    if (top_band > 0.0f && c <= top_zone_.bottom)
        return static_cast<int>(static_cast<float>(alpha) * (c - top_zone_.top) / top_band);
    if (bottom_band > 0.0f && c >= bottom_zone_.top)
        return static_cast<int>(static_cast<float>(alpha) * (bottom_zone_.bottom - c) / bottom_band);
    return 255;
}

void CreditsScroller::Update(float dt)
{
    if (!running_ || container_ == nullptr)
        return;
    // Speed is signed and in pixels per second, e.g. -40 at dt 0.5 moves up 20. Running stops once
    // the travelled distance reaches the height in absolute value, and a height of 0 stops it at
    // the first update.
    const float step = dt * speed_;
    container_->Move(container_->GetLeft(), container_->GetTop() + step);
    distance_ += step;
    running_ = std::fabs(distance_) < std::fabs(height_);
    for (const Item& item : items_) {
        velmo::AWidget& widget = *item.widget;
        const float c = widget.GetTop() + widget.GetHeight() / 2.0f;
        const int a = AlphaAt(c, item.alpha);
        // An alpha of 0 or below closes the widget instead of drawing it transparent. Such items
        // skip the alpha update and open again once they re-enter a band.
        if (a <= 0) {
            widget.Close();
            continue;
        }
        widget.Open();
        // The value is clamped to 255 before it is narrowed to unsigned char so it cannot wrap.
        const auto alpha = static_cast<unsigned char>(std::min(a, 255));
        if (item.kind == ITEM_LABEL) {
            auto& label = static_cast<velmo::CGuiLabel&>(widget).GetLabel();
            label.SetAlpha(alpha);
            // An item built transparent keeps a transparent shadow.
            label.SetShadowAlpha(
                static_cast<unsigned char>(item.alpha > 0 ? std::min(255, a * item.shadow_alpha / item.alpha) : 0));
        } else {
            static_cast<velmo::CGuiImage&>(widget).SetAlpha(alpha);
        }
    }
}

// This returns to the top recorded at Start and keeps the left position and the collected items.
void CreditsScroller::StartOver()
{
    distance_ = 0.0f;
    running_ = true;
    if (container_ != nullptr)
        container_->Move(container_->GetLeft(), start_top_);
}

// Each missing setting falls back to 0 or empty. A zero delay or cross time makes the matching
// stage end on its first step.
CGameCompleteDialog::CGameCompleteDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED)
{
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    stage_cross_time_ms_ = Milliseconds(settings.GetFloat("stage_cross_time", 0.0f));
    cross_delay_ms_ = Milliseconds(settings.GetFloat("cross_delay", 0.0f));
    cross_sound_ = settings.GetString("cross_sound", "");
    credits_speed_ = settings.GetFloat("credits_speed", 0.0f);
    credits_scroll_height_ = settings.GetFloat("credits_scroll_height", 0.0f);
    top_alpha_rect_ = settings.GetRect2f("credits_top_alpha_rect", velmo::core::rect2f());
    bottom_alpha_rect_ = settings.GetRect2f("credits_bottom_alpha_rect", velmo::core::rect2f());
    greetings_ = GetWidget<velmo::CGuiPageControl>("ID_GREETINGS");
    over_credits_ = GetWidget<velmo::CGuiPageControl>("ID_OVER_CREDITS");
    // The credits page's position at build time is kept so that DoOpen can return the page there
    // after it has been scrolled.
    if (const auto page = GetCreditsPage())
        credits_start_ = {page->GetLeft(), page->GetTop()};
    // Without a Settings node, the emitter settings are read from that same invalid node instead
    // of being selected from it.
    const velmo::CXmlNode emitter = settings.IsValid() ? settings.SelectNode("CrossEmitter") : settings;
    const std::string alias = emitter.GetString("alias", "");
    const velmo::core::point2f pos = emitter.GetPoint2f("pos", velmo::core::point2f(0.0f, 0.0f));
    // No emitter is made without an alias or while the particle system is unavailable. Every later
    // emitter call checks for null.
    if (!alias.empty() && velmo::engine_particles.is_available())
        cross_emitter_ = velmo::engine_particles->CreateEmitter(alias, pos.x, pos.y, true);
}

CGameCompleteDialog::~CGameCompleteDialog() = default;

// ID_CREDITS is looked up afresh in the current over-credits page on each call. The result is
// empty if either page control or its active page is missing.
std::shared_ptr<velmo::CGuiPageControl> CGameCompleteDialog::Credits() const
{
    if (!over_credits_ || !over_credits_->GetActivePage())
        return {};
    return over_credits_->GetActivePage()->GetWidget<velmo::CGuiPageControl>("ID_CREDITS");
}

std::shared_ptr<velmo::AWidget> CGameCompleteDialog::GetCreditsPage() const
{
    const auto credits = Credits();
    return credits ? credits->GetActivePage() : nullptr;
}

// The over-credits page is closed and the greetings page opened so that each opening starts from
// the greetings.
void CGameCompleteDialog::DoOpen()
{
    cross_stage_ = STAGE_GREETINGS;
    crossing_ = false;
    cross_fraction_ = 0.0f;
    if (over_credits_ && over_credits_->GetActivePage())
        over_credits_->GetActivePage()->Close();
    if (greetings_ && greetings_->GetActivePage())
        greetings_->GetActivePage()->Open();
    if (const auto page = GetCreditsPage())
        page->Move(credits_start_.x, credits_start_.y);
    if (cross_emitter_)
        cross_emitter_->Stop();
}

void CGameCompleteDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Clicks are ignored while crossing, so a second OK cannot cut the fade short. Only the first
    // OK, at the greetings stage, starts the cross.
    if (control->GetId() != "ID_OK" || crossing_)
        return;
    if (cross_stage_ == STAGE_GREETINGS)
        CrossStep();
    else
        SetResult(RESULT_OK);
}

// Each stage either waits on cross_timer_ or moves to the next stage. Once the fade has finished,
// crossing_ is false, so this is no longer called and cross_stage_ stays STAGE_FADE.
void CGameCompleteDialog::CrossStep()
{
    switch (cross_stage_) {
    case STAGE_GREETINGS:
        // Setting crossing_ first blocks OK and hands the remaining stages to
        // DoUpdateAfterWidgets.
        crossing_ = true;
        if (cross_emitter_)
            cross_emitter_->Play(true);
        if (!cross_sound_.empty() && velmo::engine_media.is_available())
            velmo::engine_media->PlaySound(cross_sound_);
        cross_timer_.restart();
        cross_fraction_ = 0.0f;
        // Detached, the two page controls are left out of the dialog's own widget pass. This
        // dialog updates them itself and draws them with RenderFaded.
        if (greetings_)
            greetings_->DetachFromContainer();
        if (over_credits_)
            over_credits_->DetachFromContainer();
        scroller_.Start(GetCreditsPage().get(), top_alpha_rect_, bottom_alpha_rect_, credits_speed_,
                        credits_scroll_height_);
        // A zero step applies the first fades without moving anything, so items outside the bands
        // are closed before the credits are first seen.
        scroller_.Update(0.0f);
        cross_stage_ = STAGE_DELAY;
        break;
    case STAGE_DELAY:
        // During the delay cross_fraction_ stays 0, so the greetings are drawn at full alpha and
        // the credits page is still closed.
        if (cross_timer_.time() < static_cast<std::int64_t>(cross_delay_ms_))
            break;
        cross_timer_.restart();
        // Opening the page here is what lets RenderFaded draw it during the fade.
        if (over_credits_ && over_credits_->GetActivePage())
            over_credits_->GetActivePage()->Open();
        cross_stage_ = STAGE_FADE;
        break;
    case STAGE_FADE:
        // When the fade ends, the greetings close and both controls are reattached, so normal
        // drawing shows only the credits. A cross time of 0 lands here at once, so the division
        // below is never by zero.
        if (cross_timer_.time() >= static_cast<std::int64_t>(stage_cross_time_ms_)) {
            cross_timer_.stop();
            if (greetings_ && greetings_->GetActivePage())
                greetings_->GetActivePage()->Close();
            crossing_ = false;
            if (greetings_)
                greetings_->AttachToContainer(this);
            if (over_credits_)
                over_credits_->AttachToContainer(this);
        } else {
            // For example, 750 ms into a 1500 ms fade gives 0.5, so both pages are drawn at half
            // alpha.
            cross_fraction_ = static_cast<float>(cross_timer_.time()) / static_cast<float>(stage_cross_time_ms_);
        }
        break;
    }
}

bool CGameCompleteDialog::DoUpdateAfterWidgets(float dt)
{
    if (cross_emitter_)
        cross_emitter_->Update(dt);
    // The scroller moves only after the crossing ends and starts over when it stops, which makes
    // the credits loop.
    if (!crossing_ && scroller_.IsRunning()) {
        scroller_.Update(dt);
        if (!scroller_.IsRunning())
            scroller_.StartOver();
    }
    if (crossing_) {
        CrossStep();
        // While detached, the pages receive no updates from the dialog, so their open pages are
        // updated here.
        for (const auto& pages : {greetings_, over_credits_})
            if (pages && pages->GetActivePage() && pages->GetActivePage()->GetOpenState() != CLOSED)
                pages->GetActivePage()->Update(dt);
    }
    return true;
}

void CGameCompleteDialog::DoRenderAfterWidgets()
{
    // The faded pages are drawn only during the crossing; afterwards the reattached controls draw
    // themselves.
    if (crossing_ && velmo::kernel_graphics.is_available()) {
        RenderFaded(greetings_, 1.0f - cross_fraction_);
        RenderFaded(over_credits_, cross_fraction_);
    }
    // The emitter is drawn after the pages so it appears on top of them.
    if (cross_emitter_)
        cross_emitter_->Render();
}
