/*
 * Builds the shop's catalogue from the "Epochs" XML root: the epochs in order with their
 * constructions, the constructions offered after the last epoch, and the resource names and
 * colours. Load fills the tables; if it fails the constructor clears them, so every query answers
 * from an empty catalogue. Queries about the "current" constructions read the player's epoch index
 * from user_record on each call and pick that epoch, or the final list past the last one; prices
 * and affordability compare the listed amounts with the player's values. A ProgressView copy of
 * the media and ids is built once and registered in progress_links for the depot's lifetime.
 */
#include "scenes/shop/epochs_depot.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/depots/record_readers.h"
#include "scenes/puzzles/puzzle_widget.h"
#include "user/user.h"
#include "utils/parsers.h"

#include <utility>

namespace {

// Every path below is read from the element it belongs to: an XPath "A/B"
// from an element would search the whole document, and every construction
// would read the first construction's puzzle and prices.
std::vector<ResourceAmount> ReadAmounts(const velmo::CXmlNode& parent, const char* tag)
{
    // Only the first element with the tag is read; without one the amount list is empty, which
    // FindAmount reads as 0 and Holds as affordable.
    std::vector<ResourceAmount> out;
    const std::vector<velmo::CXmlNode> holders = SelectPath(parent, tag);
    if (holders.empty())
        return out;
    std::vector<ResourceEntry> entries;
    ReadResourceList(holders.front(), entries);
    for (const ResourceEntry& entry : entries)
        out.push_back({entry.type, entry.amount});
    return out;
}

void ReadConstruction(const velmo::CXmlNode& node, const std::string& def_puzzle_parts, ConstructionDesc& out)
{
    out.id = node.GetString("id", "");
    out.background = node.GetInt("background", 0);
    out.music = node.GetString("music", "");
    const velmo::CXmlNode icon = node.SelectNode("Icon");
    out.icon_no_plan = icon.GetString("no_plan", "");
    // The has-plan and bought icons fall back to the no-plan icon when their attributes are
    // absent.
    out.icon_has_plan = icon.GetString("has_plan", out.icon_no_plan.c_str());
    out.icon_bought = icon.GetString("bought", out.icon_no_plan.c_str());
    out.ball_type = node.SelectNode("Ball").GetInt("type", 0);
    out.brings = node.SelectNode("Brings").GetString("string", "");
    const std::vector<velmo::CXmlNode> puzzles = SelectPath(node, "PlanAccess/Puzzle");
    // Without a PlanAccess/Puzzle element the construction keeps a default puzzle description.
    if (!puzzles.empty())
        APuzzleWidget::LoadDescription(out.puzzle, puzzles.front(), def_puzzle_parts);
    out.plan_price = ReadAmounts(node, "PlanAccess");
    out.price = ReadAmounts(node, "Price");
}

std::vector<ConstructionDesc> ReadConstructions(const velmo::CXmlNode& parent, const std::string& def_puzzle_parts)
{
    const std::vector<velmo::CXmlNode> nodes = SelectPath(parent, "Construction");
    // Sized first so each record is filled in place, in document order.
    std::vector<ConstructionDesc> out(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ReadConstruction(nodes[i], def_puzzle_parts, out[i]);
    return out;
}

} // namespace

CEpochsDepot::CEpochsDepot(const velmo::CXmlNode& root)
{
    // A failed Load may already have filled earlier epochs and resource strings, so they are
    // cleared here.
    if (!Load(root)) {
        _epochs.clear();
        _game_complete = EpochDesc();
        _total_construction_count = 0;
        _resource_strings.clear();
    }
    // Filled even for the empty catalogue, so progress always gets a view while the depot lives.
    _progress_view.Fill(*this);
    progress_links.epochs = &_progress_view;
}

CEpochsDepot::~CEpochsDepot()
{
    // Clears the link only if it still points at this view, leaving any other registration in
    // place.
    if (progress_links.epochs == &_progress_view)
        progress_links.epochs = nullptr;
}

bool CEpochsDepot::Load(const velmo::CXmlNode& root)
{
    _def_puzzle_parts = root.GetString("def_puzzle_parts", "");

    for (const velmo::CXmlNode& node : SelectPath(root, "ResourceStrings/ResourceString"))
        _resource_strings.push_back({node.GetString("alias", ""), SwapRedBlue(node.GetHex("color", 0))});

    // An epoch's background defaults to -1, unlike a construction's 0.
    const std::vector<velmo::CXmlNode> epochs = SelectPath(root, "Epoch");
    _epochs.resize(epochs.size());
    _total_construction_count = 0;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        EpochDesc& epoch = _epochs[i];
        epoch.title = epochs[i].GetString("title", "");
        epoch.background = epochs[i].GetInt("background", -1);
        epoch.music = epochs[i].GetString("music", "");
        epoch.constructions = ReadConstructions(epochs[i], _def_puzzle_parts);
        // One epoch with a count other than four stops the load, and later epochs are not read.
        if (epoch.constructions.size() != constructions_per_epoch) {
            if (velmo::kernel_log.is_available())
                velmo::kernel_log->Error("CEpochsDepot: %s epoch %zu \"%s\" has %zu constructions instead of %zu; "
                                         "the catalogue is empty.",
                                         root.GetFileName().c_str(), i + 1, epoch.title.c_str(),
                                         epoch.constructions.size(), constructions_per_epoch);
            return false;
        }
        _total_construction_count += epoch.constructions.size();
    }

