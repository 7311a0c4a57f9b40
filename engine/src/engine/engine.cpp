// Engine start and shutdown: the kernel, then the resource caches, then the
// engine systems in a fixed order.  The engine stage counts how far the start
// got; the shutdown undoes exactly the stages reached, in reverse, and ends
// with the kernel.  Every step is logged with the processor time it took.
#include "engine/engine.h"

#include "core/handles.h"
#include "core/timers.h"
#include "engine/engine_start.h"
#include "gui/controls/engine_controls.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/kernel.h"
#include "kernel/log.h"
#include "resources/caches/resource_caches_provider.h"
#include "objects/irrlicht/graphics_device.h"
#include "objects/particles/emitter_maker.h"
#include "cursor/cursor_provider.h"
#include "loop/loop_provider.h"
#include "systems/media/media_provider.h"
#include "systems/observers/observers_provider.h"
#include "systems/particles/particles_provider.h"
#include "systems/text/text_provider.h"
#include "systems/values/values_provider.h"

namespace velmo {

namespace {

// The last start step that finished. It is raised only after a step's work returns, so if a step
// does not finish, the stage stays at the previous step and that step's system is left out of the
// teardown.
int g_stage = 0;
// Tracked apart from g_stage because pyro and Magic are both made between stages 6 and 7, and a
// start can stop between the two.
int g_particle_stage = 0;
// Points at the caller's description from CreateEngine until DestroyEngine. The caller must keep
// that object alive in between, because refresh_kernel_settings fills it through this pointer.
engine::ini* g_description = nullptr;
FillIniCallback g_fill_ini;
// A flag rather than a stage. It turns true as soon as the cache provider exists, before any
// handle is copied out and before stage 2 is reached.
bool g_resources = false;

// Each provider owns its system. It is filled by its Create call and emptied by destroy, so
// is_available tells whether that system still exists.
core::static_interface<resources_impl::IResourceCachesProvider> g_resource_caches;
core::static_interface<engine_impl::ITextProvider> g_text;
core::static_interface<engine_impl::IValuesProvider> g_values;
core::static_interface<engine_impl::IMediaProvider> g_media;
core::static_interface<engine_impl::IControlsProvider> g_controls;
core::static_interface<engine_impl::IPyroProvider> g_pyro;
core::static_interface<engine_impl::IMagicProvider> g_magic;
core::static_interface<engine_impl::IParticlesProvider> g_particles;
core::static_interface<engine_impl::IObserversProvider> g_observers;
core::static_interface<engine_impl::ICursorProvider> g_cursor;
core::static_interface<engine_impl::ILoopProvider> g_loop;

// The ini files refresh the whole description; the kernel takes its part.
bool refresh_kernel_settings(kernel::ini& kernel_settings)
{
    // When no engine is started, no callback was given, or the callback reports failure, this
    // returns false and leaves kernel_settings untouched.
    if (g_description == nullptr || !g_fill_ini || !g_fill_ini(*g_description))
        return false;
    // Assigning through the kernel::ini view copies only the kernel's part of the freshly filled
    // description.
    kernel_settings = static_cast<const kernel::ini&>(*g_description);
    return true;
}

void info_bold(const char* text)
{
    // Logging is skipped while the log service is not yet, or no longer, available.
    if (kernel_log.is_available())
        kernel_log->InfoBold("%s", text);
}

void info_seconds(const char* format, float seconds)
{
    // The float is widened to double to match the printf-style %f in the format strings.
    if (kernel_log.is_available())
        kernel_log->Info(format, static_cast<double>(seconds));
}

// Empties a system's public handles, then destroys it through its provider.
template <class Provider, class... Handles>
void destroy(core::static_interface<Provider>& provider, const char* step, Handles&... handles)
{
    ((handles = {}), ...);
    // The handles were already emptied above, even when the provider is gone. A repeated destroy
    // of the same system therefore clears the handles and stops here.
    if (!provider.is_available())
        return;
    provider->Destroy();
    // Emptying the provider after Destroy is what makes that later is_available check fail.
    provider = {};
    kernel_impl::ProbeDestroyed(step);
}

} // namespace

namespace engine_impl {
int GetEngineStage() { return g_stage; }
int GetParticleStage() { return g_particle_stage; }
} // namespace engine_impl

void CreateEngine(engine::ini& description, FillIniCallback fill_ini)
{
    // A new start in the same process begins from nothing.
    g_stage = 0;
    // Both stages and the resources flag start from zero, so a teardown after a failed second
    // start only undoes what this start made.
    g_particle_stage = 0;
    g_resources = false;

    // Step times are processor time on profiling timer 0, read and restarted
    // after each step.  A second start in the process measures from its own
    // beginning.
    if (!core::start_timer(0))
        core::restart_timer(0);
    // The description is kept by address for the engine's whole life. The callback is moved in and
    // dropped again at shutdown.
    g_description = &description;
    g_fill_ini = std::move(fill_ini);

    // The 3D objects draw through an Irrlicht device on the graphics service.
    kernel_impl::SetDeviceFactory(&engine_impl::CreateGraphicsDevice);
    // The kernel receives refresh_kernel_settings, which needs g_description and g_fill_ini; that
    // is why both are set just above.
    kernel_impl::CreateKernel(description, refresh_kernel_settings);
    info_seconds("Kernel initialized in %5.3f seconds", core::lap_timer(0));
    g_stage = 1;

    info_bold("Creating resource manager...");
    kernel_impl::ProbeCreating("resources");
    g_resource_caches = resources_impl::CreateResourceCachesProvider(description);
    // Set right after the provider exists, so the caches are destroyed even if copying the handles
    // below does not finish.
    g_resources = true;
    // Each cache goes into a global handle that the rest of the engine reads; for example, the
    // cursor host reads rm_cursor_cache and rm_sprite_cache. DestroyEngine empties this same list.
    rm_xml_cache = g_resource_caches->GetXmlCache();
    rm_render_state_cache = g_resource_caches->GetRenderStateCache();
    rm_texture_cache = g_resource_caches->GetTextureCache();
    rm_sound_cache = g_resource_caches->GetSoundCache();
    rm_music_cache = g_resource_caches->GetMusicCache();
    rm_sprite_cache = g_resource_caches->GetSpriteCache();
    rm_font_cache = g_resource_caches->GetFontCache();
    rm_locale_cache = g_resource_caches->GetLocaleCache();
    rm_gui_cache = g_resource_caches->GetGuiCache();
    rm_cursor_cache = g_resource_caches->GetCursorCache();
    kernel_impl::ProbeCreated("resources");
    info_seconds("Resource manager initialized in %5.3f seconds", core::lap_timer(0));
    g_stage = 2;

    info_bold("Creating engine systems...");
    // Stage 3 means the systems phase has begun with nothing made yet. A teardown from here only
    // logs, since text is destroyed only above stage 3.
    g_stage = 3;

    kernel_impl::ProbeCreating("text");
    g_text = engine_impl::CreateTextSystem();
    engine_text = g_text->GetTextSystem();
    kernel_impl::ProbeCreated("text");
    g_stage = 4;

    kernel_impl::ProbeCreating("values");
    g_values = engine_impl::CreateValuesSystem();
    engine_values = g_values->GetValuesSystem();
    kernel_impl::ProbeCreated("values");
    g_stage = 5;

    kernel_impl::ProbeCreating("media");
    g_media = engine_impl::CreateMediaSystem();
    engine_media = g_media->GetMediaSystem();
    engine_media_internal = g_media->GetMediaInternalSystem();
    kernel_impl::ProbeCreated("media");
    g_stage = 6;

    kernel_impl::ProbeCreating("pyro");
    // The pyro system takes nothing from the description except its script.
    g_pyro = engine_impl::CreateEmptyPyroSystem(description.pyro_script);
    particles_pyro = g_pyro->GetPyroSystem();
    kernel_impl::ProbeCreated("pyro");
    // Raised between pyro and Magic, so that if Magic's creation does not finish, the teardown
    // still destroys pyro while g_stage is only 6.
    g_particle_stage = 1;
    kernel_impl::ProbeCreating("magic");
    engine_impl::IMagicProvider::Ini magic_ini;
    magic_ini.script = description.magic_script;
    magic_ini.loop_mode = description.magic_loop_mode;
    magic_ini.position_mode = description.magic_position_mode;
    g_magic = engine_impl::CreateMagicSystem(magic_ini);
    particles_magic = g_magic->GetMagicSystem();
    kernel_impl::ProbeCreated("magic");
    g_particle_stage = 2;
    g_stage = 7;

    kernel_impl::ProbeCreating("particles");
    g_particles = engine_impl::CreateParticlesSystem(description.particles_mode);
    // Installs the function that builds Magic emitter objects before the particles handle is
    // published.
    engine_impl::SetMagicEmitterMaker(engine_impl::MakeMagicEmitterObject);
    engine_particles = g_particles->GetParticlesSystem();
    kernel_impl::ProbeCreated("particles");
    g_stage = 8;

    kernel_impl::ProbeCreating("controls");
    // CreateControlsSystem returns a registry that already holds the engine's built-in control
    // types.
    g_controls = engine_impl::CreateControlsSystem();
    engine_controls = g_controls->GetControlsSystem();
    kernel_impl::ProbeCreated("controls");
    g_stage = 9;

    kernel_impl::ProbeCreating("observers");
    g_observers = engine_impl::CreateObserversSystem();
    engine_observers = g_observers->GetObserversSystem();
    kernel_impl::ProbeCreated("observers");
    g_stage = 10;

    kernel_impl::ProbeCreating("cursor");
    engine_impl::ICursorProvider::Ini cursor_ini;
    cursor_ini.alias = description.cursor_alias;
    cursor_ini.use_custom = description.use_custom;
    // The cursor is made after the sprite cache and the particle systems, whose handles its host
    // reads to make sprites and emitters.
    g_cursor = engine_impl::CreateCursorSystem(cursor_ini);
    engine_cursor = g_cursor->GetCursorSystem();
    engine_cursor_internal = g_cursor->GetCursorInternalSystem();
    kernel_impl::ProbeCreated("cursor");
    g_stage = 11;

    kernel_impl::ProbeCreating("loop");
    engine_impl::ILoopProvider::Ini loop_ini;
    loop_ini.need_clear = description.need_clear_scene;
    loop_ini.target_fps = description.target_fps;
    loop_ini.pace_to_display = description.pace_to_display;
    loop_ini.show_status = description.show_fps;
    loop_ini.style_alias = description.show_fps_style;
    g_loop = engine_impl::CreateLoopSystem(loop_ini);
    engine_loop = g_loop->GetLoopSystem();
    kernel_impl::ProbeCreated("loop");
    info_seconds("Engine systems initialized in %5.3f seconds", core::lap_timer(0));
    g_stage = 12;
}

void DestroyEngine()
{
    // Each system goes when the start got past the stage at which it was made.
    const int s = g_stage;
    // Nothing is logged when even the kernel never finished starting.
    if (s > 0)
        info_bold("Destroying engine systems...");
    // Systems go in the reverse order of creation, each while the ones made before it still exist.
    // For example, stage 8 (controls not finished) destroys particles, Magic, pyro, media, values
    // and text.
    if (s > 11)
        destroy(g_loop, "loop", engine_loop);
    if (s > 10)
        destroy(g_cursor, "cursor", engine_cursor, engine_cursor_internal);
    if (s > 9)
        destroy(g_observers, "observers", engine_observers);
    if (s > 8)
        destroy(g_controls, "controls", engine_controls);
    if (s > 7)
        destroy(g_particles, "particles", engine_particles);
    // The particle stage says which of the two particle systems exist, also
    // when the start failed between them.
    if (s > 5) {
        // Magic goes before pyro, again the reverse of their creation order.
        if (g_particle_stage > 1)
            destroy(g_magic, "magic", particles_magic);
        if (g_particle_stage > 0)
            destroy(g_pyro, "pyro", particles_pyro);
    }
    // Media is checked on its own after the particle systems. At stage 6, media exists while
    // neither particle system may exist.
    if (s > 5)
        destroy(g_media, "media", engine_media, engine_media_internal);
    if (s > 4)
        destroy(g_values, "values", engine_values);
    if (s > 3)
        destroy(g_text, "text", engine_text);

    if (s > 0)
        info_bold("Destroying resource manager...");
    // The flag, not the stage, decides here, because the caches can exist while the stage is still
    // 1.
    if (g_resources) {
        destroy(g_resource_caches, "resources", rm_xml_cache, rm_render_state_cache, rm_texture_cache,
                rm_sound_cache, rm_music_cache, rm_sprite_cache, rm_font_cache, rm_locale_cache, rm_gui_cache,
                rm_cursor_cache);
        g_resources = false;
    }

    // The kernel is shut down last and with no stage check.
    kernel_impl::DestroyKernel();
    // With these cleared, refresh_kernel_settings returns false after shutdown.
    g_description = nullptr;
    g_fill_ini = nullptr;
}

} // namespace velmo
