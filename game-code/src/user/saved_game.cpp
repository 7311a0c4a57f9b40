// The archive form of the saved state.  Every game record is stored with
// class version 99; the chips record with 100, which adds the item counts.
// A record of a newer version than the program knows fails the load.
#include "user/saved_game.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "scenes/game/depots/chips_depot.h"
#include "user/player_uuid.h"
#include "user/profile_serializer.h"
#include "user/user.h"
#include "user_event_depot.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <boost/uuid/uuid_serialize.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

using boost::serialization::make_nvp;

// What the last load read that the running game has no place for.
struct KeptRecords {
    // Rules the user-event depot does not know, by id.
    std::map<std::string, UserEventData> events;
    // The hint queue as stored.
    std::vector<SavedHintSlot> hints;
    // Chip records beyond the depot's lists.
    std::vector<ChipDescEx> chips;
    std::vector<ChipDescEx> bonus_chips;
    std::optional<SavedTrophyRoomState> room;
    // By the scene's slot order.
    std::array<std::optional<SavedLevelState>, 5> slots;
    std::optional<std::vector<int>> scene_hints;
};

namespace {

// The user events' items, from the depot (none without one) and the kept
// records.
struct UserEventsRecord {
    CUserEventDepot* depot;
    KeptRecords& kept;
};

// The chip records, from the depot (none without one) and the kept records.
struct ChipsRecord {
    CChipsDepot* depot;
    KeptRecords& kept;
};

// The trophy room's items, from the attached room, or else as kept, or else
// an empty room.
struct TrophyRoomRecord {
    ISavedTrophyRoom* room;
    std::optional<SavedTrophyRoomState>& kept;
};

// A level slot's items, present only while its level is in play.
struct LevelSlotRecord {
    ISavedLevelSlot* slot;
    int mode;
    int difficulty;
    std::optional<SavedLevelState>& kept;
};

struct GameSceneRecord {
    ISavedGameScene* scene;
    KeptRecords& kept;
};

// The game scene's slots in stored order: (item, mode, difficulty).
struct SlotItem {
    const char* name;
    int mode;
    int difficulty;
};
constexpr SlotItem scene_slots[] = {{"adventure", GAME_MODE_ADVENTURE, 0},
                                    {"blitz_easy", GAME_MODE_BLITZ, 1},
                                    {"blitz_normal", GAME_MODE_BLITZ, 2},
                                    {"blitz_hard", GAME_MODE_BLITZ, 3},
                                    {"extras", GAME_MODE_EXTRAS, 0}};

// Fixed arrays are stored as C arrays (their count, then the elements).
template <class T, std::size_t N>
T (&c_array(std::array<T, N>& a))[N]
{
    return *reinterpret_cast<T(*)[N]>(a.data());
}

// Chip records as the first form stored them: as many items as the depot
// holds, no count.
constexpr unsigned chips_version_without_count = 99;
constexpr unsigned chips_version = 100;
constexpr unsigned record_version = 99;

// Boost reads a record of a newer version than the program's as if it were
// the program's own; a newer profile must fail to load instead (the player
// then starts as a new player and the stored data stays as it is).
void refuse_newer(unsigned version, unsigned known)
{
    if (version > known)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
}

} // namespace

#define ITEM(field) make_nvp(#field, record.field)
#define ARRAY(field) make_nvp(#field, c_array(record.field))

BOOST_CLASS_VERSION(CUser, 99)
BOOST_CLASS_VERSION(CUser::BlitzData, 99)
BOOST_CLASS_VERSION(CUser::CityState, 99)
BOOST_CLASS_VERSION(CUser::ConstructionState, 99)
BOOST_CLASS_VERSION(CUser::MediaHistory, 99)
BOOST_CLASS_VERSION(TrophyData, 99)
BOOST_CLASS_VERSION(ChipStateData, 99)
BOOST_CLASS_VERSION(UserEventStateData, 99)
BOOST_CLASS_VERSION(ChipDescEx, 99)
BOOST_CLASS_VERSION(ChipsRecord, chips_version)
BOOST_CLASS_VERSION(CSavedGame, 99)
BOOST_CLASS_VERSION(UserEventsRecord, 99)
BOOST_CLASS_VERSION(UserEventData, 99)
BOOST_CLASS_VERSION(TrophyRoomRecord, 99)
BOOST_CLASS_VERSION(GameSceneRecord, 99)
BOOST_CLASS_VERSION(LevelSlotRecord, 99)
BOOST_CLASS_VERSION(LevelPlayStatistics, 99)
BOOST_CLASS_VERSION(BonusStatData, 99)
BOOST_CLASS_VERSION(PlayTimerState, 99)

