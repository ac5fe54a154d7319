// The toolkit's general exception; the stream errors, the graphic errors and the imaging
// library's components derive their own classes from it. In the project's root namespace so
// that every layer names it Exception.
#pragma once

#include <stdexcept>
#include <string>

namespace calmora {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace calmora
