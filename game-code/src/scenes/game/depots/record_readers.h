// Readers of the small record shapes that recur in the game's settings: a
// type with an amount, a list of cell offsets with a power, a list of
// resources with amounts.  Missing attributes read as 0.
#pragma once

#include "objects/xml.h"

#include <string>
#include <vector>

struct TypeAmount {
    int type = 0;
    int amount = 0;
};

struct CellOffset {
    int dx = 0;
    int dy = 0;
    int power = 0;
};

// A resource of a price or a cost: the same shape.
using ResourceEntry = TypeAmount;

// The elements at a path of child names ("Score/Match/Line") below the node,
// in document order.  Unlike an XPath selection from an element, a path with
// a slash stays below the node: the three mode elements of the game settings
// hold tables of the same shape, and each mode reads only its own.  An
// invalid node gives nothing.
std::vector<velmo::CXmlNode> SelectPath(const velmo::CXmlNode& node, const std::string& path);

// "type" and "amount" of the node itself.
void ReadTypeAmount(const velmo::CXmlNode& node, TypeAmount& out);

// The "Cell" children ("dx", "dy", "power") replace the list; when the
// selection fails the list keeps what it held and the result is false.
bool ReadCellOffsets(const velmo::CXmlNode& node, std::vector<CellOffset>& out);

// The list is emptied, then filled from the "Resource" children ("type",
// "amount"); false, with the list empty, when the selection fails.
bool ReadResourceList(const velmo::CXmlNode& node, std::vector<ResourceEntry>& out);
