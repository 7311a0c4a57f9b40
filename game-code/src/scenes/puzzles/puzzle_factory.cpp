/*
 * Creates the puzzle widget for a description's type, each kind built from its own child element
 * of the owner node. An empty type counts as a move puzzle, and an unknown type gives an empty
 * pointer.
 */
#include "scenes/puzzles/cards_puzzle.h"
#include "scenes/puzzles/circles_puzzle.h"
#include "scenes/puzzles/jigsaw_puzzle.h"
#include "scenes/puzzles/move_puzzle.h"
#include "scenes/puzzles/puzzle_widget.h"
#include "scenes/puzzles/search_puzzle.h"

#include "objects/xml.h"

#include <new>

namespace {

// nothrow new makes a failed allocation give an empty widget pointer rather than throw from new.
template <class Kind>
std::shared_ptr<APuzzleWidget> Make(const velmo::CXmlNode& owner_node, const char* element, IPuzzleListener* listener)
{
    return std::shared_ptr<APuzzleWidget>(new (std::nothrow) Kind(owner_node.SelectNode(element), listener));
}

} // namespace

std::shared_ptr<APuzzleWidget> APuzzleWidget::Create(const std::string& type, const velmo::CXmlNode& owner_node,
                                                     IPuzzleListener* listener)
{
    if (type.empty() || type == "move")
        return Make<CMovePuzzleWidget>(owner_node, "MovePuzzle", listener);
    if (type == "cards")
        return Make<CCardsPuzzleWidget>(owner_node, "CardsPuzzle", listener);
    if (type == "jigsaw")
        return Make<CJigsawPuzzleWidget>(owner_node, "JigsawPuzzle", listener);
    if (type == "circles")
        return Make<CCirclesPuzzleWidget>(owner_node, "CirclesPuzzle", listener);
    if (type == "search")
        return Make<CSearchPuzzleWidget>(owner_node, "SearchPuzzle", listener);
    return {};
}
