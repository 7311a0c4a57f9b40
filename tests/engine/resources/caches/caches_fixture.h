// Shared set-up of the resource cache tests: each test runs in a fresh
// temporary folder with the file service over loose files (or over a package
// the pak tool's writer builds), an XML cache for the caches to read
// through, and a log that keeps every record.
#pragma once

#include "capture_log.h"
#include "temp_folder.h"

#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "resources/caches/impl/xml_cache_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace velmo::test {

// A resource script around `body`.
inline std::string Script(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<ResourceScript>\n" + body + "\n</ResourceScript>\n";
}

class CachesFixture : public ::testing::Test {
protected:
    using Files = std::map<std::string, std::string>;

    void SetUp() override
    {
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        OpenFiles(nullptr);
        log_.Clear();
    }

    void TearDown() override
    {
        CloseFiles();
        std::filesystem::current_path(previous_folder_);
    }

    // A loose file under the test's folder.
    void Write(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = folder_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Builds "test.pak" from `files` and reopens the file service over it.
    void UsePackage(const Files& files);

    core::static_interface<IXmlCache> Xml() { return core::static_interface<IXmlCache>(&xml_); }

    // How many error records hold `part`.
    int Errors(const std::string& part) const
    {
        int n = 0;
        for (const auto& entry : log_.Entries())
            n += entry.kind == ILog::kind_error && entry.text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    int Errors() const { return Errors(""); }

    CaptureLog log_;
    TempFolder folder_;
    resources_impl::CXmlCache xml_{false};

private:
    void OpenFiles(const char* package)
    {
        kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        manager_ = kernel_impl::CreateFileSystemManager(package, ini);
        kernel_file_system = manager_->GetFileSystem();
        kernel_file_system_internal = manager_->GetFileSystemInternal();
    }

    void CloseFiles()
    {
        if (manager_.is_available())
            manager_->Destroy();
        manager_ = {};
        kernel_file_system = {};
        kernel_file_system_internal = {};
    }

    std::filesystem::path previous_folder_;
    core::static_interface<kernel_impl::IFileSystemManager> manager_;
};

} // namespace velmo::test
