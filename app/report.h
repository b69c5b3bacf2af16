#pragma once

#include <cstdint>

#include "sntp/ntp_query_result.h"

// Every line the program prints about a query goes to standard output.
void PrintUsage();
void PrintSocketStartupFailure(std::uint32_t errorNumber);
void PrintPrivilegeFailure(std::uint32_t errorNumber);
void PrintReport(const NtpQueryResult& result);
void PrintQueryFailure(int errorCode);
