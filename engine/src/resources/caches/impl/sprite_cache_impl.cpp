/*
 * Builds sprite descriptions from `Sprite` elements, standing alone or nested in `Texture`
 * elements that lend their alias as the default texture. ReadSprite stores what the script gives,
 * including frame timing and either a grid or an explicit Frame list. Attach runs on the first
 * GetDesc or from Precache: it fetches the texture and render state, cuts grid frames against the
 * image width and pulls every rectangle inside the image. PurgeUnused drops textures that only the
 * sprite kinds and the texture cache's names still hold, so the next GetDesc attaches them again.
 */
#include "resources/caches/impl/sprite_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "utils/convert.h"
#include "utils/parsers.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velmo::resources_impl {

namespace {

// "n, x1, y1, ... xn, yn": n points when the numbers after n are 2n or 2n + 1.
std::vector<core::point2f> parse_bound(const std::string& text)
{
    std::vector<std::string> tokens;
    if (SplitString(tokens, text, " ,") == 0)
        return {};
    // For "3, 0,0, 10,0, 10,10", n is 3 and six numbers follow, giving three points. A seventh
    // trailing number is accepted and ignored; any other count gives no points.
    const long n = convert::to_int(tokens[0]);
    const std::size_t rest = tokens.size() - 1;
    if (n <= 0 || (rest != 2 * static_cast<std::size_t>(n) && rest != 2 * static_cast<std::size_t>(n) + 1))
        return {};
    std::vector<core::point2f> points;
    for (long i = 0; i < n; ++i)
        points.emplace_back(convert::to_float(tokens[1 + 2 * i]), convert::to_float(tokens[2 + 2 * i]));
    return points;
}

// A duration in seconds that a frame can use: positive and finite.
bool usable_duration(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f;
}

bool outside(float value, float bound)
{
    return !(value >= 0.0f && value <= bound); // not a number is outside too
}

float pulled_inside(float value, float bound)
{
    // Values above the bound go to the bound, and every other outside value, negative or NaN, goes
    // to 0; with bound 64, 70 becomes 64 and -3 becomes 0.
    return outside(value, bound) ? (value > bound ? bound : 0.0f) : value;
}

struct edge_check {
    const char* name;   // "left", "right", "top", "bottom"
    bool horizontal;    // against the width
    // The rectangle coordinate this check reads and writes, so a single loop covers all four
    // edges.
    float core::rect2f::*edge;
};

const edge_check edge_checks[] = {
    {"left", true, &core::rect2f::left},
    {"right", true, &core::rect2f::right},
    {"top", false, &core::rect2f::top},
    {"bottom", false, &core::rect2f::bottom},
};

// Reports each edge of `rect` outside the picture (frame 0: the kind's own
// rectangle) and pulls it inside.
void fit_to_picture(core::rect2f& rect, float width, float height, const std::string& alias, int frame, bool report)
{
    for (const edge_check& check : edge_checks) {
        float& value = rect.*check.edge;
        const float bound = check.horizontal ? width : height;
        if (!outside(value, bound))
            continue;
        if (report && kernel_log.is_available()) {
            const char* size_name = check.horizontal ? "width" : "height";
            if (frame == 0)
                kernel_log->Error("Sprite kind '%s': %s coordinate (%f) out of texture %s (%f).", alias.c_str(),
                                  check.name, value, size_name, bound);
            else
                kernel_log->Error("Sprite kind '%s': frame %d %s coordinate (%f) out of texture %s (%f).",
                                  alias.c_str(), frame, check.name, value, size_name, bound);
        }
        value = pulled_inside(value, bound);
    }
}

// The frames of a grid: cells of the rectangle's size from its top-left
// corner, left to right; a row that has no room for another cell goes on at
// the picture's left edge, one cell lower.
std::vector<SpriteDesc::Frame> cut_grid(const core::rect2f& rect, unsigned long count, float duration,
                                        float picture_width)
{
    std::vector<SpriteDesc::Frame> frames;
    frames.reserve(count);
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    float x = rect.left;
    float y = rect.top;
    for (unsigned long i = 0; i < count; ++i) {
        frames.push_back({core::rect2f(x, y, x + w, y + h), core::vector2f(), duration});
        // Wraps when another cell would not fit. With cells 32 wide from x 0 on a 100-wide
        // picture, cells start at 0, 32 and 64; then 64 + 32 > 68, so the fourth starts at x 0,
        // one row lower.
        if (x + w > picture_width - w) {
            x = 0.0f;
            y += h;
        } else {
            x += w;
        }
    }
    return frames;
}

} // namespace

