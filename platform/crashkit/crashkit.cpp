/*
 * crashkit.cpp -- envelopes in a cache folder, a worker thread that posts them with
 * libcurl, and a fatal-signal handler that leaves a crash report for the next run.
 */
#include "platform/crashkit/crashkit.h"

#include <curl/curl.h>
#include <dirent.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace crashkit {

namespace {

const char *const kClientName = "tarq-crashkit/1.0";
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
const int kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
const int kMaxFrames = 64;

struct Kit {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::string> queue;
    std::thread worker;
    bool running = false;
    bool stop = false;
    bool busy = false;
    /* Set by the worker, the only thread that speaks HTTP, before its first report:
     * the TLS library's set-up is left out of runs that send nothing. */
    bool curlReady = false;
    Options options;
    Dsn dsn;
    std::string envelopes;
};

/* Never destroyed: a worker still waiting when the process exits must not meet a
 * destroyed mutex, and a joinable thread must not be destroyed. */
Kit &TheKit()
{
    static Kit *kit = new Kit;
    return *kit;
}

/* What the signal handler needs, prepared before any crash: no allocation there. */
struct CrashState {
    char path[1024];
    char header[512];
    char eventStart[1024];
    struct sigaction previous[kCrashSignalCount];
    volatile sig_atomic_t installed;
    volatile sig_atomic_t handling;
};
CrashState crash_state;

void Log(Level level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Log(Level level, const char *format, ...)
{
    Kit &kit = TheKit();
    if (!kit.options.logger || (!kit.options.debug && level < Level::Warning))
        return;
    va_list args;
    va_start(args, format);
    kit.options.logger(level, format, args, kit.options.loggerData);
    va_end(args);
}

std::string NewEventId()
{
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    char text[33];
    snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)rng(), (unsigned long long)rng());
    return text;
}

const char *LevelName(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    default: return "fatal";
    }
}

bool MakeFolder(const std::string &path)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* Writes next to the final name and renames, so the worker never reads half a file. */
bool WriteFileAtomically(const std::string &path, const std::string &bytes)
{
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary);
        if (!out)
            return false;
        out << bytes;
        if (!out.flush())
            return false;
    }
    return rename(temp.c_str(), path.c_str()) == 0;
}

bool ReadFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

bool HostNamesNoServer(const std::string &host)
{
    const std::string suffix = ".invalid";
    return host == "invalid" ||
           (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

size_t DiscardBody(char *, size_t size, size_t count, void *)
{
    return size * count;
}

/* Posts one envelope; true when the endpoint accepted it. */
bool Send(const std::string &path)
{
    Kit &kit = TheKit();
    if (HostNamesNoServer(kit.dsn.host)) {
        Log(Level::Debug, "crashkit: %s names no server; report kept in the cache", kit.dsn.host.c_str());
        return false;
    }
    std::string body;
    if (!ReadFile(path, body))
        return false;
    if (!kit.curlReady)
        kit.curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!kit.curlReady)
        return false;
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    std::string url = kit.dsn.EnvelopeUrl();
    std::string auth = "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=" + std::string(kClientName) +
                       ", sentry_key=" + kit.dsn.publicKey;
    struct curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
    headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)body.size());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kClientName);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 4000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
    /* Only the endpoint itself: no redirects to elsewhere, no proxies from the environment. */
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        Log(Level::Debug, "crashkit: sending failed: %s", curl_easy_strerror(result));
        return false;
    }
    if (status < 200 || status > 299) {
        Log(Level::Debug, "crashkit: the endpoint answered %ld", status);
        return false;
    }
    return true;
}

void WorkerMain()
{
    Kit &kit = TheKit();
    std::unique_lock<std::mutex> lock(kit.mutex);
    for (;;) {
        kit.wake.wait(lock, [&] { return kit.stop || !kit.queue.empty(); });
        if (kit.queue.empty()) {
            if (kit.stop)
                break;
            continue;
        }
        std::string path = kit.queue.front();
        kit.queue.pop_front();
        kit.busy = true;
        lock.unlock();
        if (Send(path)) {
            unlink(path.c_str());
            Log(Level::Debug, "crashkit: sent %s", path.c_str());
        }
        lock.lock();
        kit.busy = false;
        kit.idle.notify_all();
    }
    kit.idle.notify_all();
}

/* The oldest envelopes of the cache past the limit are dropped: without an endpoint
 * that takes them the cache would grow with every run. */
void PruneCache(Kit &kit)
{
    if (kit.options.maxCachedReports <= 0)
        return;
    std::vector<std::pair<struct timespec, std::string>> found;
    if (DIR *dir = opendir(kit.envelopes.c_str())) {
        while (struct dirent *e = readdir(dir)) {
            size_t n = strlen(e->d_name);
            if (n <= 9 || strcmp(e->d_name + n - 9, ".envelope") != 0)
                continue;
            std::string path = kit.envelopes + "/" + e->d_name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                found.push_back({st.st_mtim, path});
        }
        closedir(dir);
    }
    if (found.size() <= (size_t)kit.options.maxCachedReports)
        return;
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    size_t drop = found.size() - (size_t)kit.options.maxCachedReports;
    for (size_t i = 0; i < drop; i++)
        unlink(found[i].second.c_str());
    Log(Level::Info, "crashkit: %zu old reports dropped from the cache", drop);
}

