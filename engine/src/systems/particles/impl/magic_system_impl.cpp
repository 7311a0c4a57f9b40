/*
 * Loads a particles resource script that names particle data files, turns each emitter in those
 * files into a prototype, packs every file's images into shared atlas textures as premultiplied
 * colour, and binds emitter instances to copies of the prototypes by name. ReadScript must come
 * before LoadFiles. LoadFiles may be called in portions, and only the call that processes the last
 * file builds the atlases and the name index and binds waiting instances. An instance keeps its
 * settings while unbound and replays them on Bind. Update steps its effect, and Render turns each
 * layer into one batch of quads under the system's single render state. Unload unbinds owned
 * instances and drops files, images, prototypes and atlases.
 */
#include "systems/particles/impl/magic_system_impl.h"

#include "libbitmapio/BitmapIO.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/data.h"
#include "kernel/file_system.h"
#include "kernel/graphics_resources.h"
#include "kernel/log.h"
#include "resources/xml_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo::engine_impl {

namespace {

// Our layer's name in the log lines.
#define PARTICLES_PREFIX "Particles (velmo): "

// Writes nothing when no log service is available, so it can be called during start or shutdown.
template <class... Args>
void LogError(const char* format, Args... args)
{
    if (kernel_log.is_available())
        kernel_log->Error(format, args...);
}

// One decoded picture: width x height pixels, bytes red, green, blue, alpha.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Fails on empty input, a failed decode or an empty picture. Rows are copied one by one because
// the decoder's stride can be wider than width * 4 bytes, while out.rgba is packed tight.
bool Decode(const void* data, std::size_t size, Pixels& out)
{
    CBitmapIO decoder;
    if (size == 0 || !decoder.LoadFromMemory(data, static_cast<long>(size), 255) || decoder.IsEmpty())
        return false;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * out.width * 4],
                    decoder.GetPixels() + static_cast<std::size_t>(y) * decoder.GetStride(),
                    static_cast<std::size_t>(out.width) * 4);
    return true;
}

} // namespace

// ---------------------------------------------------------------- instances

CMagicEmitterImpl::CMagicEmitterImpl(CMagicSystem* system, std::unique_ptr<CParticleEffect> effect,
                                     std::size_t image_base, bool owned, const std::string& name)
    : system_(system), effect_(std::move(effect)), image_base_(image_base), owned_(owned)
{
    // The modes are copied from the effect so the instance still holds them if it is later
    // unbound. state_ starts at 0 (stopped), matching the Stop below.
    if (effect_) {
        position_mode_ = effect_->GetPositionMode() ? 1 : 0;
        direction_mode_ = effect_->GetDirectionMode() ? 1 : 0;
        loop_mode_ = effect_->IsLooped() ? 1 : 0;
        // Waits for Play, which starts it over (warm-up included).
        effect_->Stop();
    } else {
        // With no effect, the name is kept so BindWaiting can find a prototype for it after a
        // later load.
        name_ = name;
    }
}

CMagicEmitterImpl::~CMagicEmitterImpl() = default;

// Replays every setting the instance holds onto a fresh effect, since setters called while unbound
// only stored them. effect must be non-null, because it is used without a check. The fixed-step
// remainder is reset so time from the old effect is not carried over.
void CMagicEmitterImpl::Bind(std::unique_ptr<CParticleEffect> effect, std::size_t image_base)
{
    effect_ = std::move(effect);
    image_base_ = image_base;
    name_.clear();
    effect_->SetPositionMode(position_mode_ != 0);
    effect_->SetPosition(position_.x, position_.y);
    effect_->SetLoop(loop_mode_ != 0);
    effect_->SetDirectionMode(direction_mode_ != 0);
    effect_->SetDirection(direction_);
    effect_->SetScale(scale_);
    effect_->SetRandomMode(random_mode_);
    remainder_ = 0.0f;
    effect_->Restart();
    // A state given while unbound takes effect now.
    if (state_ == 0)
        effect_->Stop();
}

