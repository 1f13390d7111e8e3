#include "host/host_session.h"

#include <cstring>

#include "host/host_memory.h"

// The host's per-instance record: the session itself, behind the opaque type.
struct PF_ProgressInfo {
    HostSession* session;
};

namespace {

PF_Err getPlatformData(PF_ProgPtr effectRef, PF_PlatDataID which, void* data)
{
    if (!effectRef || !effectRef->session || !data)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (which != PF_PlatData_EXE_FILE_PATH)
        return PF_Err_BAD_CALLBACK_PARAM;
    const std::string& path = effectRef->session->pluginPath();
    char* out = static_cast<char*>(data);
    size_t n = path.size() < PF_PLUGIN_PATH_SIZE - 1 ? path.size() : PF_PLUGIN_PATH_SIZE - 1;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return PF_Err_NONE;
}

}  // namespace

HostSession::HostSession(const std::string& pluginPath)
    : utils_(), inData_(), pluginPath_(pluginPath), previous_(currentHostInData)
{
    utils_.host_new_handle = hostMemoryNew;
    utils_.host_lock_handle = hostMemoryLock;
    utils_.host_unlock_handle = hostMemoryUnlock;
    utils_.host_dispose_handle = hostMemoryDispose;
    utils_.host_get_handle_size = hostMemorySize;
    utils_.host_resize_handle = hostMemoryResize;
    utils_.get_platform_data = getPlatformData;
    inData_.utils = &utils_;
    inData_.effect_ref = new PF_ProgressInfo{this};
    inData_.version.major = 13;
    inData_.version.minor = 0;
    inData_.appl_id = ('F' << 24) | ('X' << 16) | ('H' << 8) | 'O';
    inData_.sequence_data = nullptr;
    currentHostInData = &inData_;
}

HostSession::~HostSession()
{
    currentHostInData = previous_;
    delete inData_.effect_ref;
}
