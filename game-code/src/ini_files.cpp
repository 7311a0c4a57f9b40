// The ini reader.  Which blocks apply is decided by four texts kept across
// all files: the edition (the first file naming one fixes it), the main
// locale (likewise), the chosen locale (the user's language unless a file's
// root forces one) and the build; a block for the main locale stands in for
// the chosen one only until a block for the chosen locale has applied.
#include "ini_files.h"

#include "core/handles.h"
#include "objects/xml.h"
#include "os/services.h"

#include <cstddef>
#include <vector>

namespace {

// What this program is built as; blocks for other builds never apply.
constexpr const char* build_name = "release";

std::vector<std::string>& ini_file_list()
{
    static std::vector<std::string> files;
    return files;
}

// The number of `text` in a table of names numbered from `first`; `current`
// for a text the table does not hold.
template <std::size_t N>
int number_of(const std::string& text, const char* const (&names)[N], int first, int current)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return first + static_cast<int>(i);
    return current;
}

// Each key keeps its value when the attribute (or the section) is missing.
void read(const velmo::CXmlNode& section, const char* key, std::string& value)
{
    value = section.GetString(key, value.c_str());
}

void read(const velmo::CXmlNode& section, const char* key, bool& value)
{
    value = section.GetBool(key, value);
}

void read(const velmo::CXmlNode& section, const char* key, int& value)
{
    value = section.GetInt(key, value);
}

void read(const velmo::CXmlNode& section, const char* key, float& value)
{
    value = section.GetFloat(key, value);
}

void apply_app(const velmo::CXmlNode& app, velmo::engine::ini& d, GameIni& game)
{
    if (!app.IsValid())
        return;
    read(app, "id", d.id);
    read(app, "title", d.title);
    read(app, "version", d.version);
    read(app, "version_full", d.version_full);
    read(app, "keep_single", d.keep_single);
    game.app_id = d.id;
    game.app_version = d.version;
}

void apply_kernel_sections(const velmo::CXmlNode& block, velmo::engine::ini& d)
{
    read(block.SelectNode("FileSystem"), "locale_folder", d.locale_folder);

    const velmo::CXmlNode store = block.SelectNode("Store");
    d.folder_in = ParseFolderMode(store.GetString("folder_in", ""), d.folder_in);
    read(store, "folder_in_exec", d.folder_in_exec);
    read(store, "folder_in_work", d.folder_in_work);

    const velmo::CXmlNode window = block.SelectNode("Window");
    read(window, "windowed", d.windowed);
    read(window, "app_name", d.app_name);
    read(window, "window_title", d.window_title);

    const velmo::CXmlNode gfx = block.SelectNode("Gfx");
    d.video_mode = ParseVideoMode(gfx.GetString("video_mode", ""), d.video_mode);
    read(gfx, "use_vsync_wn", d.use_vsync_wn);
    read(gfx, "use_vsync_fs", d.use_vsync_fs);
    read(gfx, "use_triple_buffering", d.use_triple_buffering);
    read(gfx, "gamma_correction", d.gamma_correction);
    read(gfx, "keep_aspect_ratio", d.keep_aspect_ratio);
    read(gfx, "keep_native_resolution", d.keep_native_resolution);

    const velmo::CXmlNode audio = block.SelectNode("Audio");
    read(audio, "use_audio", d.use_audio);
    read(audio, "sample_rate", d.sample_rate);
    read(audio, "sound_volume", d.sound_volume);
    read(audio, "music_volume", d.music_volume);
    read(audio, "sound_default_max_channels", d.sound_default_max_channels);
    read(audio, "music_always_load_in_memory", d.music_always_load_in_memory);
}

void apply_engine_sections(const velmo::CXmlNode& block, velmo::engine::ini& d)
{
    const velmo::CXmlNode resources = block.SelectNode("Resources");
    read(resources, "textures", d.texture_script);
    read(resources, "sprites", d.sprite_script);
    read(resources, "fonts", d.font_script);
    read(resources, "locale", d.locale_script);
    read(resources, "musics", d.music_script);
    read(resources, "sounds", d.sound_script);
    read(resources, "gui", d.gui_script);
    read(resources, "cursors", d.cursor_script);

    const velmo::CXmlNode cursor = block.SelectNode("Cursor");
    read(cursor, "cursor_alias", d.cursor_alias);
    read(cursor, "use_custom", d.use_custom);

    const velmo::CXmlNode particles = block.SelectNode("Particles");
    read(particles, "pyro_script", d.pyro_script);
    const velmo::core::size2i atlas = particles.GetSize2i(
        "magic_atlas_size", velmo::core::size2i(d.magic_atlas_width, d.magic_atlas_height));
    d.magic_atlas_width = atlas.width;
    d.magic_atlas_height = atlas.height;

    const velmo::CXmlNode loop = block.SelectNode("Loop");
    read(loop, "need_clear_scene", d.need_clear_scene);
    read(loop, "target_fps", d.target_fps);
    read(loop, "show_fps", d.show_fps);
    read(loop, "show_fps_style", d.show_fps_style);
}

