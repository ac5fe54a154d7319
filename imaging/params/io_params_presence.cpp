// Whether a field of the record holds a value to write: the marks of what a file gave, the
// comparison of a field with its reset value, and one field put back to that value, each
// generated from the one field list.
#include <algorithm>
#include <type_traits>

#include "imaging/params/io_params_fields.h"

namespace calmora {

namespace {

template <typename T>
struct IsStdArray : std::false_type {};
template <typename T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

// True unless the field equals what its reset gives it. Fields with no such value to compare
// (objects, lists, fields no reset touches) count as holding one.
template <typename T, typename MakeDefault>
bool DiffersFromDefault(const T& value, MakeDefault makeDefault) {
  using Default = decltype(makeDefault());
  if constexpr (std::is_same_v<Default, TParamsCleared>) {
    if constexpr (IsStdArray<T>::value)
      return std::any_of(value.begin(), value.end(), [](auto v) { return v != decltype(v){}; });
    else if constexpr (requires { value.empty(); })
      return !value.empty();
    else if constexpr (requires { value.Data; })  // a tag directory: its bytes
      return const_cast<T&>(value).Data.GetSize() > 0;  // a stream's size is read, not changed
    else if constexpr (requires { value == nullptr; })
      return value != nullptr;
    else
      return true;
  } else if constexpr (requires { value != static_cast<T>(makeDefault()); }) {
    return value != static_cast<T>(makeDefault());
  } else {
    return true;
  }
}

// True when the field stands at a reset value that means "none": an empty text or wide text,
// or -1 where the reset gives -1 (an exposure mode of 0 is "auto", so -1 marks its absence).
// Such a value is never written, whatever a file once gave; a reset value of 0 is a value.
template <typename T, typename MakeDefault>
bool IsNoValue(const T& value, MakeDefault makeDefault) {
  using Default = decltype(makeDefault());
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>) {
    return value.empty();
  } else if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<Default>) {
    return makeDefault() == -1 && value == static_cast<T>(makeDefault());
  } else {
    return false;
  }
}

}  // namespace

void TIOParamsVals::SetFieldRead(TParamsFieldId Field, bool Read) {
  fieldsRead_.set(static_cast<size_t>(Field), Read);
}

bool TIOParamsVals::WasFieldRead(TParamsFieldId Field) const {
  return fieldsRead_.test(static_cast<size_t>(Field));
}

bool TIOParamsVals::HoldsValue(TParamsFieldId Field) const {
  const bool read = WasFieldRead(Field);
  using namespace io_params_defaults;
  switch (Field) {
#define CALMORA_PARAM(Type, Name, Default, Reset, Copy)                 \
  case TParamsFieldId::k##Name:                                         \
    if (IsNoValue(Name, [] { return Default; })) return false;          \
    return read || DiffersFromDefault(Name, [] { return Default; });
#include "imaging/params/io_params_fields.inc"
#undef CALMORA_PARAM
    case TParamsFieldId::kCount:
      break;
  }
  return false;
}

void TIOParamsVals::ResetField(TParamsFieldId Field) {
  SetFieldRead(Field, false);
  using namespace io_params_defaults;
  switch (Field) {
#define CALMORA_PARAM(Type, Name, Default, Reset, Copy) \
  case TParamsFieldId::k##Name:                         \
    SetFieldToDefault(Name, [] { return Default; });    \
    break;
#include "imaging/params/io_params_fields.inc"
#undef CALMORA_PARAM
    case TParamsFieldId::kCount:
      break;
  }
}

}  // namespace calmora
