// Runs a piece of a test as a process without the power to pass over file
// permissions would: on a thread of its own that has given up, effective and
// permitted, the capabilities that let root read, write and search any file
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH).  The file modes then hold for it
// as for any user, access() included (which looks at the permitted set when
// the real user is root).  Capabilities belong to a thread, so the rest of the
// test program keeps its own.  For a user without those capabilities it
// changes nothing.
#pragma once

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace velmo::test {

// Gives up the file-override capabilities of the calling thread for good.
inline bool DropFileOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const auto mask = static_cast<__u32>(CAP_TO_MASK(cap));
        __user_cap_data_struct& set = data[CAP_TO_INDEX(cap)];
        set.effective &= ~mask;
        set.permitted &= ~mask;
        set.inheritable &= ~mask;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `work` on a thread without the file-override capabilities and waits
// for it; a failure of the test inside `work` counts as usual.
inline void RunWithoutFileOverride(const std::function<void()>& work)
{
    std::thread worker([&work] {
        if (!DropFileOverride()) {
            ADD_FAILURE() << "Verify the thread can give up its file-override capabilities, got " << errno;
            return;
        }
        work();
    });
    worker.join();
}

} // namespace velmo::test