void CMagicEmitterImpl::Unbind()
{
    // Saves the name, position and loop mode from the effect before dropping it, so GetName still
    // answers and a later Bind restores them.
    if (!effect_)
        return;
    name_ = effect_->GetName();
    position_ = {effect_->GetX(), effect_->GetY()};
    loop_mode_ = effect_->IsLooped() ? 1 : 0;
    effect_.reset();
}

const std::string& CMagicEmitterImpl::GetName()
{
    return effect_ ? effect_->GetName() : name_;
}

// Clears the fixed-step backlog too; an effect with a first interval jumps there instead of
// starting over.
void CMagicEmitterImpl::Rewind()
{
    remainder_ = 0.0f;
    if (!effect_)
        return;
    if (effect_->HasFirstInterval())
        effect_->ToFirstInterval();
    else
        effect_->Restart();
}

// The states are 0 stopped, 1 playing (Play) and 2 finishing (Finish). Setting the current state
// again does nothing, and a stopped emitter accepts only 1, so Finish on a stopped emitter is
// ignored. state_ changes even when unbound, and Bind applies a 0 later.
void CMagicEmitterImpl::ChangeState(int state)
{
    if (state == state_ || (state_ == 0 && state != 1))
        return;
    if (effect_) {
        if (state == 2) {
            effect_->SetInterrupt(true);
        } else {
            effect_->SetInterrupt(false);
            // Going to 1 rewinds only when the effect is outside an interval, so resuming from
            // finishing mid-interval continues rather than starting over.
            if (state == 0)
                effect_->Stop();
            else if (!effect_->InInterval())
                Rewind();
        }
    }
    state_ = state;
}

void CMagicEmitterImpl::Play(bool restart)
{
    // Rewinds here only for a running emitter; from stopped, ChangeState(1) already rewinds when
    // outside an interval. Play(false) on a playing emitter changes nothing.
    if (restart && state_ != 0)
        Rewind();
    ChangeState(1);
}

void CMagicEmitterImpl::SetLoop(bool loop)
{
    // Stored so Bind and Unbind can keep it across reloads.
    loop_mode_ = loop ? 1 : 0;
    if (effect_)
        effect_->SetLoop(loop);
}

void CMagicEmitterImpl::SetPosition(const core::point2<float>& position, int mode)
{
    position_ = position;
    // Mode 1 turns the effect's position mode on and any other value turns it off. The mode is
    // passed on only when it changes, but the position always is.
    if (mode != position_mode_) {
        position_mode_ = mode;
        if (effect_)
            effect_->SetPositionMode(mode == 1);
    }
    if (effect_)
        effect_->SetPosition(position.x, position.y);
}

void CMagicEmitterImpl::SetDirection(int mode, float direction)
{
    direction_ = direction;
    // Same rule as SetPosition: only mode 1 turns direction mode on.
    if (mode != direction_mode_) {
        direction_mode_ = mode;
        if (effect_)
            effect_->SetDirectionMode(mode == 1);
    }
    if (effect_)
        effect_->SetDirection(direction);
}

void CMagicEmitterImpl::SetScale(float scale)
{
    scale_ = scale;
    if (effect_)
        effect_->SetScale(scale);
}

void CMagicEmitterImpl::SetRandomMode(bool on)
{
    random_mode_ = on;
    if (effect_)
        effect_->SetRandomMode(on);
}

void CMagicEmitterImpl::Update(double seconds)
{
    if (state_ == 0 || !effect_)
        return;
    // Seconds become milliseconds. An interpolated effect gets the whole elapsed time.
    float t = static_cast<float>(seconds * 1000.0);
    if (!effect_->IsInterpolated()) {
        // Fixed steps: at most one step per frame.
        remainder_ += t;
        // The remainder is not capped, so a long frame leaves a backlog that is used one step per
        // later frame. Example: with a 33 ms step and 20 ms frames, the first call gets 20 < 33
        // and no step; the second has 40, so it steps 33 and keeps 7.
        if (remainder_ >= effect_->GetStep()) {
            t = effect_->GetStep();
            remainder_ -= t;
        } else {
            t = 0.0f;
        }
    }
    // When the effect reports that it has ended, the emitter goes to stopped, so IsAlive turns
    // false.
    if (t > 0.0f && !effect_->Update(t))
        ChangeState(0);
}

