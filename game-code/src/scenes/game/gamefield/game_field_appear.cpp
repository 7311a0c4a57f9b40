// The board's opening and closing.  Plain: the tiles and chips grow row by
// row from the top (opening) or shrink row by row from the bottom
// (closing).  3D: a scroll carrying the board's picture fades in wound up,
// unrolls over the board while the chips grow behind the roll, and the
// scroll's last picture gives way to the real tiles; a closing fades the
// tiles into the scroll's picture, shrinks the chips while the scroll rolls
// up and fades the roll out.  The scroll's pictures are drawn into three
// render targets of the world's size: the tiles, the board's shape on
// parchment, and the scroll itself (with depth) for the fades.
#include "scenes/game/gamefield/game_field.h"

#include "core/handles.h"

#include "kernel/graphics.h"
#include "objects/emitter.h"
#include "objects/object3d.h"
#include "objects/sprite.h"
#include "scenes/game/gamefield/chip_effects.h"
#include "scenes/game/gamefield/chip_kinds.h"
#include "scenes/game/gamefield/field_object.h"
#include "scenes/game/gamefield/field_view.h"
#include "utils/parsers.h"

#include <ICameraSceneNode.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>

namespace {

// The frame sequencer of a 3D object steps in sixteenths of a mesh frame.
constexpr std::uint64_t kStepsPerMeshFrame = 16;

// What a cell of the scroll's paper shows: a border piece (the index of
// its FillTiles picture), the parchment, or nothing.
enum PaperCode : int {
    PAPER_LEFT = 0,
    PAPER_LEFT_TOP = 1,
    PAPER_TOP = 2,
    PAPER_RIGHT_TOP = 3,
    PAPER_RIGHT = 4,
    PAPER_OUTER = 5,
    PAPER_INNER = 6,
};

// The scroll's files can be read; `loads` tells it of one file.
template <class Loads>
bool ScrollMeshesLoad(const AppearDesc& desc, Loads& loads)
{
    if (desc.ani_file.empty() || desc.plane_file.empty())
        return false;
    for (const std::string* file : {&desc.ani_file, &desc.plane_file, &desc.bounding_box_file})
        if (!file->empty() && !loads(*file))
            return false;
    return true;
}

float Clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

// `value` brought into [0, size) by whole sizes.
float Wrap(float value, float size)
{
    const float rest = std::fmod(value, size);
    return rest < 0.0f ? rest + size : rest;
}

} // namespace

void CGameField::Create3d()
{
    if (!velmo::kernel_graphics.is_available() || !velmo::kernel_graphics3d.is_available() ||
        velmo::kernel_graphics3d->GetDevice() == nullptr)
        return;
    velmo::IGraphics& graphics = *velmo::kernel_graphics;
    const int width = graphics.GetWorldWidth();
    const int height = graphics.GetWorldHeight();
    _use_3d = true;
    for (int i = 0; i < 3; ++i) {
        _targets[i] = graphics.CreateTarget(width, height, i == 2, true);
        _use_3d = _use_3d && _targets[i];
    }
    if (!_use_3d) {
        Drop3d();
        return;
    }
    // Each file is read once (a damaged or missing one is logged once, by
    // the 3D object); the meshes stay in the 3D device's cache.
    std::map<std::string, bool> read;
    const auto loads = [&read](const std::string& file) {
        auto found = read.find(file);
        if (found == read.end())
            found = read.emplace(file, velmo::CGfxObject3d(file, "", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f).IsLoaded()).first;
        return found->second;
    };
    const GameFieldSettings& s = GetSettings();
    _scroll_meshes[0] = ScrollMeshesLoad(s.appear, loads);
    _scroll_meshes[1] = ScrollMeshesLoad(s.disappear, loads);
}

void CGameField::Drop3d()
{
    _use_3d = false;
    for (auto& target : _targets)
        target = {};
}

