/*
 * The shop scene builds its panels, faders and dialogs from the layout and drives everything it
 * shows as stepwise flows. Each frame DoUpdateAfterWidgets steps the sound theme and the city
 * view, then Dispatch reads the result of whatever dialog the current `flow_.state` waits on and
 * starts a flow, and `flow_.Run` advances the running flow by one stage. A flow is a switch on
 * `flow_.stage`: it starts openings, closings or fades, waits on Opening, Closing or IsFading, and
 * ends with EndFlowTo a waiting state, HandOver to another flow or Finish, which stops the scene
 * with a result. The flows share `skip_`, the hint queue, the celebration timer and channel, and
 * `theme_started_`. HasLayout is meant to run before the scene is used, DoLoad builds the widgets
 * once, and DoPreRun picks the entry flow on each run.
 */
#include "scenes/shop/shop_scene.h"

#include "controls/fireworks.h"
#include "controls/screen_fader.h"
#include "scene_table.h"
#include "scenes/city/common_city.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/flow_waits.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/game_complete_dialog.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_dialogs.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include "gui/gui_dialog_ex.h"
#include "core/handles.h"
#include "gui/gui_page_control.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "resources/sound_cache.h"
#include "systems/media.h"

#include <algorithm>
#include <utility>

using flow_waits::Closing;
using flow_waits::Opening;
using flow_waits::TakeResult;

namespace {

// The dim fader darkens to `dim_alpha` behind dialogs and panels. The transition fader has a far
// higher order and goes fully to `black`, 255 being the alpha both faders take for an opaque
// screen.
constexpr int dim_order = 1;
constexpr int dim_speed = 150;
constexpr int dim_alpha = 135;
constexpr int transition_order = 100;
constexpr int transition_speed = 250;
constexpr int black = 255;
// The celebration sound fades out over this long, or quicker when skipped.
constexpr float sound_fade = 1.0f;
constexpr float skipped_sound_fade = 0.6f;

// Logs only when the kernel log service exists; the format's one `%s` takes the text.
void LogWarning(const char* format, const std::string& text)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning(format, text.c_str());
}

// Without a keyboard service every key reads as released, so Escape and the developer keys do
// nothing.
bool KeyPressed(int key)
{
    return velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsPressed(key);
}

} // namespace

// The scene observes three events: developer keys, hints and presses on the city's constructions.
// `flow_` starts in STATE_FLOW, so Dispatch acts on no dialog until DoLoad sets the idle state.
// The size follows the graphics world only when that service exists.
CShopScene::CShopScene(std::shared_ptr<CCommonDialogs> dialogs, std::shared_ptr<CCommonCity> city)
    : AScene(SceneName(SCENE_SHOP)), AObserver(developer_keys_event, hint_event, CCommonCity::event_construction_press),
      flow_(this, STATE_FLOW), dialogs_(std::move(dialogs)), city_(std::move(city))
{
    if (velmo::kernel_graphics.is_available())
        SetSize(static_cast<float>(velmo::kernel_graphics->GetWorldWidth()),
                static_cast<float>(velmo::kernel_graphics->GetWorldHeight()));
}

CShopScene::~CShopScene()
{
    Unload();
}

// Checks the four shared dialogs, then each of nine elements under `Shop/Dialogs`, and stops at
// the first one missing with a warning. The trophy room, `BuildPlanHelpDialog` and
// `GameCompleteDialog` are not checked: the first two are optional in the code below, and the last
// is read only when the game is complete.
bool CShopScene::HasLayout(const CCommonDialogs& dialogs)
{
    if (!dialogs.GetTopPanel() || !dialogs.GetPauseDialog() || !dialogs.GetHelpDialog() ||
        !dialogs.GetEpochSelector()) {
        LogWarning("Shop: the shared dialogs of %s are missing; the game has no shop.", CCommonDialogs::layout_file);
        return false;
    }
    const velmo::CXmlFile file(script, false);
    const velmo::CXmlNode layout = file.SelectNode("Shop").SelectNode("Dialogs");
    for (const char* element : {"ConstructionHelpDialog", "BottomShopPanel", "EpochCompleteDialog", "LeftFanfareDialog",
                                "RightFanfareDialog", "BuildWarningDialog", "ShopCompleteDialog", "GameFailDialog",
                                "PlanBuildDialog"}) {
        if (!layout.SelectNode(element).IsValid()) {
            LogWarning("Shop: the layout has no dialog \"%s\"; the game has no shop.", element);
            return false;
        }
    }
    return true;
}

