// Shared set-up of the start and shutdown tests: a temporary work folder, the
// game's save-folder settings, captured alerts, a probe that records every
// step and can make one fail, and a reader for the rows of log.html.
#pragma once

#include "alert_capture.h"
#include "engine/ini.h"
#include "kernel/kernel.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::test {

class StartFixture : public ::testing::Test {
protected:
    struct InjectedFailure : std::runtime_error {
        InjectedFailure() : std::runtime_error("injected failure") {}
    };

    void SetUp() override
    {
        kernel_impl::SetStartProbe({
            [this](const char* step) {
                creating_.push_back(step);
                if (while_creating_)
                    while_creating_(step);
                if (fail_at_ == step)
                    throw InjectedFailure();
            },
            [this](const char* step) { created_.push_back(step); },
            [this](const char* step) { destroyed_.push_back(step); },
        });
    }
    void TearDown() override { kernel_impl::SetStartProbe({}); }

    // The game's own save-folder settings.
    template <class Ini>
    static void UseGameSaveFolder(Ini& ini)
    {
        ini.id = "Marvanta2";
        ini.folder_in = 3;
        ini.folder_in_exec = "Save";
        ini.folder_in_work = "Tarv/Marvanta2";
    }

    std::string SaveFolder() const { return temp_.Path() + "/Tarv/Marvanta2/"; }
    std::string LogPage() const { return ReadWholeFile(SaveFolder() + "log.html"); }

    // The visible text of each row of log.html, in order (bold marks and
    // locations dropped, character references as written).
    std::vector<std::string> LogTexts() const
    {
        static const std::regex row(R"(width='1280'><Font Size = 1 Color = [^ ]* Face = Verdana>([\s\S]*?)</Font></td></tr></Table>)");
        std::vector<std::string> texts;
        const std::string page = LogPage();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
            std::string text = (*it)[1];
            text = std::regex_replace(text, std::regex("<Font Color = GRAY>[\\s\\S]*</Font>$"), "");
            text = std::regex_replace(text, std::regex("</?B>"), "");
            texts.push_back(text);
        }
        return texts;
    }

    // The order in which the services made so far must go: the reverse of
    // their creation, except that the log and the store it writes into stay
    // to the end, just before the OS services, so every other service can
    // still log its destruction.
    std::vector<std::string> ExpectedTeardown() const
    {
        std::vector<std::string> order(created_.rbegin(), created_.rend());
        for (const char* last : {"log", "store", "os"}) {
            const auto at = std::find(order.begin(), order.end(), last);
            if (at != order.end()) {
                order.erase(at);
                order.push_back(last);
            }
        }
        return order;
    }

    // Index of the first text at or after `from` that starts with `prefix`.
    static std::size_t Find(const std::vector<std::string>& texts, const std::string& prefix, std::size_t from = 0)
    {
        for (std::size_t i = from; i < texts.size(); ++i)
            if (texts[i].compare(0, prefix.size(), prefix) == 0)
                return i;
        return texts.size();
    }

    // Every service that logged "X creating..." logs "X destroying..." once,
    // in reverse order.  (Services made before the log cannot log their
    // creation; their destruction lines are left out of the comparison.  The
    // control registry's lines name it "Controls system" and "Control system".)
    static void ExpectMirroredServiceLines(const std::vector<std::string>& texts)
    {
        std::vector<std::string> creating;
        std::vector<std::string> destroying;
        for (const std::string& t : texts) {
            if (t.size() > 12 && t.compare(t.size() - 12, 12, " creating...") == 0)
                creating.push_back(t.substr(0, t.size() - 12));
            if (t.size() > 14 && t.compare(t.size() - 14, 14, " destroying...") == 0)
                destroying.push_back(t == "Control system destroying..." ? "Controls system"
                                                                           : t.substr(0, t.size() - 14));
        }
        destroying.erase(std::remove_if(destroying.begin(), destroying.end(),
                                        [&creating](const std::string& name) {
                                            return std::find(creating.begin(), creating.end(), name) == creating.end();
                                        }),
                         destroying.end());
        std::reverse(destroying.begin(), destroying.end());
        EXPECT_EQ(creating, destroying) << Joined(texts);
    }

    // The texts as one block, for failure messages.
    static std::string Joined(const std::vector<std::string>& texts)
    {
        std::string all;
        for (const std::string& t : texts)
            all += "  " + t + "\n";
        return all;
    }

    TempFolder temp_;
    ScopedEnv xdg_ {"XDG_DATA_HOME", temp_.Path().c_str()};
    // No sound card is needed (nor wanted) to test the start.
    ScopedEnv audio_driver_ {"SDL_AUDIODRIVER", "dummy"};
    AlertCapture alerts_;
    std::string fail_at_;
    // Runs as each step begins (after it is recorded).
    std::function<void(const std::string&)> while_creating_;
    std::vector<std::string> creating_;
    std::vector<std::string> created_;
    std::vector<std::string> destroyed_;
};

} // namespace velmo::test
