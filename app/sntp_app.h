#pragma once

#include "platform/app_framework.h"

// The program: one query, its report and, with /s, the clock step.
class CSNTPApp : public CWinApp {
  public:
    bool InitInstance() override;
};