float CGameField::AppearDuration() const
{
    // The last row starts (rows - 2) row delays after the first (which
    // starts at once) and grows over the grow time.
    const int rows = _last_row - _first_row + 1;
    return std::max(0.0f, _row_delay * static_cast<float>(rows - 2)) + GetSettings().chips.ball_grow_time;
}

void CGameField::StartAppear(bool opening)
{
    const GameFieldSettings& s = GetSettings();
    const AppearDesc& desc = opening ? s.appear : s.disappear;
    SetHighlightCell(_mouse_over, -1);
    SetHighlightCell(_selection, -1);
    _hint.Hide();
    _model.Tiles().StopWave();
    FindRowSpans();
    _appear_opening = opening;
    _appear_elapsed = 0.0f;
    DropScroll();
    if (!Appear3d(desc, opening))
        Appear2d(desc, opening);
}

// Every cell's chip, lock and freeze (and with `with_tiles` its tile)
// grows from a quarter of its size, row after row from the top, or shrinks
// to a quarter, row after row from the bottom, and vanishes.
void CGameField::CollectAppearPictures(bool with_tiles, bool opening, float chips_delay)
{
    const CellGrid& grid = _model.GetGrid();
    const float grow = GetSettings().chips.ball_grow_time;
    _appear_pictures.clear();
    for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
        const std::size_t first = _appear_pictures.size();
        _view->CollectCellPictures(std::uint64_t(cell), with_tiles, _appear_pictures);
        const int row = grid.Row(cell);
        const int k = opening ? row - _first_row : _last_row - row;
        const float delay = _row_delay * static_cast<float>(k - 1) + chips_delay;
        for (std::size_t i = first; i < _appear_pictures.size(); ++i) {
            AFieldObject& picture = *_appear_pictures[i];
            picture.DetachAllEffects(true);
            picture.AttachEffect(std::make_shared<CScaleEffect>(delay, grow, opening ? -3.0f : 0.0f,
                                                                opening ? 0.0f : -3.0f, true, true));
            if (opening)
                picture.SetScale(-100.0f, -100.0f);
            else
                picture.AttachEffect(std::make_shared<CScaleEffect>(delay + grow, 0.01f, -3.0f, -100.0f, true, true));
        }
    }
}

namespace {

// The time between two rows: the rows spread over `spread` seconds less the
// grow time; a board of one row needs none.
float RowDelay(float spread, float correction, int first_row, int last_row)
{
    const int gaps = last_row - first_row;
    return gaps > 0 ? (spread - CGameField::GetSettings().chips.ball_grow_time + correction) / static_cast<float>(gaps)
                    : 0.0f;
}

} // namespace

void CGameField::Appear2d(const AppearDesc& desc, bool opening)
{
    _row_delay = RowDelay(plain_appear_time, desc.chips_time_correction, _first_row, _last_row);
    CollectAppearPictures(true, opening, 0.0f);
    PlaySound(desc.sound);
    _appear_state = APPEAR_CHIPS;
}

