// The application description: what the program's entry tells the engine
// about itself.  The entry builds it with these defaults, overrides fields,
// and the ini-fill callback may refresh it from the ini files during the
// kernel start.  It must outlive velmo::DestroyEngine: the engine keeps a
// pointer to it.
#pragma once

#include "core/unique_interface.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmo {

namespace detail {
// Identity of the application; `id` and `version` name crash alerts.
struct app_ini {
    std::string id;
    std::string title;
    std::string version;
    std::string version_full;
    bool keep_single = false;
};
} // namespace detail

// The kernel's part of the description.
struct kernel::ini : detail::app_ini {
    struct types {
        using app_ini = detail::app_ini;
    };

    // file system
    bool use_pack = false;           // open `pak_name`; false: loose files only
    std::string pak_name = "data.pak";
    int folder_mode = 1;             // below 2: the executable's folder becomes current
    std::string locale_folder;       // base folder of relative file names
    // save folder: 0 exec, 1 work, 2 auto, 3 portable
    int folder_in = 0;
    std::string folder_in_exec;
    std::string folder_in_work;
    // log
    bool use_log = true;             // false: the silent log
    std::string log_file = "log.html";
    // Alerts (failure reports, file-system errors before the log) are written
    // to the log and standard error instead of waiting for a click.  For
    // tests and unattended runs; a player's build leaves it off.
    bool alerts_to_log = false;
    // audio
    bool use_audio = true;           // false: the audio service opens no device and stays silent
    int sample_rate = 44100;
    int sound_volume = 100;
    int music_volume = 100;
    int sound_default_max_channels = 4;
    bool music_always_load_in_memory = false;
    // graphics (video_mode 1 to 4: 800x600x16, 800x600x32, 1024x768x16, 1024x768x32)
    int video_mode = 4;
    int graphics_option_1 = 2;
    int graphics_option_2 = 2;
    bool use_vsync_wn = false;
    bool use_vsync_fs = false;
    bool use_triple_buffering = true;
    bool use_depth_buffer = false;
    bool depth_write_default = false;
    bool graphics_option_3 = false;
    int gamma_correction = 0;
    bool keep_aspect_ratio = true;
    // window
    bool keep_native_resolution = true;
    std::uintptr_t parent_window = 0;  // not 0 makes the run loop refuse to run
    bool windowed = true;
    std::string app_name = "Unnamed Game";
    std::string window_title = "Unnamed Game Title";
    int window_option = 0;
    // input
    int mouse_speed = 0;  // 0 keeps the system speed
    int mouse_swap = 0;   // 0 leaves the buttons alone, 1 unswapped, other values swap
};

// The resource caches' part: a script path (empty: none) and a precache flag
// per cache.
struct resources_ini {
    bool keep_xml = false;   // the XML cache keeps parsed documents
    std::string xml_script;  // read by no cache
    bool xml_precache = false;
    std::string render_state_script;
    bool render_state_precache = false;  // ignored
    std::string texture_script;
    bool texture_precache = false;
    std::string sound_script;
    bool sound_precache = false;
    std::string music_script;
    bool music_precache = false;
    std::string sprite_script;
    bool sprite_precache = false;
    float sprite_fps = 60.0f;     // what sprite timings count in; 0 counts as 60
    std::string font_script;
    bool font_precache = false;
    std::string locale_script;
    bool locale_precache = false;  // ignored
    std::string locale_language;   // the ini reader writes the locale it chose; empty: the first language met
    std::string gui_script;
    bool gui_precache = false;     // ignored
    std::string cursor_script;
    bool cursor_precache = false;
};

// The whole description: the kernel's part, then resources, particles, the
// run loop and the cursor.
struct engine::ini : kernel::ini, resources_ini {
    // particles
    std::string pyro_script;
    std::string magic_script;
    int magic_atlas_width = 1024;
    int magic_atlas_height = 1024;
    int magic_interpolation = 0;
    int magic_loop_mode = 0;
    int magic_position_mode = 0;
    int particles_mode = 0;

    // run loop
    bool need_clear_scene = true;
    float target_fps = 60.0f;
    // At most the display's refresh rate, and frames that repeat the one on
    // screen are not drawn again.
    bool pace_to_display = false;
    bool show_fps = false;
    std::string show_fps_style;

    // cursor
    std::string cursor_alias;
    bool use_custom = false;
};

// Thrown by the ini callback when the program cannot run but wants its log
// to say why: the start goes on to the save folder and the log, then throws
// the refusal on (before the window), so the caller can log it.  Anything
// else the callback throws stops the start at once.
class start_refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmo
