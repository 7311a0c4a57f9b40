/*
 * Keeps one set of pictures (tile, chip, lock, freeze) per model cell in a vector indexed by cell
 * number, and brings each set in line with the model through Sync, which Rebuild, Update and the
 * event handlers all call. Sync makes a new picture only when the model's type differs from the
 * picture's, so effects attached to a picture live across frames; state and position are copied
 * every time. The model's events arrive through IFieldEvents: some drop a picture first so that
 * Sync makes a fresh one, others play a state's sound and explosion through the container given at
 * construction. Rendering draws the layers in separate passes over all cells, so every lock and
 * freeze sits above every chip.
 */
#include "scenes/game/gamefield/field_view.h"

#include "core/handles.h"

#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/gamefield/board_model.h"
#include "scenes/game/gamefield/chip_effects.h"
#include "scenes/game/gamefield/field_object.h"
#include "controls/transparency_effect.h"
#include "systems/media.h"

CFieldView::CFieldView(CBoardModel& model, IExplosionContainer& explosions) : _model(model), _explosions(explosions) {}

CFieldView::~CFieldView() = default;

void CFieldView::Rebuild()
{
    // assign throws away every old picture, so the Sync calls below build each one anew; the count
    // comes from the chips field, and the tiles field is read with the same cell numbers.
    _cells.assign(static_cast<std::size_t>(_model.Chips().GetCellCount()), CellPictures{});
    for (std::uint64_t cell = 0; cell < _cells.size(); ++cell)
        Sync(cell);
}

std::shared_ptr<AFieldObject> CFieldView::GetChipPicture(std::uint64_t cell) const
{
    // A cell past the end gives null rather than failing.
    return cell < _cells.size() ? _cells[cell].chip : nullptr;
}

// Makes the cell's pictures match the model: a picture is made when the
// model has something there and the picture is missing or of another type.
void CFieldView::Sync(std::uint64_t cell)
{
    if (cell >= _cells.size())
        return;
    CellPictures& p = _cells[cell];
    const ChipsFieldCell* c = _model.Chips().GetCell(cell);
    const TilesFieldCell* t = _model.Tiles().GetCell(cell);
    // Without a chips-field cell nothing changes, not even the tile picture.
    if (c == nullptr)
        return;
    const velmo::core::point2f centre = c->centre;
    // The tile shows only while its current layer index is inside the layer list; once
    // current_layer reaches the list's size the picture is dropped.
    if (t != nullptr && t->current_layer < t->_tiles.size()) {
        const TileLayer& layer = t->_tiles[t->current_layer];
        // Keeping the same object while the type holds keeps the effects attached to it; a new
        // type starts a clean picture.
        if (!p.tile || p.tile->GetType() != layer.type)
            p.tile = std::make_shared<CTileFieldObject>(layer.type, centre.x, centre.y, layer.angle);
        // A negative layer state leaves the picture's state as it was.
        if (layer.state >= 0)
            p.tile->SetState(layer.state);
        // Tiles and freezes sit at the cell centre, while the chip and its lock follow the chip's
        // own position, which may differ from the centre.
        p.tile->Move(centre.x, centre.y);
    } else {
        p.tile = nullptr;
    }
    if (c->chip) {
        const std::int64_t type = c->chip->GetType();
        if (!p.chip || p.chip->GetType() != type)
            p.chip = std::make_shared<CChipFieldObject>(type, c->chip->position.x, c->chip->position.y, 0.0f);
        p.chip->SetState(c->chip->state);
        p.chip->Move(c->chip->position.x, c->chip->position.y);
        // The lock level is also the lock picture's type, so a lock going from level 2 to level 1
        // gets a new picture.
        const std::int64_t lock = static_cast<std::int64_t>(c->chip->lock_level);
        if (lock > 0) {
            if (!p.lock || p.lock->GetType() != lock)
                p.lock = std::make_shared<CLockFieldObject>(lock, c->chip->position.x, c->chip->position.y, 0.0f);
            p.lock->SetState(FIELD_OBJECT_STATE_DEFAULT);
            p.lock->Move(c->chip->position.x, c->chip->position.y);
        } else {
            p.lock = nullptr;
        }
    } else {
        // With no chip there is no lock either.
        p.chip = nullptr;
        p.lock = nullptr;
    }
    // A negative freeze picture means the cell has no freeze.
    if (c->freeze_picture >= 0) {
        if (!p.freeze || p.freeze->GetType() != c->freeze_picture)
            p.freeze = std::make_shared<CFreezeFieldObject>(c->freeze_picture, centre.x, centre.y, 0.0f);
        p.freeze->SetState(FIELD_OBJECT_STATE_DEFAULT);
        p.freeze->Move(centre.x, centre.y);
    } else {
        p.freeze = nullptr;
    }
}

void CFieldView::Update(float dt)
{
    // A model with another cell count (another level loaded) is rebuilt first, so the loop below
    // never indexes past the model.
    if (_cells.size() != _model.Chips().GetCellCount())
        Rebuild();
    for (std::uint64_t cell = 0; cell < _cells.size(); ++cell) {
        Sync(cell);
        CellPictures& p = _cells[cell];
        // Each existing picture of the cell advances, in tile, chip, lock, freeze order.
        for (const auto& object : {p.tile, p.chip, p.lock, p.freeze})
            if (object)
                object->Update(dt);
    }
}

void CFieldView::UpdateTiles(float dt)
{
    // Unlike Update, no Sync runs here: only the tile pictures advance, and chips, locks and
    // freezes stay as they are.
    if (_cells.size() != _model.Chips().GetCellCount())
        Rebuild();
    for (CellPictures& p : _cells)
        if (p.tile)
            p.tile->Update(dt);
}

