#include "platform/app_framework.h"

int main(int argc, char** argv) {
    return CWinApp::Run(argc, argv);
}
