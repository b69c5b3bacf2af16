#pragma once

#include "platform/app_framework.h"

// "timeprobe host [/s]": the host is the first plain parameter that is not
// empty (the base class's fileName, which an empty one leaves empty for the
// next to fill); the option s asks for the clock to be set.
class CMyCommandLineInfo : public CCommandLineInfo {
  public:
    void ParseParam(const char* param, bool isOption, bool isLast) override;

    bool syncRequested = false;
};