// The epochs depot is created only if none exists yet, so a second load reuses it. Missing
// settings take defaults: no sound group (-1), a view bottom of 768, no sounds.
bool CShopScene::DoLoad()
{
    if (!epochs_depot.exists())
        CreateEpochsDepot(epochs_script);
    const velmo::CXmlFile file(script, false);
    const velmo::CXmlNode root = file.SelectNode(GetId());
    extras_complete_sound_ = root.SelectNode("ExtrasComplete").GetString("sound", "");
    // -1 stands for no group; DoPreRun precaches any other value once and then sets it back to -1.
    sounds_group_ = root.GetInt("sounds_group", -1);
    city_view_bottom_ = root.GetFloat("city_view_bottom", 768.0f);
    sound_theme_.Load(root.SelectNode("SoundTheme"));
    layout_music_ = sound_theme_.GetMusic();

    const velmo::CXmlNode dialogs = root.SelectNode("Dialogs");
    // The plan help dialog is optional; without it the panel gets the construction help for both
    // roles, so both pointers share one widget.
    const velmo::CXmlNode plan_help = dialogs.SelectNode("BuildPlanHelpDialog");
    construction_help_ =
        std::make_shared<velmo::CGuiDialogEx>(dialogs.SelectNode("ConstructionHelpDialog"), nullptr, velmo::AWidget::CLOSED);
    build_plan_help_ = plan_help.IsValid()
                           ? std::make_shared<velmo::CGuiDialogEx>(plan_help, nullptr, velmo::AWidget::CLOSED)
                           : construction_help_;
    bottom_panel_ = std::make_shared<CBottomShopPanel>(dialogs.SelectNode("BottomShopPanel"), build_plan_help_,
                                                       construction_help_, dialogs_->GetTopPanel());
    AddWidget(bottom_panel_);
    // Adds the shared help widget only once when both pointers hold the same dialog.
    if (build_plan_help_ != construction_help_)
        AddWidget(build_plan_help_);
    AddWidget(construction_help_);

    dim_fader_ = std::make_shared<CScreenFader>(dim_order, 0, dim_speed);
    AddWidget(dim_fader_);

    const velmo::CXmlNode epoch_node = dialogs.SelectNode("EpochCompleteDialog");
    epoch_complete_ = std::make_shared<CEpochCompleteDialog>(epoch_node);
    const velmo::CXmlNode celebration = root.SelectNode("EpochComplete");
    celebration_delay_ = celebration.GetFloat("delay_before_dialog", 0.0f);
    epoch_complete_sound_ = celebration.GetString("sound", "");
    // The fireworks take the epoch complete dialog's `order` (0 if unset), so they sit at that
    // dialog's level.
    fireworks_ = std::make_shared<CFireworksWidget>(celebration.SelectNode("Fireworks"), epoch_node.GetInt("order", 0));
    AddWidget(fireworks_);
    left_fanfare_ = std::make_shared<CFanfareDialog>(dialogs.SelectNode("LeftFanfareDialog"));
    right_fanfare_ = std::make_shared<CFanfareDialog>(dialogs.SelectNode("RightFanfareDialog"));
    AddWidget(left_fanfare_);
    AddWidget(right_fanfare_);
    AddWidget(epoch_complete_);

    build_warning_ = std::make_shared<CBuildWarningDialog>(dialogs.SelectNode("BuildWarningDialog"));
    shop_complete_ = std::make_shared<CShopCompleteDialog>(dialogs.SelectNode("ShopCompleteDialog"));
    game_fail_ = std::make_shared<CGameFailDialog>(dialogs.SelectNode("GameFailDialog"), nullptr);
    plan_dialog_ = std::make_shared<CPlanBuildDialog>(dialogs.SelectNode("PlanBuildDialog"), &sound_theme_);
    AddWidget(build_warning_);
    AddWidget(shop_complete_);
    AddWidget(game_fail_);
    AddWidget(plan_dialog_);

    transition_fader_ = std::make_shared<CScreenFader>(transition_order, black, transition_speed);
    AddWidget(transition_fader_);
    // Set so the first DoPreRun restarts the theme; only ShowCityFlow clears it.
    theme_started_ = true;
    // A flow already running keeps its state; otherwise the scene waits idle for the player.
    if (!flow_.IsRunning())
        flow_.state = STATE_IDLE;
    return true;
}

// Runs on each entry. It binds the shared city and dialogs to this scene, closes both panels and
// clears the dim, so every entry flow starts from closed panels and then picks one of three flows.
void CShopScene::DoPreRun()
{
    // Precaches the sound group on the first run only, as the field is reset to -1 right after.
    if (sounds_group_ != -1 && velmo::rm_sound_cache.is_available())
        velmo::rm_sound_cache->PrecacheById(static_cast<unsigned>(sounds_group_));
    sounds_group_ = -1;
    CUser& user = *user_record;
    if (user._game_mode == GAME_MODE_ADVENTURE)
        user._adv_cur_scene = 1;
    city_->SetScene(this);
    dialogs_->SetScene(this);
    // The shop's own view, whatever the scene before had set: raised above
    // the panels that open on the way in.
    city_->SetViewOffset(RaisedCityView());
    city_->ShowNow();
    const auto& top = dialogs_->GetTopPanel();
    top->CloseImmediately();
    top->SetupForShopScene();
    dialogs_->GetPauseDialog()->SetGameMode(GAME_MODE_ADVENTURE);
    bottom_panel_->CloseImmediately();
    dim_fader_->SetAlpha(0);
    // Back from the city view the panels just reopen. In extras mode the city of the best run is
    // shown when the player's own city is not complete but the best one is.
    if (GetEntryCode() == ENTRY_FROM_CITY) {
        flow_.StartFlow(&CShopScene::ReturnFromCityFlow);
    } else if (user._game_mode == GAME_MODE_EXTRAS) {
        if (user.IsCityComplete()) {
            best_city_shown_ = false;
        } else if (user.IsBestCityComplete()) {
            city_->ApplyUserCity(true);
            best_city_shown_ = true;
        }
        flow_.StartFlow(&CShopScene::ExtrasCompleteFlow);
    } else {
        flow_.StartFlow(&CShopScene::EnterFlow);
    }
    ChooseEpochMusic();
    // Skipped when returning from the city: ShowCityFlow cleared the flag, so the theme that kept
    // playing there goes on without a restart.
    if (theme_started_)
        sound_theme_.Restart();
    theme_started_ = true;
    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(false);
}

void CShopScene::DoPostRun()
{
    // Queued hints not yet shown are dropped from the depot too, so they do not come back on the
    // next entry.
    for (int hint : hint_queue_)
        if (user_event_depot.exists())
            user_event_depot->RemoveHint(hint);
    hint_queue_.clear();
    // When leaving for the city view the flag is false and the theme keeps playing.
    if (theme_started_)
        sound_theme_.Stop();
}

// Results are dispatched before the flow runs, so a flow started by a click gets its first stage
// in the same frame. Escape opens the pause only while idle. The update returns false once Finish
// has set STOPPING.
bool CShopScene::DoUpdateAfterWidgets(float dt)
{
    sound_theme_.Update();
    city_->StepView(dt);
    Dispatch();
    if (flow_.state == STATE_IDLE && KeyPressed(escape_key))
        flow_.StartFlow(&CShopScene::OpenPauseFlow);
    flow_.Run();
    return GetRunState() == RUNNING;
}

// Each waiting state reads only the dialog it waits on; STATE_FLOW and any other state read
// nothing, so clicks during a flow start no new one.
void CShopScene::Dispatch()
{
    switch (flow_.state) {
    case STATE_IDLE:
        DispatchIdle();
        break;
    case STATE_PAUSE:
        switch (TakeResult(*dialogs_->GetPauseDialog())) {
        case CPauseDialog::RESULT_MENU:
            flow_.StartFlow(&CShopScene::PauseToMenuFlow);
            break;
        case CPauseDialog::RESULT_HELP:
            flow_.StartFlow(&CShopScene::PauseToHelpFlow);
            break;
        case CPauseDialog::RESULT_BACK:
            flow_.StartFlow(&CShopScene::ClosePauseFlow);
            break;
        default:
            break;
        }
        break;
    case STATE_PLAN: {
        const int result = TakeResult(*plan_dialog_);
        // A won plan closes the dialog like Back, and also records the plan for the construction
        // the dialog was set to in DispatchIdle.
        if (result == CPlanBuildDialog::RESULT_BACK || result == CPlanBuildDialog::RESULT_PLAN_WON)
            flow_.StartFlow(&CShopScene::ClosePlanDialogFlow);
        if (result == CPlanBuildDialog::RESULT_PLAN_WON)
            user_record->SetHasPlan(plan_dialog_->GetConstructionId());
        break;
    }
    case STATE_HELP:
        if (TakeResult(*dialogs_->GetHelpDialog()) == CHelpDialog::RESULT_BACK)
            flow_.StartFlow(&CShopScene::CloseHelpFlow);
        break;
    case STATE_HINT:
        // The hint dialog may be null if none was found for the hint, so it is checked first.
        if (hint_dialog_ && TakeResult(*hint_dialog_) == 2)
            flow_.StartFlow(&CShopScene::CloseHintFlow);
        break;
    case STATE_TROPHY_ROOM:
        if (TakeResult(*dialogs_->GetTrophyRoom()) == 1)
            flow_.StartFlow(&CShopScene::CloseTrophyRoomFlow);
        break;
    default:
        break;
    }
}

