/*
 * Drives the tourney menu's level pages and the bonus picker shown before a tourney level.
 * CTourneyDialog marks each slot of the active level page open or locked from the player's highest
 * open level, shows the medal that each open level's best time earns, and picks the cup page named
 * by the lowest medal on the page. For the level last played it compares the medal of the earlier
 * time with the new one and queues medal and cup upgrades; StartUpgradeEffects plays them, and
 * DoUpdateAfterWidgets reveals them once their timers elapse. Hovering a level fades in its stat
 * group (or the locked hint) and fades out the select hint through InfoFade entries, which
 * DoUpdateAfterWidgets advances and drops when done. CTourneyStartLevelDialog enables the bonuses
 * the player has had, keeps at most one pressed, and reports the chosen bonus's game variable.
 */
#include "scenes/menu/menu_tourney_dialogs.h"

#include "core/handles.h"
#include "core/param.h"
#include "core/text.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "systems/media.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The event this dialog observes, passed to AObserver in the constructor; OnEvent ignores every
// other event and polls the two keys below only on this one.
constexpr int cheat_keys_event = 1;
constexpr int all_levels_key = 61; // F3
constexpr int effects_key = 62;    // F4
// The level pages hold at most ten slots; info groups exist for the first eight.
constexpr std::size_t slot_count = 10;
constexpr std::size_t info_group_count = 8;
constexpr const char* level_prefix = "TOURNEY_LEVEL_";
constexpr const char* lock_prefix = "ID_LOCK_";
constexpr const char* select_group = "ID_SELECT_LEVEL";
constexpr const char* locked_group = "ID_LEVEL_NOT_AVAILABLE";
constexpr const char* medal_names[] = {"GOLD", "SILVER", "BRONZE", "NONE"};
constexpr const char* medal_emitters[] = {"ID_MEDAL_GOLD_UPGRADING", "ID_MEDAL_SILVER_UPGRADING",
                                          "ID_MEDAL_BRONZE_UPGRADING"};

// File-scope, so it is shared by all tourney dialogs and kept across openings: F3 flips it,
// RefreshPage then treats every slot as open, and AreAllLevelsOpen reports it.
bool all_levels_open = false;

// Appends the slot as two digits: SlotId("ID_LOCK_", 3) gives "ID_LOCK_03".
std::string SlotId(const char* prefix, std::size_t slot)
{
    return velmo::core::format_string("%s%02u", prefix, static_cast<unsigned>(slot));
}
// The medal value indexes medal_names, so medal 0, slot 3 gives "ID_GOLD_03".
std::string MedalImageId(int medal, std::size_t slot)
{
    return SlotId((std::string("ID_") + medal_names[medal] + "_").c_str(), slot);
}

// Null widgets are ignored, so a layout may leave out any slot, medal or lock widget.
void ShowNow(velmo::AWidget* widget, bool shown)
{
    if (widget == nullptr)
        return;
    if (shown)
        widget->OpenImmediately();
    else
        widget->CloseImmediately();
}

// The shadow takes the same alpha as the text, so a fading label leaves no shadow behind.
void SetLabelAlpha(velmo::CGuiLabel& label, unsigned char alpha)
{
    label.GetLabel().SetAlpha(alpha);
    label.GetLabel().SetShadowAlpha(alpha);
}

// A text shorter than the prefix compares unequal, so the result is false.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Gives -1 when the tourney depot is absent, the same value callers test for "no level".
std::int64_t FindLevel(const std::string& id)
{
    return tourney_depot.exists() ? tourney_depot->FindLevel(id) : -1;
}

// Gives -1 without a player record, which keeps every non-negative level locked.
std::int64_t MaxAvailableLevel()
{
    return user_record.exists() ? static_cast<std::int64_t>(user_record->_trn_max_avail_level) : -1;
}

// A static empty table is returned when the hiscores depot is absent, so the returned reference
// stays valid.
const CHiscores::TimeTable& LevelTable(std::int64_t level)
{
    static const CHiscores::TimeTable none;
    return hiscores_depot.exists() ? hiscores_depot->GetTourneyTable(level) : none;
}