void CMagicEmitterImpl::Render()
{
    if (state_ == 0 || !effect_ || !kernel_graphics.is_available())
        return;
    // SetAlpha stores a transparency, so 0 means fully opaque. keep is the share of alpha that is
    // left, e.g. 0.25 gives 0.75.
    const float keep = transparency_ != 0.0f ? 1.0f - transparency_ : 1.0f;
    const float scale = effect_->GetScale();
    const float faded = kernel_graphics->GetAlphaFactor();
    QuadArray& quads = system_->Quads();
    const auto& layers = effect_->Layers();
    // Layers are walked from the last index to the first.
    for (std::size_t n = layers.size(); n-- > 0;) {
        const CParticleEffect::LayerState& layer = layers[n];
        const particles::Layer& d = *layer.desc;
        // Layer images are numbered inside their file, and image_base_ shifts them to the global
        // numbering of images_. A layer is skipped when it has no particles, its image is out of
        // range or its image was left out of every atlas (atlas -1).
        const CMagicSystem::Placement* place = system_->PlacementOf(image_base_ + d.image);
        if (layer.particles.empty() || place == nullptr || place->atlas < 0)
            continue;
        const bool intense = (d.flags & particles::LAYER_INTENSE) != 0;
        // The system's one quad buffer is resized and refilled for each layer before that layer's
        // RenderQuads call.
        quads.vertices.resize(layer.particles.size() * 4);
        Vertex* v = quads.vertices.data();
        for (const Particle& p : layer.particles) {
            // Size, colour and alpha run from birth to the middle of life and
            // from there to death.
            const float t = p.age / p.life;
            const int from = t < 0.5f ? 0 : 1;
            const float f = t < 0.5f ? t * 2.0f : (t - 0.5f) * 2.0f;
            const float half = 0.5f * scale * (d.size[from] + (d.size[from + 1] - d.size[from]) * f);
            float alpha = d.alpha[from] + (d.alpha[from + 1] - d.alpha[from]) * f;
            alpha = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
            // Alpha is clamped to 0..1 and rounded to 0..255.
            std::uint32_t a = static_cast<std::uint32_t>(alpha + 0.5f);
            if (transparency_ != 0.0f)
                a = static_cast<std::uint32_t>(std::lround(std::clamp(a * keep, 0.0f, 255.0f)));
            // Premultiplied by the alpha the graphics will draw with (theirs
            // scales the vertex alpha only); an intense layer's alpha is 0,
            // so what is below shows through whole: its colour is added.
            const float cover = static_cast<float>(a) * faded / 255.0f;
            const std::uint32_t c0 = d.color[from], c1 = d.color[from + 1];
            std::uint32_t color = intense ? 0u : a << 24;
            // Each channel is interpolated and scaled by cover. Byte 2 of the layer colour is
            // written to byte 0 of the vertex colour, and byte 0 to byte 2, while byte 1 stays, so
            // the outer two bytes swap places.
            for (int shift = 0; shift < 24; shift += 8) {
                const float x0 = static_cast<float>((c0 >> (16 - shift)) & 0xFF);
                const float x1 = static_cast<float>((c1 >> (16 - shift)) & 0xFF);
                color |= static_cast<std::uint32_t>((x0 + (x1 - x0) * f) * cover + 0.5f) << shift;
            }
            // The angle is in degrees. With angle 0 the corners are (-half,-half), (half,-half),
            // (half,half), (-half,half), an upright square around the particle.
            float cx = half, sx = 0.0f;
            if (p.angle != 0.0f) {
                const float r = p.angle * (3.14159265358979f / 180.0f);
                cx = half * std::cos(r);
                sx = half * std::sin(r);
            }
            // Corners top left, top right, bottom right, bottom left.
            const float ox[4] = {-cx + sx, cx + sx, cx - sx, -cx - sx};
            const float oy[4] = {-sx - cx, sx - cx, sx + cx, -sx + cx};
            const float us[4] = {place->u0, place->u1, place->u1, place->u0};
            const float vs[4] = {place->v0, place->v0, place->v1, place->v1};
            for (int k = 0; k < 4; ++k) {
                v[k].x = p.x + ox[k];
                v[k].y = p.y + oy[k];
                v[k].z = 0.5f;
                v[k].color = color;
                v[k].u = us[k];
                v[k].v = vs[k];
            }
            v += 4;
        }
        quads.count = layer.particles.size();
        quads.tex = system_->AtlasTexture(place->atlas);
        quads.state = system_->ParticleState();
        kernel_graphics->RenderQuads(quads);
    }
}

