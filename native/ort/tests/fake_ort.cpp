// A stand-in ONNX Runtime library for the loader's version and failure paths. Its behaviour is chosen by
// environment variables read at each call:
//   FAKE_ORT_NULL_BASE=1        OrtGetApiBase returns null
//   FAKE_ORT_API_VERSIONS=a,b   the only API versions GetApi answers (none when unset)
//   FAKE_ORT_INCOMPLETE=1       the table lacks one entry the shim calls
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct ApiBase {
    const void* (*GetApi)(uint32_t);
    const char* (*GetVersionString)();
};

uint32_t lastRequested = 0;

void stub() {}
void* createEnv(int, const char*, void** out) {
    static int env;
    *out = &env;
    return nullptr;
}

const void* getApi(uint32_t version) {
    lastRequested = version;
    const char* versions = std::getenv("FAKE_ORT_API_VERSIONS");
    if (versions == nullptr) return nullptr;
    bool offered = false;
    for (const char* p = versions; *p != '\0';) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) break;
        offered = offered || v == version;
        p = *end == ',' ? end + 1 : end;
    }
    if (!offered) return nullptr;
    static void* table[128];
    for (auto& entry : table) entry = reinterpret_cast<void*>(&stub);
    table[3] = reinterpret_cast<void*>(&createEnv);
    const char* incomplete = std::getenv("FAKE_ORT_INCOMPLETE");
    table[65] =
        incomplete != nullptr && std::strcmp(incomplete, "1") == 0 ? nullptr : reinterpret_cast<void*>(&stub);
    return table;
}

const char* versionString() {
    return "fake-0.0";
}

}  // namespace

extern "C" const ApiBase* OrtGetApiBase() {
    static const ApiBase base{&getApi, &versionString};
    const char* nullBase = std::getenv("FAKE_ORT_NULL_BASE");
    return nullBase != nullptr && std::strcmp(nullBase, "1") == 0 ? nullptr : &base;
}

// The last version GetApi was asked for, so tests can see where the search stopped.
extern "C" uint32_t fake_ort_last_requested_version() {
    return lastRequested;
}