bool CGameField::Appear3d(const AppearDesc& desc, bool opening)
{
    int first_column = 0;
    int last_column = -1;
    if (!_use_3d || !_scroll_meshes[opening ? 0 : 1] || _last_row < _first_row ||
        !FindColumns(first_column, last_column))
        return false;
    const GameFieldSettings& s = GetSettings();
    const velmo::core::size2<int> size(static_cast<int>(static_cast<float>(last_column - first_column + 1) * s.cell_width),
                                      static_cast<int>(static_cast<float>(_last_row - _first_row + 1) * s.cell_height));
    // The scroll's texture coordinates cover the board's part of the targets.
    const velmo::core::dynamic_interface<velmo::ITexture> tiles = _targets[0]->GetTexture();
    _scroll = std::make_unique<velmo::CScroll3d>(desc.ani_file, desc.bounding_box_file, desc.plane_file, size,
                                                 tiles->GetImgSize());
    PlaceScroll();
    Setup3dScroll(desc);
    _scroll->SetTransparency(0.0f);
    velmo::FrameSequencer& sequencer = *_scroll->frame_sequencer;
    sequencer.SetMode(opening ? 0 : static_cast<int>(velmo::ani_backward));
    sequencer.Play();
    _skip_steps = static_cast<std::uint64_t>(std::max(desc.skip_ani_frames, 0)) * kStepsPerMeshFrame;
    _scroll_fade_time = desc.alpha_time;
    if (opening) {
        sequencer.SetPaused(true);
        sequencer.SetFrame(static_cast<unsigned long>(_skip_steps));
    }
    _scroll->Update(0.0f);
    Render3dToTarget();
    _row_delay = RowDelay(sequencer.GetLoopTime(), desc.chips_time_correction, _first_row, _last_row);
    CollectAppearPictures(false, opening, desc.chips_delay);
    if (opening) {
        PlaySound(desc.sound);
        _appear_state = APPEAR_SCROLL_FADE;
    } else {
        _appear_state = APPEAR_TILES_FADE;
        _fading = true;
        _fade = 1.0f;
        _fade_speed = -2.0f;
    }
    return true;
}

// The scroll's camera frames the world; the sheet is moved in its plane so
// that the sheet, which covers the board's size, lies over the board.
void CGameField::PlaceScroll()
{
    irr::scene::ICameraSceneNode* camera = _scroll->GetCamera();
    const irr::core::recti view = _scroll->GetViewRect();
    if (camera == nullptr || view.getHeight() <= 0)
        return;
    // World units per pixel in the sheet's plane (z = 0).
    const float distance = std::fabs(camera->getPosition().Z);
    const float units = 2.0f * distance * std::tan(velmo::kObject3dFieldOfView / 2.0f) / static_cast<float>(view.getHeight());
    const velmo::core::rect2f board = GetRect();
    const float dx = (board.left + board.right) / 2.0f - static_cast<float>(view.UpperLeftCorner.X + view.LowerRightCorner.X) / 2.0f;
    const float dy = (board.top + board.bottom) / 2.0f - static_cast<float>(view.UpperLeftCorner.Y + view.LowerRightCorner.Y) / 2.0f;
    _scroll->SetMeshPosition(irr::core::vector3df(dx * units, -dy * units, 0.0f));
}

void CGameField::Setup3dScroll(const AppearDesc& desc)
{
    int first_column = 0;
    int last_column = -1;
    if (!_scroll || !_targets[1] || !velmo::kernel_graphics.is_available() || !FindColumns(first_column, last_column))
        return;
    velmo::IGraphics& graphics = *velmo::kernel_graphics;
    // The board's bounding box at the targets' top left.
    const velmo::core::rect2f board = GetRect();
    for (int i = 0; i < 2; ++i) {
        graphics.BeginScene(_targets[i]);
        graphics.Clear(0, velmo::CLEAR_COLOR);
        graphics.SetWorldTransform(0.0f, 0.0f, -board.left, -board.top, 0.0f, 1.0f, 1.0f);
        if (i == 0)
            _view->RenderTiles();
        else
            RenderScrollPaper(desc, first_column, last_column);
        graphics.EndScene();
        _scroll->SetTexture(i, _targets[i]->GetTexture());
    }
}