// Priority: queued hints first, then a finished game, then the top panel, then the bottom panel.
void CShopScene::DispatchIdle()
{
    if (!hint_queue_.empty()) {
        flow_.StartFlow(&CShopScene::ShowHintFlow);
        return;
    }
    if (IsEveryConstructionBought()) {
        flow_.StartFlow(&CShopScene::GameCompleteFlow);
        return;
    }
    const auto& top = dialogs_->GetTopPanel();
    switch (TakeResult(*top)) {
    case CAdventureTopPanel::RESULT_MENU:
        flow_.StartFlow(&CShopScene::OpenPauseFlow);
        break;
    case CAdventureTopPanel::RESULT_SHOW_CITY:
        flow_.StartFlow(&CShopScene::ShowCityFlow);
        break;
    case CAdventureTopPanel::RESULT_TROPHY_ROOM:
        // A game without a trophy room keeps the player in the shop.
        if (dialogs_->GetTrophyRoom())
            flow_.StartFlow(&CShopScene::OpenTrophyRoomFlow);
        break;
    default:
        break;
    }
    const int result = TakeResult(*bottom_panel_);
    // The bottom panel's results are ranges holding an index. RESULT_BUY + 3 builds current
    // construction 3, RESULT_GET_PLAN + 3 opens the plan dialog for construction 3, and the buy
    // range ends where the plan range begins.
    if (result >= CBottomShopPanel::RESULT_BUY && result < CBottomShopPanel::RESULT_GET_PLAN) {
        BuildConstruction(static_cast<std::size_t>(result - CBottomShopPanel::RESULT_BUY));
    } else if (result >= CBottomShopPanel::RESULT_GET_PLAN && result < CBottomShopPanel::RESULT_NEXT_LEVEL) {
        flow_.StartFlow(&CShopScene::OpenPlanDialogFlow);
        plan_dialog_->SetConstruction(static_cast<std::size_t>(result - CBottomShopPanel::RESULT_GET_PLAN));
    } else if (result == CBottomShopPanel::RESULT_NEXT_LEVEL) {
        flow_.StartFlow(&CShopScene::NextLevelFlow);
    }
    // The trophy room glare shows only while no flow was started this frame.
    if (flow_.state == STATE_IDLE)
        top->ShowTrophyRoomGlare();
}

// Presses during a flow only mark a skip, which the celebrations read. While idle, a press on the
// city that lands on neither panel leaves for the city view.
void CShopScene::DoPressMainButton()
{
    if (flow_.state == STATE_FLOW) {
        skip_ = true;
    } else if (flow_.state == STATE_IDLE && !dialogs_->GetTopPanel()->IsMouseOver() && !bottom_panel_->IsMouseOver()) {
        flow_.StartFlow(&CShopScene::ShowCityFlow);
    }
}

void CShopScene::OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second)
{
    if (event == CCommonCity::event_construction_press) {
        DoPressMainButton();
    } else if (event == hint_event) {
        // A hint is taken when its scene text is absent, empty or this scene's id; a hint id that
        // is not an int is queued as 0.
        if (second.type() != velmo::core::param::string_type || second.text().empty() || second.text() == GetId())
            hint_queue_.push_back(first.type() == velmo::core::param::int_type ? first.int_value() : 0);
    } else if (event == developer_keys_event && GetRunState() == RUNNING && flow_.state == STATE_IDLE) {
        OnDeveloperKeys();
    }
}

void CShopScene::OnDeveloperKeys()
{
    // F9 or 9 grants every missing plan of the current epoch and builds every construction not yet
    // bought. The last build can start EpochCompleteFlow through BuildConstruction.
    if (KeyPressed(key_f9) || KeyPressed(key_9)) {
        const std::size_t count = epochs_depot->GetCurrentConstructionCount();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string id = epochs_depot->GetCurrentConstructionId(i);
            if (!user_record->HasConstructionPlan(id))
                user_record->SetHasPlan(id);
            if (!user_record->IsConstructionBought(id))
                BuildConstruction(i);
        }
    } else if (KeyPressed(key_f8)) {
        flow_.StartFlow(&CShopScene::GameCompleteFlow);
    } else if (KeyPressed(key_f7)) {
        // F7 swaps the shop complete and game fail dialogs: whichever of the two is not fully open
        // is opened and the other closed. The cast gives both arms of the conditional one type.
        const bool swap = shop_complete_->GetOpenState() == velmo::AWidget::OPENED;
        (swap ? static_cast<velmo::AWidget&>(*shop_complete_) : *game_fail_).Close();
        (swap ? static_cast<velmo::AWidget&>(*game_fail_) : *shop_complete_).Open();
    }
}

// Builds current construction `index` in the user's record and in the city. An index out of range
// or a purchase the depot refuses only logs.
void CShopScene::BuildConstruction(std::size_t index)
{
    CUser& user = *user_record;
    const CEpochsDepot& depot = *epochs_depot;
    if (index >= depot.GetCurrentConstructionCount()) {
        LogWarning("Shop: no construction %s to build.", std::to_string(index));
        return;
    }
    const std::string id = depot.GetCurrentConstructionId(index);
    // The final constructions are built without plan or price.
    if (!depot.BuyCurrentConstruction(index)) {
        LogWarning("Shop: construction '%s' is built already, or its plan or price is missing; nothing built.", id);
        return;
    }
    // The city shows the construction at upgrade 0 and the panel refreshes its prices and buttons.
    city_->SetConstructionUpgrade(id, 0, 0);
    bottom_panel_->Refresh();
    // The page is set to the epoch just finished while `_i_epoch` still names it;
    // EpochCompleteFlow advances the epoch later. The AreEpochsComplete check keeps
    // FinalConstructionsFlow, which builds with all epochs done, from starting this celebration.
    if (!user.AreEpochsComplete() && IsEpochBuilt()) {
        epoch_complete_->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->SetActivePage(
            static_cast<unsigned long>(user._i_epoch));
        flow_.StartFlow(&CShopScene::EpochCompleteFlow);
        FireUserEvents(UE_KIND_EPOCH_COMPLETE);
    }
}