// The player's best time on the level; -1 for none.
float OwnTime(std::int64_t level)
{
    const CHiscores::TimeTable& table = LevelTable(level);
    const std::int64_t own = hiscores_depot.exists() ? hiscores_depot->FindCurUserInTourney(table) : -1;
    // FindCurUserInTourney gives the player's row in the table, or -1 if the player is not listed;
    // with no depot it is -1 as well.
    return own >= 0 ? table[static_cast<std::size_t>(own)].time : -1.0f;
}

int MedalOf(std::int64_t level, float time)
{
    // A negative time (no result) earns no medal, and neither does any time when the tourney depot
    // is absent.
    if (time < 0.0f || !tourney_depot.exists())
        return CTourneyDialog::MEDAL_NONE;
    return tourney_depot->GetMedal(level, time);
}

// Seconds from a layout as an alpha speed: 255 over `time`; no time is an
// endless speed, a jump to the end.
float SpeedOf(float time)
{
    // For example, a time of 0.5 gives 510 alpha per unit of dt, so a full fade takes half of that
    // unit.
    return time > 0.0f ? 255.0f / time : std::numeric_limits<float>::infinity();
}

} // namespace

// A non-negative time is formatted as minutes and seconds from TruncatedClock, and a negative one
// with the localized empty pattern; if formatting fails, the result is an empty string.
std::string TourneyTimeText(float seconds)
{
    char buffer[256];
    int written;
    if (seconds >= 0.0f) {
        const ClockParams clock = TruncatedClock(seconds);
        written = velmo::core::parametric_snprintf(buffer, sizeof buffer, LocaleText("gm_trn_time_value").c_str(),
                                                   velmo::core::param(clock.minutes),
                                                   velmo::core::param(clock.seconds));
    } else {
        written = velmo::core::parametric_snprintf(buffer, sizeof buffer, LocaleText("gm_trn_time_empty").c_str(),
                                                   velmo::core::param());
    }
    return written > 0 ? std::string(buffer) : std::string();
}

// ---- InfoFade ----------------------------------------------------------------------

void CTourneyDialog::InfoFade::Start(bool appear, float delay, float speed_value, std::int64_t level_value,
                                     const Labels& list)
{
    // A fade that is already running is left as it is; ShowInfo turns such a fade around with
    // Reverse instead.
    if (timer.is_running())
        return;
    // The delay goes from seconds to whole timer milliseconds; a zero or negative delay starts the
    // fade at once.
    const float ms = delay * 1000.0f;
    delay_ms = ms > 0.0f ? static_cast<std::uint64_t>(ms) : 0;
    timer.restart();
    // The sign of the speed gives the direction, and alpha starts at the opposite end: an
    // appearing fade runs from 0 to 255, a hiding one from 255 to 0.
    speed = appear ? speed_value : -speed_value;
    alpha = appear ? 0.0f : 255.0f;
    level = level_value;
    // The label list is shared with info_groups_, and ShowInfo compares its pointer to find fades
    // of the same group.
    labels = list;
}

void CTourneyDialog::InfoFade::Advance(float dt)
{
    // The timer both measures the delay and marks the fade as live; until the delay has passed,
    // alpha stays where Start put it.
    if (!timer.is_running() || timer.time() < static_cast<std::int64_t>(delay_ms))
        return;
    // An infinite speed jumps straight to the end that its sign points to.
    if (std::isinf(speed))
        alpha = speed > 0.0f ? 255.0f : 0.0f;
    else
        alpha += dt * speed;
    // Reaching either end clamps alpha and stops the timer, which marks the fade finished for
    // DoUpdateAfterWidgets to erase; for example, 250 + 0.02 × 510 = 260.2 becomes 255.
    if (alpha <= 0.0f || alpha >= 255.0f) {
        alpha = std::clamp(alpha, 0.0f, 255.0f);
        timer.stop();
    }
    // Every label of the group takes the rounded alpha.
    const auto value = static_cast<unsigned char>(std::lround(alpha));
    for (velmo::CGuiLabel* label : *labels)
        SetLabelAlpha(*label, value);
}

