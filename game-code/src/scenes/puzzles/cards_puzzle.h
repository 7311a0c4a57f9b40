// The memory game: a grid of cards lies face down over the construction's
// picture; the player turns two at a time, equal faces vanish with a
// particle effect, different ones turn back.  Solved when every card is gone.
//
//     <CardsPuzzle max_simultaneous_pairs="2">
//         <Sprites><UnderCard sprite="card_slot"/><BackCard sprite="card_back"/>
//                  <HoverCard sprite="card_hover"/></Sprites>
//         <CardsMatchEffect card_disappear_time="0.3" mismatch_show_time="1"/>
//     </CardsPuzzle>
//
// Two different cards stay face up for mismatch_show_time seconds (after
// the later of them has turned) so the player can read and remember them.
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CCardsPuzzleWidget : public APuzzleWidget {
public:
    enum CardState : int {
        CARD_FACE_DOWN = 0,
        CARD_TURNING_UP = 1,
        CARD_FACE_UP = 2,
        CARD_TURNING_DOWN = 3,
        CARD_VANISHING = 4,
        CARD_GONE = 5,
    };

    CCardsPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);

    // For tests and the owner's hints: the cards row by row.
    std::size_t GetCardCount() const { return cards_.size(); }
    int GetCardState(std::size_t index) const { return cards_[index].state; }
    std::size_t GetCardFace(std::size_t index) const { return cards_[index].face_index; }
    // The world position of a card's centre.
    velmo::core::point2f GetCardCentre(std::size_t index) const;
    const std::vector<std::size_t>& GetSelection() const { return selection_; }
    bool IsHoverShown() const { return hover_shown_; }

protected:
    void DoBuild(const PuzzleDesc& desc) override;
    bool IsBusy() const override;
    void DoColorPictureAppear() override {}
    bool IsFinishing() const override { return false; }
    void DoSolve() override;

    void DoPressMainButton() override;
    void DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f& delta) override;
    void DoLeaveMouse() override { hover_shown_ = false; }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    struct Card {
        int state = CARD_FACE_DOWN;
        std::shared_ptr<velmo::CSprite> under;
        std::shared_ptr<velmo::CSprite> back;
        std::shared_ptr<velmo::CSprite> face;
        std::size_t face_index = 0;
        // Seconds the card has lain face up since its last turn.
        float face_up_time = 0.0f;
        // A half turn started on a sprite without a playable animation ends
        // at the next update.
        bool back_instant = false;
        bool face_instant = false;
    };

    void Deal(std::size_t columns, std::size_t count);
    void Turn(Card& card);
    void UpdateCard(Card& card, float dt);
    // The card index under a world point, or -1.
    long CellAt(float x, float y) const;
    bool InCompletePair(std::size_t index) const;
    bool IsSolvedBySelection() const;
    void Vanish(Card& card);

    std::string under_card_;
    std::string back_card_;
    std::string hover_card_;
    std::shared_ptr<velmo::CSprite> background_;
    std::shared_ptr<velmo::CSprite> grid_;
    velmo::core::size2f card_size_;
    velmo::core::size2f step_;
    velmo::core::vector2f origin_{0.0f, 0.0f};
    std::shared_ptr<velmo::CSprite> hover_;
    float card_disappear_time_ = 0.1f;
    float mismatch_show_time_ = 1.0f;
    std::int64_t max_simultaneous_pairs_ = 2;
    std::vector<Card> cards_;
    std::vector<std::size_t> selection_;
    bool hover_shown_ = false;
    int columns_ = 0;
    int rows_ = 0;
};
