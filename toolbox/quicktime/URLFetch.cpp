// URLs through libcurl (native build), loaded on the first URL: a process that opens no URL does not
// pay for loading it and its many libraries. Redirects are followed; a transfer that stalls for 30
// seconds or cannot connect in 10 fails rather than hanging the caller.
#include "quicktime/URLFetch.h"

#if defined(_WIN32)

namespace tb::qt {
OSErr FetchURL(const std::string&, std::vector<uint8_t>&, const FetchProgress&) {
    return couldNotResolveDataRef; // the Windows builds' QuickTime reaches URLs by itself
}
} // namespace tb::qt

#else

#include <curl/curl.h>
#include <dlfcn.h>

namespace tb::qt {

namespace {

// The calls we make, from the library loaded once; null members when it cannot be loaded.
struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    void (*cleanup)(CURL*) = nullptr;

    bool Usable() const { return globalInit && easyInit && setopt && perform && cleanup; }
};

template <class F> void Resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
}

const Curl& LoadCurl() {
    static const Curl curl = [] {
        Curl c;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return c;
        Resolve(library, "curl_global_init", c.globalInit);
        Resolve(library, "curl_easy_init", c.easyInit);
        Resolve(library, "curl_easy_setopt", c.setopt);
        Resolve(library, "curl_easy_perform", c.perform);
        Resolve(library, "curl_easy_cleanup", c.cleanup);
        if (c.Usable() && c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) c = Curl();
        return c;
    }();
    return curl;
}

struct Transfer {
    std::vector<uint8_t>* body;
    const FetchProgress* progress;
    uint64_t reported = ~uint64_t(0);
    bool cancelled = false;
    bool full = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    try {
        t->body->insert(t->body->end(), data, data + n);
    } catch (...) {
        t->full = true;
        return 0;
    }
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!*t->progress) return 0;
    // Report each time more data has arrived, and once at the start.
    if (uint64_t(now) == t->reported) return 0;
    t->reported = uint64_t(now);
    if (!(*t->progress)(uint64_t(now), uint64_t(total > 0 ? total : 0))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

OSErr FetchURL(const std::string& url, std::vector<uint8_t>& body, const FetchProgress& progress) {
    const Curl& lib = LoadCurl();
    if (!lib.Usable()) return couldNotResolveDataRef;
    CURL* curl = lib.easyInit();
    if (!curl) return memFullErr;
    body.clear();
    Transfer t{&body, &progress};
    lib.setopt(curl, CURLOPT_URL, url.c_str());
    lib.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.setopt(curl, CURLOPT_MAXREDIRS, 8L);
    lib.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    lib.setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    lib.setopt(curl, CURLOPT_FAILONERROR, 1L);
    lib.setopt(curl, CURLOPT_NOPROXY, "*");
    lib.setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    lib.setopt(curl, CURLOPT_WRITEDATA, &t);
    lib.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib.setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode code = lib.perform(curl);
    lib.cleanup(curl);
    if (t.cancelled) return progressProcAborted;
    if (t.full) return memFullErr;
    switch (code) {
    case CURLE_OK:
        return noErr;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return endOfDataReached;
    default:
        return couldNotResolveDataRef;
    }
}

} // namespace tb::qt

#endif
