/*
 * Turns failures into exceptions and caught exceptions back into numbers and text. fail_errno
 * sends a system error through code_for_errno and keeps the raw errno beside the resulting code. A
 * catch block later hands its exception_ptr to code_of for the number and to describe for the
 * words. Both directions share code_for_errno, so a changed case there affects thrown and caught
 * errors alike.
 */
#include "record/error.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace rec {

void fail(int error_code, const std::string& what) { throw Failure(error_code, what); }

void fail_errno(int err, const std::string& what) {
  throw Failure(code_for_errno(err), what + ": " + std::strerror(err), err);
}

int code_for_errno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return code::file_not_found;
    case ENOMEM:
      return code::out_of_memory;
    case EINVAL:
      return code::illegal_function_call;
    case EIO:
      return code::device_error;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return code::disk_full;
    case EACCES:
    case EPERM:
    case EROFS:
      return code::permission_denied;
    case EISDIR:
      return code::path_access;
    case ETIMEDOUT:
      return code::device_timeout;
    default:
      return code::internal;
  }
}

int code_of(std::exception_ptr e) {
  try {
    // Rethrown so that the handlers can sort it by type; e must not be null.
    std::rethrow_exception(e);
  } catch (const Failure& f) {
    return f.code();
  } catch (const std::bad_alloc&) {
    return code::out_of_memory;
  } catch (const std::out_of_range&) {
    return code::out_of_range;
  } catch (const std::invalid_argument&) {
    return code::illegal_function_call;
  } catch (const std::length_error&) {
    return code::illegal_function_call;
  } catch (const std::overflow_error&) {
    return code::overflow;
  } catch (const std::system_error& s) {
    // Only values of these two categories are read as errno numbers; another category's value
    // could match one by accident, so it becomes internal.
    return s.code().category() == std::generic_category() || s.code().category() == std::system_category()
               ? code_for_errno(s.code().value())
               : code::internal;
  } catch (...) {
    return code::internal;
  }
}

std::string describe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace rec