// ---------------------------------------------------------------- the system

CMagicSystem::CMagicSystem(const Ini& ini)
    : ini_(ini), atlas_width_(ini.atlas_width), atlas_height_(ini.atlas_height)
{
    if (kernel_log.is_available())
        kernel_log->Debug("Magic particles system creating...");
    // Without graphics, state_ stays RS_DEFAULT and Render draws nothing anyway.
    if (kernel_graphics.is_available()) {
        velmo::RenderState premultiplied;
        // Intense layers are drawn with alpha 0: no alpha test may drop them.
        premultiplied.alpha_test_enable = false;
        // Source times one plus destination times one minus source alpha is the premultiplied
        // blend the atlases and vertex colours are built for.
        premultiplied.src_blend = BLEND_ONE;
        premultiplied.dest_blend = BLEND_INVSRCALPHA;
        state_ = kernel_graphics->AddRenderState(premultiplied);
    }
}

CMagicSystem::~CMagicSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Magic particles system destroying...");
    // Unbinds owned instances before the files their effects point into are released.
    Unload();
}

core::static_interface<IMagic> CMagicSystem::GetMagicSystem()
{
    return core::interface_of<IMagic>(Instance());
}

core::static_interface<IMagicProvider> CreateMagicSystem(const IMagicProvider::Ini& ini)
{
    // Installed as the singleton before the script is loaded, so the instance already exists while
    // loading runs. An empty script name loads nothing.
    auto* instance = new CMagicSystem(ini);
    CMagicSystem::Reset(instance);
    if (!ini.script.empty())
        instance->Load(ini.script.c_str());
    return core::interface_of<IMagicProvider>(instance);
}

void CMagicSystem::Load(const char* script)
{
    // Loads every file of the script in one call.
    LoadFiles(ReadScript(script));
}

unsigned CMagicSystem::ReadScript(const char* script)
{
    // Resets any half-finished portioned load before reading a new script.
    loading_.clear();
    processed_ = 0;
    std::string path = script != nullptr ? script : "";
    const std::string given = path;
    core::normalize_path(path);
    // Without the XML cache, or when the script cannot be read, this returns 0 and leaves the
    // pending list empty.
    script_ = rm_xml_cache.is_available() ? rm_xml_cache->GetXml(path.c_str()) : core::dynamic_interface<CXmlFile>();
    if (!script_) {
        LogError(PARTICLES_PREFIX "can't open resource script %s", given.c_str());
        return 0;
    }
    const CXmlNode magic = script_->SelectNode("/ResourceScript/Particles/Magic");
    const std::string signature = magic.IsValid() ? magic.GetString("signature", "") : std::string();
    // Only the first character of the signature is kept; an empty or missing one gives 0.
    signature_ = signature.empty() ? 0 : signature[0];
    // The atlas size falls back to the one from Ini when the script or its attribute does not give
    // one.
    const core::size2i size = magic.IsValid()
                                  ? magic.GetSize2i("atlas_size", core::size2i(ini_.atlas_width, ini_.atlas_height))
                                  : core::size2i(ini_.atlas_width, ini_.atlas_height);
    atlas_width_ = size.width;
    atlas_height_ = size.height;
    texture_folder_ = magic.IsValid() ? magic.GetString("texture_folder", "") : std::string();
    if (!magic.IsValid())
        return 0;
    const CXmlNodeList data = magic.SelectNodes("Data");
    for (unsigned i = 0; data.IsValid() && i < data.GetCount(); ++i)
        loading_.push_back(data.GetNode(i).GetString("file", ""));
    return static_cast<unsigned>(loading_.size());
}

