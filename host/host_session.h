#pragma once
// A host command in progress: an in-data record with the host's utility
// callbacks, made current (`currentInData`) for the session's lifetime.
// Sessions nest; the one before is current again when a session ends.

#include <string>

#include "platform/host/host_api.h"

class EffectPlugin;
class EffectInstance;

// The host's record behind an effect reference (PF_ProgPtr).
struct PF_ProgressInfo {
    std::string pluginPath;              // what get_platform_data answers
    EffectPlugin* plugin = nullptr;      // null for a bare session
    EffectInstance* instance = nullptr;  // null for global commands, or once the instance is gone
};

// The host's utility callbacks: memory handles, platform data, ANSI strings.
void fillUtilCallbacks(PF_UtilCallbacks* utils);

class HostSession {
public:
    // pluginPath: what the plug-in is told its file is.
    explicit HostSession(const std::string& pluginPath = std::string());
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    PF_InData& inData() { return inData_; }
    const std::string& pluginPath() const { return ref_.pluginPath; }

private:
    PF_UtilCallbacks utils_;
    PF_InData inData_;
    PF_ProgressInfo ref_;
    PF_InData* previous_;
};
