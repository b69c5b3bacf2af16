#include "app/sntp_app.h"

// The one application object; the framework's entry runs it.
CSNTPApp theApp;
