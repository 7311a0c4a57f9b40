/*
 * Keeps the shop's bottom panel in step with the player's progress each frame: DoUpdate closes the
 * help once the mouse has been away for leave_delay_ms, then Refresh picks every slot's state from
 * the epochs depot, opens that state's button and closes the other four, and drives the next-level
 * glare. Mouse enter fills the plan or construction help with the slot's amounts, colours lacking
 * ones, makes the top panel blink them and opens it; mouse leave only starts the leave timer. A
 * click sets the dialog result for the scene to act on. hovered_slot_, current_help_ and the two
 * timers are the state these handlers share.
 */
#include "scenes/shop/bottom_shop_panel.h"

#include "scenes/common/dialog_controls.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "user/user.h"

#include "gui/gui_button.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "core/handles.h"
#include "resources/sprite_cache.h"

#include <string>
#include <utility>

namespace {

// Indexed by SlotState, so PLAN_NA (0) through BUILT (4) pick their button prefix; EMPTY (-1) is
// never used as an index.
const char* const state_prefixes[] = {"ID_PLAN_NA_", "ID_GET_PLAN_", "ID_BUY_NA_", "ID_BUY_", "ID_BUY_B_"};
const char* const lacking_prefix = "ID_LACKING_";
const char* const glare_id = "ID_NEXL_LEVEL_GLARE";

// Widget ids end in the slot's digit, as "ID_BUY_" and 2 give "ID_BUY_2"; OnControlMouseEnter
// reads the slot back from that last character.
std::string SlotId(const char* prefix, std::size_t slot)
{
    return prefix + std::to_string(slot);
}

std::string ResourceLabelId(int variable)
{
    return "ID_RESOURCE" + std::to_string(variable);
}

// The control of the help itself, else of the current page of its `ID_BOX`.
template <class T>
std::shared_ptr<T> FindHelpControl(velmo::AWidgetContainer& help, const std::string& id)
{
    if (auto control = std::dynamic_pointer_cast<T>(help.FindWidget(id)))
        return control;
    // Either lookup can fail, and a help without a page control or active page yields null, so
    // every caller checks the result.
    const auto box = std::dynamic_pointer_cast<velmo::CGuiPageControl>(help.FindWidget("ID_BOX"));
    const auto page = box ? box->GetActivePage() : nullptr;
    return page ? std::dynamic_pointer_cast<T>(page->FindWidget(id)) : nullptr;
}

void SetImageSprite(velmo::CGuiImage& image, const std::string& kind)
{
    if (!velmo::rm_sprite_cache.is_available())
        return;
    // The hot spot is moved to the sprite's corner so the image sits at the widget's origin.
    velmo::SpriteDesc desc = velmo::rm_sprite_cache->GetDesc(kind.c_str());
    desc.hot_spot = {0.0f, 0.0f};
    image.SetSprite(desc);
}

std::size_t CurrentCount()
{
    // Zero without a depot, which makes the click loop test no slot.
    return epochs_depot.exists() ? epochs_depot->GetCurrentConstructionCount() : 0;
}

} // namespace

CBottomShopPanel::CBottomShopPanel(const velmo::CXmlNode& node, std::shared_ptr<velmo::CGuiDialogEx> build_plan_help,
                                   std::shared_ptr<velmo::CGuiDialogEx> construction_help,
                                   std::shared_ptr<CAdventureTopPanel> top_panel)
    : CGuiDialogEx(node, this, OPENED), build_plan_help_(std::move(build_plan_help)),
      construction_help_(std::move(construction_help)), top_panel_(std::move(top_panel))
{
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    // The file writes AARRGGBB and labels take AABBGGRR, so the red default 0xFFFF0000 is kept as
    // 0xFF0000FF.
    no_resource_color_ = SwapRedBlue(settings.GetHex("no_resource_color", 0xFFFF0000u));
    // Seconds in the file, milliseconds kept: the default 1.0 gives 1000 and the idle default 10.0
    // gives 10000.
    glare_delay_after_build_ms_ =
        static_cast<std::uint64_t>(settings.GetFloat("next_level_glare_delay_after_build", 1.0f) * 1000.0f);
    glare_period_when_idle_ms_ =
        static_cast<std::uint64_t>(settings.GetFloat("next_level_glare_period_when_idle", 10.0f) * 1000.0f);
    // Read once here, so OnControlMouseEnter can put a label back to its own colour after it was
    // shown in the warning colour.
    plan_colors_ = ReadLabelColors(build_plan_help_.get());
    construction_colors_ = ReadLabelColors(construction_help_.get());
}

CBottomShopPanel::LabelColors CBottomShopPanel::ReadLabelColors(velmo::CGuiDialogEx* help)
{
    // A missing help or label leaves its colour 0.
    LabelColors colors{};
    if (help == nullptr)
        return colors;
    // Resource r goes to index r - GV_RESOURCE_1, so GV_RESOURCE_1 is index 0.
    for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
        if (const auto label = FindHelpControl<velmo::CGuiLabel>(*help, ResourceLabelId(r)))
            colors[r - GV_RESOURCE_1] = label->GetLabel().GetDesc().style.color;
    if (const auto label = FindHelpControl<velmo::CGuiLabel>(*help, "ID_BALL_RESOURCE"))
        colors[brings_color] = label->GetLabel().GetDesc().style.color;
    return colors;
}

