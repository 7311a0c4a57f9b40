/*
 * Walks element paths and reads the small records the settings reuse. SelectPath goes one name at
 * a time, gathering every child that matches that name from every element found so far. The list
 * readers differ only in whether a failed selection keeps or empties the list.
 */
#include "scenes/game/depots/record_readers.h"

#include "utils/parsers.h"

std::vector<velmo::CXmlNode> SelectPath(const velmo::CXmlNode& node, const std::string& path)
{
    std::vector<std::string> steps;
    velmo::SplitString(steps, path, "/");
    // The node is the starting set. "Score/Match/Line" takes three passes, and each pass replaces
    // the set with all matching children of every element in it.
    std::vector<velmo::CXmlNode> current{node};
    for (const std::string& step : steps) {
        std::vector<velmo::CXmlNode> next;
        for (const velmo::CXmlNode& parent : current) {
            const velmo::CXmlNodeList children = parent.SelectNodes(step);
            // A selection that is not valid adds nothing, so a parent without the step's children
            // simply drops out of the next set.
            for (unsigned i = 0; children.IsValid() && i < children.GetCount(); ++i)
                next.push_back(children.GetNode(i));
        }
        // swap hands the gathered children to the next pass without copying them.
        current.swap(next);
    }
    return current;
}

void ReadTypeAmount(const velmo::CXmlNode& node, TypeAmount& out)
{
    out.type = node.GetInt("type", 0);
    out.amount = node.GetInt("amount", 0);
}

bool ReadCellOffsets(const velmo::CXmlNode& node, std::vector<CellOffset>& out)
{
    const velmo::CXmlNodeList cells = node.SelectNodes("Cell");
    // Returning before the clear leaves the caller's list as it was.
    if (!cells.IsValid())
        return false;
    // Cleared only after a valid selection, so the "Cell" children replace the old entries rather
    // than adding to them.
    out.clear();
    for (unsigned i = 0; i < cells.GetCount(); ++i) {
        const velmo::CXmlNode cell = cells.GetNode(i);
        out.push_back({cell.GetInt("dx", 0), cell.GetInt("dy", 0), cell.GetInt("power", 0)});
    }
    return true;
}

bool ReadResourceList(const velmo::CXmlNode& node, std::vector<ResourceEntry>& out)
{
    // Cleared before the selection, so even a failed read leaves the list empty.
    out.clear();
    const velmo::CXmlNodeList resources = node.SelectNodes("Resource");
    if (!resources.IsValid())
        return false;
    // Sized first, then each entry is filled in place, in document order.
    out.resize(resources.GetCount());
    for (unsigned i = 0; i < resources.GetCount(); ++i)
        ReadTypeAmount(resources.GetNode(i), out[i]);
    return true;
}