// The board's shape on the scroll's paper: parchment under the board and
// the holes it encloses, border pieces along its left, top and right.
void CGameField::RenderScrollPaper(const AppearDesc& desc, int first_column, int last_column)
{
    const CellGrid& grid = _model.GetGrid();
    const CTilesField& tiles = _model.Tiles();
    const GameFieldSettings& s = GetSettings();
    const int width = grid.width;
    const int height = grid.height;
    std::vector<int> code(std::size_t(std::max(width * height, 0)), PAPER_INNER);
    const auto at = [&](int x, int y) -> int& { return code[std::size_t(y * width + x)]; };
    const auto board = [&](int x, int y) { return tiles.HasTile(std::uint64_t(grid.Index(x, y))); };
    // Spreads `from` to `to` through the cells coded `from`, from the seeds.
    const auto spread = [&](std::deque<std::pair<int, int>> cells, int from, int to) {
        while (!cells.empty()) {
            const auto [x, y] = cells.front();
            cells.pop_front();
            if (x < 0 || y < 0 || x >= width || y >= height || at(x, y) != from || (from == PAPER_INNER && board(x, y)))
                continue;
            at(x, y) = to;
            cells.insert(cells.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
    };
    // The cells off the board that reach the field's border are outside.
    std::deque<std::pair<int, int>> border;
    for (int x = 0; x < width; ++x)
        border.insert(border.end(), {{x, 0}, {x, height - 1}});
    for (int y = 0; y < height; ++y)
        border.insert(border.end(), {{0, y}, {width - 1, y}});
    spread(border, PAPER_INNER, PAPER_OUTER);
    // The left and right edges run from the first row down to the lowest
    // tile of their column; the first row is the top edge.
    std::deque<std::pair<int, int>> inside;
    for (const auto& [column, piece, step] : {std::tuple{first_column, PAPER_LEFT, 1}, std::tuple{last_column, PAPER_RIGHT, -1}}) {
        int lowest = _first_row;
        for (int row = _first_row; row <= _last_row; ++row)
            if (board(column, row))
                lowest = row;
        for (int row = _first_row; row <= lowest; ++row) {
            at(column, row) = piece;
            inside.push_back({column + step, row});
        }
    }
    for (int column = first_column; column <= last_column; ++column) {
        at(column, _first_row) = column == first_column ? PAPER_LEFT_TOP : column == last_column ? PAPER_RIGHT_TOP : PAPER_TOP;
        inside.push_back({column, _first_row + 1});
    }
    // What lies inside the edges is paper too.
    spread(inside, PAPER_OUTER, PAPER_INNER);

    std::unique_ptr<velmo::CSprite> parchment;
    if (desc.back && desc.back->GetImgWidth() > 0 && desc.back->GetImgHeight() > 0)
        parchment = std::make_unique<velmo::CSprite>(desc.back, velmo::core::rect2f(0.0f, 0.0f, s.cell_width, s.cell_height), 0.0f, 0.0f);
    std::vector<std::shared_ptr<CTileFieldObject>> pieces;
    for (const FillTileDesc& fill : s.fill_tiles) {
        pieces.push_back(fill.type != 0 ? std::make_shared<CTileFieldObject>(fill.type, 0.0f, 0.0f, fill.angle) : nullptr);
        if (pieces.back())
            pieces.back()->SetState(FIELD_OBJECT_STATE_DEFAULT);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = at(x, y);
            if (c == PAPER_OUTER)
                continue;
            const velmo::core::point2f centre = grid.Center(grid.Index(x, y));
            if (parchment) {
                // The parchment repeats over the paper, lined up with the
                // board's first column and last row.
                const float left = Wrap(static_cast<float>(x - first_column - 1) * s.cell_width,
                                        static_cast<float>(desc.back->GetImgWidth()));
                const float top = Wrap(-static_cast<float>(_last_row - y) * s.cell_height,
                                       static_cast<float>(desc.back->GetImgHeight()));
                parchment->SetTextureRect(velmo::core::rect2f(left, top, left + s.cell_width, top + s.cell_height));
                parchment->Move(centre.x - s.cell_width / 2.0f, centre.y - s.cell_height / 2.0f);
                parchment->Render();
            }
            if (c < PAPER_OUTER && pieces[std::size_t(c)]) {
                pieces[std::size_t(c)]->Move(centre.x, centre.y);
                pieces[std::size_t(c)]->Render();
            }
        }
}

void CGameField::Render3dToTarget()
{
    if (!_scroll || !_targets[2] || !velmo::kernel_graphics.is_available())
        return;
    velmo::IGraphics& graphics = *velmo::kernel_graphics;
    graphics.BeginScene(_targets[2]);
    graphics.Clear(0, velmo::CLEAR_COLOR | velmo::CLEAR_DEPTH);
    _scroll->Render();
    graphics.EndScene();
    if (!_scroll_picture) {
        const velmo::core::dynamic_interface<velmo::ITexture> texture = _targets[2]->GetTexture();
        _scroll_picture = std::make_unique<velmo::CSprite>(
            texture,
            velmo::core::rect2f(0.0f, 0.0f, static_cast<float>(texture->GetImgWidth()),
                                static_cast<float>(texture->GetImgHeight())),
            0.0f, 0.0f);
        // The scroll comes out of its target upside down.
        _scroll_picture->SetFlip(velmo::CSprite::flag_v_flip);
    }
}

void CGameField::DropScroll()
{
    _scroll.reset();
    _scroll_picture.reset();
}

bool CGameField::Restore()
{
    if (!_scroll || (GetOpenState() != OPENING && GetOpenState() != CLOSING))
        return true;
    const GameFieldSettings& s = GetSettings();
    Setup3dScroll(GetOpenState() == OPENING ? s.appear : s.disappear);
    if (_appear_state == APPEAR_SCROLL_FADE || _appear_state == APPEAR_TILES_FADE)
        Render3dToTarget();
    return true;
}

void CGameField::UpdateAppearPictures(float dt)
{
    for (const auto& picture : _appear_pictures)
        picture->Update(dt);
}

bool CGameField::UpdateAppear(float dt)
{
    if (_appear_state == APPEAR_NONE)
        return false;
    if (_appear_state == APPEAR_LEVEL_START) {
        // The tiles live on while the level-start burst plays: the glow on
        // the last puzzle cells sets in and its emitters run.
        _model.Tiles().Update(dt);
        _model.Chips().Update(dt);
        _view->Update(dt);
        _level_start_emitter->Update(dt);
        if (_level_start_emitter->IsAlive())
            return true;
        _level_start_emitter = nullptr;
        EndOpening();
        return false;
    }
    if (_scroll)
        return _appear_opening ? UpdateOpening3d(dt) : UpdateClosing3d(dt);
    _appear_elapsed += dt;
    _view->Update(dt);
    if (_appear_elapsed < AppearDuration())
        return true;
    if (!_appear_opening) {
        _appear_pictures.clear();
        _appear_state = APPEAR_NONE;
        FinishClosing();
        return true;
    }
    return FinishChips();
}

bool CGameField::UpdateOpening3d(float dt)
{
    velmo::FrameSequencer& sequencer = *_scroll->frame_sequencer;
    if (_appear_state == APPEAR_SCROLL_FADE) {
        _appear_elapsed += dt;
        if (_appear_elapsed < _scroll_fade_time)
            return true;
        sequencer.Play();
        sequencer.SetFrame(static_cast<unsigned long>(_skip_steps));
        _scroll->Update(0.0f);
        _appear_state = APPEAR_CHIPS;
        return true;
    }
    _scroll->Update(dt);
    UpdateAppearPictures(dt);
    if (sequencer.IsPlaying())
        return true;
    // The real tiles fade in over the scroll's last picture.
    Render3dToTarget();
    _scroll.reset();
    _fading = true;
    _fade = 0.0f;
    _fade_speed = 1.0f;
    return FinishChips();
}

bool CGameField::UpdateClosing3d(float dt)
{
    velmo::FrameSequencer& sequencer = *_scroll->frame_sequencer;
    switch (_appear_state) {
    case APPEAR_TILES_FADE:
        // The tiles fade out as they are: their pictures and the glow keep
        // running (the chips' pictures wait for their shrink).
        _model.Tiles().Update(dt);
        _view->UpdateTiles(dt);
        _model.Chips().Update(dt);
        if (_fade + _fade_speed * dt <= 0.0f) {
            PlaySound(GetSettings().disappear.sound);
            _appear_state = APPEAR_CHIPS;
        }
        return true;
    case APPEAR_CHIPS:
        _scroll->Update(dt);
        UpdateAppearPictures(dt);
        if (sequencer.IsPlaying() && sequencer.GetFrame() > _skip_steps)
            return true;
        sequencer.SetPaused(true);
        Render3dToTarget();
        _appear_elapsed = 0.0f;
        _appear_state = APPEAR_SCROLL_FADE;
        return true;
    default:
        _appear_elapsed += dt;
        if (_appear_elapsed < _scroll_fade_time)
            return true;
        DropScroll();
        _appear_pictures.clear();
        _appear_state = APPEAR_NONE;
        FinishClosing();
        return true;
    }
}

// The opening's chips have grown: the level-start emitter plays, or the
// opening ends.
bool CGameField::FinishChips()
{
    _appear_pictures.clear();
    if (!_level_start_emitter) {
        EndOpening();
        return false;
    }
    PlaySound(GetSettings().level_start_sound);
    _appear_state = APPEAR_LEVEL_START;
    return true;
}

void CGameField::UpdateFade(float dt)
{
    if (!_fading)
        return;
    if ((_fade_speed > 0.0f && _fade >= 1.0f) || (_fade_speed < 0.0f && _fade <= 0.0f)) {
        _fading = false;
        return;
    }
    _fade = Clamp01(_fade + _fade_speed * dt);
}

void CGameField::EndOpening()
{
    _appear_state = APPEAR_NONE;
    _appear_pictures.clear();
    _scroll.reset();
    _level_start_emitter = nullptr;
    FinishOpening();
    if (_stats.n_puzzles_broke == _stats.n_puzzles) {
        StopPlay(FIELD_STOP_PUZZLES_BROKEN);
        _bonuses.Reset();
        _settle_needed = true;
    } else {
        _bonuses.ResumeAll();
        EnableInput();
        if (!_level_ended && _stop_reason == FIELD_PLAYING)
            _model.Tiles().RestartWavePeriod();
    }
}

bool CGameField::DoOpening()
{
    StartAppear(true);
    ResetSelection(false);
    _level_ended = false;
    _full_time_guard = true;
    return true;
}

bool CGameField::DoClosing()
{
    StartAppear(false);
    ResetSelection(false);
    _bonuses.PauseAll();
    _explosions.Clear();
    return true;
}

// ---- drawing ----

// The wound-up scroll fading in or out, or the scroll and the chips.
void CGameField::RenderAppear()
{
    if (_appear_state == APPEAR_SCROLL_FADE) {
        if (!_scroll_picture)
            return;
        const float t = _appear_opening ? _appear_elapsed : _scroll_fade_time - _appear_elapsed;
        const float alpha = _scroll_fade_time > 0.0f ? Clamp01(t / _scroll_fade_time) : 1.0f;
        _scroll_picture->SetTransparency(1.0f - alpha);
        _scroll_picture->Render();
        return;
    }
    _scroll->Render();
    for (const auto& picture : _appear_pictures)
        if (picture->GetScale().width > -2.0f)
            picture->Render();
}

// The tiles, faded while the board fades in or out, over the scroll's
// picture that they fade from or into.
void CGameField::RenderTilesFaded()
{
    const bool faded = _fading && velmo::kernel_graphics.is_available();
    if (faded && _scroll_picture) {
        _scroll_picture->SetTransparency(0.0f);
        _scroll_picture->Render();
    }
    if (faded)
        velmo::kernel_graphics->SetAlphaFactor(_fade);
    _view->RenderTiles();
    // The last puzzle cells glow while the chips are on show.
    if (!_hide_mode)
        _model.Tiles().RenderGlow();
    if (faded)
        velmo::kernel_graphics->SetAlphaFactor(1.0f);
}