namespace boost::serialization {

template <class Archive>
void serialize(Archive& archive, CUser::BlitzData& record, unsigned)
{
    archive& ITEM(was_help_shown) & ITEM(playing_level_state) & ITEM(start_level) & ITEM(level) & ITEM(n_wins) &
        ITEM(shown_cup) & ITEM(time_rate) & ARRAY(resources) & ARRAY(resource_avails) & ARRAY(restart_resources) &
        ITEM(save_point) & ITEM(save_score);
}

template <class Archive>
void serialize(Archive& archive, CUser::CityState& record, unsigned)
{
    archive& ITEM(constructions);
}

template <class Archive>
void serialize(Archive& archive, CUser::ConstructionState& record, unsigned)
{
    archive& ITEM(has_plan) & ITEM(bought) & ITEM(upgrade);
}

template <class Archive>
void serialize(Archive& archive, CUser::MediaHistory& record, unsigned)
{
    archive& ITEM(level) & ITEM(background) & ITEM(music);
}

template <class Archive>
void serialize(Archive& archive, TrophyData& record, unsigned)
{
    archive& ITEM(points) & ITEM(time);
}

template <class Archive>
void serialize(Archive& archive, ChipStateData& record, unsigned)
{
    archive& ITEM(type) & ITEM(adv_amount) & ITEM(adv_is_avail) & ITEM(adv_urgency) & ITEM(adv_use_count);
}

// An event's state, as the depot and the epoch snapshot keep it; `pending`
// gives the pending mark of each of the four actions.
template <class Archive, class Record, class Pending>
void serialize_event_state(Archive& archive, Record& record, Pending pending)
{
    archive& make_nvp("is_available", record.available) & make_nvp("is_acquired", record.acquired) &
        make_nvp("if_counter", record.counter) & make_nvp("if_condition", record.flag) &
        make_nvp("if_times", record.timestamps);
    for (std::size_t i = 0; i < 4; ++i) {
        bool active = pending(i) != 0;
        archive& make_nvp("then_active", active);
        if (Archive::is_loading::value)
            pending(i) = active ? 1 : 0;
    }
}

template <class Archive>
void serialize(Archive& archive, UserEventStateData& record, unsigned)
{
    archive& make_nvp("id", record.id);
    serialize_event_state(archive, record, [&record](std::size_t i) -> int& { return record.pending[i]; });
}

template <class Archive>
void serialize(Archive& archive, UserEventData& record, unsigned version)
{
    refuse_newer(version, record_version);
    serialize_event_state(archive, record, [&record](std::size_t i) -> int& { return record.actions[i].pending; });
}

// A slot as it is stored: a hint of a rule the depot does not know is
// stored as it was read.
SavedHintSlot stored_hint(const CUserEventDepot* depot, const KeptRecords& kept, std::size_t slot)
{
    if (depot == nullptr)
        return kept.hints[slot];
    if (!depot->HasHint(slot))
        return {};
    const UserEventHint& hint = depot->GetHint(static_cast<std::int64_t>(slot));
    if (hint.kind == UserEventHint::empty && slot < kept.hints.size() && kept.hints[slot].filled)
        return kept.hints[slot];
    return {true, hint.rule_id, hint.action < 0 ? 0 : static_cast<std::uint64_t>(hint.action)};
}

template <class Archive>
void save(Archive& archive, const UserEventsRecord& record, unsigned)
{
    const CUserEventDepot* depot = record.depot;
    std::map<std::string, const UserEventData*> events;
    if (depot != nullptr)
        for (const auto& [id, at] : depot->GetEventIndex())
            events.emplace(id, &depot->GetEvents()[at]);
    for (const auto& [id, event] : record.kept.events)
        events.emplace(id, &event);
    std::uint64_t count = events.size();
    archive << make_nvp("ar_events_count", count);
    for (const auto& [id, event] : events)
        archive << make_nvp("user_event_id", id) << make_nvp("event", *event);
    std::uint64_t slots = depot != nullptr ? depot->GetHintSlotCount() : record.kept.hints.size();
    archive << make_nvp("ar_hints_count", slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        SavedHintSlot stored = stored_hint(depot, record.kept, slot);
        archive << make_nvp("has_hint_to_show", stored.filled);
        if (stored.filled)
            archive << make_nvp("hint_event_id", stored.rule_id) << make_nvp("hint_then_index", stored.action);
    }
}

// Events the archive names take their stored state (names the rules do not
// have are kept as read); the others start as the rules file has them.
template <class Archive>
void load(Archive& archive, UserEventsRecord& record, unsigned version)
{
    refuse_newer(version, record_version);
    CUserEventDepot* depot = record.depot;
    std::vector<bool> named(depot != nullptr ? depot->GetEvents().size() : 0, false);
    std::uint64_t count = 0;
    archive >> make_nvp("ar_events_count", count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string id;
        archive >> make_nvp("user_event_id", id);
        std::size_t at = named.size();
        if (depot != nullptr) {
            const auto found = depot->GetEventIndex().find(id);
            at = found != depot->GetEventIndex().end() ? found->second : at;
        }
        if (at < named.size()) {
            archive >> make_nvp("event", depot->GetEvents()[at]);
            named[at] = true;
        } else {
            UserEventData kept;
            archive >> make_nvp("event", kept);
            record.kept.events[id] = std::move(kept);
        }
    }
    std::vector<SavedHintSlot>& slots = record.kept.hints;
    archive >> make_nvp("ar_hints_count", count);
    for (std::uint64_t i = 0; i < count; ++i) {
        SavedHintSlot slot;
        archive >> make_nvp("has_hint_to_show", slot.filled);
        if (slot.filled)
            archive >> make_nvp("hint_event_id", slot.rule_id) >> make_nvp("hint_then_index", slot.action);
        slots.push_back(std::move(slot));
    }
    if (depot == nullptr)
        return;
    for (std::size_t i = 0; i < named.size(); ++i)
        if (!named[i])
            depot->GetEvents()[i] = depot->GetDefaultEvents()[i];
    depot->RefreshKinds();
    depot->RestoreHints(slots);
}

template <class Archive>
void serialize(Archive& archive, UserEventsRecord& record, unsigned version)
{
    split_free(archive, record, version);
}

template <class Archive>
void serialize(Archive& archive, BonusStatData& record, unsigned)
{
    archive& ITEM(bonus_type) & ITEM(time);
}

template <class Archive>
void serialize(Archive& archive, PlayTimerState& record, unsigned)
{
    archive& make_nvp("_time_max", record.time_max) & make_nvp("_time_left", record.time_left) &
        make_nvp("_is_started", record.is_started) & make_nvp("_play_time", record.play_time);
}

template <class Archive>
void serialize(Archive& archive, LevelPlayStatistics& record, unsigned version)
{
    refuse_newer(version, record_version);
    archive& ITEM(n_puzzles) & ITEM(n_puzzle_cells) & ITEM(n_puzzles_broke) & ITEM(n_puzzle_cells_broke) &
        ITEM(n_locks) & ITEM(n_locked_chips) & ITEM(n_freezes);
    archive& ITEM(time) & ITEM(time_left) & ITEM(time_max);
    archive& ITEM(n_locks_broke) & ITEM(n_locked_chips_broke) & ITEM(n_freezes_broke) & ITEM(resources);
    archive& ITEM(bonus_res_type) & ITEM(bonus_res_amount) & ITEM(n_lives_gain) & ITEM(n_lives_loss) &
        ITEM(was_time_alert);
    archive& ITEM(n_extra_time_used) & ITEM(max_match_length) & ITEM(max_match_score) & ITEM(n_matches) &
        ITEM(max_fall_len) & ITEM(bonus_gains) & ITEM(bonus_uses);
}

template <class Archive>
void serialize(Archive& archive, SavedLevelState& record, unsigned)
{
    archive& ITEM(game_field) & ITEM(level_statistics) & ITEM(play_timer);
}

// The items are there only while the player record has a level of the
// slot in play (read before the scene on load).
template <class Archive>
void serialize(Archive& archive, LevelSlotRecord& record, unsigned version)
{
    refuse_newer(version, record_version);
    if (!user_record->IsLevelPlaying(record.mode, record.difficulty))
        return;
    SavedLevelState state;
    if (!Archive::is_loading::value && record.slot != nullptr)
        record.slot->SaveLevel(state);
    else if (!Archive::is_loading::value && record.kept)
        state = *record.kept;
    serialize(archive, state, version);
    if (Archive::is_loading::value && record.slot != nullptr)
        record.slot->LoadLevel(std::move(state));
    else if (Archive::is_loading::value)
        record.kept = std::move(state);
}

template <class Archive>
void serialize(Archive& archive, GameSceneRecord& record, unsigned version)
{
    refuse_newer(version, record_version);
    for (std::size_t i = 0; i < std::size(scene_slots); ++i) {
        const SlotItem& item = scene_slots[i];
        LevelSlotRecord slot{record.scene != nullptr ? record.scene->GetSavedSlot(item.mode, item.difficulty)
                                                     : nullptr,
                             item.mode, item.difficulty, record.kept.slots[i]};
        archive& make_nvp(item.name, slot);
    }
    if (record.scene != nullptr) {
        archive& make_nvp("hints_to_show", record.scene->GetHintsToShow());
    } else {
        std::optional<std::vector<int>>& kept = record.kept.scene_hints;
        if (!kept)
            kept.emplace();
        archive& make_nvp("hints_to_show", *kept);
    }
    if (Archive::is_loading::value && record.scene != nullptr)
        record.scene->OnSavedStateLoaded();
}

template <class Archive>
void serialize(Archive& archive, TrophyRoomRecord& record, unsigned version)
{
    refuse_newer(version, record_version);
    SavedTrophyRoomState state;
    if (!Archive::is_loading::value && record.room != nullptr)
        record.room->SaveRoom(state);
    else if (!Archive::is_loading::value && record.kept)
        state = *record.kept;
    archive& make_nvp("_trophies_state", state.trophies_state) & make_nvp("_status", state.status) &
        make_nvp("_sent_logins", state.sent_logins) & make_nvp("_glare_submit_button", state.glare_submit_button);
    if (Archive::is_loading::value && record.room != nullptr)
        record.room->LoadRoom(std::move(state));
    else if (Archive::is_loading::value)
        record.kept = std::move(state);
}

template <class Archive>
void serialize(Archive& archive, ChipDescEx& record, unsigned)
{
    archive& make_nvp("credit_amount", record.credit.amount) & ITEM(adv_is_avail) & ITEM(adv_urgency) &
        ITEM(adv_use_count) & ITEM(bt_avail_at_level) & ITEM(bt_use_count);
}

// The depot's records, then those kept beyond them.
template <class Archive>
void save_items(Archive& archive, const char* count_name, const char* name, const std::vector<ChipDescEx>* list,
                const std::vector<ChipDescEx>& kept)
{
    std::uint64_t count = (list != nullptr ? list->size() : 0) + kept.size();
    archive << make_nvp(count_name, count);
    if (list != nullptr)
        for (const ChipDescEx& chip : *list)
            archive << make_nvp(name, chip);
    for (const ChipDescEx& chip : kept)
        archive << make_nvp(name, chip);
}

template <class Archive>
void save(Archive& archive, const ChipsRecord& record, unsigned)
{
    CChipsDepot* depot = record.depot;
    save_items(archive, "chip_count", "chip_item", depot != nullptr ? &depot->GetBallsToRestore() : nullptr,
               record.kept.chips);
    save_items(archive, "bonus_count", "bonus_item", depot != nullptr ? &depot->GetBonusBallsToRestore() : nullptr,
               record.kept.bonus_chips);
    std::int64_t last = depot != nullptr ? depot->GetLastUsedBonus() : -1;
    archive << make_nvp("_last_used_bonus", last);
}

// Reads `count` stored items into the depot's list: items beyond the list
// (kinds the content does not have) are kept, kinds added since keep their
// state.
template <class Archive>
void load_items(Archive& archive, const char* name, std::vector<ChipDescEx>* list, std::uint64_t count,
                std::vector<ChipDescEx>& kept)
{
    const std::size_t known = list != nullptr ? list->size() : 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i < known) {
            archive >> make_nvp(name, (*list)[static_cast<std::size_t>(i)]);
            continue;
        }
        kept.emplace_back();
        archive >> make_nvp(name, kept.back());
    }
}