void Enqueue(const std::string &path)
{
    Kit &kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.queue.push_back(path);
    kit.wake.notify_one();
}

/* ---- fatal signals ---- */

size_t Append(char *buffer, size_t used, size_t size, const char *text)
{
    while (*text && used + 1 < size)
        buffer[used++] = *text++;
    buffer[used] = '\0';
    return used;
}

size_t AppendHex(char *buffer, size_t used, size_t size, unsigned long long value)
{
    char digits[17];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value && n < 16);
    char text[20] = "0x";
    for (int i = 0; i < n; i++)
        text[2 + i] = digits[n - 1 - i];
    text[2 + n] = '\0';
    return Append(buffer, used, size, text);
}

void WriteAll(int fd, const char *text)
{
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

void CrashHandler(int signal)
{
    if (!crash_state.handling) {
        crash_state.handling = 1;
        int fd = open(crash_state.path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            void *frames[kMaxFrames];
            int count = backtrace(frames, kMaxFrames);
            char line[256];
            WriteAll(fd, crash_state.header);
            WriteAll(fd, crash_state.eventStart);
            line[0] = '\0';
            size_t used = Append(line, 0, sizeof line, "Fatal signal ");
            used = AppendHex(line, used, sizeof line, (unsigned long long)signal);
            Append(line, used, sizeof line, "\"},\"stacktrace\":{\"frames\":[");
            WriteAll(fd, line);
            /* Frames oldest first, as the report format wants them. */
            for (int i = count - 1; i >= 0; i--) {
                used = Append(line, 0, sizeof line, "{\"instruction_addr\":\"");
                used = AppendHex(line, used, sizeof line, (unsigned long long)(uintptr_t)frames[i]);
                Append(line, used, sizeof line, i > 0 ? "\"}," : "\"}");
                WriteAll(fd, line);
            }
            WriteAll(fd, "]}}\n");
            close(fd);
        }
    }
    for (int i = 0; i < kCrashSignalCount; i++)
        if (kCrashSignals[i] == signal)
            sigaction(signal, &crash_state.previous[i], nullptr);
    raise(signal);
}

void AppendJsonEscaped(std::string &out, const std::string &text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.c_str(), (rapidjson::SizeType)text.size());
    out += buffer.GetString();
}

void InstallCrashHandler(Kit &kit)
{
    std::string id = NewEventId();
    std::string path = kit.envelopes + "/" + id + ".envelope";
    std::string header = "{\"event_id\":\"" + id + "\",\"dsn\":";
    AppendJsonEscaped(header, kit.options.dsn);
    header += "}\n{\"type\":\"event\"}\n";
    std::string start = "{\"event_id\":\"" + id + "\",\"level\":\"fatal\",\"platform\":\"native\"," +
                        "\"logger\":\"crashkit\",\"release\":";
    AppendJsonEscaped(start, kit.options.release);
    start += ",\"message\":{\"formatted\":\"";
    if (path.size() >= sizeof crash_state.path || header.size() >= sizeof crash_state.header ||
        start.size() >= sizeof crash_state.eventStart) {
        Log(Level::Warning, "crashkit: cache path too long; crashes are not reported");
        return;
    }
    strcpy(crash_state.path, path.c_str());
    strcpy(crash_state.header, header.c_str());
    strcpy(crash_state.eventStart, start.c_str());
    /* The first backtrace loads the unwinder; do it now, not inside the handler. */
    void *frames[4];
    backtrace(frames, 4);
    /* The handler runs on a stack of its own, so that a stack overflow is reported too. */
    static char alternate_stack[64 * 1024];
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    if (sigaltstack(&stack, nullptr) != 0)
        Log(Level::Warning, "crashkit: no alternate signal stack; a stack overflow is not reported");
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = CrashHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int i = 0; i < kCrashSignalCount; i++)
        sigaction(kCrashSignals[i], &action, &crash_state.previous[i]);
    crash_state.installed = 1;
}

void RemoveCrashHandler()
{
    if (!crash_state.installed)
        return;
    for (int i = 0; i < kCrashSignalCount; i++)
        sigaction(kCrashSignals[i], &crash_state.previous[i], nullptr);
    crash_state.installed = 0;
}

} // namespace

std::string Dsn::EnvelopeUrl() const
{
    std::string url = scheme + "://" + host;
    if (port)
        url += ":" + std::to_string(port);
    return url + "/api/" + project + "/envelope/";
}

