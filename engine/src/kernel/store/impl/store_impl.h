// The save folder beside the program or under the user's work folder, created
// level by level on the first question.  The first answer is final.
#pragma once

#include "core/singleton.h"
#include "kernel/store/store_manager.h"

#include <vector>

namespace velmo::kernel_impl {

class CStore : public IStore, public IStoreManager, public core::singleton<CStore> {
public:
    explicit CStore(const Ini& ini);

    const char* GetFolder(int location) override;
    const char* GetFolder() override { return GetFolder(folder_in_); }

    VELMO_SINGLETON_LIFE(CStore)
    core::static_interface<IStore> GetStore() override { return core::interface_of<IStore>(Instance()); }

private:
    int folder_in_;
    std::string _store_folder_in_exec;
    std::string _store_folder_in_work;
    std::vector<char> save_folder_name;  // zero-terminated, ends with '/'; empty until resolved
};

} // namespace velmo::kernel_impl