// Returns how far the view must move up, as a value of zero or less, so the lowest rectangle ends
// at `bottom`. With bottom 768 and rectangles ending at 700 and 800 the result is 768 - 800 = -32;
// with none below 768 it is 0.
float CShopScene::CityViewOffset(const std::vector<velmo::core::rect2f>& rects, float bottom)
{
    float lowest = bottom;
    for (const velmo::core::rect2f& r : rects)
        lowest = std::max(lowest, r.bottom);
    return bottom - lowest;
}

// Sold rectangles limit the rise: each one keeps the offset at least `top - r.top`, so its top
// stays below `top`. Bottom 768 with the lowest at 800 gives -32; top 60 and a sold top at 80 give
// -20, the larger, and the clamp leaves -20. A positive result becomes 0, so the view is never
// pushed down.
float CShopScene::CityViewOffset(const std::vector<velmo::core::rect2f>& shown,
                                 const std::vector<velmo::core::rect2f>& sold, float bottom, float top)
{
    float offset = CityViewOffset(shown, bottom);
    for (const velmo::core::rect2f& r : sold)
        offset = std::max(offset, top - r.top);
    return std::min(offset, 0.0f);
}

// Collects the rectangles of constructions from finished epochs and of the current epoch's
// constructions, the latter into both lists. Without constructions, depot or user the lists stay
// empty and the offset is 0.
float CShopScene::RaisedCityView() const
{
    std::vector<velmo::core::rect2f> shown;
    std::vector<velmo::core::rect2f> sold;
    const auto& constructions = city_->GetConstructions();
    if (constructions && epochs_depot.exists() && user_record.exists()) {
        // Rectangles come at the current view offset; subtracting it gives where they stand with
        // the view unmoved.
        const float offset = city_->GetViewOffset();
        const auto unmoved = [&](const std::string& id, std::vector<velmo::core::rect2f>& into) {
            if (const CConstruction* c = constructions->FindConstruction(id)) {
                const velmo::core::rect2f r = c->GetRect();
                into.push_back({r.left, r.top - offset, r.right, r.bottom - offset});
            }
        };
        const std::vector<EpochDesc>& epochs = epochs_depot->GetEpochs();
        const std::size_t current = static_cast<std::size_t>(user_record->_i_epoch);
        for (std::size_t e = 0; e < epochs.size() && e < current; ++e)
            for (const ConstructionDesc& c : epochs[e].constructions)
                unmoved(c.id, shown);
        for (std::size_t i = 0; i < epochs_depot->GetCurrentConstructionCount(); ++i)
            unmoved(epochs_depot->GetCurrentConstructionId(i), sold);
        shown.insert(shown.end(), sold.begin(), sold.end());
    }
    const auto& top_panel = dialogs_->GetTopPanel();
    // The limit is the top panel's lower edge, or 0 without a top panel.
    const float top = top_panel ? top_panel->GetTop() + top_panel->GetHeight() : 0.0f;
    return CityViewOffset(shown, sold, city_view_bottom_, top);
}

// The epoch index is clamped to the last epoch, so with 5 epochs an `_i_epoch` of 5 after the last
// one uses epoch 4. An epoch without music, or no depot or epochs, keeps the layout's music.
void CShopScene::ChooseEpochMusic()
{
    std::string music = layout_music_;
    if (epochs_depot.exists() && epochs_depot->GetEpochCount() > 0 && user_record.exists()) {
        const std::vector<EpochDesc>& epochs = epochs_depot->GetEpochs();
        const std::size_t epoch = std::min<std::size_t>(user_record->_i_epoch, epochs.size() - 1);
        if (!epochs[epoch].music.empty())
            music = epochs[epoch].music;
    }
    sound_theme_.SetMusic(music);
}

// An epoch with no current constructions counts as built.
bool CShopScene::IsEpochBuilt() const
{
    const std::size_t count = epochs_depot->GetCurrentConstructionCount();
    for (std::size_t i = 0; i < count; ++i)
        if (!user_record->IsConstructionBought(epochs_depot->GetCurrentConstructionId(i)))
            return false;
    return true;
}

// A catalogue that could not be read has no constructions at all; that is
// no finished game.
bool CShopScene::IsEveryConstructionBought() const
{
    const std::uint64_t total = epochs_depot->GetTotalConstructionCount();
    return total > 0 && user_record->GetBoughtCount() >= total;
}

// Flows wait on this so a construction's building animation ends before panels or celebrations
// move on.
bool CShopScene::IsAnyConstructionBusy() const
{
    const std::size_t count = epochs_depot->GetCurrentConstructionCount();
    for (std::size_t i = 0; i < count; ++i)
        if (city_->IsConstructionBusy(epochs_depot->GetCurrentConstructionId(i)))
            return true;
    return false;
}

void CShopScene::StopConstructionEffects()
{
    const std::size_t count = epochs_depot->GetCurrentConstructionCount();
    for (std::size_t i = 0; i < count; ++i)
        city_->StopConstructionEffects(epochs_depot->GetCurrentConstructionId(i));
}

void CShopScene::FireUserEvents(int kind)
{
    if (user_event_depot.exists())
        user_event_depot->FireEvents(kind, UserEventArgs{});
}

// Ends the flow before stopping, so no stage runs again; the update returns false in the same
// frame.
void CShopScene::Finish(int result)
{
    flow_.EndFlow();
    SetResult(result);
    SetRunState(STOPPING);
}

// The city goes with the panels: raised above the bottom panel while it
// stands, down to the screen's bottom edge while it is gone (a celebration,
// the city on its own, a dialog over the shop), so the picture always
// reaches the edges.
void CShopScene::OpenPanels()
{
    transition_fader_->Reveal(*dialogs_->GetTopPanel());
    transition_fader_->Reveal(*bottom_panel_);
    city_->SlideViewTo(RaisedCityView());
}

void CShopScene::ClosePanels()
{
    dialogs_->GetTopPanel()->Close();
    bottom_panel_->Close();
    city_->SlideViewTo(0.0f);
}