void CTourneyDialog::InfoFade::Reverse(float speed_value)
{
    // Turns the fade around from its current alpha without restarting the timer, with speed_value
    // as the new magnitude: a hiding fade starts to appear and an appearing one starts to hide. A
    // finished fade is left alone.
    if (timer.is_running())
        speed = speed < 0.0f ? speed_value : -speed_value;
}

// ---- CTourneyDialog ----------------------------------------------------------------

CTourneyDialog::CTourneyDialog(const velmo::CXmlNode& node)
    : CGuiDialog(node, nullptr, CLOSED), AObserver(cheat_keys_event), info_container_(this)
{
    // The base is built CLOSED. info_container_ starts as the dialog itself and becomes the active
    // page of ID_BOX when that exists.
    sound_theme_.Load(node.SelectNode("SoundTheme"));
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    // Without a Settings node, the timings, offsets and sounds keep their member defaults.
    if (settings.IsValid()) {
        const velmo::CXmlNode appear = settings.SelectNode("InfoAppear");
        // Fade times pass through SpeedOf, so a missing or zero time makes that fade instant.
        appear_speed_ = SpeedOf(appear.GetFloat("time", 0.0f));
        appear_delay_ = appear.GetFloat("delay", 0.0f);
        const velmo::CXmlNode hide = settings.SelectNode("InfoDisappear");
        hide_speed_ = SpeedOf(hide.GetFloat("time", 0.0f));
        hide_delay_ = hide.GetFloat("delay", 0.0f);
        const velmo::CXmlNode medal = settings.SelectNode("MedalAppear");
        medal_delay_ = medal.GetFloat("delay", 0.0f);
        // The offsets are indexed by medal value from gold to bronze, matching medal_emitters;
        // StartUpgradeEffects adds them to the level button's position.
        const char* offsets[] = {"emitter_gold_offset", "emitter_silver_offset", "emitter_bronze_offset"};
        for (int m = 0; m < 3; ++m)
            medal_offsets_[m] = medal.GetPoint2f(offsets[m], velmo::core::point2f());
        medal_sound_ = medal.GetString("sound", "");
        const velmo::CXmlNode cup = settings.SelectNode("CupAppear");
        cup_delay_ = cup.GetFloat("delay", 0.0f);
        cup_sound_ = cup.GetString("sound", "");
    }
    if (const auto box = Optional<velmo::CGuiPageControl>(*this, "ID_BOX"))
        info_container_ = box->GetActivePage().get();
    levels_ = Optional<velmo::CGuiPageControl>(*this, "ID_LEVELS");
    // Stat groups ID_LEVEL_STAT_00 to ID_LEVEL_STAT_07 start closed, while the select and locked
    // hints stay open but transparent, so they show only through fades.
    for (std::size_t s = 0; s < info_group_count; ++s)
        RegisterInfoGroup(SlotId("ID_LEVEL_STAT_", s), true);
    RegisterInfoGroup(select_group, false);
    RegisterInfoGroup(locked_group, false);
}

bool CTourneyDialog::AreAllLevelsOpen()
{
    return all_levels_open;
}

void CTourneyDialog::RegisterInfoGroup(const std::string& id, bool close)
{
    // The group is looked up in info_container_; a missing group is not registered, so ShowInfo
    // and FillLevelInfo skip it.
    const auto group = Optional<velmo::CGuiPageControl>(*info_container_, id.c_str());
    if (!group)
        return;
    // Only label children of the group's first page are collected and made transparent; other
    // widgets are left as they are.
    group->SetActivePage(0ul);
    auto labels = std::make_shared<std::vector<velmo::CGuiLabel*>>();
    for (const auto& child : group->GetActivePage()->GetWidgets()) {
        auto* label = dynamic_cast<velmo::CGuiLabel*>(child.get());
        if (label == nullptr)
            continue;
        SetLabelAlpha(*label, 0);
        if (close)
            label->CloseImmediately();
        labels->push_back(label);
    }
    // Registering the same id again replaces its list.
    info_groups_[id] = labels;
}

