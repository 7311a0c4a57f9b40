/*
 * Shared behaviour of every bonus kind, plus the free helpers the kinds use. ABonus gates each use
 * through CanApplyAt; Activate then runs the kind's Launch and marks the bonus active until
 * Finish. Chip tests and shape hits go through the bound IBonusDataSource. The bonus_field helpers
 * read cell geometry from the level depot and fall back to -1, 0 or a default point when there is
 * none, and bonus_services skip any absent engine service. The XML helpers put one shared empty
 * element in place of missing nodes, so getters return their defaults.
 */
#include "scenes/game/gamefield/bonuses/bonus.h"

#include "core/handles.h"
#include "objects/gfx_object.h"
#include "objects/xml.h"
#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/gamefield/flying_chips.h"
#include "systems/cursor.h"
#include "systems/media.h"

ABonus::ABonus(const velmo::CXmlNode& node, int type)
    : sound_(node.GetString("sound", "")), cursor_(node.GetString("cursor", "")),
      dest_offset_(node.GetVector2f("dest_offset", velmo::core::vector2f())), type_(type)
{
}

bool ABonus::CanApplyAt(std::int64_t cell)
{
    // A cell of -1 skips the active-cell test, so a kind whose CanTargetCell accepts -1 can be
    // used with no cell at all. Without a bound source nothing applies.
    return source_ != nullptr && (cell == -1 || source_->IsCellActive(static_cast<std::uint64_t>(cell))) &&
           CanTargetCell(cell);
}

bool ABonus::Activate(std::int64_t cell)
{
    // A bonus already active, or whose Launch refuses, changes nothing: no sound plays and active_
    // stays false.
    if (!CanApplyAt(cell) || active_ || !Launch(cell))
        return false;
    bonus_services::PlaySound(sound_);
    active_ = true;
    return true;
}

void ABonus::Finish()
{
    // Only kinds that set their own cursor put the default one back.
    if (!cursor_.empty())
        bonus_services::ResetCursor();
    active_ = false;
}

bool ABonus::IsFreeChip(std::int64_t cell) const
{
    // -1 is rejected before source_ is asked, which lets HitShape pass off-field shifts straight
    // through.
    return cell != -1 && source_->IsChipReady(static_cast<std::uint64_t>(cell)) &&
           !source_->IsCellFrozen(static_cast<std::uint64_t>(cell));
}

bool ABonus::IsFreePlainChip(std::int64_t cell) const
{
    return IsFreeChip(cell) && !source_->IsBombChip(static_cast<std::uint64_t>(cell));
}

void ABonus::HitShape(std::int64_t centre, const std::vector<CellOffset>& shape, bool skip_bombs)
{
    for (const CellOffset& entry : shape) {
        // Shift gives -1 when the offset leaves the field, so such entries fail the free-chip test
        // and are skipped.
        const std::int64_t cell = bonus_field::Shift(centre, entry.dx, entry.dy);
        if (skip_bombs ? IsFreePlainChip(cell) : IsFreeChip(cell))
            source_->DestroyChip(static_cast<std::uint64_t>(cell), static_cast<std::uint64_t>(entry.power));
    }
}

namespace bonus_field {

std::int64_t CellCount()
{
    const CLevelDepot* level = level_depot.get();
    return level != nullptr ? level->GetCellCount() : 0;
}

std::int64_t Shift(std::int64_t cell, int dx, int dy)
{
    const CLevelDepot* level = level_depot.get();
    int column = 0;
    int row = 0;
    // The shifted column and row go back through GetCellIndex: a cell at column 3, row 5 shifted
    // by (-1, 0) asks for column 2, row 5.
    if (level == nullptr || cell < 0 || !level->GetCellColRow(static_cast<std::uint64_t>(cell), column, row))
        return -1;
    return level->GetCellIndex(column + dx, row + dy);
}

velmo::core::point2f Center(std::int64_t cell)
{
    const CLevelDepot* level = level_depot.get();
    return level != nullptr && cell >= 0 ? level->GetCellCenter(static_cast<std::uint64_t>(cell))
                                         : velmo::core::point2f();
}

std::int64_t CellAt(const velmo::core::point2f& point)
{
    const CLevelDepot* level = level_depot.get();
    return level != nullptr ? level->GetCellAt(point.x, point.y) : -1;
}

std::vector<std::int64_t> ChipTypes()
{
    std::vector<std::int64_t> types;
    if (const CLevelDepot* level = level_depot.get())
        for (const ChipDesc& chip : level->GetChipTypes())
            types.push_back(chip.type);
    return types;
}

} // namespace bonus_field

namespace bonus_services {

void PlaySound(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(alias);
}

void RegisterSample(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(alias);
}

void ResetCursor()
{
    if (velmo::engine_cursor.is_available())
        velmo::engine_cursor->SetToDefault();
}

IExplosionContainer* Explosions()
{
    const CLevelDepot* level = level_depot.get();
    return level != nullptr ? level->GetExplosionTarget() : nullptr;
}

bool HasPlayingEffect(const velmo::AGfxObject& object)
{
    for (unsigned long slot = 0; slot < velmo::AGfxObject::effect_slots; ++slot)
        if (object.IsEffectPlaying(slot))
            return true;
    return false;
}

} // namespace bonus_services

namespace {

velmo::CXmlNode EmptyElement()
{
    // Parsed once, on first use, and shared by every later call.
    static const velmo::CXmlFile empty("<Empty/>", true);
    return empty.SelectNode("/*");
}

} // namespace

velmo::CXmlNode XmlOrEmpty(const velmo::CXmlNode& node)
{
    return node.IsValid() ? node : EmptyElement();
}

velmo::CXmlNode XmlChild(const velmo::CXmlNode& node, const char* name)
{
    return XmlOrEmpty(node.SelectNode(name));
}

velmo::CXmlNode XmlNone()
{
    // The empty root has no "None" child, so this selection yields an invalid node.
    return EmptyElement().SelectNode("None");
}

std::vector<CellOffset> ReadShape(const velmo::CXmlNode& node, const char* child)
{
    std::vector<CellOffset> shape;
    ReadCellOffsets(XmlChild(node, child), shape);
    return shape;
}

FlightTailDesc FlightTail(const FlightDesc& flight)
{
    FlightTailDesc tail;
    tail.transparency_start = flight.tail_transparency_start;
    tail.transparency_end = flight.tail_transparency_end;
    tail.scale_start = flight.tail_scale_start;
    tail.scale_end = flight.tail_scale_end;
    tail.duration = flight.tail_duration;
    tail.step_length = flight.tail_step_length;
    return tail;
}