// Processes the pending files from processed_ up to, but not including, index upto, clamped to the
// count. Example: with 5 files, LoadFiles(2) opens files 0 and 1, then LoadFiles(5) opens 2 to 4
// and finishes. An upto at or below processed_ opens nothing. With no files pending it returns at
// once, so atlases are not rebuilt.
void CMagicSystem::LoadFiles(unsigned upto)
{
    const unsigned count = static_cast<unsigned>(loading_.size());
    if (processed_ >= count)
        return;
    const unsigned end = std::min(upto, count);
    for (unsigned i = processed_; i < end; ++i) {
        const std::string& name = loading_[i];
        if (!name.empty() && !OpenFile(name))
            LogError(PARTICLES_PREFIX "can't open file %s", name.c_str());
    }
    processed_ = std::max(processed_, end);
    if (processed_ < count)
        return;

    // The atlases are rebuilt over every image loaded so far, including files from earlier loads
    // that Unload has not dropped.
    BuildAtlases();
    // The loaded files' data stays with the prototypes that point into it.
    index_.clear();
    for (std::size_t i = 0; i < prototypes_.size(); ++i)
        index_.emplace(prototypes_[i]->GetName(), i);
    loading_.clear();
    processed_ = 0;
    BindWaiting();
    // At log level 5 and above, reports atlas memory counted at 4 bytes per pixel.
    if (kernel_log.is_available() && kernel_log->GetLevel() >= 5) {
        unsigned long bytes = 0;
        for (const auto& texture : atlases_)
            if (texture)
                bytes += static_cast<unsigned long>(texture->GetWidth()) * texture->GetHeight() * 4;
        kernel_log->Info(PARTICLES_PREFIX "total atlases %u, size %dK", static_cast<unsigned>(atlases_.size()),
                         static_cast<int>(bytes / 1024));
    }
}

bool CMagicSystem::OpenFile(const std::string& name)
{
    core::dynamic_interface<IReadData> stream =
        kernel_file_system.is_available() ? kernel_file_system->ReadFile(name.c_str())
                                          : core::dynamic_interface<IReadData>();
    // Returns false only when the file cannot be read. A damaged file logs its own line and
    // returns true, so the caller does not log it twice.
    if (!stream)
        return false;
    auto file = std::make_shared<particles::File>();
    std::string why;
    const void* data = stream->GetData();
    if (data == nullptr || !particles::ReadFile(data, stream->GetSize(), *file, why)) {
        // One line for a damaged file: the caller adds none.
        LogError(PARTICLES_PREFIX "file %s not loaded.", name.c_str());
        return true;
    }
    // Example: if a first file added 3 images, this file's base is 3 and its image 1 becomes
    // global image 4.
    const std::size_t image_base = images_.size();
    for (const particles::Image& image : file->images)
        images_.push_back(&image);
    std::shared_ptr<const particles::File> shared = file;
    files_.push_back(shared);
    // Folders are walked depth first from the root, emitters before the
    // subfolders of each folder.
    std::vector<std::uint32_t> pending{particles::no_folder};
    while (!pending.empty()) {
        const std::uint32_t folder = pending.back();
        pending.pop_back();
        for (const particles::Emitter& e : shared->emitters) {
            if (e.folder != folder)
                continue;
            auto effect = std::make_unique<CParticleEffect>(
                std::shared_ptr<const particles::Emitter>(shared, &e));
            // For loop_mode, 0 keeps each emitter's own loop, 1 forces looping and any other value
            // turns it off. position_mode == 1 turns on both position and direction mode.
            // interpolation 0 keeps the emitter's own setting.
            effect->SetLoop(ini_.loop_mode == 0 ? effect->IsLooped() : ini_.loop_mode == 1);
            effect->SetPositionMode(ini_.position_mode == 1);
            effect->SetDirectionMode(ini_.position_mode == 1);
            if (ini_.interpolation != 0)
                effect->SetInterpolated(ini_.interpolation == 1);
            prototypes_.push_back(
                std::make_unique<CMagicEmitterImpl>(this, std::move(effect), image_base, false, std::string()));
        }
        // Subfolders are pushed from the highest index down, so the stack pops them in index
        // order.
        for (std::uint32_t f = static_cast<std::uint32_t>(shared->folders.size()); f-- > 0;)
            if (shared->folders[f].parent == folder)
                pending.push_back(f);
    }
    return true;
}