void CBottomShopPanel::Refresh()
{
    // After the last epoch, or without user or depot, nothing is redrawn and the glare is not
    // updated.
    if (!user_record.exists() || !epochs_depot.exists() || user_record->AreEpochsComplete())
        return;
    const CUser& user = *user_record;
    const CEpochsDepot& depot = *epochs_depot;
    // A slot beyond the catalogue's constructions shows no button: nothing
    // to offer and no construction to read.
    const std::size_t count = depot.GetCurrentConstructionCount();
    bool affordable = false;
    // Every slot is written each call, so a slot beyond count is reset to EMPTY and all its
    // buttons are closed.
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        SlotState state = EMPTY;
        const char* icon = nullptr;
        if (slot < count) {
            const ConstructionDesc& construction = depot.GetCurrentConstruction(slot);
            if (user.IsConstructionBought(construction.id)) {
                state = BUILT;
                icon = construction.icon_bought.c_str();
            } else if (user.HasConstructionPlan(construction.id)) {
                const bool held = depot.CanAffordConstruction(slot);
                state = held ? BUY : BUY_NA;
                // Only a reachable next step (plan or build) counts; built slots never make the
                // panel affordable.
                affordable = affordable || held;
                icon = construction.icon_has_plan.c_str();
            } else {
                const bool held = depot.CanAffordPlan(slot);
                state = held ? GET_PLAN : PLAN_NA;
                affordable = affordable || held;
                icon = construction.icon_no_plan.c_str();
            }
        }
        slot_states_[slot] = state;
        // Exactly one button per slot stays open, the one whose index equals the state; for EMPTY
        // all five close.
        for (int s = PLAN_NA; s <= BUILT; ++s)
            if (const auto button = FindWidget(SlotId(state_prefixes[s], slot)))
                s == state ? button->OpenImmediately() : button->CloseImmediately();
        // A greyed button takes no mouse: the area over it shows the help,
        // whose amounts say what is lacking, as the slot's picture does.
        if (const auto area = FindWidget(SlotId(lacking_prefix, slot)))
            state == PLAN_NA || state == BUY_NA ? area->OpenImmediately() : area->CloseImmediately();
        if (icon != nullptr)
            SetImageSprite(*GetWidget<velmo::CGuiImage>(SlotId("ID_ICON_", slot)), icon);
    }
    // Called on every Refresh, that is every frame, so the glare's period is checked per frame.
    UpdateGlare(affordable);
}

void CBottomShopPanel::UpdateGlare(bool affordable)
{
    // While anything can be bought the timer stays stopped; bought_ is not cleared here and waits
    // for the first frame with nothing affordable.
    if (affordable) {
        glare_timer_.stop();
        return;
    }
    // After a purchase the first glare comes glare_delay_after_build_ms_ later, 1000 ms by
    // default, instead of the idle period.
    if (bought_) {
        glare_timer_.stop();
        glare_timer_.start();
        glare_period_ms_ = glare_delay_after_build_ms_;
        bought_ = false;
    }
    // A timer stopped by DoOpen or an affordable frame restarts with the idle period, so the first
    // glare comes 10000 ms later by default.
    if (glare_timer_.is_stopped()) {
        glare_timer_.start();
        glare_period_ms_ = glare_period_when_idle_ms_;
    } else if (static_cast<std::uint64_t>(glare_timer_.time()) >= glare_period_ms_) {
        GetWidget<velmo::CGuiEmitter>(glare_id)->Play(false);
        glare_timer_.restart();
        glare_period_ms_ = glare_period_when_idle_ms_;
    }
}

void CBottomShopPanel::SetGlareRunning(bool running)
{
    if (running)
        glare_timer_.unpause();
    else
        glare_timer_.pause();
}

void CBottomShopPanel::DoOpen()
{
    // Opening resets the glare, so it never carries over from an earlier showing.
    GetWidget<velmo::CGuiEmitter>(glare_id)->Stop();
    glare_timer_.stop();
}

bool CBottomShopPanel::DoUpdate(float)
{
    // The help closes only when the leave timer has run leave_delay_ms (20) without a mouse enter
    // stopping it, so moving between the widgets of one slot keeps it open.
    if (!leave_timer_.is_stopped() && static_cast<std::uint64_t>(leave_timer_.time()) >= leave_delay_ms) {
        if (current_help_)
            current_help_->InterruptAndClose();
        // With no hovered slot (-1) SetMark does nothing.
        SetMark(hovered_slot_, 0);
        leave_timer_.stop();
        hovered_slot_ = -1;
        current_help_.reset();
        if (top_panel_)
            top_panel_->StopResourceBlink();
    }
    Refresh();
    return true;
}

void CBottomShopPanel::SetMark(std::int64_t slot, int state)
{
    // A negative slot means none; the mark is the highlight of the hovered slot.
    if (slot >= 0)
        GetWidget<velmo::AGuiBaseButton>(SlotId("ID_MARK_", static_cast<std::size_t>(slot)))->SetState(state);
}

