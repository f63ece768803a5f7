#pragma once
// One exception type carries every failure; one function turns anything
// thrown into the error code that picks the error box's message.
#include <exception>
#include <stdexcept>
#include <string>

namespace rec {

namespace code {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int out_of_range = 9;
inline constexpr int type_mismatch = 13;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int internal = 51;
inline constexpr int bad_file_name = 52;
inline constexpr int file_not_found = 53;
inline constexpr int device_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int permission_denied = 70;
inline constexpr int path_access = 75;
}  // namespace code

class Failure : public std::runtime_error {
 public:
  Failure(int error_code, const std::string& what, int system_error = 0)
      : std::runtime_error(what), code_(error_code), system_error_(system_error) {}
  int code() const { return code_; }
  // The errno value of the system call that failed; 0 for other failures.
  int system_error() const { return system_error_; }

 private:
  int code_;
  int system_error_;
};

[[noreturn]] void fail(int error_code, const std::string& what);
// Throws the failure that errno stands for, naming the operation.
[[noreturn]] void fail_errno(int err, const std::string& what);

int code_for_errno(int err);
// The code for whatever is being handled in a catch block.
int code_of(std::exception_ptr e);
// The one-line description of the same, for the plain report.
std::string describe(std::exception_ptr e);

}  // namespace rec
