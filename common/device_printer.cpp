#include "device_printer.hpp"

#include "error.hpp"

namespace rec {

// Printing itself is built with the record view's printing screen.
DevicePrinter::~DevicePrinter() = default;
void DevicePrinter::open() { fail(code::device_fault, "printing is not available yet"); }
void DevicePrinter::send_line(std::string_view) { fail(code::device_fault, "printing is not available yet"); }
void DevicePrinter::close() {}

}  // namespace rec
