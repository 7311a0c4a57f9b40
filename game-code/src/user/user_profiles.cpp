/*
 * Keeps the player profiles, each a name with opaque progress bytes, in one file written as a
 * Boost binary or XML archive, and mends what it finds damaged there. The constructor reads the
 * file at once. A missing, unreadable, empty or broken file is moved or copied aside, damaged
 * names become unique names the field could type, the current player is chosen, and a record of
 * names mended at an earlier start is read back; when profiles were mended, the list is written
 * again at once. The current player's bytes pass through the ISerializable given to SetSerializer,
 * which must be set before any profile loads or saves. Save writes the record of mended names and
 * then the whole list, through the writer, to the file a chain of links leads to. _keep_file stops
 * every save for the run, and messages for the player gather in _notices until TakeNotices empties
 * them.
 */
#include "user/user_profiles.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/ustring.h"
#include "kernel/data.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/files_aside.h"
#include "player_notices.h"

#include "user/archives.h"

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <unistd.h>

using boost::serialization::make_nvp;

namespace {

// Returned by reference from GetCurUser and GetUser when there is no such profile, so it needs
// static lifetime.
const std::string empty_name;
// Returned by reference from GetProfileData for an unknown name.
const std::vector<char> empty_data;

// Logs only while the kernel log is available; otherwise the message is dropped and the log is
// never dereferenced.
template <class... Args>
void log_error(const char* format, Args... args)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Error(format, args...);
}

template <class... Args>
void log_critical(const char* format, Args... args)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Critical(format, args...);
}

// report_assert may return, so the throw is what keeps the [[noreturn]] promise.
[[noreturn]] void crash(const std::string& text)
{
    velmo::core::report_assert(velmo::core::assert_kind::crash, false, __FILE__, __LINE__, text.c_str());
    throw std::runtime_error(text);
}

// One profile in the XML form of the file: its name, then its data (itself
// XML) copied into the document as it is.  Reading takes the data back as
// the text of its "ProfileData" element, which the stub steps over.
class CNameDataXmlSerializer {
public:
    // Its serialize reads nothing, so loading it only makes the archive parse past the
    // "ProfileData" element; the stream positions before and after bound that element's raw bytes.
    struct ProfileDataStub {
        template <class Archive>
        void serialize(Archive&, unsigned)
        {
        }
    };

    // Each constructor sets one stream only: one built for writing must only be saved, and one
    // built for reading must only be loaded.
    CNameDataXmlSerializer(std::ostream& out, CUserProfiles::Profile& profile) : _out(&out), _profile(profile) {}
    CNameDataXmlSerializer(std::istream& in, CUserProfiles::Profile& profile) : _in(&in), _profile(profile) {}

    // The name goes through the archive, but the data bytes are written straight to the underlying
    // stream, so they land as raw XML inside the UserProfile element. When the bytes already start
    // with a newline, such as the one a save put before them and a load took back, no second
    // newline is added, so the data does not grow across saves. Empty data still gets one.
    template <class Archive>
    void save(Archive& archive, unsigned) const
    {
        archive << make_nvp("UserName", _profile.name);
        const std::vector<char>& data = _profile.data;
        if (data.empty() || data.front() != '\n')
            _out->put('\n');
        _out->write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    // Example: the name ends at offset 120 and the stub's element ends at 480, so 360 bytes are
    // copied into data. The runtime_error thrown here is not an archive_exception, so ReadXml
    // treats it as an unknown failure.
    template <class Archive>
    void load(Archive& archive, unsigned)
    {
        archive >> make_nvp("UserName", _profile.name);
        // Whatever lies between the name and the end of the ProfileData element is stored, the
        // newline before it included.
        const std::streamoff from = _in->tellg();
        ProfileDataStub stub;
        archive >> make_nvp("ProfileData", stub);
        const std::streamoff to = _in->tellg();
        if (from < 0 || to < from)
            throw std::runtime_error("profile data out of place");
        _profile.data.resize(static_cast<std::size_t>(to - from));
        // Seeking back rereads the bytes the archive already consumed; the archive's own position
        // is not touched.
        _in->seekg(from);
        _in->read(_profile.data.data(), to - from);
    }

    // Sends saving to save() and loading to load().
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    std::ostream* _out = nullptr;
    std::istream* _in = nullptr;
    // A reference: the serializer must not outlive the profile it fills or writes.
    CUserProfiles::Profile& _profile;
};

// Only what follows the last profile of a whole XML file: the root's end.
bool is_document_end(const std::string& bytes, std::size_t from)
{
    // Example: "\n</boost_serialization>\n" from offset 0 gives true, and a profile's opening tag
    // there gives false.
    static const std::string root_end = "</boost_serialization>";
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // When only blanks remain, first equals the size; comparing at that position gives a mismatch,
    // and the function returns false.
    const std::size_t first = std::find_if_not(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), blank) -
                              bytes.begin();
    if (bytes.compare(first, root_end.size(), root_end) != 0)
        return false;
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(first + root_end.size()), bytes.end(), blank);
}