    const std::vector<velmo::CXmlNode> complete = SelectPath(root, "GameComplete");
    if (!complete.empty())
        _game_complete.constructions = ReadConstructions(complete.front(), _def_puzzle_parts);
    // The total counts the final constructions with the epochs' ones.
    _total_construction_count += _game_complete.constructions.size();
    return true;
}

const ConstructionDesc& CEpochsDepot::FindConstruction(const std::string& id) const
{
    // A single static record, so callers can keep the reference; its ball_type 0 is what an
    // unknown id yields.
    static const ConstructionDesc none;
    if (id.empty())
        return none;
    for (const EpochDesc& epoch : _epochs)
        for (const ConstructionDesc& construction : epoch.constructions)
            if (construction.id == id)
                return construction;
    for (const ConstructionDesc& construction : _game_complete.constructions)
        if (construction.id == id)
            return construction;
    return none;
}

void CEpochsDepot::GetBallResourceInfo(const std::string& id, std::string& sprite, std::string& text,
                                       unsigned& color) const
{
    // An unknown id reads the empty record's type 0.
    const int type = FindConstruction(id).ball_type;
    const ChipDescEx* chip = chips_depot.exists() ? chips_depot->FindChip(type) : nullptr;
    if (chip == nullptr)
        return;
    // Sprite is cleared only once a chip is found; text and colour are written in every later
    // branch.
    sprite.clear();
    if (field_balls_depot.exists()) {
        const FieldObjectStateDesc& state = field_balls_depot->GetStateDesc(static_cast<std::uint64_t>(type), 0);
        if (!state.sprites.empty())
            sprite = state.sprites.front();
    }
    const auto words = [](const std::string& alias) {
        return velmo::rm_locale_cache.is_available() ? velmo::rm_locale_cache->GetStringDesc(alias).text : std::string();
    };
    // The resource the chip credits; a chip that credits none (or a bonus)
    // names no resource: naming another would tell the player a falsehood.
    const std::int64_t credit = chips_depot->GetResCredit(type).type;
    // The credit is 1-based: type 2 uses _resource_strings[1], while 0, a negative type or one
    // past the list counts as crediting nothing.
    const bool credits = credit >= 1 && static_cast<std::uint64_t>(credit) <= _resource_strings.size();
    color = credits ? _resource_strings[static_cast<std::size_t>(credit - 1)].color : 0;
    const std::string& brings = FindConstruction(id).brings;
    // A Brings alias wins over the credited resource's name, but the colour still comes from the
    // credit.
    if (!brings.empty())
        text = words(brings);
    else
        text = credits ? words(_resource_strings[static_cast<std::size_t>(credit - 1)].alias) : std::string();
}

const std::vector<ConstructionDesc>& CEpochsDepot::CurrentConstructions() const
{
    // Read on every call, so a change of the player's epoch shows at once; an index at or past the
    // epoch count selects the final constructions.
    const std::uint64_t epoch = user_record->_i_epoch;
    return epoch < _epochs.size() ? _epochs[epoch].constructions : _game_complete.constructions;
}

int CEpochsDepot::FindAmount(const std::vector<ResourceAmount>& list, std::int64_t type)
{
    // The first entry of the type wins; an unlisted type costs 0.
    for (const ResourceAmount& entry : list)
        if (entry.type == type)
            return entry.amount;
    return 0;
}

