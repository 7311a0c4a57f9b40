// Saving and loading a profile with a full game state (a player deep into
// the campaign: trophies, a built city, the media history, the epoch
// snapshot, every chip kind) against plain stdio moving the same bytes: once
// as a bare fwrite / fread, once with the flush to the disk and the rename
// that a save which survives a crash needs.  Loading is measured in its two
// parts: reading the profiles file (the list of every player's bytes) and
// decoding the current player's game state, each against stdio reading as
// many bytes from a file.
#include "core/handles.h"
#include "kernel/file_system/file_system_manager.h"
#include "objects/xml.h"
#include "scenes/game/depots/chips_depot.h"
#include "user/saved_game.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Setup {
    std::string folder;
    std::string path;
    velmo::core::static_interface<velmo::kernel_impl::IFileSystemManager> manager;

    Setup()
    {
        char pattern[] = "/tmp/velmo-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        folder = pattern;
        path = folder + "/profiles.xml";
        velmo::kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        manager = velmo::kernel_impl::CreateFileSystemManager(nullptr, ini);
        velmo::kernel_file_system = manager->GetFileSystem();

        user_record.Create();
        std::string balls = "<Balls>";
        for (int i = 1; i <= 10; ++i)
            balls += "<Ball type=\"" + std::to_string(i) + "\" available=\"1\"/>";
        for (int i = 21; i <= 29; ++i)
            balls += "<BonusBall type=\"" + std::to_string(i) + "\" available=\"1\"/>";
        balls += "</Balls>";
        velmo::CXmlFile file(balls, true);
        chips_depot.Create(file.SelectNode("/*"));
        Fill(*user_record);
    }
    // The temporary folder goes with the run.
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    static void Fill(CUser& user)
    {
        user._media_history.clear();
        user._adv_start_epoch_chips.clear();
        user._adv_start_epoch_user_events.clear();
        user._adv_level = 87;
        user._adv_n_completed_levels = 86;
        for (int i = 0; i < 60; ++i) {
            const std::string id = "trophy_" + std::to_string(i);
            user._trophies[id] = TrophyData{i * 10, 1700000000 + i};
            user._adv_start_epoch_trophies[id] = TrophyData{i * 10, 1700000000 + i};
        }
        for (int i = 0; i < 80; ++i) {
            const std::string id = "construction_" + std::to_string(i);
            user._city.constructions[id] = CUser::ConstructionState{true, i % 2 == 0, unsigned(i % 4)};
            user._best_city.constructions[id] = CUser::ConstructionState{true, true, 3};
            user._adv_start_epoch_city.constructions[id] = CUser::ConstructionState{true, false, 1};
        }
        for (int i = 0; i < 100; ++i)
            user._media_history.push_back(CUser::MediaHistory{std::uint64_t(i), i % 7, "music_" + std::to_string(i % 9)});
        for (int i = 0; i < 19; ++i)
            user._adv_start_epoch_chips.push_back(ChipStateData{i, i * 3, true, false, i});
        for (int i = 0; i < 150; ++i) {
            UserEventStateData event;
            event.id = "event_" + std::to_string(i);
            event.timestamps = {1.0f, 2.5f, 7.0f};
            user._adv_start_epoch_user_events.push_back(event);
        }
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

CUserProfiles& profiles()
{
    if (!user_profiles.exists()) {
        std::remove(setup().path.c_str());
        user_profiles.Create(0u, setup().path, DataHook(), DataHook());
        InstallSavedGame(*user_profiles);
        for (int i = 0; i < 4; ++i)
            user_profiles->AddUser("player " + std::to_string(i), false);
        user_profiles->SetCurUser("player 0");
        Setup::Fill(*user_record);
        for (int i = 0; i < 4; ++i) {
            user_profiles->SetCurUser("player " + std::to_string(i));
            Setup::Fill(*user_record);
        }
        user_profiles->SaveCurProfile();
    }
    return *user_profiles;
}

std::vector<char> file_bytes()
{
    profiles().SaveCurProfile();
    std::vector<char> bytes;
    std::FILE* file = std::fopen(setup().path.c_str(), "rb");
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) != 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

void BM_ProfileSave(benchmark::State& state)
{
    CUserProfiles& p = profiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.SaveCurProfile());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes().size()));
}

void BM_StdioWrite(benchmark::State& state, bool durable)
{
    const std::vector<char> bytes = file_bytes();
    const std::string target = setup().folder + "/plain.bin";
    const std::string temporary = target + ".tmp";
    for (auto _ : state) {
        std::FILE* file = std::fopen(durable ? temporary.c_str() : target.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        if (durable) {
            std::fflush(file);
            ::fsync(::fileno(file));
        }
        std::fclose(file);
        if (durable)
            std::rename(temporary.c_str(), target.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Opening the profiles file: read, checked and split into the profiles.
void BM_ProfilesFileLoad(benchmark::State& state)
{
    const std::size_t size = file_bytes().size();
    for (auto _ : state) {
        CUserProfiles p(0u, setup().path, DataHook(), DataHook());
        benchmark::DoNotOptimize(p.GetCurUser());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Decoding the current profile into the game (the serialiser installed once,
// as the game does at start).
void BM_ProfileDecode(benchmark::State& state)
{
    CUserProfiles& p = profiles();
    const std::size_t size = p.GetProfileData(p.GetCurUser()).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.LoadCurProfile());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Reading `bytes` from a file with fopen / fread / fclose, into a buffer
// reused across reads (bare) or into a new one each time, as a loader that
// keeps what it read must.
void stdio_read(benchmark::State& state, const std::vector<char>& bytes, bool fresh)
{
    const std::string source = setup().folder + "/read.bin";
    std::FILE* out = std::fopen(source.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    std::vector<char> reused(bytes.size());
    for (auto _ : state) {
        std::vector<char> in = fresh ? std::vector<char>(bytes.size()) : std::vector<char>();
        char* target = fresh ? in.data() : reused.data();
        std::FILE* file = std::fopen(source.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(target, 1, bytes.size(), file));
        std::fclose(file);
        benchmark::DoNotOptimize(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_StdioRead(benchmark::State& state, bool fresh)
{
    stdio_read(state, file_bytes(), fresh);
}

void BM_StdioReadProfileBytes(benchmark::State& state, bool fresh)
{
    CUserProfiles& p = profiles();
    stdio_read(state, p.GetProfileData(p.GetCurUser()), fresh);
}

BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioWrite, durable, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioWrite, bare, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfilesFileLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioRead, fresh_buffer, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioRead, bare, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioReadProfileBytes, fresh_buffer, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StdioReadProfileBytes, bare, false)->Unit(benchmark::kMicrosecond);

} // namespace