// The copies of unread profiles beside the file: "<file>.unread", then
// "-2", "-3" ...
constexpr int max_unread_copies = 100;

// A regular file this process may not read: intact as far as anyone knows,
// so it is no damage.
bool is_unreadable_for_permission(const std::string& path)
{
    std::error_code error;
    // The && order matters: errno is read only after access has failed. The error_code form of
    // is_regular_file does not throw, and a missing path gives false.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) != 0 && errno == EACCES;
}

// A character the name field takes: no control character (C0, DEL, C1),
// no "|" (the labels' line break) and no line or paragraph separator.
bool IsNameChar(std::uint32_t c)
{
    // Examples: a tab (0x09) and 0x85 are refused, 'é' (0xE9) is taken.
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0) && c != '|' && c != 0x2028 && c != 0x2029;
}

} // namespace

// A name counts as typed when RepairName leaves it unchanged; an empty name never does, so it is
// always repaired.
bool CUserProfiles::IsTypedName(const std::string& name)
{
    return !name.empty() && RepairName(name) == name;
}

// Walks the stored UTF-8 one sequence at a time. A sequence that does not validate, or a refused
// character, becomes '?'; leading and doubled spaces are dropped and a trailing one is removed; an
// empty result becomes repaired_name. Example: "  Ann\tLee  " gives "Ann?Lee".
std::string CUserProfiles::RepairName(const std::string& stored)
{
    velmo::core::ustring name;
    std::size_t chars = 0;
    const char* p = stored.data();
    const char* const end = p + stored.size();
    // chars counts only kept characters, so skipped spaces do not use up the limit; with a
    // trailing space removed, the result can hold name_max_chars - 1.
    while (p < end && chars < name_max_chars) {
        // The pointer advances by the whole step either way, so a bad sequence yields a single
        // '?'.
        const std::size_t step = velmo::core::utf8_step(p, end);
        std::uint32_t c = '?';
        if (velmo::core::validate_utf8(p, step)) {
            c = velmo::core::decode_utf8(p, end);
            if (!IsNameChar(c))
                c = '?';
        }
        p += step;
        // As the field types it: no space first, none after another.
        if (c == ' ' && (name.empty() || name.back() == ' '))
            continue;
        name.append_char(c);
        ++chars;
    }
    if (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? std::string(repaired_name) : std::string(name);
}

namespace {

// The check given to PutAtFreeName: true only when the file opens and its whole content equals
// bytes.
bool file_holds(const std::string& path, const std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == bytes;
}

} // namespace

BOOST_CLASS_VERSION(CNameDataXmlSerializer::ProfileDataStub, 255)

namespace boost::serialization {

template <class Archive>
void save(Archive& archive, const CUserProfiles::Profile& profile, unsigned)
{
    // The binary form is the name, then the data; load must read them in this order.
    archive << profile.name << profile.data;
}

// The lengths are checked by the archive (user/archives.h).
template <class Archive>
void load(Archive& archive, CUserProfiles::Profile& profile, unsigned)
{
    try {
        // Failed lengths throw from the archive; the exception is logged and rethrown so that
        // ReadFile's handlers see it.
        archive >> profile.name >> profile.data;
    } catch (const std::exception& e) {
        log_critical("Profile: serialization failure - %s", e.what());
        throw;
    }
}

} // namespace boost::serialization

BOOST_SERIALIZATION_SPLIT_FREE(CUserProfiles::Profile)

std::string GetProfilesPath()
{
    // The folder and the file name are joined without a separator, so the folder string must end
    // with one.
    return std::string(velmo::kernel_store->GetFolder()) + "profiles.xml";
}

// _cur_profile starts at end(), which means no current player, and the file is read before the
// constructor returns, so a built object already holds the profiles and notices.
CUserProfiles::CUserProfiles(unsigned archive_type, std::string file_path, DataHook save_hook, DataHook load_hook,
                             FileWriter writer)
    : _archive_type(archive_type),
      _save_hook(std::move(save_hook)),
      _load_hook(std::move(load_hook)),
      _file_path(std::move(file_path)),
      _writer(WriterOrDurable(std::move(writer))),
      _cur_profile(_profiles.end())
{
    ReadFile();
}

CUserProfiles::~CUserProfiles() = default;

void CUserProfiles::CheckArchiveType() const
{
    // Any value but the two known archive kinds is a crash, not a logged error.
    if (_archive_type != archive_binary && _archive_type != archive_xml)
        crash("CUserProfiles: unknown archive type: " + std::to_string(_archive_type));
}

void CUserProfiles::ReadFile()
{
    velmo::IFileSystem& files = *velmo::kernel_file_system;
    // A missing file is not damage: the game starts without profiles.
    if (!files.IsFileExist(_file_path.c_str())) {
        // ResetFile is used as a test that the file can be made; failing it stops saving for the
        // run.
        if (!files.ResetFile(_file_path.c_str())) {
            StopSaving("CUserProfiles: can not open user profiles file: %s; the game goes on without profiles and "
                       "progress cannot be saved this run.",
                       "Your progress cannot be saved this time: the file\n" + _file_path +
                           "\ncannot be opened or created. You can play, but nothing will be kept.");
            return;
        }
        // The file can be made; it is written with the first profile.  An
        // empty file is never left: one found is damage.  The file made is
        // the one a link names, and the link stays.
        std::remove(WritePath().c_str());
        return;
    }
    velmo::core::dynamic_interface<velmo::IReadData> stream = files.ReadFile(_file_path.c_str());
    // A file the process may not read is left untouched rather than set aside.
    if (!stream && is_unreadable_for_permission(_file_path)) {
        StopSaving("CUserProfiles: %s may not be read (no permission); it is left as it is, and progress cannot be "
                   "saved this run.",
                   "The player profiles in\n" + _file_path +
                       "\ncannot be read: the game has no permission to read the file. It is left as it is; you "
                       "can play, but nothing will be kept this time.");
        return;
    }
    if (!stream) {
        // There but not readable as a file (a folder, a device): as damaged.
        SetDamagedAside(0);
        return;
    }
    // A zero-sized file is set aside with no profiles read, so it is moved and a new file is
    // written later.
    if (stream->GetSize() == 0) {
        // The game never writes an empty file: this one lost its bytes (a
        // write the disk did not finish).
        stream.reset();
        log_error("CUserProfiles: user profiles file corrupted - %s is empty", _file_path.c_str());
        SetDamagedAside(0);
        return;
    }
    // Checked only once there are bytes to parse, so a missing or empty file never crashes on the
    // type.
    CheckArchiveType();

    std::string bytes(stream->GetSize(), '\0');
    // The string is cut to what Read returned, so a short read is parsed as it is and shows up as
    // damage.
    bytes.resize(stream->Read(&bytes[0], static_cast<unsigned long>(bytes.size())));
    stream.reset();
    // The hook may change the bytes in place, at a fixed length, before they are parsed; Save
    // calls _save_hook on the bytes it writes.
    if (_load_hook)
        _load_hook(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());

    std::string cur_name;
    bool whole = false;
    try {
        // whole stays false when parsing throws; ReadXml keeps the profiles it read before the
        // failure.
        whole = _archive_type == archive_xml ? ReadXml(bytes, cur_name) : ReadBinary(bytes, cur_name);
    } catch (const std::exception& e) {
        log_error("CUserProfiles: user profiles file corrupted - %s", e.what());
    } catch (...) {
        log_error("%s", "CUserProfiles: user profiles file corrupted - unknown error");
    }
    if (!whole) {
        // A binary list that failed is dropped whole; the XML profiles read before the damage are
        // kept, and their count decides whether the file is moved or only copied aside.
        if (_archive_type == archive_binary)
            _profiles.clear();
        SetDamagedAside(_profiles.size());
    }
    // Names are mended in a broken file too, and the current name is moved to a profile's mended
    // name.
    cur_name = RepairDamagedNames(whole, cur_name);
    ChooseCurProfile(cur_name);
    // Runs after the names are mended so that the stored pairs can be matched against the mended
    // list and against _unfollowed.
    ReadMendedRecord();
    // The copy set aside holds the file as it was; the mended profiles
    // replace the file at once, in one rename, so that the folder always
    // holds a file that reads with every player in it.
    if (_write_at_once && !_keep_file && !Save())
        log_error("CUserProfiles: the mended profiles could not be written; %s stays as it was and is mended "
                  "again at the next start.",
                  _file_path.c_str());
}

// Two passes over the list. The first keeps the typed names, first of each spelling; the second
// renames every other profile with UniqueName and records the old and new names in _mended and
// _unfollowed. Example: "Ann", "Ann", "" gives "Ann", "Ann 2" and repaired_name.
std::string CUserProfiles::RepairDamagedNames(bool file_whole, const std::string& cur_name)
{
    // The names that stand as they are: whole, as the field types them, the
    // first of their spelling.
    std::vector<const Profile*> intact;
    // Pointers into a std::list stay valid while the second pass renames profiles.
    std::vector<std::string> taken;
    for (const Profile& profile : _profiles)
        if (IsTypedName(profile.name) && std::find(taken.begin(), taken.end(), profile.name) == taken.end()) {
            intact.push_back(&profile);
            taken.push_back(profile.name);
        }
    std::string cur = cur_name;
    std::vector<std::string> repaired;
    std::size_t number = 0;
    for (Profile& profile : _profiles) {
        ++number;
        if (std::find(intact.begin(), intact.end(), &profile) != intact.end())
            continue;
        const std::string name = UniqueName(RepairName(profile.name), taken);
        log_error("CUserProfiles: the name of profile %u in %s is damaged; the profile is kept as \"%s\".",
                  static_cast<unsigned>(number), _file_path.c_str(), name.c_str());
        // The last player's stored name follows their profile.
        if (cur == cur_name && profile.name == cur_name &&
            std::find(taken.begin(), taken.end(), cur_name) == taken.end())
            cur = name;
        _mended.emplace_back(profile.name, name);
        _unfollowed.emplace_back(profile.name, name);
        _unfollowed_written = false;
        profile.name = name;
        taken.push_back(name);
        repaired.push_back(name);
    }
    // Nothing to tell when every name stood; the current name is returned unchanged.
    if (repaired.empty())
        return cur;
    _names_repaired = true;
    const std::string which = QuotedNames(repaired);
    const std::string told = repaired.size() == 1
                                 ? "A player's name in the file of player profiles could not be read as it was, so "
                                   "that profile is kept, with its progress, as " +
                                       which + "."
                                 : std::to_string(repaired.size()) +
                                       " players' names in the file of player profiles could not be read as they "
                                       "were, so those profiles are kept, with their progress, as " +
                                       which + ".";
    // A damaged file is set aside already, and told: the names are told
    // beside it.
    if (!file_whole) {
        _notices.push_back(told);
        return cur;
    }
    // The file stays in place until the mended one replaces it.
    const std::string aside = velmo::CopyFileAside(_file_path);
    if (aside.empty()) {
        StopSaving("CUserProfiles: %s holds damaged names and could not be copied aside; it is kept, and progress "
                   "cannot be saved this run.",
                   told + " The file\n" + _file_path +
                       "\ncould not be copied aside. It is left as it is; you can play, but nothing will be kept "
                       "this time.");
        return cur;
    }
    log_error("CUserProfiles: %s copied aside as %s; the game goes on with the %u profiles, names mended.",
              _file_path.c_str(), aside.c_str(), static_cast<unsigned>(_profiles.size()));
    _notices.push_back(told + " The file as it was is kept as\n" + aside);
    _write_at_once = true;
    _unsaved_kept = "The file stays as it was, and the names are mended again at the next start.";
    return cur;
}

// Returns name when free, else the first free "name N" from N = 2; example: with "Ann" and "Ann 2"
// taken, "Ann 3". The loop ends because taken is finite.
std::string CUserProfiles::UniqueName(const std::string& name, const std::vector<std::string>& taken)
{
    if (std::find(taken.begin(), taken.end(), name) == taken.end())
        return name;
    for (int n = 2;; ++n) {
        const std::string suffix = " " + std::to_string(n);
        // The number stands within the field's length.
        velmo::core::ustring base(name);
        // The suffix is ASCII, so its byte count equals its character count, and the cut keeps
        // base plus suffix within name_max_chars characters.
        while (base.length() + suffix.size() > name_max_chars)
            base.pop_back();
        // The cut can end on a space, which would leave two spaces before the number.
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        const std::string candidate = std::string(base) + suffix;
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
}

void CUserProfiles::ChooseCurProfile(const std::string& cur_name)
{
    // An empty stored name picks the first profile, which is end() when the list is empty.
    _cur_profile = cur_name.empty() ? _profiles.begin() : Find(cur_name);
    if (_cur_profile != _profiles.end() || cur_name.empty() || _profiles.empty())
        return;
    // The stored name of the last player names nobody: it is damaged, or
    // the name in the list was and is mended.  The only player is the one;
    // otherwise the player chooses (the menu asks while nobody is current).
    if (_profiles.size() == 1) {
        _cur_profile = _profiles.begin();
        log_error("CUserProfiles: the current profile's name in %s names no profile; the only profile, \"%s\", "
                  "is taken.",
                  _file_path.c_str(), _cur_profile->name.c_str());
        _notices.push_back("The name of the last player could not be read. The game goes on with \"" +
                           _cur_profile->name + "\", the only player it knows.");
        return;
    }
    log_error("CUserProfiles: the current profile's name in %s names no profile; the player is asked to choose.",
              _file_path.c_str());
    _notices.push_back("The name of the last player could not be read. Please choose your name from the list of "
                       "players, or make a new one.");
}

// profiles_read decides the way aside: with none, the file is moved away and a new one is written
// later; with some, it is copied and rewritten at once. An empty path from either call means
// failure.
void CUserProfiles::SetDamagedAside(std::size_t profiles_read)
{
    // Profiles that did read replace the file at once, which stays in place
    // until then; with none there is nothing to keep it for.
    const std::string aside =
        profiles_read == 0 ? velmo::SetFileAside(_file_path) : velmo::CopyFileAside(_file_path);
    if (!aside.empty() && profiles_read != 0) {
        _write_at_once = true;
        _unsaved_kept = "The file stays as it was, and is read again at the next start.";
    }
    if (aside.empty()) {
        StopSaving("CUserProfiles: %s cannot be read and could not be set aside; it is kept, and progress cannot "
                   "be saved this run.",
                   "The player profiles in\n" + _file_path +
                       "\nare damaged, and the file could not be moved aside. It is left as it is; you can play, "
                       "but nothing will be kept this time.");
        return;
    }
    log_error("CUserProfiles: %s set aside as %s; the game goes on with the %u profiles read before the damage.",
              _file_path.c_str(), aside.c_str(), static_cast<unsigned>(profiles_read));
    _notices.push_back("The file of player profiles was damaged and could not be read. The file as it was is "
                       "kept as\n" +
                       aside + "\n" +
                       (profiles_read == 0 ? std::string("None of the profiles could be read: the game starts "
                                                         "without players.")
                                           : GoesOnWith(profiles_read)));
}

// Picks the wording by count: 0, 1, or more.
std::string CUserProfiles::GoesOnWith(std::size_t profiles)
{
    if (profiles == 0)
        return "No other profile is left: the game starts without players.";
    if (profiles == 1)
        return "The game goes on with the one profile that could be read.";
    return "The game goes on with the " + std::to_string(profiles) + " profiles that could be read.";
}

// format must take exactly one %s, which receives the file path; the notice goes to the player as
// given.
void CUserProfiles::StopSaving(const char* format, const std::string& notice)
{
    _keep_file = true;
    log_error(format, _file_path.c_str());
    _notices.push_back(notice);
}

// Each notice is handed out once; the list is left empty.
std::vector<std::string> CUserProfiles::TakeNotices()
{
    return std::exchange(_notices, {});
}

// Needs the serializer to read each profile's uuid; without one it returns nothing and leaves both
// lists for a later call. Otherwise both lists are emptied, even for pairs that are skipped: pairs
// whose mended name left the list, whose data does not read, or whose uuid is nil.
std::vector<MendedName> CUserProfiles::TakeMendedNames()
{
    std::vector<MendedName> names;
    if (!_serializer)
        return names;
    const auto earlier = std::exchange(_mended_earlier, {});
    for (const auto& [stored, mended] : std::exchange(_mended, {})) {
        const auto found = Find(mended);
        if (found == _profiles.end())
            continue;
        MendedName name;
        MemoryReadStream in(found->data.data(), found->data.size());
        if (!_serializer->ReadUuid(in, name.uuid)) {
            log_error("CUserProfiles: the progress of \"%s\" does not read; no high score follows its mended name.",
                      mended.c_str());
            continue;
        }
        // A player never played holds none yet, and has no high score.
        if (name.uuid.is_nil())
            continue;
        name.stored = stored;
        name.mended = mended;
        // Marks the pairs that came from the record of an earlier start.
        name.earlier = std::find(earlier.begin(), earlier.end(), std::make_pair(stored, mended)) != earlier.end();
        for (const Profile& other : _profiles)
            if (other.name != mended)
                name.others.push_back(other.name);
        names.push_back(std::move(name));
    }
    return names;
}

// Writes the current profile's bytes under the first free numbered name and returns its path,
// empty on failure. _cur_profile must point to a profile.
std::string CUserProfiles::KeepUnreadProfile()
{
    const std::vector<char>& bytes = _cur_profile->data;
    return velmo::PutAtFreeName(
        velmo::NumberedNames{_file_path + ".unread", "", max_unread_copies},
        [this, &bytes](const std::string& path) { return _writer(path, bytes.data(), bytes.size()); },
        [&bytes](const std::string& path) { return file_holds(path, bytes); });
}

// Example: a 500-byte file whose list ends at byte 420 returns false; bad data inside throws from
// the checked archive.
bool CUserProfiles::ReadBinary(const std::string& bytes, std::string& cur_name)
{
    MemoryReadStream in(bytes.data(), bytes.size());
    boost::archive::checked_binary_iarchive archive(in, boost::archive::no_codecvt);
    archive >> cur_name >> _profiles;
    // A damaged count or length can end the list early and still read: the
    // file is whole only when the list ends where the file does.
    const std::streamoff end = in.tellg();
    if (end < 0 || static_cast<std::size_t>(end) != bytes.size()) {
        log_error("CUserProfiles: user profiles file corrupted - the list ends at byte %lld of %llu",
                  static_cast<long long>(end), static_cast<unsigned long long>(bytes.size()));
        return false;
    }
    return true;
}

bool CUserProfiles::ReadXml(const std::string& bytes, std::string& cur_name)
{
    MemoryReadStream in(bytes.data(), bytes.size());
    // The header is read explicitly, so the position after it can be taken for the rewind below.
    boost::archive::skip_xml_iarchive archive(in, boost::archive::no_header | boost::archive::no_xml_tag_checking);
    archive.read_header();
    const std::streamoff start = in.tellg();
    try {
        archive >> make_nvp("CurUserName", cur_name);
    } catch (const boost::archive::archive_exception&) {
        cur_name.clear();
        in.clear();
        in.seekg(start);
    }
    for (;;) {
        const std::streamoff at = in.tellg();
        // The profile is added before reading so that the serializer fills it in place; a failed
        // read removes it again.
        _profiles.emplace_back();
        try {
            CNameDataXmlSerializer profile(in, _profiles.back());
            archive >> make_nvp("UserProfile", profile);
        } catch (const boost::archive::archive_exception& e) {
            _profiles.pop_back();
            // The list ends with an exception; it is a whole file only when the failing read began
            // just before the root's end tag.
            if (is_document_end(bytes, static_cast<std::size_t>(at)))
                return true;
            log_critical("Profile: serialization failure - %s", e.what());
            return false;
        } catch (...) {
            _profiles.pop_back();
            log_error("%s", "CUserProfiles: unknown load failure");
            return false;
        }
    }
}

// Linear search returning the first match; AddUser refuses duplicates and RepairDamagedNames makes
// names unique.
std::list<CUserProfiles::Profile>::iterator CUserProfiles::Find(const std::string& name)
{
    for (auto it = _profiles.begin(); it != _profiles.end(); ++it)
        if (it->name == name)
            return it;
    return _profiles.end();
}

void CUserProfiles::SetSerializer(std::unique_ptr<ISerializable> serializer)
{
    CheckArchiveType();
    // The message is literal text, not a test that is run.
    if (!serializer)
        crash("_profile_serializer != NULL");
    _serializer = std::move(serializer);
    // The bytes the serializer saves now become the start of every new player and of
    // LoadNewPlayer, so whatever state it holds when set is what they start from.
    std::ostringstream out;
    if (!_serializer->Save(out))
        crash("CUserProfiles: create empty profile failure.");
    const std::string bytes = out.str();
    _empty_profile.assign(bytes.begin(), bytes.end());
    // High scores read before the profiles take the names mended now.
    if (progress_links.hiscores != nullptr)
        HandMendedNamesTo(*progress_links.hiscores);
}

const std::string& CUserProfiles::GetCurUser() const
{
    // The reference stays valid only while the current profile is neither renamed nor deleted.
    return _cur_profile != _profiles.end() ? _cur_profile->name : empty_name;
}

const std::string& CUserProfiles::GetUser(std::size_t index) const
{
    if (index >= _profiles.size())
        return empty_name;
    // Walks the list from the front, so the cost grows with index.
    return std::next(_profiles.begin(), static_cast<std::ptrdiff_t>(index))->name;
}

void CUserProfiles::GetUsers(std::vector<std::string>& names) const
{
    names.clear();
    for (const Profile& profile : _profiles)
        names.push_back(profile.name);
}

const std::vector<char>& CUserProfiles::GetProfileData(const std::string& name) const
{
    for (const Profile& profile : _profiles)
        if (profile.name == name)
            return profile.data;
    return empty_data;
}

bool CUserProfiles::AddUser(const std::string& name, bool save)
{
    if (Find(name) != _profiles.end())
        return false;
    // Without save, the new profile lives only in memory until the next Save.
    _profiles.push_back(Profile{name, _empty_profile});
    return save ? Save() : true;
}

bool CUserProfiles::DeleteUser(const std::string& name, bool save)
{
    const auto found = Find(name);
    if (found == _profiles.end())
        return false;
    if (found == _cur_profile) {
        // Clears the current player before erasing, so _cur_profile never points at a freed node.
        _cur_profile = _profiles.end();
        _cur_load_failed = false;
    }
    _profiles.erase(found);
    return save ? Save() : true;
}

bool CUserProfiles::SetCurUser(const std::string& name)
{
    if (name.empty())
        return false;
    const auto found = Find(name);
    if (found == _profiles.end()) {
        log_error("CUserProfiles::SetCurUser failed - no user \"%s\" found", name.c_str());
        return false;
    }
    // The outgoing player's save result is ignored; the return value reports only the load.
    SaveCurProfile(SaveKind::passing);
    _cur_profile = found;
    return LoadCurProfile();
}

bool CUserProfiles::SaveCurProfile(SaveKind kind)
{
    if (!_serializer || _cur_profile == _profiles.end())
        return false;
    // The stored bytes of a profile the game does not hold (it did not
    // load, or was never loaded) are the player's only copy: a save that
    // merely passes by leaves them alone.
    if (!_cur_held && kind == SaveKind::passing)
        return Save();
    // Set when a profile that did not load also could not be copied: its stored bytes are never
    // overwritten.
    if (_cur_uncopied) {
        log_error("CUserProfiles: the progress of \"%s\" is not saved over its stored data, which did not load "
                  "and could not be copied.",
                  _cur_profile->name.c_str());
        return Save();
    }
    std::ostringstream out;
    if (!_serializer->Save(out))
        return false;
    const std::string bytes = out.str();
    _cur_profile->data.assign(bytes.begin(), bytes.end());
    // The bytes now match what the game holds, so the failure flags no longer apply.
    _cur_load_failed = false;
    _cur_held = true;
    return Save();
}

bool CUserProfiles::LoadCurProfile()
{
    // The flags describe the profile now current, so they are reset before any early return.
    _cur_load_failed = false;
    _cur_held = false;
    _cur_uncopied = false;
    if (!_serializer || _cur_profile == _profiles.end())
        return false;
    {
        MemoryReadStream in(_cur_profile->data.data(), _cur_profile->data.size());
        _cur_held = _serializer->Load(in);
        if (_cur_held)
            return true;
    }
    _cur_load_failed = true;
    // With no stored bytes there is nothing to keep, so no copy is made.
    if (_cur_profile->data.empty())
        return LoadNewPlayer();
    // The stored bytes are the player's only copy of their progress: they
    // are kept before any save may write over them.
    const std::string copy = KeepUnreadProfile();
    // An empty path means the copy failed; SaveCurProfile then refuses to overwrite the bytes.
    _cur_uncopied = copy.empty();
    if (_cur_uncopied) {
        log_error("CUserProfiles: the progress of \"%s\" does not load and could not be copied aside; it is kept "
                  "in %s and not saved over.",
                  _cur_profile->name.c_str(), _file_path.c_str());
        _notices.push_back("The progress of player \"" + _cur_profile->name +
                           "\" could not be read, and could not be copied aside: the game starts it anew, but keeps "
                           "the stored progress in\n" +
                           _file_path + "\nand does not save over it.");
    } else {
        log_error("CUserProfiles: the progress of \"%s\" does not load; its stored bytes are copied to %s and the "
                  "game holds a new player.",
                  _cur_profile->name.c_str(), copy.c_str());
        _notices.push_back("The progress of player \"" + _cur_profile->name +
                           "\" could not be read: the game starts it anew. A copy of the stored progress is kept "
                           "as\n" +
                           copy);
    }
    return LoadNewPlayer();
}

// Only called after LoadCurProfile has checked that a serializer is set.
bool CUserProfiles::LoadNewPlayer()
{
    MemoryReadStream in(_empty_profile.data(), _empty_profile.size());
    return _serializer->Load(in);
}

std::string CUserProfiles::WriteBinary()
{
    std::ostringstream out;
    {
        // The archive is scoped so that its destructor finishes the output before str() is taken.
        boost::archive::binary_oarchive archive(out, boost::archive::no_codecvt);
        const std::string& cur_name = GetCurUser();
        // Current name first, then the list: the order ReadBinary reads.
        archive << cur_name << _profiles;
    }
    return out.str();
}

std::string CUserProfiles::WriteXml()
{
    std::ostringstream out;
    {
        // Its destructor writes the root's end tag, which is_document_end looks for on reading.
        boost::archive::xml_oarchive archive(out);
        // Newlines go straight to the stream, outside the archive, so the file has one element per
        // line.
        out.put('\n');
        archive << make_nvp("CurUserName", GetCurUser());
        for (Profile& profile : _profiles) {
            out.put('\n');
            const CNameDataXmlSerializer item(out, profile);
            archive << make_nvp("UserProfile", item);
        }
    }
    return out.str();
}

bool CUserProfiles::Save()
{
    CheckArchiveType();
    // Said once, when the file was read.
    if (_keep_file)
        return false;
    std::string bytes;
    try {
        bytes = _archive_type == archive_xml ? WriteXml() : WriteBinary();
    } catch (const std::exception& e) {
        log_error("CUserProfiles: user profiles file write failure - %s", e.what());
        return false;
    } catch (...) {
        log_error("%s", "CUserProfiles: user profiles file write failure");
        return false;
    }
    if (_save_hook)
        _save_hook(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    // The mended names are on the disk before the file that holds them, so
    // that the high scores follow them even when the game stops in between.
    if (!_unfollowed_written)
        WriteMendedRecord();
    // Written to the link's target, so the link itself survives.
    const bool written = _writer(WritePath(), bytes.data(), bytes.size());
    if (written) {
        // A written file carries everything, so nothing remains to be written at once.
        _write_at_once = false;
        _unsaved_kept.clear();
        // A failure after this one is news again.
        _write_failure_told = false;
    } else {
        log_error("%s", "CUserProfiles: user profiles file write failure");
        // Told once for failures in a row: a later save that is written
        // holds it all.
        if (!_write_failure_told) {
            _write_failure_told = true;
            _notices.push_back(UnsavedFileNotice("The player profiles", _file_path,
                                                 _unsaved_kept.empty() ? "The progress saved before is kept as it was."
                                                                       : _unsaved_kept));
        }
        return false;
    }
    return true;
}

namespace {

// The record of mended names is a binary archive of (stored, mended) pairs,
// through the hooks of the file.  It holds a few names: anything larger is
// damage.
constexpr std::size_t max_mended_record_bytes = 1 << 20;

} // namespace

void CUserProfiles::ReadMendedRecord()
{
    velmo::IFileSystem& files = *velmo::kernel_file_system;
    const std::string path = GetMendedRecordPath();
    if (!files.IsFileExist(path.c_str()))
        return;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool read = false;
    velmo::core::dynamic_interface<velmo::IReadData> stream = files.ReadFile(path.c_str());
    // A stream that failed or is too big falls through with read still false, and the record is
    // set aside.
    if (stream && stream->GetSize() <= max_mended_record_bytes) {
        std::string bytes(stream->GetSize(), '\0');
        bytes.resize(stream->Read(bytes.data(), static_cast<unsigned long>(bytes.size())));
        stream.reset();
        if (_load_hook)
            _load_hook(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        try {
            MemoryReadStream in(bytes.data(), bytes.size());
            boost::archive::checked_binary_iarchive archive(in, boost::archive::no_codecvt);
            archive >> pairs;
            const std::streamoff end = in.tellg();
            // Like the profiles file, the record counts only when its archive ends exactly at the
            // file's end.
            read = end >= 0 && static_cast<std::size_t>(end) == bytes.size();
        } catch (...) {
        }
    }
    stream.reset();
    if (!read) {
        const std::string aside = velmo::SetFileAside(path);
        const std::string kept = aside.empty() ? "it could not be set aside" : "set aside as " + aside;
        log_error("CUserProfiles: the record of mended names %s does not read; %s.", path.c_str(), kept.c_str());
        _notices.push_back("The record of the players' names mended at an earlier start could not be read" +
                           (aside.empty() ? std::string(". ") : ". It is kept as\n" + aside + "\n") +
                           "High scores of those players may still stand under the names they had before.");
        return;
    }
    // Lets HandMendedNamesTo remove the record once the high scores have taken the names.
    _record_on_disk = true;
    for (const auto& names : pairs) {
        // A profile deleted since has no rows to follow.
        if (Find(names.second) == _profiles.end() ||
            std::find(_unfollowed.begin(), _unfollowed.end(), names) != _unfollowed.end())
            continue;
        log_error("CUserProfiles: the high scores of \"%s\" may not have followed its mended name at an earlier "
                  "start; they follow it now.",
                  names.second.c_str());
        _mended.push_back(names);
        _mended_earlier.push_back(names);
        _unfollowed.push_back(names);
    }
}

// Writes _unfollowed as a binary archive through the same hooks and writer as the profiles file;
// on failure the flags stay, so the next Save tries again.
bool CUserProfiles::WriteMendedRecord()
{
    const std::string path = GetMendedRecordPath();
    std::string bytes;
    try {
        std::ostringstream out;
        {
            boost::archive::binary_oarchive archive(out, boost::archive::no_codecvt);
            archive << _unfollowed;
        }
        bytes = out.str();
    } catch (const std::exception& e) {
        log_error("CUserProfiles: the record of mended names %s cannot be made - %s", path.c_str(), e.what());
        return false;
    }
    if (_save_hook)
        _save_hook(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    if (!_writer(path, bytes.data(), bytes.size())) {
        log_error("CUserProfiles: the record of mended names %s could not be written; a start stopped before "
                  "the high scores follow the names leaves them under the names before.",
                  path.c_str());
        return false;
    }
    _unfollowed_written = true;
    _record_on_disk = true;
    return true;
}

// The names are handed over only with a serializer and when the book takes them; then nothing is
// left to follow, and the record is removed.
void CUserProfiles::HandMendedNamesTo(IHiscoresBook& book)
{
    if (!_serializer || !book.FollowMendedNames(TakeMendedNames()))
        return;
    // The rows carry every mended name on the disk.
    _unfollowed.clear();
    _unfollowed_written = true;
    if (!_record_on_disk)
        return;
    const std::string path = GetMendedRecordPath();
    std::error_code error;
    // remove returns false with no error when the record is already gone, which counts as removed
    // too.
    if (std::filesystem::remove(path, error) || !error)
        _record_on_disk = false;
    else
        log_error("CUserProfiles: the record of mended names %s could not be removed (%s); the names are handed "
                  "to the high scores again at the next start.",
                  path.c_str(), error.message().c_str());
}

// Follows a chain of links from _file_path to the file behind it; a relative target is resolved
// against the link's folder, so "dir/p.xml" -> "../shared/p.xml" gives "dir/../shared/p.xml". A
// final target that does not exist is still returned, so writing creates it.
std::string CUserProfiles::WritePath() const
{
    namespace fs = std::filesystem;
    // As many links as the system follows in one path.
    constexpr int max_links = 40;
    std::error_code error;
    fs::path path = _file_path;
    for (int links = 0; fs::is_symlink(path, error); ++links) {
        const fs::path target = fs::read_symlink(path, error);
        // A target that cannot be read, or a chain past 40 links, makes the path itself the one
        // written.
        if (error || links == max_links) {
            log_error("CUserProfiles: the link %s does not lead to a file; it is written over as a file.",
                      _file_path.c_str());
            return _file_path;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    // Logs each new target once; _logged_target is changed even though the method is const.
    if (path != fs::path(_file_path) && path.string() != _logged_target && velmo::kernel_log.is_available()) {
        _logged_target = path.string();
        velmo::kernel_log->Info("CUserProfiles: %s is a link; the profiles are written to %s.", _file_path.c_str(),
                                path.c_str());
    }
    return path.string();
}