// Used behind a black screen, where no one sees the panels or the view jump.
void CShopScene::ClosePanelsNow()
{
    dialogs_->GetTopPanel()->CloseImmediately();
    bottom_panel_->CloseImmediately();
    city_->SetViewOffset(0.0f);
}

bool CShopScene::PanelsOpening() const
{
    return Opening(*dialogs_->GetTopPanel()) || Opening(*bottom_panel_);
}

bool CShopScene::PanelsClosing() const
{
    return Closing(*dialogs_->GetTopPanel()) || Closing(*bottom_panel_);
}

void CShopScene::OpenFanfares()
{
    left_fanfare_->Open();
    right_fanfare_->Open();
}

void CShopScene::CloseFanfares()
{
    left_fanfare_->Close();
    right_fanfare_->Close();
}

bool CShopScene::FanfaresOpening() const
{
    return Opening(*left_fanfare_) || Opening(*right_fanfare_);
}

// The theme gives way to the looped celebration sound, the fireworks go up
// and the timer runs the celebration's delay.
void CShopScene::StartCelebration(bool single)
{
    sound_theme_.Stop();
    // Cleared first so EndCelebrationSound leaves alone a channel from an earlier celebration when
    // no sound plays this time.
    celebration_channel_ = {};
    if (!epoch_complete_sound_.empty() && velmo::engine_media.is_available())
        celebration_channel_ =
            velmo::engine_media->PlaySound(epoch_complete_sound_, velmo::audio::default_volume, true,
                                           velmo::audio::default_pan, velmo::audio::default_pitch, nullptr, false);
    fireworks_->Start(single);
    // Stopping before starting makes the timer count the delay from zero.
    celebration_timer_.stop();
    celebration_timer_.start();
}

void CShopScene::EndCelebrationSound()
{
    // Fades the looped sound out over the skipped fade when the player pressed during the flow,
    // else over the full one.
    if (celebration_channel_)
        celebration_channel_->Slide(0, -101, skip_ ? skipped_sound_fade : sound_fade, -1.0f);
}

bool CShopScene::CelebrationTimeUp() const
{
    // The delay in seconds is scaled by 1000 before the compare, so 2.5 becomes 2500; a delay of 0
    // is up at once.
    return static_cast<std::uint64_t>(celebration_timer_.time()) >=
           static_cast<std::uint64_t>(celebration_delay_ * 1000.0f);
}

bool CShopScene::FireworksInAir() const
{
    return !fireworks_->GetInFlight().empty();
}

void CShopScene::EndCelebration()
{
    celebration_timer_.stop();
    CloseFanfares();
    fireworks_->StopRefill();
    fireworks_->EraseFinished();
}

// Runs three stages from `first_stage`: wait for the fanfares to open, then start a single
// celebration; wait out the delay, then end it and clear the skip; then report true once no
// firework is in flight. Callers route those three stage numbers here and act on true.
bool CShopScene::SingleCelebration(int first_stage)
{
    switch (flow_.stage - first_stage) {
    case 0:
        if (!FanfaresOpening()) {
            StartCelebration(true);
            ++flow_.stage;
        }
        return false;
    case 1:
        if (CelebrationTimeUp()) {
            EndCelebration();
            skip_ = false;
            ++flow_.stage;
        }
        return false;
    default:
        return !FireworksInAir();
    }
}

// Ends the running flow before starting the next from inside it.
void CShopScene::HandOver(SceneFlow<CShopScene>::Flow next)
{
    flow_.EndFlow();
    flow_.StartFlow(next);
}

// Without the common depot the adventure counts one level.
std::uint64_t CShopScene::AdventureLevelCount()
{
    return common_depot.exists() ? common_depot->GetLevelRange(GAME_MODE_ADVENTURE) : 1;
}

std::uint64_t CShopScene::LastCompletedLevel()
{
    return user_record->_adv_n_completed_levels;
}

// ---- Entries and the player's flows -----------------------------------------

void CShopScene::EnterFlow()
{
    // Stage 0 starts the fade in from black. With all epochs done the panels close at once and
    // stage 2 picks an ending; otherwise they open and stage 1 waits for them.
    CUser& user = *user_record;
    switch (flow_.stage) {
    case 0:
        transition_fader_->FadeIn(black, 0);
        if (user.AreEpochsComplete()) {
            ClosePanelsNow();
            flow_.stage = 2;
        } else {
            OpenPanels();
            flow_.stage = 1;
        }
        break;
    case 1:
        if (transition_fader_->IsFading() || PanelsOpening())
            return;
        flow_.EndFlow();
        // An epoch found built on entry, as after a restart from the profile EpochCompleteFlow
        // saves before the next epoch starts, is celebrated again before play.
        if (IsEpochBuilt()) {
            flow_.StartFlow(&CShopScene::EpochCompleteFlow);
            return;
        }
        FireUserEvents(UE_KIND_SHOP_ENTER);
        city_->SetInfoEnabled(true);
        flow_.state = STATE_IDLE;
        break;
    case 2:
        if (transition_fader_->IsFading())
            return;
        // A finished game wins; a level other than the last opens the shop complete dialog here,
        // as ShopCompleteFlow only waits for its OK; on the last level the final constructions are
        // built.
        if (IsEveryConstructionBought()) {
            HandOver(&CShopScene::GameCompleteFlow);
        } else if (static_cast<std::uint64_t>(user.GetLevel(GAME_MODE_ADVENTURE, 0)) != AdventureLevelCount()) {
            shop_complete_->Open();
            HandOver(&CShopScene::ShopCompleteFlow);
        } else {
            HandOver(&CShopScene::FinalConstructionsFlow);
        }
        break;
    default:
        break;
    }
}

void CShopScene::ReturnFromCityFlow()
{
    if (flow_.stage == 0) {
        // The view slides back up above the panels as they reopen.
        OpenPanels();
        city_->SetInfoEnabled(true);
        flow_.stage = 1;
        return;
    }
    if (!PanelsOpening())
        flow_.EndFlowTo(STATE_IDLE);
}

void CShopScene::ShowCityFlow()
{
    if (flow_.stage == 0) {
        ClosePanels();
        city_->SetInfoEnabled(false);
        flow_.stage = 1;
        return;
    }
    if (PanelsClosing())
        return;
    // Clearing the flag keeps the theme playing through the city view and unrestarted on return,
    // through DoPostRun and DoPreRun.
    theme_started_ = false;
    city_->SetInfoEnabled(true);
    Finish(RESULT_CITY);
}

