/*
 * Formats a clock reading as local time and prints it to the console, splitting it into whole
 * seconds and the milliseconds left over.
 */
#include "app/timestamp.h"

#include "core/messages.h"

namespace plm {

std::string format_timestamp(const std::tm& local, int milliseconds) {
    return std::to_string(local.tm_hour) + "H" + std::to_string(local.tm_min) + "M" +
           std::to_string(local.tm_sec) + "." + std::to_string(milliseconds) + "S";
}

std::string format_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(when);
    // to_time_t may round; the milliseconds are taken from the same second.
    const auto whole = system_clock::from_time_t(seconds);
    long long ms = duration_cast<milliseconds>(when - whole).count();
    std::time_t shown = seconds;
    // If 10.7 s was rounded up to 11, ms is -300; borrowing a second gives 10 s and 700 ms, so the
    // printed part is never negative.
    if (ms < 0) {
        --shown;
        ms += 1000;
    }
    std::tm local{};
    localtime_r(&shown, &local);
    return format_timestamp(local, static_cast<int>(ms));
}

void print_timestamp(const Clock& clock) {
    message("%s\n", format_timestamp(clock.wall_now()).c_str());
}

}  // namespace plm
