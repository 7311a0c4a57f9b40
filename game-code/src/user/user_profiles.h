// The player profiles: an ordered list of named profiles, each holding one
// player's saved game as an opaque byte string, and a current profile.  The
// whole list lives in "profiles.xml" in the save folder (a Boost binary
// archive despite the name; an XML archive form exists but the game does not
// choose it), read when the object is made and rewritten whole, never in
// part, whenever it saves.  A file that does not read, or reads with bytes
// left over, or is empty (the game never leaves one), is set aside
// (kernel/store.h) and the game starts with no profiles; it is never
// overwritten unseen.  A profile whose name is damaged (not a name the name
// field could make: no UTF-8, a control character, a "|", too long, or a
// name taken twice) keeps its progress under a mended name, and the
// player's high-score rows follow it (HandMendedNamesTo).  Until they have
// followed on the disk, the mended names are kept in a record beside the
// file, "profiles.xml.mended", written before the mended file is: a start
// stopped between the two files leaves the rows to follow at the next.
// Whatever did read of a damaged file is kept the same way: the file is
// copied aside first and the mended file replaces it at once, in one
// rename, so that the folder always holds a file that reads with every
// player in it; when the mended file cannot be written the file stays as it
// was (told).  A stored current name that names no profile takes the only
// profile there is; otherwise nobody is current and
// the menu asks the player to choose.  A file that can neither be
// opened nor made, that may not be read, or that cannot be set aside, stops
// nothing: it is left as it is and the game goes on without saving.  A
// profile whose progress does not read is copied to a file of its own
// before anything writes over it.  The player is told of each of these once
// (TakeNotices).  A file that is a link stays one: the saves write through
// it to the file it names, whole, in that file's folder.
#pragma once

