#pragma once
// A host command in progress: an in-data record with the host's utility
// callbacks, made current (`currentHostInData`) for the session's lifetime.
// Sessions nest; the one before is current again when a session ends.

#include <string>

#include "platform/host/host_api.h"

class HostSession {
public:
    // pluginPath: what the plug-in is told its file is.
    explicit HostSession(const std::string& pluginPath = std::string());
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    PF_InData& inData() { return inData_; }
    const std::string& pluginPath() const { return pluginPath_; }

private:
    PF_UtilCallbacks utils_;
    PF_InData inData_;
    std::string pluginPath_;
    PF_InData* previous_;
};