bool CEpochsDepot::Holds(const std::vector<ResourceAmount>& list)
{
    // Every listed amount must be held; an empty list is always held.
    for (const ResourceAmount& entry : list)
        if (user_record->GetValue(static_cast<int>(entry.type)) < entry.amount)
            return false;
    return true;
}

int CEpochsDepot::GetConstructionPrice(std::size_t index, std::int64_t type) const
{
    if (user_record->AreEpochsComplete())
        return 0;
    return FindAmount(GetCurrentConstruction(index).price, type);
}

int CEpochsDepot::GetPlanPrice(std::size_t index, std::int64_t type) const
{
    if (user_record->AreEpochsComplete())
        return 0;
    return FindAmount(GetCurrentConstruction(index).plan_price, type);
}

bool CEpochsDepot::CanAffordConstruction(std::size_t index) const
{
    return Holds(GetCurrentConstruction(index).price);
}

bool CEpochsDepot::CanAffordPlan(std::size_t index) const
{
    // After the last epoch every plan counts as reachable without reading its thresholds.
    return user_record->AreEpochsComplete() || Holds(GetCurrentConstruction(index).plan_price);
}

bool CEpochsDepot::HasAffordableConstruction() const
{
    if (user_record->AreEpochsComplete())
        return false;
    const std::vector<ConstructionDesc>& constructions = CurrentConstructions();
    for (std::size_t i = 0; i < constructions.size(); ++i)
        if (CanAffordConstruction(i) && !user_record->IsConstructionBought(constructions[i].id))
            return true;
    return false;
}

bool CEpochsDepot::BuyCurrentConstruction(std::size_t index) const
{
    CUser& user = *user_record;
    if (index >= GetCurrentConstructionCount())
        return false;
    const std::string& id = GetCurrentConstructionId(index);
    const bool final = user.AreEpochsComplete();
    // After the last epoch only a built construction is refused; plan and price are not checked.
    if (user.IsConstructionBought(id) || (!final && (!user.HasConstructionPlan(id) || !CanAffordConstruction(index))))
        return false;
    // The price is read before the purchase, which may end the epochs.
    std::vector<int> price;
    for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
        price.push_back(GetConstructionPrice(index, r));
    user.BuyConstruction(id);
    for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
        user.AddValue(r, -price[static_cast<std::size_t>(r - GV_RESOURCE_1)]);
    return true;
}

std::size_t CEpochsDepot::GetCurrentConstructionCount() const
{
    return CurrentConstructions().size();
}

const ConstructionDesc& CEpochsDepot::GetCurrentConstruction(std::size_t index) const
{
    // at() throws std::out_of_range for an index past the current list.
    return CurrentConstructions().at(index);
}

const std::string& CEpochsDepot::GetCurrentConstructionId(std::size_t index) const
{
    return GetCurrentConstruction(index).id;
}

void CEpochsDepot::ProgressView::Fill(const CEpochsDepot& depot)
{
    for (const EpochDesc& epoch : depot._epochs)
        _epochs.push_back({epoch.background, epoch.music});
    // Epochs before the final constructions: the first record of an id wins.
    const auto add = [this](const ConstructionDesc& construction) {
        if (!construction.id.empty())
            _constructions.emplace(construction.id,
                                   ConstructionMediaDesc{construction.background, construction.music,
                                                         construction.ball_type});
    };
    for (const EpochDesc& epoch : depot._epochs)
        for (const ConstructionDesc& construction : epoch.constructions)
            add(construction);
    for (const ConstructionDesc& construction : depot._game_complete.constructions) {
        add(construction);
        // Every final construction's id is listed in order, including an empty one.
        _final_constructions.push_back(construction.id);
    }
}

const EpochMediaDesc& CEpochsDepot::ProgressView::GetEpoch(std::uint64_t index) const
{
    static const EpochMediaDesc none;
    // An index past the epochs gives a shared default record.
    return index < _epochs.size() ? _epochs[index] : none;
}

const ConstructionMediaDesc& CEpochsDepot::ProgressView::FindConstruction(const std::string& id) const
{
    static const ConstructionMediaDesc none;
    const auto it = _constructions.find(id);
    return it != _constructions.end() ? it->second : none;
}

void CreateEpochsDepot(const std::string& file_name)
{
    const velmo::CXmlFile file(file_name, false);
    // The depot reads the file's "Epochs" node; an absent node leads to the empty catalogue.
    epochs_depot.Create(file.SelectNode("Epochs"));
}

void DestroyEpochsDepot()
{
    epochs_depot.Destroy();
}