void CTourneyDialog::DoOpen()
{
    CGuiDialog::DoOpen();
    // The earlier choice is cleared, so a reopened dialog reports no level until one is clicked.
    chosen_level_ = -1;
    const auto hint = info_groups_.find(select_group);
    // The select hint shows fully on opening, as though its appearing fade had finished.
    if (hint != info_groups_.end())
        for (velmo::CGuiLabel* label : *hint->second)
            SetLabelAlpha(*label, 255);
    StopMedalEmitters();
    GetWidget<velmo::CGuiEmitter>("ID_CUP_UPGRADING")->Stop();
    // RefreshPage runs before the record's tourney level and level time are reset to -1, so it
    // still reads the level just played and its earlier time when it queues the upgrade effects.
    RefreshPage();
    RefreshRanking();
    if (user_record.exists()) {
        user_record->SetLevel(-1, GAME_MODE_TOURNEY, 0);
        user_record->_trn_level_time = -1.0f;
    }
    sound_theme_.Restart();
}

void CTourneyDialog::DoClose()
{
    CGuiDialog::DoClose();
    sound_theme_.Stop();
}

void CTourneyDialog::StopMedalEmitters()
{
    for (const char* id : medal_emitters)
        GetWidget<velmo::CGuiEmitter>(id)->Stop();
}

std::string CTourneyDialog::LevelButtonId(std::size_t slot) const
{
    // The page index goes in as one digit and the slot as two: page 1, slot 3 gives
    // "TOURNEY_LEVEL_1_03". Callers check that levels_ exists first.
    return velmo::core::format_string("%s%1u_%02u", level_prefix, static_cast<unsigned>(levels_->GetActiveIndex()),
                                      static_cast<unsigned>(slot));
}

void CTourneyDialog::RefreshPage()
{
    if (!levels_)
        return;
    // A medal effect that is still waiting is cut off and queued upgrades are dropped, because
    // they belong to the page shown before.
    if (medal_timer_.IsRunning()) {
        StopMedalEmitters();
        medal_timer_.Stop();
    }
    medal_.pending = false;
    cup_.pending = false;

    // The level last played in tourney mode, or -1 without a record; only its slot compares an
    // earlier medal with the current one.
    const std::int64_t played = user_record.exists() ? user_record->GetLevel(GAME_MODE_TOURNEY, 0) : -1;
    // Medal values rise from gold to none, so the maxima over the page are its lowest medals:
    // shown_worst for what the slots show now, new_worst for what they earn once any upgrade is
    // shown.
    int shown_worst = MEDAL_GOLD;
    int new_worst = MEDAL_GOLD;
    velmo::CGuiDialog& page = *levels_->GetActivePage();
    for (std::size_t s = 0; s < slot_count; ++s) {
        const auto button = page.FindWidget(LevelButtonId(s));
        if (!button)
            continue;
        // The level opens when its button id resolves to a level no higher than the player's
        // highest open level, or when the all-levels switch is on.
        const std::int64_t level = FindLevel(button->GetId());
        const bool open = (level != -1 && level <= MaxAvailableLevel()) || all_levels_open;
        button->SetEnabled(open);
        // All medal images of the slot are hidden first; they are found on the whole dialog, so
        // one set of slot ids serves every page.
        for (int m = MEDAL_GOLD; m < MEDAL_NONE; ++m)
            ShowNow(FindWidget(MedalImageId(m, s)).get(), false);
        if (!open) {
            // A locked slot sets both page results to none, so a page with any locked level shows
            // the NONE cup.
            shown_worst = new_worst = MEDAL_NONE;
        } else {
            const int now = MedalOf(level, OwnTime(level));
            int shown = now;
            if (level == played) {
                // The earlier medal comes from the record's level time. If the new medal ranks
                // higher (has a lower value), the slot's upgrade from old to now is queued.
                const int old = MedalOf(level, user_record->_trn_level_time);
                shown = old;
                if (now < old)
                    medal_ = {true, static_cast<std::int64_t>(s), old, now};
            }
            // An upgraded slot shows no medal yet; DoUpdateAfterWidgets shows the new one once the
            // medal timer elapses.
            if (shown == now && now != MEDAL_NONE)
                ShowNow(FindWidget(MedalImageId(now, s)).get(), true);
            shown_worst = std::max(shown_worst, shown);
            new_worst = std::max(new_worst, now);
        }
        // A locked slot shows its padlock; the area over it takes the hover.
        ShowNow(FindWidget(SlotId(lock_prefix, s)).get(), !open);
        ShowNow(FindWidget(SlotId(level_prefix, s)).get(), !open);
    }
    if (const auto cups = Optional<velmo::CGuiPageControl>(*this, "ID_PAGE_CUP"))
        cups->SetActivePage(std::string(medal_names[shown_worst]));
    // For example, a page of gold, silver and gold shows the SILVER cup; if the silver slot was
    // just played and now earns gold, new_worst is gold and a cup upgrade from silver to gold is
    // queued, with slot -1 because it belongs to no slot.
    if (new_worst < shown_worst)
        cup_ = {true, -1, shown_worst, new_worst};
}

