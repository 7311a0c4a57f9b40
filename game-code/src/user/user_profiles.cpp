#include "user/user_profiles.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/data.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

const std::string empty_name;
const std::vector<char> empty_data;

// While the file is read: no name or data can be longer than the file, so a
// damaged length never asks for more memory than that.
std::size_t read_limit = 0;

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

[[noreturn]] void crash(const std::string& text)
{
    velmo::core::report_assert(velmo::core::assert_kind::crash, false, __FILE__, __LINE__, text.c_str());
    throw std::runtime_error(text);
}

void check_length(std::uint64_t length)
{
    if (length > read_limit)
        throw std::length_error("stored length exceeds the file");
}

// Boost reads its header's signature with a length it does not check, so a
// damaged length would ask for terabytes before the signature is compared:
// compare the length and the text first.
void check_signature(const std::string& bytes)
{
    static const char signature[] = "serialization::archive";
    const std::uint64_t size = sizeof signature - 1;
    std::uint64_t stored = 0;
    if (bytes.size() < sizeof stored + size)
        throw std::length_error("file shorter than the archive header");
    std::memcpy(&stored, bytes.data(), sizeof stored);
    if (stored != size || bytes.compare(sizeof stored, size, signature) != 0)
        throw std::runtime_error("invalid signature");
}

// The same bytes as Boost's own string and char-vector forms (a length, then
// the bytes), with the length checked before anything is allocated.
template <class Container>
void load_bytes(boost::archive::binary_iarchive& archive, Container& out, bool collection)
{
    std::uint64_t length = 0;
    if (collection) {
        boost::serialization::collection_size_type count;
        archive >> count;
        length = count;
    } else {
        std::size_t size = 0;
        archive >> size;
        length = size;
    }
    check_length(length);
    out.resize(static_cast<std::size_t>(length));
    if (length != 0)
        archive.load_binary(&out[0], static_cast<std::size_t>(length));
}

} // namespace

namespace boost::serialization {

template <class Archive>
void save(Archive& archive, const CUserProfiles::Profile& profile, unsigned)
{
    archive << profile.name << profile.data;
}

template <class Archive>
void load(Archive& archive, CUserProfiles::Profile& profile, unsigned)
{
    try {
        load_bytes(archive, profile.name, false);
        load_bytes(archive, profile.data, true);
    } catch (const std::exception& e) {
        log_critical("Profile: serialization failure - %s", e.what());
        throw;
    }
}

} // namespace boost::serialization

BOOST_SERIALIZATION_SPLIT_FREE(CUserProfiles::Profile)

std::string GetProfilesPath()
{
    return std::string(velmo::kernel_store->GetFolder()) + "profiles.xml";
}

CUserProfiles::CUserProfiles(unsigned archive_type, std::string file_path, DataHook save_hook, DataHook load_hook)
    : _archive_type(archive_type),
      _save_hook(std::move(save_hook)),
      _load_hook(std::move(load_hook)),
      _file_path(std::move(file_path)),
      _cur_profile(_profiles.end())
{
    ReadFile();
}

CUserProfiles::~CUserProfiles() = default;

void CUserProfiles::ReadFile()
{
    velmo::IFileSystem& files = *velmo::kernel_file_system;
    const std::string cannot_open = "CUserProfiles: can not open user profiles file: " + _file_path;
    if (!files.IsFileExist(_file_path.c_str()) && !files.ResetFile(_file_path.c_str()))
        crash(cannot_open);
    velmo::core::dynamic_interface<velmo::IReadData> stream = files.ReadFile(_file_path.c_str());
    if (!stream)
        crash(cannot_open);
    if (stream->GetSize() == 0)
        return;
    if (_archive_type != archive_binary)
        crash("CUserProfiles: unknown archive type: " + std::to_string(_archive_type));

    std::string bytes(stream->GetSize(), '\0');
    bytes.resize(stream->Read(&bytes[0], static_cast<unsigned long>(bytes.size())));
    if (_load_hook)
        _load_hook(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());

    std::string cur_name;
    bool read = false;
    try {
        read_limit = bytes.size();
        check_signature(bytes);
        std::istringstream in(bytes);
        boost::archive::binary_iarchive archive(in);
        load_bytes(archive, cur_name, false);
        archive >> _profiles;
        read = true;
    } catch (const std::exception& e) {
        log_error("CUserProfiles: user profiles file corrupted - %s", e.what());
    } catch (...) {
        log_error("CUserProfiles: user profiles file corrupted - unknown error");
    }
    read_limit = 0;
    if (!read) {
        _profiles.clear();
        _cur_profile = _profiles.end();
        const std::string aside = velmo::SetFileAside(_file_path);
        if (aside.empty()) {
            _keep_file = true;
            log_error("CUserProfiles: %s could not be set aside; it is kept and not written this run.",
                      _file_path.c_str());
        } else {
            log_error("CUserProfiles: %s set aside as %s; the game starts with no profiles.", _file_path.c_str(),
                      aside.c_str());
        }
        return;
    }
    _cur_profile = cur_name.empty() ? _profiles.begin() : Find(cur_name);
}