void CFieldView::RenderTiles()
{
    for (CellPictures& p : _cells)
        if (p.tile)
            p.tile->Render();
}

void CFieldView::RenderChips()
{
    // Three passes rather than one per cell, so a lock or freeze is never covered by a neighbour's
    // chip drawn later.
    for (CellPictures& p : _cells)
        if (p.chip)
            p.chip->Render();
    for (CellPictures& p : _cells)
        if (p.lock)
            p.lock->Render();
    for (CellPictures& p : _cells)
        if (p.freeze)
            p.freeze->Render();
}

void CFieldView::CollectCellPictures(std::uint64_t cell, bool tile, std::vector<std::shared_ptr<AFieldObject>>& out)
{
    if (cell >= _cells.size())
        return;
    const CellPictures& p = _cells[cell];
    // With `tile` false the tile slot becomes null and is skipped like any missing picture.
    for (const auto& object : {tile ? p.tile : nullptr, p.chip, p.lock, p.freeze})
        if (object)
            out.push_back(object);
}

void CFieldView::PlayStateEffect(std::uint64_t cell, const AFieldObject& object, std::int64_t type, int state)
{
    // The description comes from the given type and state, which need not be the picture's own:
    // the broken handlers pass the type that was broken.
    const FieldObjectStateDesc& desc = object.GetStateDesc(type, state);
    if (!desc.sound.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(desc.sound);
    // The explosion is queued at the cell with scale 0; the container decides what an empty alias
    // does.
    _explosions.AddCellExplosion(cell, desc.explosion, 0.0f);
}

void CFieldView::OnChipCreated(std::uint64_t cell)
{
    // Dropping the old chip picture makes Sync build a new one even for the same type, so the new
    // chip starts without the old one's effects.
    if (cell < _cells.size())
        _cells[cell].chip = nullptr;
    Sync(cell);
}

void CFieldView::OnChipState(std::uint64_t cell, int state, bool with_effect)
{
    // Sync runs first, so the effect is read from the picture that already shows the new state.
    Sync(cell);
    if (with_effect && cell < _cells.size() && _cells[cell].chip)
        PlayStateEffect(cell, *_cells[cell].chip, _cells[cell].chip->GetType(), state);
}

void CFieldView::OnCellEffect(std::uint64_t cell, CellEffect effect, float duration, float delay)
{
    Sync(cell);
    if (cell >= _cells.size())
        return;
    CellPictures& p = _cells[cell];
    // The chip-only variants touch just the chip picture; the others also reach its lock and
    // freeze.
    const bool chip_only = effect == CellEffect::fade_in_chip || effect == CellEffect::shrink_chip;
    std::vector<std::shared_ptr<AFieldObject>> targets;
    if (p.chip)
        targets.push_back(p.chip);
    if (!chip_only) {
        for (const auto& object : {p.lock, p.freeze})
            if (object)
                targets.push_back(object);
        // Only fade_in reaches the tile; shrink and bounce leave it alone.
        if (effect == CellEffect::fade_in && p.tile)
            targets.push_back(p.tile);
    }
    for (const auto& object : targets) {
        switch (effect) {
        case CellEffect::fade_in:
        case CellEffect::fade_in_chip:
            object->AttachEffect(CTransparencyEffect::OneShot(duration, 1.0f, 0.0f));
            break;
        case CellEffect::shrink:
        case CellEffect::shrink_chip:
            object->AttachEffect(std::make_shared<CScaleEffect>(delay, duration, 0.0f, -3.0f, true, true));
            break;
        case CellEffect::bounce: {
            // The model gives the row delay already counted.
            auto bounce = std::make_shared<CBounceEffect>(std::int64_t(cell), 0);
            bounce->start_delay = delay;
            object->AttachEffect(bounce);
            break;
        }
        }
    }
}

void CFieldView::OnChipDropped(std::uint64_t cell)
{
    if (cell < _cells.size()) {
        // Only forgets the pictures, with no Sync: the next Sync builds whatever the model then
        // holds, and the dropped objects live on only where something else still holds them.
        _cells[cell].chip = nullptr;
        _cells[cell].lock = nullptr;
    }
}

void CFieldView::OnFreezeBroken(std::uint64_t cell, std::int64_t broken_type, bool with_effect)
{
    // The effect is played before Sync, while the freeze picture still exists; after Sync it may
    // be gone or of another type.
    if (with_effect && cell < _cells.size() && _cells[cell].freeze)
        PlayStateEffect(cell, *_cells[cell].freeze, broken_type, FIELD_OBJECT_STATE_EXPLOSION);
    Sync(cell);
}

void CFieldView::OnLockBroken(std::uint64_t cell, std::int64_t broken_type, bool with_effect)
{
    if (with_effect && cell < _cells.size() && _cells[cell].lock)
        PlayStateEffect(cell, *_cells[cell].lock, broken_type, FIELD_OBJECT_STATE_EXPLOSION);
    Sync(cell);
}

void CFieldView::OnFirstFill(std::uint64_t cell)
{
    // No with_effect flag here: a freeze picture always plays the explosion state, read for type
    // 0.
    if (cell < _cells.size() && _cells[cell].freeze)
        PlayStateEffect(cell, *_cells[cell].freeze, 0, FIELD_OBJECT_STATE_EXPLOSION);
    Sync(cell);
}

void CFieldView::OnTileState(std::uint64_t cell, int state, bool with_effect)
{
    // As with freezes, the effect is read from the tile picture before Sync can replace it.
    if (with_effect && cell < _cells.size() && _cells[cell].tile)
        PlayStateEffect(cell, *_cells[cell].tile, _cells[cell].tile->GetType(), state);
    Sync(cell);
}
