// A save-folder store for tests that answers with a fixed folder.
#pragma once

#include "kernel/store.h"

#include <string>
#include <utility>

namespace velmo::test {

class FixedStore : public IStore {
public:
    explicit FixedStore(std::string folder) : folder_(std::move(folder)) {}
    const char* GetFolder(int) override { return folder_.c_str(); }
    const char* GetFolder() override { return folder_.c_str(); }

private:
    std::string folder_;
};

} // namespace velmo::test
