// The package file system: lookups, packed and disk reads, disk writes, and
// the reporting of every failure (to the log, or in an alert while the log
// does not exist yet).

#include "kernel/file_system/impl/pak_filesystem_impl.h"

#include "core/assert.h"
#include "core/buffer.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/file_system/impl/pak_reader.h"
#include "kernel/file_system/impl/streams.h"
#include "kernel/log.h"
#include "os/platform.h"
#include "os/regular_file.h"
#include "os/services.h"

#include <new>

#include <dirent.h>
#include <strings.h>

#include <unistd.h>


namespace velmo {

// Deleter handed over with packed-file blocks; those blocks are uint8_t arrays, so they are freed
// with delete[] on that type.
void delete_memory_array(const void* block)
{
    delete[] static_cast<const std::uint8_t*>(block);
}

namespace kernel_impl {

namespace {

// Used as the file name in the crash reports raised by RejectPackage.
constexpr const char* source_file = "engine/src/kernel/file_system/impl/pak_filesystem_impl";

// Failure texts are written verbatim, never used as a format.
void report_error(const std::string& text)
{
    // Picks the best sink that exists at the moment: the log, else an OS alert, else stderr, so
    // failures during start-up are still seen.
    if (kernel_log.is_available())
        kernel_log->Error("%s", text.c_str());
    else if (os_sys.is_available())
        os_sys->ShowAlert(IOsSys::alert_critical, text.c_str(), "Error");
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool is_empty(const char* name)
{
    return name == nullptr || *name == '\0';
}

// Names reach the file system normalised to lower case, while loose files on
// disk keep the case they were written with: each part of the path that is
// not there as given is looked up in its folder without regard to case.
// Empty when no such file or folder exists.
std::string find_ignoring_case(const std::string& path)
{
    // Fast path: a path that exists as given comes back unchanged, and an empty path gives an
    // empty result.
    if (path.empty() || ::access(path.c_str(), F_OK) == 0)
        return path.empty() ? std::string() : path;
    // An absolute path keeps its leading slash; a relative one is resolved from the current
    // folder.
    std::string resolved = path[0] == '/' ? "/" : "";
    std::size_t start = resolved.size();
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        // Empty parts from doubled slashes are skipped, so no extra slash enters the result.
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (::access(candidate.c_str(), F_OK) != 0) {
                // The folder is listed only when the exact part is missing. For example,
                // data/music/theme.ogg finds data, then matches music to Music, then matches
                // theme.ogg to Theme.ogg.
                DIR* folder = ::opendir(resolved.empty() ? "." : resolved.c_str());
                if (folder == nullptr)
                    return {};
                bool found = false;
                // The name as given did not resolve (a dangling link, say):
                // only a name that differs in case may stand for it.
                while (const dirent* entry = ::readdir(folder)) {
                    // The first case-blind match in readdir order is taken; when several names
                    // match, the directory order decides which one.
                    if (part != entry->d_name && ::strcasecmp(entry->d_name, part.c_str()) == 0) {
                        candidate = resolved + entry->d_name;
                        found = true;
                        break;
                    }
                }
                ::closedir(folder);
                if (!found)
                    return {};
            }
            resolved = candidate;
            // A slash is added only between parts, so a path without a trailing slash resolves
            // without one.
            if (end < path.size())
                resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

} // namespace

CPakFileSystem::CPakFileSystem(const char* package, const Ini& ini) : package_path_(package != nullptr ? package : "")
{
    // The base folder is set first, so it applies even when no package is opened.
    SetBaseFolder(ini.base_folder);
    if (kernel_log.is_available())
        kernel_log->Debug("File system (pak) creating...");

    // Folder modes 0 and 1 move to the executable's folder before the package is opened, so a
    // relative package name is found there.
    if (ini.working_folder <= 1 && os_io.is_available())
        os_io->SetCurrentFolder(os_io->GetExecFolder());

    if (package != nullptr)
        package_file_ = open_regular_file(package, package_size_);
    if (package_file_ == nullptr) {
        // Something that is there but no regular file (a folder, a pipe)
        // is no package; it is never opened in a way that could wait.
        if (package != nullptr && ::access(package, F_OK) == 0)
            RejectPackage("File system: pak file %s is not valid pak.", __LINE__);
        if (kernel_log.is_available())
            kernel_log->Info("File system: pak file %s not found, work without it.", package_path_.c_str());
        return;
    }

    // Fills directory_ with the packed entries; scratch_bytes_ is a work buffer that later packed
    // reads use again.
    switch (pak::read_package(package_file_, package_size_, package_path_, directory_, scratch_bytes_)) {
    case pak::open_status::ok:
        break;
    // No breaks are needed between these cases, because RejectPackage does not return.
    case pak::open_status::not_valid:
        RejectPackage("File system: pak file %s is not valid pak.", __LINE__);
    case pak::open_status::bad_version:
        RejectPackage("File system: pak file %s has invalid version.", __LINE__);
    case pak::open_status::corrupted:
        RejectPackage("File system: pak file %s is corrupted.", __LINE__);
    }
}

CPakFileSystem::~CPakFileSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("File system (pak) destroying...");
    // Only a failed close is reported; having no package is not an error.
    if (package_file_ != nullptr && std::fclose(package_file_) != 0)
        report_error("File system: pak file close failure.");
    package_file_ = nullptr;
}

// Leaves the object as if no package had been given: FindPacked sees an empty directory, and
// lookups go to disk.
void CPakFileSystem::ClosePackage()
{
    if (package_file_ != nullptr)
        std::fclose(package_file_);
    package_file_ = nullptr;
    package_size_ = 0;
    directory_.clear();
}

void CPakFileSystem::RejectPackage(const char* format, unsigned line)
{
    // Never leave a half-open package behind the report.
    ClosePackage();
    // The message is built with the package path in place of %s.
    core::report_assert(core::assert_kind::crash, false, source_file, line,
                        core::format_string(format, package_path_.c_str()));
    // A crash report throws; this only guards against a handler that returns.
    throw core::crush_exception(source_file, line, "File system: pak file rejected.");
}

core::static_interface<IFileSystem> CPakFileSystem::GetFileSystem()
{
    return core::interface_of<IFileSystem>(Instance());
}

core::static_interface<IFileSystemInternal> CPakFileSystem::GetFileSystemInternal()
{
    return core::interface_of<IFileSystemInternal>(Instance());
}

void CPakFileSystem::SetBaseFolder(const std::string& folder)
{
    // A non-empty folder gets a trailing slash, so a prefixed name becomes folder/name; an empty
    // folder turns the prefix off.
    base_folder_ = pak::normalize_name(folder.c_str());
    if (!base_folder_.empty() && base_folder_.back() != '/')
        base_folder_ += '/';
}

// Tries the name under the base folder first, then the bare name. `key` points at whichever
// scratch member matched, and it holds only until the next lookup overwrites that member.
const CPakFileSystem::FileInfo* CPakFileSystem::FindPacked(const char* name, const std::string*& key)
{
    if (directory_.empty())
        return nullptr;
    scratch_name_ = pak::normalize_name(name);
    if (!base_folder_.empty()) {
        scratch_path_ = base_folder_ + scratch_name_;
        const auto found = directory_.find(scratch_path_);
        if (found != directory_.end()) {
            key = &scratch_path_;
            return &found->second;
        }
    }
    const auto found = directory_.find(scratch_name_);
    if (found == directory_.end())
        return nullptr;
    key = &scratch_name_;
    return &found->second;
}

bool CPakFileSystem::DiskFileExists(const char* name)
{
    return !FindOnDisk(name).empty();
}

// Loose files follow the same order: the base folder first, then the name from the current folder,
// each resolved without regard to case.
std::string CPakFileSystem::FindOnDisk(const char* name) const
{
    if (!base_folder_.empty()) {
        std::string found = find_ignoring_case(base_folder_ + name);
        if (!found.empty())
            return found;
    }
    return find_ignoring_case(name);
}

bool CPakFileSystem::IsFileExist(const char* name)
{
    if (is_empty(name)) {
        report_error("File system: fail check file existence - empty file name.");
        return false;
    }
    const std::string* key = nullptr;
    // The package is checked first; only a miss goes to the disk.
    return FindPacked(name, key) != nullptr || DiskFileExists(name);
}

bool CPakFileSystem::IsFilePacked(const char* name)
{
    if (is_empty(name)) {
        report_error("File system: fail check file is packed - empty file name.");
        return false;
    }
    const std::string* key = nullptr;
    return FindPacked(name, key) != nullptr;
}

bool CPakFileSystem::ResetFile(const char* name)
{
    if (is_empty(name)) {
        report_error("File system: fail reset file - empty file name.");
        return false;
    }
    const std::string* key = nullptr;
    // Reads prefer packed files, so a disk file under a packed name would never be read back; such
    // names are refused.
    if (FindPacked(name, key) != nullptr) {
        report_error(core::format_string("File system: fail reset file %s - file in pak.", name));
        return false;
    }
    // Opening with wb truncates an existing file to zero bytes, or creates an empty one.
    std::FILE* file = os_impl::open_regular_file(name, "wb");
    if (file == nullptr || std::fclose(file) != 0) {
        report_error(core::format_string("File system: fail reset file %s in disk.", name));
        return false;
    }
    return true;
}

core::dynamic_interface<IReadData> CPakFileSystem::ReadFile(const char* name)
{
    if (is_empty(name)) {
        report_error("File system : fail read file - empty file name.");
        return {};
    }
    const std::string* key = nullptr;
    // A packed copy hides any disk file of the same name.
    if (const FileInfo* info = FindPacked(name, key))
        return ReadPacked(*info, *key);
    return ReadDisk(name);
}

core::dynamic_interface<IReadData> CPakFileSystem::ReadPacked(const FileInfo& info, const std::string& key)
{
    std::unique_ptr<std::uint8_t[]> block;
    const char* failure = nullptr;
    // Each failed status picks its own message. The key named in it is the normalised name that
    // matched, which may include the base folder.
    switch (pak::read_file(package_file_, package_size_, info, key, scratch_bytes_, block)) {
    case pak::read_status::ok:
        break;
    case pak::read_status::seek_error: failure = "File system: error seek file %s in pak."; break;
    case pak::read_status::read_error: failure = "File system: error read file %s from pak."; break;
    case pak::read_status::no_memory: failure = "File system: error read file %s from pak - no memory."; break;
    case pak::read_status::unpack_error: failure = "File system: error unpacking file %s."; break;
    }
    if (failure != nullptr) {
        report_error(core::format_string(failure, key.c_str()));
        return {};
    }
    // A zero-size file is the one stream handed out with null data.
    if (info.size == 0)
        return core::dynamic_interface<IReadData>(new CReadMemory(nullptr, 0, nullptr));
    // nothrow turns an allocation failure into null so it can be reported; `block` still owns the
    // data then and frees it on return.
    auto* stream = new (std::nothrow) CReadMemory(block.get(), info.size, delete_memory_array);
    if (stream == nullptr) {
        report_error(core::format_string("File system: error read file %s from pak - error when opening.", key.c_str()));
        return {};
    }
    block.release(); // the stream owns it now
    return core::dynamic_interface<IReadData>(stream);
}

core::dynamic_interface<IReadData> CPakFileSystem::ReadDisk(const char* name)
{
    // The name is resolved without regard to case; if nothing matches, the name as given is tried,
    // so the open fails the usual way.
    scratch_path_ = FindOnDisk(name);
    auto* stream = new CReadFile(scratch_path_.empty() ? name : scratch_path_.c_str());
    if (stream->IsValid())
        return core::dynamic_interface<IReadData>(stream);
    stream->Release();
    // Resolving a second time tells a missing file apart from one that exists but would not open.
    report_error(core::format_string(DiskFileExists(name)
                                         ? "File system: fail read file %s from disk - error when opening."
                                         : "File system: fail read file %s from disk - file does not exist.",
                                     name));
    return {};
}

core::dynamic_interface<IReadData> CPakFileSystem::ReadMemory(const void* data, unsigned long size,
                                                              void (*deleter)(const void*))
{
    // A null block is refused; size and deleter go to the stream as given.
    if (data == nullptr) {
        report_error("File system: fail read from memory - error when opening.");
        return {};
    }
    return core::dynamic_interface<IReadData>(new CReadMemory(data, size, deleter));
}

core::dynamic_interface<IReadData> CPakFileSystem::ReadBuffer(core::dynamic_interface<core::buffer> buffer)
{
    if (!buffer) {
        report_error("File system: fail read from buffer - error when opening.");
        return {};
    }
    return core::dynamic_interface<IReadData>(new CReadBuffer(std::move(buffer)));
}

core::dynamic_interface<IWriteData> CPakFileSystem::WriteFile(const char* name, bool append)
{
    if (is_empty(name)) {
        report_error("File system: fail write file - empty file name.");
        return {};
    }
    const std::string* key = nullptr;
    // Writing under a packed name is refused for the same reason as in ResetFile.
    if (FindPacked(name, key) != nullptr) {
        report_error(core::format_string("File system: fail write file %s to pak - not supported.", name));
        return {};
    }
    // The name is used as given, without the base folder or case resolution.
    auto* stream = new CWriteFile(name, append);
    if (stream->IsValid())
        return core::dynamic_interface<IWriteData>(stream);
    stream->Release();
    report_error(core::format_string("File system: fail write file %s to disk - error when opening.", name));
    return {};
}

core::dynamic_interface<IWriteData> CPakFileSystem::WriteMemory(void* data, unsigned long size, unsigned long capacity)
{
    if (data == nullptr) {
        report_error("File system: fail write to memory - error when opening.");
        return {};
    }
    return core::dynamic_interface<IWriteData>(new CWriteMemory(data, size, capacity));
}

core::dynamic_interface<IWriteData> CPakFileSystem::WriteBuffer(core::dynamic_interface<core::buffer> buffer)
{
    if (!buffer) {
        report_error("File system: fail write to buffer - error when opening.");
        return {};
    }
    return core::dynamic_interface<IWriteData>(new CWriteBuffer(std::move(buffer)));
}

core::static_interface<IFileSystemManager> CreateFileSystemManager(const char* package,
                                                                   const IFileSystemManager::Ini& ini)
{
    // The constructor throws when a package is rejected, and then nothing is installed.
    auto* file_system = new CPakFileSystem(package, ini);
    // The object is installed as the singleton before the manager interface is handed out.
    CPakFileSystem::Reset(file_system);
    return core::interface_of<IFileSystemManager>(file_system);
}

} // namespace kernel_impl

// Opens and validates the package as the file system would, without creating one. It returns
// whether the package is usable or damaged, and leaves the state at its default when nothing is
// there.
PackageCheck CheckPackage(const kernel::ini& settings)
{
    PackageCheck check;
    // The file system opens the name from the folder that is current then:
    // the program's folder in the first two folder modes.
    const bool from_program = settings.folder_mode <= 1 && !settings.pak_name.empty() && settings.pak_name[0] != '/';
    // For example, with folder mode 1 a relative name game.pak is checked in the program folder,
    // while an absolute name is used as it stands.
    check.path = from_program ? os_impl::GetProgramFolder() + settings.pak_name : settings.pak_name;
    // A folder or a pipe in the package's place is damage, found without waiting.
    std::uint64_t size = 0;
    std::FILE* file = kernel_impl::open_regular_file(check.path.c_str(), size);
    if (file == nullptr) {
        // Only a path that exists but cannot be opened as a regular file counts as damaged; a
        // missing one keeps the default state.
        if (::access(check.path.c_str(), F_OK) == 0)
            check.state = PackageState::damaged;
        return check;
    }
    // The password comes from the name the file system is given.
    namespace pak = kernel_impl::pak;
    pak::directory directory;
    std::vector<std::uint8_t> scratch;
    const pak::open_status status =
        pak::read_package(file, size, settings.pak_name, directory, scratch);
    // The file is closed whatever the status, since only the outcome is kept; the directory read
    // is thrown away.
    std::fclose(file);
    check.state = status == pak::open_status::ok ? PackageState::usable : PackageState::damaged;
    return check;
}

} // namespace velmo