void CShopScene::OpenPlanDialogFlow()
{
    if (flow_.stage == 0) {
        dim_fader_->FadeTo(dim_alpha);
        plan_dialog_->Open();
        flow_.stage = 1;
        return;
    }
    // The puzzle's entry events fire only once the dialog and the dim have settled.
    if (dim_fader_->IsFading() || Opening(*plan_dialog_))
        return;
    FireUserEvents(UE_KIND_CONSTRUCTION_PUZZLE_ENTER);
    flow_.EndFlowTo(STATE_PLAN);
}

void CShopScene::ClosePlanDialogFlow()
{
    if (flow_.stage == 0) {
        dim_fader_->FadeTo(0);
        plan_dialog_->Close();
        flow_.stage = 1;
        return;
    }
    if (!dim_fader_->IsFading() && !Closing(*plan_dialog_))
        flow_.EndFlowTo(STATE_IDLE);
}

void CShopScene::OpenPauseFlow()
{
    const auto& pause = dialogs_->GetPauseDialog();
    if (flow_.stage == 0) {
        dim_fader_->FadeTo(dim_alpha);
        pause->Open();
        // The glare stops under the pause; CloseToIdle starts it again.
        bottom_panel_->SetGlareRunning(false);
        flow_.stage = 1;
        return;
    }
    if (!Opening(*pause))
        flow_.EndFlowTo(STATE_PAUSE);
}

void CShopScene::ClosePauseFlow()
{
    CloseToIdle(*dialogs_->GetPauseDialog());
}

void CShopScene::PauseToHelpFlow()
{
    const auto& help = dialogs_->GetHelpDialog();
    switch (flow_.stage) {
    case 0:
        // The pause closes fully before help opens; the dim stays, and CloseHelpFlow clears it
        // through CloseToIdle.
        dialogs_->GetPauseDialog()->Close();
        flow_.stage = 1;
        break;
    case 1:
        if (Closing(*dialogs_->GetPauseDialog()))
            return;
        help->Open();
        flow_.stage = 2;
        break;
    default:
        if (!Opening(*help))
            flow_.EndFlowTo(STATE_HELP);
        break;
    }
}

void CShopScene::CloseHelpFlow()
{
    CloseToIdle(*dialogs_->GetHelpDialog());
}

// Shared by the pause and help: fades the dim out, closes the dialog, and goes idle with the glare
// running once both are done.
void CShopScene::CloseToIdle(velmo::AWidget& dialog)
{
    if (flow_.stage == 0) {
        dim_fader_->FadeTo(0);
        dialog.Close();
        flow_.stage = 1;
        return;
    }
    if (Closing(dialog) || dim_fader_->IsFading())
        return;
    bottom_panel_->SetGlareRunning(true);
    flow_.EndFlowTo(STATE_IDLE);
}

void CShopScene::PauseToMenuFlow()
{
    const auto& pause = dialogs_->GetPauseDialog();
    if (flow_.stage == 0) {
        ClosePanels();
        pause->Close();
        dim_fader_->FadeTo(0);
        transition_fader_->FadeTo(black);
        flow_.stage = 1;
        return;
    }
    // Only the fade to black is waited for; the panels and pause are then closed at once behind
    // it, and construction effects stopped, before leaving for the menu.
    if (transition_fader_->IsFading())
        return;
    ClosePanelsNow();
    pause->CloseImmediately();
    StopConstructionEffects();
    Finish(RESULT_MENU);
}

void CShopScene::OpenTrophyRoomFlow()
{
    const auto& room = dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        ClosePanels();
        transition_fader_->FadeTo(black);
        flow_.stage = 1;
        break;
    case 1:
        if (transition_fader_->IsFading() || PanelsClosing())
            return;
        // Effects stop only once the screen is black and the panels closed, before the room opens.
        StopConstructionEffects();
        room->Open();
        flow_.stage = 2;
        break;
    default:
        if (!Opening(*room))
            flow_.EndFlowTo(STATE_TROPHY_ROOM);
        break;
    }
}

void CShopScene::CloseTrophyRoomFlow()
{
    const auto& room = dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        room->Close();
        flow_.stage = 1;
        break;
    case 1:
        if (Closing(*room))
            return;
        OpenPanels();
        transition_fader_->FadeTo(0);
        flow_.stage = 2;
        break;
    default:
        // The shop answers as soon as its panels are back, while it still
        // fades in from black: the fader lets the clicks through as it
        // clears.
        if (!PanelsOpening())
            flow_.EndFlowTo(STATE_IDLE);
        break;
    }
}

void CShopScene::ShowHintFlow()
{
    // Always serves the front of the queue. Stage 0 asks for a dialog for the depot's record,
    // aimed at a zero-sized rectangle at the hint's offset. Without a dialog it falls through at
    // once: the hint is removed and the scene goes idle, where the next queued hint starts this
    // flow again.
    const int hint = hint_queue_.front();
    if (flow_.stage == 0) {
        hint_dialog_.reset();
        if (user_event_depot.exists()) {
            const UserEventHint& record = user_event_depot->GetHint(hint);
            const velmo::core::rect2f target{record.offset_x, record.offset_y, record.offset_x, record.offset_y};
            hint_dialog_ = dialogs_->GetHintDialog(static_cast<HintType>(record.hint_type),
                                                   static_cast<int>(record.page), target);
        }
        if (hint_dialog_) {
            hint_dialog_->Open();
            flow_.stage = 1;
            return;
        }
    } else if (Opening(*hint_dialog_)) {
        return;
    }
    // Removed from the depot and the queue once shown or skipped, so queue [4, 7] shows 4 and then
    // 7.
    if (user_event_depot.exists())
        user_event_depot->RemoveHint(hint);
    hint_queue_.erase(hint_queue_.begin());
    flow_.EndFlowTo(hint_dialog_ ? STATE_HINT : STATE_IDLE);
}

void CShopScene::CloseHintFlow()
{
    if (flow_.stage == 0) {
        hint_dialog_->Close();
        flow_.stage = 1;
        return;
    }
    if (Closing(*hint_dialog_))
        return;
    // Released after closing so STATE_HINT never reads a stale dialog.
    hint_dialog_.reset();
    flow_.EndFlowTo(STATE_IDLE);
}

// ---- Celebrations and endings ---------------------------------------------------

