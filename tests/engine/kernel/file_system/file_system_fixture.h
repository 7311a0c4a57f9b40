// A fixture that runs each test in a fresh temporary folder (so relative
// names resolve there, as they do beside the game) and creates and destroys
// the file service the way the kernel does.
#pragma once

#include "capture_log.h"
#include "temp_folder.h"

#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmo::test {

using bytes = std::vector<std::uint8_t>;

inline bytes to_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

inline void write_bytes(const std::string& path, const bytes& data)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bytes stream_bytes(IReadData& stream)
{
    const auto* data = static_cast<const std::uint8_t*>(stream.GetData());
    return data != nullptr ? bytes(data, data + stream.GetSize()) : bytes();
}

class FileSystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
    }

    void TearDown() override
    {
        Destroy();
        std::filesystem::current_path(previous_folder_);
    }

    // Creates the service (never changing the current folder) and fills the
    // global handles, as the kernel start does.
    IFileSystem& Create(const char* package, const std::string& base_folder = "")
    {
        kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        ini.base_folder = base_folder;
        manager_ = kernel_impl::CreateFileSystemManager(package, ini);
        kernel_file_system = manager_->GetFileSystem();
        kernel_file_system_internal = manager_->GetFileSystemInternal();
        return *kernel_file_system;
    }

    void Destroy()
    {
        if (manager_.is_available())
            manager_->Destroy();
        manager_ = {};
        kernel_file_system = {};
        kernel_file_system_internal = {};
    }

    TempFolder folder_;
    CaptureLog log_;
    core::static_interface<kernel_impl::IFileSystemManager> manager_;

private:
    std::filesystem::path previous_folder_;
};

} // namespace velmo::test
