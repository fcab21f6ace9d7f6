// Loaded before libpulse into a program under test (LD_PRELOAD): aborts the program when a
// context of a threaded main loop is disconnected or released from a thread that neither
// runs that loop nor holds its lock while the loop runs. libpulse's loops are not
// thread-safe: such a call races the loop's own thread and corrupts it only now and then;
// here it fails every time. Test-only code.
#include <pulse/pulseaudio.h>

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Ties each context to its threaded loop in two steps: the loop is noted under its API when the
// API is fetched, and a new context made with that API then takes the loop over. The one mutex
// guards all three maps, since hooked calls come from several threads.
struct Loops {
    std::mutex mutex;
    std::map<const pa_mainloop_api*, pa_threaded_mainloop*> byApi;
    std::map<const pa_context*, pa_threaded_mainloop*> byContext;
    std::map<const pa_threaded_mainloop*, bool> running;
};

Loops& loops() {
    static auto* l = new Loops;  // used until the process's very end
    return *l;
}

// Counts the calling thread's own nested locks per loop, so it needs no mutex. Lock, lock, unlock
// leaves 1, which still counts as held.
thread_local std::map<const pa_threaded_mainloop*, int> held;

template <typename F>
F next(const char* name) {
    // RTLD_NEXT skips this library's own definition; looking the name up in the default order
    // could find the hook again and recurse without end.
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "pulse-lock-check: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

pa_threaded_mainloop* loopOf(const pa_context* c) {
    std::lock_guard lock(loops().mutex);
    const auto it = loops().byContext.find(c);
    return it == loops().byContext.end() ? nullptr : it->second;
}

// Returns quietly for a context with no known threaded loop, for a loop that is not running, on
// the loop's own thread, and when this thread's count is above 0. Otherwise it aborts.
void check(const char* call, const pa_context* c) {
    // loopOf takes and releases the mutex itself. It is not recursive, so this call must stay
    // outside the locked block below.
    pa_threaded_mainloop* m = loopOf(c);
    if (!m) return;
    bool running = false;
    {
        std::lock_guard lock(loops().mutex);
        running = loops().running[m];
    }
    if (!running || pa_threaded_mainloop_in_thread(m) || held[m] > 0) return;
    std::fprintf(stderr, "pulse-lock-check: %s on a running threaded main loop without its lock\n", call);
    std::fflush(stderr);
    std::abort();
}

// A null context, or an API that came from no known threaded loop, is passed through unrecorded,
// and check then ignores it.
pa_context* remember(pa_mainloop_api* api, pa_context* c) {
    std::lock_guard lock(loops().mutex);
    const auto it = loops().byApi.find(api);
    if (c && it != loops().byApi.end()) loops().byContext[c] = it->second;
    return c;
}

}  // namespace

extern "C" {

pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* m) {
    // __func__ is also the exported symbol's name, because extern "C" leaves it unmangled.
    static const auto real = next<pa_mainloop_api* (*)(pa_threaded_mainloop*)>(__func__);
    pa_mainloop_api* api = real(m);
    std::lock_guard lock(loops().mutex);
    loops().byApi[api] = m;
    return api;
}

int pa_threaded_mainloop_start(pa_threaded_mainloop* m) {
    static const auto real = next<int (*)(pa_threaded_mainloop*)>(__func__);
    const int r = real(m);
    std::lock_guard lock(loops().mutex);
    // A negative result means the start failed, so the loop counts as not running.
    loops().running[m] = r >= 0;
    return r;
}

void pa_threaded_mainloop_stop(pa_threaded_mainloop* m) {
    static const auto real = next<void (*)(pa_threaded_mainloop*)>(__func__);
    // Called without the mutex: stopping waits for the loop's thread, whose callbacks may
    // themselves need the mutex in check.
    real(m);
    std::lock_guard lock(loops().mutex);
    loops().running[m] = false;
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
    static const auto real = next<void (*)(pa_threaded_mainloop*)>(__func__);
    {
        // Entries go before the real free, because afterwards a new loop could get the same
        // address and lose or inherit them.
        std::lock_guard lock(loops().mutex);
        loops().running.erase(m);
        std::erase_if(loops().byApi, [m](const auto& e) { return e.second == m; });
        std::erase_if(loops().byContext, [m](const auto& e) { return e.second == m; });
    }
    real(m);
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop* m) {
    static const auto real = next<void (*)(pa_threaded_mainloop*)>(__func__);
    real(m);
    ++held[m];
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop* m) {
    static const auto real = next<void (*)(pa_threaded_mainloop*)>(__func__);
    --held[m];
    real(m);
}

pa_context* pa_context_new(pa_mainloop_api* api, const char* name) {
    static const auto real = next<pa_context* (*)(pa_mainloop_api*, const char*)>(__func__);
    return remember(api, real(api, name));
}

pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name, const pa_proplist* props) {
    static const auto real =
        next<pa_context* (*)(pa_mainloop_api*, const char*, const pa_proplist*)>(__func__);
    return remember(api, real(api, name, props));
}

void pa_context_disconnect(pa_context* c) {
    static const auto real = next<void (*)(pa_context*)>(__func__);
    // Must come before the real call, which may free the context or start the very race being
    // tested for.
    check(__func__, c);
    real(c);
}

void pa_context_unref(pa_context* c) {
    static const auto real = next<void (*)(pa_context*)>(__func__);
    check(__func__, c);
    real(c);
}

}  // extern "C"