void CTourneyDialog::RefreshRanking()
{
    const auto table = Optional<velmo::CGuiPageControl>(*info_container_, "ID_RECORDS_TABLE");
    if (!table)
        return;
    std::vector<TourneyStandingData> ranking;
    if (hiscores_depot.exists())
        hiscores_depot->GetTourneyStandings(ranking);
    velmo::CGuiDialog& page = *table->GetActivePage();
    // Rows run until the next index has no ID_NAME_ label; rows beyond the standings are closed.
    for (std::size_t n = 0;; ++n) {
        const auto name = Optional<velmo::CGuiLabel>(page, SlotId("ID_NAME_", n).c_str());
        if (!name)
            break;
        const bool exists = n < ranking.size();
        if (exists) {
            name->GetLabel().SetParam(ranking[n].name);
            name->Open();
        } else {
            name->Close();
        }
        if (const auto image = page.FindWidget(SlotId("ID_CUR_USER_IMAGE_", n)))
            image->SetOpened(exists && hiscores_depot->IsCurUser(ranking[n]));
        const char* counts[] = {"ID_GOLD_", "ID_SILVER_", "ID_BRONZE_"};
        for (int m = 0; m < 3; ++m) {
            const auto label = Optional<velmo::CGuiLabel>(page, SlotId(counts[m], n).c_str());
            if (!label)
                continue;
            if (exists) {
                const std::int64_t count = m == 0 ? ranking[n].gold : m == 1 ? ranking[n].silver : ranking[n].bronze;
                label->GetLabel().SetParam(static_cast<int>(count));
                label->Open();
            } else {
                label->Close();
            }
        }
    }
}

void CTourneyDialog::StartUpgradeEffects()
{
    if (medal_.pending) {
        // The new medal's emitter is placed at the played slot's button plus that medal's offset;
        // a medal value outside gold to bronze plays no emitter.
        const auto button = levels_ ? levels_->GetActivePage()->FindWidget(LevelButtonId(static_cast<std::size_t>(medal_.slot)))
                                    : nullptr;
        if (button && medal_.new_medal >= MEDAL_GOLD && medal_.new_medal < MEDAL_NONE) {
            const auto emitter = GetWidget<velmo::CGuiEmitter>(medal_emitters[medal_.new_medal]);
            const velmo::core::point2f& offset = medal_offsets_[medal_.new_medal];
            emitter->Move(button->GetLeft() + offset.x, button->GetTop() + offset.y);
            emitter->Play(false);
        }
        // The timer runs even without a button, so the new medal image still appears after
        // medal_delay_.
        medal_timer_.Run(medal_delay_);
        PlayResultSound(medal_sound_);
        // Clearing pending stops a second call from replaying the same upgrade.
        medal_.pending = false;
    }
    if (cup_.pending) {
        if (const auto emitter = Optional<velmo::CGuiEmitter>(*this, "ID_CUP_UPGRADING"))
            emitter->Play(false);
        // After cup_delay_, DoUpdateAfterWidgets switches the cup page to the new medal.
        cup_timer_.Run(cup_delay_);
        PlayResultSound(cup_sound_);
        cup_.pending = false;
    }
}