void CBottomShopPanel::CloseHelpNow()
{
    if (current_help_)
        current_help_->CloseImmediately();
}

void CBottomShopPanel::OnControlMouseLeave(velmo::CGuiControl*)
{
    if (leave_timer_.is_stopped())
        leave_timer_.start();
}

void CBottomShopPanel::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    const std::size_t count = CurrentCount();
    // Slots past the current count or slot_count never match, so a hidden button cannot give a
    // result.
    for (std::size_t i = 0; i < count && i < slot_count; ++i) {
        if (id == SlotId("ID_BUY_", i)) {
            // Slot 2 gives RESULT_BUY + 2 = 6 when built and RESULT_GET_PLAN + 2 = 10 when its
            // plan is taken; bought_ then delays the next glare.
            SetResult(RESULT_BUY + static_cast<int>(i));
            bought_ = true;
        } else if (id == SlotId("ID_GET_PLAN_", i)) {
            SetResult(RESULT_GET_PLAN + static_cast<int>(i));
            bought_ = true;
        }
    }
    if (id == "ID_NEXT_LEVEL")
        SetResult(RESULT_NEXT_LEVEL);
    // Any result closes the help at once, not after the leave delay.
    if (GetResult() != 0)
        CloseHelpNow();
}

void CBottomShopPanel::OnControlMouseEnter(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    // The next-level button has no help; it returns before the leave timer is stopped, so a help
    // that was open still closes.
    if (id.empty() || id == "ID_NEXT_LEVEL" || !user_record.exists() || !epochs_depot.exists())
        return;
    // The last character's offset from '0' taken as unsigned char: "ID_LACKING_3" gives 3, while a
    // letter or a character below '0' gives a value of 4 or more, which the next check drops.
    const auto slot = static_cast<std::size_t>(static_cast<unsigned char>(id.back() - '0'));
    if (slot >= CurrentCount() || slot >= slot_count)
        return;
    const CEpochsDepot& depot = *epochs_depot;
    const std::string& construction = depot.GetCurrentConstructionId(slot);
    const CUser& user = *user_record;
    // A built slot shows no help and, like other early returns, leaves the leave timer running.
    if (user.IsConstructionBought(construction))
        return;
    SetMark(static_cast<std::int64_t>(slot), 1);
    if (hovered_slot_ >= 0 && static_cast<std::size_t>(hovered_slot_) != slot)
        SetMark(hovered_slot_, 0);
    const bool has_plan = user.HasConstructionPlan(construction);
    // hovered_slot_ -1 cast to size_t matches no slot, so an open help is closed at once whenever
    // the slot changes or the help is fading out.
    if (current_help_ && (current_help_->GetOpenState() == CLOSING || static_cast<std::size_t>(hovered_slot_) != slot))
        CloseHelpNow();
    current_help_ = has_plan ? construction_help_ : build_plan_help_;
    if (!current_help_)
        return;
    // The help's pages are named by construction id, so the page for this construction is shown.
    if (const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(current_help_->FindWidget("ID_PAGES")))
        pages->SetActivePage(construction);
    const LabelColors& colors = has_plan ? construction_colors_ : plan_colors_;
    CAdventureTopPanel::ResourceBits lacking;
    for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r) {
        const auto label = FindHelpControl<velmo::CGuiLabel>(*current_help_, ResourceLabelId(r));
        if (!label)
            continue;
        // A slot with its plan shows the build price, one without shows the plan's thresholds.
        const int amount = has_plan ? depot.GetConstructionPrice(slot, r) : depot.GetPlanPrice(slot, r);
        const bool lacks = user.GetValue(r) < amount;
        label->GetLabel().SetParam(amount);
        label->GetLabel().SetColor(lacks ? no_resource_color_ : colors[r - GV_RESOURCE_1]);
        // One bit per label found, so a missing label shifts the later bits against the resource
        // numbers.
        lacking.push_back(lacks);
    }
    if (top_panel_)
        top_panel_->StartResourceBlink(lacking);
    std::string sprite;
    std::string text;
    unsigned color = 0;
    // For a type without a chip record nothing is written, sprite stays empty and the "brings"
    // part is skipped.
    depot.GetBallResourceInfo(construction, sprite, text, color);
    if (!sprite.empty()) {
        if (const auto image = FindHelpControl<velmo::CGuiImage>(*current_help_, "ID_BALL_IMG"))
            SetImageSprite(*image, sprite);
        if (const auto label = FindHelpControl<velmo::CGuiLabel>(*current_help_, "ID_BALL_RESOURCE")) {
            label->GetLabel().SetParam(text);
            // Colour 0 (a chip that credits no resource, a bonus): the
            // label's own colour, never a transparent text.
            label->GetLabel().SetColor(color != 0 ? color : colors[brings_color]);
        }
    }
    current_help_->Open();
    // Stopping the leave timer cancels a close begun by leaving the previous control.
    leave_timer_.stop();
    hovered_slot_ = static_cast<std::int64_t>(slot);
}