CSpriteCache::CSpriteCache(core::static_interface<IXmlCache> xml,
                           core::static_interface<IRenderStateCache> render_states,
                           core::static_interface<ITextureCache> textures, const std::string& script, bool precache,
                           float fps)
    : CScriptCache(xml, true, "Sprite kind cache"), render_states_(render_states), textures_(textures), fps_(fps)
{
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        Precache(nullptr);
}

float CSpriteCache::Fps() const
{
    // A configured rate that is zero, negative or not finite falls back to 60 frames per second.
    return usable_duration(fps_) ? fps_ : 60.0f;
}

void CSpriteCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/Sprite",
                  [&](const CXmlNode& node) { ReadSprite(node, std::string(), id); });
    for_each_node(document, "//ResourceScript/Texture", [&](const CXmlNode& texture) {
        const std::string texture_alias = texture.GetString("alias", "");
        const CXmlNodeList sprites = texture.SelectNodes("Sprite");
        for (unsigned i = 0; sprites.IsValid() && i < sprites.GetCount(); ++i)
            ReadSprite(sprites.GetNode(i), texture_alias, id);
    });
}

void CSpriteCache::ReadSprite(const CXmlNode& node, const std::string& default_texture, unsigned long id)
{
    SpriteCacheEntry entry;
    entry.script_id = id;
    const std::string alias = node.GetString("alias", "");
    entry.texture = node.GetString("texture", default_texture.c_str());
    entry.rect = node.GetRect2f("rect", core::rect2f::zero);
    entry.render_mode = node.GetString("render_mode", "");

    SpriteDesc& desc = entry.desc;
    desc.hot_spot = node.GetVector2f("hot_spot", core::vector2f::zero);
    // An absent color reads as -1, which the cast turns into all 32 bits set.
    const auto color = static_cast<std::uint32_t>(node.GetInt("color", -1));
    const float z = node.GetFloat("zorder", 0.5f);
    for (Vertex& corner : desc.quad.v) {
        corner.color = color;
        corner.z = z;
    }
    desc.flags = StaticSpriteDesc::flag_single_color;
    if (node.GetBool("h_flip", false))
        desc.flags |= StaticSpriteDesc::flag_h_flip;
    if (node.GetBool("v_flip", false))
        desc.flags |= StaticSpriteDesc::flag_v_flip;
    desc.bound = parse_bound(node.GetString("bound", ""));
    desc.ani_mode = static_cast<int>(ParseAniMode(node.GetString("ani_mode", "")));
    desc.loops = node.GetInt("loops", 1);
    desc.start_frame = node.GetInt("start_frame", 0);

    // Timings count in the cache's frames per second; a value that would
    // give a negative, infinite or undefined duration is not used.
    const float fps = Fps();
    // The cache rate gives the base duration, a usable fps attribute overrides it, and a usable
    // ticks_per_frame overrides both. At 60 fps, ticks_per_frame 3 gives 0.05 s.
    entry.frame_duration = 1.0f / fps;
    if (const float per_second = node.GetFloat("fps", 0.0f); per_second != 0.0f && usable_duration(1.0f / per_second))
        entry.frame_duration = 1.0f / per_second;
    if (const float ticks = node.GetFloat("ticks_per_frame", 0.0f); ticks != 0.0f && usable_duration(ticks / fps))
        entry.frame_duration = ticks / fps;
    // A positive frames count asks for a grid cut later in Attach, unless Frame children follow.
    if (const int frames = node.GetInt("frames", 0); frames > 0) {
        entry.frame_count = static_cast<unsigned long>(frames);
        entry.grid_frames = true;
    }

    const CXmlNodeList children = node.SelectNodes("Frame");
    if (children.IsValid() && children.GetCount() > 0) {
        entry.frame_count = children.GetCount();
        entry.grid_frames = false;
        for (unsigned i = 0; i < children.GetCount(); ++i) {
            const CXmlNode child = children.GetNode(i);
            // A Frame without ticks defaults to the sprite's duration in ticks and so keeps
            // frame_duration; 0.05 s at 60 fps is 3 ticks.
            const float duration = child.GetFloat("ticks", entry.frame_duration * fps) / fps;
            entry.frames.push_back({child.GetRect2f("rect", core::rect2f::zero),
                                    child.GetVector2f("offset", core::vector2f::zero),
                                    usable_duration(duration) ? duration : entry.frame_duration});
        }
    }

    LogTrace("Caching sprite kind '%s'...", alias.c_str());
    // A kind with no texture, its own or the enclosing Texture's, is dropped.
    if (alias.empty() || entry.texture.empty())
        return;
    // Until it is attached, desc carries the script's rectangle and Frame list.
    desc.rect = entry.rect;
    desc.frames = entry.frames;
    cache_.put(alias, std::move(entry));
}