bool CTourneyDialog::DoUpdateAfterWidgets(float dt)
{
    // Each timer fires once, because it is stopped right after its reveal.
    if (medal_timer_.HasElapsed()) {
        if (medal_.new_medal != MEDAL_NONE && medal_.slot >= 0)
            ShowNow(FindWidget(MedalImageId(medal_.new_medal, static_cast<std::size_t>(medal_.slot))).get(), true);
        medal_timer_.Stop();
    }
    if (cup_timer_.HasElapsed()) {
        if (const auto cups = Optional<velmo::CGuiPageControl>(*this, "ID_PAGE_CUP"))
            cups->SetActivePage(std::string(medal_names[cup_.new_medal]));
        cup_timer_.Stop();
    }
    // Fades whose timers stopped at either end are removed after this step.
    for (InfoFade& fade : fades_)
        fade.Advance(dt);
    fades_.erase(std::remove_if(fades_.begin(), fades_.end(), [](const InfoFade& fade) { return !fade.timer.is_running(); }),
                 fades_.end());
    return true;
}

void CTourneyDialog::ShowInfo(std::int64_t level, const std::string& suffix, int mode)
{
    // Hint modes target the select hint with level -1. Appear and hide modes target the level's
    // stat group named by the suffix, or the locked hint with level -1 when the level is above the
    // highest open one.
    std::string group = select_group;
    if (mode == INFO_APPEAR || mode == INFO_HIDE) {
        if (level > MaxAvailableLevel()) {
            level = -1;
            group = locked_group;
        } else {
            group = "ID_LEVEL_STAT_" + suffix;
        }
    } else {
        level = -1;
    }
    // A slot without an info group shows nothing.
    const auto labels = info_groups_.find(group);
    if (labels == info_groups_.end())
        return;
    // A running fade for the same target is turned around from its current alpha instead of
    // starting a second fade. The select and locked hints both use level -1, so their label lists
    // tell them apart.
    for (InfoFade& fade : fades_) {
        if (fade.timer.is_running() && fade.level == level && (level != -1 || fade.labels == labels->second)) {
            // The turned-around fade takes the appear speed, whichever way it now runs.
            fade.Reverse(appear_speed_);
            return;
        }
    }
    const bool appear = mode == INFO_APPEAR || mode == INFO_HINT_APPEAR;
    fades_.emplace_back();
    fades_.back().Start(appear, appear ? appear_delay_ : hide_delay_, appear ? appear_speed_ : hide_speed_, level,
                        labels->second);
}

std::int64_t CTourneyDialog::HoveredLevel(const std::string& id, std::string& suffix) const
{
    // The slot is the id's last two characters: "TOURNEY_LEVEL_1_03" gives "03", which names
    // ID_LEVEL_STAT_03. Ids shorter than three characters give an empty suffix.
    suffix = id.size() < 3 ? std::string() : id.substr(id.size() - 2);
    std::int64_t level = FindLevel(id);
    // A locked slot's hover area has no page digit, as in "TOURNEY_LEVEL_03", so the active page's
    // level button id is rebuilt from the suffix and looked up instead.
    if (level == -1 && levels_ && StartsWith(id, level_prefix))
        level = FindLevel(velmo::core::format_string("%s%1u_%s", level_prefix,
                                                     static_cast<unsigned>(levels_->GetActiveIndex()), suffix.c_str()));
    return level;
}

void CTourneyDialog::FillLevelInfo(std::int64_t level, const std::string& suffix)
{
    const std::string group = "ID_LEVEL_STAT_" + suffix;
    if (info_groups_.find(group) == info_groups_.end())
        return;
    // The group is fetched through the dialog here, while RegisterInfoGroup searched
    // info_container_.
    velmo::CGuiDialog& page = *GetWidget<velmo::CGuiPageControl>(group)->GetActivePage();
    const CHiscores::TimeTable& table = LevelTable(level);
    const std::int64_t own = hiscores_depot.exists() ? hiscores_depot->FindCurUserInTourney(table) : -1;
    const auto set_text = [&page](const char* id, const std::string& text) {
        if (const auto label = Optional<velmo::CGuiLabel>(page, id))
            label->GetLabel().SetParam(text);
    };
    set_text("ID_YOUR_BEST_TIME", TourneyTimeText(own >= 0 ? table[static_cast<std::size_t>(own)].time : -1.0f));
    // Row 0 means the player holds the best time, and the winner label replaces the player's own
    // time. Any other row shows the player's time, and -1 (not listed) shows the empty time.
    ShowNow(page.FindWidget("ID_YOUR_BEST_TIME").get(), own != 0);
    ShowNow(page.FindWidget("ID_YOU_ARE_WINNER").get(), own == 0);
    // The best time and name come from the front of the table; an empty table shows the empty time
    // and the no-player label.
    set_text("ID_BEST_TIME", TourneyTimeText(table.empty() ? -1.0f : table.front().time));
    ShowNow(page.FindWidget("ID_BEST_TIME").get(), true);
    if (!table.empty())
        set_text("ID_BEST_PLAYER_NAME", table.front().name);
    ShowNow(page.FindWidget("ID_BEST_PLAYER_NAME").get(), !table.empty());
    ShowNow(page.FindWidget("ID_NO_PLAYER_NAME").get(), table.empty());
}