void CShopScene::EpochCompleteFlow()
{
    CUser& user = *user_record;
    const auto& selector = dialogs_->GetEpochSelector();
    switch (flow_.stage) {
    case 0:
        // Stage 0 closes the panels and disables construction info. Stage 1 waits for them and for
        // the building animations. Stage 2 waits for the fanfares before the celebration starts.
        ClosePanels();
        skip_ = false;
        city_->SetInfoEnabled(false);
        flow_.stage = 1;
        break;
    case 1:
        if (PanelsClosing() || IsAnyConstructionBusy())
            return;
        // Saved before the next epoch starts: a crash from here on brings
        // the player back to this celebration, with nothing paid or given
        // twice.
        if (user_profiles.exists())
            user_profiles->SaveCurProfile();
        OpenFanfares();
        skip_ = false;
        flow_.stage = 2;
        break;
    case 2:
        if (FanfaresOpening())
            return;
        StartCelebration(false);
        flow_.stage = 3;
        break;
    case 3:
        // Stage 3 ends when the delay is up or the player pressed. Only then does the user move to
        // the next epoch and the music change to it.
        if (!CelebrationTimeUp() && !skip_)
            return;
        skip_ = false;
        celebration_timer_.stop();
        user.StartNextEpoch();
        ChooseEpochMusic();
        city_->HideInfo();
        epoch_complete_->Open();
        flow_.stage = 4;
        break;
    case 4:
        if (Opening(*epoch_complete_) || TakeResult(*epoch_complete_) != CEpochCompleteDialog::RESULT_OK)
            return;
        // After OK the fireworks stop refilling; those in the air still land, and stage 5 waits
        // for them unless the player presses.
        fireworks_->StopRefill();
        fireworks_->EraseFinished();
        epoch_complete_->Close();
        skip_ = false;
        flow_.stage = 5;
        break;
    case 5:
        if (Closing(*epoch_complete_) || (FireworksInAir() && !skip_))
            return;
        CloseFanfares();
        EndCelebrationSound();
        // AreEpochsComplete is asked after StartNextEpoch. More epochs lead through black to the
        // epoch selector; with all done but levels left, the shop complete dialog opens over the
        // dim; otherwise the final constructions are built.
        if (!user.AreEpochsComplete()) {
            city_->SetInfoEnabled(true);
            transition_fader_->FadeTo(black);
            flow_.stage = 6;
        } else if (LastCompletedLevel() < AdventureLevelCount()) {
            sound_theme_.Play();
            shop_complete_->Open();
            dim_fader_->FadeTo(dim_alpha);
            HandOver(&CShopScene::ShopCompleteFlow);
        } else {
            HandOver(&CShopScene::FinalConstructionsFlow);
        }
        break;
    case 6:
        if (transition_fader_->IsFading())
            return;
        // Behind black the fireworks and fanfares are cleared at once and the selector opens in
        // completed mode.
        fireworks_->Stop();
        left_fanfare_->CloseImmediately();
        right_fanfare_->CloseImmediately();
        selector->SetMode(CEpochSelectorDialog::MODE_COMPLETED);
        selector->Open();
        transition_fader_->FadeTo(0);
        flow_.stage = 7;
        break;
    case 7: {
        if (transition_fader_->IsFading() || Opening(*selector))
            return;
        selector->StartAppear();
        const int result = TakeResult(*selector);
        // Continue brings the panels back with the new epoch's constructions (stage 9 refreshes
        // the bottom panel); Menu leaves through black in stage 8.
        if (result == CEpochSelectorDialog::RESULT_CONTINUE) {
            sound_theme_.Play();
            transition_fader_->FadeTo(black);
            flow_.stage = 9;
        } else if (result == CEpochSelectorDialog::RESULT_MENU) {
            transition_fader_->FadeTo(black);
            flow_.stage = 8;
        }
        break;
    }
    case 8:
        if (transition_fader_->IsFading())
            return;
        selector->CloseImmediately();
        Finish(RESULT_MENU);
        break;
    case 9:
        if (transition_fader_->IsFading())
            return;
        selector->CloseImmediately();
        bottom_panel_->Refresh();
        OpenPanels();
        transition_fader_->FadeTo(0);
        flow_.stage = 10;
        break;
    case 10:
        if (!transition_fader_->IsFading() && !PanelsOpening())
            flow_.EndFlowTo(STATE_IDLE);
        break;
    default:
        break;
    }
}

void CShopScene::ShopCompleteFlow()
{
    if (flow_.stage == 0) {
        // Also waits for a fade still running from EnterFlow. The caller opens the dialog; this
        // flow waits for its OK, then leaves through black to the next level with RESULT_GAME.
        if (transition_fader_->IsFading() || Opening(*shop_complete_) ||
            TakeResult(*shop_complete_) != CShopCompleteDialog::RESULT_OK)
            return;
        shop_complete_->Close();
        transition_fader_->FadeTo(black);
        flow_.stage = 1;
        return;
    }
    if (transition_fader_->IsFading())
        return;
    shop_complete_->CloseImmediately();
    dim_fader_->SetAlpha(0);
    user_record->NextLevel(user_record->_game_mode, 0);
    Finish(RESULT_GAME);
}

void CShopScene::FinalConstructionsFlow()
{
    switch (flow_.stage) {
    case 0: {
        // Stage 0 builds every current construction; those already bought or refused only log in
        // BuildConstruction.
        city_->SetInfoEnabled(false);
        // No level is left to raise the last constructions bought: the city
        // is celebrated decorated.
        user_record->DecorateCity();
        const std::size_t count = epochs_depot->GetCurrentConstructionCount();
        for (std::size_t i = 0; i < count; ++i)
            BuildConstruction(i);
        flow_.stage = 1;
        break;
    }
    case 1:
        if (IsAnyConstructionBusy())
            return;
        OpenFanfares();
        skip_ = false;
        flow_.stage = 2;
        break;
    case 2:
    case 3:
    case 4:
        // Stages 2 to 4 are SingleCelebration's, counted from 2.
        if (!SingleCelebration(2))
            return;
        // The fanfares' closing, started by SingleCelebration, is cut short; once idle,
        // DispatchIdle starts GameCompleteFlow when every construction is bought.
        left_fanfare_->CloseImmediately();
        right_fanfare_->CloseImmediately();
        EndCelebrationSound();
        sound_theme_.Play();
        flow_.EndFlowTo(STATE_IDLE);
        break;
    default:
        break;
    }
}