#include "user/file_writer.h"
#include "user/progress_links.h"
#include "user/scramble.h"
#include "utils/depot_provider.h"

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CUserProfiles {
public:
    enum : unsigned { archive_binary = 0, archive_xml = 1 };

    // The most characters of a name: the name field's max_length in the
    // menu's layout.
    static constexpr std::size_t name_max_chars = 16;
    // The name a profile whose stored name holds nothing usable is given.
    static constexpr const char* repaired_name = "Player";

    // Whether `name` is one the name field could make: some text of UTF-8,
    // at most name_max_chars characters, no control character (C0, DEL, C1),
    // no "|" (the labels' line break), no line separator, no space first or
    // last, no two spaces together.
    static bool IsTypedName(const std::string& name);
    // `stored` held to those rules: each sequence that is no UTF-8 and each
    // character the field does not take becomes "?", the spaces the field
    // drops go, the rest is cut at name_max_chars; nothing left gives
    // repaired_name.  A name the field could make comes back as it is.
    static std::string RepairName(const std::string& stored);

    struct Profile {
        std::string name;
        std::vector<char> data;
    };

    // The object a profile stores (the game); true on success.
    class ISerializable {
    public:
        virtual bool Load(std::istream& stream) = 0;
        virtual bool Save(std::ostream& stream) = 0;
        // The player's uuid that stored bytes hold, read without loading
        // them into the game.
        virtual bool ReadUuid(std::istream& stream, boost::uuids::uuid& uuid) = 0;
        virtual ~ISerializable() = default;
    };

    // Why the current profile is saved.  A profile whose data did not load,
    // or that was never loaded, keeps its stored bytes through the saves
    // that only pass by (switching away, the exit) until the player's
    // progress is saved.
    enum class SaveKind { progress, passing };

    // `writer` writes the file (empty: whole and flushed to the disk).
    CUserProfiles(unsigned archive_type, std::string file_path, DataHook save_hook, DataHook load_hook,
                  FileWriter writer = {});
    ~CUserProfiles();
    CUserProfiles(const CUserProfiles&) = delete;
    CUserProfiles& operator=(const CUserProfiles&) = delete;

    // Installs the serialiser of the game object (user/profile_serializer.h
    // defines the template) and takes the game's state now as the state of a
    // new player.  The high scores open before it take the names mended.
    template <class Game>
    void SetSerializer(Game& game);
    void SetSerializer(std::unique_ptr<ISerializable> serializer);

    const std::string& GetCurUser() const;
    const std::string& GetUser(std::size_t index) const;
    void GetUsers(std::vector<std::string>& names) const;
    bool AddUser(const std::string& name, bool save);
    bool DeleteUser(const std::string& name, bool save);
    // Saves the profile being left (as a passing save), selects the named one
    // and loads it.
    bool SetCurUser(const std::string& name);
    bool SaveCurProfile(SaveKind kind = SaveKind::progress);
    bool LoadCurProfile();
    // Writes the file whole or not at all; true on success.
    bool Save();

    // The current profile's data did not load: the game holds a new player.
    bool IsCurProfileLoadFailed() const { return _cur_load_failed; }
    // The stored data of a profile (empty for an unknown name).
    const std::vector<char>& GetProfileData(const std::string& name) const;
    const std::string& GetFilePath() const { return _file_path; }
    // False when the file could not be opened, or is damaged and could not
    // be set aside: it is never written this run, and the player's progress
    // is not saved (a screen may say so).
    bool CanSave() const { return !_keep_file; }
    // What the player must be told about the profiles since the last call,
    // each thing once: the file was damaged and where its copy is, the file
    // cannot be read or saved, a profile's progress did not read and where
    // its copy is, the file could not be written.  The game shows them.
    std::vector<std::string> TakeNotices();
    // The profiles whose names were mended as the file was read, or at an
    // earlier start whose high scores did not follow on the disk, with the
    // uuid their stored progress holds, for the high scores to follow; each
    // once.  Nothing while no serialiser is installed (the names wait for
    // it); a profile gone since, or whose bytes hold no uuid, gives none.
    std::vector<MendedName> TakeMendedNames();
    // Gives `book` those names; once it says its rows carry them on the
    // disk, the record of the names is removed.  Nothing while no
    // serialiser is installed.
    void HandMendedNamesTo(IHiscoresBook& book);
    // The record of the mended names beside the file.
    std::string GetMendedRecordPath() const { return _file_path + ".mended"; }

private:
    void ReadFile();
    // Sets the unreadable file aside (logged): moved when nothing read,
    // copied (and replaced at once by what read) otherwise; one that cannot
    // be moved or copied is kept and saving stops.
    void SetDamagedAside(std::size_t profiles_read);
    // Mends the names of the profiles whose names are damaged (not one the
    // name field could make, or a name taken before): RepairName, made
    // unique; when the file was otherwise whole it is copied aside (the
    // mended file replaces it at once) and the player told which names the
    // profiles now have.  Returns the stored
    // current name, following its profile's mended name.
    std::string RepairDamagedNames(bool file_whole, const std::string& cur_name);
    // `name`, or with " 2", " 3" ... (within name_max_chars) when taken.
    static std::string UniqueName(const std::string& name, const std::vector<std::string>& taken);
    // The current profile after reading: the one of the stored name, the
    // first for an empty name; a name that names nobody takes the only
    // profile there is, or leaves the choice to the player (told either way).
    void ChooseCurProfile(const std::string& cur_name);
    // The notices' last sentence: what the game goes on with.
    static std::string GoesOnWith(std::size_t profiles);
    // Logs `format` (with the path), tells the player `notice` and never
    // writes the file this run.
    void StopSaving(const char* format, const std::string& notice);
    // Copies the current profile's stored bytes, which did not load, to a
    // file of their own (an earlier copy of the same bytes serves); its path,
    // or empty when none could be written.
    std::string KeepUnreadProfile();
    // The game takes the state of a new player.
    bool LoadNewPlayer();
    // Both read the stored current name and the list; false when the list
    // ended early at damage (the profiles before it stay).
    bool ReadBinary(const std::string& bytes, std::string& cur_name);
    bool ReadXml(const std::string& bytes, std::string& cur_name);
    std::string WriteBinary();
    std::string WriteXml();
    void CheckArchiveType() const;
    std::list<Profile>::iterator Find(const std::string& name);
    // Takes the names an earlier start mended whose high scores may not
    // have followed; a record that does not read is set aside (told).
    void ReadMendedRecord();
    // Writes the record of _unfollowed whole; false on failure (logged).
    bool WriteMendedRecord();
    // Where the file's bytes are written: the file, or when it is a link,
    // the file the link names (through links to links, relative ones from
    // their own folder), made or not.  A link that loops gives the file.
    std::string WritePath() const;

    unsigned _archive_type;
    DataHook _save_hook;
    DataHook _load_hook;
    std::string _file_path;
    FileWriter _writer;
    std::list<Profile> _profiles;
    std::list<Profile>::iterator _cur_profile;
    std::unique_ptr<ISerializable> _serializer;
    std::vector<char> _empty_profile;
    bool _cur_load_failed = false;
    // The game holds the current profile's state (loaded or saved since it
    // became current).
    bool _cur_held = false;
    // The file could not be opened, or was damaged and could not be set
    // aside: it is never written.
    bool _keep_file = false;
    // The current profile did not load and its stored bytes could not be
    // copied: its progress is not written over them.
    bool _cur_uncopied = false;
    // Names were mended as the file was read.
    bool _names_repaired = false;
    // The file is copied aside and what read replaces it at once.
    bool _write_at_once = false;
    // What a failed write says stands instead, while the file read is still
    // the one on the disk (empty: the progress saved before).
    std::string _unsaved_kept;
    // The last write failed and the player was told: the failures that
    // follow it in a row are not told again.
    bool _write_failure_told = false;
    // The stored and the mended names the high scores have not taken yet;
    // of those, the ones an earlier start mended.
    std::vector<std::pair<std::string, std::string>> _mended;
    std::vector<std::pair<std::string, std::string>> _mended_earlier;
    // The stored and the mended names whose high-score rows may not carry
    // the mended name on the disk yet: what the record holds, once it is
    // written.
    std::vector<std::pair<std::string, std::string>> _unfollowed;
    bool _unfollowed_written = true;
    // A record was read or written this run.
    bool _record_on_disk = false;
    // The file a link names, as logged last.
    mutable std::string _logged_target;
    std::vector<std::string> _notices;
};

// The save folder's "profiles.xml".
std::string GetProfilesPath();

inline velmo::depot_provider<CUserProfiles> user_profiles("user profiles");