// A tourney level opens as the adventure level of its number is won (the
// player record raises the highest open tourney level to every adventure
// level won): the locked hint's labels take that number.
void CTourneyDialog::FillLockedInfo(std::int64_t level)
{
    const auto labels = info_groups_.find(locked_group);
    if (labels == info_groups_.end())
        return;
    for (velmo::CGuiLabel* label : *labels->second)
        label->GetLabel().SetParam(static_cast<int>(level));
}

void CTourneyDialog::OnControlMouseEnter(velmo::CGuiControl* control)
{
    CGuiDialog::OnControlMouseEnter(control);
    if (control == nullptr)
        return;
    std::string suffix;
    const std::int64_t level = HoveredLevel(control->GetId(), suffix);
    // Controls that resolve to no level leave the info as it is.
    if (level == -1)
        return;
    // Order: start the fade of the level's group (or the locked hint), fill its texts, then fade
    // out the select hint.
    ShowInfo(level, suffix, INFO_APPEAR);
    // A locked level fills the locked hint with its number instead of stats.
    if (level <= MaxAvailableLevel())
        FillLevelInfo(level, suffix);
    else
        FillLockedInfo(level);
    ShowInfo(level, suffix, INFO_HINT_HIDE);
}

void CTourneyDialog::OnControlMouseLeave(velmo::CGuiControl* control)
{
    CGuiDialog::OnControlMouseLeave(control);
    if (control == nullptr)
        return;
    std::string suffix;
    const std::int64_t level = HoveredLevel(control->GetId(), suffix);
    if (level == -1)
        return;
    // Leaving mirrors entering: the level info fades out and the select hint fades back in, and a
    // quick leave turns a still-running fade around.
    ShowInfo(level, suffix, INFO_HIDE);
    ShowInfo(level, suffix, INFO_HINT_APPEAR);
}

void CTourneyDialog::OnControlClick(velmo::CGuiControl* control)
{
    if (control == nullptr)
        return;
    const std::string& id = control->GetId();
    if (StartsWith(id, level_prefix)) {
        // The level and the player's best time on it (-1 if none) are kept before the result is
        // set.
        chosen_level_ = FindLevel(id);
        chosen_time_ = OwnTime(chosen_level_);
        SetResult(RESULT_LEVEL);
    } else if (id == "ID_BACK") {
        chosen_level_ = -1;
        SetResult(RESULT_BACK);
    } else if ((id == "ID_PREV_PAGE" || id == "ID_NEXT_PAGE") && levels_) {
        // Turning the page changes which buttons LevelButtonId names, so the slots are refreshed
        // for the new page.
        if (id == "ID_PREV_PAGE")
            levels_->PrevPage(true);
        else
            levels_->NextPage(true);
        RefreshPage();
    }
}

void CTourneyDialog::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    // Keys are polled only on the observed event, while the dialog is fully opened and a keyboard
    // is available.
    if (event != cheat_keys_event || GetOpenState() != OPENED || !velmo::kernel_keyboard.is_available())
        return;
    if (velmo::kernel_keyboard->IsPressed(all_levels_key)) {
        // F3 flips the shared all-levels switch and refreshes the slots.
        all_levels_open = !all_levels_open;
        RefreshPage();
    }
    if (velmo::kernel_keyboard->IsPressed(effects_key)) {
        // F4 first works out the queued upgrades again, then plays them.
        RefreshPage();
        StartUpgradeEffects();
    }
}

