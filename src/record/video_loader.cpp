#include "record/video_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "record/video_module.h"

namespace rays {

namespace {

struct LoadedModule {
    const RaysVideoModule* module = nullptr;
    std::string failure;  // why there is none
};

// The module is code run inside the program, so where it comes from is the
// program's own business: the program's folder, as the kernel knows it, and
// the build's install layout, never the environment or the current folder.
std::vector<std::string> modulePlaces(std::string& why) {
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) {
        why = std::string("cannot tell where the program is: ") +
              (length < 0 ? std::strerror(errno) : "its path is too long");
        return {};
    }
    program.resize(static_cast<std::size_t>(length));
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    // Beside the program in the build; in the installed layout, a private
    // folder below the libraries, given relative to the program's own folder
    // unless the layout names it in full. The kernel's path has no links in
    // it, so a ".." can go by the letter.
    const std::filesystem::path installed = RAYS_VIDEO_MODULE_DIR;
    return {folder / RAYS_VIDEO_MODULE_NAME,
            ((installed.is_absolute() ? installed : folder / installed) / RAYS_VIDEO_MODULE_NAME)
                .lexically_normal()};
}

LoadedModule load() {
    LoadedModule loaded;
    const auto places = modulePlaces(loaded.failure);
    if (places.empty()) return loaded;
    // The first that is there; with none, the installed one's absence is the
    // reason told.
    std::string path = places.back();
    for (const auto& place : places) {
        if (::access(place.c_str(), F_OK) == 0) {
            path = place;
            break;
        }
    }
    // What is loaded stays loaded, refused or not: the libraries it brought
    // have run their constructors, which may have started threads or kept
    // memory that only the end of the program is meant to take back.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.failure = ::dlerror();
        return loaded;
    }
    ::dlerror();
    using Entry = const RaysVideoModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, RAYS_VIDEO_ENTRY));
    if (!entry) {
        const char* reason = ::dlerror();
        loaded.failure = reason ? reason : path + ": " RAYS_VIDEO_ENTRY " is null";
        return loaded;
    }
    const RaysVideoModule* module = entry();
    if (!module || !module->build || std::strcmp(module->build, RAYS_VIDEO_BUILD) != 0) {
        loaded.failure = path + " is of another build (" +
                         (module && module->build ? module->build : "none told") +
                         "; this program is " RAYS_VIDEO_BUILD ")";
        return loaded;
    }
    loaded.module = module;
    return loaded;
}

class ModuleVideoSink final : public FrameSink {
public:
    ModuleVideoSink(const RaysVideoModule& module, RaysVideo* video)
        : module_(module), video_(video) {}
    ModuleVideoSink(const ModuleVideoSink&) = delete;
    ModuleVideoSink& operator=(const ModuleVideoSink&) = delete;
    ~ModuleVideoSink() override { module_.close(video_); }

    std::optional<std::string> add(const Page& page, Milliseconds start,
                                   Milliseconds duration) override {
        return reason(module_.add(video_, page.data(), start.count(), duration.count()));
    }
    std::optional<std::string> finish() override { return reason(module_.finish(video_)); }

private:
    static std::optional<std::string> reason(const char* told) {
        if (!told) return std::nullopt;
        return std::string(told);
    }

    const RaysVideoModule& module_;
    RaysVideo* video_;
};

}  // namespace

std::unique_ptr<FrameSink> openVideo(int fd, const std::string& path, std::string& why) {
    // Loaded once, by the first recording's thread; the others wait for it.
    static const LoadedModule loaded = load();
    if (!loaded.module) {
        ::close(fd);
        why = "the video module cannot be loaded: " + loaded.failure;
        return nullptr;
    }
    char reason[512] = {};
    RaysVideo* video = loaded.module->open(fd, path.c_str(), reason, sizeof reason);
    if (!video) {
        why = reason;
        return nullptr;
    }
    return std::make_unique<ModuleVideoSink>(*loaded.module, video);
}

}  // namespace rays