template <class Archive>
void load(Archive& archive, ChipsRecord& record, unsigned version)
{
    refuse_newer(version, chips_version);
    CChipsDepot* depot = record.depot;
    std::vector<ChipDescEx>* balls = depot != nullptr ? &depot->GetBallsToRestore() : nullptr;
    std::vector<ChipDescEx>* bonus_balls = depot != nullptr ? &depot->GetBonusBallsToRestore() : nullptr;
    std::uint64_t chip_count = balls != nullptr ? balls->size() : 0;
    std::uint64_t bonus_count = bonus_balls != nullptr ? bonus_balls->size() : 0;
    if (version > chips_version_without_count)
        archive >> make_nvp("chip_count", chip_count);
    load_items(archive, "chip_item", balls, chip_count, record.kept.chips);
    if (version > chips_version_without_count)
        archive >> make_nvp("bonus_count", bonus_count);
    load_items(archive, "bonus_item", bonus_balls, bonus_count, record.kept.bonus_chips);
    std::int64_t last = -1;
    archive >> make_nvp("_last_used_bonus", last);
    if (depot != nullptr)
        depot->SetLastUsedBonus(last);
}

template <class Archive>
void serialize(Archive& archive, ChipsRecord& record, unsigned version)
{
    split_free(archive, record, version);
}