void CMagicSystem::BuildAtlases()
{
    if (kernel_log.is_available())
        kernel_log->Debug(PARTICLES_PREFIX "create atlases...");
    // Every placement starts at atlas -1, so an image that is skipped below is never drawn.
    atlases_.clear();
    placements_.assign(images_.size(), Placement());
    // With no valid atlas size, no atlases are made and Render skips every layer.
    if (atlas_width_ <= 0 || atlas_height_ <= 0)
        return;
    // Shelves: items left to right in rows; a new atlas when a row does not fit.
    struct Spot {
        int atlas, left, top;
    };
    std::vector<Spot> spots(images_.size(), Spot{-1, 0, 0});
    int atlas_count = 0, x = 0, y = 0, row = 0;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const particles::Image& image = *images_[i];
        if (image.width > atlas_width_ || image.height > atlas_height_) {
            LogError(PARTICLES_PREFIX "image %s (%dx%d) is larger than the atlas, skipped.", image.name.c_str(),
                     image.width, image.height);
            continue;
        }
        // Starts a new row when the image does not fit to the right. Example: in a 256-wide atlas,
        // images 100 wide at x 0 and 100 fill 200; the next 100-wide image moves to x = 0, y = the
        // tallest height of the row.
        if (atlas_count == 0 || x + image.width > atlas_width_) {
            x = 0;
            y += row;
            row = 0;
        }
        // Opens a new atlas when the row does not fit below, and the first image opens atlas 0.
        // Images are never reordered.
        if (atlas_count == 0 || y + image.height > atlas_height_) {
            ++atlas_count;
            x = y = row = 0;
        }
        spots[i] = Spot{atlas_count - 1, x, y};
        x += image.width;
        row = std::max(row, static_cast<int>(image.height));
    }
    if (!kernel_graphics.is_available())
        return;
    for (int a = 0; a < atlas_count; ++a)
        atlases_.push_back(kernel_graphics->CreateTexture(atlas_width_, atlas_height_));
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const Spot& spot = spots[i];
        if (spot.atlas < 0 || !atlases_[spot.atlas])
            continue;
        const ITexture& texture = *atlases_[spot.atlas];
        const float w = static_cast<float>(texture.GetWidth());
        const float h = static_cast<float>(texture.GetHeight());
        Placement& place = placements_[i];
        place.atlas = spot.atlas;
        // Texture coordinates come from the texture's reported size and cover the image's full
        // rectangle.
        place.u0 = spot.left / w;
        place.v0 = spot.top / h;
        place.u1 = (spot.left + images_[i]->width) / w;
        place.v1 = (spot.top + images_[i]->height) / h;
        DrawItem(*images_[i], place, spot.left, spot.top);
    }
}

