// The search puzzle: small items scattered over the construction's picture,
// exactly two of them the same.  The player clicks the two identical ones;
// a right pair fades the items away and the next stage lays out a new set,
// a wrong pair plays a mismatch sound.  Solved after the last stage.
//
//     <SearchPuzzle>
//         <Sounds item_select="pick" layout_disappearing="whoosh" item_mismatch="wrong" .../>
//         <Emitters item_select="ring" item_select_offset="0, 0" item_appear="puff" item_appear_offset="0, 0"/>
//         <Settings item_appear_delay="0.5" item_appear_duration="0.3" item_matching_duration="0.4"
//                   item_disappear_duration="0.3"/>
//         <Layouts>
//             <Layout pos_deviation="6, 6" min_pair_x_diff="80" min_pair_y_diff="0" min_pair_distance="120">
//                 <Place pos="40, 60"/> ...
//             </Layout>
//         </Layouts>
//     </SearchPuzzle>
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include "core/timers.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

struct SearchItem {
    std::shared_ptr<velmo::CSprite> sprite;
    std::shared_ptr<velmo::AEmitter> emitter;
};

struct SearchLayout {
    std::vector<velmo::core::point2<float>> places;
    velmo::core::vector2f pos_deviation{0.0f, 0.0f};
    float min_pair_x_diff = 0.0f;
    float min_pair_y_diff = 0.0f;
    float min_pair_distance = 0.0f;
};

class CSearchPuzzleWidget : public APuzzleWidget {
public:
    enum SearchState : int {
        SEARCH_BUILT = 0,
        SEARCH_WAITING = 1,
        SEARCH_MATCHING = 2,
        SEARCH_NEXT_STAGE = 3,
        SEARCH_LAST_FADE = 4,
        SEARCH_ENDED = 5,
    };

    // Layouts with fewer places are refused when read.
    static constexpr std::size_t min_layout_places = 4;

    CSearchPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);
    ~CSearchPuzzleWidget() override;

    // For tests and hints: the items of the current stage, the pair first.
    const std::vector<SearchItem>& GetCurrentItems() const { return current_; }
    int GetSearchState() const { return search_state_; }
    std::int64_t GetStage() const { return stage_; }
    // The pairs still to find, the one on show included: 0 once the last
    // pair is found (or none can be laid out).
    std::int64_t GetRoundsLeft() const override;
    const std::set<std::size_t>& GetUsedPairItems() const { return used_pair_items_; }
    // Which description item each current item shows.
    const std::vector<std::size_t>& GetCurrentItemKinds() const { return current_kinds_; }

protected:
    void DoBuild(const PuzzleDesc& desc) override;
    bool IsBusy() const override { return search_state_ != SEARCH_WAITING; }
    void DoColorPictureAppear() override {}
    bool IsFinishing() const override { return false; }
    void DoSolve() override;

    void DoPressMainButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    // Lays out a stage; false when it has no pair to find.
    bool LayOutStage();
    bool PlaceItem(std::size_t item, const velmo::core::point2f& place, const velmo::core::vector2f& deviation);
    velmo::core::point2f Deviated(const velmo::core::point2f& place, const velmo::core::vector2f& deviation) const;
    void AddCurrent(std::size_t item, std::shared_ptr<velmo::CSprite> sprite);
    void Select(std::shared_ptr<velmo::AEmitter>& emitter, std::size_t item);
    void Judge();
    void StartDisappearing();
    void StartAppearing();
    // No pair can be laid out: the puzzle ends as if the last pair was found.
    void EndWithoutPair();
    static bool IsItemBusy(const SearchItem& item);

    std::int64_t stage_ = -1;
    int search_state_ = SEARCH_ENDED;
    std::uint64_t stage_count_ = 0;
    std::shared_ptr<velmo::CSprite> picture_;
    std::vector<SearchItem> current_;
    std::vector<std::size_t> current_kinds_;
    std::vector<SearchItem> disappearing_;
    std::set<std::size_t> used_pair_items_;
    std::int64_t first_selection_ = -1;
    std::int64_t second_selection_ = -1;
    std::shared_ptr<velmo::AEmitter> first_select_emitter_;
    std::shared_ptr<velmo::AEmitter> second_select_emitter_;
    velmo::core::elapse_timer<velmo::core::loop_time> appear_timer_;
    std::int64_t appear_ms_ = 0;
    velmo::core::elapse_timer<velmo::core::loop_time> match_timer_;
    std::int64_t match_ms_ = 0;
    std::vector<SearchLayout> layouts_;
    std::size_t layout_ = 0;
    std::string item_select_;
    velmo::core::vector2f item_select_offset_{0.0f, 0.0f};
    std::string item_appear_;
    velmo::core::vector2f item_appear_offset_{0.0f, 0.0f};
    float item_appear_delay_ = 0.0f;
    float item_appear_duration_ = 0.0f;
    float item_matching_duration_ = 0.0f;
    float item_disappear_duration_ = 0.0f;
    std::string layout_disappearing_;
    std::string item_mismatch_;
};
