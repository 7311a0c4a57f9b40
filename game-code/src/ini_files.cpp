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
#include <utility>
#include <variant>
#include <vector>

namespace {

// What this program is built as; blocks for other builds never apply.
constexpr const char* build_name = "release";

// The list that AddIniFile appends to and FillAppIni takes over. It is a function-local static, so
// it is built on first use whatever the order of static initialization.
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
    // A linear search in which the first match wins. For example, ParseFolderMode("auto", c)
    // matches index 2 and returns 0 + 2 = 2.
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return first + static_cast<int>(i);
    return current;
}

using Description = velmo::engine::ini;

// One key of a section and the field it sets.
template <class Record>
struct IniKey {
    const char* section;
    const char* key;
    // The member pointer names both the field and its type. std::visit then picks the read
    // overload for that type, so one table drives string, bool, int and float fields alike.
    std::variant<std::string Record::*, bool Record::*, int Record::*, float Record::*> field;
};

// The engine's plain keys, each read straight into one field of the description. folder_in,
// video_mode and magic_atlas_size need parsing or two fields, so apply_block reads them apart.
const IniKey<Description> description_keys[] = {
    {"App", "id", &Description::id},
    {"App", "title", &Description::title},
    {"App", "version", &Description::version},
    {"App", "version_full", &Description::version_full},
    {"App", "keep_single", &Description::keep_single},
    {"FileSystem", "locale_folder", &Description::locale_folder},
    {"Store", "folder_in_exec", &Description::folder_in_exec},
    {"Store", "folder_in_work", &Description::folder_in_work},
    {"Window", "windowed", &Description::windowed},
    {"Window", "app_name", &Description::app_name},
    {"Window", "window_title", &Description::window_title},
    {"Gfx", "use_vsync_wn", &Description::use_vsync_wn},
    {"Gfx", "use_vsync_fs", &Description::use_vsync_fs},
    {"Gfx", "use_triple_buffering", &Description::use_triple_buffering},
    {"Gfx", "gamma_correction", &Description::gamma_correction},
    {"Gfx", "keep_aspect_ratio", &Description::keep_aspect_ratio},
    {"Gfx", "keep_native_resolution", &Description::keep_native_resolution},
    {"Audio", "use_audio", &Description::use_audio},
    {"Audio", "sample_rate", &Description::sample_rate},
    {"Audio", "sound_volume", &Description::sound_volume},
    {"Audio", "music_volume", &Description::music_volume},
    {"Audio", "sound_default_max_channels", &Description::sound_default_max_channels},
    {"Audio", "music_always_load_in_memory", &Description::music_always_load_in_memory},
    {"Resources", "textures", &Description::texture_script},
    {"Resources", "sprites", &Description::sprite_script},
    {"Resources", "fonts", &Description::font_script},
    {"Resources", "locale", &Description::locale_script},
    {"Resources", "musics", &Description::music_script},
    {"Resources", "sounds", &Description::sound_script},
    {"Resources", "gui", &Description::gui_script},
    {"Resources", "cursors", &Description::cursor_script},
    {"Cursor", "cursor_alias", &Description::cursor_alias},
    {"Cursor", "use_custom", &Description::use_custom},
    {"Particles", "pyro_script", &Description::pyro_script},
    {"Loop", "need_clear_scene", &Description::need_clear_scene},
    {"Loop", "target_fps", &Description::target_fps},
    {"Loop", "show_fps", &Description::show_fps},
    {"Loop", "show_fps_style", &Description::show_fps_style},
};

// The Game section's plain keys. start_cursor_pos is a point and is read apart, while app_id and
// app_version are copied from the App keys rather than read here.
const IniKey<GameIni> game_keys[] = {
    {"Game", "use_cheats", &GameIni::use_cheats},
    {"Game", "for_tarv_site", &GameIni::for_tarv_site},
    {"Game", "send_trophies", &GameIni::send_trophies},
    {"Game", "extras", &GameIni::extras},
    {"Game", "decrypt_load_data", &GameIni::decrypt_load_data},
    {"Game", "encrypt_save_data", &GameIni::encrypt_save_data},
    {"Game", "scramble_key", &GameIni::scramble_key},
    {"Game", "scramble_table", &GameIni::scramble_table},
    {"Game", "exit_url", &GameIni::exit_url},
    {"Game", "start_scene", &GameIni::start_scene},
};