void CMagicSystem::DrawItem(const particles::Image& image, const Placement& place, int left, int top)
{
    Pixels pixels;
    // There are three pixel sources: raw RGBA stored in the file, encoded data stored in the file,
    // or a file read from texture_folder_. Any failure returns before the atlas is touched.
    if (!image.data.empty() && image.encoding == particles::IMAGE_RAW) {
        pixels.width = image.width;
        pixels.height = image.height;
        pixels.rgba = image.data;
    } else if (!image.data.empty()) {
        if (!Decode(image.data.data(), image.data.size(), pixels))
            return;
    } else {
        if (image.file.empty() || !kernel_file_system.is_available())
            return;
        const core::dynamic_interface<IReadData> stream =
            kernel_file_system->ReadFile((texture_folder_ + image.file).c_str());
        if (!stream || stream->GetSize() == 0 || !Decode(stream->GetData(), stream->GetSize(), pixels))
            return;
    }
    ITexture& texture = *atlases_[place.atlas];
    std::uint32_t* out = texture.Lock(false, left, top, image.width, image.height);
    if (out == nullptr) {
        LogError(PARTICLES_PREFIX "can't lock the atlas for image %s, skipped.", image.name.c_str());
        return;
    }
    // Target rows are stepped by the texture width in pixels.
    const std::size_t pitch = texture.GetWidth();
    // Nearest neighbour from the picture to the item's size (the same size
    // copies straight).
    std::vector<int> columns(image.width);
    for (int c = 0; c < image.width; ++c)
        columns[c] = std::min(pixels.width - 1, static_cast<int>(c / (static_cast<float>(image.width) / pixels.width)));
    for (int r = 0; r < image.height; ++r) {
        const int source_row =
            std::min(pixels.height - 1, static_cast<int>(r / (static_cast<float>(image.height) / pixels.height)));
        const std::uint8_t* row = &pixels.rgba[static_cast<std::size_t>(source_row) * pixels.width * 4];
        std::uint32_t* target = out + static_cast<std::size_t>(r) * pitch;
        for (int c = 0; c < image.width; ++c) {
            const std::uint8_t* px = row + static_cast<std::size_t>(columns[c]) * 4;
            // Premultiplied, as the particles' render state blends.
            const std::uint32_t a = px[3];
            // Rounded premultiply, e.g. channel 255 at alpha 128 gives (32640 + 127) / 255 = 128.
            const auto times_alpha = [a](std::uint8_t c) { return (std::uint32_t(c) * a + 127) / 255; };
            // Picture bytes 0, 1 and 2 go to bits 16, 8 and 0, with alpha in bits 24 and up.
            target[c] = (a << 24) | (times_alpha(px[0]) << 16) | (times_alpha(px[1]) << 8) | times_alpha(px[2]);
        }
    }
    texture.Unlock();
}

std::unique_ptr<CParticleEffect> CMagicSystem::Duplicate(const CMagicEmitterImpl& prototype) const
{
    // Each instance gets its own copy of the prototype's effect, built from the prototype's
    // current effect object.
    return std::make_unique<CParticleEffect>(*prototype.Effect());
}

bool CMagicSystem::HasEmitter(const char* name)
{
    return name != nullptr && index_.count(name) != 0;
}

IMagicEmitter* CMagicSystem::CreateEmitter(const char* name)
{
    // A null name is treated as an empty one.
    const std::string key = name != nullptr ? name : "";
    const auto found = index_.find(key);
    if (found == index_.end())
        return new CMagicEmitterImpl(this, nullptr, 0, true, key);
    const CMagicEmitterImpl& prototype = *prototypes_[found->second];
    return new CMagicEmitterImpl(this, Duplicate(prototype), prototype.ImageBase(), true, key);
}

void CMagicSystem::BindWaiting()
{
    CMagicEmitterImpl::ForEachObj([this](CMagicEmitterImpl& instance) {
        // Prototypes (not owned), instances that are already bound and unnamed instances are left
        // alone.
        if (!instance.IsOwned() || instance.IsBound() || instance.GetName().empty())
            return;
        const auto found = index_.find(instance.GetName());
        if (found == index_.end())
            return;
        const CMagicEmitterImpl& prototype = *prototypes_[found->second];
        instance.Bind(Duplicate(prototype), prototype.ImageBase());
    });
}

void CMagicSystem::Unload()
{
    loading_.clear();
    processed_ = 0;
    // Owned instances keep their name and settings through Unbind, so the next complete load binds
    // them again. Prototypes are not unbound here; they are destroyed with prototypes_.
    CMagicEmitterImpl::ForEachObj([](CMagicEmitterImpl& instance) {
        if (instance.IsOwned())
            instance.Unbind();
    });
    prototypes_.clear();
    index_.clear();
    atlases_.clear();
    placements_.clear();
    images_.clear();
    files_.clear();
}

} // namespace velmo::engine_impl
