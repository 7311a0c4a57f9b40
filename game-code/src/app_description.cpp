#include "app_description.h"

#include "ini_files.h"

void SetGameDescription(velmo::engine::ini& d)
{
    d.id = "tarv.Marvanta2";
    d.title = "Marvanta 2";
    d.keep_single = true;

    d.use_pack = true;
    d.pak_name = "resources.pak";
    d.folder_mode = 0;
    d.folder_in = 3;
    d.folder_in_exec = "Save";
    d.folder_in_work = "Tarv/Marvanta2";

    d.sound_volume = 50;
    d.music_volume = 10;

    d.video_mode = 4;
    d.use_vsync_wn = false;
    d.use_vsync_fs = false;
    // Its 3D (the board's scroll) is drawn into a target with a depth
    // buffer of its own; the window needs none.
    d.use_depth_buffer = false;
    d.keep_aspect_ratio = true;
    d.keep_native_resolution = true;

    d.windowed = true;
    d.app_name = "tarv.Marvanta2";
    d.window_title = "Marvanta 2";
    d.window_option = 107;

    d.texture_script = "Settings/graphics.xml";
    d.sound_script = "Settings/samples.xml";
    d.music_script = "Settings/musics.xml";
    d.sprite_script = "Settings/graphics.xml";
    d.sprite_fps = 60.0f;
    d.font_script = "Settings/fonts.xml";
    d.locale_script = "Settings/locale.xml";
    d.gui_script = "Settings/controls.xml";
    d.cursor_script = "Settings/cursors.xml";

    d.magic_atlas_width = 1024;
    d.magic_atlas_height = 1024;
    d.magic_loop_mode = 0;

    d.need_clear_scene = true;
    // The options' frame rates are upper bounds: frames follow the display.
    d.target_fps = 360.0f;
    d.pace_to_display = true;
    d.show_fps = true;
    d.show_fps_style = "fps";

    d.cursor_alias = "default";
    d.use_custom = true;
}

void AddGameIniFiles()
{
    for (const char* name : {"Settings/main.ini", "Settings/edition.ini", "Settings/locale.ini", "Settings/build.ini"})
        AddIniFile(name);
}
