/*
 * Resolves and creates the save folder for the store service. CStore keeps its Ini settings and a
 * cached folder name. GetFolder asks ResolveSaveFolder to choose between the executable's folder
 * and the work folder. While nothing is cached, it also has the sub-folder created and stores its
 * path. Each failure kind becomes a crash report, and the cached zero-terminated name is returned
 * from then on.
 */
#include "kernel/store/impl/store_impl.h"

#include "core/assert.h"
#include "core/handles.h"
#include "os/services.h"

#include <string>

namespace velmo::kernel_impl {

CStore::CStore(const Ini& ini)
    : folder_in_(ini.folder_in), _store_folder_in_exec(ini.folder_in_exec), _store_folder_in_work(ini.folder_in_work)
{
}

const char* CStore::GetFolder(int location)
{
    // The location is checked on every call, even once the folder is fixed.
    std::string folder;
    // An empty vector means no folder yet; only then does ResolveSaveFolder get an output string
    // and create anything.
    const bool resolved = !save_folder_name.empty();
    switch (ResolveSaveFolder(location, _store_folder_in_exec, _store_folder_in_work, resolved ? nullptr : &folder)) {
    case SaveFolderAnswer::ok:
        break;
    case SaveFolderAnswer::no_folder:
        VELMO_REPORT(crash, "File system: no available save folder.");
        break;
    case SaveFolderAnswer::unknown_location:
        VELMO_REPORT(crash, "File system: unknown save folder location.");
        break;
    case SaveFolderAnswer::not_created_in_exec:
        core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__,
                            "os::io->CreateFolder(os::io->GetExecFolder(), _store_folder_in_exec.c_str(), save_folder_name)");
        break;
    case SaveFolderAnswer::not_created_in_work:
        core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__,
                            "os::io->CreateFolder(os::io->GetWorkFolder(), _store_folder_in_work.c_str(), save_folder_name)");
        break;
    }
    if (!resolved)
        save_folder_name.assign(folder.c_str(), folder.c_str() + folder.size() + 1);
    return save_folder_name.data();
}

// Installs the new store as the CStore singleton before handing out its manager interface.
core::static_interface<IStoreManager> CreateStoreManager(const IStoreManager::Ini& ini)
{
    auto* store = new CStore(ini);
    CStore::Reset(store);
    return core::interface_of<IStoreManager>(store);
}

} // namespace velmo::kernel_impl

namespace velmo {

SaveFolderAnswer ResolveSaveFolder(int location, const std::string& in_exec, const std::string& in_work,
                                   std::string* folder)
{
    bool in_exec_folder = false;
    switch (location) {
    case IStore::location_exec:
        in_exec_folder = true;
        break;
    case IStore::location_work:
        break;
    // Auto prefers the executable's folder when it is writable, else the work folder, and fails
    // only when neither is writable.
    case IStore::location_auto:
        if (os_io->IsFolderWritable(os_io->GetExecFolder()))
            in_exec_folder = true;
        else if (!os_io->IsFolderWritable(os_io->GetWorkFolder()))
            return SaveFolderAnswer::no_folder;
        break;
    // Portable takes the executable's folder only when it is both removable and writable.
    case IStore::location_portable:
        if (os_io->IsRemovableFolder(os_io->GetExecFolder()) && os_io->IsFolderWritable(os_io->GetExecFolder()))
            in_exec_folder = true;
        else if (!os_io->IsFolderWritable(os_io->GetWorkFolder()))
            return SaveFolderAnswer::no_folder;
        break;
    default:
        return SaveFolderAnswer::unknown_location;
    }
    // A null output asks only whether the location can be served; nothing is created.
    if (folder == nullptr)
        return SaveFolderAnswer::ok;
    std::vector<char> resolved;
    if (in_exec_folder ? !os_io->CreateFolder(os_io->GetExecFolder(), in_exec.c_str(), &resolved)
                       : !os_io->CreateFolder(os_io->GetWorkFolder(), in_work.c_str(), &resolved))
        return in_exec_folder ? SaveFolderAnswer::not_created_in_exec : SaveFolderAnswer::not_created_in_work;
    std::string path = resolved.empty() ? std::string() : std::string(resolved.data());
    // The result always ends in a separator: "saves" becomes "saves/", "saves\" stays as it is,
    // and an empty answer becomes "/".
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '/';
    *folder = path;
    return SaveFolderAnswer::ok;
}

} // namespace velmo