template <class Archive>
void serialize(Archive& archive, CUser& record, unsigned version)
{
    refuse_newer(version, record_version);
    archive& ITEM(_uuid) & ITEM(_was_intro_shown) & ITEM(_was_menu_trophy_button_shown) &
        ITEM(_was_menu_tourney_button_shown) & ITEM(_was_menu_blitz_button_shown);
    archive& ITEM(_adv_is_enabled) & ITEM(_adv_is_started) & ITEM(_adv_is_finished) & ITEM(_adv_is_completed) &
        ITEM(_adv_was_finished) & ITEM(_adv_was_completed);
    archive& ITEM(_adv_playing_level_state) & ITEM(_adv_level) & ARRAY(_adv_resources) &
        ARRAY(_adv_resource_avails) & ARRAY(_adv_prize_resources) & ARRAY(_adv_level_bonus_resources);
    archive& ITEM(_adv_n_completed_levels) & ITEM(_adv_cur_scene) & ITEM(_adv_n_lives_delta);
    archive& ITEM(_trn_is_enabled) & ITEM(_trn_max_avail_level) & ITEM(_blz_is_enabled) & ITEM(_blz_difficulty);
    archive& make_nvp("blitz_easy", record._blz_records[1]) & make_nvp("blitz_normal", record._blz_records[2]) &
        make_nvp("blitz_hard", record._blz_records[3]);
    archive& ITEM(_ext_is_enabled) & ITEM(_ext_is_started) & ITEM(_ext_is_finished) & ITEM(_ext_is_completed) &
        ITEM(_ext_was_finished) & ITEM(_ext_was_completed);
    archive& ITEM(_ext_playing_level_state) & ITEM(_ext_level) & ARRAY(_ext_resources) &
        ARRAY(_ext_resource_avails) & ITEM(_ext_cur_scene) & ARRAY(_was_resource_avail_levels);
    archive& ITEM(_trophies) & ITEM(_trophies_send_login) & ITEM(_trophies_send_password);
    archive& ITEM(_city) & ITEM(_i_epoch) & ITEM(_best_city) & ITEM(_media_history) & ITEM(_media_level);
    archive& ITEM(_adv_start_epoch_level) & ITEM(_adv_start_epoch_finished_levels) &
        ITEM(_adv_start_epoch_lives_delta);
    archive& ARRAY(_adv_start_epoch_resources) & ARRAY(_adv_start_epoch_resource_avails) &
        ARRAY(_adv_start_epoch_prize_resources);
    archive& ITEM(_adv_start_epoch_city) & ITEM(_adv_start_epoch_chips) & ITEM(_adv_start_epoch_trophies) &
        ITEM(_adv_start_epoch_user_events) & ITEM(_adv_start_epoch_media_level);
    if (version >= 99)
        archive& ITEM(_was_adv_first_epoch_opened);
    else if (Archive::is_loading::value)
        record._was_adv_first_epoch_opened = true;
    if (Archive::is_loading::value) {
        if (record._uuid.is_nil())
            record._uuid = MakePlayerUuid();
        record._session_timer.restart();
    }
}

} // namespace boost::serialization

