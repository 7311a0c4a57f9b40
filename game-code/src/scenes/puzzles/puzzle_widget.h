// The common base of the mini-puzzles that win a construction's plan: the
// factory that makes a puzzle of a kind, the life from play to done with the
// calls to the owner's listener, the settings every kind shares (info page,
// sounds, solved effect), the colour picture that fades in over the solved
// puzzle, and the particle emitters the puzzle owns.
//
// A kind reads its layout from its element under the owner's node
// (`MovePuzzle`, `CardsPuzzle`, ...); the construction's own picture and
// pieces come from its description, handed to Init.
#pragma once

#include "scenes/puzzles/puzzle_desc.h"

#include "core/geometry.h"
#include "core/timers.h"
#include "gui/widget.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CSprite;
class CXmlNode;
struct SpriteDesc;
}

// What a puzzle tells its owner, once each per Init and in this order.
class IPuzzleListener {
public:
    virtual void OnPuzzleSolved() = 0;
    virtual void OnPuzzleFinishing() = 0;
    virtual void OnPuzzleDone() = 0;
    virtual ~IPuzzleListener() = default;
};

enum PuzzleState : int {
    PUZZLE_CONSTRUCTED = 0,
    PUZZLE_PLAYING = 1,
    PUZZLE_SOLVE_REQUESTED = 2, // waits until no piece moves
    PUZZLE_SOLUTION_SHOWN = 3,
    PUZZLE_SOLVED = 4,    // the kind's closing animation runs
    PUZZLE_FINISHING = 5, // the solved effect plays, the colour picture fades in
    PUZZLE_DONE = 6,
};

class APuzzleWidget : public velmo::AWidget {
public:
    // The puzzle of `type` ("move" or empty, "cards", "jigsaw", "circles",
    // "search") from its element under `owner_node`; empty for another type.
    static std::shared_ptr<APuzzleWidget> Create(const std::string& type, const velmo::CXmlNode& owner_node,
                                                 IPuzzleListener* listener);
    // Fills `out` from a `Puzzle` element; `default_parts` is the catalogue's
    // "def_puzzle_parts" text.  A description the game cannot play is
    // refused: one log line names the element and the fault, `out` gets the
    // defaults and the answer is false.
    static bool LoadDescription(PuzzleDesc& out, const velmo::CXmlNode& puzzle_node, const std::string& default_parts);

    ~APuzzleWidget() override;

    // Starts (or restarts) play; the owner attaches and opens the puzzle first.
    void Init(const PuzzleDesc& desc);
    // Shows the solution: at once, or once no piece moves any more.
    void Solve();
    bool IsAutoSolved() const { return auto_solved_; }
    // A started emitter at a world position, kept until the puzzle restarts;
    // an alias the particles service does not know adds nothing.
    void AddEmitter(const std::string& alias, float x, float y, float scale);
    virtual std::string GetInfoPage() const { return info_page_; }
    // The rounds still to play, the current one included, for a puzzle
    // played in rounds; -1 for one that is not.
    virtual std::int64_t GetRoundsLeft() const { return -1; }

    bool Update(float dt) override;
    void Render() override;

    int GetState() const { return state_; }
    const PuzzleDesc& GetDescription() const { return desc_; }

protected:
    APuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);

    virtual void DoBuild(const PuzzleDesc& desc) = 0;
    virtual bool IsBusy() const = 0;
    virtual void DoColorPictureAppear() = 0;
    virtual bool IsFinishing() const = 0;
    virtual void DoSolve() = 0;
    // Where the colour picture and the solved effect stand, from the widget's position.
    virtual velmo::core::vector2f GetPictureOffset() const { return {0.0f, 0.0f}; }

    // The player's move completed the puzzle.
    void OnSolved();
    // The kind's own closing animation has ended.
    void Finish();
    void PlaySelectSound();
    void PlayMoveSound();
    void PlayItemSolvedSound();

    const std::shared_ptr<velmo::CSprite>& GetColorPicture() const { return color_picture_; }
    void RenderColorPicture();
    const std::string& GetItemSelectSound() const { return item_select_; }
    const std::string& GetItemMoveSound() const { return item_move_; }
    const std::string& GetItemSolvedSound() const { return item_solved_; }
    const std::string& GetPuzzleSolvedSound() const { return puzzle_solved_; }
    float GetAppearDuration() const { return appear_duration_; }
    // Whether an emitter of the list is still alive.
    bool AnyEmitterAlive() const;

private:
    void ShowColorPicture();

    int state_ = PUZZLE_CONSTRUCTED;
    bool auto_solved_ = false;
    IPuzzleListener* listener_;
    velmo::core::elapse_timer<velmo::core::loop_time> appear_timer_;
    std::uint64_t appear_delay_ms_ = 0;
    std::shared_ptr<velmo::CSprite> color_picture_;
    std::list<std::shared_ptr<velmo::AEmitter>> emitters_;
    std::string color_picture_alias_;
    float appear_delay_ = 0.0f;
    float appear_duration_ = 0.0f;
    std::string over_picture_;
    velmo::core::vector2f over_picture_offset_{0.0f, 0.0f};
    std::string item_select_;
    std::string item_move_;
    std::string item_solved_;
    std::string puzzle_solved_;
    std::string info_page_;
    PuzzleDesc desc_;
};

// The sprite kind of `alias` from the sprite cache (an empty kind without one).
const velmo::SpriteDesc& PuzzleSpriteKind(const std::string& alias);
// A sprite of the kind `alias` at (x, y) at its natural size; `centred` puts
// its hot spot at the centre of that size.
std::shared_ptr<velmo::CSprite> MakePuzzleSprite(const std::string& alias, float x, float y, bool centred);
// The width and height of a kind's texture rectangle.
velmo::core::size2f PuzzleKindSize(const std::string& alias);