// ---- CTourneyStartLevelDialog -------------------------------------------------------

namespace {

// Ties each bonus button to the game variable it selects and the icon beside it; the order of the
// table gives the index kept in chosen_slot_.
struct BonusButton {
    const char* id;
    int variable;
    const char* icon;
};
constexpr BonusButton bonus_buttons[] = {
    {"ID_HAMMER", GV_BONUS_HAMMER, "icon_hammer"},
    {"ID_BOMB", GV_BONUS_BOMB, "icon_bomb"},
    {"ID_FIREBALL", GV_BONUS_FIREBALL, "icon_fireball"},
    {"ID_LIGHTNING", GV_BONUS_LIGHTNING, "icon_lightning"},
    {"ID_SUPERBOMB", GV_BONUS_SUPERBOMB, "icon_superbomb"},
    {"ID_MIXER", GV_BONUS_MIXER, "icon_mixer"},
    {"ID_STAR", GV_BONUS_STAR, "icon_star"},
};
// The icon of a bonus not had yet, faded beside its greyed button.
constexpr float off_icon_transparency = 0.6f;

} // namespace

CTourneyStartLevelDialog::CTourneyStartLevelDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED) {}

bool CTourneyStartLevelDialog::SetupBonuses()
{
    bool any = false;
    for (const BonusButton& bonus : bonus_buttons) {
        const auto button = Optional<velmo::AGuiBaseButton>(*this, bonus.id);
        if (!button)
            continue;
        // A bonus counts as had when the record says its variable was ever available; without a
        // record, no bonus counts as had.
        const bool had = user_record.exists() && user_record->WasValueAvailable(bonus.variable, -1);
        button->SetEnabled(had);
        button->SetPressed(false, true);
        // A bonus not had yet says what brings it, its icon faded.
        if (const auto reason = FindWidget(std::string(bonus.id) + "_OFF"))
            had ? reason->CloseImmediately() : reason->OpenImmediately();
        if (const auto icon = std::dynamic_pointer_cast<velmo::CGuiImage>(FindWidget(bonus.icon)))
            icon->SetTransparency(had ? 0.0f : off_icon_transparency);
        // The result is true if at least one bonus can be chosen, and each call clears the choice.
        any = any || had;
    }
    chosen_slot_ = -1;
    return any;
}

int CTourneyStartLevelDialog::GetSelectedBonus() const
{
    // Returns 0 when no bonus is chosen, otherwise the chosen entry's game variable.
    return chosen_slot_ < 0 ? 0 : bonus_buttons[chosen_slot_].variable;
}

void CTourneyStartLevelDialog::DoOpen()
{
    CGuiDialogEx::DoOpen();
    // A choice made in an earlier opening is dropped.
    chosen_slot_ = -1;
}

void CTourneyStartLevelDialog::OnControlClick(velmo::CGuiControl* control)
{
    if (control == nullptr)
        return;
    // OK and Back set the result; a control that is not a bonus button stops here.
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}, {"ID_BACK", RESULT_BACK}});
    const auto clicked = std::find_if(std::begin(bonus_buttons), std::end(bonus_buttons),
                                      [control](const BonusButton& bonus) { return control->GetId() == bonus.id; });
    if (clicked == std::end(bonus_buttons))
        return;
    // Bonus buttons act as one group: the others are unpressed, and the clicked one becomes the
    // choice only if it is pressed after the click. If the click left it unpressed, no bonus is
    // chosen.
    chosen_slot_ = -1;
    for (const BonusButton& bonus : bonus_buttons) {
        const auto button = Optional<velmo::AGuiBaseButton>(*this, bonus.id);
        if (button && button.get() != control)
            button->SetPressed(false, true);
    }
    const auto* button = dynamic_cast<const velmo::AGuiBaseButton*>(control);
    if (button != nullptr && button->GetState() == velmo::AGuiBaseButton::PRESSED)
        chosen_slot_ = clicked - std::begin(bonus_buttons);
}
