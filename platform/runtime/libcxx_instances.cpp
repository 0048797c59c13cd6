// What libc++'s headers leave to its compiled library, which firmware does not have: the
// template instances they declare extern (sorting of the arithmetic types, narrow and wide
// strings) and the number-to-string conversions.

#include <stdio.h>

#include <algorithm>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

#define SETUP_SORT_INSTANCES(Type)                                         \
  template void __sort<__less<Type>&, Type*>(Type*, Type*, __less<Type>&); \
  template bool __insertion_sort_incomplete<__less<Type>&, Type*>(Type*, Type*, __less<Type>&);

SETUP_SORT_INSTANCES(char)
SETUP_SORT_INSTANCES(wchar_t)
SETUP_SORT_INSTANCES(signed char)
SETUP_SORT_INSTANCES(unsigned char)
SETUP_SORT_INSTANCES(short)
SETUP_SORT_INSTANCES(unsigned short)
SETUP_SORT_INSTANCES(int)
SETUP_SORT_INSTANCES(unsigned)
SETUP_SORT_INSTANCES(long)
SETUP_SORT_INSTANCES(unsigned long)
SETUP_SORT_INSTANCES(long long)
SETUP_SORT_INSTANCES(unsigned long long)
SETUP_SORT_INSTANCES(float)
SETUP_SORT_INSTANCES(double)
SETUP_SORT_INSTANCES(long double)
#undef SETUP_SORT_INSTANCES

template unsigned __sort5<__less<long double>&, long double*>(long double*, long double*, long double*, long double*,
                                                              long double*, __less<long double>&);

template class basic_string<char>;
template class basic_string<wchar_t>;
template string operator+<char, char_traits<char>, allocator<char>>(const char*, const string&);

namespace {

// Measured first: a long double printed with %Lf can run to thousands of digits.
template <typename Value>
string Format(const char* format, Value value) {
  const int length = snprintf(nullptr, 0, format, value);
  if (length <= 0) return string();
  string text(static_cast<size_t>(length), '\0');
  snprintf(text.data(), text.size() + 1, format, value);
  return text;
}

template <typename Value>
wstring Widen(const char* format, Value value) {
  const string narrow = Format(format, value);
  return wstring(narrow.begin(), narrow.end());
}

}  // namespace

string to_string(int value) { return Format("%d", value); }
string to_string(unsigned value) { return Format("%u", value); }
string to_string(long value) { return Format("%ld", value); }
string to_string(unsigned long value) { return Format("%lu", value); }
string to_string(long long value) { return Format("%lld", value); }
string to_string(unsigned long long value) { return Format("%llu", value); }
string to_string(float value) { return Format("%f", static_cast<double>(value)); }
string to_string(double value) { return Format("%f", value); }
string to_string(long double value) { return Format("%Lf", value); }

wstring to_wstring(int value) { return Widen("%d", value); }
wstring to_wstring(unsigned value) { return Widen("%u", value); }
wstring to_wstring(long value) { return Widen("%ld", value); }
wstring to_wstring(unsigned long value) { return Widen("%lu", value); }
wstring to_wstring(long long value) { return Widen("%lld", value); }
wstring to_wstring(unsigned long long value) { return Widen("%llu", value); }
wstring to_wstring(float value) { return Widen("%f", static_cast<double>(value)); }
wstring to_wstring(double value) { return Widen("%f", value); }
wstring to_wstring(long double value) { return Widen("%Lf", value); }

_LIBCPP_END_NAMESPACE_STD
