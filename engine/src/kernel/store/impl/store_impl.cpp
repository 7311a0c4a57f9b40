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
    bool in_exec = false;
    switch (location) {
    case location_exec:
        in_exec = true;
        break;
    case location_work:
        break;
    case location_auto:
        if (os_io->IsFolderWritable(os_io->GetExecFolder()))
            in_exec = true;
        else if (!os_io->IsFolderWritable(os_io->GetWorkFolder()))
            VELMO_REPORT(crash, "File system: no available save folder.");
        break;
    case location_portable:
        if (os_io->IsRemovableFolder(os_io->GetExecFolder()) && os_io->IsFolderWritable(os_io->GetExecFolder()))
            in_exec = true;
        else if (!os_io->IsFolderWritable(os_io->GetWorkFolder()))
            VELMO_REPORT(crash, "File system: no available save folder.");
        break;
    default:
        VELMO_REPORT(crash, "File system: unknown save folder location.");
    }

    if (save_folder_name.empty()) {
        std::vector<char> resolved;
        if (in_exec) {
            if (!os_io->CreateFolder(os_io->GetExecFolder(), _store_folder_in_exec.c_str(), &resolved))
                core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__,
                                    "os::io->CreateFolder(os::io->GetExecFolder(), _store_folder_in_exec.c_str(), save_folder_name)");
        } else {
            if (!os_io->CreateFolder(os_io->GetWorkFolder(), _store_folder_in_work.c_str(), &resolved))
                core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__,
                                    "os::io->CreateFolder(os::io->GetWorkFolder(), _store_folder_in_work.c_str(), save_folder_name)");
        }
        std::string folder = resolved.empty() ? std::string() : std::string(resolved.data());
        if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
            folder += '/';
        save_folder_name.assign(folder.c_str(), folder.c_str() + folder.size() + 1);
    }
    return save_folder_name.data();
}

core::static_interface<IStoreManager> CreateStoreManager(const IStoreManager::Ini& ini)
{
    auto* store = new CStore(ini);
    CStore::Reset(store);
    return core::interface_of<IStoreManager>(store);
}

} // namespace velmo::kernel_impl
