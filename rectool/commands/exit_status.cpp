#include "rectool/commands/streams.hpp"
#include "rectool/formats/input_record.hpp"
#include "storage/done_but.hpp"

namespace rec::tool {

int status_of_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DirectoryBusy&) {
    return kBusyStatus;
  } catch (const DoneBut&) {
    return kDoneButStatus;
  } catch (const ImportError&) {
    return 1;
  } catch (...) {
    return 2;
  }
}

void confirm(TextSink& sink, const std::string& text, const std::string& done) {
  try {
    sink.write(text);
  } catch (...) {
    std::string told = done.empty() ? text : done;
    while (!told.empty() && told.back() == '\n') told.pop_back();
    AfterCommit after;
    after.failed(std::current_exception());
    after.report(told);
  }
}

}  // namespace rec::tool
