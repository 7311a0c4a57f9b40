// The script calls every resource cache has, as a cache with no scripts
// answers them; a stand-in cache derives from this and adds what it serves.
#pragma once

namespace velmo::test {

template <class Cache>
class NoScriptCache : public Cache {
public:
    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
};

} // namespace velmo::test