// Each key keeps its value when the attribute (or the section) is missing.
void read(const velmo::CXmlNode& section, const char* key, std::string& value)
{
    // The current text serves as the default, so a block without this key leaves the value an
    // earlier block gave it.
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

// Only the first section of each name counts.
template <class Record, std::size_t N>
void apply_keys(const velmo::CXmlNode& block, const IniKey<Record> (&keys)[N], Record& record)
{
    for (const IniKey<Record>& key : keys) {
        const velmo::CXmlNode section = block.SelectNode(key.section);
        // record.*member is the field itself, so read writes straight into the record.
        std::visit([&](auto member) { read(section, key.key, record.*member); }, key.field);
    }
}

void apply_block(const velmo::CXmlNode& block, Description& d, GameIni& game)
{
    apply_keys(block, description_keys, d);
    // Only a block with an App section can change id or version, so copying here keeps GameIni's
    // copies equal to the description's after every block.
    if (block.SelectNode("App").IsValid()) {
        game.app_id = d.id;
        game.app_version = d.version;
    }
    // An empty or unknown text keeps the current mode; "portable", for example, gives 3.
    d.folder_in = ParseFolderMode(block.SelectNode("Store").GetString("folder_in", ""), d.folder_in);
    // "1024x768x32" gives 4, while an absent attribute reads as "" and keeps the current mode.
    d.video_mode = ParseVideoMode(block.SelectNode("Gfx").GetString("video_mode", ""), d.video_mode);
    // The current width and height are the default, so a block without magic_atlas_size leaves
    // both as they were.
    const velmo::core::size2i atlas = block.SelectNode("Particles").GetSize2i(
        "magic_atlas_size", velmo::core::size2i(d.magic_atlas_width, d.magic_atlas_height));
    d.magic_atlas_width = atlas.width;
    d.magic_atlas_height = atlas.height;

    apply_keys(block, game_keys, game);
    // Read after the Game keys, through its own call because the value is a point.
    game.start_cursor_pos = block.SelectNode("Game").GetPoint2i("start_cursor_pos", game.start_cursor_pos);
}

// One reader serves every file of a FillAppIni call. Its fixed edition, main locale, forced locale
// and locale_applied_ therefore carry over from one file to the next.
class CIniReader {
public:
    CIniReader(std::string user_language, Description& description, GameIni& game)
        : locale_(std::move(user_language)), description_(description), game_(game)
    {
    }

    void ReadFile(const std::string& name)
    {
        const velmo::CXmlFile file(name, false);
        const velmo::CXmlNode root = file.SelectNode("Ini");
        // The first file naming an edition fixes it. Until then edition_ is empty, so every block
        // naming an edition is skipped.
        if (edition_.empty())
            edition_ = root.GetString("edition", "");
        if (main_locale_.empty())
            main_locale_ = root.GetString("main_locale", "");
        // Once a file forces a locale, it replaces the user's language from this file on. It is
        // set before this file's blocks are read, so they already see it.
        if (forced_locale_.empty())
            forced_locale_ = root.GetString("use_locale", "");
        if (!forced_locale_.empty())
            locale_ = forced_locale_;

        // Blocks apply in document order, so a later block's values override an earlier one's.
        const velmo::CXmlNodeList blocks = root.SelectNodes("Settings");
        for (unsigned i = 0; i < blocks.GetCount(); ++i)
            ReadBlock(blocks.GetNode(i));
    }

    void Finish()
    {
        // The main locale's files lie in the base folder, not a locale folder.
        if (!main_locale_.empty() && locale_ == main_locale_)
            description_.locale_folder.clear();
        // This must run after the last file. For example, with user language "de", main locale
        // "en" and no "de" block applied, locale_language becomes "en".
        description_.locale_language = locale_applied_ ? locale_ : main_locale_;
    }

private:
    void ReadBlock(const velmo::CXmlNode& block)
    {
        // A block naming no edition, locale or build applies everywhere.
        const std::string edition = block.GetString("edition", "");
        if (!edition.empty() && edition != edition_)
            return;
        const std::string locale = block.GetString("locale", "");
        if (!locale.empty()) {
            // With neither a user language nor a forced locale, locale_ is empty and only
            // main-locale blocks can pass.
            const bool chosen = !locale_.empty() && locale == locale_;
            // A main-locale block passes only until a chosen-locale block has applied. With chosen
            // "fr" and main "en", every "en" block after the first applied "fr" block is skipped,
            // even in a later file.
            const bool fallback = !main_locale_.empty() && locale == main_locale_ && !locale_applied_;
            if (!chosen && !fallback)
                return;
        }
        const std::string build = block.GetString("build", "");
        // Only blocks naming no build or build_name ("release") apply.
        if (!build.empty() && build != build_name)
            return;
        apply_block(block, description_, game_);
        // Set only after applying a block for the chosen locale, never for a fallback block. When
        // the chosen locale equals the main locale, its blocks also count here.
        if (!locale.empty() && locale == locale_)
            locale_applied_ = true;
    }

    std::string edition_;
    std::string main_locale_;
    std::string forced_locale_;
    std::string locale_;
    // Once true, main-locale blocks stop standing in for the chosen locale, and Finish reports
    // locale_ as the language.
    bool locale_applied_ = false;
    Description& description_;
    GameIni& game_;
};

} // namespace

GameIni& GetGameIni()
{
    // Built on the first call with GameIni's member initializers, then filled in place by
    // FillAppIni.
    static GameIni record;
    return record;
}

void AddIniFile(const char* name)
{
    // A null name is kept as an empty entry rather than dropped, and FillAppIni still tries to
    // read it as a file.
    ini_file_list().emplace_back(name != nullptr ? name : "");
}

bool FillAppIni(velmo::engine::ini& description)
{
    std::vector<std::string> files;
    // The swap leaves the static list empty, so a second call reads nothing. A file added
    // afterwards waits for the next call.
    files.swap(ini_file_list());
    if (files.empty())
        return true;
    std::string language;
    // Without the os service the language stays empty. Only blocks with no locale or the main
    // locale then apply, unless a file forces a locale.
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
    // Numbered from 1, so "800x600x16" gives 1 and 0 can never come from a match.
    static const char* const modes[] = {"800x600x16", "800x600x32", "1024x768x16", "1024x768x32"};
    return number_of(text, modes, 1, current);
}

int ParseFolderMode(const std::string& text, int current)
{
    // Numbered from 0, so "exec" gives 0.
    static const char* const modes[] = {"exec", "work", "auto", "portable"};
    return number_of(text, modes, 0, current);
}