Dsn ParseDsn(const std::string &text)
{
    Dsn dsn;
    size_t scheme_end = text.find("://");
    if (scheme_end == std::string::npos)
        return dsn;
    dsn.scheme = text.substr(0, scheme_end);
    if (dsn.scheme != "http" && dsn.scheme != "https")
        return dsn;
    std::string rest = text.substr(scheme_end + 3);
    size_t at = rest.find('@');
    size_t slash = rest.find('/');
    if (at == std::string::npos || slash == std::string::npos || at > slash)
        return dsn;
    dsn.publicKey = rest.substr(0, at);
    std::string hostport = rest.substr(at + 1, slash - at - 1);
    dsn.project = rest.substr(slash + 1);
    while (!dsn.project.empty() && dsn.project.back() == '/')
        dsn.project.pop_back();
    size_t colon = hostport.rfind(':');
    if (colon != std::string::npos && hostport.find(']') == std::string::npos) {
        std::string port = hostport.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return dsn;
        dsn.port = atoi(port.c_str());
        hostport = hostport.substr(0, colon);
    }
    dsn.host = hostport;
    if (dsn.publicKey.empty() || dsn.host.empty() || dsn.project.empty() ||
        dsn.project.find_first_not_of("0123456789") != std::string::npos)
        return dsn;
    dsn.ok = true;
    return dsn;
}

bool Init(const Options &options)
{
    Kit &kit = TheKit();
    if (kit.running)
        return true;
    kit.options = options;
    kit.dsn = ParseDsn(options.dsn);
    if (!kit.dsn.ok) {
        Log(Level::Error, "crashkit: the DSN \"%s\" is not usable; crash reporting is off", options.dsn.c_str());
        return false;
    }
    kit.envelopes = options.databasePath + "/envelopes";
    if (!MakeFolder(kit.envelopes)) {
        Log(Level::Error, "crashkit: cannot create %s; crash reporting is off", kit.envelopes.c_str());
        return false;
    }
    kit.stop = false;
    kit.busy = false;
    kit.queue.clear();
    /* Reports left by earlier runs (a crash, no network) go out first. */
    PruneCache(kit);
    if (DIR *dir = opendir(kit.envelopes.c_str())) {
        while (struct dirent *e = readdir(dir)) {
            size_t n = strlen(e->d_name);
            if (n > 9 && strcmp(e->d_name + n - 9, ".envelope") == 0)
                kit.queue.push_back(kit.envelopes + "/" + e->d_name);
        }
        closedir(dir);
    }
    if (options.crashHandler)
        InstallCrashHandler(kit);
    kit.worker = std::thread(WorkerMain);
    kit.running = true;
    Log(Level::Info, "crashkit: reports go to %s (cache %s)", kit.dsn.EnvelopeUrl().c_str(),
        options.databasePath.c_str());
    return true;
}

bool IsRunning()
{
    return TheKit().running;
}

std::string CaptureMessage(Level level, const char *logger, const char *message)
{
    Kit &kit = TheKit();
    if (!kit.running)
        return std::string();
    std::string id = NewEventId();

    void *frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("event_id");
    w.String(id.c_str());
    w.Key("timestamp");
    w.Double((double)std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count() /
             1000.0);
    w.Key("platform");
    w.String("native");
    w.Key("level");
    w.String(LevelName(level));
    w.Key("logger");
    w.String(logger ? logger : "");
    w.Key("release");
    w.String(kit.options.release.c_str());
    w.Key("message");
    w.StartObject();
    w.Key("formatted");
    w.String(message ? message : "");
    w.EndObject();
    w.Key("stacktrace");
    w.StartObject();
    w.Key("frames");
    w.StartArray();
    for (int i = count - 1; i >= 1; i--) { /* oldest first; this function left out */
        char addr[24];
        snprintf(addr, sizeof addr, "0x%llx", (unsigned long long)(uintptr_t)frames[i]);
        w.StartObject();
        w.Key("instruction_addr");
        w.String(addr);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    std::string payload = buffer.GetString();

    std::string envelope = "{\"event_id\":\"" + id + "\",\"dsn\":";
    AppendJsonEscaped(envelope, kit.options.dsn);
    envelope += "}\n{\"type\":\"event\",\"length\":" + std::to_string(payload.size()) + "}\n" + payload + "\n";

    std::string path = kit.envelopes + "/" + id + ".envelope";
    if (!WriteFileAtomically(path, envelope)) {
        Log(Level::Warning, "crashkit: cannot write %s", path.c_str());
        return std::string();
    }
    PruneCache(kit);
    Enqueue(path);
    return id;
}

bool Flush(int timeoutMs)
{
    Kit &kit = TheKit();
    if (!kit.running)
        return true;
    std::unique_lock<std::mutex> lock(kit.mutex);
    return kit.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return kit.queue.empty() && !kit.busy; });
}

void Close()
{
    Kit &kit = TheKit();
    if (!kit.running)
        return;
    Flush(kit.options.shutdownTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        kit.stop = true;
        /* What did not go out in time stays in the cache for the next run. */
        kit.queue.clear();
        kit.wake.notify_all();
    }
    kit.worker.join();
    RemoveCrashHandler();
    if (kit.curlReady)
        curl_global_cleanup();
    kit.curlReady = false;
    kit.running = false;
    Log(Level::Debug, "crashkit: closed; the sender has stopped and crashes are no longer reported");
}

} // namespace crashkit
