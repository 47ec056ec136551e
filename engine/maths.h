// Maths whose last digits reach the game's state or its log: the sine and
// cosine of a node's turn (hit boxes, the bot's aim) and the line's aim.
// Each C library rounds these its own way (and arm64's fuses multiply-adds),
// so one replay would end elsewhere on another machine. These are computed
// here in plain IEEE float and double arithmetic, the same bits everywhere;
// they agree with the Linux x86-64 library the golden end states were made with.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace eng::maths {

// The bits of a value as another type of the same size; std::bit_cast,
// which the web toolchain's library lacks.
template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// Sine and cosine of x radians.
float sin(float x);
float cos(float x);
// The angle of (x, y) from the positive x axis in radians, in [-pi, pi].
float atan2(float y, float x);

// Decimal text to a number, as the "C" locale reads it whatever the
// process's locale is (a JVM sets it from the environment, where 2.5 may
// be written 2,5). The whole text is the number, an optional sign first.
// result_out_of_range beyond the type's range, invalid_argument for anything else.
std::errc parseDecimal(std::string_view text, double& out);
std::errc parseDecimal(std::string_view text, float& out);
// A float as printf's "%.9g" writes it in the "C" locale.
std::string formatFloat9(float v);

}  // namespace eng::maths