#undef ITEM
#undef ARRAY

namespace {

// The head of a stored state as far as the player record's uuid: the
// record's first item, in the record's place as the state's first item.
// Read on their own, both take their class information from the stream as
// the state and the record do.
struct StoredRecordHead {
    boost::uuids::uuid uuid{};

    template <class Archive>
    void serialize(Archive& archive, unsigned version)
    {
        refuse_newer(version, record_version);
        archive& make_nvp("_uuid", uuid);
    }
};

struct StoredStateHead {
    StoredRecordHead record;

    template <class Archive>
    void serialize(Archive& archive, unsigned version)
    {
        refuse_newer(version, record_version);
        archive& make_nvp("UserData", record);
    }
};

} // namespace

template <class Archive>
boost::uuids::uuid CSavedGame::ReadUuid(Archive& archive)
{
    StoredStateHead head;
    archive >> make_nvp("ProfileData", head);
    return head.record.uuid;
}

CSavedGame::CSavedGame() : _kept(std::make_unique<KeptRecords>()) {}

CSavedGame::~CSavedGame() = default;

void CSavedGame::ForgetKept()
{
    *_kept = KeptRecords();
}

template <class Archive>
void CSavedGame::serialize(Archive& archive, unsigned version)
{
    refuse_newer(version, record_version);
    // A load replaces what the profile loaded before had kept.
    if (Archive::is_loading::value)
        ForgetKept();
    archive& make_nvp("UserData", *user_record);
    ChipsRecord chips{chips_depot.get(), *_kept};
    archive& make_nvp("ChipsData", chips);
    UserEventsRecord events{user_event_depot.get(), *_kept};
    archive& make_nvp("UserEvents", events);
    TrophyRoomRecord room{_room, _kept->room};
    archive& make_nvp("TrophyRoom", room);
    if (Archive::is_loading::value && _load_step)
        _load_step();
    GameSceneRecord scene{_scene, *_kept};
    archive& make_nvp("GameScene", scene);
}

void CSavedGame::Loaded()
{
    // The city of a profile an earlier build saved brings what its
    // constructions bring now, and its chips credit what they credit now.
    if (user_record.exists())
        user_record->CatchUpCityBrings();
}

CSavedGame& GetSavedGame()
{
    static CSavedGame game;
    return game;
}

void InstallSavedGame(CUserProfiles& profiles)
{
    profiles.SetSerializer(GetSavedGame());
}