std::list<CUserProfiles::Profile>::iterator CUserProfiles::Find(const std::string& name)
{
    for (auto it = _profiles.begin(); it != _profiles.end(); ++it)
        if (it->name == name)
            return it;
    return _profiles.end();
}

void CUserProfiles::SetSerializer(std::unique_ptr<ISerializable> serializer)
{
    if (_archive_type != archive_binary)
        crash("CUserProfiles: unknown archive type: " + std::to_string(_archive_type));
    if (!serializer)
        crash("_profile_serializer != NULL");
    _serializer = std::move(serializer);
    std::ostringstream out;
    if (!_serializer->Save(out))
        crash("CUserProfiles: create empty profile failure.");
    const std::string bytes = out.str();
    _empty_profile.assign(bytes.begin(), bytes.end());
}

const std::string& CUserProfiles::GetCurUser() const
{
    return _cur_profile != _profiles.end() ? _cur_profile->name : empty_name;
}

const std::string& CUserProfiles::GetUser(std::size_t index) const
{
    if (index >= _profiles.size())
        return empty_name;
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
    _profiles.push_back(Profile{name, _empty_profile});
    return save ? Save() : true;
}

bool CUserProfiles::DeleteUser(const std::string& name, bool save)
{
    const auto found = Find(name);
    if (found == _profiles.end())
        return false;
    if (found == _cur_profile) {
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
    SaveCurProfile(SaveKind::passing);
    _cur_profile = found;
    return LoadCurProfile();
}

bool CUserProfiles::SaveCurProfile(SaveKind kind)
{
    if (!_serializer || _cur_profile == _profiles.end())
        return false;
    // The stored bytes of a profile that did not load are the player's only
    // copy: a save that merely passes by leaves them alone.
    if (_cur_load_failed && kind == SaveKind::passing)
        return Save();
    std::ostringstream out;
    if (!_serializer->Save(out))
        return false;
    const std::string bytes = out.str();
    _cur_profile->data.assign(bytes.begin(), bytes.end());
    _cur_load_failed = false;
    return Save();
}

bool CUserProfiles::LoadCurProfile()
{
    _cur_load_failed = false;
    if (!_serializer || _cur_profile == _profiles.end())
        return false;
    {
        std::istringstream in(std::string(_cur_profile->data.begin(), _cur_profile->data.end()));
        if (_serializer->Load(in))
            return true;
    }
    _cur_load_failed = true;
    std::istringstream in(std::string(_empty_profile.begin(), _empty_profile.end()));
    return _serializer->Load(in);
}

bool CUserProfiles::Save()
{
    if (_archive_type != archive_binary)
        crash("CUserProfiles: unknown archive type: " + std::to_string(_archive_type));
    if (_keep_file) {
        log_error("CUserProfiles: user profiles file write failure - %s is damaged and kept", _file_path.c_str());
        return false;
    }
    std::string bytes;
    try {
        std::ostringstream out;
        {
            boost::archive::binary_oarchive archive(out);
            const std::string& cur_name = GetCurUser();
            archive << cur_name << _profiles;
        }
        bytes = out.str();
    } catch (const std::exception& e) {
        log_error("CUserProfiles: user profiles file write failure - %s", e.what());
        return false;
    } catch (...) {
        log_error("CUserProfiles: user profiles file write failure");
        return false;
    }
    if (_save_hook)
        _save_hook(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    if (!velmo::WriteFileWhole(_file_path, bytes.data(), bytes.size())) {
        log_error("CUserProfiles: user profiles file write failure");
        return false;
    }
    return true;
}