void CShopScene::GameCompleteFlow()
{
    switch (flow_.stage) {
    case 0:
        city_->SetInfoEnabled(false);
        transition_fader_->FadeTo(black);
        flow_.stage = 1;
        break;
    case 1: {
        if (transition_fader_->IsFading())
            return;
        // The game complete dialog is built only here, behind black, and stage 4 removes and
        // releases it again.
        const velmo::CXmlFile file(script, false);
        game_complete_ = std::make_shared<CGameCompleteDialog>(
            file.SelectNode(GetId()).SelectNode("Dialogs").SelectNode("GameCompleteDialog"));
        AddWidget(game_complete_);
        game_complete_->Open();
        flow_.stage = 2;
        break;
    }
    case 2:
        // Stage 2 starts the fade out of black one frame after the dialog opens.
        transition_fader_->FadeTo(0);
        flow_.stage = 3;
        break;
    case 3:
        if (transition_fader_->IsFading() || TakeResult(*game_complete_) != CGameCompleteDialog::RESULT_OK)
            return;
        transition_fader_->FadeTo(black);
        flow_.stage = 4;
        break;
    case 4:
        if (transition_fader_->IsFading())
            return;
        // The adventure is marked complete before the scene returns to the menu.
        user_record->SetAdventureCompleted();
        game_complete_->CloseImmediately();
        RemoveWidget(game_complete_.get());
        game_complete_.reset();
        city_->SetInfoEnabled(true);
        Finish(RESULT_MENU);
        break;
    default:
        break;
    }
}

void CShopScene::NextLevelFlow()
{
    CUser& user = *user_record;
    switch (flow_.stage) {
    // Stage 0 has four cases: levels left lead through black to the next level; with all epochs
    // done the final constructions are built; a construction still affordable brings the warning;
    // otherwise the game is lost.
    case 0:
        if (LastCompletedLevel() < AdventureLevelCount()) {
            ClosePanels();
            transition_fader_->FadeTo(black);
            flow_.stage = 1;
        } else if (user.AreEpochsComplete()) {
            HandOver(&CShopScene::FinalConstructionsFlow);
        } else if (epochs_depot->HasAffordableConstruction()) {
            build_warning_->Open();
            dim_fader_->FadeTo(dim_alpha);
            flow_.stage = 2;
        } else {
            HandOver(&CShopScene::GameFailFlow);
        }
        break;
    case 1:
        if (transition_fader_->IsFading() || PanelsClosing())
            return;
        StopConstructionEffects();
        user.NextLevel(user._game_mode, 0);
        // The plans won and buildings bought here are saved before the next
        // level: a game that dies in it does not lose them.
        if (user_profiles.exists())
            user_profiles->SaveCurProfile();
        Finish(RESULT_GAME);
        break;
    case 2: {
        if (Opening(*build_warning_))
            return;
        const int result = TakeResult(*build_warning_);
        if (result == CBuildWarningDialog::RESULT_NO) {
            build_warning_->Close();
            flow_.stage = 4;
        } else if (result == CBuildWarningDialog::RESULT_YES) {
            build_warning_->Close();
            dim_fader_->FadeTo(0);
            // Yes returns to the shop once the dim has cleared (stage 3); No waits in stage 4 for
            // the warning to close, then hands over to GameFailFlow with the dim still up.
            flow_.stage = 3;
        }
        break;
    }
    case 3:
        if (!dim_fader_->IsFading() && !Closing(*build_warning_))
            flow_.EndFlowTo(STATE_IDLE);
        break;
    case 4:
        if (Closing(*build_warning_))
            return;
        HandOver(&CShopScene::GameFailFlow);
        break;
    default:
        break;
    }
}

void CShopScene::GameFailFlow()
{
    switch (flow_.stage) {
    case 0:
        // Stage 0 closes the panels and opens the dialog over the dim; OK leads through black.
        ClosePanels();
        game_fail_->Open();
        dim_fader_->FadeTo(dim_alpha);
        flow_.stage = 1;
        break;
    case 1:
        if (Opening(*game_fail_) || TakeResult(*game_fail_) != CGameFailDialog::RESULT_OK)
            return;
        game_fail_->Close();
        transition_fader_->FadeTo(black);
        flow_.stage = 2;
        break;
    case 2:
        if (transition_fader_->IsFading())
            return;
        // Behind black everything closes at once and the adventure is marked finished before the
        // menu.
        ClosePanelsNow();
        game_fail_->CloseImmediately();
        dim_fader_->SetAlpha(0);
        user_record->SetAdventureFinished();
        Finish(RESULT_MENU);
        break;
    default:
        break;
    }
}

void CShopScene::ExtrasCompleteFlow()
{
    CUser& user = *user_record;
    switch (flow_.stage) {
    case 0:
        // Stage 0 disables construction info and starts the fade in from black.
        city_->SetInfoEnabled(false);
        transition_fader_->FadeIn(black, 0);
        flow_.stage = 1;
        break;
    case 1:
        if (transition_fader_->IsFading())
            return;
        // Each construction of the game complete set is raised to upgrade 1 in whichever city is
        // shown, when it was bought there; the other city's record is left alone.
        for (const ConstructionDesc& construction : epochs_depot->GetGameCompleteConstructions()) {
            const std::string& id = construction.id;
            if (best_city_shown_ && user.IsBoughtInBestCity(id)) {
                user.SetBestCityUpgrade(id, 1);
                city_->SetConstructionUpgrade(id, 1, 1);
            } else if (!best_city_shown_ && user.IsConstructionBought(id)) {
                user.SetConstructionUpgrade(id, 1);
                city_->SetConstructionUpgrade(id, 1, 1);
            }
        }
        // Plays once, not looped, unlike the celebration sound.
        if (!extras_complete_sound_.empty() && velmo::engine_media.is_available())
            velmo::engine_media->PlaySound(extras_complete_sound_);
        flow_.stage = 2;
        break;
    case 2:
        if (IsAnyConstructionBusy())
            return;
        // Extras are marked complete only after the upgrade animations end; stages 3 to 5 then run
        // SingleCelebration counted from 3.
        user.SetExtrasCompleted();
        OpenFanfares();
        flow_.stage = 3;
        break;
    case 3:
    case 4:
    case 5:
        if (!SingleCelebration(3))
            return;
        EndCelebrationSound();
        CloseFanfares();
        transition_fader_->FadeTo(black);
        flow_.stage = 6;
        break;
    case 6:
        if (transition_fader_->IsFading())
            return;
        // The player's own city is restored behind black if the best one was shown, and the
        // fanfares finish closing before the menu.
        if (best_city_shown_) {
            city_->ApplyUserCity(false);
            best_city_shown_ = false;
        }
        left_fanfare_->FinishClosing();
        right_fanfare_->FinishClosing();
        Finish(RESULT_MENU);
        break;
    default:
        break;
    }
}