void apply_game_section(const velmo::CXmlNode& game_node, GameIni& game)
{
    read(game_node, "use_cheats", game.use_cheats);
    read(game_node, "for_tarv_site", game.for_tarv_site);
    read(game_node, "send_trophies", game.send_trophies);
    read(game_node, "extras", game.extras);
    read(game_node, "decrypt_load_data", game.decrypt_load_data);
    read(game_node, "encrypt_save_data", game.encrypt_save_data);
    read(game_node, "exit_url", game.exit_url);
    game.start_cursor_pos = game_node.GetPoint2i("start_cursor_pos", game.start_cursor_pos);
}

// Only the first section of each name counts.
void apply_block(const velmo::CXmlNode& block, velmo::engine::ini& description, GameIni& game)
{
    apply_app(block.SelectNode("App"), description, game);
    apply_kernel_sections(block, description);
    apply_engine_sections(block, description);
    apply_game_section(block.SelectNode("Game"), game);
}

class CIniReader {
public:
    CIniReader(std::string user_language, velmo::engine::ini& description, GameIni& game)
        : locale_(std::move(user_language)), description_(description), game_(game)
    {
    }

    void ReadFile(const std::string& name)
    {
        const velmo::CXmlFile file(name, false);
        const velmo::CXmlNode root = file.SelectNode("Ini");
        if (edition_.empty())
            edition_ = root.GetString("edition", "");
        if (main_locale_.empty())
            main_locale_ = root.GetString("main_locale", "");
        if (forced_locale_.empty())
            forced_locale_ = root.GetString("use_locale", "");
        if (!forced_locale_.empty())
            locale_ = forced_locale_;

        const velmo::CXmlNodeList blocks = root.SelectNodes("Settings");
        for (unsigned i = 0; i < blocks.GetCount(); ++i)
            ReadBlock(blocks.GetNode(i));
    }

    void Finish()
    {
        // The main locale's files lie in the base folder, not a locale folder.
        if (!main_locale_.empty() && locale_ == main_locale_)
            description_.locale_folder.clear();
        description_.locale_language = locale_applied_ ? locale_ : main_locale_;
    }

private:
    void ReadBlock(const velmo::CXmlNode& block)
    {
        const std::string edition = block.GetString("edition", "");
        if (!edition.empty() && edition != edition_)
            return;
        const std::string locale = block.GetString("locale", "");
        if (!locale.empty()) {
            const bool chosen = !locale_.empty() && locale == locale_;
            const bool fallback = !main_locale_.empty() && locale == main_locale_ && !locale_applied_;
            if (!chosen && !fallback)
                return;
        }
        const std::string build = block.GetString("build", "");
        if (!build.empty() && build != build_name)
            return;
        apply_block(block, description_, game_);
        if (!locale.empty() && locale == locale_)
            locale_applied_ = true;
    }

    std::string edition_;
    std::string main_locale_;
    std::string forced_locale_;
    std::string locale_;
    bool locale_applied_ = false;
    velmo::engine::ini& description_;
    GameIni& game_;
};

} // namespace

GameIni& GetGameIni()
{
    static GameIni record;
    return record;
}

void AddIniFile(const char* name)
{
    ini_file_list().emplace_back(name != nullptr ? name : "");
}

bool FillAppIni(velmo::engine::ini& description)
{
    std::vector<std::string> files;
    files.swap(ini_file_list());
    if (files.empty())
        return true;
    std::string language;
    if (velmo::os_sys.is_available())
        language = velmo::os_sys->GetUserLanguage();
    CIniReader reader(std::move(language), description, GetGameIni());
    for (const std::string& name : files)
        reader.ReadFile(name);
    reader.Finish();
    return true;
}

int ParseVideoMode(const std::string& text, int current)
{
    static const char* const modes[] = {"800x600x16", "800x600x32", "1024x768x16", "1024x768x32"};
    return number_of(text, modes, 1, current);
}

int ParseFolderMode(const std::string& text, int current)
{
    static const char* const modes[] = {"exec", "work", "auto", "portable"};
    return number_of(text, modes, 0, current);
}
