#pragma once

// The process's exit status of every command.
namespace ExitStatus {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
} // namespace ExitStatus
