/*
 * Builds the table of utility callbacks that a plug-in calls, and keeps an in-data record pointing
 * to it current while a session lives. Memory callbacks go straight to the host's handle
 * functions; platform data and string callbacks are defined here. The constructor saves the record
 * that was current and the destructor puts it back, so nested sessions must end in reverse order.
 */
#include "host/host_session.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "foundation/c_locale.h"
#include "host/host_memory.h"

namespace {

PF_Err getPlatformData(PF_ProgPtr effectRef, PF_PlatDataID which, void* data)
{
    if (!effectRef || !data)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (which != PF_PlatData_EXE_FILE_PATH)
        return PF_Err_BAD_CALLBACK_PARAM;
    const std::string& path = effectRef->pluginPath;
    char* out = static_cast<char*>(data);
    // A longer path is cut so that it and its terminator fit in PF_PLUGIN_PATH_SIZE bytes.
    size_t n = path.size() < PF_PLUGIN_PATH_SIZE - 1 ? path.size() : PF_PLUGIN_PATH_SIZE - 1;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return PF_Err_NONE;
}

// As the C library's: no bound is known, so the whole text is written.
int hostSprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // This pass only measures, and it uses up args, hence the copy for the second pass.
    int n = vformatInCLocale(nullptr, 0, format, args);
    va_end(args);
    if (n >= 0) {
        // Formatted apart from buffer, so an argument that points into buffer is read before it is
        // overwritten. A negative n leaves buffer untouched.
        std::vector<char> text(size_t(n) + 1);
        vformatInCLocale(text.data(), text.size(), format, again);
        std::memcpy(buffer, text.data(), text.size());
    }
    va_end(again);
    return n;
}

char* hostStrcpy(char* destination, const char* source)
{
    return std::strcpy(destination, source);
}

}  // namespace

void fillUtilCallbacks(PF_UtilCallbacks* utils)
{
    *utils = PF_UtilCallbacks();
    utils->host_new_handle = hostMemoryNew;
    utils->host_lock_handle = hostMemoryLock;
    utils->host_unlock_handle = hostMemoryUnlock;
    utils->host_dispose_handle = hostMemoryDispose;
    utils->host_get_handle_size = hostMemorySize;
    utils->host_resize_handle = hostMemoryResize;
    utils->get_platform_data = getPlatformData;
    utils->ansi.sprintf = hostSprintf;
    utils->ansi.strcpy = hostStrcpy;
}

HostSession::HostSession(const std::string& pluginPath) : utils_(), inData_(), previous_(currentInData)
{
    fillUtilCallbacks(&utils_);
    ref_.pluginPath = pluginPath;
    inData_.utils = &utils_;
    inData_.effect_ref = &ref_;
    inData_.version.major = 12;
    inData_.version.minor = 11;
    inData_.appl_id = fourCharCode("FXTC");
    inData_.sequence_data = nullptr;
    currentInData = &inData_;
}

HostSession::~HostSession()
{
    currentInData = previous_;
}