void CSpriteCache::Attach(const std::string& alias, SpriteCacheEntry& entry, bool report)
{
    SpriteDesc& desc = entry.desc;
    desc.quad.tex = textures_->GetTexture(entry.texture.c_str(), 0);
    const ITexture* texture = desc.quad.tex.get();
    desc.tex_size = texture != nullptr ? core::size2f(static_cast<float>(texture->GetSize().width),
                                                      static_cast<float>(texture->GetSize().height))
                                       : core::size2f();
    desc.quad.state = render_states_->GetRenderState(entry.render_mode.c_str());
    desc.rect = entry.rect;
    // Reset from the entry on every attach, so attaching again after PurgeUnused starts from the
    // script's values rather than the pulled-in ones.
    desc.frames = entry.grid_frames ? std::vector<SpriteDesc::Frame>() : entry.frames;
    // Without a picture there is nothing to cut a grid from or to check
    // against: the kind keeps its rectangle and its Frame elements.
    if (texture == nullptr)
        return;

    const auto width = static_cast<float>(texture->GetImgWidth());
    const auto height = static_cast<float>(texture->GetImgHeight());
    if (entry.grid_frames) {
        unsigned long count = entry.frame_count;
        // Large grids are capped before cutting; the cut is reported only from GetDesc, not from
        // Precache.
        if (count > max_grid_frames) {
            if (report && kernel_log.is_available())
                kernel_log->Error("Sprite kind '%s': frame grid of %lu frames cut to %lu.", alias.c_str(), count,
                                  max_grid_frames);
            count = max_grid_frames;
        }
        desc.frames = cut_grid(entry.rect, count, entry.frame_duration, width);
    }
    // The kind's rectangle is checked as frame 0 and the frames from 1 upward, which is the
    // numbering the error lines use.
    fit_to_picture(desc.rect, width, height, alias, 0, report);
    for (std::size_t i = 0; i < desc.frames.size(); ++i)
        fit_to_picture(desc.frames[i].rect, width, height, alias, static_cast<int>(i + 1), report);
}

bool CSpriteCache::Precache(const char* path)
{
    // False only when a path is given that names no loaded script. Kinds that already hold a
    // texture are left as they are, and edge errors are not reported.
    return cache_.for_script(path, [this](const std::string& alias, SpriteCacheEntry& entry) {
        if (!entry.desc.quad.tex)
            Attach(alias, entry, false);
    });
}

bool CSpriteCache::PrecacheById(long /*group*/)
{
    return true;
}

bool CSpriteCache::PurgeUnused()
{
    // Grouped by texture so that each picture's reference count is compared once against every
    // kind holding it.
    std::map<ITexture*, std::vector<SpriteCacheEntry*>> by_texture;
    for (auto& [alias, entry] : cache_.entries())
        if (entry.desc.quad.tex)
            by_texture[entry.desc.quad.tex.get()].push_back(&entry);
    bool freed = false;
    // A texture held by two kinds and one texture-cache name, and by nothing else, counts 3 and is
    // released from both kinds.
    for (auto& [texture, kinds] : by_texture) {
        // The kinds and the texture cache's names: nobody else holds it.
        if (reference_count(*texture) != kinds.size() + textures_->CountNames(texture))
            continue;
        for (SpriteCacheEntry* kind : kinds)
            kind->desc.quad.tex.reset();
        freed = true;
    }
    return freed;
}

const SpriteDesc& CSpriteCache::GetDesc(const char* alias)
{
    SpriteCacheEntry* entry = cache_.find(alias);
    // An undeclared alias gets the shared empty description, never null.
    if (entry == nullptr)
        return empty_;
    // Attached on first request, with out-of-range edges reported; this also happens again after
    // PurgeUnused has emptied the texture.
    if (!entry->desc.quad.tex)
        Attach(alias, *entry, true);
    return entry->desc;
}

bool CSpriteCache::Has(const char* alias)
{
    // Only checks that the alias is declared; nothing is attached or loaded.
    return cache_.find(alias) != nullptr;
}

} // namespace velmo::resources_impl
